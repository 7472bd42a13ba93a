#include "models/city_scope.h"

#include "data/city_repository.h"

#include <QTimer>

namespace kovra {

bool CityScope::allows(const CityScope &scope, const QString &branche, const QString &saisiParUid)
{
    if (!scope.cloisonne() || branche.isEmpty() || scope.mesBranches.contains(branche))
        return true;
    if (!scope.toutesBranches.isEmpty() && !scope.toutesBranches.contains(branche))
        return true;
    return saisiParUid == scope.uid;
}

Subscription CityScope::watch(const QString &tenantId, const QString &uid, std::function<void(CityScope)> onScope,
                              StreamErrorCallback onError)
{
    if (uid.isEmpty()) {
        QTimer::singleShot(0, [onScope = std::move(onScope)] { onScope(CityScope::ouvert()); });
        return {};
    }
    return CityRepository(tenantId).watch(
        [uid, onScope = std::move(onScope)](const QList<City> &cities) {
            CityScope scope;
            scope.uid = uid;
            for (const City &c : cities) {
                scope.toutesBranches.insert(c.name);
                if (c.agentUids().contains(uid))
                    scope.mesBranches.insert(c.name);
            }
            onScope(scope);
        },
        std::move(onError));
}

} // namespace kovra
