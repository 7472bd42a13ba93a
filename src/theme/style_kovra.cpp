#include "theme/style_kovra.h"

#include "theme/kovra_theme.h"

#include <QStyleFactory>
#include <QWidget>

namespace kovra {

StyleKovra::StyleKovra() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("kovra"));
}

bool StyleKovra::surLaBarre(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property("kovraRole").toString() == QLatin1String("topBar"))
            return true;
    return false;
}

void StyleKovra::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const bool bouton = element == CE_ToolButtonLabel || element == CE_PushButtonLabel;
    if (bouton && surLaBarre(widget)) {
        const KovraTheme::CouleurIcones claire(KovraTheme::current().onTopBar);
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void StyleKovra::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (control == CC_ToolButton && surLaBarre(widget)) {
        const KovraTheme::CouleurIcones claire(KovraTheme::current().onTopBar);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace kovra
