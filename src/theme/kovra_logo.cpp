#include "theme/kovra_logo.h"

#include "services/marque_app.h"
#include "theme/kovra_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace kovra {

KovraLogo::KovraLogo(int taille, QWidget *parent) : QWidget(parent), taille_(qMax(1, taille))
{
    setFixedSize(taille_, taille_);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&MarqueApp::instance(), &MarqueApp::changed, this, qOverload<>(&QWidget::update));
}

QSize KovraLogo::sizeHint() const
{
    return {taille_, taille_};
}

QColor KovraLogo::couleur()
{
    return MarqueApp::instance().couleur().value_or(KovraTheme::kDefaultBrand);
}

void KovraLogo::paint(QPainter &painter, const QRectF &square, const QColor &couleur)
{
    const qreal side = qMin(square.width(), square.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.center().x() - side / 2, square.center().y() - side / 2);
    painter.scale(side / 100.0, side / 100.0);

    // The bubble on a 100 x 100 grid: a rounded body with a tail at the
    // bottom left.
    QPainterPath body;
    body.addRoundedRect(QRectF(6, 6, 88, 72), 24, 24);
    QPainterPath tail;
    tail.moveTo(20, 66);
    tail.lineTo(14, 95);
    tail.lineTo(46, 74);
    tail.closeSubpath();
    const QPainterPath bubble = body.united(tail).simplified();

    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(couleur);
    painter.drawPath(bubble);

    QPen letter(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(letter);
    painter.drawLine(QPointF(36, 24), QPointF(36, 60));
    painter.drawLine(QPointF(64, 24), QPointF(40, 44));
    painter.drawLine(QPointF(46, 40), QPointF(66, 60));
    painter.restore();
}

QPixmap KovraLogo::pixmap(int taille, qreal devicePixelRatio)
{
    const int px = qMax(1, qRound(taille * devicePixelRatio));
    QPixmap image(px, px);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint(painter, QRectF(0, 0, px, px), couleur());
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void KovraLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), couleur());
}

} // namespace kovra
