#pragma once
// The start-of-service prompt for staff who work off-site: who it concerns.
// The prompt itself (the day's state, the start and end windows) comes with
// the attendance module; until then a user concerns it by role alone, as
// when no worker record has been loaded.
#include "models/app_user.h"

namespace kovra {

class PriseDeService
{
public:
    // False without a user and for role "presence"; true for the roles
    // "technicien" and "commercial".
    static bool concerne(const AppUser *user);
};

} // namespace kovra
