#pragma once
// Signing out from a button of the application: the per-user watchers of
// NotificationService stop first (the in-app inbox would otherwise keep
// listening to the account that leaves), then AuthController signs out.
#include <QCoroTask>

namespace kovra {

class AuthController;

QCoro::Task<void> seDeconnecter(AuthController &auth);

} // namespace kovra
