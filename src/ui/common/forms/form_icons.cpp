#include "ui/common/forms/form_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace kovra {

namespace {

void dessiner(QPainter &p, FormIcon icon)
{
    QPainterPath path;
    switch (icon) {
    case FormIcon::Recherche:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        return;
    case FormIcon::ChevronGauche:
        p.drawPolyline(QPolygonF({{15, 5}, {8, 12}, {15, 19}}));
        return;
    case FormIcon::ChevronDroite:
        p.drawPolyline(QPolygonF({{9, 5}, {16, 12}, {9, 19}}));
        return;
    case FormIcon::ChevronBas:
        p.drawPolyline(QPolygonF({{7, 10}, {12, 15}, {17, 10}}));
        return;
    case FormIcon::Recharger:
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({{15.5, 3.5}, {16.5, 6.2}, {13.8, 7.5}}));
        return;
    case FormIcon::Copier:
        p.drawRoundedRect(QRectF(8.5, 8.5, 11, 12), 1.5, 1.5);
        p.drawPolyline(QPolygonF({{5, 15.5}, {4.5, 15.5}, {4.5, 3.5}, {15.5, 3.5}, {15.5, 5}}));
        return;
    case FormIcon::OuvrirNavigateur:
        p.drawPolyline(QPolygonF({{11, 4.5}, {4.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 13}}));
        p.drawLine(QPointF(11, 13), QPointF(19.5, 4.5));
        p.drawPolyline(QPolygonF({{14, 4.5}, {19.5, 4.5}, {19.5, 10}}));
        return;
    case FormIcon::WifiCoupe:
        p.drawArc(QRectF(2.5, 5.5, 19, 19), 45 * 16, 90 * 16);
        p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
        p.drawPoint(QPointF(12, 18.5));
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        return;
    case FormIcon::Lampe:
        p.drawPolyline(QPolygonF({{7, 3.5}, {17, 3.5}, {17, 7}, {14.5, 11}, {14.5, 20.5}, {9.5, 20.5}, {9.5, 11},
                                  {7, 7}, {7, 3.5}}));
        p.drawLine(QPointF(7, 7), QPointF(17, 7));
        p.drawLine(QPointF(12, 13), QPointF(12, 15.5));
        return;
    case FormIcon::Avertissement:
        p.drawPolygon(QPolygonF({{12, 3.5}, {21, 19.5}, {3, 19.5}}));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        return;
    case FormIcon::Stock:
        p.drawPolygon(QPolygonF({{12, 3.5}, {20, 7.5}, {20, 16.5}, {12, 20.5}, {4, 16.5}, {4, 7.5}}));
        p.drawPolyline(QPolygonF({{4, 7.5}, {12, 11.5}, {20, 7.5}}));
        p.drawLine(QPointF(12, 11.5), QPointF(12, 20.5));
        return;
    case FormIcon::Effacer:
        p.drawPolygon(QPolygonF({{8.5, 5.5}, {20.5, 5.5}, {20.5, 18.5}, {8.5, 18.5}, {3, 12}}));
        p.drawLine(QPointF(11.5, 9.5), QPointF(16.5, 14.5));
        p.drawLine(QPointF(16.5, 9.5), QPointF(11.5, 14.5));
        return;
    case FormIcon::LuminositeAuto:
        p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
        path.moveTo(12, 4.5);
        path.arcTo(QRectF(4.5, 4.5, 15, 15), 90, 180);
        path.closeSubpath();
        p.fillPath(path, p.pen().color());
        return;
    case FormIcon::Soleil:
        p.drawEllipse(QPointF(12, 12), 4, 4);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(12, 12);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, -7), QPointF(0, -9.5));
            p.restore();
        }
        return;
    case FormIcon::Lune:
        path.moveTo(15, 4);
        path.arcTo(QRectF(3.5, 3.5, 17, 17), 60, 280);
        path.arcTo(QRectF(8, 2, 12, 12), -100, 170);
        p.drawPath(path);
        return;
    case FormIcon::Guide:
        p.drawPolyline(QPolygonF({{12, 6.5}, {12, 19.5}}));
        p.drawPolyline(QPolygonF({{12, 6.5}, {8, 4.5}, {3.5, 4.5}, {3.5, 17.5}, {8, 17.5}, {12, 19.5}}));
        p.drawPolyline(QPolygonF({{12, 6.5}, {16, 4.5}, {20.5, 4.5}, {20.5, 17.5}, {16, 17.5}, {12, 19.5}}));
        return;
    case FormIcon::Document:
        p.drawPolygon(QPolygonF({{6, 3.5}, {14, 3.5}, {18.5, 8}, {18.5, 20.5}, {6, 20.5}}));
        p.drawLine(QPointF(9, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(9, 15.5), QPointF(15.5, 15.5));
        return;
    case FormIcon::Confidentialite:
        p.drawPolygon(QPolygonF({{12, 3}, {19.5, 6}, {19.5, 12}, {12, 21}, {4.5, 12}, {4.5, 6}}));
        p.drawPolyline(QPolygonF({{9, 12}, {11.2, 14.2}, {15.5, 9.5}}));
        return;
    case FormIcon::Courriel:
        p.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 1.5, 1.5);
        p.drawPolyline(QPolygonF({{3.5, 6.5}, {12, 13}, {20.5, 6.5}}));
        return;
    case FormIcon::Imprimante:
        p.drawRect(QRectF(7, 3.5, 10, 5));
        p.drawRoundedRect(QRectF(3.5, 8.5, 17, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 13.5, 10, 7));
        return;
    case FormIcon::Plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        return;
    }
}

} // namespace

QPixmap formIconPixmap(FormIcon icon, int size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    dessiner(p, icon);
    return pixmap;
}

QIcon formIcon(FormIcon icon, int size, const QColor &color)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QIcon result(formIconPixmap(icon, size, color, ratio));
    return result;
}

} // namespace kovra
