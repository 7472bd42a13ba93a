// The start-up sequence: its steps in order, the backend's settings, and the
// offline start when the backend fails or does not answer in time.
#include "app_fixture.h"

#include "db/conversation_dao.h"
#include "platform/backend/backend_services.h"
#include "services/local_wipe_hook.h"
#include "support/damaged_files.h"
#include "utils/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "ui/update/bandeau_maj.h"

using namespace kovra;
using namespace kovra::test;

namespace {

using StartSequenceTest = AppStartTest;

TEST_F(StartSequenceTest, StepsRunInOrderAndTuneTheBackend)
{
    Demarrage &d = demarrer(options());

    const QStringList attendu = {
        QStringLiteral("filet d'erreurs"),      QStringLiteral("cache d'images"),
        QStringLiteral("backend"),              QStringLiteral("réglages du backend"),
        QStringLiteral("jalon"),                QStringLiteral("formats de dates"),
        QStringLiteral("réglages de l'appareil"), QStringLiteral("crochet d'effacement"),
        QStringLiteral("racine"),               QStringLiteral("notifications du bureau"),
        QStringLiteral("diagnostic micro"),
        QStringLiteral("mise à jour"),          QStringLiteral("veille réseau"),
        QStringLiteral("version"),
    };
    EXPECT_EQ(d.etapes(), attendu);
    ASSERT_TRUE(d.backendOuvert());
    EXPECT_EQ(d.backend()->firestore().settings().cacheSizeBytes, 12582912);
    EXPECT_TRUE(d.backend()->firestore().settings().persistenceEnabled);
    EXPECT_EQ(d.backend()->storage().maxUploadRetryTime(), 60000);
    EXPECT_EQ(QPixmapCache::cacheLimit(), 24 * 1024);
    EXPECT_TRUE(BootTrace::instance().jalons().contains(QStringLiteral("Firebase initialisé")));
    EXPECT_TRUE(backend::BackendServices::current().isReady());
    EXPECT_EQ(QLocale().language(), QLocale::French);
    // The window is the brand's, at its first size, and ends on the sign-in
    // screen once the controller has found nobody signed in.
    EXPECT_EQ(d.app()->window().windowTitle(), QStringLiteral("Kovra Voravoda"));
    EXPECT_EQ(d.app()->window().size(), QSize(1280, 720));
    EXPECT_TRUE(montre(RootView::kCleLogin));
}

TEST_F(StartSequenceTest, TheUpdateServiceStartsWithTheCommandLineAndItsBannerFloatsOverTheWindow)
{
    DemarrageOptions o = options();
    o.arguments = {QStringLiteral("kovra:maj")};
    Demarrage &d = demarrer(std::move(o));
    AppUpdateService &maj = AppUpdateService::instance();
    EXPECT_TRUE(maj.demarre());
    ASSERT_TRUE(maj.dialogues());
    auto *carte = d.app()->window().findChild<CarteMaj *>();
    ASSERT_TRUE(carte);
    EXPECT_EQ(carte->parentWidget(), &d.app()->window());
    EXPECT_FALSE(carte->isVisible());
    maj.infoBandeau(QStringLiteral("Bonjour"));
    EXPECT_TRUE(carte->isVisible());
    EXPECT_EQ(carte->titre(), QStringLiteral("Bonjour"));
}

QCoro::Task<std::unique_ptr<backend::EmbeddedBackend>> refuse()
{
    throw backend::BackendException(backend::firestoreError("unavailable", QStringLiteral("dossier illisible")));
    co_return std::unique_ptr<backend::EmbeddedBackend>();
}

TEST_F(StartSequenceTest, AFailedOrSilentBackendLeavesTheApplicationOffline)
{
    const struct
    {
        const char *nom;
        DemarrageOptions::OuvrirBackend ouvrir;
        QString cause;
    } cas[] = {
        {"refus", [] { return refuse(); }, QStringLiteral("dossier illisible")},
        {"silence", [] { return AppStartTest::silencieux(); }, QStringLiteral("délai de 0.2 s dépassé")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        BootTrace::instance().reinitialiser();
        LogRecorder logs;
        DemarrageOptions o = options();
        o.ouvrirBackend = c.ouvrir;
        o.limiteBackendMs = 200;
        o.authTimings.watchdogMs = 100;
        Demarrage &d = demarrer(std::move(o));

        EXPECT_FALSE(d.backendOuvert());
        const QStringList lignes = logs.withPrefix(QStringLiteral("[DÉMARRAGE] Firebase ne répond pas : "));
        ASSERT_EQ(lignes.size(), 1);
        EXPECT_TRUE(lignes.first().contains(c.cause)) << lignes.first().toStdString();
        EXPECT_FALSE(d.etapes().contains(QStringLiteral("réglages du backend")));
        EXPECT_FALSE(BootTrace::instance().jalons().contains(QStringLiteral("Firebase initialisé")));
        EXPECT_TRUE(d.etapes().contains(QStringLiteral("racine")));
        EXPECT_TRUE(d.etapes().endsWith(QStringLiteral("version")));
        // Nobody can sign in without a backend: once the start-up watch
        // gives up, the sign-in screen shows.
        EXPECT_TRUE(montre(RootView::kCleSplash) || root().cleCourante() == RootView::kCleLogin);
        EXPECT_TRUE(montre(RootView::kCleLogin));
        finir();
    }
}

TEST_F(StartSequenceTest, AnEmptiedSignInStoreIsToldToTheUserAndTheApplicationGoesOnOffline)
{
    demarrer(options());
    ASSERT_TRUE(demarrage_->backendOuvert());
    finir();
    const QString auth = dir_.filePath(QStringLiteral("backend/server/auth.sqlite"));
    ASSERT_TRUE(emptyFile(auth));

    LogRecorder logs;
    DemarrageOptions o = options();
    o.authTimings.watchdogMs = 100;
    Demarrage &d = demarrer(std::move(o));
    EXPECT_FALSE(d.backendOuvert());
    ASSERT_EQ(d.avis().size(), 1);
    EXPECT_TRUE(d.avis().first().contains(QDir::toNativeSeparators(auth))) << d.avis().first().toStdString();
    EXPECT_TRUE(d.avis().first().contains(QStringLiteral("service de connexion n'est pas démarré")));
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[DÉMARRAGE] avis à l'utilisateur : ")).size(), 1);
    // The store is left as found, and the application is there, offline.
    EXPECT_EQ(QFileInfo(auth).size(), 0);
    EXPECT_TRUE(d.etapes().endsWith(QStringLiteral("version")));
    EXPECT_TRUE(montre(RootView::kCleLogin));
}

TEST_F(StartSequenceTest, ATruncatedDeviceSessionSendsTheUserBackToTheSignInScreenOnce)
{
    Demarrage &premier = demarrer(options());
    AuthController &auth = premier.app()->auth();
    await(auth.signIn(kDemoEmail, kDemoPassword));
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::signedIn && auth.user(); }));
    finir();
    const QString session = dir_.filePath(QStringLiteral("backend/device/session.sqlite"));
    foldLog(session);
    {
        QFile f(session);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 2 + 100));
    }

    Demarrage &d = demarrer(options());
    ASSERT_TRUE(d.backendOuvert());
    ASSERT_EQ(d.avis().size(), 1);
    EXPECT_TRUE(d.avis().first().contains(QStringLiteral("reconnectez-vous")));
    EXPECT_TRUE(montre(RootView::kCleLogin));
    pumpEvents(50);
    EXPECT_EQ(root().cleCourante(), RootView::kCleLogin);
    EXPECT_FALSE(d.app()->auth().user().has_value());
    // Signing in again works: the server's accounts were never touched.
    await(d.app()->auth().signIn(kDemoEmail, kDemoPassword));
    EXPECT_TRUE(waitUntil([&] { return d.app()->auth().status() == AuthStatus::signedIn; }));
}

// Where the system offers no secret store, the session's tokens and the
// device secret last for the run: after a restart nothing can bring the
// cached session back, and the sign-in screen shows at once, never the home
// screen offline until the session watch gives up.
TEST_F(StartSequenceTest, WithoutASecretStoreARestartOpensTheSignInScreenAtOnce)
{
    secrets_->setFailure(QStringLiteral("aucun trousseau sur ce système"), true);
    Demarrage &premier = demarrer(options());
    AuthController &auth = premier.app()->auth();
    await(auth.signIn(kDemoEmail, kDemoPassword));
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::signedIn && auth.user(); }));
    ASSERT_FALSE(Preferences::instance().getString(AuthController::kCleUid).isEmpty()) << "the profile is cached";
    finir();

    LogRecorder logs;
    DemarrageOptions o = options();
    // The application's own waits: only the start may decide at once.
    o.authTimings = AuthTimings{};
    Demarrage &d = demarrer(std::move(o));
    ASSERT_TRUE(d.backendOuvert());
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[DÉMARRAGE] aucune session à reprendre")).size(), 1);
    EXPECT_TRUE(Preferences::instance().getString(AuthController::kCleUid).isEmpty());
    EXPECT_FALSE(d.app()->auth().user().has_value());
    EXPECT_TRUE(montre(RootView::kCleLogin));
}

// A kept device secret can still resume the session without the password:
// the cached profile opens the home screen at once, as before.
TEST_F(StartSequenceTest, AKeptDeviceSecretKeepsTheCachedSessionOpening)
{
    Demarrage &premier = demarrer(options());
    AuthController &auth = premier.app()->auth();
    await(auth.signIn(kDemoEmail, kDemoPassword));
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::signedIn && auth.user(); }));
    ASSERT_TRUE(waitUntil([&] { return storedSecret().has_value(); })) << "the device session is registered";
    finir();

    DemarrageOptions o = options();
    o.authTimings = AuthTimings{};
    Demarrage &d = demarrer(std::move(o));
    ASSERT_TRUE(d.app()->auth().user().has_value());
    EXPECT_EQ(d.app()->auth().status(), AuthStatus::signedIn);
    EXPECT_FALSE(Preferences::instance().getString(AuthController::kCleUid).isEmpty());
}

TEST_F(StartSequenceTest, TheWipeHookStopsTheSynchronisationThenForgetsOneWorkspace)
{
    Demarrage &d = demarrer(options());
    db::AppDatabase &base = *d.baseLocale();
    for (const char *tenant : {"t1", "t2"})
        await(base.db().customStatement(
            QStringLiteral("INSERT INTO conversations (id, tenant_id, last_message_time) VALUES ('c1', ?, 1)"),
            {QString::fromLatin1(tenant)}));

    auto hook = oublierDiscussionsLocales();
    ASSERT_TRUE(hook);
    await(hook(QStringLiteral("t1")));

    EXPECT_EQ(arrets_, 1);
    const auto rows =
        await(base.db().customSelect(QStringLiteral("SELECT tenant_id FROM conversations ORDER BY tenant_id")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("tenant_id")).toString(), QStringLiteral("t2"));
}

TEST_F(StartSequenceTest, TheHostedBackendChosenIsNotReplacedByTheEmbeddedOne)
{
    qputenv("KOVRA_BACKEND_MODE", "hosted");
    DemarrageOptions o = options();
    o.ouvrirBackend = nullptr; // the backend of the configuration
    o.authTimings.watchdogMs = 100;
    Demarrage &d = demarrer(std::move(o));
    qunsetenv("KOVRA_BACKEND_MODE");

    // The hosted backend of the configuration is opened (nothing is sent
    // before someone signs in), never the embedded one in its place.
    EXPECT_FALSE(d.backendOuvert());
    EXPECT_FALSE(QFileInfo::exists(AppFolders::backendDir() + QStringLiteral("/server")));
    ASSERT_NE(d.backendHeberge(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(AppFolders::backendDir() + QStringLiteral("/heberge/kovra-local/cache.sqlite")));
    EXPECT_TRUE(backend::BackendServices::current().isReady());
    EXPECT_TRUE(d.avis().isEmpty()) << d.avis().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(d.etapes().contains(QStringLiteral("réglages du backend")));
    EXPECT_TRUE(d.etapes().endsWith(QStringLiteral("version")));
    EXPECT_TRUE(montre(RootView::kCleLogin));
}

TEST(MicroDiagnosis, OnlyExactlyOneAsksForIt)
{
    const struct
    {
        QByteArray valeur;
        bool demande;
    } cas[] = {{"1", true}, {"true", false}, {"01", false}, {"", false}, {" 1", false}};
    for (const auto &c : cas)
        EXPECT_EQ(Demarrage::diagnosticMicroDemande(c.valeur), c.demande) << c.valeur.constData();
}

} // namespace
