#include "ui/conversation/medias/anneau_telechargement.h"

#include <QPainter>

namespace kovra {

void dessinerAnneau(QPainter &p, const QRectF &zone, std::optional<double> fraction, int angle, const QColor &couleur)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(couleur, 4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (fraction)
        p.drawArc(zone, 90 * 16, -int(*fraction * 360 * 16));
    else
        p.drawArc(zone, -angle * 16, 270 * 16);
    p.restore();
}

AnneauTelechargement::AnneauTelechargement(int diametre, QWidget *parent)
    : QWidget(parent)
    , diametre_(diametre)
{
    tour_.setInterval(40);
    connect(&tour_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 24) % 360;
        update();
    });
}

void AnneauTelechargement::setFraction(std::optional<double> fraction)
{
    fraction_ = fraction;
    if (fraction_ || !isVisible())
        tour_.stop();
    else if (!tour_.isActive())
        tour_.start();
    update();
}

void AnneauTelechargement::setCouleur(const QColor &couleur)
{
    couleur_ = couleur;
    update();
}

void AnneauTelechargement::showEvent(QShowEvent *)
{
    setFraction(fraction_);
}

void AnneauTelechargement::hideEvent(QHideEvent *)
{
    tour_.stop();
}

void AnneauTelechargement::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF zone((width() - diametre_) / 2.0, (height() - diametre_) / 2.0, diametre_, diametre_);
    dessinerAnneau(p, zone, fraction_, angle_, couleur_);
}

} // namespace kovra
