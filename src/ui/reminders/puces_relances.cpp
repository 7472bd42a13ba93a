#include "ui/reminders/puces_relances.h"

#include "theme/kovra_theme.h"

#include <QPushButton>

namespace kovra {

FluxPuces::FluxPuces(QWidget *parent, int espacement) : QLayout(parent), espacement_(espacement) {}

FluxPuces::~FluxPuces()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FluxPuces::addItem(QLayoutItem *item)
{
    items_.append(item);
}

QLayoutItem *FluxPuces::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FluxPuces::minimumSize() const
{
    QSize s;
    for (const QLayoutItem *item : items_)
        s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FluxPuces::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    placer(rect, true);
}

int FluxPuces::placer(const QRect &rect, bool appliquer) const
{
    const QMargins m = contentsMargins();
    const QRect zone = rect.marginsRemoved(m);
    int x = zone.x();
    int y = zone.y();
    int hauteurLigne = 0;
    for (QLayoutItem *item : items_) {
        const QSize s = item->sizeHint();
        if (x > zone.x() && x + s.width() > zone.right() + 1) {
            x = zone.x();
            y += hauteurLigne + espacement_;
            hauteurLigne = 0;
        }
        if (appliquer)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + espacement_;
        hauteurLigne = qMax(hauteurLigne, s.height());
    }
    return y + hauteurLigne - rect.y() + m.bottom();
}

QPushButton *puceRelance(const QString &texte)
{
    const ThemeColors &c = KovraTheme::current();
    auto *b = new QPushButton(texte);
    b->setCheckable(true);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px solid %2;"
                                    " border-radius: 15px; padding: 5px 12px; min-height: 18px; }"
                                    "QPushButton:checked { background-color: %3; color: white; border-color: %3;"
                                    " font-weight: 600; }")
                         .arg(KovraTheme::css(c.onSurface), KovraTheme::css(c.outline),
                              KovraTheme::css(KovraTheme::kDefaultBrand)));
    // Room for the bold text of a chosen chip.
    QFont gras = b->font();
    gras.setWeight(QFont::DemiBold);
    b->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(texte) + 28);
    return b;
}

} // namespace kovra
