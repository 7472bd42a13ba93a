#include "platform/auth/auth_test_fixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace kovra::test {
namespace {

using backend::AuthUser;
using backend::EmbeddedAuth;
using backend::EmbeddedAuthServer;

struct SignalCounter
{
    int userChanged = 0;
    int idTokenChanged = 0;
};

class EmbeddedAuthTest : public AuthTest
{
protected:
    void SetUp() override
    {
        AuthTest::SetUp();
        watch(auth_.get());
    }

    void watch(EmbeddedAuth *auth)
    {
        counts_ = {};
        QObject::connect(auth, &backend::Auth::userChanged, auth, [this] { ++counts_.userChanged; });
        QObject::connect(auth, &backend::Auth::idTokenChanged, auth, [this] { ++counts_.idTokenChanged; });
    }

    QStringList storedClientUids() const { return queryColumn(clientPath(), "SELECT uid FROM auth_session"); }

    QString clientSecretName()
    {
        auto probe = backend::EmbeddedAuth::open(*server_, clientOptions());
        return probe ? (*probe)->secretName() : QString();
    }
    QJsonObject keptTokens()
    {
        const auto kept = await(secrets_.read(clientSecretName()));
        return kept ? QJsonDocument::fromJson(kept->toUtf8()).object() : QJsonObject();
    }
    QString keptRefreshToken() { return keptTokens().value(QStringLiteral("refresh")).toString(); }
    QString keptIdToken() { return keptTokens().value(QStringLiteral("id")).toString(); }

    SignalCounter counts_;
};

TEST_F(EmbeddedAuthTest, SignInCompletesLaterAndSetsTheCurrentUser)
{
    const QString uid = createUser(QStringLiteral("claire@kovra.test"), QString::fromLatin1(kPassword),
                                   QStringLiteral("Claire Nguyen"));
    auto task = auth_->signInWithEmailAndPassword(QStringLiteral(" Claire@Kovra.test"), QString::fromLatin1(kPassword));
    // Nothing has happened yet: the answer comes on a later turn of the event loop.
    EXPECT_FALSE(auth_->currentUser().has_value());
    EXPECT_EQ(counts_.userChanged, 0);

    const AuthUser user = await(std::move(task));
    const AuthUser expected{uid, QStringLiteral("claire@kovra.test"), QStringLiteral("Claire Nguyen"), false};
    EXPECT_EQ(user, expected);
    EXPECT_EQ(auth_->currentUser(), expected);
    EXPECT_EQ(counts_.userChanged, 1);
    EXPECT_EQ(counts_.idTokenChanged, 1);
    EXPECT_EQ(storedClientUids(), QStringList{uid});

    const auto token = await(auth_->getIdToken());
    EXPECT_EQ(token.claims.value(QStringLiteral("sub")), uid);
    EXPECT_EQ(token.authTime, clock_.now());
    EXPECT_EQ(token.issuedAt, clock_.now());
    EXPECT_EQ(token.expiresAt, clock_.now().addSecs(3600));
    EXPECT_TRUE(server_->verifyIdToken(token.token));
}

TEST_F(EmbeddedAuthTest, SignInErrorsLeaveNoUser)
{
    const QString disabledUid = createUser(QStringLiteral("bloque@kovra.test"));
    ASSERT_TRUE(server_->disableUser(disabledUid, true));
    createUser(QStringLiteral("normal@kovra.test"));
    struct Case
    {
        const char *email;
        const char *password;
        const char *code;
    };
    const Case cases[] = {
        {"pas-une-adresse", kPassword, "invalid-email"},      {"", kPassword, "invalid-email"},
        {"personne@kovra.test", kPassword, "user-not-found"}, {"normal@kovra.test", "mauvais-mot", "wrong-password"},
        {"normal@kovra.test", "", "wrong-password"},          {"bloque@kovra.test", kPassword, "user-disabled"},
    };
    for (const Case &c : cases) {
        const auto error =
            errorOf(auth_->signInWithEmailAndPassword(QString::fromUtf8(c.email), QString::fromUtf8(c.password)));
        EXPECT_EQ(error.code, QLatin1String(c.code)) << c.email;
        EXPECT_EQ(error.domain, backend::ErrorDomain::Auth);
        EXPECT_FALSE(auth_->currentUser().has_value());
    }
    EXPECT_EQ(counts_.userChanged, 0);
    EXPECT_TRUE(storedClientUids().isEmpty());
}

TEST_F(EmbeddedAuthTest, TenFailuresWithinFifteenMinutesBlockTheEmail)
{
    createUser(QStringLiteral("cible@kovra.test"));
    createUser(QStringLiteral("voisin@kovra.test"));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(errorOf(auth_->signInWithEmailAndPassword(QStringLiteral("cible@kovra.test"),
                                                            QStringLiteral("essai-%1").arg(i)))
                      .code,
                  QStringLiteral("wrong-password"));
        clock_.advanceSecs(60);
    }
    // Even the right password is refused now, for this address only.
    EXPECT_EQ(
        errorOf(auth_->signInWithEmailAndPassword(QStringLiteral("cible@kovra.test"), QString::fromLatin1(kPassword)))
            .code,
        QStringLiteral("too-many-requests"));
    EXPECT_EQ(signIn(QStringLiteral("voisin@kovra.test")).email, QStringLiteral("voisin@kovra.test"));
    // The first failure leaves the 15-minute window: one attempt is free again.
    clock_.advanceSecs(15 * 60 - 10 * 60 + 1);
    EXPECT_EQ(signIn(QStringLiteral("cible@kovra.test")).email, QStringLiteral("cible@kovra.test"));
}

TEST_F(EmbeddedAuthTest, UnknownAddressesCountAsFailures)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(errorOf(auth_->signInWithEmailAndPassword(QStringLiteral("inconnu@kovra.test"),
                                                            QString::fromLatin1(kPassword)))
                      .code,
                  QStringLiteral("user-not-found"));
    EXPECT_EQ(
        errorOf(auth_->signInWithEmailAndPassword(QStringLiteral("inconnu@kovra.test"), QString::fromLatin1(kPassword)))
            .code,
        QStringLiteral("too-many-requests"));
}

TEST_F(EmbeddedAuthTest, CachedTokenIsReusedUntilFiveMinutesBeforeExpiry)
{
    createUser(QStringLiteral("cache@kovra.test"));
    signIn(QStringLiteral("cache@kovra.test"));
    const auto first = await(auth_->getIdToken());
    clock_.advanceSecs(3600 - 5 * 60 - 1);
    const auto stillCached = await(auth_->getIdToken());
    EXPECT_EQ(stillCached.token, first.token);
    EXPECT_EQ(counts_.idTokenChanged, 1);

    clock_.advanceSecs(1);
    const auto renewed = await(auth_->getIdToken());
    EXPECT_NE(renewed.token, first.token);
    EXPECT_EQ(renewed.issuedAt, clock_.now());
    EXPECT_EQ(renewed.authTime, first.authTime) << "a refresh is not a new sign-in";
    EXPECT_EQ(counts_.idTokenChanged, 2);

    clock_.advanceSecs(1);
    const auto forced = await(auth_->getIdToken(true));
    EXPECT_NE(forced.token, renewed.token);
    EXPECT_EQ(counts_.idTokenChanged, 3);
}

TEST_F(EmbeddedAuthTest, ClaimChangesAppearAfterAForcedRefreshOnly)
{
    const QString uid = createUser(QStringLiteral("role@kovra.test"));
    signIn(QStringLiteral("role@kovra.test"));
    ASSERT_TRUE(server_->setCustomClaims(
        uid, {{QStringLiteral("tenantId"), QStringLiteral("t7")}, {QStringLiteral("role"), QStringLiteral("gerant")}}));
    const auto cached = await(auth_->getIdToken());
    EXPECT_FALSE(cached.claims.contains(QStringLiteral("role")));
    EXPECT_FALSE(cached.claims.contains(QStringLiteral("tenantId")));

    const auto refreshed = await(auth_->getIdToken(true));
    EXPECT_EQ(refreshed.claims.value(QStringLiteral("role")), QStringLiteral("gerant"));
    EXPECT_EQ(refreshed.claims.value(QStringLiteral("tenantId")), QStringLiteral("t7"));
    EXPECT_EQ(server_->verifyIdToken(refreshed.token)->claims.value(QStringLiteral("role")), QStringLiteral("gerant"));
}

TEST_F(EmbeddedAuthTest, AccountChangesEndTheSessionOnRefresh)
{
    struct Case
    {
        const char *name;
        std::function<void(EmbeddedAuthServer &, const QString &uid)> change;
        const char *code;
    };
    const Case cases[] = {
        {"disabled", [](EmbeddedAuthServer &s, const QString &uid) { ASSERT_TRUE(s.disableUser(uid, true)); },
         "user-disabled"},
        {"deleted", [](EmbeddedAuthServer &s, const QString &uid) { ASSERT_TRUE(s.deleteUser(uid)); },
         "user-not-found"},
        {"revoked", [](EmbeddedAuthServer &s, const QString &uid) { ASSERT_TRUE(s.revokeRefreshTokens(uid)); },
         "user-token-expired"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString email = QStringLiteral("fin%1@kovra.test").arg(n++);
        const QString uid = createUser(email);
        signIn(email);
        counts_ = {};
        c.change(*server_, uid);

        // The cached token is still handed out: nothing asked the server yet.
        EXPECT_TRUE(await(auth_->getIdToken()).claims.value(QStringLiteral("sub")) == uid) << c.name;
        EXPECT_EQ(errorOf(auth_->getIdToken(true)).code, QLatin1String(c.code)) << c.name;
        EXPECT_FALSE(auth_->currentUser().has_value()) << c.name;
        EXPECT_EQ(counts_.userChanged, 1) << c.name;
        EXPECT_TRUE(storedClientUids().isEmpty()) << c.name;
        EXPECT_EQ(errorOf(auth_->getIdToken()).code, QStringLiteral("no-current-user")) << c.name;
    }
}

TEST_F(EmbeddedAuthTest, CustomTokenRoundTrip)
{
    const QString uid = createUser(QStringLiteral("employe@kovra.test"));
    ASSERT_TRUE(server_->setCustomClaims(uid, {{QStringLiteral("role"), QStringLiteral("vendeur")}}));
    const QString custom =
        *server_->mintCustomToken(uid, {{QStringLiteral("connexionPar"), QStringLiteral("admin-1")}});

    const AuthUser user = await(auth_->signInWithCustomToken(custom));
    EXPECT_EQ(user.uid, uid);
    EXPECT_EQ(user.email, QStringLiteral("employe@kovra.test"));
    EXPECT_EQ(auth_->currentUser(), user);
    EXPECT_EQ(counts_.userChanged, 1);
    for (bool force : {false, true}) {
        const auto token = await(auth_->getIdToken(force));
        EXPECT_EQ(token.claims.value(QStringLiteral("connexionPar")), QStringLiteral("admin-1")) << force;
        EXPECT_EQ(token.claims.value(QStringLiteral("role")), QStringLiteral("vendeur")) << force;
    }

    QString tampered = custom;
    const qsizetype middle = custom.indexOf(QLatin1Char('.')) + 5;
    tampered[middle] = tampered.at(middle) == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
    EXPECT_EQ(errorOf(auth_->signInWithCustomToken(tampered)).code, QStringLiteral("invalid-custom-token"));
    EXPECT_EQ(auth_->currentUser(), user) << "a failed sign-in keeps the session";
}

TEST_F(EmbeddedAuthTest, SessionSurvivesANewClientOnTheSameFiles)
{
    const QString uid = createUser(QStringLiteral("reste@kovra.test"));
    const AuthUser user = signIn(QStringLiteral("reste@kovra.test"));
    const auto token = await(auth_->getIdToken());
    auth_.reset();

    auth_ = openClient();
    ASSERT_TRUE(auth_);
    EXPECT_EQ(auth_->currentUser(), user);
    online_ = false;
    EXPECT_EQ(await(auth_->getIdToken()).token, token.token) << "the last token is kept too";
    online_ = true;
    clock_.advanceSecs(30);
    const auto refreshed = await(auth_->getIdToken(true));
    EXPECT_NE(refreshed.token, token.token);
    EXPECT_EQ(refreshed.claims.value(QStringLiteral("sub")), uid);

    // The client holds the secret; the server only its digest.
    const QString secret = keptRefreshToken().section(QLatin1Char('.'), 1);
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_FALSE(fileBytes(serverPath()).contains(secret.toUtf8()));
    EXPECT_EQ(queryBlob(serverPath(), "SELECT secret_hash FROM refresh_sessions"),
              QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256));

    await(auth_->signOut());
    EXPECT_EQ(secrets_.size(), 0) << "signing out forgets the tokens";
    auth_.reset();
    auth_ = openClient();
    EXPECT_FALSE(auth_->currentUser().has_value());
}

TEST_F(EmbeddedAuthTest, TokensAreKeptInTheSecretStoreNeverInTheFile)
{
    createUser(QStringLiteral("coffre@kovra.test"));
    signIn(QStringLiteral("coffre@kovra.test"));
    const QString idToken = await(auth_->getIdToken()).token;
    const QString refreshToken = keptRefreshToken();
    ASSERT_FALSE(refreshToken.isEmpty());
    EXPECT_EQ(keptIdToken(), idToken);

    const QByteArray file = fileBytes(clientPath());
    EXPECT_FALSE(file.contains(refreshToken.section(QLatin1Char('.'), 1).toUtf8()));
    EXPECT_FALSE(file.contains(idToken.section(QLatin1Char('.'), 2).toUtf8()));
    EXPECT_EQ(queryColumn(clientPath(), "SELECT refresh_token || '|' || ifnull(id_token, '') FROM auth_session"),
              QStringList{QStringLiteral("|")});
}

TEST_F(EmbeddedAuthTest, TokensLeftInTheFileMoveToTheStoreWithoutSigningOut)
{
    const QString uid = createUser(QStringLiteral("ancien@kovra.test"));
    const AuthUser user = signIn(QStringLiteral("ancien@kovra.test"));
    const QString idToken = await(auth_->getIdToken()).token;
    const QString refreshToken = keptRefreshToken();
    auth_.reset();
    // As an older version kept them: in the file, the store empty.
    const QByteArray update = QStringLiteral("UPDATE auth_session SET refresh_token = '%1', id_token = '%2'")
                                  .arg(refreshToken, idToken)
                                  .toUtf8();
    execSql(clientPath(), update.constData());
    await(secrets_.remove(clientSecretName()));
    ASSERT_EQ(secrets_.size(), 0);

    auth_ = openClient();
    ASSERT_TRUE(auth_);
    EXPECT_EQ(auth_->currentUser(), user) << "still signed in";
    EXPECT_EQ(keptRefreshToken(), refreshToken);
    EXPECT_EQ(keptIdToken(), idToken);
    EXPECT_EQ(queryColumn(clientPath(), "SELECT refresh_token || '|' || ifnull(id_token, '') FROM auth_session"),
              QStringList{QStringLiteral("|")});
    clock_.advanceSecs(30);
    EXPECT_EQ(await(auth_->getIdToken(true)).claims.value(QStringLiteral("sub")), uid) << "the moved token refreshes";

    auth_.reset();
    auth_ = openClient();
    EXPECT_EQ(auth_->currentUser(), user) << "and the next start finds it in the store";
}

TEST_F(EmbeddedAuthTest, WithoutASecretStoreTheSessionLastsTheRunOnly)
{
    createUser(QStringLiteral("sanscoffre@kovra.test"));
    auth_.reset();
    backend::EmbeddedAuth::Options options = clientOptions();
    options.secrets = nullptr;
    LogCapture logs;
    auth_ = openClientWith(options);
    const AuthUser user = signIn(QStringLiteral("sanscoffre@kovra.test"));
    EXPECT_EQ(auth_->currentUser(), user);
    const QString idToken = await(auth_->getIdToken()).token;
    EXPECT_FALSE(fileBytes(clientPath()).contains(idToken.section(QLatin1Char('.'), 2).toUtf8()));
    EXPECT_EQ(logs.lines().filter(QStringLiteral("Aucun stockage protégé")).size(), 1);

    auth_.reset();
    auth_ = openClientWith(options);
    EXPECT_FALSE(auth_->currentUser().has_value());
}

TEST_F(EmbeddedAuthTest, AStoreThatFailsForNowKeepsTheProfileForTheNextStart)
{
    createUser(QStringLiteral("verrou@kovra.test"));
    const AuthUser user = signIn(QStringLiteral("verrou@kovra.test"));
    auth_.reset();
    secrets_.setFailure(QStringLiteral("trousseau verrouillé"));
    auth_ = openClient();
    EXPECT_FALSE(auth_->currentUser().has_value());
    auth_.reset();
    secrets_.setFailure({});
    auth_ = openClient();
    EXPECT_EQ(auth_->currentUser(), user);
}

TEST_F(EmbeddedAuthTest, DamagedClientStoreStartsSignedOut)
{
    createUser(QStringLiteral("abime@kovra.test"));
    signIn(QStringLiteral("abime@kovra.test"));
    auth_.reset();
    await(secrets_.write(clientSecretName(),
                         QStringLiteral("{\"refresh\":\"%1\",\"id\":\"illisible\"}").arg(keptRefreshToken())));
    auth_ = openClient();
    ASSERT_TRUE(auth_->currentUser().has_value());
    // The unreadable token is dropped and fetched again.
    EXPECT_TRUE(server_->verifyIdToken(await(auth_->getIdToken()).token));

    auth_.reset();
    execSql(clientPath(), "UPDATE auth_session SET uid = ''");
    auth_ = openClient();
    EXPECT_FALSE(auth_->currentUser().has_value());
}

TEST_F(EmbeddedAuthTest, OfflineKeepsTheUserAndTheCachedTokenOnly)
{
    createUser(QStringLiteral("horsligne@kovra.test"));
    const AuthUser user = signIn(QStringLiteral("horsligne@kovra.test"));
    const auto token = await(auth_->getIdToken());
    online_ = false;

    EXPECT_EQ(auth_->currentUser(), user);
    EXPECT_EQ(await(auth_->getIdToken()).token, token.token);
    const QString network = QStringLiteral("network-request-failed");
    EXPECT_EQ(errorOf(auth_->getIdToken(true)).code, network);
    EXPECT_EQ(errorOf(auth_->signInWithEmailAndPassword(QStringLiteral("horsligne@kovra.test"),
                                                        QString::fromLatin1(kPassword)))
                  .code,
              network);
    EXPECT_EQ(errorOf(auth_->sendPasswordResetEmail(QStringLiteral("horsligne@kovra.test"))).code, network);
    EXPECT_EQ(errorOf(auth_->reauthenticateWithPassword(QString::fromLatin1(kPassword))).code, network);
    EXPECT_EQ(errorOf(auth_->updatePassword(QStringLiteral("autre-mot-de-passe"))).code, network);
    EXPECT_EQ(errorOf(auth_->updateDisplayName(QStringLiteral("Nom"))).code, network);

    clock_.advanceSecs(3600 - 5 * 60);
    EXPECT_EQ(errorOf(auth_->getIdToken()).code, network) << "a token about to expire needs the server";
    EXPECT_EQ(auth_->currentUser(), user) << "a network failure is not a sign-out";
    EXPECT_EQ(counts_.userChanged, 1);

    online_ = true;
    EXPECT_TRUE(server_->verifyIdToken(await(auth_->getIdToken()).token));
    EXPECT_TRUE(queryColumn(serverPath(), "SELECT COUNT(*) FROM password_resets") == QStringList{QStringLiteral("0")});
}

TEST_F(EmbeddedAuthTest, SignOutClearsTheSession)
{
    createUser(QStringLiteral("sortie@kovra.test"));
    signIn(QStringLiteral("sortie@kovra.test"));
    online_ = false;
    await(auth_->signOut());
    EXPECT_FALSE(auth_->currentUser().has_value());
    EXPECT_EQ(counts_.userChanged, 2);
    EXPECT_EQ(counts_.idTokenChanged, 2);
    EXPECT_TRUE(storedClientUids().isEmpty());
    EXPECT_EQ(errorOf(auth_->getIdToken()).code, QStringLiteral("no-current-user"));
    EXPECT_EQ(errorOf(auth_->updateDisplayName(QStringLiteral("x"))).code, QStringLiteral("no-current-user"));
    EXPECT_EQ(errorOf(auth_->reauthenticateWithPassword(QString::fromLatin1(kPassword))).code,
              QStringLiteral("no-current-user"));
    await(auth_->signOut());
    EXPECT_EQ(counts_.userChanged, 2) << "signing out twice changes nothing";
}

TEST_F(EmbeddedAuthTest, PasswordChangeNeedsARecentSignIn)
{
    const QString uid = createUser(QStringLiteral("change@kovra.test"));
    signIn(QStringLiteral("change@kovra.test"));
    const QString newPassword = QStringLiteral("Nouveau-Secret-9");

    EXPECT_EQ(errorOf(auth_->updatePassword(QStringLiteral("court"))).code, QStringLiteral("weak-password"));
    clock_.advanceSecs(5 * 60 + 1);
    EXPECT_EQ(errorOf(auth_->updatePassword(newPassword)).code, QStringLiteral("requires-recent-login"));

    EXPECT_EQ(errorOf(auth_->reauthenticateWithPassword(QStringLiteral("pas-le-bon"))).code,
              QStringLiteral("wrong-password"));
    EXPECT_EQ(errorOf(auth_->reauthenticateWithPassword(QString())).code, QStringLiteral("invalid-credential"));
    EXPECT_TRUE(auth_->currentUser().has_value()) << "a failed re-authentication keeps the session";
    await(auth_->reauthenticateWithPassword(QString::fromLatin1(kPassword)));
    EXPECT_EQ(await(auth_->getIdToken()).authTime, clock_.now()) << "re-authentication renews auth_time";

    // Another device signed in as the same user loses its session with the change.
    auto other = openClient(dir_.filePath(QStringLiteral("autre-appareil.sqlite")));
    await(other->signInWithEmailAndPassword(QStringLiteral("change@kovra.test"), QString::fromLatin1(kPassword)));

    clock_.advanceSecs(5 * 60);
    await(auth_->updatePassword(newPassword));
    EXPECT_TRUE(server_->verifyIdToken(await(auth_->getIdToken()).token)) << "this device keeps a valid token";
    EXPECT_EQ(errorOf(other->getIdToken(true)).code, QStringLiteral("user-token-expired"));
    EXPECT_FALSE(other->currentUser().has_value());

    EXPECT_EQ(
        errorOf(auth_->signInWithEmailAndPassword(QStringLiteral("change@kovra.test"), QString::fromLatin1(kPassword)))
            .code,
        QStringLiteral("wrong-password"));
    EXPECT_EQ(signIn(QStringLiteral("change@kovra.test"), newPassword).uid, uid);
}

TEST_F(EmbeddedAuthTest, DisplayNameChangeIsSavedAndAnnounced)
{
    const QString uid = createUser(QStringLiteral("nom@kovra.test"));
    signIn(QStringLiteral("nom@kovra.test"));
    await(auth_->updateDisplayName(QStringLiteral("Zoé Martin")));
    EXPECT_EQ(auth_->currentUser()->displayName, QStringLiteral("Zoé Martin"));
    EXPECT_EQ(counts_.userChanged, 2);
    EXPECT_EQ(server_->getUser(uid)->displayName, QStringLiteral("Zoé Martin"));
    auth_.reset();
    auth_ = openClient();
    EXPECT_EQ(auth_->currentUser()->displayName, QStringLiteral("Zoé Martin"));
}

TEST_F(EmbeddedAuthTest, PasswordResetRequestIsRecordedWithoutSecrets)
{
    const QString uid = createUser(QStringLiteral("reset@kovra.test"));
    LogCapture logs;
    await(auth_->sendPasswordResetEmail(QStringLiteral("reset@kovra.test")));
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("[AUTH] Demande de réinitialisation enregistrée")))
        << logs.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(queryColumn(serverPath(), "SELECT uid FROM password_resets"), QStringList{uid});
    const QByteArray digest = queryBlob(serverPath(), "SELECT code_hash FROM password_resets");
    EXPECT_EQ(digest.size(), 32);
    EXPECT_FALSE(fileBytes(serverPath()).contains(QByteArray(kPassword)));
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QString::fromLatin1(digest.toHex()))) << line.toStdString();

    EXPECT_EQ(errorOf(auth_->sendPasswordResetEmail(QStringLiteral("pas une adresse"))).code,
              QStringLiteral("invalid-email"));
    EXPECT_EQ(errorOf(auth_->sendPasswordResetEmail(QStringLiteral("absent@kovra.test"))).code,
              QStringLiteral("user-not-found"));
}

TEST_F(EmbeddedAuthTest, ClientDestroyedDuringACallEndsItAsCancelled)
{
    createUser(QStringLiteral("parti@kovra.test"));
    auto task = auth_->signInWithEmailAndPassword(QStringLiteral("parti@kovra.test"), QString::fromLatin1(kPassword));
    auth_.reset();
    EXPECT_EQ(errorOf(std::move(task)).code, QStringLiteral("cancelled"));
}

TEST_F(EmbeddedAuthTest, ClientStoreThatCannotBeOpenedIsAnError)
{
    EmbeddedAuth::Options options;
    options.storePath = dir_.filePath(QStringLiteral("absent/dossier/client.sqlite"));
    auto auth = EmbeddedAuth::open(*server_, options);
    ASSERT_FALSE(auth);
    EXPECT_EQ(auth.error().code, QStringLiteral("internal"));
    EXPECT_TRUE(auth.error().toString().startsWith(QStringLiteral("[firebase_auth/internal] ")));
}

} // namespace
} // namespace kovra::test
