#include "ui/templates/templates_screen.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_confirmation.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/templates/modeles_predefinis_sheet.h"
#include "ui/templates/modeles_vitaux_sheet.h"
#include "ui/templates/ouverture_composeur.h"
#include "ui/templates/proposer_modele_sheet.h"
#include "ui/templates/send_template_sheet.h"
#include "ui/templates/template_analytics_screen.h"
#include "ui/templates/templates_screen_liste.h"
#include "utils/async.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");

// The analytics of one template, opened as a page.
void ouvrirAnalytique(QWidget *contexte, const QString &category, const QString &metaId, const QString &name)
{
    TemplateAnalyticsScreen::open(contexte, category, metaId, name);
}

void envoyerParLaFeuille(QWidget *contexte, WhatsAppTemplate t, QString tenantId)
{
    async::fireAndForget(SendTemplateSheet::show(QPointer<QWidget>(contexte), t.bodyText(), t.buttonLabels(),
                                                 t.footerText(), t.headerText(), t.language, t.name,
                                                 std::move(tenantId), t.variableCount()),
                         kTag);
}

QLabel *texteCentre(const QString &nom, const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setObjectName(nom);
    l->setProperty("kovraRole", QStringLiteral("emptyText"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

// A centred text below a gap, as the empty list and the empty search show it.
QWidget *texteSousUnEcart(const QString &nom, const QString &texte, int ecart)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(24, ecart, 24, 24);
    v->addWidget(texteCentre(nom, texte));
    v->addStretch(1);
    return page;
}

// One entry of the options menu: icon, title and, for some, a grey subtitle.
class LigneOption : public QAbstractButton
{
public:
    LigneOption(const QString &icone, const QString &titre, const QString &sousTitre)
    {
        const ThemeColors &th = KovraTheme::current();
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(14, 8, 18, 8);
        h->setSpacing(14);
        icone_ = new QLabel;
        icone_->setPixmap(Icones::pixmap(icone, 20, th.onSurfaceVariant, devicePixelRatioF()));
        icone_->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(icone_, 0, Qt::AlignVCenter);
        auto *v = new QVBoxLayout;
        v->setSpacing(1);
        auto *t = new QLabel(titre);
        t->setObjectName(QStringLiteral("titreOption"));
        t->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(KovraTheme::css(th.onSurface)));
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(t);
        if (!sousTitre.isEmpty()) {
            auto *s = new QLabel(sousTitre);
            s->setObjectName(QStringLiteral("sousTitreOption"));
            s->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(KovraTheme::css(th.onSurfaceVariant)));
            s->setAttribute(Qt::WA_TransparentForMouseEvents);
            v->addWidget(s);
        }
        h->addLayout(v, 1);
        setText(titre);
        setAccessibleName(titre);
    }

    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(280, 0)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!isEnabled() || !underMouse())
            return;
        QPainter p(this);
        QColor c = KovraTheme::current().onSurface;
        c.setAlphaF(0.07);
        p.fillRect(rect(), c);
    }
    void changeEvent(QEvent *event) override
    {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::EnabledChange)
            for (QLabel *l : findChildren<QLabel *>())
                l->setEnabled(isEnabled());
    }

private:
    QLabel *icone_ = nullptr;
};

QAction *entreeOption(QMenu *menu, const QString &valeur, const QString &icone, const QString &titre,
                      const QString &sousTitre, bool actif)
{
    auto *action = new QWidgetAction(menu);
    action->setData(valeur);
    action->setText(titre);
    action->setObjectName(QStringLiteral("option_") + valeur);
    auto *ligne = new LigneOption(icone, titre, sousTitre);
    ligne->setObjectName(QStringLiteral("ligne_") + valeur);
    ligne->setEnabled(actif);
    QObject::connect(ligne, &QAbstractButton::clicked, menu, [menu, action] {
        menu->close();
        action->trigger();
    });
    action->setDefaultWidget(ligne);
    action->setEnabled(actif);
    menu->addAction(action);
    return action;
}

} // namespace

TemplatesScreen::TemplatesScreen(bool avecRetour, ServicesTemplatesScreen services, QWidget *parent)
    : QWidget(parent), avecRetour_(avecRetour), services_(std::move(services)),
      repo_(services_.repo ? *services_.repo : TemplateRepository())
{
    setObjectName(QStringLiteral("templatesScreen"));
    if (!services_.bibliotheque)
        services_.bibliotheque = [](QWidget *c) { return ModelesPredefinisSheet::show(c); };
    if (!services_.modelesVitaux)
        services_.modelesVitaux = [](QWidget *c, QList<WhatsAppTemplate> m) {
            return ModelesVitauxSheet::show(c, std::move(m));
        };
    if (!services_.proposer)
        services_.proposer = [](QWidget *c, std::optional<ModelePartage> p, WhatsAppTemplate m) {
            return ProposerModeleSheet::show(c, std::move(p), std::move(m));
        };
    if (!services_.analytique)
        services_.analytique = ouvrirAnalytique;
    if (!services_.envoyer)
        services_.envoyer = envoyerParLaFeuille;
    construire();
    // The loading starts its first load (and the library for the operator).
    chargement_ = new ChargementModeles(services_.chargement, this);
    connect(chargement_, &ChargementModeles::change, this, &TemplatesScreen::actualiser);
    actualiser();
}

TemplatesScreen::~TemplatesScreen() = default;

const std::optional<QString> &TemplatesScreen::tenantId() const
{
    return chargement_->tenantId();
}
bool TemplatesScreen::isAdmin() const
{
    return chargement_->administrateur();
}
bool TemplatesScreen::peutModifier() const
{
    return chargement_->peutGerer();
}
bool TemplatesScreen::isSuperAdmin() const
{
    return chargement_->superAdmin();
}
bool TemplatesScreen::loading() const
{
    return chargement_->enChargement();
}
const std::optional<QString> &TemplatesScreen::error() const
{
    return chargement_->erreur();
}
const std::optional<QString> &TemplatesScreen::wabaId() const
{
    return chargement_->compteWhatsapp();
}
const QList<WhatsAppTemplate> &TemplatesScreen::templates() const
{
    return chargement_->modeles();
}
const QHash<QString, ModelePartage> &TemplatesScreen::partages() const
{
    return chargement_->partages();
}
const QHash<QString, QDateTime> &TemplatesScreen::creations() const
{
    return chargement_->creations();
}

std::optional<AppUser> TemplatesScreen::utilisateur() const
{
    if (services_.chargement.utilisateur)
        return services_.chargement.utilisateur();
    AuthController *auth = ContexteSession::instance().auth();
    return auth ? auth->user() : std::nullopt;
}

void TemplatesScreen::construire()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    barre_ = new KovraAppBar(QStringLiteral("Modèles"));
    barre_->setRetour(avecRetour_);
    options_ = new QToolButton;
    options_->setObjectName(QStringLiteral("optionsModeles"));
    options_->setToolTip(QStringLiteral("Options"));
    options_->setAccessibleName(QStringLiteral("Options"));
    options_->setAutoRaise(true);
    options_->setIconSize(QSize(24, 24));
    options_->setPopupMode(QToolButton::InstantPopup);
    options_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // Owned by the screen, not by the button: the app bar's white text must not reach it.
    menuOptions_ = new QMenu(this);
    menuOptions_->setObjectName(QStringLiteral("menuOptionsModeles"));
    connect(menuOptions_, &QMenu::aboutToShow, this, [this] { construireOptions(); });
    options_->setMenu(menuOptions_);
    options_->hide();
    barre_->setActions({options_});
    layout->addWidget(barre_);

    corps_ = new QWidget;
    auto *v = new QVBoxLayout(corps_);
    v->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget;
    v->addWidget(pages_);
    attente_ = IndicateurProgression::pageAttente(32);
    attente_->setObjectName(QStringLiteral("attenteModeles"));
    pages_->addWidget(attente_);
    aucune_ = texteCentre(QStringLiteral("aucuneEntreprise"), QStringLiteral("Aucune entreprise."));
    pages_->addWidget(aucune_);
    erreur_ = new ErrorState(QString(), [this] {
        if (!loading())
            async::fireAndForget(init(), kTag);
    });
    pages_->addWidget(erreur_);
    vide_ = texteSousUnEcart(QStringLiteral("aucunModele"), QStringLiteral("Aucun modèle pour le moment."), 120);
    pages_->addWidget(vide_);

    pageListe_ = new QWidget;
    auto *colonne = new QVBoxLayout(pageListe_);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    recherche_ = new KovraSearchField(
        [this](const QString &texte) {
            query_ = texte;
            actualiser();
        },
        QStringLiteral("Rechercher un modèle"), QMargins(16, 10, 16, 6));
    recherche_->setObjectName(QStringLiteral("rechercheModeles"));
    // As wide as the cards below it, centred with them.
    recherche_->setMaximumWidth(DelegueTuileModele::kLargeurMax + 32);
    recherche_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *rangeeRecherche = new QHBoxLayout;
    rangeeRecherche->setContentsMargins(0, 0, 0, 0);
    rangeeRecherche->addStretch(1);
    rangeeRecherche->addWidget(recherche_, 100);
    rangeeRecherche->addStretch(1);
    colonne->addLayout(rangeeRecherche);
    resultats_ = new QStackedWidget;
    aucunResultat_ = texteSousUnEcart(QStringLiteral("aucunResultat"), QStringLiteral("Aucun résultat."), 100);
    resultats_->addWidget(aucunResultat_);
    liste_ = new ListeTemplates;
    liste_->setObjectName(QStringLiteral("listeModeles"));
    liste_->setMargeBas(76);
    connect(liste_, &ListeTemplates::tuileTouchee, this, &TemplatesScreen::ouvrirLeDetail);
    connect(liste_, &ListeTemplates::actionsDemandees, this,
            [this](const WhatsAppTemplate &t, const QPoint &global) { menu(t, global); });
    resultats_->addWidget(liste_);
    colonne->addWidget(resultats_, 1);
    pages_->addWidget(pageListe_);
    layout->addWidget(corps_, 1);

    nouveau_ = new QPushButton(QStringLiteral("Nouveau modèle"), corps_);
    nouveau_->setObjectName(QStringLiteral("nouveauModele"));
    nouveau_->setProperty("kovraRole", QStringLiteral("fab"));
    nouveau_->setIcon(Icones::icone(QStringLiteral("add"), Qt::white));
    nouveau_->setMinimumHeight(48);
    nouveau_->setCursor(Qt::PointingHandCursor);
    nouveau_->setStyleSheet(QStringLiteral("QPushButton { padding: 0 20px; font-weight: 600; }"));
    nouveau_->hide();
    connect(nouveau_, &QPushButton::clicked, this, [this] { async::fireAndForget(openForm(), kTag); });

    // The desktop's pull-to-refresh: F5 on the list or on the empty list.
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] {
        const QString e = etat();
        if (!loading() && (e == kListe || e == kVide))
            async::fireAndForget(init(), kTag);
    });
}

QString TemplatesScreen::etat() const
{
    QWidget *p = pages_->currentWidget();
    if (p == attente_)
        return kChargement;
    if (p == aucune_)
        return kAucuneEntreprise;
    if (p == configuration_ && configuration_)
        return kConfiguration;
    if (p == erreur_)
        return kErreur;
    if (p == vide_)
        return kVide;
    return kListe;
}

QWidget *TemplatesScreen::pageCourante() const
{
    return pages_->currentWidget();
}

void TemplatesScreen::actualiser()
{
    if (!chargement_)
        return;
    const bool avecCompte = wabaId().has_value();
    options_->setIcon(iconeMenuEcran(this).isNull() ? Icones::icone(QStringLiteral("more_vert"), Qt::white)
                                                    : Icones::icone(QStringLiteral("apps"), Qt::white));
    options_->setVisible(avecCompte);
    nouveau_->setVisible(avecCompte);
    if (avecCompte)
        placerBouton();

    if (loading()) {
        pages_->setCurrentWidget(attente_);
    } else if (!tenantId()) {
        pages_->setCurrentWidget(aucune_);
    } else if (error()) {
        // A failed read of the account is a failure, never "not configured".
        erreur_->setMessage(*error());
        pages_->setCurrentWidget(erreur_);
    } else if (!avecCompte) {
        if (!configuration_) {
            configuration_ = wabaSetup();
            pages_->addWidget(configuration_);
        }
        pages_->setCurrentWidget(configuration_);
    } else if (templates().isEmpty()) {
        pages_->setCurrentWidget(vide_);
    } else {
        QList<WhatsAppTemplate> liste = filtered();
        const bool aucun = liste.isEmpty();
        liste_->remplacer(std::move(liste), creations());
        resultats_->setCurrentWidget(aucun ? aucunResultat_ : static_cast<QWidget *>(liste_));
        pages_->setCurrentWidget(pageListe_);
    }
}

void TemplatesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placerBouton();
}

void TemplatesScreen::placerBouton()
{
    nouveau_->adjustSize();
    nouveau_->move(corps_->width() - nouveau_->width() - 20, corps_->height() - nouveau_->height() - 20);
    nouveau_->raise();
}

QCoro::Task<void> TemplatesScreen::init()
{
    QCoro::Task<void> chargement = chargement_->init();
    co_await std::move(chargement);
}

QList<WhatsAppTemplate> TemplatesScreen::filtered() const
{
    return filtrer(templates(), query_);
}

// ---- Menus ----

QList<QPair<QString, QString>> TemplatesScreen::entreesMenu(const WhatsAppTemplate &t) const
{
    QList<QPair<QString, QString>> out;
    if (t.status.toUpper() == QLatin1String("APPROVED"))
        out.append({QStringLiteral("use"), QStringLiteral("Utiliser ce modèle")});
    if (t.id)
        out.append({QStringLiteral("stats"), QStringLiteral("Voir les détails")});
    if (peutModifier()) {
        out.append({QStringLiteral("edit"), QStringLiteral("Modifier")});
        out.append({QStringLiteral("copier"), QStringLiteral("Dupliquer")});
    }
    if (isSuperAdmin())
        out.append({QStringLiteral("partager"), partages().contains(t.name) ? QStringLiteral("Modèle proposé — modifier")
                                                                           : QStringLiteral("Proposer aux entreprises")});
    if (isAdmin())
        out.append({QStringLiteral("delete"), QStringLiteral("Supprimer")});
    return out;
}

QMenu *TemplatesScreen::menu(const WhatsAppTemplate &t, const QPoint &global)
{
    static const QHash<QString, QString> kIcones{
        {QStringLiteral("use"), QStringLiteral("send")},         {QStringLiteral("stats"), QStringLiteral("insights")},
        {QStringLiteral("edit"), QStringLiteral("edit")},        {QStringLiteral("copier"), QStringLiteral("content_copy")},
        {QStringLiteral("partager"), QStringLiteral("public")}, {QStringLiteral("delete"), QStringLiteral("delete_outline")},
    };
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("menuModele"));
    m->setToolTip(QStringLiteral("Actions"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    const ThemeColors &th = KovraTheme::current();
    for (const auto &entree : entreesMenu(t)) {
        const QString valeur = entree.first;
        const bool rouge = valeur == QLatin1String("delete");
        QAction *a = m->addAction(Icones::icone(kIcones.value(valeur), rouge ? th.error : th.onSurfaceVariant), entree.second);
        a->setData(valeur);
        connect(a, &QAction::triggered, this, [this, valeur, t] { surAction(valeur, t); });
    }
    m->popup(global);
    return m;
}

void TemplatesScreen::surAction(const QString &valeur, const WhatsAppTemplate &t)
{
    // What the menu did not offer is not done.
    bool offerte = false;
    for (const auto &e : entreesMenu(t))
        offerte = offerte || e.first == valeur;
    if (!offerte)
        return;
    if (valeur == QLatin1String("use"))
        useTemplate(t);
    else if (valeur == QLatin1String("stats"))
        openAnalytics(t);
    else if (valeur == QLatin1String("edit"))
        async::fireAndForget(openForm(t), kTag);
    else if (valeur == QLatin1String("copier"))
        async::fireAndForget(copier(t), kTag);
    else if (valeur == QLatin1String("partager"))
        async::fireAndForget(partager(t), kTag);
    else if (valeur == QLatin1String("delete"))
        async::fireAndForget(confirmDelete(t), kTag);
}

QList<QPair<QString, bool>> TemplatesScreen::entreesOptions() const
{
    QList<QPair<QString, bool>> out{{QStringLiteral("refresh"), !loading()}, {QStringLiteral("predefinis"), true}};
    if (isAdmin()) {
        out.append({QStringLiteral("vitaux"), true});
        out.append({QStringLiteral("waba"), true});
        const std::optional<AppUser> u = utilisateur();
        if (u && u->role() == QLatin1String("super_admin"))
            out.append({QStringLiteral("appid"), true});
        out.append({QStringLiteral("diag"), true});
    }
    return out;
}

QMenu *TemplatesScreen::construireOptions()
{
    struct Entree
    {
        const char *icone;
        const char *titre;
        const char *sousTitre;
    };
    static const QHash<QString, Entree> kEntrees{
        {QStringLiteral("refresh"), {"refresh", "Rafraîchir les modèles", "Relit la liste chez Meta"}},
        {QStringLiteral("predefinis"), {"auto_awesome", "Modèles prédéfinis", "Reprendre un modèle déjà approuvé"}},
        {QStringLiteral("vitaux"), {"health_and_safety", "Modèles vitaux", "Ceux dont l'oubli empêche un envoi"}},
        {QStringLiteral("waba"), {"settings", "Configurer le WABA ID", ""}},
        {QStringLiteral("appid"), {"key", "App ID Meta", ""}},
        {QStringLiteral("diag"), {"monitor_heart", "Diagnostic Meta", ""}},
    };
    menuOptions_->clear();
    for (const auto &entree : entreesOptions()) {
        const QString valeur = entree.first;
        const Entree e = kEntrees.value(valeur);
        QAction *a = entreeOption(menuOptions_, valeur, QString::fromLatin1(e.icone), QString::fromUtf8(e.titre),
                                  QString::fromUtf8(e.sousTitre), entree.second);
        connect(a, &QAction::triggered, this, [this, valeur] { surOption(valeur); });
    }
    return menuOptions_;
}

void TemplatesScreen::surOption(const QString &valeur)
{
    bool offerte = false;
    for (const auto &[v, actif] : entreesOptions())
        offerte = offerte || (v == valeur && actif);
    if (!offerte || !wabaId())
        return;
    if (valeur == QLatin1String("refresh"))
        async::fireAndForget(init(), kTag);
    else if (valeur == QLatin1String("predefinis"))
        async::fireAndForget(ouvrirBibliotheque(), kTag);
    else if (valeur == QLatin1String("vitaux"))
        async::fireAndForget(ouvrirModelesVitaux(), kTag);
    else if (valeur == QLatin1String("waba"))
        async::fireAndForget(configureWaba(), kTag);
    else if (valeur == QLatin1String("appid"))
        async::fireAndForget(configureAppId(), kTag);
    else if (valeur == QLatin1String("diag"))
        async::fireAndForget(diagnose(), kTag);
}

// ---- Actions on a template ----

void TemplatesScreen::ouvrirLeDetail(const WhatsAppTemplate &t)
{
    if (t.id) {
        openAnalytics(t);
        return;
    }
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(QStringLiteral(
                                              "Ce modèle n'a pas encore d'identifiant chez Meta : ses détails "
                                              "arriveront à la prochaine synchronisation.")));
}

void TemplatesScreen::openAnalytics(const WhatsAppTemplate &t)
{
    if (!t.id)
        return;
    services_.analytique(this, t.category, *t.id, t.name);
}

void TemplatesScreen::useTemplate(const WhatsAppTemplate &t)
{
    if (!tenantId())
        return;
    services_.envoyer(this, t, *tenantId());
}

QCoro::Task<void> TemplatesScreen::openForm(std::optional<WhatsAppTemplate> modele)
{
    QPointer<TemplatesScreen> self(this);
    QCoro::Task<bool> ouverture = OuvertureComposeur::ouvrir(this, std::move(modele), std::nullopt);
    const bool enregistre = co_await std::move(ouverture);
    if (enregistre && self)
        co_await self->init();
}

QCoro::Task<void> TemplatesScreen::copier(WhatsAppTemplate modele)
{
    QPointer<TemplatesScreen> self(this);
    QCoro::Task<bool> ouverture = OuvertureComposeur::ouvrir(this, std::nullopt, std::move(modele));
    const bool enregistre = co_await std::move(ouverture);
    if (enregistre && self)
        co_await self->init();
}

QCoro::Task<void> TemplatesScreen::partager(WhatsAppTemplate modele)
{
    QPointer<TemplatesScreen> self(this);
    const auto p = partages().constFind(modele.name);
    std::optional<ModelePartage> partage;
    if (p != partages().constEnd())
        partage = *p;
    QCoro::Task<bool> feuille = services_.proposer(this, std::move(partage), std::move(modele));
    const bool change = co_await std::move(feuille);
    if (change && self) {
        QCoro::Task<void> lecture = self->chargement_->chargerPartages();
        co_await std::move(lecture);
    }
}

QCoro::Task<void> TemplatesScreen::confirmDelete(WhatsAppTemplate modele)
{
    QPointer<TemplatesScreen> self(this);
    // The messenger is taken before the dialog: the screen may be gone after.
    QPointer<MessagerAuPremierPlan> messager = MessagerAuPremierPlan::de(this);
    const TemplateRepository repo = repo_;
    QCoro::Task<bool> question = confirmer(QPointer<QWidget>(this), QStringLiteral("Supprimer le modèle"),
                                        QStringLiteral("Supprimer « ") + modele.name +
                                            QStringLiteral(" » ? Action définitive côté Meta."),
                                        QStringLiteral("Supprimer"), true);
    if (!co_await std::move(question))
        co_return;
    std::optional<QString> echec;
    try {
        QCoro::Task<QVariantMap> suppression = repo.deleteTemplate(modele.name, modele.id);
        co_await std::move(suppression);
    } catch (const TemplateException &e) {
        echec = e.message();
    }
    if (echec) {
        async::fireAndForget(afficherErreurRacine(*echec), kTag);
        co_return;
    }
    if (self)
        co_await self->init();
    if (messager)
        messager->montrer(BarreMessage::info(QStringLiteral("Modèle supprimé.")));
}

QCoro::Task<void> TemplatesScreen::ouvrirBibliotheque()
{
    QPointer<TemplatesScreen> self(this);
    QCoro::Task<bool> feuille = services_.bibliotheque(this);
    const bool cree = co_await std::move(feuille);
    if (cree && self)
        co_await self->init();
}

QCoro::Task<void> TemplatesScreen::ouvrirModelesVitaux()
{
    QCoro::Task<void> feuille = services_.modelesVitaux(this, templates());
    co_await std::move(feuille);
}

} // namespace kovra
