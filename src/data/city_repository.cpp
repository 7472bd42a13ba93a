#include "data/city_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/log.h"

namespace kovra {

namespace {

const QString kTag = QStringLiteral("FLUX");

QList<City> citiesOf(const backend::QuerySnapshot &snapshot)
{
    QList<City> out;
    out.reserve(snapshot.size());
    for (const backend::DocumentSnapshot &doc : snapshot.docs())
        out.append(City::fromMap(doc.id(), backend::mapToVariant(doc.data())));
    return out;
}

} // namespace

CityRepository::CityRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

QString CityRepository::collectionPath() const
{
    return QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/cities");
}

Subscription CityRepository::watch(std::function<void(QList<City>)> onValue, StreamErrorCallback onError) const
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db) {
        log::failure(kTag, QStringLiteral("succursales de %1 illisibles").arg(tenantId_),
                     QStringLiteral("aucune base de documents installée"));
        return {};
    }
    try {
        const backend::Query query = db->collection(collectionPath()).orderBy(QStringLiteral("name"));
        auto deliver = [onValue = std::move(onValue)](const backend::QuerySnapshot &snapshot) {
            if (onValue)
                onValue(citiesOf(snapshot));
        };
        return safeSnapshots(query).listen(std::move(deliver), std::move(onError));
    } catch (const backend::BackendException &e) {
        log::failure(kTag, QStringLiteral("succursales de %1 illisibles").arg(tenantId_), QString::fromUtf8(e.what()));
        return {};
    }
}

} // namespace kovra
