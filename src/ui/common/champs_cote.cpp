#include "ui/common/champs_cote.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace kovra {

ChampsCote::ChampsCote(QWidget *gauche, QWidget *droite, int partsGauche, int seuil, QWidget *parent)
    : QWidget(parent), gauche_(gauche), droite_(droite), parts_(std::max(1, partsGauche)), seuil_(seuil)
{
    setObjectName(QStringLiteral("champsCote"));
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    gauche_->setParent(this);
    droite_->setParent(this);
    layout_->addWidget(gauche_, parts_, Qt::AlignTop);
    layout_->addWidget(droite_, 1, Qt::AlignTop);
    cote_ = false;
    disposer(true);
}

void ChampsCote::disposer(bool cote)
{
    if (cote == cote_)
        return;
    cote_ = cote;
    layout_->setDirection(cote ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setSpacing(cote ? 12 : 16);
    layout_->setStretchFactor(gauche_, cote ? parts_ : 0);
    layout_->setStretchFactor(droite_, cote ? 1 : 0);
    layout_->setAlignment(gauche_, cote ? Qt::AlignTop : Qt::Alignment());
    layout_->setAlignment(droite_, cote ? Qt::AlignTop : Qt::Alignment());
    updateGeometry();
}

int ChampsCote::heightForWidth(int largeur) const
{
    auto hauteur = [](QWidget *w, int l) {
        return w->hasHeightForWidth() ? w->heightForWidth(l) : w->sizeHint().height();
    };
    if (largeur >= seuil_) {
        const int libre = largeur - 12;
        const int lg = libre * parts_ / (parts_ + 1);
        return std::max(hauteur(gauche_, lg), hauteur(droite_, libre - lg));
    }
    return hauteur(gauche_, largeur) + 16 + hauteur(droite_, largeur);
}

void ChampsCote::resizeEvent(QResizeEvent *event)
{
    disposer(event->size().width() >= seuil_);
    QWidget::resizeEvent(event);
}

} // namespace kovra
