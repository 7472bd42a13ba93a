#pragma once
// The application's style: Fusion (which follows the palette on every
// platform) with one addition for the top bar. The bar is the brand's colour
// in the light theme and near black in the dark one, and its text is light in
// both; the screens make their bar actions' icons mostly without a colour
// (Icones), which means the palette's text colour, dark in the light theme.
// While a button of the bar draws itself, such icons take the bar's text
// colour instead (KovraTheme::CouleurIcones), so every screen's actions are
// light on the bar without each screen knowing the bar's colour.
#include <QProxyStyle>

namespace kovra {

class StyleKovra : public QProxyStyle
{
    Q_OBJECT
public:
    StyleKovra();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // Whether `widget` lies on a top bar (a "topBar" frame of its own window).
    static bool surLaBarre(const QWidget *widget);
};

} // namespace kovra
