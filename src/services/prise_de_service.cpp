#include "services/prise_de_service.h"

namespace kovra {

PriseDeService &PriseDeService::instance()
{
    static PriseDeService service;
    return service;
}

void PriseDeService::demarrer(const AppUser &user)
{
    if (user.isPresence())
        return;
    utilisateur_ = user;
}

bool PriseDeService::concerne(const std::optional<AppUser> &user)
{
    if (!user || user->isPresence())
        return false;
    return user->isTechnician() || user->isCommercial();
}

} // namespace kovra
