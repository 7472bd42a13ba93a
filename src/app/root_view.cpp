#include "app/root_view.h"

#include "data/crm_stage_repository.h"
#include "data/drift_chat_repository.h"
#include "data/quick_reply_cache.h"
#include "db/account_dao.h"
#include "db/app_database.h"
#include "services/firestore_health.h"
#include "services/marque_app.h"
#include "services/network_service.h"
#include "services/notification_service.h"
#include "services/update/app_update_service.h"
#include "state/chat_controller.h"
#include "state/tenant_controller.h"
#include "sync/sync_coordinator.h"
#include "theme/kovra_logo.h"
#include "ui/auth/auth_login_backend.h"
#include "ui/auth/login_screen.h"
#include "ui/auth/signup_screen.h"
#include "ui/common/help_sheet.h"
#include "ui/common/contexte_session.h"
#include "ui/common/navigateur.h"
#include "ui/flottantes/fenetres_discussion.h"
#include "ui/flottantes/fenetres_email.h"
#include "ui/home/home_shell.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QGuiApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kovra {

namespace {

QCoro::Task<QList<db::LocalAccountRow>> comptesRecents(db::AppDatabase *database)
{
    co_return co_await database->accountDao().recent();
}

QCoro::Task<void> retenirLeCompte(db::AppDatabase *database, QString nom, QString email, QString tenantId)
{
    try {
        co_await database->accountDao().remember(std::move(nom), std::move(email), std::move(tenantId));
    } catch (...) {
        // A device that cannot remember the account still signs in.
    }
}

// The chat repositories of a signed-in workspace: the remote one goes to the
// outbox side of the synchronisation, the local-first one to the screens.
std::shared_ptr<DriftChatRepository> construireDepot(const QString &tenantId, const QString &displayName)
{
    SyncCoordinator &sync = SyncCoordinator::instance();
    auto remote = std::make_shared<FirestoreChatRepository>(tenantId, displayName);
    sync.configureOutbox(tenantId, remote);
    return std::make_shared<DriftChatRepository>(
        tenantId, displayName, sync.db(),
        [](QString conversationId, int limit) {
            SyncCoordinator::instance().watchConversationMessages(conversationId, limit);
        },
        [] { SyncCoordinator::instance().pokeOutbox(); },
        [](QDateTime before, int limit, std::optional<QStringList> visibleTo) {
            return SyncCoordinator::instance().fetchOlderConversations(std::move(before), limit,
                                                                       std::move(visibleTo));
        },
        std::move(remote));
}

} // namespace

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splash"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *logo = new KovraLogo(96);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    auto *nom = new QLabel(MarqueApp::instance().nom());
    nom->setObjectName(QStringLiteral("splashName"));
    nom->setAlignment(Qt::AlignCenter);
    layout->addWidget(nom);
    auto *attente = new QProgressBar;
    attente->setRange(0, 0);
    attente->setTextVisible(false);
    attente->setFixedWidth(160);
    attente->setMaximumHeight(4);
    layout->addWidget(attente, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

RootView::RootView(AuthController &auth, TenantController &tenant, RootHooks hooks, QWidget *parent)
    : QWidget(parent), auth_(&auth), tenant_(&tenant), hooks_(std::move(hooks)),
      loginBackend_(std::make_unique<AuthLoginBackend>(auth))
{
    setObjectName(QStringLiteral("root"));
    auto *pile = new QStackedLayout(this);
    pile->setStackingMode(QStackedLayout::StackAll);
    pile->setContentsMargins(0, 0, 0, 0);
    ContexteSession::instance().setAuth(&auth);
    ContexteSession::instance().setTenant(&tenant);
    connect(&auth, &AuthController::changed, this, &RootView::reconstruire);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &RootView::etatApplicationChange);
    reconstruire();
}

RootView::~RootView()
{
    // The screens read the sign-in adapter: they go first.
    delete ecran_;
    delete sortant_;
}

QString RootView::clepour(AuthStatus status, const std::optional<AppUser> &user)
{
    switch (status) {
    case AuthStatus::unknown:
        return kCleSplash;
    case AuthStatus::signedOut:
    case AuthStatus::signingIn:
        return kCleLogin;
    case AuthStatus::signedIn:
        break;
    }
    if (!user)
        return kCleLogin;
    if (user->role() == QStringLiteral("conseiller"))
        return kCleConseiller;
    return QStringLiteral("conge-") + user->tenantId() + QLatin1Char('-') + user->uid();
}

void RootView::reconstruire()
{
    if (!auth_)
        return;
    const AuthStatus status = auth_->status();
    const std::optional<AppUser> &user = auth_->user();
    // The user's record may come complete after the sign-in (its branch):
    // the update site is told the identity as it is now.
    if (status == AuthStatus::signedIn && user && !user->tenantId().isEmpty())
        AppUpdateService::instance().identifier(user->tenantId(), user->email(), user->cityId());

    if (status == AuthStatus::signedIn && user && !user->tenantId().isEmpty() &&
        user->tenantId() != tenantDemarre_) {
        tenantDemarre_ = user->tenantId();
        const QString tenantId = tenantDemarre_;
        QTimer::singleShot(0, this, [this, tenantId] { demarrerEspace(tenantId); });
    } else if ((status != AuthStatus::signedIn || !user) && !tenantDemarre_.isEmpty()) {
        tenantDemarre_.clear();
        QTimer::singleShot(0, this, &RootView::quitterEspace);
    }

    // The floating e-mail windows belong to the account that wrote them.
    FenetresEmail::instance().session(status == AuthStatus::signedIn && user && !user->tenantId().isEmpty()
                                          ? std::optional<QString>(EcritureEmail::cleCompte(user->tenantId(),
                                                                                             user->uid()))
                                          : std::nullopt);

    const QString cle = clepour(status, user);
    if (cle == cle_ && ecran_)
        return;
    cle_ = cle;
    // Pages pushed over the previous screen belong to it.
    if (Navigateur *n = Navigateur::de(this))
        n->retourALaRacine();
    montrer(construire(cle));
    Q_EMIT ecranChange(cle_);
}

void RootView::demarrerEspace(const QString &tenantId)
{
    if (!tenant_ || !auth_)
        return;
    tenant_->load(tenantId);
    const std::optional<AppUser> &user = auth_->user();
    if (user) {
        depot_ = construireDepot(tenantId, user->displayName());
        // A sales agent ("commercial") only ever sees the conversations
        // assigned to them.
        chat_ = std::make_unique<ChatController>(depot_, std::make_shared<CrmStageRepository>(),
                                                 user->isCommercial(), user->uid());
        chat_->setReceivesAllConversations(user->recoitDiscussions());
        ContexteSession::instance().setChat(chat_.get());
    }
    if (user)
        async::fireAndForget(NotificationService::instance().onSignedIn(tenantId, user->uid()),
                             QStringLiteral("NOTIF"));
    if (hooks_.database && user)
        async::fireAndForget(retenirLeCompte(hooks_.database, user->displayName(), user->email(), tenantId),
                             QStringLiteral("DÉMARRAGE"));
}

void RootView::quitterEspace()
{
    // Nothing of the old session may keep asking the server about its workspace.
    FirestoreHealth::instance().arreter();
    NetworkService::instance().watchTenant(QString());
    QuickReplyCache::instance().reinitialiser();
    // Already done by a sign-out button; a forced close comes here directly.
    async::fireAndForget(NotificationService::instance().onSignedOut(), QStringLiteral("NOTIF"));
    if (tenant_)
        tenant_->clear();
    ContexteSession::instance().setChat(nullptr);
    chat_.reset();
    depot_.reset();
    if (hooks_.arreterSynchro)
        hooks_.arreterSynchro();
}

QWidget *RootView::construire(const QString &cle)
{
    if (cle == kCleSplash)
        return new SplashScreen;
    if (cle == kCleLogin) {
        LoginScreen::AccountsLoader comptes;
        if (db::AppDatabase *database = hooks_.database)
            comptes = [database] { return comptesRecents(database); };
        auto *login = new LoginScreen(*loginBackend_, std::move(comptes));
        connect(login, &LoginScreen::helpRequested, this, [this] {
            async::fireAndForget(HelpSheet::show(this, hooks_.theme), QStringLiteral("AIDE"));
        });
        connect(login, &LoginScreen::signUpRequested, this, [this] {
            if (Navigateur *n = Navigateur::de(this))
                n->pousser(new SignupScreen(auth_));
        });
        return login;
    }
    if (cle == kCleConseiller)
        return new ConseillerShell(*auth_, *tenant_);
    auto *gate = new CongeGate(new HomeShell(*auth_, *tenant_));
    gate->setObjectName(cle);
    // The floating windows work on the session's chat controller while the
    // home shell is shown.
    new FenetresDiscussionHote(gate);
    return gate;
}

void RootView::montrer(QWidget *ecran)
{
    auto *pile = static_cast<QStackedLayout *>(layout());
    // A fade still running ends now: its outgoing screen goes at once.
    if (fondu_) {
        fondu_->stop();
        fondu_->deleteLater();
    }
    delete sortant_;
    sortant_ = ecran_;
    ecran_ = ecran;
    pile->addWidget(ecran);
    pile->setCurrentWidget(ecran);
    ecran->raise();
    if (!sortant_ || !isVisible()) {
        delete sortant_;
        return;
    }
    auto *effet = new QGraphicsOpacityEffect(ecran);
    effet->setOpacity(0.0);
    ecran->setGraphicsEffect(effet);
    auto *animation = new QPropertyAnimation(effet, "opacity", this);
    animation->setDuration(kFonduMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    fondu_ = animation;
    QPointer<QWidget> arrivant(ecran);
    connect(animation, &QPropertyAnimation::finished, this, [this, arrivant, animation] {
        delete sortant_;
        // An opacity effect makes every later paint go through an offscreen
        // copy: it leaves with the fade.
        if (arrivant)
            arrivant->setGraphicsEffect(nullptr);
        animation->deleteLater();
    });
    animation->start();
}

void RootView::etatApplicationChange(Qt::ApplicationState etat)
{
    const Qt::ApplicationState avant = etatApp_;
    etatApp_ = etat;
    // Losing the focus (inactive) is not leaving the screen: only a return
    // from hidden or suspended counts as coming back.
    const bool cache = avant == Qt::ApplicationHidden || avant == Qt::ApplicationSuspended;
    if (etat == Qt::ApplicationActive && cache) {
        log::line(QStringLiteral("CYCLE"), QStringLiteral("retour au premier plan → recyclage Firestore"));
        NetworkService::instance().appResumed();
        async::fireAndForget(NotificationService::instance().reenregistrer(), QStringLiteral("NOTIF"));
    } else if ((etat == Qt::ApplicationHidden || etat == Qt::ApplicationSuspended) && avant != etat) {
        NetworkService::instance().appPaused();
    }
}

} // namespace kovra
