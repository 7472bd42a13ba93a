#pragma once
// The two requests of AI drafting, both to the server function "redigerTexte"
// (time limit 120 s): a text for one field (redigerParIA), or a title and a
// description at once (redigerTitreEtDescription). An answer without a
// proposal fails with RedactionIAException and the French reason; the
// server-function client's own failures go up unchanged.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <functional>

namespace kovra {

class RedactionIAException : public std::exception
{
public:
    explicit RedactionIAException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

struct PropositionIA
{
    int max = 0; // longest text the field accepts, in characters; 0: none stated
    QString texte;
    bool operator==(const PropositionIA &) const = default;
};

struct PropositionTitre
{
    QString description;
    QString titre;
    bool operator==(const PropositionTitre &) const = default;
};

inline constexpr int kDelaiRedactionMs = 120000;

// How a request reaches the server function; default: the application's
// CallableClient with the 120-second limit. Tests give their own.
using AppelRedaction = std::function<QCoro::Task<QVariantMap>(const QVariantMap &data)>;
AppelRedaction appelRedactionParDefaut();

// The readings of an answer (pure).
PropositionIA propositionDepuis(const QVariantMap &reponse);
PropositionTitre propositionTitreDepuis(const QVariantMap &reponse);

QCoro::Task<PropositionIA> redigerParIA(QVariantMap data, AppelRedaction appel = {});
// The data's "champ" is set to "ticket" for this request.
QCoro::Task<PropositionTitre> redigerTitreEtDescription(QVariantMap data, AppelRedaction appel = {});

} // namespace kovra
