#pragma once
// The application's icons: the glyphs of the Material Icons font, shipped
// inside the program and named as that font names them ("chat", "settings",
// "arrow_back"...). An icon is drawn at whatever size is asked, in the
// colour given, or when none is given in the palette's text colour of the
// moment (so it follows the light and dark themes), the top bar's text
// colour on the top bar (KovraTheme::couleurIcones). Catalogues that hold an
// icon as a text (the tabs, the menu entries) hold such a name.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace kovra {

class Icones
{
public:
    // The family of the icon font, loaded on first use (empty when the font
    // could not be loaded: icons are then blank, never a crash).
    static QString famille();
    static QIcon icone(const QString &nom, const QColor &couleur = QColor());
    static QPixmap pixmap(const QString &nom, int taille, const QColor &couleur, qreal devicePixelRatio = 1.0);
    // Draws the glyph centred in `zone`, as large as its smaller side.
    static void dessiner(QPainter &painter, const QRectF &zone, const QString &nom, const QColor &couleur);
};

} // namespace kovra
