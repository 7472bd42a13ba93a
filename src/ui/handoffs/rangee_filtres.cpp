#include "ui/handoffs/rangee_filtres.h"

#include <QWidget>

namespace kovra {

RangeeFiltres::RangeeFiltres(QWidget *parent, int espace) : QLayout(parent), espace_(espace) {}

RangeeFiltres::~RangeeFiltres()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void RangeeFiltres::addItem(QLayoutItem *item)
{
    items_.append(item);
}

QLayoutItem *RangeeFiltres::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *RangeeFiltres::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int RangeeFiltres::heightForWidth(int largeur) const
{
    return disposer(QRect(0, 0, largeur, 0), false);
}

QSize RangeeFiltres::sizeHint() const
{
    int largeur = 0;
    int hauteur = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        largeur += item->sizeHint().width() + espace_;
        hauteur = qMax(hauteur, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {largeur + m.left() + m.right(), hauteur + m.top() + m.bottom()};
}

QSize RangeeFiltres::minimumSize() const
{
    QSize s;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void RangeeFiltres::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    disposer(rect, true);
}

int RangeeFiltres::disposer(const QRect &rect, bool appliquer) const
{
    const QMargins m = contentsMargins();
    const QRect zone = rect.marginsRemoved(m);
    int x = zone.left();
    int y = zone.top();
    int hauteurLigne = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        if (x > zone.left() && x + s.width() > zone.right() + 1) {
            x = zone.left();
            y += hauteurLigne + 8;
            hauteurLigne = 0;
        }
        if (appliquer)
            item->setGeometry(QRect(QPoint(x, y), QSize(qMin(s.width(), zone.width()), s.height())));
        x += s.width() + espace_;
        hauteurLigne = qMax(hauteurLigne, s.height());
    }
    return y + hauteurLigne - rect.top() + m.bottom();
}

} // namespace kovra
