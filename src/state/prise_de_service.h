#pragma once
// The start-of-service prompt for staff who work off-site: who it concerns,
// and whom the process follows (the home shell starts it for its user, never
// for a "presence" account, and stops it when it closes). The prompt itself
// (the day's state, the start and end windows) comes with the attendance
// module; until then a user concerns it by role alone, as when no worker
// record has been loaded.
#include "models/app_user.h"

#include <optional>

namespace kovra {

class PriseDeService
{
public:
    // False without a user and for role "presence"; true for the roles
    // "technicien" and "commercial".
    static bool concerne(const AppUser *user);

    static PriseDeService &instance();
    void demarrer(const AppUser &user);
    void arreter() { utilisateur_.reset(); }
    const std::optional<AppUser> &utilisateur() const { return utilisateur_; }

private:
    std::optional<AppUser> utilisateur_;
};

} // namespace kovra
