#pragma once
// The bar a user gets in his workspace, as the tab rules compute it from the
// user's own tab list, the workspace's default list, its modules, whether it
// can send WhatsApp messages and its partner pay model. The home shell and
// the navigation menu both ask it; neither reads the other's result.
#include "models/app_user.h"

#include <QSet>
#include <QStringList>

namespace kovra {

class TenantController;

// The modules of the catalogue that the workspace opens (none without one).
QSet<QString> modulesActifs(const TenantController *tenant);
// The effective bar; a null workspace controller counts as no workspace.
QStringList barreCalculee(const AppUser *user, const TenantController *tenant);

} // namespace kovra
