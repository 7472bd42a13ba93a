#include "ui/common/indicateur_progression.h"

#include <QVBoxLayout>

#include "theme/kovra_theme.h"

#include <QPainter>

namespace kovra {

IndicateurProgression::IndicateurProgression(int diametre, QWidget *parent) : QWidget(parent), diametre_(diametre)
{
    setObjectName(QStringLiteral("indicateurProgression"));
    setFixedSize(diametre, diametre);
    setAccessibleName(QStringLiteral("Chargement en cours"));
    minuterie_.setInterval(50);
    connect(&minuterie_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 24) % 360;
        update();
    });
}

void IndicateurProgression::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal epaisseur = std::max(2.0, diametre_ / 10.0);
    QPen pen(couleur_.isValid() ? couleur_ : KovraTheme::current().progress, epaisseur);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal m = epaisseur / 2 + 1;
    p.drawArc(QRectF(rect()).adjusted(m, m, -m, -m), -angle_ * 16, 270 * 16);
}

void IndicateurProgression::showEvent(QShowEvent *event)
{
    minuterie_.start();
    QWidget::showEvent(event);
}

void IndicateurProgression::hideEvent(QHideEvent *event)
{
    minuterie_.stop();
    QWidget::hideEvent(event);
}

void IndicateurProgression::setCouleur(const QColor &couleur)
{
    couleur_ = couleur;
    update();
}

QWidget *IndicateurProgression::pageAttente(int diametre)
{
    auto *page = new QWidget;
    auto *colonne = new QVBoxLayout(page);
    colonne->addWidget(new IndicateurProgression(diametre), 0, Qt::AlignCenter);
    return page;
}

} // namespace kovra
