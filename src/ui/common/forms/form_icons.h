#pragma once
// The line icons of the shared form components and pages (search, browser
// navigation, torch, keypad, help sheet), drawn in code on a 24 x 24 grid in
// the colour asked for, so that they follow the theme and stay sharp.
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace kovra {

enum class FormIcon {
    Recherche,
    ChevronGauche,
    ChevronDroite,
    ChevronBas,
    Recharger,
    Copier,
    OuvrirNavigateur,
    WifiCoupe,
    Lampe,
    Avertissement,
    Stock,
    Effacer,
    LuminositeAuto,
    Soleil,
    Lune,
    Guide,
    Document,
    Confidentialite,
    Courriel,
    Imprimante,
    Plus,
};

QPixmap formIconPixmap(FormIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);
QIcon formIcon(FormIcon icon, int size, const QColor &color);

} // namespace kovra
