#include "ui/campaigns/campaigns_history_screen.h"

#include "data/campaign_repository.h"
#include "state/auth_controller.h"
#include "ui/campaigns/campaign_cards.h"
#include "ui/campaigns/campaign_composer_screen.h"
#include "ui/campaigns/campaign_detail_screen.h"
#include "ui/common/contexte_session.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/navigateur.h"
#include "utils/async.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kRougeMarque(0xE4, 0x32, 0x2B);

enum Page { PageAucune, PageAttente, PageErreur, PageVide, PageListe };

QLabel *texteCentre(const QString &t)
{
    auto *l = new QLabel(t);
    l->setProperty("kovraRole", QStringLiteral("emptyText"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setContentsMargins(24, 24, 24, 24);
    return l;
}

} // namespace

CampaignsHistoryScreen::CampaignsHistoryScreen(QString titre, std::optional<bool> retour, QPushButton *bouton,
                                               QWidget *parent)
    : QWidget(parent), titre_(std::move(titre)), retour_(retour)
{
    setObjectName(QStringLiteral("campaignsHistoryScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    barre_ = new KovraAppBar(titre_);
    barre_->setRetour(retour_);
    layout->addWidget(barre_);

    corps_ = new QWidget;
    pile_ = new QStackedLayout(corps_);
    aucune_ = texteCentre(QStringLiteral("Aucune entreprise."));
    aucune_->setObjectName(QStringLiteral("aucuneEntreprise"));
    pile_->addWidget(aucune_);
    pile_->addWidget(IndicateurProgression::pageAttente(32));
    erreur_ = texteCentre(QString());
    erreur_->setObjectName(QStringLiteral("erreurCampagnes"));
    erreur_->setStyleSheet(QStringLiteral("color: %1;").arg(kRougeMarque.name()));
    pile_->addWidget(erreur_);
    vide_ = texteCentre(QStringLiteral("Aucune campagne pour le moment.\nAppuyez sur « Nouvelle » pour en préparer une : "
                                       "chaque diffusion apparaîtra ici avec ses statistiques."));
    vide_->setObjectName(QStringLiteral("texteVide"));
    pile_->addWidget(vide_);
    liste_ = new ListeCampagnes;
    liste_->setObjectName(QStringLiteral("listeCampagnes"));
    connect(liste_, &ListeCampagnes::campagneTouchee, this, &CampaignsHistoryScreen::ouvrir);
    pile_->addWidget(liste_);
    pile_->setCurrentIndex(PageAucune);
    layout->addWidget(corps_, 1);

    if (bouton) {
        bouton_ = bouton;
        bouton_->setParent(corps_);
        // The last card can scroll above the floating button.
        liste_->setMargeBas(76);
        bouton_->hide();
    }

    suivre();
    if (AuthController *auth = ContexteSession::instance().auth())
        connect(auth, &AuthController::changed, this, &CampaignsHistoryScreen::suivre);
}

CampaignsHistoryScreen::~CampaignsHistoryScreen()
{
    flux_.cancel();
}

QString CampaignsHistoryScreen::etat() const
{
    return etat_;
}

void CampaignsHistoryScreen::suivre()
{
    if (depot_)
        return;
    const ContexteSession &s = ContexteSession::instance();
    const AppUser *user = s.auth() && s.auth()->user() ? &*s.auth()->user() : nullptr;
    if (!user || user->tenantId().isEmpty())
        return;
    etat_ = QStringLiteral("chargement");
    pile_->setCurrentIndex(PageAttente);
    if (bouton_) {
        bouton_->show();
        bouton_->raise();
        placerBouton();
    }
    depot_ = std::make_unique<CampaignRepository>(user->tenantId());
    flux_ = depot_->watchRecent(
        [this](QList<Campaign> campagnes) {
            const bool vide = campagnes.isEmpty();
            liste_->remplacer(std::move(campagnes));
            etat_ = vide ? QStringLiteral("vide") : QStringLiteral("liste");
            pile_->setCurrentIndex(vide ? PageVide : PageListe);
        },
        [this](const QString &erreur) {
            erreur_->setText(QStringLiteral("Suivi illisible : ") + erreur);
            etat_ = QStringLiteral("erreur");
            pile_->setCurrentIndex(PageErreur);
        });
}

void CampaignsHistoryScreen::ouvrir(const Campaign &campagne)
{
    async::fireAndForget(CampaignDetailScreen::open(this, campagne.id, campagne), QStringLiteral("CAMPAGNES"));
}

void CampaignsHistoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placerBouton();
}

void CampaignsHistoryScreen::placerBouton()
{
    if (!bouton_ || !corps_)
        return;
    bouton_->adjustSize();
    bouton_->move(corps_->width() - bouton_->width() - 20, corps_->height() - bouton_->height() - 20);
}

namespace {

QPushButton *boutonNouvelle()
{
    auto *b = new QPushButton(QStringLiteral("Nouvelle"));
    b->setObjectName(QStringLiteral("nouvelleCampagne"));
    b->setProperty("kovraRole", QStringLiteral("fab"));
    b->setIcon(Icones::icone(QStringLiteral("add"), Qt::white));
    b->setMinimumHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0 20px; font-weight: 600; }"));
    return b;
}

} // namespace

CampaignScreen::CampaignScreen(bool retour, QWidget *parent) : QWidget(parent), retour_(retour)
{
    setObjectName(QStringLiteral("campaignScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPushButton *nouvelle = boutonNouvelle();
    historique_ = new CampaignsHistoryScreen(QStringLiteral("Campagnes"), retour_, nouvelle);
    layout->addWidget(historique_);
    connect(nouvelle, &QPushButton::clicked, this, [this] {
        if (Navigateur *n = Navigateur::de(this))
            n->pousser(new CampaignComposerScreen);
    });
}

} // namespace kovra
