#include "ui/update/maj_icones.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kovra {

namespace {

void fleche(QPainter &p, QPointF pointe, QPointF a, QPointF b)
{
    QPainterPath tete;
    tete.moveTo(a);
    tete.lineTo(pointe);
    tete.lineTo(b);
    p.drawPath(tete);
}

void dessinerMiseAJour(QPainter &p)
{
    QPainterPath haut;
    haut.arcMoveTo(QRectF(4, 4, 16, 16), 200);
    haut.arcTo(QRectF(4, 4, 16, 16), 200, -170);
    p.drawPath(haut);
    fleche(p, QPointF(18.9, 8), QPointF(14.5, 7.5), QPointF(19.4, 3.6));
    QPainterPath bas;
    bas.arcMoveTo(QRectF(4, 4, 16, 16), 20);
    bas.arcTo(QRectF(4, 4, 16, 16), 20, -170);
    p.drawPath(bas);
    fleche(p, QPointF(5.1, 16), QPointF(9.5, 16.5), QPointF(4.6, 20.4));
}

void dessinerTelecharger(QPainter &p)
{
    p.drawLine(QPointF(12, 3), QPointF(12, 15));
    fleche(p, QPointF(12, 15), QPointF(7, 10), QPointF(17, 10));
    QPainterPath plateau;
    plateau.moveTo(4, 15);
    plateau.lineTo(4, 20);
    plateau.lineTo(20, 20);
    plateau.lineTo(20, 15);
    p.drawPath(plateau);
}

void dessinerInfo(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 7.5), 1.1, 1.1);
    p.setBrush(Qt::NoBrush);
}

void dessinerFermer(QPainter &p)
{
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void dessinerHistorique(QPainter &p)
{
    QPainterPath cadran;
    cadran.arcMoveTo(QRectF(4, 4, 16, 16), 160);
    cadran.arcTo(QRectF(4, 4, 16, 16), 160, -320);
    p.drawPath(cadran);
    fleche(p, QPointF(4.4, 9.3), QPointF(2.5, 5.5), QPointF(7.8, 8.4));
    p.drawLine(QPointF(12, 8), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15, 14));
}

void dessinerActualiser(QPainter &p)
{
    QPainterPath arc;
    arc.arcMoveTo(QRectF(4, 4, 16, 16), 60);
    arc.arcTo(QRectF(4, 4, 16, 16), 60, 300);
    p.drawPath(arc);
    fleche(p, QPointF(16, 5.1), QPointF(16.5, 10), QPointF(12.5, 2.8));
}

void dessinerNouveaute(QPainter &p)
{
    // A five-pointed star: something new has come out.
    QPainterPath etoile;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = (-90 + i * 36) * M_PI / 180.0;
        const qreal r = i % 2 == 0 ? 9.5 : 4.2;
        const QPointF point(12 + r * std::cos(angle), 12.8 + r * std::sin(angle));
        if (i == 0)
            etoile.moveTo(point);
        else
            etoile.lineTo(point);
    }
    etoile.closeSubpath();
    p.drawPath(etoile);
}

void dessinerCoche(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPainterPath coche;
    coche.moveTo(7.5, 12.5);
    coche.lineTo(10.5, 15.5);
    coche.lineTo(16.5, 9);
    p.drawPath(coche);
}

QPainterPath nuage()
{
    QPainterPath n;
    n.moveTo(7, 19);
    n.arcTo(QRectF(2, 10, 9, 9), 270, -180);
    n.arcTo(QRectF(6, 4, 11, 11), 160, -150);
    n.arcTo(QRectF(14, 9, 9, 10), 80, -170);
    n.closeSubpath();
    return n;
}

void dessinerNuageBarre(QPainter &p)
{
    p.drawPath(nuage());
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void dessinerNuage(QPainter &p)
{
    p.drawPath(nuage());
    QPainterPath coche;
    coche.moveTo(9, 14);
    coche.lineTo(11, 16);
    coche.lineTo(15, 12);
    p.drawPath(coche);
}

void dessinerAlerte(QPainter &p)
{
    QPainterPath triangle;
    triangle.moveTo(12, 3);
    triangle.lineTo(22, 20);
    triangle.lineTo(2, 20);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.drawLine(QPointF(12, 9), QPointF(12, 14));
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 17), 1.1, 1.1);
    p.setBrush(Qt::NoBrush);
}

void dessinerBouclier(QPainter &p)
{
    QPainterPath bouclier;
    bouclier.moveTo(12, 2.5);
    bouclier.lineTo(20, 5.5);
    bouclier.lineTo(20, 11);
    bouclier.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
    bouclier.cubicTo(7.5, 19.5, 4, 16, 4, 11);
    bouclier.lineTo(4, 5.5);
    bouclier.closeSubpath();
    p.drawPath(bouclier);
    QPainterPath coche;
    coche.moveTo(8.5, 12);
    coche.lineTo(11, 14.5);
    coche.lineTo(15.5, 9.5);
    p.drawPath(coche);
}

void dessinerMagasin(QPainter &p)
{
    QPainterPath sac;
    sac.moveTo(4, 8);
    sac.lineTo(20, 8);
    sac.lineTo(19, 21);
    sac.lineTo(5, 21);
    sac.closeSubpath();
    p.drawPath(sac);
    QPainterPath anse;
    anse.moveTo(8.5, 10.5);
    anse.lineTo(8.5, 6.5);
    anse.arcTo(QRectF(8.5, 3, 7, 7), 180, -180);
    anse.lineTo(15.5, 10.5);
    p.drawPath(anse);
}

void dessinerAttente(QPainter &p)
{
    p.drawLine(QPointF(6, 3), QPointF(18, 3));
    p.drawLine(QPointF(6, 21), QPointF(18, 21));
    QPainterPath sablier;
    sablier.moveTo(7, 3);
    sablier.cubicTo(7, 9, 12, 10, 12, 12);
    sablier.cubicTo(12, 14, 7, 15, 7, 21);
    sablier.moveTo(17, 3);
    sablier.cubicTo(17, 9, 12, 10, 12, 12);
    sablier.cubicTo(12, 14, 17, 15, 17, 21);
    p.drawPath(sablier);
}

} // namespace

QPixmap majIconePixmap(MajIcone icone, int taille, const QColor &couleur, qreal ratio)
{
    const int px = qMax(1, qRound(taille * ratio));
    QPixmap image(px, px);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px / 24.0, px / 24.0);
    p.setPen(QPen(couleur, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icone) {
    case MajIcone::MiseAJour: dessinerMiseAJour(p); break;
    case MajIcone::Telecharger: dessinerTelecharger(p); break;
    case MajIcone::Info: dessinerInfo(p); break;
    case MajIcone::Fermer: dessinerFermer(p); break;
    case MajIcone::Historique: dessinerHistorique(p); break;
    case MajIcone::Actualiser: dessinerActualiser(p); break;
    case MajIcone::Nouveaute: dessinerNouveaute(p); break;
    case MajIcone::Coche: dessinerCoche(p); break;
    case MajIcone::NuageBarre: dessinerNuageBarre(p); break;
    case MajIcone::Nuage: dessinerNuage(p); break;
    case MajIcone::Alerte: dessinerAlerte(p); break;
    case MajIcone::Bouclier: dessinerBouclier(p); break;
    case MajIcone::Magasin: dessinerMagasin(p); break;
    case MajIcone::Attente: dessinerAttente(p); break;
    }
    p.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

QIcon majIcone(MajIcone icone, int taille, const QColor &couleur)
{
    QIcon resultat;
    resultat.addPixmap(majIconePixmap(icone, taille, couleur, 1.0));
    resultat.addPixmap(majIconePixmap(icone, taille, couleur, 2.0));
    return resultat;
}

} // namespace kovra
