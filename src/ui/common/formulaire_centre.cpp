#include "ui/common/formulaire_centre.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kovra {

FormulaireCentre::FormulaireCentre(QWidget *parent, QMargins marges) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("formulaireCentre"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *fond = new QWidget(this);
    fond->setObjectName(QStringLiteral("fondFormulaire"));
    auto *centrage = new QHBoxLayout(fond);
    centrage->setContentsMargins(0, 0, 0, 0);
    colonne_ = new QWidget(fond);
    colonne_->setObjectName(QStringLiteral("colonneFormulaire"));
    colonne_->setMaximumWidth(kLargeurMax);
    enfants_ = new QVBoxLayout(colonne_);
    enfants_->setContentsMargins(marges);
    enfants_->setSpacing(0);
    enfants_->addStretch(1);
    centrage->addStretch(0);
    centrage->addWidget(colonne_, 1);
    centrage->addStretch(0);
    setWidget(fond);
    viewport()->setAutoFillBackground(false);
    fond->setAutoFillBackground(false);
}

void FormulaireCentre::ajouter(QWidget *enfant)
{
    enfants_->insertWidget(enfants_->count() - 1, enfant);
}

} // namespace kovra
