#pragma once
// The line icons shared by the screens, drawn in code on a 24 x 24 grid in
// the colour asked for (no icon font or theme is needed on the machine):
//
//   button->setIcon(icone(Icone::Fermer, palette().color(QPalette::Text)));
//   label->setPixmap(pixmapIcone(Icone::Erreur, 34, QColor(0xE4322B), devicePixelRatioF()));
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace kovra {

enum class Icone {
    Erreur,        // outlined error sign (circle with an exclamation mark)
    Succes,        // outlined check in a circle
    Information,   // outlined letter i in a circle
    Aide,          // outlined question mark in a circle
    Fermer,        // cross
    Recherche,     // magnifying glass
    Grille,        // nine squares: the menu of a screen shown in the bar
    PlusVertical,  // three vertical dots: the menu of a pushed screen
    Retour,        // arrow to the left
    Telephone,     // handset
    Actualiser,    // circular arrow
    Pdf,           // page with "PDF"
    Echange,       // two opposed arrows: currency exchange
    Calendrier,    // calendar page
    Personne,      // head and shoulders
};

QPixmap pixmapIcone(Icone icone, int taille, const QColor &couleur, qreal devicePixelRatio = 1.0);
// The icon in that colour, drawn at the usual sizes from 16 to 64 pixels.
QIcon icone(Icone icone, const QColor &couleur);

} // namespace kovra
