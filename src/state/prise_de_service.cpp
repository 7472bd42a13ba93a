#include "state/prise_de_service.h"

namespace kovra {

bool PriseDeService::concerne(const AppUser *user)
{
    if (!user || user->isPresence())
        return false;
    return user->isTechnician() || user->isCommercial();
}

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

} // namespace kovra
