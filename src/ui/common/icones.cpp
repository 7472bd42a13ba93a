#include "ui/common/icones.h"

#include <QPainter>
#include <QPainterPath>

namespace kovra {

namespace {

void cercle(QPainter &p)
{
    p.drawEllipse(QRectF(3, 3, 18, 18));
}


void dessiner(QPainter &p, Icone icone, const QColor &couleur)
{
    QPen pen(couleur, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto pointPlein = [&](qreal x, qreal y, qreal r) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(couleur);
        p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    };
    switch (icone) {
    case Icone::Erreur:
        cercle(p);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        pointPlein(12, 16.5, 1.2);
        break;
    case Icone::Succes: {
        cercle(p);
        QPainterPath coche;
        coche.moveTo(8, 12.3);
        coche.lineTo(10.8, 15);
        coche.lineTo(16.2, 9.3);
        p.drawPath(coche);
        break;
    }
    case Icone::Information:
        cercle(p);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        pointPlein(12, 7.8, 1.2);
        break;
    case Icone::Aide: {
        cercle(p);
        QPainterPath q;
        q.moveTo(9.4, 9.6);
        q.cubicTo(9.4, 6.4, 14.8, 6.4, 14.8, 9.6);
        q.cubicTo(14.8, 11.6, 12, 11.8, 12, 13.8);
        p.drawPath(q);
        pointPlein(12, 16.8, 1.2);
        break;
    }
    case Icone::Fermer:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Icone::Recherche:
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case Icone::Grille:
        p.setPen(Qt::NoPen);
        p.setBrush(couleur);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p.drawRoundedRect(QRectF(4 + i * 6, 4 + j * 6, 4, 4), 0.8, 0.8);
        break;
    case Icone::PlusVertical:
        pointPlein(12, 5.5, 1.9);
        pointPlein(12, 12, 1.9);
        pointPlein(12, 18.5, 1.9);
        break;
    case Icone::Retour: {
        p.drawLine(QPointF(5, 12), QPointF(19.5, 12));
        QPainterPath tete;
        tete.moveTo(11, 6);
        tete.lineTo(5, 12);
        tete.lineTo(11, 18);
        p.drawPath(tete);
        break;
    }
    case Icone::Telephone: {
        QPainterPath combine;
        combine.moveTo(6.5, 3.5);
        combine.lineTo(9.5, 3.5);
        combine.lineTo(11, 8);
        combine.lineTo(8.8, 9.6);
        combine.cubicTo(9.8, 11.8, 12.2, 14.2, 14.4, 15.2);
        combine.lineTo(16, 13);
        combine.lineTo(20.5, 14.5);
        combine.lineTo(20.5, 17.5);
        combine.cubicTo(20.5, 19.2, 19.2, 20.5, 17.5, 20.5);
        combine.cubicTo(10, 20.5, 3.5, 14, 3.5, 6.5);
        combine.cubicTo(3.5, 4.8, 4.8, 3.5, 6.5, 3.5);
        combine.closeSubpath();
        p.drawPath(combine);
        break;
    }
    case Icone::Actualiser: {
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        QPainterPath tete;
        tete.moveTo(13.5, 2.8);
        tete.lineTo(16.2, 6);
        tete.lineTo(12.6, 8.2);
        p.drawPath(tete);
        break;
    }
    case Icone::Pdf: {
        QPainterPath page;
        page.moveTo(6, 3);
        page.lineTo(14.5, 3);
        page.lineTo(19, 7.5);
        page.lineTo(19, 21);
        page.lineTo(6, 21);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(14.5, 3), QPointF(14.5, 7.5));
        p.drawLine(QPointF(14.5, 7.5), QPointF(19, 7.5));
        QFont f;
        f.setPixelSize(6);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(6, 10, 13, 9), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case Icone::Echange: {
        p.drawLine(QPointF(4, 8.5), QPointF(19, 8.5));
        p.drawLine(QPointF(19, 8.5), QPointF(15.5, 5));
        p.drawLine(QPointF(20, 15.5), QPointF(5, 15.5));
        p.drawLine(QPointF(5, 15.5), QPointF(8.5, 19));
        break;
    }
    case Icone::Calendrier:
        p.drawRoundedRect(QRectF(4, 5.5, 16, 15), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8.5, 3.5), QPointF(8.5, 7));
        p.drawLine(QPointF(15.5, 3.5), QPointF(15.5, 7));
        break;
    case Icone::Personne:
        p.drawEllipse(QRectF(8, 3.5, 8, 8));
        p.drawArc(QRectF(4.5, 13.5, 15, 14), 0, 180 * 16);
        break;
    }
}

} // namespace

QPixmap pixmapIcone(Icone ic, int taille, const QColor &couleur, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(QSize(taille, taille) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(taille / 24.0, taille / 24.0);
    dessiner(p, ic, couleur);
    return pixmap;
}

QIcon icone(Icone ic, const QColor &couleur)
{
    QIcon resultat;
    for (int taille : {16, 18, 20, 22, 24, 32, 40, 48, 64})
        resultat.addPixmap(pixmapIcone(ic, taille, couleur));
    return resultat;
}

} // namespace kovra
