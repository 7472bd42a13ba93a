#include "ui/update/maj_widgets.h"

#include "theme/kovra_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

namespace kovra {

AnneauProgres::AnneauProgres(int taille, QWidget *parent) : QWidget(parent), taille_(taille)
{
    setFixedSize(taille, taille);
    rotation_ = new QVariantAnimation(this);
    rotation_->setStartValue(0.0);
    rotation_->setEndValue(360.0);
    rotation_->setDuration(1100);
    rotation_->setLoopCount(-1);
    connect(rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        angle_ = v.toDouble();
        update();
    });
}

void AnneauProgres::setValeur(std::optional<double> valeur)
{
    valeur_ = valeur;
    animer();
    update();
}

void AnneauProgres::animer()
{
    // The arc turns only while it is on screen and has nothing to tell.
    if (!valeur_ && isVisible())
        rotation_->start();
    else
        rotation_->stop();
}

void AnneauProgres::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    animer();
}

void AnneauProgres::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    rotation_->stop();
}

void AnneauProgres::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal trait = std::max(2.0, taille_ / 8.0);
    const QRectF cadre = QRectF(rect()).adjusted(trait / 2, trait / 2, -trait / 2, -trait / 2);
    QColor fond = KovraTheme::current().progress;
    fond.setAlphaF(0.2);
    p.setPen(QPen(fond, trait));
    p.drawEllipse(cadre);
    p.setPen(QPen(KovraTheme::current().progress, trait, Qt::SolidLine, Qt::RoundCap));
    if (valeur_) {
        const int etendue = qRound(-std::clamp(*valeur_, 0.0, 1.0) * 360 * 16);
        p.drawArc(cadre, 90 * 16, etendue);
    } else {
        p.drawArc(cadre, qRound((90 - angle_) * 16), -100 * 16);
    }
}


RangeeBoutons::RangeeBoutons(QWidget *parent, int espace) : QLayout(parent), espace_(espace)
{
    setContentsMargins(0, 0, 0, 0);
}

RangeeBoutons::~RangeeBoutons()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void RangeeBoutons::addItem(QLayoutItem *item)
{
    items_.append(item);
}

QLayoutItem *RangeeBoutons::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *RangeeBoutons::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int RangeeBoutons::heightForWidth(int largeur) const
{
    return disposer(QRect(0, 0, largeur, 0), false);
}

QSize RangeeBoutons::sizeHint() const
{
    int largeur = 0;
    int hauteur = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize t = item->sizeHint();
        largeur += (largeur > 0 ? espace_ : 0) + t.width();
        hauteur = std::max(hauteur, t.height());
    }
    return QSize(largeur, hauteur);
}

QSize RangeeBoutons::minimumSize() const
{
    QSize taille;
    for (QLayoutItem *item : items_) {
        if (!item->isEmpty())
            taille = taille.expandedTo(item->minimumSize());
    }
    return taille;
}

void RangeeBoutons::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    disposer(rect, true);
}

int RangeeBoutons::disposer(const QRect &rect, bool appliquer) const
{
    // Rows are filled from the left in order, then each row is pushed to
    // the right edge.
    QList<QList<QLayoutItem *>> rangees(1);
    int occupee = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        if (!rangees.last().isEmpty() && occupee + espace_ + w > rect.width()) {
            rangees.append(QList<QLayoutItem *>());
            occupee = 0;
        }
        occupee += (rangees.last().isEmpty() ? 0 : espace_) + w;
        rangees.last().append(item);
    }
    int y = rect.y();
    for (const QList<QLayoutItem *> &rangee : std::as_const(rangees)) {
        if (rangee.isEmpty())
            continue;
        int largeur = 0;
        int hauteur = 0;
        for (QLayoutItem *item : rangee) {
            largeur += (largeur > 0 ? espace_ : 0) + item->sizeHint().width();
            hauteur = std::max(hauteur, item->sizeHint().height());
        }
        int x = rect.x() + std::max(0, rect.width() - largeur);
        for (QLayoutItem *item : rangee) {
            const QSize t = item->sizeHint();
            if (appliquer)
                item->setGeometry(QRect(QPoint(x, y + (hauteur - t.height()) / 2), t));
            x += t.width() + espace_;
        }
        y += hauteur + espace_;
    }
    return std::max(0, y - rect.y() - espace_);
}

void peindreCarte(QWidget *carte)
{
    const ThemeColors &c = KovraTheme::current();
    QPainter p(carte);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(carte->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(forme, c.surface);
    p.setPen(QPen(c.outline, 1));
    p.drawPath(forme);
}

} // namespace kovra
