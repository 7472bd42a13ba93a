#pragma once
// The shared template library, the root collection modelesPartages that
// every workspace reads: the browsing sheet fetches it, the operator's
// proposing sheet and composer write an entry under the template's name or
// withdraw it. Who may write is the access rules' decision (the operator
// only); the screens offer writing to the operator alone.
#include "models/modele_partage.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kovra {

namespace backend {
class Firestore;
}

class ModelePartageRepository
{
public:
    static inline const QString kCollection = QStringLiteral("modelesPartages");

    // `db` none: the application's document database.
    explicit ModelePartageRepository(backend::Firestore *db = nullptr) : db_(db) {}

    // Every entry that has an order, by order; a malformed entry fails the
    // whole read (RecordTypeError), as does a failed read.
    QCoro::Task<QList<ModelePartage>> fetch() const;

    // Merges the entry modelesPartages/<modele.name>: title (trimmed, the
    // template's name when empty), usage (trimmed), category, language,
    // components, family, order and the server time "majAt".
    QCoro::Task<void> proposer(WhatsAppTemplate modele, QString famille, QString titre, QString usage,
                               int ordre = 0) const;
    // Deletes the entry of that name.
    QCoro::Task<void> retirer(QString nom) const;

    // The fields `proposer` merges, but "majAt".
    static QVariantMap champsProposes(const WhatsAppTemplate &modele, const QString &famille, const QString &titre,
                                      const QString &usage, int ordre);

private:
    backend::Firestore *base() const;

    backend::Firestore *db_;
};

} // namespace kovra
