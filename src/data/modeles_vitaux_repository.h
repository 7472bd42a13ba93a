#pragma once
// Reads and writes, for the vital-templates sheet, the template each
// automatic sender of a workspace uses outside the 24-hour window: the
// fields a need names in its settings document tenants/<tenantId>/<document>.
// The other fields of those documents are the senders' own and are never
// touched: every write is a merge of the need's one or two fields.
#include "models/modeles_vitaux.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariantMap>

namespace kovra {

namespace backend {
class Firestore;
}

class ModelesVitauxRepository
{
public:
    // `db` none: the application's document database.
    explicit ModelesVitauxRepository(QString tenantId, backend::Firestore *db = nullptr);

    // Need key -> declared template. Each document is read once, however many
    // needs share it; a document that cannot be read counts as empty. Fails
    // only without a workspace or a database.
    QCoro::Task<QHash<QString, ChoixVital>> lire(QList<ModeleVital> besoins) const;

    // Merges the name (trimmed) and, when the need has a language field, the
    // language (trimmed, "fr" when empty). Offline the write stands on the
    // device and goes up with the link; a refusal reaches the caller.
    QCoro::Task<void> ecrire(ModeleVital besoin, QString modele, QString langue) const;

    // The declared templates found in the documents' data (document path ->
    // its fields; a missing path reads as an empty document).
    static QHash<QString, ChoixVital> choixDepuis(const QList<ModeleVital> &besoins,
                                                  const QHash<QString, QVariantMap> &documents);
    // The fields `ecrire` merges.
    static QVariantMap champsAEcrire(const ModeleVital &besoin, const QString &modele, const QString &langue);

    QString cheminDocument(const QString &document) const;

private:
    backend::Firestore *base() const;

    QString tenantId_;
    backend::Firestore *db_;
};

} // namespace kovra
