#pragma once
// The icons of the shared form components and pages (search, browser
// navigation, torch, keypad, help sheet) by what they mean, drawn from the
// application's icon font (Icones) in the colour asked for.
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
    LienExterne,
};

QPixmap formIconPixmap(FormIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);
QIcon formIcon(FormIcon icon, int size, const QColor &color);

} // namespace kovra
