#pragma once
// The sign-in screen's view of the application's sign-in controller.
#include "state/auth_controller.h"
#include "ui/auth/login_backend.h"

namespace kovra {

using AuthLoginBackend = ControllerLoginBackend<AuthController>;

} // namespace kovra
