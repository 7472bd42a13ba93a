#include "ui/home/home_shell.h"

#include "state/compteurs_onglets.h"
#include "state/demarrage_connecte.h"
#include "state/sortie_session.h"
#include "ui/common/kovra_sheet.h"

#include "models/app_tab.h"
#include "services/firestore_health.h"
#include "services/network_service.h"
#include "services/notification_service.h"
#include "state/barre_utilisateur.h"
#include "state/chat_controller.h"
#include "sync/sync_coordinator.h"
#include "ui/common/connection_banner.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_confirmation.h"
#include "ui/common/navigateur.h"
#include "ui/home/bouton_onglet.h"
#include "ui/home/ecrans_onglets.h"
#include "ui/home/feuille_plus.h"
#include "ui/home/home_shell_vues.h"
#include "ui/responsive.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QHBoxLayout>
#include <climits>
#include <QLabel>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("ACCUEIL");

// The filled form of a catalogue glyph where the font has one.
QString iconePleine(const QString &icone)
{
    if (icone.endsWith(QLatin1String("_outline")))
        return icone.chopped(8);
    return icone;
}

} // namespace

HomeShell::HomeShell(AuthController &auth, TenantController &tenant, QWidget *parent)
    : QWidget(parent), auth_(&auth), tenant_(&tenant)
{
    setObjectName(QStringLiteral("home"));
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuAccueil"));
    pile_ = new QStackedLayout(contenu);
    pile_->setContentsMargins(0, 0, 0, 0);
    banner_ = new ConnectionBanner(contenu);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(banner_);

    compteurs_ = new CompteursOnglets(this);
    connect(compteurs_, &CompteursOnglets::changed, this, &HomeShell::majBadges);
    connect(&auth, &AuthController::changed, this, &HomeShell::construire);
    connect(&tenant, &TenantController::changed, this, &HomeShell::construire);
    connect(&ContexteSession::instance(), &ContexteSession::changed, this, &HomeShell::suivreChat);
    // The desktop's back gesture: Alt+Left (and the mouse's back button).
    auto *retour = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    connect(retour, &QShortcut::activated, this, [this] {
        if (!reculer())
            Q_EMIT quitterDemande();
    });
    suivreChat();
    construire();

    QPointer<AuthController> session(&auth);
    DemarrageConnecte::Crochets crochets;
    crochets.caler = [this] {
        if (barreFiable())
            caler();
    };
    crochets.ouvrirConversation = [this] { ouvrirConversationEnAttente(); };
    crochets.ouvrirElement = [this] { ouvrirElementEnAttente(); };
    crochets.couperCompteurs = [this] { compteurs_->arreter(); };
    demarrage_ = new DemarrageConnecte(
        [session]() -> std::optional<AppUser> {
            if (!session || session->status() != AuthStatus::signedIn)
                return std::nullopt;
            return session->user();
        },
        crochets, this);
    demarrage_->creer();
}

HomeShell::~HomeShell()
{
    // Before the children go: the sequence's hooks reach the counters.
    demarrage_->arreter();
    raccourcisSub_.cancel();
}

const AppUser *HomeShell::user() const
{
    return auth_ && auth_->user() ? &*auth_->user() : nullptr;
}

ChatController *HomeShell::chat() const
{
    return chat_;
}

bool HomeShell::espaceConnu() const
{
    return tenant_ && tenant_->tenant().has_value();
}

bool HomeShell::barreFiable() const
{
    return espaceConnu() || (auth_ && !auth_->barreRetenue().isEmpty());
}

QStringList HomeShell::clesPour() const
{
    // The bar remembered on the device stands while the sign-in is not
    // confirmed, and while the workspace is still loading (the rules would
    // give the bar of a workspace without WhatsApp for a moment).
    if (auth_ && !auth_->barreRetenue().isEmpty() && (!auth_->sessionConfirmee() || !espaceConnu()))
        return auth_->barreRetenue();
    return barreCalculee(user(), tenant_);
}

QStringList HomeShell::clesBarre() const
{
    return clesPour();
}

QStringList HomeShell::clesRaccourcis() const
{
    if (raccourcis_.isEmpty())
        return {};
    const QStringList &cles = ordreDesCles();
    static const QSet<QString> ouvrables(cles.begin(), cles.end());
    return raccourcisEffectifs(user(), clesBarre(), raccourcis_, ouvrables, modulesActifs(tenant_));
}

HomeShell::Destination HomeShell::dest(int index) const
{
    const QString cle = ordreDesCles().value(index);
    const OngletApp *onglet = ongletParCle(cle);
    if (!onglet)
        return {};
    const OngletApp vu = ongletDansLaMaison(*onglet, user() ? user()->tenantId() : QString());
    if (cle == QLatin1String("tendance"))
        return {QStringLiteral("show_chart"), vu.libelle, QStringLiteral("show_chart")};
    return {vu.icone, vu.libelle, iconePleine(vu.icone)};
}

void HomeShell::construire()
{
    const AppUser *u = user();
    if (ChatController *c = chat(); c && u)
        c->setReceivesAllConversations(u->recoitDiscussions());
    banner_->setSessionNonConfirmee(u && auth_ && !auth_->sessionConfirmee());
    compteurs_->brancher(u ? std::optional<AppUser>(*u) : std::nullopt, tenant_ && tenant_->hasEmail());

    const QString cleUtilisateur = u ? u->tenantId() + QLatin1Char('|') + u->uid() : QString();
    if (cleUtilisateur != derniereCleUtilisateur_) {
        derniereCleUtilisateur_ = cleUtilisateur;
        QTimer::singleShot(0, this, &HomeShell::brancherRaccourcis);
    }

    const QStringList barre = clesPour();
    const QString texteBarre = barre.join(QLatin1Char('|'));
    // A bar computed before the workspace is known is not remembered and
    // moves no selection.
    if (texteBarre != derniereBarre_ && barreFiable()) {
        derniereBarre_ = texteBarre;
        QTimer::singleShot(0, this, &HomeShell::barreAChange);
    }

    QList<int> visibles;
    int base = 0;
    for (const QString &cle : barre) {
        const int index = indexDeCle(cle);
        if (index >= 0) {
            visibles.append(index);
            ++base;
        }
    }
    for (const QString &cle : clesRaccourcis()) {
        const int index = indexDeCle(cle);
        if (index >= 0 && !visibles.contains(index))
            visibles.append(index);
    }
    const bool change = visibles != visibles_ || base != nbBase_ || !modeChoisi_;
    visibles_ = visibles;
    nbBase_ = base;
    // The first show chooses the layout, once the window's width is known.
    if (!modeChoisi_)
        return;
    if (large_ != Responsive::isWide(this)) {
        appliquerMode();
        return;
    }
    if (change) {
        if (vueLarge_)
            vueLarge_->reconstruire();
        if (vueEtroite_)
            vueEtroite_->reconstruire();
    }
    afficher();
}

void HomeShell::barreAChange()
{
    if (auth_ && auth_->sessionConfirmee() && espaceConnu())
        auth_->retenirLaBarre(barreCalculee(user(), tenant_));
    caler();
}

void HomeShell::caler()
{
    if (!visibles_.isEmpty() && !visibles_.contains(onglet_)) {
        onglet_ = visibles_.first();
        afficher();
    }
}

void HomeShell::brancherRaccourcis()
{
    raccourcisSub_.cancel();
    if (!raccourcis_.isEmpty())
        setRaccourcis({});
    const AppUser *u = user();
    if (!u)
        return;
    QPointer<HomeShell> self(this);
    raccourcisSub_ = RaccourcisBarre(u->tenantId(), u->uid()).watch([self](QStringList cles) {
        if (self && cles.join(QLatin1Char('|')) != self->raccourcis_.join(QLatin1Char('|')))
            self->setRaccourcis(cles);
    }, [](const backend::BackendError &) {});
}

void HomeShell::setRaccourcis(const QStringList &cles)
{
    raccourcis_ = cles;
    construire();
}

void HomeShell::suivreChat()
{
    ChatController *c = ContexteSession::instance().chat();
    if (c == chat_ && (c || !suiviChat_))
        return;
    disconnect(suiviChat_);
    chat_ = c;
    if (c) {
        suiviChat_ = connect(c, &ChatController::changed, this, [this] {
            majBadges();
            if (onglet_ == 0)
                afficher();
        });
        if (const AppUser *u = user())
            c->setReceivesAllConversations(u->recoitDiscussions());
    }
    majBadges();
    if (modeChoisi_)
        afficher();
}

void HomeShell::appliquerMode()
{
    large_ = Responsive::isWide(this);
    modeChoisi_ = true;
    // The screens of the other layout go: a layout keeps only its own.
    delete vueLarge_;
    vueLarge_ = nullptr;
    delete vueEtroite_;
    vueEtroite_ = nullptr;
    if (large_) {
        vueLarge_ = new VueLarge(this);
        pile_->addWidget(vueLarge_);
        vueLarge_->reconstruire();
    } else {
        vueEtroite_ = new VueEtroite(this);
        pile_->addWidget(vueEtroite_);
        vueEtroite_->reconstruire();
    }
    afficher();
}

void HomeShell::afficher()
{
    if (vueLarge_)
        vueLarge_->afficher();
    if (vueEtroite_)
        vueEtroite_->afficher();
}

void HomeShell::select(int index, bool clearOnChat)
{
    if (clearOnChat && index == 0) {
        if (ChatController *c = chat())
            c->clearSelection();
    }
    onglet_ = index;
    ouverts_.insert(index);
    afficher();
}

bool HomeShell::reculer()
{
    ChatController *c = chat();
    if (onglet_ == 0) {
        if (!large_ && c && c->selectedId()) {
            c->clearSelection();
            return true;
        }
        if (c && c->hasRemovableFilter()) {
            c->clearFilters();
            return true;
        }
        return false;
    }
    onglet_ = 0;
    afficher();
    return true;
}

void HomeShell::openConversation(const QString &conversationId)
{
    if (ChatController *c = chat())
        c->select(conversationId);
    onglet_ = 0;
    afficher();
}

void HomeShell::setBadge(const QString &cle, int compte)
{
    const int index = indexDeCle(cle);
    if (index < 0 || badges_.value(index, 0) == compte)
        return;
    badges_.insert(index, compte);
    afficher();
}

void HomeShell::majBadges()
{
    static const QStringList kComptees = {QStringLiteral("chat"), QStringLiteral("rappels"), QStringLiteral("emails"),
                                          QStringLiteral("messagerie")};
    ChatController *c = chat();
    const int nonLues = c ? int(std::min<qint64>(c->countUnread(), INT_MAX)) : 0;
    const int enAttente = c ? int(std::min<qint64>(c->countPending(), INT_MAX)) : 0;
    bool change = false;
    for (const QString &cle : kComptees) {
        const int index = indexDeCle(cle);
        const int compte = compteurs_->badgeFor(cle, nonLues, enAttente);
        if (badges_.value(index, 0) != compte) {
            badges_.insert(index, compte);
            change = true;
        }
    }
    if (change && modeChoisi_)
        afficher();
}

void HomeShell::ouvrirConversationEnAttente()
{
    NotificationService &notices = NotificationService::instance();
    const std::optional<QString> id = notices.conversationAOuvrir();
    if (!id || id->isEmpty())
        return;
    notices.setConversationAOuvrir(std::nullopt);
    // Opened in the chat tab, over the pages pushed above the shell.
    if (Navigateur *n = Navigateur::de(this))
        n->retourALaRacine();
    openConversation(*id);
    if (QWidget *fenetre = window(); fenetre && fenetre->isVisible()) {
        fenetre->raise();
        fenetre->activateWindow();
    }
}

void HomeShell::ouvrirElementEnAttente()
{
    NotificationService &notices = NotificationService::instance();
    const std::optional<QString> element = notices.cibleAOuvrir();
    if (!element || element->isEmpty())
        return;
    notices.setCibleAOuvrir(std::nullopt);
    if (Navigateur *nav = Navigateur::de(this))
        nav->pousser(pageElementEnAttente(*element, user()));
}

QList<int> HomeShell::debordement() const
{
    if (visibles_.size() <= kMaxDestinations)
        return {};
    return visibles_.mid(kMaxDestinations - 1);
}

QWidget *HomeShell::ecranOnglet() const
{
    if (vueLarge_)
        return vueLarge_->ecran();
    if (vueEtroite_)
        return vueEtroite_->ecran();
    return nullptr;
}

QList<BoutonOnglet *> HomeShell::destinationsAffichees() const
{
    if (vueLarge_)
        return vueLarge_->destinations();
    if (vueEtroite_)
        return vueEtroite_->destinations();
    return {};
}

BoutonOnglet *HomeShell::destinationPlus() const
{
    return vueEtroite_ ? vueEtroite_->plus() : nullptr;
}

QWidget *HomeShell::boutonRaccourcis() const
{
    if (vueLarge_)
        return vueLarge_->ajout();
    if (vueEtroite_)
        return vueEtroite_->ajout();
    return nullptr;
}

FeuillePlus *HomeShell::construireFeuillePlus() const
{
    QList<FeuillePlus::Tuile> tuiles;
    for (int index : debordement()) {
        const Destination d = dest(index);
        const QString cle = ordreDesCles().value(index);
        const OngletApp *onglet = ongletParCle(cle);
        FeuillePlus::Tuile t;
        t.index = index;
        t.icone = d.icone;
        t.iconeChoisie = d.iconeChoisie;
        t.libelle = d.libelle;
        t.nomComplet = onglet ? onglet->libelleListe() : d.libelle;
        t.badge = badgeFor(index);
        t.raccourci = visibles_.indexOf(index) >= nbBase_;
        t.courant = index == onglet_;
        tuiles.append(t);
    }
    return new FeuillePlus(tuiles);
}

void HomeShell::surResultatPlus(int valeur)
{
    if (valeur == -1)
        choisirRaccourcis();
    else if (valeur < -1)
        retirerRaccourci(ordreDesCles().value(-valeur - 2));
    else if (valeur >= 0)
        select(valeur, true);
}

SelecteurRaccourcis *HomeShell::construireSelecteur() const
{
    const AppUser *u = user();
    if (!u)
        return nullptr;
    const QStringList barre = clesBarre();
    const QSet<QString> modules = modulesActifs(tenant_);
    QList<SelecteurRaccourcis::Candidat> candidats;
    for (const OngletApp &o : kOngletsApp()) {
        if (indexDeCle(o.cle) < 0 || barre.contains(o.cle) || !o.visiblePour(u))
            continue;
        if (!o.module.isEmpty() && !modules.contains(o.module))
            continue;
        const OngletApp vu = ongletDansLaMaison(o, u->tenantId());
        candidats.append({vu.cle, vu.icone, vu.libelle, vu.libelleLong, vu.description});
    }
    return new SelecteurRaccourcis(candidats, clesRaccourcis(), kMaxBarreEtRaccourcis - int(barre.size()));
}

void HomeShell::surChoixRaccourcis(const std::optional<QStringList> &selection)
{
    const AppUser *u = user();
    if (!selection || !u)
        return;
    setRaccourcis(*selection);
    async::fireAndForget(RaccourcisBarre(u->tenantId(), u->uid()).enregistrer(*selection), kTag);
}

void HomeShell::retirerSansDemander(const QString &cle)
{
    const AppUser *u = user();
    if (!u || !ongletParCle(cle))
        return;
    QStringList reste = raccourcis_;
    reste.removeAll(cle);
    setRaccourcis(reste);
    async::fireAndForget(RaccourcisBarre(u->tenantId(), u->uid()).enregistrer(reste), kTag);
}

void HomeShell::ouvrirPlus()
{
    QPointer<HomeShell> moi(this);
    KovraSheet *feuille = KovraSheet::ouvrir(this, [moi](KovraSheet &sheet) -> QWidget * {
        FeuillePlus *contenu = moi->construireFeuillePlus();
        QObject::connect(contenu, &FeuillePlus::choisi, &sheet, [&sheet](int valeur) { sheet.fermer(valeur); });
        return contenu;
    });
    if (!feuille)
        return;
    connect(feuille, &KovraSheet::fermee, this, [moi](const QVariant &valeur, bool avecValeur) {
        if (moi && avecValeur)
            moi->surResultatPlus(valeur.toInt());
    });
}

void HomeShell::choisirRaccourcis()
{
    SelecteurRaccourcis *selecteur = construireSelecteur();
    if (!selecteur)
        return;
    QPointer<HomeShell> moi(this);
    SheetOptions options;
    options.isScrollControlled = true;
    KovraSheet *feuille = KovraSheet::ouvrir(
        this,
        [selecteur](KovraSheet &sheet) -> QWidget * {
            QObject::connect(selecteur, &SelecteurRaccourcis::termine, &sheet,
                             [&sheet](std::optional<QStringList> selection) {
                                 sheet.fermer(selection ? std::optional<QVariant>(QVariant(*selection))
                                                        : std::optional<QVariant>());
                             });
            return selecteur;
        },
        options);
    if (!feuille) {
        delete selecteur;
        return;
    }
    connect(feuille, &KovraSheet::fermee, this, [moi](const QVariant &valeur, bool avecValeur) {
        if (moi && avecValeur)
            moi->surChoixRaccourcis(valeur.toStringList());
    });
}

void HomeShell::retirerRaccourci(const QString &cle)
{
    const AppUser *u = user();
    const OngletApp *onglet = ongletParCle(cle);
    if (!u || !onglet)
        return;
    QPointer<HomeShell> moi(this);
    QDialog *question = ouvrirConfirmation(this,
                                           QStringLiteral("Retirer « ") + ongletDansLaMaison(*onglet, u->tenantId()).libelle +
                                               QStringLiteral(" » de la barre ?"),
                                           QStringLiteral("L'écran reste accessible depuis les Réglages."),
                                           QStringLiteral("Retirer"), false, QStringLiteral("Garder"));
    if (!question)
        return;
    connect(question, &QDialog::accepted, this, [moi, cle] {
        if (moi)
            moi->retirerSansDemander(cle);
    });
}

void HomeShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!modeChoisi_)
        appliquerMode();
    if (demarre_)
        return;
    demarre_ = true;
    // After the first frame, so that the window is on screen before the
    // watches begin their reads.
    QTimer::singleShot(0, this, &HomeShell::demarrageDiffere);
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (modeChoisi_ && large_ != Responsive::isWide(this))
        appliquerMode();
}

void HomeShell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        if (!reculer())
            Q_EMIT quitterDemande();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HomeShell::demarrageDiffere()
{
    Q_EMIT premiereImage();
    // The workspace's watches, the synchronisation and the rest, in their order.
    demarrage_->apresPremiereImage();
}

// ---------------------------------------------------------------- Others

SignedInPanel::SignedInPanel(AuthController &auth, TenantController &tenant, const QString &sousTitre,
                             QWidget *parent)
    : QWidget(parent), auth_(&auth), tenant_(&tenant)
{
    auto *content = new QWidget;
    auto *bar = new QWidget;
    bar->setProperty("kovraRole", QStringLiteral("topBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    workspace_ = new QLabel;
    workspace_->setObjectName(QStringLiteral("workspaceName"));
    workspace_->setProperty("kovraRole", QStringLiteral("topBarTitle"));
    signOut_ = new QPushButton(QStringLiteral("Se déconnecter"));
    signOut_->setObjectName(QStringLiteral("signOutButton"));
    signOut_->setProperty("kovraRole", QStringLiteral("text"));
    barLayout->addWidget(workspace_, 1);
    barLayout->addWidget(signOut_);

    user_ = new QLabel;
    user_->setObjectName(QStringLiteral("userName"));
    user_->setAlignment(Qt::AlignCenter);
    auto *note = new QLabel(sousTitre);
    note->setObjectName(QStringLiteral("shellNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addStretch(1);
    layout->addWidget(user_);
    layout->addWidget(note);
    layout->addStretch(2);

    banner_ = new ConnectionBanner(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(banner_);

    connect(signOut_, &QPushButton::clicked, this, [this] {
        if (auth_)
            async::fireAndForget(seDeconnecter(*auth_), QStringLiteral("AUTH"));
    });
    connect(&auth, &AuthController::changed, this, &SignedInPanel::refresh);
    connect(&tenant, &TenantController::changed, this, &SignedInPanel::refresh);
    refresh();
}

void SignedInPanel::refresh()
{
    if (tenant_)
        workspace_->setText(tenant_->displayName());
    if (!auth_)
        return;
    const auto &user = auth_->user();
    user_->setText(user ? QStringLiteral("Connecté : ") + user->displayName() : QString());
    banner_->setSessionNonConfirmee(user.has_value() && !auth_->sessionConfirmee());
}

ConseillerShell::ConseillerShell(AuthController &auth, TenantController &tenant, QWidget *parent)
    : SignedInPanel(auth, tenant, QStringLiteral("Espace conseiller"), parent)
{
    setObjectName(QStringLiteral("conseillerShell"));
}

CongeGate::CongeGate(QWidget *child, QWidget *parent) : QWidget(parent), child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace kovra
