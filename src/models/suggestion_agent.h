#pragma once
// One report of a staff member on a period he worked: the difficulties he
// met and his suggestions, and management's answer
// (tenants/<tenantId>/suggestionsAgents/<id>, written by the server functions
// only). The record keeps the document's map and reads its fields leniently.
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

class SuggestionAgent
{
public:
    SuggestionAgent(QString id, QVariantMap data);

    const QString &id() const { return id_; }
    const QVariantMap &data() const { return data_; }

    QString uid() const;
    QString nom() const;
    QString profil() const;
    QString ville() const;
    // "difficulte", "suggestion" or "les_deux".
    QString type() const;
    // "Difficulté", "Suggestion", "Difficulté et suggestion"; the stored text otherwise.
    QString typeLibelle() const;
    QString du() const;
    QString au() const;
    QString difficultes() const;
    QString suggestions() const;
    QString reponse() const;
    QString traiteParNom() const;
    // None when missing or below 1 ms.
    std::optional<QDateTime> creeLe() const;
    std::optional<QDateTime> traiteLe() const;

private:
    QString texte(const char *cle) const;
    std::optional<QDateTime> moment(const char *cle) const;

    QString id_;
    QVariantMap data_;
};

} // namespace kovra
