#include "ui/home/bouton_onglet.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace kovra {

QString texteBadge(int compte)
{
    if (compte < 1)
        return {};
    return compte >= 100 ? QStringLiteral("99+") : QString::number(compte);
}

void dessinerIconeBadgee(QPainter &p, const QRectF &zone, const QString &icone, const QColor &couleur, int compte)
{
    Icones::dessiner(p, zone, icone, couleur);
    const QString texte = texteBadge(compte);
    if (texte.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    const qreal hauteur = 16;
    const qreal largeur = std::max(hauteur, qreal(p.fontMetrics().horizontalAdvance(texte)) + 8);
    const QRectF pastille(zone.right() - largeur / 2 + 2, zone.top() - hauteur / 2 + 2, largeur, hauteur);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE5, 0x39, 0x35));
    p.drawRoundedRect(pastille, hauteur / 2, hauteur / 2);
    p.setPen(Qt::white);
    p.drawText(pastille, Qt::AlignCenter, texte);
    p.restore();
}

BoutonOnglet::BoutonOnglet(const QString &icone, const QString &iconeChoisie, const QString &libelle, QWidget *parent)
    : QAbstractButton(parent), icone_(icone), iconeChoisie_(iconeChoisie)
{
    setText(libelle);
    setToolTip(libelle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BoutonOnglet::setIcones(const QString &icone, const QString &iconeChoisie)
{
    icone_ = icone;
    iconeChoisie_ = iconeChoisie;
    update();
}

void BoutonOnglet::setLibelle(const QString &libelle)
{
    setText(libelle);
    setToolTip(libelle);
    update();
}

void BoutonOnglet::setBadge(int compte)
{
    if (badge_ == compte)
        return;
    badge_ = compte;
    update();
}

void BoutonOnglet::setChoisi(bool choisi, bool animer)
{
    const bool nouveau = choisi && !choisi_;
    choisi_ = choisi;
    if (nouveau && animer) {
        if (!animation_) {
            animation_ = new QVariantAnimation(this);
            animation_->setDuration(kAnimationMs);
            animation_->setStartValue(0.82);
            animation_->setEndValue(1.0);
            animation_->setEasingCurve(QEasingCurve::OutBack);
            connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                echelle_ = v.toReal();
                update();
            });
        }
        animation_->stop();
        animation_->start();
    } else if (!choisi && animation_) {
        animation_->stop();
        echelle_ = 1.0;
    }
    update();
}

QSize BoutonOnglet::sizeHint() const
{
    return QSize(72, 58);
}

void BoutonOnglet::enterEvent(QEnterEvent *event)
{
    survol_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BoutonOnglet::leaveEvent(QEvent *event)
{
    survol_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BoutonOnglet::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = KovraTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const QColor rouge = c.primary;

    const QRectF pilule(r.center().x() - 28, r.top() + 5, 56, 30);
    if (choisi_) {
        QColor teinte = rouge;
        teinte.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(teinte);
        p.drawRoundedRect(pilule, 15, 15);
    } else if (survol_ || hasFocus()) {
        QColor teinte = c.onSurface;
        teinte.setAlphaF(0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(teinte);
        p.drawRoundedRect(pilule, 15, 15);
    }
    const qreal cote = 24 * echelle_;
    const QRectF zoneIcone(pilule.center().x() - cote / 2, pilule.center().y() - cote / 2, cote, cote);
    dessinerIconeBadgee(p, zoneIcone, iconeAffichee(), choisi_ ? rouge : c.onSurfaceVariant, badge_);

    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(choisi_ ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(choisi_ ? rouge : c.onSurfaceVariant);
    const QRectF zoneTexte(r.left() + 2, pilule.bottom() + 2, r.width() - 4, r.bottom() - pilule.bottom() - 2);
    p.drawText(zoneTexte, Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(zoneTexte.width())));
}

} // namespace kovra
