#include "state/prise_de_service.h"

namespace kovra {

bool PriseDeService::concerne(const AppUser *user)
{
    if (!user || user->isPresence())
        return false;
    return user->isTechnician() || user->isCommercial();
}

} // namespace kovra
