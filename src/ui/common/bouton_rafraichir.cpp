#include "ui/common/bouton_rafraichir.h"

#include "data/rapatrier.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/messager_au_premier_plan.h"
#include "utils/async.h"

#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>

namespace kovra {

BoutonRafraichir::BoutonRafraichir(Action action, QWidget *parent) : QWidget(parent), action_(std::move(action))
{
    setObjectName(QStringLiteral("boutonRafraichir"));
    pile_ = new QStackedLayout(this);
    pile_->setContentsMargins(0, 0, 0, 0);
    bouton_ = new QToolButton(this);
    bouton_->setAutoRaise(true);
    bouton_->setIcon(Icones::icone(QStringLiteral("refresh")));
    bouton_->setIconSize(QSize(24, 24));
    bouton_->setToolTip(QStringLiteral("Rafraîchir"));
    bouton_->setCursor(Qt::PointingHandCursor);
    anneau_ = new IndicateurProgression(20, this);
    anneau_->setToolTip(QStringLiteral("Rafraîchir"));
    pile_->addWidget(bouton_);
    pile_->addWidget(anneau_);
    connect(bouton_, &QToolButton::clicked, this, [this] {
        if (!enCours_)
            async::fireAndForget(lancer(), "RESEAU");
    });
}

void BoutonRafraichir::setEnCours(bool enCours)
{
    enCours_ = enCours;
    bouton_->setEnabled(!enCours);
    pile_->setCurrentWidget(enCours ? static_cast<QWidget *>(anneau_) : bouton_);
}

QCoro::Task<void> BoutonRafraichir::lancer()
{
    QPointer<BoutonRafraichir> self(this);
    setEnCours(true);
    QString texte;
    std::exception_ptr echec;
    bool tropLong = false;
    try {
        texte = co_await action_();
    } catch (const RapatriementTropLong &) {
        tropLong = true;
    } catch (...) {
        echec = std::current_exception();
    }
    if (self)
        setEnCours(false);
    if (tropLong) {
        co_await afficherErreur(self.data(),
                                QStringLiteral("Le serveur n'a pas répondu à temps (réseau lent). Ce qui est affiché "
                                               "reste valable ; réessayez dans un instant."),
                                QStringLiteral("Pas encore à jour"));
    } else if (echec) {
        co_await afficherErreur(self.data(), echec, QStringLiteral("Rafraîchissement impossible"));
    } else if (self) {
        MessagerAuPremierPlan::afficher(self, BarreMessage::info(texte));
    }
}

} // namespace kovra
