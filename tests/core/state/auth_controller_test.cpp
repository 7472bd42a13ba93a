// The sign-in half of the session controller: sign-in and its error
// messages, the cached session, sign-out, the start-up watchdog, the
// resolution of the workspace and the account operations.
#include "core/services/session_fixture.h"

#include <QThread>
#include <functional>

using namespace kovra;
using namespace kovra::backend;
using namespace kovra::test;

namespace {

const QString kAdminEmail = QStringLiteral("admin@exemple.cd");
const QString kAdminPassword = QStringLiteral("Motdepasse-2026");

class AuthControllerTest : public SessionTest
{
protected:
    void withAdmin()
    {
        openBackend();
        admin_ = provision(QStringLiteral("Kivu Services"), kAdminEmail, kAdminPassword);
    }

    void writeCachedProfile(const QString &uid, const QString &tenantId, const QString &role, const QString &name)
    {
        Preferences &p = Preferences::instance();
        p.setString(AuthController::kCleUid, uid);
        p.setString(AuthController::kCleTenant, tenantId);
        p.setString(AuthController::kCleRole, role);
        if (!name.isEmpty())
            p.setString(AuthController::kCleNom, name);
        p.setStringList(AuthController::kCleBarre, {QStringLiteral("ventes"), QStringLiteral("caisse")});
    }

    ProvisionResult admin_;
};

TEST_F(AuthControllerTest, DeviceWithoutSessionShowsTheSignInScreenAndSignsIn)
{
    withAdmin();
    LogRecorder logs;
    makeController();
    EXPECT_EQ(c().status(), AuthStatus::unknown);
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));
    EXPECT_FALSE(c().error().has_value());

    AuthStateRecorder etats(c());
    await(c().signIn(kAdminEmail, kAdminPassword));
    ASSERT_FALSE(etats.etats.empty());
    EXPECT_EQ(etats.etats.front().status, AuthStatus::signingIn);
    ASSERT_TRUE(waitUntil([&] { return signedInAs(admin_.uid) && c().user()->canRegisterSale(); }));

    const AppUser &u = *c().user();
    EXPECT_EQ(u.tenantId(), admin_.tenantId);
    EXPECT_EQ(u.role(), QStringLiteral("tenant_admin"));
    EXPECT_EQ(u.email(), kAdminEmail);
    EXPECT_EQ(u.displayName(), QStringLiteral("Béatrice Admin"));
    EXPECT_TRUE(c().sessionConfirmee());
    EXPECT_FALSE(c().error().has_value());
    EXPECT_FALSE(c().enEmprunt());
    EXPECT_TRUE(BootTrace::instance().jalons().contains(QStringLiteral("Session ouverte")));

    Preferences &p = Preferences::instance();
    EXPECT_EQ(p.getString(QStringLiteral("auth_uid")), admin_.uid);
    EXPECT_EQ(p.getString(QStringLiteral("auth_tenant")), admin_.tenantId);
    EXPECT_EQ(p.getString(QStringLiteral("auth_role")), QStringLiteral("tenant_admin"));
    EXPECT_EQ(p.getString(QStringLiteral("auth_name")), QStringLiteral("Béatrice Admin"));
    EXPECT_EQ(p.getString(QStringLiteral("auth_email")), kAdminEmail);

    // The device session opened with the session.
    ASSERT_TRUE(waitUntil([&] { return SessionAppareil::estOuvert(admin_.uid); }));
    EXPECT_EQ(p.getString(QStringLiteral("session_appareil_uid")), admin_.uid);
    const std::optional<QString> secret = storedSecret();
    ASSERT_TRUE(secret.has_value());
    EXPECT_GE(secret->size(), 40);

    // Nothing secret in the preferences file or in any log line.
    const QString idToken = await(backend_->auth().getIdToken(false)).token;
    const QByteArray fichier = preferencesFile();
    ASSERT_FALSE(fichier.isEmpty());
    for (const QString &s : {kAdminPassword, *secret, idToken}) {
        EXPECT_FALSE(fichier.contains(s.toUtf8())) << "secret dans les préférences";
        for (const QString &line : logs.lines()) {
            EXPECT_FALSE(line.contains(s)) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("***"))) << line.toStdString();
        }
    }
}

TEST_F(AuthControllerTest, BlanksAroundTheEmailAreTrimmedAndThePasswordIsSentAsTyped)
{
    openBackend();
    const QString password = QStringLiteral(" avec espaces ");
    const ProvisionResult r = provision(QStringLiteral("Espaces"), QStringLiteral("espaces@exemple.cd"), password);
    makeController();
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));

    await(c().signIn(QStringLiteral("  espaces@exemple.cd \t"), QStringLiteral("avec espaces")));
    EXPECT_EQ(c().status(), AuthStatus::signedOut);
    EXPECT_EQ(c().error(), QStringLiteral("Email ou mot de passe incorrect."));

    await(c().signIn(QStringLiteral("  espaces@exemple.cd \t"), password));
    EXPECT_TRUE(waitUntil([&] { return signedInAs(r.uid); }));
}

struct SignInErrorCase
{
    const char *name;
    std::function<void(EmbeddedBackend &)> prepare;
    QString email;
    QString password;
    QString message;
};

TEST_F(AuthControllerTest, EachRefusedSignInGivesTheMessageOfItsCode)
{
    withAdmin();
    const std::vector<SignInErrorCase> cases = {
        {"invalid-email", {}, QStringLiteral("pas-une-adresse"), kAdminPassword, QStringLiteral("Adresse email invalide.")},
        {"wrong-password", {}, kAdminEmail, QStringLiteral("mauvais-mot-de-passe"),
         QStringLiteral("Email ou mot de passe incorrect.")},
        {"user-not-found", {}, QStringLiteral("personne@exemple.cd"), kAdminPassword,
         QStringLiteral("Email ou mot de passe incorrect.")},
        {"user-disabled",
         [](EmbeddedBackend &b) {
             auto uid = b.authServer().createUser(QStringLiteral("off@exemple.cd"), QStringLiteral("motdepasse1"));
             ASSERT_TRUE(uid.ok());
             ASSERT_TRUE(b.authServer().disableUser(*uid, true).ok());
         },
         QStringLiteral("off@exemple.cd"), QStringLiteral("motdepasse1"), QStringLiteral("Ce compte a été désactivé.")},
        {"too-many-requests",
         [](EmbeddedBackend &b) {
             for (int i = 0; i < EmbeddedAuthServer::kMaxFailedAttempts; ++i)
                 (void)b.authServer().signInWithPassword(QStringLiteral("bloque@exemple.cd"), QStringLiteral("x"));
         },
         QStringLiteral("bloque@exemple.cd"), QStringLiteral("peu-importe"),
         QStringLiteral("Trop de tentatives. Réessayez dans quelques minutes.")},
        {"network-request-failed", [](EmbeddedBackend &b) { b.link().setState(NetworkLink::State::Offline); },
         kAdminEmail, kAdminPassword, QStringLiteral("Pas de connexion réseau.")},
    };
    makeController();
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));
    for (const SignInErrorCase &k : cases) {
        SCOPED_TRACE(k.name);
        if (k.prepare)
            k.prepare(*backend_);
        await(c().signIn(k.email, k.password));
        EXPECT_EQ(c().status(), AuthStatus::signedOut);
        EXPECT_EQ(c().error(), k.message);
        EXPECT_FALSE(c().user().has_value());
    }
    EXPECT_EQ(AuthController::messagePourCode(QStringLiteral("operation-not-allowed")),
              QStringLiteral("Échec de la connexion (operation-not-allowed)."));
}

TEST_F(AuthControllerTest, WithoutAnyBackendASignInFailsWithTheNetworkMessage)
{
    makeController();
    await(c().signIn(kAdminEmail, kAdminPassword));
    EXPECT_EQ(c().status(), AuthStatus::signedOut);
    EXPECT_EQ(c().error(), QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez."));
}

TEST_F(AuthControllerTest, CachedSessionOpensAtOnceWithoutAnyBackend)
{
    writeCachedProfile(QStringLiteral("u-cache"), QStringLiteral("t-cache"), QStringLiteral("comptable"),
                       QStringLiteral("Chantal"));
    makeController();
    // Before any event-loop turn: the preferences alone.
    ASSERT_EQ(c().status(), AuthStatus::signedIn);
    const AppUser &u = *c().user();
    EXPECT_EQ(u.uid(), QStringLiteral("u-cache"));
    EXPECT_EQ(u.tenantId(), QStringLiteral("t-cache"));
    EXPECT_EQ(u.role(), QStringLiteral("comptable"));
    EXPECT_EQ(u.displayName(), QStringLiteral("Chantal"));
    EXPECT_FALSE(c().sessionConfirmee());
    EXPECT_EQ(c().barreRetenue(), (QStringList{QStringLiteral("ventes"), QStringLiteral("caisse")}));
    EXPECT_TRUE(BootTrace::instance().jalons().contains(QStringLiteral("Session ouverte")));
}

TEST_F(AuthControllerTest, CachedSessionFallsBackToDefaultNameAndRoleAndStaysWhileOffline)
{
    withAdmin();
    writeCachedProfile(admin_.uid, admin_.tenantId, QString(), QString());
    backend_->link().setState(NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    makeController();
    ASSERT_EQ(c().status(), AuthStatus::signedIn);
    EXPECT_EQ(c().user()->displayName(), QStringLiteral("Agent"));
    EXPECT_EQ(c().user()->role(), QStringLiteral("agent"));
    // The sign-in service reports no user: the cached session stays, unconfirmed.
    pumpEvents(100);
    EXPECT_EQ(c().status(), AuthStatus::signedIn);
    EXPECT_FALSE(c().sessionConfirmee());
    EXPECT_FALSE(c().error().has_value());
}

TEST_F(AuthControllerTest, ConfirmingACachedSessionWithTheSameDataChangesOnlyTheConfirmation)
{
    withAdmin();
    await(backend_->auth().signInWithEmailAndPassword(kAdminEmail, kAdminPassword));
    writeCachedProfile(admin_.uid, admin_.tenantId, QStringLiteral("tenant_admin"), QStringLiteral("Béatrice Admin"));
    makeController();
    ASSERT_EQ(c().status(), AuthStatus::signedIn);
    ASSERT_FALSE(c().sessionConfirmee());
    AuthStateRecorder etats(c());
    ASSERT_TRUE(waitUntil([&] { return c().sessionConfirmee(); }));
    pumpEvents(100);

    int bascules = 0;
    bool avant = false;
    for (const auto &e : etats.etats) {
        EXPECT_EQ(e.status, AuthStatus::signedIn);
        ASSERT_TRUE(e.user.has_value());
        EXPECT_EQ(e.user->uid(), admin_.uid);
        EXPECT_EQ(e.user->tenantId(), admin_.tenantId);
        EXPECT_EQ(e.user->role(), QStringLiteral("tenant_admin"));
        EXPECT_EQ(e.user->displayName(), QStringLiteral("Béatrice Admin"));
        if (e.sessionConfirmee != avant)
            ++bascules;
        avant = e.sessionConfirmee;
    }
    EXPECT_EQ(bascules, 1);
}

TEST_F(AuthControllerTest, SignOutClearsTheCacheTheDeviceSessionAndTheSignIn)
{
    withAdmin();
    makeController();
    signInAndWait(kAdminEmail, kAdminPassword, admin_.uid);
    ASSERT_TRUE(waitUntil([&] { return SessionAppareil::estOuvert(admin_.uid); }));
    c().retenirLaBarre({QStringLiteral("ventes")});
    const QString appareil = Preferences::instance().getString(QStringLiteral("session_appareil_id"));
    ASSERT_FALSE(appareil.isEmpty());
    ASSERT_TRUE(serverGet(QStringLiteral("sessionsAppareil/") + admin_.uid + QLatin1Char('_') + appareil));

    await(c().signOut());
    EXPECT_EQ(c().status(), AuthStatus::signedOut);
    EXPECT_FALSE(c().user().has_value());
    EXPECT_FALSE(c().error().has_value());
    EXPECT_FALSE(c().sessionConfirmee());
    EXPECT_TRUE(c().barreRetenue().isEmpty());
    EXPECT_FALSE(backend_->auth().currentUser().has_value());
    Preferences &p = Preferences::instance();
    for (const char *key : {"auth_uid", "auth_tenant", "auth_role", "auth_name", "auth_email", "auth_barre",
                            "session_appareil_uid"})
        EXPECT_FALSE(p.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(p.getString(QStringLiteral("session_appareil_id")), appareil);
    EXPECT_FALSE(storedSecret().has_value());
    EXPECT_FALSE(SessionAppareil::estOuvert(admin_.uid));
    // The server was told.
    EXPECT_FALSE(serverGet(QStringLiteral("sessionsAppareil/") + admin_.uid + QLatin1Char('_') + appareil));
}

TEST_F(AuthControllerTest, WatchdogPresentsTheSignInScreenWhenNothingAnswers)
{
    LogRecorder logs;
    AuthTimings t = fastTimings();
    t.watchdogMs = 30;
    makeController(t);
    EXPECT_EQ(c().status(), AuthStatus::unknown);
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }, 2000));
    EXPECT_EQ(c().error(), AuthController::kMessageDelaiDemarrage);
    EXPECT_TRUE(logs.contains(QStringLiteral("[AUTH] 25 s sans réponse de Firebase Auth sur un appareil sans "
                                             "session — écran de connexion présenté")));
}

TEST_F(AuthControllerTest, WatchdogLeavesACachedSessionAlone)
{
    writeCachedProfile(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("agent"), QStringLiteral("A"));
    AuthTimings t = fastTimings();
    t.watchdogMs = 20;
    makeController(t);
    pumpEvents(120);
    EXPECT_EQ(c().status(), AuthStatus::signedIn);
    EXPECT_FALSE(c().error().has_value());
}

TEST_F(AuthControllerTest, WatchdogLeavesASignedInAccountAlone)
{
    withAdmin();
    // No workspace anywhere yet: the session stays unresolved, yet the
    // sign-in service has a user, so the watchdog must not sign out.
    auto uid = backend_->authServer().createUser(QStringLiteral("seul@exemple.cd"), QStringLiteral("motdepasse1"));
    ASSERT_TRUE(uid.ok());
    await(backend_->auth().signInWithEmailAndPassword(QStringLiteral("seul@exemple.cd"), QStringLiteral("motdepasse1")));
    AuthTimings t = fastTimings();
    t.watchdogMs = 30;
    t.resolutionUnitMs = 5000;
    makeController(t);
    pumpEvents(150);
    EXPECT_EQ(c().status(), AuthStatus::unknown);
    EXPECT_FALSE(c().error().has_value());
}

TEST_F(AuthControllerTest, AccountWithoutUserDocumentIsRetriedUntilItsWorkspaceAppears)
{
    withAdmin();
    auto uid = backend_->authServer().createUser(QStringLiteral("nouveau@exemple.cd"), QStringLiteral("motdepasse1"));
    ASSERT_TRUE(uid.ok());
    makeController();
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));
    await(c().signIn(QStringLiteral("nouveau@exemple.cd"), QStringLiteral("motdepasse1")));
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::unknown; }));
    EXPECT_FALSE(c().error().has_value());
    pumpEvents(100);
    EXPECT_EQ(c().status(), AuthStatus::unknown);

    // The workspace arrives (users/<uid>): the next retry opens the session,
    // with the document's role.
    QList<WriteOp> ops;
    ops.append(WriteOp::set(ResourcePath::parse(QStringLiteral("users/") + *uid).take(),
                            Map{{QStringLiteral("tenantId"), Value(admin_.tenantId)},
                                {QStringLiteral("role"), Value("comptable")}}));
    await(backend_->documentServer().adminCommit(ops));
    ASSERT_TRUE(waitUntil([&] { return signedInAs(*uid); }, 8000));
    EXPECT_EQ(c().user()->tenantId(), admin_.tenantId);
    EXPECT_EQ(c().user()->role(), QStringLiteral("comptable"));
    EXPECT_EQ(c().user()->displayName(), QStringLiteral("nouveau"));
}

TEST_F(AuthControllerTest, AccountWhoseUserDocumentHasNoWorkspaceIsSignedOutWithItsMessage)
{
    withAdmin();
    auto uid = backend_->authServer().createUser(QStringLiteral("orphelin@exemple.cd"), QStringLiteral("motdepasse1"));
    ASSERT_TRUE(uid.ok());
    QList<WriteOp> ops;
    ops.append(WriteOp::set(ResourcePath::parse(QStringLiteral("users/") + *uid).take(),
                            Map{{QStringLiteral("tenantId"), Value("")}}));
    await(backend_->documentServer().adminCommit(ops));
    makeController();
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));

    await(c().signIn(QStringLiteral("orphelin@exemple.cd"), QStringLiteral("motdepasse1")));
    ASSERT_TRUE(waitUntil([&] { return c().error() == AuthController::kMessageSansEntreprise; }));
    ASSERT_TRUE(waitUntil([&] { return !backend_->auth().currentUser().has_value(); }));
    EXPECT_EQ(c().status(), AuthStatus::signedOut);
    EXPECT_FALSE(Preferences::instance().contains(QStringLiteral("auth_uid")));
}

TEST_F(AuthControllerTest, PasswordResetAnswers)
{
    withAdmin();
    makeController();
    EXPECT_EQ(await(c().sendPasswordReset(QStringLiteral("   "))), QStringLiteral("Saisissez une adresse email valide."));
    EXPECT_EQ(await(c().sendPasswordReset(QStringLiteral("sans-arobase"))),
              QStringLiteral("Saisissez une adresse email valide."));
    EXPECT_FALSE(await(c().sendPasswordReset(QStringLiteral(" ") + kAdminEmail)).has_value());
    // Unknown address: the same answer as a success.
    EXPECT_FALSE(await(c().sendPasswordReset(QStringLiteral("inconnu@exemple.cd"))).has_value());
    EXPECT_EQ(await(c().sendPasswordReset(QStringLiteral("a@b@c"))), QStringLiteral("Adresse email invalide."));
    backend_->link().setState(NetworkLink::State::Offline);
    EXPECT_EQ(await(c().sendPasswordReset(kAdminEmail)), QStringLiteral("Pas de connexion réseau."));
}

TEST_F(AuthControllerTest, PasswordChangeChecksLengthAndCurrentPasswordThenClosesTheOtherSessions)
{
    withAdmin();
    makeController();
    EXPECT_EQ(await(c().updatePassword(kAdminPassword, QStringLiteral("123456"))), QStringLiteral("Non connecté."));
    signInAndWait(kAdminEmail, kAdminPassword, admin_.uid);

    // Refused before any call: offline, a backend call would fail otherwise.
    backend_->link().setState(NetworkLink::State::Offline);
    EXPECT_EQ(await(c().updatePassword(kAdminPassword, QStringLiteral("12345"))),
              QStringLiteral("Le nouveau mot de passe doit faire 6 caractères minimum."));
    backend_->link().setState(NetworkLink::State::Online);

    EXPECT_EQ(await(c().updatePassword(QStringLiteral("pas-le-bon"), QStringLiteral("nouveau-1"))),
              QStringLiteral("Mot de passe actuel incorrect."));

    LogRecorder logs;
    EXPECT_FALSE(await(c().updatePassword(kAdminPassword, QStringLiteral("123456"))).has_value());
    EXPECT_TRUE(backend_->authServer().signInWithPassword(kAdminEmail, QStringLiteral("123456")).ok());

    // The other sessions are closed with the reason, and not this one.
    const QString membre = memberPath(admin_.tenantId, admin_.uid);
    ASSERT_TRUE(waitUntil([&] {
        auto doc = serverGet(membre);
        const Value *motif = doc ? doc->field(FieldPath::parse(QStringLiteral("sessionsRevoquees.motif")).take()) : nullptr;
        return motif && motif->toString() == QStringLiteral("mot_de_passe_soi");
    }));
    pumpEvents(200);
    EXPECT_TRUE(signedInAs(admin_.uid));
    EXPECT_FALSE(c().error().has_value());
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("123456")));
        EXPECT_FALSE(line.contains(kAdminPassword));
    }
}

TEST_F(AuthControllerTest, DisplayNameChange)
{
    withAdmin();
    makeController();
    EXPECT_EQ(await(c().updateDisplayName(QStringLiteral("  "))), QStringLiteral("Le nom ne peut pas être vide."));
    EXPECT_EQ(await(c().updateDisplayName(QStringLiteral("Béa"))), QStringLiteral("Non connecté."));
    signInAndWait(kAdminEmail, kAdminPassword, admin_.uid);
    EXPECT_FALSE(await(c().updateDisplayName(QStringLiteral("  Béa K. "))).has_value());
    EXPECT_EQ(c().user()->displayName(), QStringLiteral("Béa K."));
    EXPECT_EQ(backend_->auth().currentUser()->displayName, QStringLiteral("Béa K."));
    backend_->link().setState(NetworkLink::State::Offline);
    EXPECT_EQ(await(c().updateDisplayName(QStringLiteral("Autre"))), QStringLiteral("Échec de la mise à jour du nom."));
}

TEST_F(AuthControllerTest, RememberedBarIsWrittenWithoutNotification)
{
    makeController();
    AuthStateRecorder etats(c());
    c().retenirLaBarre({});
    EXPECT_FALSE(Preferences::instance().contains(QStringLiteral("auth_barre")));
    c().retenirLaBarre({QStringLiteral("ventes"), QStringLiteral("stock")});
    EXPECT_EQ(Preferences::instance().getStringList(QStringLiteral("auth_barre")),
              (QStringList{QStringLiteral("ventes"), QStringLiteral("stock")}));
    EXPECT_EQ(c().barreRetenue(), (QStringList{QStringLiteral("ventes"), QStringLiteral("stock")}));
    EXPECT_EQ(etats.count(), 0);
}

TEST_F(AuthControllerTest, ReloadingTheProfileTakesTheNewClaims)
{
    withAdmin();
    makeController();
    signInAndWait(kAdminEmail, kAdminPassword, admin_.uid);
    ASSERT_TRUE(backend_->authServer()
                    .setCustomClaims(admin_.uid, QVariantMap{{QStringLiteral("tenantId"), admin_.tenantId},
                                                             {QStringLiteral("role"), QStringLiteral("comptable")}})
                    .ok());
    pumpEvents(50);
    EXPECT_EQ(c().user()->role(), QStringLiteral("tenant_admin"));
    await(c().reloadProfile());
    ASSERT_TRUE(waitUntil([&] { return c().user() && c().user()->role() == QStringLiteral("comptable"); }));
    EXPECT_EQ(Preferences::instance().getString(QStringLiteral("auth_role")), QStringLiteral("comptable"));
}

TEST_F(AuthControllerTest, WorkspaceFollowUpsRunWhileASessionIsOpen)
{
    withAdmin();
    makeController();
    QStringList ouverts;
    int actifs = 0;
    c().setSuivisDuModele([&](const QString &tenantId, SubscriptionBag &bag) {
        ouverts.append(tenantId);
        ++actifs;
        bag.add(Subscription([&actifs] { --actifs; }));
    });
    signInAndWait(kAdminEmail, kAdminPassword, admin_.uid);
    EXPECT_EQ(ouverts, QStringList{admin_.tenantId});
    EXPECT_EQ(actifs, 1);
    await(c().signOut());
    EXPECT_EQ(actifs, 0);
}

TEST(BootTraceTest, FirstMarkOfAMilestoneWins)
{
    BootTrace &trace = BootTrace::instance();
    trace.reinitialiser();
    trace.mark(QStringLiteral("Nom de l'entreprise"), QStringLiteral("cache local"));
    const qint64 premier = trace.jalons().value(QStringLiteral("Nom de l'entreprise"));
    QThread::msleep(5);
    trace.mark(QStringLiteral("Nom de l'entreprise"), QStringLiteral("serveur"));
    trace.mark(QStringLiteral("Session ouverte"));
    EXPECT_EQ(trace.jalons().value(QStringLiteral("Nom de l'entreprise")), premier);
    EXPECT_EQ(trace.details().value(QStringLiteral("Nom de l'entreprise")), QStringLiteral("cache local"));
    EXPECT_TRUE(trace.jalons().contains(QStringLiteral("Session ouverte")));
    EXPECT_FALSE(trace.details().contains(QStringLiteral("Session ouverte")));
    EXPECT_FALSE(trace.jalons().contains(QStringLiteral("Firebase initialisé")));
    trace.reinitialiser();
}

} // namespace
