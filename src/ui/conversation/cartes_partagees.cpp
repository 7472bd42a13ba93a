#include "ui/conversation/cartes_partagees.h"

#include "platform/plugins/external_links.h"

namespace kovra {

QUrl lienCartesAppareil(const PositionPartagee &position, bool itineraire)
{
    return itineraire ? position.lienItineraire() : position.lienCarte();
}

bool lancerLienCarte(const PositionPartagee &position, const QUrl &lien, const std::function<bool(const QUrl &)> &ouvrir)
{
    const auto ouvre = [&ouvrir](const QUrl &u) { return ouvrir ? ouvrir(u) : ExternalLinks::open(u); };
    if (ouvre(lien))
        return true;
    return ouvre(position.lienCarte());
}

} // namespace kovra
