#pragma once
// Opening a shared position in a maps application: the link of the map or
// of the directions to it (`lienCartesAppareil`, also used by the devices'
// anti-theft screens), opened outside the application with the map link as
// the fallback when the first one cannot be opened.
#include "models/message_extras.h"

#include <QUrl>
#include <functional>

namespace kovra {

// The directions link when `itineraire`, else the map link.
QUrl lienCartesAppareil(const PositionPartagee &position, bool itineraire);

// Opens `lien` outside; when nothing opens it, the position's map link.
// `ouvrir` is ExternalLinks::open unless given.
bool lancerLienCarte(const PositionPartagee &position, const QUrl &lien,
                     const std::function<bool(const QUrl &)> &ouvrir = {});

} // namespace kovra
