// The session-watch half of the session controller: the workspace user
// document, revocations and the forced close with its local wipe, the role
// check, dead cached sessions, renewal after refusals, the silent resume
// through the device session, and sessions opened as another user.
#include "core/models/house_scope.h"
#include "core/services/session_fixture.h"


using namespace kovra;
using namespace kovra::backend;
using namespace kovra::test;

namespace {

const QString kAdminEmail = QStringLiteral("admin@exemple.cd");
const QString kPassword = QStringLiteral("Motdepasse-2026");

class SessionWatchTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        openBackend();
        admin_ = provision(QStringLiteral("Kivu Services"), kAdminEmail, kPassword);
    }

    QString membre() const { return memberPath(admin_.tenantId, admin_.uid); }

    // Signs in through the controller and waits for the full record, which
    // on a fresh device only the server can give.
    void signInAdmin()
    {
        makeController();
        signInAndWait(kAdminEmail, kPassword, admin_.uid);
        ASSERT_TRUE(waitUntil([&] { return c().user()->canRegisterSale(); }));
        pumpEvents(50);
    }

    void revoke(qint64 aMs, const QString &motif)
    {
        serverUpdate(membre(), Map{{QStringLiteral("sessionsRevoquees"),
                                    Value(Map{{QStringLiteral("a"), Value(aMs)}, {QStringLiteral("motif"), Value(motif)}})}});
    }

    qint64 acknowledged() const
    {
        return Preferences::instance().getInt64(QStringLiteral("auth_revocation_vue_") + admin_.uid, 0);
    }

    ProvisionResult admin_;
};

TEST_F(SessionWatchTest, RevocationAfterSignInForcesTheCloseAndWipesTheWorkspace)
{
    signInAdmin();
    QStringList oublies;
    setOublierDiscussionsLocales([&oublies](QString tenantId) -> QCoro::Task<void> {
        oublies.append(tenantId);
        co_return;
    });
    Preferences &p = Preferences::instance();
    for (const char *prefix : {"convBackfillDone_", "convBackfillAt_", "convBackfillCursor_"})
        p.setString(QString::fromLatin1(prefix) + admin_.tenantId, QStringLiteral("x"));
    p.setString(QStringLiteral("convBackfillDone_autre"), QStringLiteral("garde"));
    LogRecorder logs;

    revoke(QDateTime::currentMSecsSinceEpoch() + 2000, QStringLiteral("mot_de_passe"));
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));
    ASSERT_TRUE(waitUntil([&] { return !oublies.isEmpty(); }));
    EXPECT_EQ(oublies, QStringList{admin_.tenantId});
    EXPECT_EQ(c().error(), AuthController::messageDeFermeture(QStringLiteral("mot_de_passe")));
    EXPECT_EQ(*c().error(),
              QStringLiteral("Votre mot de passe a été changé par un administrateur. Connectez-vous avec le nouveau."));
    EXPECT_TRUE(logs.contains(QStringLiteral("[AUTH] session fermée à distance (mot_de_passe)")));
    EXPECT_FALSE(backend_->auth().currentUser().has_value());
    EXPECT_FALSE(p.contains(QStringLiteral("auth_uid")));
    EXPECT_FALSE(storedSecret().has_value());
    for (const char *prefix : {"convBackfillDone_", "convBackfillAt_", "convBackfillCursor_"})
        EXPECT_FALSE(p.contains(QString::fromLatin1(prefix) + admin_.tenantId)) << prefix;
    EXPECT_EQ(p.getString(QStringLiteral("convBackfillDone_autre")), QStringLiteral("garde"));
}

TEST_F(SessionWatchTest, FailedLocalWipeStillEndsSignedOutAndIsLogged)
{
    signInAdmin();
    setOublierDiscussionsLocales([](QString) -> QCoro::Task<void> {
        throw std::runtime_error("base verrouillée");
        co_return;
    });
    LogRecorder logs;
    revoke(QDateTime::currentMSecsSinceEpoch() + 2000, QStringLiteral("bizarre"));
    ASSERT_TRUE(waitUntil([&] { return !logs.withPrefix(QStringLiteral("[AUTH] effacement local incomplet")).isEmpty(); }));
    EXPECT_TRUE(logs.contains(QStringLiteral("[AUTH] effacement local incomplet : base verrouillée")));
    EXPECT_EQ(c().status(), AuthStatus::signedOut);
    EXPECT_EQ(c().error(), QStringLiteral("Ce compte a été déconnecté de tous ses appareils. Reconnectez-vous."));
}

TEST_F(SessionWatchTest, RevocationOlderThanAFreshSignInIsAcknowledgedNotObeyed)
{
    const qint64 avant = QDateTime::currentMSecsSinceEpoch() - 60000;
    revoke(avant, QStringLiteral("deconnexion"));
    signInAdmin();
    ASSERT_TRUE(waitUntil([&] { return acknowledged() == avant; }));
    pumpEvents(150);
    EXPECT_TRUE(signedInAs(admin_.uid));
}

TEST_F(SessionWatchTest, RevocationIsComparedWithTheAuthenticationTimeOfARestoredSession)
{
    // Signed in before this controller was created: not a fresh sign-in.
    await(backend_->auth().signInWithEmailAndPassword(kAdminEmail, kPassword));
    const qint64 authMs = await(backend_->auth().getIdToken(false)).authTime.toMSecsSinceEpoch();
    revoke(authMs - 10000, QStringLiteral("deconnexion"));
    makeController();
    ASSERT_TRUE(waitUntil([&] { return signedInAs(admin_.uid) && c().user()->canRegisterSale(); }));
    ASSERT_TRUE(waitUntil([&] { return acknowledged() == authMs - 10000; }));
    pumpEvents(100);
    EXPECT_TRUE(signedInAs(admin_.uid));

    // A revocation not older than this session's authentication is obeyed.
    revoke(authMs + 1, QStringLiteral("email"));
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut && c().error(); }));
    EXPECT_EQ(c().error(), QStringLiteral("L'adresse de connexion de ce compte a été changée par un administrateur. "
                                          "Connectez-vous avec la nouvelle adresse."));
}

TEST_F(SessionWatchTest, AfterAForcedCloseANewSignInIsNotClosedByTheOldRevocation)
{
    signInAdmin();
    revoke(QDateTime::currentMSecsSinceEpoch() + 1000, QStringLiteral("deconnexion"));
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut && c().error(); }));
    // A new sign-in a little later: its authentication time is after "a"
    // only by chance of the clock, so it must be the fresh sign-in that saves it.
    await(c().signIn(kAdminEmail, kPassword));
    ASSERT_TRUE(waitUntil([&] { return signedInAs(admin_.uid) && c().user()->canRegisterSale(); }));
    ASSERT_TRUE(waitUntil([&] { return acknowledged() > 0; }));
    pumpEvents(150);
    EXPECT_TRUE(signedInAs(admin_.uid));

    // The fresh sign-in is over: a new revocation is obeyed, not acknowledged.
    const qint64 nouvelle = QDateTime::currentMSecsSinceEpoch() + 2000;
    revoke(nouvelle, QStringLiteral("desactive"));
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut && c().error(); }));
    EXPECT_EQ(c().error(), AuthController::messageDeFermeture(QStringLiteral("desactive")));
    EXPECT_LT(acknowledged(), nouvelle);
}

TEST_F(SessionWatchTest, ClosingMyOtherSessionsDoesNotCloseThisDevice)
{
    makeController();
    EXPECT_EQ(await(c().fermerMesAutresSessions()), QStringLiteral("Non connecté."));
    signInAdmin();
    EXPECT_FALSE(await(c().fermerMesAutresSessions()).has_value());
    const std::optional<Document> doc = serverGet(membre());
    ASSERT_TRUE(doc);
    const Value *a = doc->field(FieldPath::parse(QStringLiteral("sessionsRevoquees.a")).take());
    ASSERT_TRUE(a && a->type() == ValueType::Timestamp);
    EXPECT_EQ(acknowledged(), a->toTimestamp().toMillis());
    EXPECT_EQ(doc->field(FieldPath::parse(QStringLiteral("sessionsRevoquees.motif")).take())->toString(),
              QStringLiteral("deconnexion"));
    pumpEvents(200);
    EXPECT_TRUE(signedInAs(admin_.uid));

    backend_->link().setState(NetworkLink::State::Offline);
    EXPECT_EQ(await(c().fermerMesAutresSessions()), AuthController::kMessageServeurInjoignable);
}

TEST_F(SessionWatchTest, DeletedDocumentClosesTheSession)
{
    signInAdmin();
    QList<WriteOp> ops;
    ops.append(WriteOp::remove(ResourcePath::parse(membre()).take()));
    await(backend_->documentServer().adminCommit(ops));
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut && c().error(); }));
    EXPECT_EQ(c().error(), QStringLiteral("Ce compte n'existe plus."));
}

TEST_F(SessionWatchTest, MissingDocumentAtFirstGivesADefaultRecordUntilItExists)
{
    auto uid = backend_->authServer().createUser(QStringLiteral("tech@exemple.cd"), QStringLiteral("motdepasse1"));
    ASSERT_TRUE(uid.ok());
    ASSERT_TRUE(backend_->authServer()
                    .setCustomClaims(*uid, QVariantMap{{QStringLiteral("tenantId"), admin_.tenantId},
                                                       {QStringLiteral("role"), QStringLiteral("technicien")}})
                    .ok());
    makeController();
    signInAndWait(QStringLiteral("tech@exemple.cd"), QStringLiteral("motdepasse1"), *uid);
    pumpEvents(150);
    EXPECT_TRUE(signedInAs(*uid));
    EXPECT_EQ(c().user()->role(), QStringLiteral("technicien"));
    EXPECT_FALSE(c().user()->canHr());

    QList<WriteOp> ops;
    ops.append(WriteOp::set(ResourcePath::parse(memberPath(admin_.tenantId, *uid)).take(),
                            Map{{QStringLiteral("canHr"), Value(true)}, {QStringLiteral("role"), Value("technicien")}}));
    await(backend_->documentServer().adminCommit(ops));
    ASSERT_TRUE(waitUntil([&] { return c().user() && c().user()->canHr(); }));
    EXPECT_EQ(c().user()->tenantId(), admin_.tenantId);
}

TEST_F(SessionWatchTest, BookkeepingChangesDoNotRebuildTheUser)
{
    signInAdmin();
    AuthStateRecorder etats(c());
    serverUpdate(membre(), Map{{QStringLiteral("lastSeenAt"), Value(Timestamp::now())},
                               {QStringLiteral("fcmTokens"), Value(Array{Value("jeton-push")})}});
    pumpEvents(250);
    EXPECT_EQ(etats.count(), 0);

    ASSERT_FALSE(c().user()->canAiStudio());
    serverUpdate(membre(), Map{{QStringLiteral("canAiStudio"), Value(true)}, {QStringLiteral("displayName"), Value(" Béa ")}});
    ASSERT_TRUE(waitUntil([&] { return c().user()->canAiStudio(); }));
    EXPECT_EQ(c().user()->displayName(), QStringLiteral("Béa"));
    EXPECT_GE(etats.count(), 1);
}

TEST(SessionRules, UsefulPartLeavesBookkeepingOutAndFlattensListsAndMaps)
{
    const QVariantMap a{{QStringLiteral("role"), QStringLiteral("agent")},
                        {QStringLiteral("tabs"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
                        {QStringLiteral("prefs"), QVariantMap{{QStringLiteral("x"), 1}}},
                        {QStringLiteral("lastSeenAt"), QDateTime::currentDateTimeUtc()},
                        {QStringLiteral("vuLe"), QDateTime::currentDateTimeUtc()},
                        {QStringLiteral("fcmToken"), QStringLiteral("t")}};
    const QVariantMap utile = AuthController::partUtile(a);
    EXPECT_EQ(utile.value(QStringLiteral("tabs")).toString(), QStringLiteral("a|b"));
    EXPECT_EQ(utile.value(QStringLiteral("prefs")).toString(), QStringLiteral("x=1"));
    EXPECT_EQ(utile.size(), 3);
    QVariantMap b = a;
    b.insert(QStringLiteral("lastSeenAt"), QDateTime::currentDateTimeUtc().addSecs(60));
    b.insert(QStringLiteral("pushTokens"), QVariantList{QStringLiteral("p")});
    EXPECT_EQ(AuthController::partUtile(b), utile);
}

TEST_F(SessionWatchTest, RoleChangeFollowsTheTokenClaimNotTheWorkspaceDocument)
{
    signInAdmin();
    // The workspace document alone does not change the role: the claim wins.
    serverUpdate(membre(), Map{{QStringLiteral("role"), Value("agent")}});
    pumpEvents(300);
    EXPECT_EQ(c().user()->role(), QStringLiteral("tenant_admin"));

    // The claim changes, then the document: the role check takes the claim.
    ASSERT_TRUE(backend_->authServer()
                    .setCustomClaims(admin_.uid, QVariantMap{{QStringLiteral("tenantId"), admin_.tenantId},
                                                             {QStringLiteral("role"), QStringLiteral("comptable")}})
                    .ok());
    serverUpdate(membre(), Map{{QStringLiteral("role"), Value("comptable")}});
    ASSERT_TRUE(waitUntil([&] { return c().user()->role() == QStringLiteral("comptable"); }));
    EXPECT_EQ(c().user()->tenantId(), admin_.tenantId);
    EXPECT_EQ(Preferences::instance().getString(QStringLiteral("auth_role")), QStringLiteral("comptable"));
    EXPECT_TRUE(signedInAs(admin_.uid));
}

TEST(SessionRules, DeadSessionRule)
{
    struct Cas
    {
        bool auth;
        qint64 depuis;
        int refus;
        bool user;
        bool morte;
    };
    const Cas cas[] = {
        {false, 25000, 8, true, true},  {false, 24999, 8, true, false}, {false, 25000, 7, true, false},
        {true, 60000, 20, true, false}, {false, 60000, 20, false, false},
    };
    for (const Cas &k : cas)
        EXPECT_EQ(AuthController::sessionMorte(k.auth, k.depuis, k.refus, k.user), k.morte)
            << k.auth << " " << k.depuis << " " << k.refus << " " << k.user;
}

class DeadSessionTest : public SessionTest
{
};

TEST_F(DeadSessionTest, RefusalsEndACachedSessionOnlyAfter25SecondsAndEightRefusals)
{
    Preferences &p = Preferences::instance();
    p.setString(QStringLiteral("auth_uid"), QStringLiteral("u1"));
    p.setString(QStringLiteral("auth_tenant"), QStringLiteral("t1"));
    qint64 horloge = 1'000'000;
    AuthTimings t = fastTimings();
    t.nowMs = [&horloge] { return horloge; };
    makeController(t);
    ASSERT_EQ(c().status(), AuthStatus::signedIn);
    const SurRefusServeur &crochet = surRefusServeur();
    ASSERT_TRUE(crochet);

    LogRecorder logs;
    for (int i = 0; i < 20; ++i) {
        await(crochet());
        horloge += 1000; // 20 refusals within 20 s
    }
    EXPECT_EQ(c().status(), AuthStatus::signedIn);
    horloge = 1'000'000 + 25000;
    await(crochet());
    EXPECT_EQ(c().status(), AuthStatus::signedOut);
    EXPECT_EQ(c().error(), AuthController::kMessageSessionExpiree);
    EXPECT_TRUE(logs.contains(QStringLiteral("[AUTH] session morte : le serveur refuse depuis 21 tentatives et Firebase "
                                             "Auth n'a aucun compte — retour à l'écran de connexion")));
    ASSERT_TRUE(waitUntil([&] { return !p.contains(QStringLiteral("auth_uid")); }));
}

TEST_F(SessionWatchTest, RefusalsOfAConfirmedSessionRenewTheTokenOnceAndNeverEndIt)
{
    qint64 horloge = 1'000'000;
    AuthTimings t = fastTimings();
    t.nowMs = [&horloge] { return horloge; };
    makeController(t);
    signInAndWait(kAdminEmail, kPassword, admin_.uid);
    int renouvellements = 0;
    QObject::connect(&backend_->auth(), &Auth::idTokenChanged, &c(), [&renouvellements] { ++renouvellements; });
    const SurRefusServeur &crochet = surRefusServeur();
    // Three refused reads at once share one renewal.
    auto a = crochet();
    auto b = crochet();
    await(crochet());
    await(std::move(a));
    await(std::move(b));
    EXPECT_EQ(renouvellements, 1);
    // Within 5 s of the last one, no renewal.
    horloge += 4000;
    await(crochet());
    EXPECT_EQ(renouvellements, 1);
    horloge += 30000;
    for (int i = 0; i < 10; ++i)
        await(crochet());
    EXPECT_EQ(renouvellements, 2);
    EXPECT_TRUE(signedInAs(admin_.uid));
}

TEST_F(SessionWatchTest, RenewalOfADisabledAccountForcesTheClose)
{
    signInAdmin();
    ASSERT_TRUE(backend_->authServer().disableUser(admin_.uid, true).ok());
    await(surRefusServeur()());
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut && c().error(); }));
    EXPECT_EQ(c().error(), QStringLiteral("L'accès de ce compte a été retiré par l'administrateur de votre entreprise."));
}

TEST_F(SessionWatchTest, CachedSessionResumesWithoutPasswordThroughTheDeviceSession)
{
    signInAdmin();
    ASSERT_TRUE(waitUntil([&] { return SessionAppareil::estOuvert(admin_.uid); }));
    const std::optional<QString> secret = storedSecret();
    ASSERT_TRUE(secret);
    LogRecorder logs;

    // The sign-in service loses its user; the cached session stays and resumes.
    await(backend_->auth().signOut());
    EXPECT_TRUE(signedInAs(admin_.uid));
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral(
                                           "[AUTH] session reprise sans mot de passe (jeton d'appareil)")); }));
    ASSERT_TRUE(waitUntil([&] { return c().sessionConfirmee(); }));
    EXPECT_EQ(backend_->auth().currentUser()->uid, admin_.uid);
    EXPECT_TRUE(signedInAs(admin_.uid));
    EXPECT_FALSE(c().error().has_value());
    EXPECT_EQ(storedSecret(), secret);
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(*secret));
}

TEST_F(SessionWatchTest, RefusedResumeForgetsTheSecretAndLeavesTheCachedSession)
{
    signInAdmin();
    ASSERT_TRUE(waitUntil([&] { return SessionAppareil::estOuvert(admin_.uid); }));
    // A revocation written after the device session opened: its secret may no
    // longer buy a session. The session itself acknowledges it first.
    await(c().fermerMesAutresSessions());
    const QString appareil = Preferences::instance().getString(QStringLiteral("session_appareil_id"));
    LogRecorder logs;
    await(backend_->auth().signOut());
    ASSERT_TRUE(waitUntil([&] { return !logs.withPrefix(QStringLiteral("[SESSION] reprise refusée : ")).isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !storedSecret().has_value(); }));
    EXPECT_FALSE(Preferences::instance().contains(QStringLiteral("session_appareil_uid")));
    EXPECT_EQ(Preferences::instance().getString(QStringLiteral("session_appareil_id")), appareil);
    EXPECT_FALSE(backend_->auth().currentUser().has_value());
    EXPECT_TRUE(signedInAs(admin_.uid));
    EXPECT_FALSE(c().sessionConfirmee());
}

// --- sessions opened as another user ---------------------------------------

class BorrowedSessionTest : public SessionWatchTest
{
protected:
    void SetUp() override
    {
        SessionWatchTest::SetUp();
        // The admin's workspace is the house one, and the admin its operator.
        house_ = std::make_unique<HouseScope>(admin_.tenantId);
        setRole(admin_.uid, admin_.tenantId, QStringLiteral("super_admin"));
        client_ = provision(QStringLiteral("Client SARL"), QStringLiteral("client@exemple.cd"), kPassword);
    }
    void TearDown() override
    {
        SessionWatchTest::TearDown();
        house_.reset();
    }

    void setRole(const QString &uid, const QString &tenantId, const QString &role)
    {
        ASSERT_TRUE(backend_->authServer()
                        .setCustomClaims(uid, QVariantMap{{QStringLiteral("tenantId"), tenantId},
                                                          {QStringLiteral("role"), role}})
                        .ok());
        serverUpdate(memberPath(tenantId, uid), Map{{QStringLiteral("role"), Value(role)}});
        serverUpdate(QStringLiteral("users/") + uid, Map{{QStringLiteral("role"), Value(role)}});
    }

    std::unique_ptr<HouseScope> house_;
    ProvisionResult client_;
};

TEST_F(BorrowedSessionTest, OperatorSignsInAsAnotherUserAndComesBack)
{
    makeController();
    signInAndWait(kAdminEmail, kPassword, admin_.uid);
    ASSERT_EQ(c().user()->role(), QStringLiteral("super_admin"));
    EXPECT_EQ(await(c().revenirAMonCompte()), QStringLiteral("Cette session n'a pas été ouverte « en tant que »."));
    int retours = 0;
    QObject::connect(&c(), &AuthController::retourPremierePage, [&retours] { ++retours; });

    EXPECT_FALSE(await(c().seConnecterEnTantQue(QStringLiteral("  client@exemple.cd "))).has_value());
    ASSERT_TRUE(waitUntil([&] { return signedInAs(client_.uid) && c().enEmprunt(); }));
    EXPECT_EQ(c().user()->tenantId(), client_.tenantId);
    EXPECT_EQ(retours, 1);
    EXPECT_EQ(Preferences::instance().getString(QStringLiteral("auth_uid")), client_.uid);
    EXPECT_EQ(await(backend_->auth().getIdToken(false)).claims.value(QStringLiteral("connexionPar")).toString(),
              admin_.uid);

    EXPECT_FALSE(await(c().revenirAMonCompte()).has_value());
    ASSERT_TRUE(waitUntil([&] { return signedInAs(admin_.uid) && !c().enEmprunt(); }));
    EXPECT_EQ(c().user()->role(), QStringLiteral("super_admin"));
    EXPECT_EQ(retours, 2);
}

TEST_F(BorrowedSessionTest, NonOperatorsAreRefused)
{
    // A workspace administrator: refused before any call.
    makeController();
    signInAndWait(QStringLiteral("client@exemple.cd"), kPassword, client_.uid);
    EXPECT_EQ(await(c().seConnecterEnTantQue(kAdminEmail)),
              QStringLiteral("Réservé au super administrateur, depuis son propre compte."));
    await(c().signOut());

    // A super administrator outside the house workspace: the server refuses.
    setRole(client_.uid, client_.tenantId, QStringLiteral("super_admin"));
    signInAndWait(QStringLiteral("client@exemple.cd"), kPassword, client_.uid);
    ASSERT_EQ(c().user()->role(), QStringLiteral("super_admin"));
    EXPECT_EQ(await(c().seConnecterEnTantQue(kAdminEmail)),
              QStringLiteral("Réservé au super administrateur de l'espace opérateur."));
    EXPECT_TRUE(signedInAs(client_.uid));
    EXPECT_FALSE(c().enEmprunt());
}

TEST_F(BorrowedSessionTest, ASecondBorrowedSessionIsRefusedAndAFailedSwitchAsksForThePassword)
{
    setRole(client_.uid, client_.tenantId, QStringLiteral("super_admin"));
    makeController();
    signInAndWait(kAdminEmail, kPassword, admin_.uid);
    EXPECT_FALSE(await(c().seConnecterEnTantQue(QStringLiteral("client@exemple.cd"))).has_value());
    ASSERT_TRUE(waitUntil([&] { return signedInAs(client_.uid) && c().enEmprunt(); }));
    ASSERT_EQ(c().user()->role(), QStringLiteral("super_admin"));
    EXPECT_EQ(await(c().seConnecterEnTantQue(kAdminEmail)),
              QStringLiteral("Réservé au super administrateur, depuis son propre compte."));

    // The operator's account is disabled meanwhile: the way back is refused
    // by the server with its own message, and the borrowed session stays.
    ASSERT_TRUE(backend_->authServer().disableUser(admin_.uid, true).ok());
    EXPECT_EQ(await(c().revenirAMonCompte()), QStringLiteral("Le compte d'origine n'a plus ce droit."));
    EXPECT_TRUE(signedInAs(client_.uid));
}

TEST_F(BorrowedSessionTest, UnknownAddressGivesTheServerMessage)
{
    makeController();
    signInAndWait(kAdminEmail, kPassword, admin_.uid);
    EXPECT_EQ(await(c().seConnecterEnTantQue(QStringLiteral("absent@exemple.cd"))),
              QStringLiteral("Aucun compte ne correspond à cette adresse."));
    EXPECT_TRUE(signedInAs(admin_.uid));
    backend_->link().setState(NetworkLink::State::Offline);
    EXPECT_EQ(await(c().seConnecterEnTantQue(QStringLiteral("client@exemple.cd"))),
              QStringLiteral("Réseau indisponible. Vérifiez votre connexion."));
}

} // namespace
