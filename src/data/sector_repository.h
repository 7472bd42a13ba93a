#pragma once
// The two lists of sectors:
// - VoravodaSectorRepository: the platform's trade sectors (global
//   collection voravodaSectors), kept by the operator; a workspace picks one
//   and it decides which modules open;
// - SectorRepository: a workspace's own lines of business offered on contact
//   cards (tenants/<t>/sectors), seeded with fifteen defaults under fixed ids
//   so that two devices seeding at once write the same documents.
// Reads follow the resilient reads; writes let their failure go up.
#include "data/resilient_stream.h"
#include "models/voravoda_sector.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kovra {

namespace backend {
class Firestore;
}

class VoravodaSectorRepository
{
public:
    // The active sectors (only a stored false hides one) ordered by "order".
    QCoro::Task<QList<VoravodaSector>> fetch() const;
    // Every sector, inactive ones included, ordered by "order".
    Subscription watchAll(std::function<void(QList<VoravodaSector>)> onList, StreamErrorCallback onError = {}) const;
    QCoro::Task<void> setActive(QString id, bool active) const;
    // Merge-writes a stored sector; adds one without id, with "createdAt".
    QCoro::Task<void> save(VoravodaSector sector) const;
};

// One contact sector as listed for editing.
struct SecteurContact
{
    QString id;
    QString name;
    bool operator==(const SecteurContact &) const = default;
};

class SectorRepository
{
public:
    // Names of the defaults, in order; their ids are "sector_<position>".
    static const QStringList &defauts();

    explicit SectorRepository(QString tenantId);
    QString collectionPath() const;

    // Writes the defaults in one batch when the list holds no sector.
    QCoro::Task<void> ensureDefaults() const;
    // Names ordered by "order", blank names left out (the others untrimmed).
    QCoro::Task<QStringList> fetch() const;
    // Records ordered by "order"; blank names stay.
    Subscription watchDocs(std::function<void(QList<SecteurContact>)> onList, StreamErrorCallback onError = {}) const;
    // Adds a trimmed, non-blank name after the highest "order".
    QCoro::Task<void> add(QString name) const;
    QCoro::Task<void> rename(QString id, QString name) const;
    QCoro::Task<void> remove(QString id) const;

private:
    QString tenantId_;
};

} // namespace kovra
