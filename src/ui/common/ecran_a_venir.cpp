#include "ui/common/ecran_a_venir.h"

#include "services/marque_app.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovra {

EcranAVenir::EcranAVenir(const QString &titre, const QString &module, std::optional<bool> retour, QWidget *parent)
    : QWidget(parent), module_(module)
{
    setObjectName(QStringLiteral("ecranAVenir"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new KovraAppBar(titre);
    bar_->setRetour(retour);
    layout->addWidget(bar_);

    auto *corps = new QWidget;
    corps->setObjectName(QStringLiteral("ecranAVenirCorps"));
    contenu_ = new QVBoxLayout(corps);
    contenu_->setContentsMargins(32, 24, 32, 24);
    contenu_->setSpacing(12);
    contenu_->addStretch(1);

    auto *icone = new QLabel;
    icone->setObjectName(QStringLiteral("icone"));
    icone->setPixmap(Icones::pixmap(QStringLiteral("construction"), 56, palette().color(QPalette::PlaceholderText),
                                    devicePixelRatioF()));
    icone->setAlignment(Qt::AlignCenter);
    contenu_->addWidget(icone);

    auto *nom = new QLabel(titre);
    nom->setObjectName(QStringLiteral("titreEcran"));
    nom->setProperty("kovraRole", QStringLiteral("emptyTitle"));
    nom->setAlignment(Qt::AlignCenter);
    nom->setWordWrap(true);
    contenu_->addWidget(nom);

    auto *texte = new QLabel(note());
    texte->setObjectName(QStringLiteral("note"));
    texte->setProperty("kovraRole", QStringLiteral("emptyText"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    texte->setMaximumWidth(460);
    // Centred in a row of its own, so that the wrapped lines get their height.
    auto *rangee = new QHBoxLayout;
    rangee->addStretch(1);
    rangee->addWidget(texte, 4);
    rangee->addStretch(1);
    contenu_->addLayout(rangee);
    contenu_->addStretch(2);
    layout->addWidget(corps, 1);
}

QString EcranAVenir::note() const
{
    return QStringLiteral("Le module « %1 » arrive dans une prochaine version de %2.")
        .arg(module_, MarqueApp::instance().nom());
}

void EcranAVenir::ajouter(QWidget *widget)
{
    // Before the bottom stretch.
    contenu_->insertWidget(contenu_->count() - 1, widget, 0, Qt::AlignHCenter);
}

} // namespace kovra
