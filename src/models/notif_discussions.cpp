#include "models/notif_discussions.h"

#include "models/special_workspaces.h"

namespace kovra {

bool recoitDiscussionsParDefaut(bool canTicketsOperations, bool canTicketsRelationClient, const QString &role,
                                const QString &tenantId)
{
    if (role == QLatin1String("tenant_admin") || role == QLatin1String("super_admin") || canTicketsOperations
        || canTicketsRelationClient)
        return true;
    if (role == QLatin1String("commercial"))
        return true;
    if (role == QLatin1String("technicien") || role == QLatin1String("comptable") || role == QLatin1String("presence")
        || role == QLatin1String("conseiller"))
        return false;
    return !ticketsActifs(tenantId);
}

} // namespace kovra
