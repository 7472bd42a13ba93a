#pragma once
// The branches of one workspace (tenants/<tenantId>/cities). This side
// follows them live, by name, for the inbox's branch filters and counts.
#include "data/resilient_stream.h"
#include "models/city.h"
#include "utils/subscription.h"

#include <QList>
#include <QString>
#include <functional>

namespace kovra {

class CityRepository
{
public:
    explicit CityRepository(QString tenantId);

    const QString &tenantId() const { return tenantId_; }
    QString collectionPath() const;

    // Every branch ordered by "name", again after each change, through the
    // resilient listener (resubscribes by itself; only repeated failures
    // reach onError). Without a document database on this device, nothing
    // is delivered.
    Subscription watch(std::function<void(QList<City>)> onValue, StreamErrorCallback onError = {}) const;

private:
    QString tenantId_;
};

} // namespace kovra
