#include "models/special_workspaces.h"

#include "models/house_workspace.h"

namespace kovra {

bool ticketsActifs(const QString &tenantId)
{
    return house::isHouse(tenantId);
}

bool estQlnd(const QString &tenantId)
{
    return !tenantId.isEmpty() && tenantId == kEspaceQlnd;
}

} // namespace kovra
