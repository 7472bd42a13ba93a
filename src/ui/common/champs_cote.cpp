#include "ui/common/champs_cote.h"

#include <QEvent>
#include <QResizeEvent>

namespace kovra {

namespace {

int hauteur(const QWidget *w, int largeur)
{
    if (w->isHidden())
        return 0;
    const int h = w->hasHeightForWidth() ? w->heightForWidth(largeur) : w->sizeHint().height();
    return std::max(h, w->minimumSizeHint().height());
}

} // namespace

ChampsCote::ChampsCote(QWidget *gauche, QWidget *droite, int partsGauche, int seuil, QWidget *parent)
    : QWidget(parent), gauche_(gauche), droite_(droite), parts_(std::max(1, partsGauche)), seuil_(seuil)
{
    setObjectName(QStringLiteral("champsCote"));
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    for (QWidget *w : {gauche_, droite_}) {
        w->setParent(this);
        // A field shown or hidden changes the pair's height.
        w->installEventFilter(this);
    }
}

int ChampsCote::largeurGauche(int largeur) const
{
    return (largeur - kEcartCote) * parts_ / (parts_ + 1);
}

int ChampsCote::heightForWidth(int largeur) const
{
    if (largeur >= seuil_) {
        const int lg = largeurGauche(largeur);
        return std::max(hauteur(gauche_, lg), hauteur(droite_, largeur - kEcartCote - lg));
    }
    return hauteur(gauche_, largeur) + kEcartDessous + hauteur(droite_, largeur);
}

QSize ChampsCote::sizeHint() const
{
    const int largeur =
        std::max(seuil_, gauche_->sizeHint().width() + kEcartCote + droite_->sizeHint().width());
    return {largeur, heightForWidth(largeur)};
}

QSize ChampsCote::minimumSizeHint() const
{
    const int largeur = std::max(gauche_->minimumSizeHint().width(), droite_->minimumSizeHint().width());
    return {largeur, heightForWidth(largeur)};
}

void ChampsCote::placer()
{
    const int largeur = width();
    cote_ = largeur >= seuil_;
    if (cote_) {
        const int lg = largeurGauche(largeur);
        const int ld = largeur - kEcartCote - lg;
        gauche_->setGeometry(0, 0, lg, hauteur(gauche_, lg));
        droite_->setGeometry(lg + kEcartCote, 0, ld, hauteur(droite_, ld));
    } else {
        const int hg = hauteur(gauche_, largeur);
        gauche_->setGeometry(0, 0, largeur, hg);
        droite_->setGeometry(0, hg + kEcartDessous, largeur, hauteur(droite_, largeur));
    }
}

void ChampsCote::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placer();
}

bool ChampsCote::event(QEvent *event)
{
    // A field whose size hint changed (a help line shown) asks its parent,
    // this pair, for a new place.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placer();
        return true;
    }
    return QWidget::event(event);
}

bool ChampsCote::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == gauche_ || watched == droite_)
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        updateGeometry();
        placer();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kovra
