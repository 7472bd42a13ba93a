#pragma once
// The line icons of the update banner, dialogs and settings section, drawn
// in code on a 24 x 24 grid in the colour asked for.
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace kovra {

enum class MajIcone {
    MiseAJour,   // two arrows around a circle
    Telecharger, // arrow into a tray
    Info,        // letter i in a circle
    Fermer,      // cross
    Historique,  // clock with a back arrow
    Actualiser,  // circular arrow
    Nouveaute,   // star
    Coche,       // check in a circle
    NuageBarre,  // cloud crossed out
    Nuage,       // cloud with a check
    Alerte,      // exclamation in a triangle
    Bouclier,    // shield with a check
    Magasin,     // shopping bag
    Attente,     // hourglass
};

QPixmap majIconePixmap(MajIcone icone, int taille, const QColor &couleur, qreal ratio = 1.0);
QIcon majIcone(MajIcone icone, int taille, const QColor &couleur);

} // namespace kovra
