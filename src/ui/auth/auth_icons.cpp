#include "ui/auth/auth_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace kovra {

namespace {

void drawTrend(QPainter &p)
{
    QPainterPath line;
    line.moveTo(3, 17);
    line.lineTo(9, 11);
    line.lineTo(13, 15);
    line.lineTo(20, 8);
    p.drawPath(line);
    QPainterPath head;
    head.moveTo(15, 7);
    head.lineTo(21, 7);
    head.lineTo(21, 13);
    p.drawPath(head);
}

void drawConversations(QPainter &p)
{
    QPainterPath back;
    back.addRoundedRect(QRectF(8, 7, 13, 10), 3, 3);
    back.moveTo(17, 17);
    back.lineTo(20, 20);
    back.lineTo(19, 16.5);
    p.drawPath(back);
    QPainterPath front;
    front.addRoundedRect(QRectF(3, 3, 13, 10), 3, 3);
    front.moveTo(6, 13);
    front.lineTo(4, 16.5);
    front.lineTo(8.5, 13);
    p.setBrush(p.pen().color());
    p.drawPath(front);
    p.setBrush(Qt::NoBrush);
}

void drawReceipt(QPainter &p)
{
    QPainterPath paper;
    paper.moveTo(5, 3);
    paper.lineTo(19, 3);
    paper.lineTo(19, 21);
    const qreal teeth[] = {16.7, 14.3, 12, 9.7, 7.3, 5};
    bool down = false;
    for (qreal x : teeth) {
        paper.lineTo(x, down ? 21 : 19);
        down = !down;
    }
    paper.lineTo(5, 21);
    paper.closeSubpath();
    p.drawPath(paper);
    p.drawLine(QPointF(8, 8), QPointF(16, 8));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    p.drawLine(QPointF(8, 16), QPointF(13, 16));
}

void drawInsights(QPainter &p)
{
    p.drawLine(QPointF(5, 20), QPointF(5, 14));
    p.drawLine(QPointF(10, 20), QPointF(10, 10));
    p.drawLine(QPointF(15, 20), QPointF(15, 13));
    p.drawLine(QPointF(20, 20), QPointF(20, 8));
    // The spark of an insight above the bars.
    p.drawLine(QPointF(12, 2), QPointF(12, 6));
    p.drawLine(QPointF(10, 4), QPointF(14, 4));
}

void drawLock(QPainter &p)
{
    p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(8, 10);
    shackle.lineTo(8, 7);
    shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
    shackle.lineTo(16, 10);
    p.drawPath(shackle);
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 15.5), 1.3, 1.3);
    p.setBrush(Qt::NoBrush);
}

void drawEye(QPainter &p, bool crossed)
{
    QPainterPath eye;
    eye.moveTo(2, 12);
    eye.quadTo(12, 2, 22, 12);
    eye.quadTo(12, 22, 2, 12);
    p.drawPath(eye);
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
    if (crossed)
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
}

void drawHelp(QPainter &p)
{
    QPainterPath mark;
    mark.moveTo(8.5, 9);
    mark.cubicTo(8.5, 4.5, 15.5, 4.5, 15.5, 9);
    mark.cubicTo(15.5, 12, 12, 12, 12, 15);
    p.drawPath(mark);
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 19), 1.4, 1.4);
    p.setBrush(Qt::NoBrush);
}

} // namespace

QPixmap authIconPixmap(AuthIcon icon, int size, const QColor &color, qreal devicePixelRatio)
{
    const int px = qMax(1, qRound(size * devicePixelRatio));
    QPixmap image(px, px);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px / 24.0, px / 24.0);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case AuthIcon::Trend:
        drawTrend(p);
        break;
    case AuthIcon::Conversations:
        drawConversations(p);
        break;
    case AuthIcon::Receipt:
        drawReceipt(p);
        break;
    case AuthIcon::Insights:
        drawInsights(p);
        break;
    case AuthIcon::Lock:
        drawLock(p);
        break;
    case AuthIcon::Eye:
        drawEye(p, false);
        break;
    case AuthIcon::EyeOff:
        drawEye(p, true);
        break;
    case AuthIcon::Help:
        drawHelp(p);
        break;
    }
    p.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QIcon authIcon(AuthIcon icon, int size, const QColor &color)
{
    QIcon result;
    result.addPixmap(authIconPixmap(icon, size, color, 1.0));
    result.addPixmap(authIconPixmap(icon, size, color, 2.0));
    return result;
}

} // namespace kovra
