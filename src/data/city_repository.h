#pragma once
// The branches of one workspace (tenants/<tenantId>/cities): read cache
// first or followed live, by name; saved and deleted. Each save and delete
// also keeps the users' own lists in step: "relationCities" and "cashCities"
// on tenants/<t>/users/<uid> name the branches where the user is a
// customer-relation officer or a cashier (on-duty agents are not mirrored).
// A mirror that cannot be written is logged and never fails the branch
// write, which stands.
#include "data/resilient_stream.h"
#include "models/city.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace kovra {

namespace backend {
class Firestore;
}

class CityRepository
{
public:
    explicit CityRepository(QString tenantId);

    const QString &tenantId() const { return tenantId_; }
    QString collectionPath() const;

    // Every branch ordered by "name", cache first (the server at most once
    // a minute, within 1.5 s, while online).
    QCoro::Task<QList<City>> fetch() const;
    // Every branch ordered by "name", again after each change, through the
    // resilient listener (resubscribes by itself; only repeated failures
    // reach onError). Without a document database on this device, nothing
    // is delivered.
    Subscription watch(std::function<void(QList<City>)> onValue, StreamErrorCallback onError = {}) const;

    // Merge-writes the branch (every list whole) or, without an id, adds it
    // with "rr" 0; then re-mirrors the previous and the new officers and
    // cashiers. The branch's id.
    QCoro::Task<QString> save(City city, QStringList anciensCaissiers = {}, QStringList anciennesRelations = {}) const;
    // Deletes the branch (a failure goes up, nothing is re-mirrored), then
    // re-mirrors the officers and cashiers it had.
    QCoro::Task<void> remove(QString cityId) const;

private:
    backend::Firestore &base() const;

    QString tenantId_;
};

} // namespace kovra
