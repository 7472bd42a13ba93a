#include "ui/common/bandeau_connexion_comme.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/libelle_coupe.h"
#include "ui/common/typo.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

// --- the sign-in controller as a source ------------------------------------

SourceEmpruntAuth::SourceEmpruntAuth(AuthController &auth, QObject *parent) : SourceEmprunt(parent), auth_(&auth)
{
    connect(&auth, &AuthController::changed, this, &SourceEmprunt::changed);
}

bool SourceEmpruntAuth::enEmprunt() const
{
    return auth_ && auth_->status() == AuthStatus::signedIn && auth_->user() && auth_->enEmprunt();
}

QString SourceEmpruntAuth::nom() const { return auth_ && auth_->user() ? auth_->user()->displayName() : QString(); }

QString SourceEmpruntAuth::email() const { return auth_ && auth_->user() ? auth_->user()->email() : QString(); }

QCoro::Task<std::optional<QString>> SourceEmpruntAuth::revenir()
{
    if (!auth_)
        co_return std::optional<QString>{};
    auto retour = auth_->revenirAMonCompte();
    co_return co_await std::move(retour);
}

// --- the strip ----------------------------------------------------------------

BandeauConnexionComme::BandeauConnexionComme(std::unique_ptr<SourceEmprunt> source, QWidget *contenu, QWidget *parent)
    : QWidget(parent), source_(std::move(source)), contenu_(contenu)
{
    setObjectName(QStringLiteral("bandeauConnexionComme"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    bande_ = new QWidget(this);
    bande_->setObjectName(QStringLiteral("bandeEmprunt"));
    bande_->setAttribute(Qt::WA_StyledBackground, true);
    bande_->setStyleSheet(QStringLiteral("QWidget#bandeEmprunt { background-color: %1; }"
                                         "QWidget#bandeEmprunt QLabel { color: white; }"
                                         "QWidget#bandeEmprunt QPushButton { color: white; background: transparent;"
                                         " border: none; font-weight: bold; padding: 4px 10px; }"
                                         "QWidget#bandeEmprunt QPushButton:hover { background: rgba(255,255,255,0.18);"
                                         " border-radius: 6px; }")
                              .arg(KovraTheme::css(kAmbre)));
    auto *ligne = new QHBoxLayout(bande_);
    ligne->setContentsMargins(14, 6, 8, 6);
    ligne->setSpacing(10);
    auto *icone = new QLabel(bande_);
    icone->setPixmap(Icones::pixmap(QStringLiteral("supervisor_account"), 20, Qt::white, devicePixelRatioF()));
    ligne->addWidget(icone);
    texte_ = new LibelleCoupe({}, bande_);
    texte_->setObjectName(QStringLiteral("texteEmprunt"));
    texte_->setFont(policeDeTaille(texte_->font(), 13.5, QFont::DemiBold));
    ligne->addWidget(texte_, 1);
    bouton_ = new QPushButton(QStringLiteral("Revenir à mon compte"), bande_);
    bouton_->setObjectName(QStringLiteral("revenirAMonCompte"));
    bouton_->setCursor(Qt::PointingHandCursor);
    ligne->addWidget(bouton_);
    roue_ = new IndicateurProgression(16, bande_);
    roue_->setCouleur(Qt::white);
    roue_->hide();
    ligne->addWidget(roue_);
    connect(bouton_, &QPushButton::clicked, this, &BandeauConnexionComme::revenir);
    colonne->addWidget(bande_);

    if (contenu_)
        colonne->addWidget(contenu_, 1);
    connect(source_.get(), &SourceEmprunt::changed, this, &BandeauConnexionComme::actualiser);
    actualiser();
}

BandeauConnexionComme::~BandeauConnexionComme() = default;

QString BandeauConnexionComme::texteCompte(const QString &nom, const QString &email)
{
    QStringList parties;
    for (const QString &p : {nom.trimmed(), email.trimmed()})
        if (!p.isEmpty())
            parties << p;
    return QStringLiteral("Compte de ") + parties.join(QStringLiteral(" · "));
}

void BandeauConnexionComme::actualiser()
{
    const bool affiche = source_->enEmprunt();
    if (affiche)
        texte_->setText(texteCompte(source_->nom(), source_->email()));
    if (affiche_ == affiche)
        return;
    affiche_ = affiche;
    bande_->setVisible(affiche);
}

void BandeauConnexionComme::revenir()
{
    if (occupe_)
        return;
    async::fireAndForget(executerRetour(this), QStringLiteral("SESSION"));
}

QCoro::Task<void> BandeauConnexionComme::executerRetour(QPointer<BandeauConnexionComme> self)
{
    self->setOccupe(true);
    auto retour = self->source_->revenir();
    const std::optional<QString> erreur = co_await std::move(retour);
    if (!self || !self->bande_->isVisible())
        co_return;
    self->setOccupe(false);
    if (erreur) {
        auto dialogue = afficherErreurRacine(*erreur, QStringLiteral("Retour impossible"));
        co_await std::move(dialogue);
    }
}

void BandeauConnexionComme::setOccupe(bool occupe)
{
    occupe_ = occupe;
    bouton_->setEnabled(!occupe);
    bouton_->setVisible(!occupe);
    roue_->setVisible(occupe);
}

} // namespace kovra
