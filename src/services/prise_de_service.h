#pragma once
// The start-of-service prompt for staff who work off-site, one for the
// process. Least form until attendance arrives: it knows whom it follows
// (never a "presence" account) and whether a user is concerned by it; the
// prompt window and its daily check come with the attendance screens.
#include "models/app_user.h"

#include <optional>

namespace kovra {

class PriseDeService
{
public:
    static PriseDeService &instance();

    void demarrer(const AppUser &user);
    void arreter() { utilisateur_.reset(); }

    const std::optional<AppUser> &utilisateur() const { return utilisateur_; }
    // False for no user and for "presence"; true for "technicien" and
    // "commercial" (until a worker record says otherwise).
    static bool concerne(const std::optional<AppUser> &user);

private:
    PriseDeService() = default;
    std::optional<AppUser> utilisateur_;
};

} // namespace kovra
