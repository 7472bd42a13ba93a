#include "ui/auth/auth_login_backend.h"

namespace kovra {

// Built once here so that a change of the controller's public face breaks
// the build of this library rather than the root's.
template class ControllerLoginBackend<AuthController>;

} // namespace kovra
