#pragma once
// The staff's reports of difficulties and suggestions
// (tenants/<tenantId>/suggestionsAgents), written by the server functions
// only: "suggestionAgentEnregistrer" records a report, "suggestionAgentTraiter"
// answers it. A report is queued in the outbox ("suggestion_agent") whenever
// the synchronisation runs, so that it is recorded offline too, with its key
// made once ("su-..."), which the drain sends with the same payload; without
// the outbox the function is called directly. Management lists every report,
// a member his own.
#include "models/suggestion_agent.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <functional>

namespace kovra {

namespace backend {
class Firestore;
struct BackendError;
} // namespace backend

class SuggestionException : public std::exception
{
public:
    explicit SuggestionException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

// The ways out of the repository; tests give their own.
struct SortiesSuggestions
{
    // Queues an outbox row; false when no queue is available.
    std::function<QCoro::Task<bool>(QString kind, QVariantMap payload)> mettreEnFile;
    // Calls a server function.
    std::function<QCoro::Task<QVariantMap>(QString nom, QVariantMap data)> appeler;
};

class SuggestionsAgentsRepository
{
public:
    static constexpr int kLimiteToutes = 500;
    static inline const QString kFichee = QStringLiteral("file");
    static inline const QString kEnvoyee = QStringLiteral("envoye");

    // `firestore` null: the application's database. Empty outs: the
    // synchronisation coordinator's queue and the server-function client.
    explicit SuggestionsAgentsRepository(QString tenantId, backend::Firestore *firestore = nullptr,
                                         SortiesSuggestions sorties = {});

    // "" when both texts are blank (nothing recorded), "file" when queued,
    // "envoye" when sent directly. Throws SuggestionException.
    QCoro::Task<QString> enregistrer(QDate du, QDate au, QString difficultes, QString suggestions,
                                     QString ville = {}) const;
    QCoro::Task<void> traiter(QString id, QString reponse) const;

    static QVariantMap charge(const QDate &du, const QDate &au, const QString &cle, const QString &difficultes,
                              const QString &suggestions, const QString &ville, qint64 genereLeMs);
    // "su-<device milliseconds in base 36>-<8 characters>".
    static QString nouvelleCle(qint64 maintenantMs = -1);
    // "2025-03-05": the year unpadded, month and day on two digits.
    static QString jour(const QDate &date);
    // Newest first, undated last.
    static void trierRecentsDabord(QList<SuggestionAgent> &rapports);

    Subscription watchToutes(std::function<void(QList<SuggestionAgent>)> onValue,
                             std::function<void(const backend::BackendError &)> onError = {}) const;
    Subscription watchMiennes(QString uid, std::function<void(QList<SuggestionAgent>)> onValue,
                              std::function<void(const backend::BackendError &)> onError = {}) const;

private:
    QString collection() const;
    backend::Firestore *db() const;

    QString tenantId_;
    backend::Firestore *firestore_ = nullptr;
    SortiesSuggestions sorties_;
};

} // namespace kovra
