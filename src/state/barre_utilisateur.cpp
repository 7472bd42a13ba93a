#include "state/barre_utilisateur.h"

#include "models/app_tab.h"
#include "state/tenant_controller.h"

namespace kovra {

QSet<QString> modulesActifs(const TenantController *tenant)
{
    if (!tenant)
        return {};
    return modulesDesOnglets([tenant](const QString &module) { return tenant->aModule(module); });
}

QStringList barreCalculee(const AppUser *user, const TenantController *tenant)
{
    const QStringList parDefautEspace = tenant && tenant->tenant() ? tenant->tenant()->defaultTabs() : QStringList();
    const bool modeleE = tenant && tenant->modeleE();
    const bool whatsapp = tenant && tenant->peutEnvoyerWhatsapp();
    const QStringList propres = user ? user->tabs() : QStringList();
    return ongletsEffectifs(user, choixDesOnglets(user, propres, parDefautEspace, modeleE), modulesActifs(tenant),
                            whatsapp, modeleE);
}

} // namespace kovra
