// The root view: the screen chosen for the sign-in state, switched live, and
// the workspace started at sign-in and left at sign-out — driven through the
// sign-in screen's own widgets on an embedded backend.
#include "app_fixture.h"
#include "platform/secrets/secret_store.h"
#include "services/session_appareil.h"

#include "db/account_dao.h"
#include "state/chat_controller.h"
#include "ui/auth/login_screen.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/home/bouton_onglet.h"
#include "ui/home/home_shell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

using RootViewTest = AppStartTest;

template <typename T>
T *dans(QWidget *ecran, const char *nom)
{
    return ecran ? ecran->findChild<T *>(QLatin1String(nom)) : nullptr;
}

TEST(RootViewKeys, EachStateHasItsScreen)
{
    const AppUser agent(QStringLiteral("u1"), QStringLiteral("Aline"), QStringLiteral("a@x.cd"),
                        QStringLiteral("t1"), QStringLiteral("agent"));
    const AppUser conseiller(QStringLiteral("u2"), QStringLiteral("Paul"), QStringLiteral("p@x.cd"),
                             QStringLiteral("t1"), QStringLiteral("conseiller"));
    const struct
    {
        AuthStatus status;
        std::optional<AppUser> user;
        QString cle;
    } cas[] = {
        {AuthStatus::unknown, std::nullopt, QStringLiteral("splash")},
        {AuthStatus::signedOut, std::nullopt, QStringLiteral("login")},
        // Signing in keeps the sign-in screen, not the splash.
        {AuthStatus::signingIn, std::nullopt, QStringLiteral("login")},
        {AuthStatus::signedIn, agent, QStringLiteral("conge-t1-u1")},
        {AuthStatus::signedIn, conseiller, QStringLiteral("zlmo")},
    };
    for (const auto &c : cas)
        EXPECT_EQ(RootView::clepour(c.status, c.user), c.cle) << c.cle.toStdString();
}

TEST_F(RootViewTest, SplashUntilTheSessionIsResolvedThenTheSignInScreen)
{
    // Without a backend the controller waits for its start-up watch.
    DemarrageOptions o = options();
    o.ouvrirBackend = [] { return AppStartTest::silencieux(); };
    o.limiteBackendMs = 1;
    o.authTimings.watchdogMs = 400;
    demarrer(std::move(o));

    EXPECT_EQ(root().cleCourante(), RootView::kCleSplash);
    EXPECT_TRUE(qobject_cast<SplashScreen *>(root().ecranCourant()));
    ASSERT_TRUE(montre(RootView::kCleLogin));
    EXPECT_TRUE(qobject_cast<LoginScreen *>(root().ecranCourant()));
}

TEST_F(RootViewTest, ACachedSessionOpensTheShellOfItsRole)
{
    const struct
    {
        QString role;
        QString cle;
        const char *classe;
    } cas[] = {
        {QStringLiteral("agent"), QStringLiteral("conge-t9-u9"), "kovra::CongeGate"},
        {QStringLiteral("commercial"), QStringLiteral("conge-t9-u9"), "kovra::CongeGate"},
        {QStringLiteral("conseiller"), QStringLiteral("zlmo"), "kovra::ConseillerShell"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.role.toStdString());
        Preferences &p = Preferences::instance();
        p.setString(AuthController::kCleUid, QStringLiteral("u9"));
        p.setString(AuthController::kCleTenant, QStringLiteral("t9"));
        p.setString(AuthController::kCleRole, c.role);
        p.setString(AuthController::kCleNom, QStringLiteral("Nadia Kasongo"));
        // A session that can come back: the device secret of its silent resume is kept.
        p.setString(QString::fromLatin1(SessionAppareil::kCleUid), QStringLiteral("u9"));
        await(SecretStore::instance().write(QString::fromLatin1(SessionAppareil::kCleSecret), QStringLiteral("secret-u9")));
        demarrer(options());

        ASSERT_TRUE(montre(c.cle));
        QWidget *ecran = root().ecranCourant();
        EXPECT_STREQ(ecran->metaObject()->className(), c.classe);
        if (c.role == QStringLiteral("conseiller"))
            EXPECT_EQ(dans<QLabel>(ecran, "userName")->text(), QStringLiteral("Connecté : Nadia Kasongo"));
        else
            EXPECT_TRUE(ecran->findChild<HomeShell *>());
        EXPECT_TRUE(waitUntil([&] { return root().tenantDemarre() == QStringLiteral("t9"); }));
        // The chat state of the user: a sales agent only sees their own.
        ASSERT_TRUE(waitUntil([&] { return root().chatController() != nullptr; }));
        EXPECT_EQ(root().chatController()->myUid(), QStringLiteral("u9"));
        EXPECT_EQ(root().chatController()->onlyMine(), c.role == QStringLiteral("commercial"));
        finir();
        for (const QString &k : {AuthController::kCleUid, AuthController::kCleTenant, AuthController::kCleRole,
                                 AuthController::kCleNom})
            p.remove(k);
    }
}

TEST_F(RootViewTest, TheDemoAdministratorSignsInThroughTheScreenAndOutAgain)
{
    Demarrage &d = demarrer(options());
    ASSERT_TRUE(montre(RootView::kCleLogin));
    QWidget *login = root().ecranCourant();
    auto *email = dans<QLineEdit>(login, "emailField");
    auto *password = dans<QLineEdit>(login, "passwordField");
    auto *signIn = dans<QPushButton>(login, "signInButton");
    auto *errorBox = dans<QLabel>(login, "errorBox");
    ASSERT_TRUE(email && password && signIn && errorBox);

    email->setText(kDemoEmail);
    password->setText(QStringLiteral("pas-le-bon"));
    signIn->click();
    ASSERT_TRUE(waitUntil([&] { return errorBox->isVisible(); }));
    EXPECT_EQ(errorBox->text(), QStringLiteral("Email ou mot de passe incorrect."));
    EXPECT_EQ(root().cleCourante(), RootView::kCleLogin);
    EXPECT_EQ(root().ecranCourant(), login);

    password->setText(kDemoPassword);
    signIn->click();
    AuthController &auth = d.app()->auth();
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::signedIn && auth.user(); }));
    const QString tenantId = auth.user()->tenantId();
    ASSERT_TRUE(montre(QStringLiteral("conge-") + tenantId + QLatin1Char('-') + auth.user()->uid()));

    // The workspace is loaded into the workspace controller, and its name
    // reaches the signed-in window.
    TenantController &tenant = d.app()->tenant();
    ASSERT_TRUE(waitUntil([&] { return tenant.tenant().has_value(); }));
    EXPECT_EQ(tenant.tenant()->id(), tenantId);
    auto *home = root().ecranCourant()->findChild<HomeShell *>();
    ASSERT_TRUE(home);
    // The app bar of the first tab says which workspace this is.
    EXPECT_TRUE(waitUntil([&] {
        auto *bar = home->ecranOnglet() ? home->ecranOnglet()->findChild<KovraAppBar *>() : nullptr;
        return bar && bar->nomEspace() == QStringLiteral("Démo Kovra");
    }));

    // The update service asks the site in the name of the signed-in user.
    QMap<QString, QString> parametres;
    for (const auto &[cle, valeur] : AppUpdateService::instance().parametresAppareil())
        parametres.insert(cle, valeur);
    EXPECT_EQ(parametres.value(QStringLiteral("idm")), tenantId);
    EXPECT_EQ(parametres.value(QStringLiteral("username")), kDemoEmail);
    EXPECT_EQ(parametres.value(QStringLiteral("idsuc")), auth.user()->cityId());

    // The account is remembered on the device for the next sign-in screen.
    QList<db::LocalAccountRow> comptes;
    ASSERT_TRUE(waitUntil([&] {
        comptes = await(d.baseLocale()->accountDao().recent());
        return !comptes.isEmpty();
    }));
    EXPECT_EQ(comptes.first().email, kDemoEmail);
    EXPECT_EQ(comptes.first().tenantId, tenantId);
    EXPECT_EQ(arrets_, 0);
    ASSERT_TRUE(root().chatController());
    EXPECT_EQ(root().chatController()->myUid(), auth.user()->uid());
    EXPECT_FALSE(root().chatController()->onlyMine());

    // The signed-in shell watches the workspace's health and probes it.
    ASSERT_TRUE(waitUntil([&] { return FirestoreHealth::instance().tenantSurveille() == tenantId; }));
    EXPECT_EQ(NetworkService::instance().tenantSurveille(), tenantId);

    // Leaving the session is in the settings tab.
    auto *reglages = dans<BoutonOnglet>(home, "onglet_reglages");
    ASSERT_TRUE(reglages);
    reglages->click();
    auto *sortir = dans<QPushButton>(home, "signOutButton");
    ASSERT_TRUE(sortir);
    sortir->click();
    ASSERT_TRUE(montre(RootView::kCleLogin));
    ASSERT_TRUE(waitUntil([&] { return arrets_ == 1; }));
    // Nothing of the old session keeps listening to or probing its workspace.
    EXPECT_TRUE(FirestoreHealth::instance().tenantSurveille().isEmpty());
    EXPECT_FALSE(FirestoreHealth::instance().attenteEnCours());
    EXPECT_TRUE(NetworkService::instance().tenantSurveille().isEmpty());
    EXPECT_FALSE(NetworkService::instance().sondeProgrammee());
    EXPECT_FALSE(root().chatController());
    EXPECT_FALSE(root().depotDiscussions());
    EXPECT_FALSE(tenant.tenant().has_value());
    EXPECT_TRUE(root().tenantDemarre().isEmpty());
    // More notifications while signed out stop nothing twice.
    Q_EMIT auth.changed();
    Q_EMIT auth.changed();
    pumpEvents(30);
    EXPECT_EQ(arrets_, 1);

    // The new sign-in screen offers the remembered account.
    auto *nouveau = qobject_cast<LoginScreen *>(root().ecranCourant());
    ASSERT_TRUE(nouveau);
    EXPECT_TRUE(waitUntil([&] { return !nouveau->rememberedAccounts().isEmpty(); }));
    EXPECT_EQ(nouveau->rememberedAccounts().first().email, kDemoEmail);
}

TEST_F(RootViewTest, ComingBackToTheScreenLogsTheRecyclingOnlyAfterBeingHidden)
{
    demarrer(options());
    LogRecorder logs;
    const QString ligne = QStringLiteral("[CYCLE] retour au premier plan → recyclage Firestore");
    root().etatApplicationChange(Qt::ApplicationInactive);
    root().etatApplicationChange(Qt::ApplicationActive);
    EXPECT_FALSE(logs.contains(ligne));
    root().etatApplicationChange(Qt::ApplicationHidden);
    EXPECT_FALSE(NetworkService::instance().auPremierPlan());
    root().etatApplicationChange(Qt::ApplicationActive);
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[CYCLE]")), QStringList{ligne});
    EXPECT_TRUE(NetworkService::instance().auPremierPlan());
}

} // namespace
