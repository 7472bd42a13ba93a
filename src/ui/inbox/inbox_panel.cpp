// The list panel itself: layout, search block, chips, rows, footer, menu.
// Selection mode and the bulk actions live in inbox_panel_selection.cpp.
#include "ui/inbox/inbox_panel.h"

#include "data/stage_repository.h"
#include "models/tenant.h"
#include "services/network_service.h"
#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_confirmation.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/navigateur.h"
#include "ui/common/navigation_menu.h"
#include "ui/inbox/add_contacts_sheet.h"
#include "ui/inbox/barre_filtres.h"
#include "ui/inbox/blocked_contacts_screen.h"
#include "ui/inbox/conversation_tile.h"
#include "ui/inbox/menu_discussions.h"
#include "ui/inbox/message_search_screen.h"
#include "ui/inbox/send_template_picker.h"
#include "ui/notifications/cloche_notifications.h"
#include "utils/async.h"
#include "utils/preferences.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kPending = QStringLiteral("pending");
const QString kResolved = QStringLiteral("resolved");
constexpr int kAppuiLongMs = 500;

QToolButton *boutonBarre(const QString &nom, const QString &icone, const QString &infobulle)
{
    auto *b = new QToolButton;
    b->setObjectName(nom);
    b->setIcon(Icones::icone(icone));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(infobulle);
    b->setAccessibleName(infobulle);
    b->setAutoRaise(true);
    b->setFixedSize(40, 40);
    return b;
}

} // namespace

// ---------------------------------------------------------------- Footer

PiedListe::PiedListe(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("piedListe"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(4);
    attente_ = new IndicateurProgression(20);
    col->addWidget(attente_, 0, Qt::AlignHCenter);
    plafond_ = new QLabel(kTextePlafond);
    plafond_->setObjectName(QStringLiteral("textePlafond"));
    plafond_->setAlignment(Qt::AlignCenter);
    plafond_->setWordWrap(true);
    plafond_->setProperty("kovraRole", QStringLiteral("emptyText"));
    col->addWidget(plafond_);
    suite_ = new QPushButton(Icones::icone(QStringLiteral("expand_more")), QStringLiteral("Charger la suite"));
    suite_->setObjectName(QStringLiteral("chargerLaSuite"));
    suite_->setProperty("kovraRole", QStringLiteral("text"));
    suite_->setCursor(Qt::PointingHandCursor);
    connect(suite_, &QPushButton::clicked, this, &PiedListe::chargerSuite);
    col->addWidget(suite_, 0, Qt::AlignHCenter);
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("ligneTotal"));
    total_->setAlignment(Qt::AlignCenter);
    total_->setProperty("kovraRole", QStringLiteral("emptyText"));
    col->addWidget(total_);
}

void PiedListe::actualiser(const ChatController &chat, int lignes)
{
    if (chat.loadingMore())
        etat_ = QStringLiteral("chargement");
    else if (chat.chargementPlafonne())
        etat_ = QStringLiteral("plafond");
    else
        etat_ = QStringLiteral("suite");
    attente_->setVisible(etat_ == QLatin1String("chargement"));
    plafond_->setVisible(etat_ == QLatin1String("plafond"));
    suite_->setVisible(etat_ == QLatin1String("suite"));
    const std::optional<qint64> total = chat.visibleTotal();
    const bool avecTotal = total && *total > lignes;
    total_->setVisible(avecTotal);
    if (avecTotal)
        total_->setText(QStringLiteral("%1 sur %2").arg(lignes).arg(*total));
}

// ---------------------------------------------------------------- Panel

InboxPanel::InboxPanel(QWidget *parent) : InboxPanel(Options{}, parent) {}

InboxPanel::InboxPanel(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("inboxPanel"));
    onOpen_ = options_.onOpen;
    if (!onOpen_) {
        onOpen_ = [](const QString &id) {
            if (ChatController *c = ContexteSession::instance().chat())
                c->select(id);
        };
    }
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Top: the app bar, or the selection header.
    haut_ = new QStackedWidget;
    haut_->setObjectName(QStringLiteral("hautDiscussions"));
    haut_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bar_ = new KovraAppBar(QStringLiteral("Agent"));
    bar_->setRetour(options_.showBack);
    cloche_ = new ClocheNotifications;
    QPointer<InboxPanel> moi(this);
    cloche_->setOuvrirRelances([moi] {
        if (moi && CrochetsDiscussions::instance().fileDesRelances)
            CrochetsDiscussions::instance().fileDesRelances(moi, moi->onOpen_);
    });
    basculeFiltres_ = boutonBarre(QStringLiteral("basculeFiltres"), QStringLiteral("search_off"),
                                  QStringLiteral("Masquer la recherche et les filtres"));
    connect(basculeFiltres_, &QToolButton::clicked, this, &InboxPanel::basculerFiltres);
    menu_ = boutonBarre(QStringLiteral("menuDiscussions"), QStringLiteral("more_vert"), QStringLiteral("Menu"));
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    menuDiscussions_ = new QMenu(menu_);
    menuDiscussions_->setObjectName(QStringLiteral("menuDiscussionsListe"));
    menu_->setMenu(menuDiscussions_);
    connect(menuDiscussions_, &QMenu::aboutToShow, this, &InboxPanel::construireMenu);
    connect(menuDiscussions_, &QMenu::triggered, this,
            [this](QAction *a) { choisirMenu(a->data().toString()); });
    haut_->addWidget(bar_);

    entete_ = new QFrame;
    entete_->setObjectName(QStringLiteral("enteteSelection"));
    entete_->setFixedHeight(56);
    entete_->setStyleSheet(QStringLiteral("QFrame#enteteSelection { background: %1; }"
                                          "QFrame#enteteSelection QLabel { color: white; font-size: 16px;"
                                          " font-weight: 600; }"
                                          "QFrame#enteteSelection QPushButton { color: white; border: none;"
                                          " font-weight: 600; padding: 6px 10px; background: transparent; }")
                               .arg(KovraTheme::css(KovraTheme::kProgress)));
    auto *ligneEntete = new QHBoxLayout(entete_);
    ligneEntete->setContentsMargins(4, 0, 8, 0);
    auto *fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("fermerSelection"));
    fermer->setIcon(Icones::icone(QStringLiteral("close"), Qt::white));
    fermer->setIconSize(QSize(24, 24));
    fermer->setToolTip(QStringLiteral("Fermer"));
    fermer->setAutoRaise(true);
    fermer->setFixedSize(40, 40);
    fermer->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    connect(fermer, &QToolButton::clicked, this, &InboxPanel::quitterSelection);
    ligneEntete->addWidget(fermer);
    compteSelection_ = new QLabel;
    compteSelection_->setObjectName(QStringLiteral("compteSelection"));
    ligneEntete->addWidget(compteSelection_, 1);
    tout_ = new QPushButton(QStringLiteral("Tout sélectionner"));
    tout_->setObjectName(QStringLiteral("toutSelectionner"));
    tout_->setCursor(Qt::PointingHandCursor);
    connect(tout_, &QPushButton::clicked, this, &InboxPanel::basculerTout);
    ligneEntete->addWidget(tout_);
    haut_->addWidget(entete_);
    col->addWidget(haut_);

    if (options_.header)
        col->addWidget(options_.header);

    // Search block.
    bloc_ = new QWidget;
    bloc_->setObjectName(QStringLiteral("blocRecherche"));
    auto *colBloc = new QVBoxLayout(bloc_);
    colBloc->setContentsMargins(0, 0, 0, 0);
    colBloc->setSpacing(0);
    recherche_ = new KovraSearchField(
        [this](const QString &texte) {
            if (ChatController *c = chat())
                c->setSearch(texte);
            actualiserRecherche();
        },
        QStringLiteral("Rechercher"));
    connect(recherche_->boutonEffacer(), &QToolButton::clicked, this, &InboxPanel::viderRecherche);
    rechercheEnCours_ = new IndicateurProgression(16, recherche_->champ());
    rechercheEnCours_->setObjectName(QStringLiteral("rechercheEnCours"));
    rechercheEnCours_->hide();
    colBloc->addWidget(recherche_);
    filtres_ = new BarreFiltres;
    connect(filtres_, &BarreFiltres::pressee, this, &InboxPanel::surPuce);
    colBloc->addWidget(filtres_);
    animation_ = new QPropertyAnimation(bloc_, "maximumHeight", this);
    animation_->setDuration(kDureeBloc);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    col->addWidget(bloc_);

    // The list.
    model_ = new ConversationListModel(this);
    model_->setNow(options_.now);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeDiscussions"));
    vue_->setModel(model_);
    vue_->setItemDelegate(new ConversationTile(vue_));
    vue_->setMouseTracking(true);
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vue_->setResizeMode(QListView::Adjust);
    vue_->setContextMenuPolicy(Qt::CustomContextMenu);
    vue_->viewport()->installEventFilter(this);
    connect(vue_, &QListView::customContextMenuRequested, this, &InboxPanel::menuContextuel);
    connect(vue_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (appuiLongFait_ || index.data(ConversationListModel::PiedRole).toBool())
            return;
        ouvrirLigne(index.data(ConversationListModel::IdRole).toString());
    });
    connect(vue_->verticalScrollBar(), &QScrollBar::valueChanged, this, &InboxPanel::surDefilement);
    col->addWidget(vue_, 1);
    vide_ = new QLabel;
    vide_->setObjectName(QStringLiteral("aucuneDiscussion"));
    vide_->setProperty("kovraRole", QStringLiteral("emptyText"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    vide_->setMinimumHeight(320);
    col->addWidget(vide_, 1);
    appuiLong_ = new QTimer(this);
    appuiLong_->setSingleShot(true);
    appuiLong_->setInterval(kAppuiLongMs);
    connect(appuiLong_, &QTimer::timeout, this, [this] {
        if (appuye_.isEmpty())
            return;
        appuiLongFait_ = true;
        appuiLong(appuye_);
    });

    // Bulk actions.
    barreActions_ = new QFrame;
    barreActions_->setObjectName(QStringLiteral("barreActionsGroupees"));
    auto *ligneActions = new QHBoxLayout(barreActions_);
    ligneActions->setContentsMargins(4, 4, 4, 4);
    ligneActions->setSpacing(0);
    const auto action = [this, ligneActions](const char *nom, const char *libelle, const char *icone,
                                             QCoro::Task<void> (InboxPanel::*faire)()) {
        auto *b = new QToolButton;
        b->setObjectName(QString::fromLatin1(nom));
        b->setText(QString::fromUtf8(libelle));
        b->setProperty("icone", QString::fromLatin1(icone));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(22, 22));
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(56);
        connect(b, &QToolButton::clicked, this, [this, faire] {
            async::fireAndForget((this->*faire)(), QStringLiteral("INBOX"));
        });
        ligneActions->addWidget(b, 1);
        actions_.append(b);
    };
    action("groupeNonLue", "Non lue", "mark_chat_unread", &InboxPanel::groupeNonLue);
    action("groupeAssigner", "Assigner", "person_add", &InboxPanel::groupeAssigner);
    action("groupeEtape", "Étape", "timeline", &InboxPanel::groupeEtape);
    action("groupeStatut", "Statut", "flag", &InboxPanel::groupeStatut);
    col->addWidget(barreActions_);

    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &InboxPanel::rafraichir);

    // The block starts as the user left it.
    try {
        if (Preferences::instance().getBool(kPrefFiltresMasques, false)) {
            filtresEpingles_ = true;
            afficherBloc(false, false);
        }
    } catch (...) {
    }

    connect(&ContexteSession::instance(), &ContexteSession::changed, this, &InboxPanel::suivreSession);
    suivreSession();
}

InboxPanel::~InboxPanel()
{
    etapes_.cancel();
}

ChatController *InboxPanel::chat() const
{
    return ContexteSession::instance().chat();
}

const AppUser *InboxPanel::user() const
{
    const AuthController *auth = ContexteSession::instance().auth();
    return auth && auth->user() ? &*auth->user() : nullptr;
}

QString InboxPanel::tenantId() const
{
    const AppUser *u = user();
    return u ? u->tenantId() : QString();
}

void InboxPanel::suivreSession()
{
    for (const QMetaObject::Connection &c : std::as_const(suivis_))
        disconnect(c);
    suivis_.clear();
    disconnect(suiviChat_);
    chat_ = chat();
    if (chat_)
        suiviChat_ = connect(chat_, &ChatController::changed, this, &InboxPanel::actualiser);
    if (AuthController *a = ContexteSession::instance().auth())
        suivis_.append(connect(a, &AuthController::changed, this, &InboxPanel::actualiserBarre));
    if (TenantController *t = ContexteSession::instance().tenant())
        suivis_.append(connect(t, &TenantController::changed, this, &InboxPanel::actualiserBarre));

    const QString tenant = tenantId();
    if (tenant != tenantSuivi_ || tenant.isEmpty()) {
        etapes_.cancel();
        tenantSuivi_ = tenant;
        etapesPipeline_.clear();
        etapesGagnees_.clear();
        if (!tenant.isEmpty()) {
            QPointer<InboxPanel> moi(this);
            etapes_ = StageRepository(tenant).watch([moi](QList<SaleStage> liste) {
                if (!moi)
                    return;
                moi->etapesPipeline_.clear();
                moi->etapesGagnees_.clear();
                for (const SaleStage &s : liste) {
                    moi->etapesPipeline_.append(s.name);
                    if (s.isWon)
                        moi->etapesGagnees_.insert(s.name);
                }
                moi->model_->setWonStages(moi->etapesGagnees_);
                moi->actualiserFiltres();
            });
        }
    }
    actualiserBarre();
    actualiser();
}

void InboxPanel::actualiserBarre()
{
    const AppUser *u = user();
    bar_->setTitre(u && !u->displayName().isEmpty() ? u->displayName() : QStringLiteral("Agent"));
    QList<QWidget *> actions;
    cloche_->setVisible(!tenantId().isEmpty());
    if (!tenantId().isEmpty())
        actions.append(cloche_);
    actions.append(basculeFiltres_);
    actions.append(menu_);
    if (EcranDeBarre::dans(this))
        menu_->setIcon(Icones::icone(QStringLiteral("apps")));
    bar_->setActions(actions);
}

QStringList InboxPanel::etapesAffichees() const
{
    return kovra::etapesAffichees(etapesPipeline_, etapesVues_);
}

void InboxPanel::actualiser()
{
    ChatController *c = chat();
    const QList<Conversation> lignes = c ? c->conversations() : QList<Conversation>();
    if (c && !c->isFiltering())
        for (const Conversation &conv : lignes)
            if (conv.stage && !conv.stage->trimmed().isEmpty())
                etapesVues_.insert(*conv.stage);
    model_->setConversations(lignes);
    model_->setActive(c ? c->selectedId() : std::nullopt);
    model_->setPied(c && (c->hasMore() || c->chargementPlafonne()));
    const bool vide = lignes.isEmpty();
    vue_->setVisible(!vide);
    vide_->setVisible(vide);
    if (vide)
        vide_->setText(c && c->isFiltering() ? QStringLiteral("Aucun résultat.")
                                             : QStringLiteral("Aucune conversation pour le moment."));
    // A conversation that left the list leaves the selection.
    if (selectionMode_ && !selection_.isEmpty()) {
        QStringList gardees;
        for (const QString &id : std::as_const(selection_))
            if (model_->ligneDe(id) >= 0)
                gardees.append(id);
        if (gardees.size() != selection_.size()) {
            selection_ = gardees;
            if (selection_.isEmpty())
                selectionMode_ = false;
        }
    }
    actualiserPied();
    actualiserRecherche();
    actualiserFiltres();
    actualiserSelection();
}

void InboxPanel::actualiserPied()
{
    ChatController *c = chat();
    if (!model_->aUnPied() || !c)
        return;
    const QModelIndex index = model_->index(int(model_->conversations().size()));
    if (!pied_ || vue_->indexWidget(index) != pied_) {
        pied_ = new PiedListe;
        connect(pied_, &PiedListe::chargerSuite, this, [this] {
            if (ChatController *ch = chat())
                async::fireAndForget(ch->loadMore(), QStringLiteral("INBOX"));
        });
        vue_->setIndexWidget(index, pied_);
    }
    pied_->actualiser(*c, int(model_->conversations().size()));
}

void InboxPanel::actualiserRecherche()
{
    ChatController *c = chat();
    const bool occupe = c && c->searching();
    const bool effacer = !occupe && c && !c->search().isEmpty();
    recherche_->boutonEffacer()->setVisible(effacer);
    rechercheEnCours_->setVisible(occupe);
    QLineEdit *champ = recherche_->champ();
    rechercheEnCours_->move(champ->width() - 26, (champ->height() - 16) / 2);
}

void InboxPanel::actualiserFiltres()
{
    ChatController *c = chat();
    const bool montrer = c && !c->onlyMine();
    filtres_->setVisible(montrer);
    if (!c)
        return;
    const QStringList etapes = etapesAffichees();
    c->updateCountStages(etapes);
    if (!montrer)
        return;
    const AppUser *u = user();
    const bool aMoiDabord = u && u->inboxMineFirst();
    if (!filtreParDefautApplique_ && aMoiDabord) {
        filtreParDefautApplique_ = true;
        if (!c->isFiltering()) {
            QPointer<InboxPanel> moi(this);
            QTimer::singleShot(0, this, [moi] {
                if (moi && moi->chat())
                    moi->chat()->setAssignedToMe(true);
            });
        }
    }
    filtres_->setPuces(pucesFiltres(*c, aMoiDabord, etapes));
}

void InboxPanel::afficherBloc(bool visible, bool anime)
{
    filtresVisibles_ = visible;
    basculeFiltres_->setIcon(Icones::icone(visible ? QStringLiteral("search_off") : QStringLiteral("search")));
    const QString infobulle = visible ? QStringLiteral("Masquer la recherche et les filtres")
                                      : QStringLiteral("Afficher la recherche et les filtres");
    basculeFiltres_->setToolTip(infobulle);
    basculeFiltres_->setAccessibleName(infobulle);
    const int plein = bloc_->sizeHint().height();
    animation_->stop();
    if (!anime || !isVisible()) {
        bloc_->setMaximumHeight(visible ? QWIDGETSIZE_MAX : 0);
        return;
    }
    animation_->setStartValue(bloc_->height());
    animation_->setEndValue(visible ? plein : 0);
    if (visible)
        connect(animation_, &QPropertyAnimation::finished, bloc_, [this] {
            if (filtresVisibles_)
                bloc_->setMaximumHeight(QWIDGETSIZE_MAX);
        }, Qt::SingleShotConnection);
    animation_->start();
}

void InboxPanel::basculerFiltres()
{
    const bool etaitVisible = filtresVisibles_;
    filtresEpingles_ = etaitVisible;
    afficherBloc(!etaitVisible);
    try {
        Preferences::instance().setBool(kPrefFiltresMasques, filtresEpingles_);
    } catch (...) {
    }
}

void InboxPanel::surDefilement(int valeur)
{
    const int avant = dernierDefilement_;
    dernierDefilement_ = valeur;
    QScrollBar *barre = vue_->verticalScrollBar();
    if (!filtresEpingles_) {
        if (valeur > avant && filtresVisibles_ && valeur > kSeuilMasquage && recherche_->texte().isEmpty())
            afficherBloc(false);
        else if ((valeur < avant || valeur <= 0) && !filtresVisibles_)
            afficherBloc(true);
    }
    if (barre->maximum() > 0 && valeur >= barre->maximum() - kSeuilPage)
        if (ChatController *c = chat())
            async::fireAndForget(c->loadMore(), QStringLiteral("INBOX"));
}

void InboxPanel::remonter()
{
    QScrollBar *barre = vue_->verticalScrollBar();
    if (barre->value() <= 0)
        return;
    auto *anim = new QPropertyAnimation(barre, "value", this);
    anim->setDuration(250);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void InboxPanel::viderRecherche()
{
    const QSignalBlocker bloque(recherche_->champ());
    recherche_->champ()->clear();
    if (ChatController *c = chat())
        c->setSearch(QString());
    actualiserRecherche();
}

void InboxPanel::surPuce(const QString &cle)
{
    ChatController *c = chat();
    if (!c)
        return;
    if (cle == QLatin1String("toutes")) {
        const QSignalBlocker bloque(recherche_->champ());
        recherche_->champ()->clear();
        c->clearFilters();
        remonter();
    } else if (cle == QLatin1String("non_lues")) {
        if (c->unreadOnly())
            remonter();
        const bool etait = c->unreadOnly();
        viderRecherche();
        c->setStageFilter(std::nullopt);
        c->setCityFilter(std::nullopt);
        c->setUnreadOnly(!etait);
    } else if (cle.startsWith(QLatin1String("ville:")) || cle.startsWith(QLatin1String("etape:"))) {
        const bool ville = cle.startsWith(QLatin1String("ville:"));
        const QString nom = cle.mid(6);
        const std::optional<QString> actuel = ville ? c->cityFilter() : c->stageFilter();
        const bool etaitLui = actuel == nom;
        if (etaitLui)
            remonter();
        viderRecherche();
        c->setUnreadOnly(false);
        const std::optional<QString> valeur = etaitLui ? std::nullopt : std::optional<QString>(nom);
        if (ville)
            c->setCityFilter(valeur);
        else
            c->setStageFilter(valeur);
    } else if (cle == QLatin1String("a_moi")) {
        if (c->assignedToMe())
            remonter();
        c->setAssignedToMe(!c->assignedToMe());
    } else if (cle == QLatin1String("en_attente") || cle == QLatin1String("resolues")) {
        const QString statut = cle == QLatin1String("en_attente") ? kPending : kResolved;
        const bool etaitLui = c->statusFilter() == statut;
        if (etaitLui)
            remonter();
        c->setStatusFilter(etaitLui ? std::nullopt : std::optional<QString>(statut));
    }
}

void InboxPanel::ouvrirLigne(const QString &conversationId)
{
    if (conversationId.isEmpty())
        return;
    if (selectionMode_) {
        if (selection_.contains(conversationId))
            selection_.removeAll(conversationId);
        else
            selection_.append(conversationId);
        if (selection_.isEmpty())
            selectionMode_ = false;
        actualiserSelection();
        return;
    }
    if (onOpen_)
        onOpen_(conversationId);
}

void InboxPanel::appuiLong(const QString &conversationId)
{
    if (selectionMode_ || conversationId.isEmpty())
        return;
    entrerSelection(conversationId);
}

namespace {

QCoro::Task<void> recyclerPuisRecompter(QPointer<InboxPanel> moi)
{
    auto recyclage = NetworkService::instance().recycle(true);
    co_await std::move(recyclage);
    if (moi && moi->chat())
        moi->chat()->refreshCounts();
}

} // namespace

void InboxPanel::rafraichir()
{
    async::fireAndForget(recyclerPuisRecompter(QPointer<InboxPanel>(this)), QStringLiteral("INBOX"));
}

QCoro::Task<void> InboxPanel::confirmerSuppression(QString conversationId)
{
    QPointer<InboxPanel> moi(this);
    QString nom = conversationId;
    if (const int ligne = model_->ligneDe(conversationId); ligne >= 0) {
        const Conversation &c = model_->conversations().at(ligne);
        if (!c.contactName.isEmpty())
            nom = c.contactName;
    }
    auto question = confirmer(QPointer<QWidget>(this), QStringLiteral("Supprimer la conversation"),
                              QStringLiteral("Supprimer définitivement la conversation avec %1 ?").arg(nom),
                              QStringLiteral("Supprimer"), true);
    const bool oui = co_await std::move(question);
    if (!oui || !moi || !moi->chat())
        co_return;
    auto suppression = moi->chat()->deleteConversation(conversationId);
    co_await std::move(suppression);
}

void InboxPanel::menuContextuel(const QPoint &pos)
{
    const QModelIndex index = vue_->indexAt(pos);
    if (!index.isValid() || index.data(ConversationListModel::PiedRole).toBool() || selectionMode_)
        return;
    const QString id = index.data(ConversationListModel::IdRole).toString();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menuLigne"));
    QAction *choisir = menu.addAction(Icones::icone(QStringLiteral("checklist")), QStringLiteral("Sélectionner"));
    QAction *supprimer = nullptr;
    const AppUser *u = user();
    if (u && u->isAdmin())
        supprimer = menu.addAction(Icones::icone(QStringLiteral("delete"), KovraTheme::kProgress),
                                   QStringLiteral("Supprimer la conversation"));
    QAction *choix = menu.exec(vue_->viewport()->mapToGlobal(pos));
    if (choix == choisir)
        appuiLong(id);
    else if (choix && choix == supprimer)
        async::fireAndForget(confirmerSuppression(id), QStringLiteral("INBOX"));
}

bool InboxPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vue_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            appuiLongFait_ = false;
            appuye_.clear();
            if (e->button() == Qt::LeftButton && !selectionMode_) {
                const QModelIndex index = vue_->indexAt(e->position().toPoint());
                if (index.isValid() && !index.data(ConversationListModel::PiedRole).toBool()) {
                    appuye_ = index.data(ConversationListModel::IdRole).toString();
                    appuiLong_->start();
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
            appuiLong_->stop();
            appuye_.clear();
            break;
        case QEvent::MouseMove:
            if (appuiLong_->isActive() &&
                vue_->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).data(ConversationListModel::IdRole) !=
                    appuye_) {
                appuiLong_->stop();
                appuye_.clear();
            }
            break;
        case QEvent::Resize:
            actualiserRecherche();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- Menu

QStringList InboxPanel::clesMenu() const
{
    QStringList cles;
    const TenantController *t = ContexteSession::instance().tenant();
    std::optional<bool> whatsapp;
    if (t && t->tenant())
        whatsapp = t->tenant()->modules().whatsapp();
    for (const EntreeMenuDiscussions &e : entreesMenuDiscussions(user(), whatsapp, model_->conversations().isEmpty()))
        cles.append(e.cle);
    if (!EcranDeBarre::dans(this))
        for (const EntreeNav *n : entreesNav())
            cles.append(n->cle);
    return cles;
}

void InboxPanel::construireMenu()
{
    menuDiscussions_->clear();
    const TenantController *t = ContexteSession::instance().tenant();
    std::optional<bool> whatsapp;
    if (t && t->tenant())
        whatsapp = t->tenant()->modules().whatsapp();
    for (const EntreeMenuDiscussions &e : entreesMenuDiscussions(user(), whatsapp, model_->conversations().isEmpty())) {
        QAction *a = menuDiscussions_->addAction(Icones::icone(e.icone), e.libelle);
        a->setData(e.cle);
        a->setEnabled(e.active);
    }
    if (!EcranDeBarre::dans(this)) {
        menuDiscussions_->addSeparator();
        ajouterEntreesNav(menuDiscussions_);
    }
}

void InboxPanel::choisirMenu(const QString &cle)
{
    if (cle.isEmpty() || ouvrirNav(this, cle))
        return;
    const AppUser *u = user();
    const QString tenant = tenantId();
    if (cle == QLatin1String("select")) {
        if (!model_->conversations().isEmpty())
            entrerSelection();
    } else if (cle == QLatin1String("broadcast")) {
        if (!tenant.isEmpty()) {
            ChatController *c = chat();
            async::fireAndForget(SendTemplatePicker::show(this, c ? c->stageFilter() : std::nullopt, tenant),
                                 QStringLiteral("INBOX"));
        }
    } else if (cle == QLatin1String("search_messages")) {
        if (Navigateur *n = Navigateur::de(this))
            n->pousser(new MessageSearchScreen(recherche_->texte().trimmed(), onOpen_));
    } else if (cle == QLatin1String("add_contacts")) {
        async::fireAndForget(AddContactsSheet::show(this), QStringLiteral("INBOX"));
    } else if (cle == QLatin1String("blocked")) {
        if (Navigateur *n = Navigateur::de(this))
            n->pousser(new BlockedContactsScreen(chat()));
    } else if (cle == QLatin1String("clients")) {
        if (!tenant.isEmpty() && u && CrochetsDiscussions::instance().repertoireClients) {
            QPointer<InboxPanel> moi(this);
            const OuvrirConversation ouvrir = onOpen_;
            CrochetsDiscussions::instance().repertoireClients(this, tenant, titreRepertoire(*u),
                                                              u->mayCreateContact(), [moi, ouvrir](const QString &id) {
                                                                  if (moi)
                                                                      if (Navigateur *n = Navigateur::de(moi))
                                                                          n->demanderRetour();
                                                                  if (ouvrir)
                                                                      ouvrir(id);
                                                              });
        }
    }
}

} // namespace kovra
