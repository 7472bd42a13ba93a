#include "ui/templates/template_composer.h"

#include "data/modele_partage_repository.h"
#include "platform/backend/backend_services.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/formulaire_centre.h"
#include "ui/common/forms/fermeture.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/typo.h"
#include "ui/responsive.h"
#include "utils/async.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

std::optional<QString> espaceDeLaSession()
{
    AuthController *auth = ContexteSession::instance().auth();
    if (!auth || !auth->user())
        return std::nullopt;
    return auth->user()->tenantId();
}

QCoro::Task<void> proposerAuParc(WhatsAppTemplate modele, QString famille, QString titre, QString usage)
{
    const ModelePartageRepository depot;
    QCoro::Task<void> ecriture = depot.proposer(std::move(modele), std::move(famille), std::move(titre),
                                                std::move(usage));
    co_await std::move(ecriture);
}

} // namespace

TemplateComposerScreen::TemplateComposerScreen(std::optional<WhatsAppTemplate> existing,
                                               std::optional<WhatsAppTemplate> copie,
                                               ServicesTemplateComposer services, QWidget *parent)
    : QWidget(parent), existing_(std::move(existing)), services_(std::move(services))
{
    setObjectName(QStringLiteral("templateComposer"));
    if (!services_.tenantId)
        services_.tenantId = espaceDeLaSession;
    if (!services_.proposer)
        services_.proposer = proposerAuParc;

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    barre_ = new KovraAppBar(editing() ? QStringLiteral("Modifier le modèle") : QStringLiteral("Nouveau modèle"));
    auto *action = new QWidget;
    auto *h = new QHBoxLayout(action);
    h->setContentsMargins(0, 0, 4, 0);
    h->setSpacing(0);
    // A text button in the bar's own colours.
    soumettre_ = new QToolButton;
    soumettre_->setText(editing() ? QStringLiteral("Enregistrer") : QStringLiteral("Soumettre"));
    soumettre_->setObjectName(QStringLiteral("boutonSoumettre"));
    soumettre_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    soumettre_->setAutoRaise(true);
    soumettre_->setCursor(Qt::PointingHandCursor);
    soumettre_->setFont(policeDeTaille(soumettre_->font(), 15, QFont::DemiBold));
    connect(soumettre_, &QToolButton::clicked, this, [this] { async::fireAndForget(submit(), QStringLiteral("MODÈLE")); });
    h->addWidget(soumettre_);
    auto *anneau = new IndicateurProgression(20);
    anneau->setCouleur(Qt::white);
    attente_ = anneau;
    attente_->setObjectName(QStringLiteral("attenteSoumission"));
    attente_->hide();
    h->addWidget(attente_);
    barre_->setActions({action});
    onglets_ = new QTabBar;
    onglets_->setObjectName(QStringLiteral("ongletsComposeur"));
    onglets_->addTab(QStringLiteral("Création"));
    onglets_->addTab(QStringLiteral("Aperçu"));
    onglets_->setExpanding(true);
    onglets_->setDocumentMode(true);
    barre_->setBottom(onglets_);
    connect(onglets_, &QTabBar::currentChanged, this, [this] { disposer(); });
    v->addWidget(barre_);

    // The sample's upload, while it runs.
    bandeauEnvoi_ = new QFrame;
    bandeauEnvoi_->setObjectName(QStringLiteral("bandeauEnvoi"));
    auto *b = new QHBoxLayout(bandeauEnvoi_);
    b->setContentsMargins(16, 8, 16, 8);
    b->setSpacing(12);
    texteEnvoi_ = new QLabel;
    texteEnvoi_->setObjectName(QStringLiteral("texteEnvoi"));
    texteEnvoi_->setFont(policeDeTaille(texteEnvoi_->font(), 13));
    b->addWidget(texteEnvoi_);
    barreEnvoi_ = new QProgressBar;
    barreEnvoi_->setObjectName(QStringLiteral("progressionEnvoi"));
    barreEnvoi_->setRange(0, 1000);
    barreEnvoi_->setTextVisible(false);
    barreEnvoi_->setFixedHeight(6);
    b->addWidget(barreEnvoi_, 1);
    bandeauEnvoi_->hide();
    v->addWidget(bandeauEnvoi_);

    auto *corps = new QWidget;
    auto *rangee = new QHBoxLayout(corps);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);

    zoneFormulaire_ = new FormulaireCentre;
    form_ = new FormulaireModele(existing_, std::move(copie), services_.formulaire);
    zoneFormulaire_->ajouter(form_);
    rangee->addWidget(zoneFormulaire_, 1);

    separateur_ = new QFrame;
    separateur_->setFrameShape(QFrame::VLine);
    separateur_->setFixedWidth(1);
    separateur_->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                   .arg(KovraTheme::css(KovraTheme::current().divider)));
    rangee->addWidget(separateur_);

    const ThemeColors &c = KovraTheme::current();
    panneauApercu_ = new QScrollArea;
    panneauApercu_->setObjectName(QStringLiteral("panneauApercu"));
    panneauApercu_->setFrameShape(QFrame::NoFrame);
    panneauApercu_->setWidgetResizable(true);
    panneauApercu_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panneauApercu_->setStyleSheet(QStringLiteral("QScrollArea#panneauApercu, QScrollArea#panneauApercu > QWidget > "
                                                 "QWidget { background: %1; }")
                                      .arg(KovraTheme::css(c.dark ? c.background : QColor(Qt::white))));
    auto *fond = new QWidget;
    auto *colonne = new QVBoxLayout(fond);
    colonne->setContentsMargins(16, 16, 16, 24);
    apercu_ = new TemplatePreview;
    colonne->addWidget(apercu_);
    panneauApercu_->setWidget(fond);
    rangee->addWidget(panneauApercu_);
    v->addWidget(corps, 1);

    connect(form_, &FormulaireModele::change, this, &TemplateComposerScreen::actualiserApercu);
    actualiserApercu();
    disposer();
}

TemplateComposerScreen::~TemplateComposerScreen() = default;

QCoro::Task<bool> TemplateComposerScreen::open(QWidget *contexte, std::optional<WhatsAppTemplate> existing,
                                               std::optional<WhatsAppTemplate> copie,
                                               ServicesTemplateComposer services)
{
    auto *page = new TemplateComposerScreen(std::move(existing), std::move(copie), std::move(services));
    // The answer outlives the page, which is deleted as it closes.
    const std::shared_ptr<bool> resultat = page->resultat_;
    QCoro::Task<void> affichage = montrerPage(contexte, page);
    co_await std::move(affichage);
    co_return *resultat;
}

void TemplateComposerScreen::actualiserApercu()
{
    apercu_->setValues(preview(form_->contenu()));
}

void TemplateComposerScreen::disposer()
{
    cote_ = Responsive::isWide(this);
    onglets_->setVisible(!cote_);
    separateur_->setVisible(cote_);
    if (cote_) {
        zoneFormulaire_->show();
        panneauApercu_->show();
        panneauApercu_->setFixedWidth(kLargeurApercu);
        return;
    }
    const bool apercu = onglets_->currentIndex() == 1;
    panneauApercu_->setMinimumWidth(0);
    panneauApercu_->setMaximumWidth(QWIDGETSIZE_MAX);
    zoneFormulaire_->setVisible(!apercu);
    panneauApercu_->setVisible(apercu);
}

void TemplateComposerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (Responsive::isWide(this) != cote_)
        disposer();
}

void TemplateComposerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    disposer();
}

void TemplateComposerScreen::closeEvent(QCloseEvent *event)
{
    // A submission under way finishes first: its outcome is what the caller
    // needs to know.
    if (busy_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TemplateComposerScreen::setBusy(bool busy)
{
    busy_ = busy;
    soumettre_->setVisible(!busy);
    attente_->setVisible(busy);
    if (!busy)
        bandeauEnvoi_->hide();
}

void TemplateComposerScreen::montrerEnvoi(qint64 envoye, qint64 total)
{
    const int millieme = total > 0 ? int(qBound(qint64(0), envoye * 1000 / total, qint64(1000))) : 0;
    barreEnvoi_->setValue(millieme);
    texteEnvoi_->setText(QStringLiteral("Dépôt de l'échantillon… %1 %").arg(millieme / 10));
    bandeauEnvoi_->show();
}

std::optional<QString> TemplateComposerScreen::espace() const
{
    return services_.tenantId();
}

} // namespace kovra
