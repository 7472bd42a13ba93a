#include "platform/backend/embedded/auth/auth_token.h"
#include "platform/backend/hosted/hosted_auth.h"
#include "platform/backend/hosted/hosted_rest.h"
#include "platform/hosted/hosted_peer.h"
#include "platform/secrets/secret_store.h"
#include "support/test_support.h"
#include "utils/log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <atomic>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using backend::AuthUser;
using backend::BackendError;
using backend::BackendException;
using backend::hosted::HostedAuth;
using backend::hosted::RestReply;

constexpr auto kPassword = "Motdepasse-7f3k";

class ManualClock
{
public:
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(ms_.load(), Qt::UTC); }
    void advanceSecs(qint64 secs) { ms_ += secs * 1000; }

private:
    std::atomic<qint64> ms_{QDateTime::currentMSecsSinceEpoch()};
};

class LogCapture
{
public:
    LogCapture()
    {
        token_ = log::addSink([this](const QString &line) {
            QMutexLocker lock(&mutex_);
            text_ += line + QLatin1Char('\n');
        });
    }
    ~LogCapture() { log::removeSink(token_); }
    QString text() const
    {
        QMutexLocker lock(&mutex_);
        return text_;
    }

private:
    mutable QMutex mutex_;
    QString text_;
    int token_ = 0;
};

template <typename T>
BackendError errorOf(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const BackendException &e) {
        return e.error();
    }
    ADD_FAILURE() << "the task succeeded";
    return {};
}

// An address where nothing listens: a port taken, then given back.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class HostedAuthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        peer_ = HostedPeer::shared(&why);
        ASSERT_NE(peer_, nullptr) << "sign-in emulator unavailable: " << why.toStdString();
        auth_ = openClient();
        watch(auth_.get());
    }

    HostedAuth::Options options()
    {
        HostedAuth::Options o;
        o.projectId = QString::fromLatin1(HostedPeer::kProjectId);
        o.apiKey = QStringLiteral("cle-de-test");
        o.identityUrl = peer_->identityUrl();
        o.secureTokenUrl = peer_->secureTokenUrl();
        o.secrets = &secrets_;
        o.clock = [this] { return clock_.now(); };
        return o;
    }

    std::unique_ptr<HostedAuth> openClient() { return openClientWith(options()); }
    std::unique_ptr<HostedAuth> openClientWith(HostedAuth::Options o)
    {
        auto auth = std::make_unique<HostedAuth>(std::move(o));
        await(auth->restoreSession());
        return auth;
    }

    void watch(HostedAuth *auth)
    {
        QObject::connect(auth, &backend::Auth::userChanged, auth, [this] { ++userChanged_; });
        QObject::connect(auth, &backend::Auth::idTokenChanged, auth, [this] { ++idTokenChanged_; });
    }

    // A new account of the emulator, an address of its own for each test.
    QString newAccount(QString *email, const QString &name = QStringLiteral("Aïcha Diallo"))
    {
        *email = QStringLiteral("compte-%1@kovra.test").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        return peer_->createUser(*email, QString::fromLatin1(kPassword), name);
    }

    AuthUser signIn(const QString &email, HostedAuth *auth = nullptr)
    {
        return await((auth ? auth : auth_.get())->signInWithEmailAndPassword(email, QString::fromLatin1(kPassword)));
    }

    QJsonObject keptSession()
    {
        const auto kept = await(secrets_.read(auth_->secretName()));
        return kept ? QJsonDocument::fromJson(kept->toUtf8()).object() : QJsonObject();
    }

    HostedPeer *peer_ = nullptr;
    ManualClock clock_;
    MemorySecretStore secrets_;
    std::unique_ptr<HostedAuth> auth_;
    int userChanged_ = 0;
    int idTokenChanged_ = 0;
};

TEST_F(HostedAuthTest, SignInGivesTheAccountAndATokenCarryingItsClaims)
{
    LogCapture logs;
    QString email;
    const QString uid = newAccount(&email, QStringLiteral("Claire Nguyen"));
    ASSERT_TRUE(peer_->setCustomClaims(uid, {{QStringLiteral("role"), QStringLiteral("admin")},
                                             {QStringLiteral("tenantId"), QStringLiteral("t1")}}));

    auto task = auth_->signInWithEmailAndPassword(QStringLiteral(" ") + email, QString::fromLatin1(kPassword));
    // The answer comes on a later turn of the event loop, as with the embedded service.
    EXPECT_FALSE(auth_->currentUser().has_value());
    const AuthUser user = await(std::move(task));

    const AuthUser expected{uid, email, QStringLiteral("Claire Nguyen"), false};
    EXPECT_EQ(user, expected);
    EXPECT_EQ(auth_->currentUser(), expected);
    EXPECT_EQ(userChanged_, 1);
    EXPECT_EQ(idTokenChanged_, 1);

    const backend::IdTokenResult token = await(auth_->getIdToken());
    EXPECT_EQ(token.claims.value(QStringLiteral("sub")).toString(), uid);
    EXPECT_EQ(token.claims.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(token.claims.value(QStringLiteral("tenantId")).toString(), QStringLiteral("t1"));
    EXPECT_EQ(token.claims.value(QStringLiteral("aud")).toString(), QString::fromLatin1(HostedPeer::kProjectId));
    EXPECT_EQ(token.issuedAt.secsTo(token.expiresAt), 3600);
    EXPECT_EQ(auth_->freshIdToken(), token.token);

    // The session is kept in the protected store only, and no token or
    // password reaches the log.
    const QJsonObject kept = keptSession();
    const QString refresh = kept.value(QStringLiteral("refresh")).toString();
    EXPECT_FALSE(refresh.isEmpty());
    EXPECT_EQ(kept.value(QStringLiteral("uid")).toString(), uid);
    EXPECT_EQ(kept.value(QStringLiteral("id")).toString(), token.token);
    log::line(QStringLiteral("TEST"), QStringLiteral("jetons %1 %2 %3").arg(refresh, token.token, QString::fromLatin1(kPassword)));
    const QString logged = logs.text();
    EXPECT_FALSE(logged.contains(refresh));
    EXPECT_FALSE(logged.contains(token.token));
    EXPECT_FALSE(logged.contains(QString::fromLatin1(kPassword)));
}

// A custom token as a server holding the project's service account mints
// it; the emulator takes it unsigned.
QString customToken(const QString &uid, const QVariantMap &claims)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject payload{
        {QStringLiteral("aud"),
         QStringLiteral("https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit")},
        {QStringLiteral("iss"), QStringLiteral("firebase-auth-emulator@example.com")},
        {QStringLiteral("sub"), QStringLiteral("firebase-auth-emulator@example.com")},
        {QStringLiteral("iat"), now},
        {QStringLiteral("exp"), now + 3600},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("claims"), QJsonObject::fromVariantMap(claims)},
    };
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    return QString::fromLatin1(backend::authtoken::toBase64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
                               + backend::authtoken::toBase64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact))
                               + '.');
}

TEST_F(HostedAuthTest, ACustomTokenSignsInItsAccountWithItsClaims)
{
    const QString uid = QStringLiteral("assistance-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    const AuthUser user =
        await(auth_->signInWithCustomToken(customToken(uid, {{QStringLiteral("emprunt"), QStringLiteral("t-9")}})));
    EXPECT_EQ(user.uid, uid);
    EXPECT_EQ(auth_->currentUser(), user);
    EXPECT_EQ(await(auth_->getIdToken()).claims.value(QStringLiteral("emprunt")).toString(), QStringLiteral("t-9"));

    auto other = openClient();
    const BackendError error = errorOf(other->signInWithCustomToken(QStringLiteral("pas-un-jeton")));
    EXPECT_EQ(error.code, QStringLiteral("invalid-custom-token"));
    EXPECT_EQ(error.message, QStringLiteral("Jeton de connexion invalide."));
}

TEST_F(HostedAuthTest, SignInErrorsHaveTheEmbeddedCodesAndFrenchMessages)
{
    QString email;
    newAccount(&email);
    QString disabledEmail;
    ASSERT_TRUE(peer_->setDisabled(newAccount(&disabledEmail), true));
    struct Case
    {
        QString email;
        QString password;
        const char *code;
        const char *message;
    };
    const Case cases[] = {
        {email, QStringLiteral("mauvais-mot"), "wrong-password", "Mot de passe incorrect."},
        {email, QString(), "wrong-password", "Mot de passe incorrect."},
        {QStringLiteral("personne@kovra.test"), QString::fromLatin1(kPassword), "user-not-found",
         "Aucun compte ne correspond à cette adresse e-mail."},
        {QStringLiteral("pas-une-adresse"), QString::fromLatin1(kPassword), "invalid-email",
         "L'adresse e-mail est mal formée."},
        {disabledEmail, QString::fromLatin1(kPassword), "user-disabled", "Ce compte a été désactivé."},
    };
    for (const Case &c : cases) {
        const BackendError error = errorOf(auth_->signInWithEmailAndPassword(c.email, c.password));
        EXPECT_EQ(error.domain, backend::ErrorDomain::Auth) << c.code;
        EXPECT_EQ(error.code, QLatin1String(c.code)) << c.email.toStdString();
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.code;
        EXPECT_FALSE(auth_->currentUser().has_value());
    }
    EXPECT_EQ(userChanged_, 0);
    EXPECT_EQ(secrets_.size(), 0);
}

TEST_F(HostedAuthTest, ARefreshBringsTheClaimsSetSinceSignIn)
{
    QString email;
    const QString uid = newAccount(&email);
    signIn(email);
    const backend::IdTokenResult first = await(auth_->getIdToken());
    EXPECT_FALSE(first.claims.contains(QStringLiteral("role")));

    ASSERT_TRUE(peer_->setCustomClaims(uid, {{QStringLiteral("role"), QStringLiteral("caissier")}}));
    // Without forcing, the token still good is handed over as it is.
    EXPECT_EQ(await(auth_->getIdToken()).token, first.token);
    EXPECT_EQ(idTokenChanged_, 1);

    const backend::IdTokenResult forced = await(auth_->getIdToken(true));
    EXPECT_EQ(forced.claims.value(QStringLiteral("role")).toString(), QStringLiteral("caissier"));
    EXPECT_EQ(forced.claims.value(QStringLiteral("sub")).toString(), uid);
    EXPECT_EQ(idTokenChanged_, 2);
    EXPECT_EQ(userChanged_, 1);
    EXPECT_EQ(keptSession().value(QStringLiteral("id")).toString(), forced.token);
}

TEST_F(HostedAuthTest, ATokenDueWithinFiveMinutesIsRefreshedOnceForConcurrentCallers)
{
    QString email;
    newAccount(&email);
    signIn(email);
    clock_.advanceSecs(3600 - HostedAuth::kTokenRefreshMarginSecs - 10);
    ASSERT_TRUE(auth_->freshIdToken().has_value());
    clock_.advanceSecs(20);
    EXPECT_FALSE(auth_->freshIdToken().has_value());

    auto a = auth_->getIdToken();
    auto b = auth_->getIdToken();
    const backend::IdTokenResult ta = await(std::move(a));
    const backend::IdTokenResult tb = await(std::move(b));
    EXPECT_EQ(ta.token, tb.token);
    EXPECT_EQ(idTokenChanged_, 2); // the sign-in, then one refresh for both
    EXPECT_EQ(auth_->freshIdToken(), ta.token);
}

TEST_F(HostedAuthTest, AnAccountDisabledOrDeletedEndsTheSessionAtTheNextRefresh)
{
    struct Case
    {
        const char *what;
        std::function<bool(HostedPeer &, const QString &)> change;
        const char *code;
    };
    const Case cases[] = {
        {"désactivé", [](HostedPeer &p, const QString &uid) { return p.setDisabled(uid, true); }, "user-disabled"},
        // The emulator answers INVALID_REFRESH_TOKEN where the service answers
        // USER_NOT_FOUND (a recorded answer below): the session ends either way.
        {"supprimé", [](HostedPeer &p, const QString &uid) { return p.deleteUser(uid); }, "user-token-expired"},
    };
    for (const Case &c : cases) {
        QString email;
        const QString uid = newAccount(&email);
        signIn(email);
        ASSERT_TRUE(c.change(*peer_, uid)) << c.what;
        const int before = userChanged_;
        EXPECT_EQ(errorOf(auth_->getIdToken(true)).code, QLatin1String(c.code)) << c.what;
        EXPECT_FALSE(auth_->currentUser().has_value()) << c.what;
        EXPECT_EQ(userChanged_, before + 1) << c.what;
        EXPECT_TRUE(waitUntil([this] { return secrets_.size() == 0; })) << c.what;
        EXPECT_EQ(errorOf(auth_->getIdToken()).code, QStringLiteral("no-current-user")) << c.what;
    }
}

TEST_F(HostedAuthTest, TheSessionComesBackInANewClientAndSignOutForgetsIt)
{
    QString email;
    const QString uid = newAccount(&email);
    signIn(email);
    const QString token = await(auth_->getIdToken()).token;
    ASSERT_TRUE(waitUntil([this] { return secrets_.size() == 1; }));

    auto again = openClient();
    ASSERT_TRUE(again->currentUser().has_value());
    EXPECT_EQ(again->currentUser()->uid, uid);
    EXPECT_EQ(again->currentUser()->email, email);
    EXPECT_EQ(await(again->getIdToken()).token, token);
    // Its refresh token is good with the service.
    EXPECT_EQ(await(again->getIdToken(true)).claims.value(QStringLiteral("sub")).toString(), uid);

    await(again->signOut());
    EXPECT_FALSE(again->currentUser().has_value());
    EXPECT_TRUE(waitUntil([this] { return secrets_.size() == 0; }));
    EXPECT_FALSE(openClient()->currentUser().has_value());
}

TEST_F(HostedAuthTest, WithoutASecretStoreTheSessionLastsForTheRunOnly)
{
    LogCapture logs;
    HostedAuth::Options o = options();
    o.secrets = nullptr;
    auto auth = openClientWith(o);
    QString email;
    newAccount(&email);
    signIn(email, auth.get());
    EXPECT_TRUE(auth->currentUser().has_value());
    await(auth->getIdToken(true));
    EXPECT_EQ(logs.text().count(QStringLiteral("Aucun stockage protégé")), 1);
    EXPECT_FALSE(openClientWith(o)->currentUser().has_value());
}

TEST_F(HostedAuthTest, PasswordChangeAsksForTheCurrentPasswordAndAStrongNewOne)
{
    QString email;
    const QString uid = newAccount(&email);
    signIn(email);

    const BackendError wrong = errorOf(auth_->reauthenticateWithPassword(QStringLiteral("pas-le-bon")));
    EXPECT_EQ(wrong.code, QStringLiteral("wrong-password"));
    EXPECT_TRUE(auth_->currentUser().has_value()); // a wrong password does not end the session

    await(auth_->reauthenticateWithPassword(QString::fromLatin1(kPassword)));
    const BackendError weak = errorOf(auth_->updatePassword(QStringLiteral("court")));
    EXPECT_EQ(weak.code, QStringLiteral("weak-password"));
    EXPECT_EQ(weak.message, QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));

    const QString nouveau = QStringLiteral("Nouveau-mot-9q");
    await(auth_->updatePassword(nouveau));
    EXPECT_EQ(await(auth_->getIdToken()).claims.value(QStringLiteral("sub")).toString(), uid);

    auto other = openClientWith([&] {
        HostedAuth::Options o = options();
        o.secrets = nullptr;
        return o;
    }());
    EXPECT_EQ(errorOf(other->signInWithEmailAndPassword(email, QString::fromLatin1(kPassword))).code,
              QStringLiteral("wrong-password"));
    EXPECT_EQ(await(other->signInWithEmailAndPassword(email, nouveau)).uid, uid);
}

TEST_F(HostedAuthTest, TheDisplayNameChangesOnTheServiceAndForTheApplication)
{
    QString email;
    newAccount(&email);
    signIn(email);
    const int before = userChanged_;
    await(auth_->updateDisplayName(QStringLiteral("Aïcha Diallo-Sow")));
    EXPECT_EQ(auth_->currentUser()->displayName, QStringLiteral("Aïcha Diallo-Sow"));
    EXPECT_EQ(userChanged_, before + 1);
    EXPECT_TRUE(waitUntil(
        [this] { return keptSession().value(QStringLiteral("displayName")).toString() == QStringLiteral("Aïcha Diallo-Sow"); }));

    auto other = openClientWith([&] {
        HostedAuth::Options o = options();
        o.secrets = nullptr;
        return o;
    }());
    EXPECT_EQ(signIn(email, other.get()).displayName, QStringLiteral("Aïcha Diallo-Sow"));
}

TEST_F(HostedAuthTest, PasswordResetSendsTheServiceEmailToKnownAddressesOnly)
{
    QString email;
    newAccount(&email);
    await(auth_->sendPasswordResetEmail(email));
    bool sent = false;
    for (const QVariantMap &code : peer_->oobCodes())
        sent = sent || (code.value(QStringLiteral("email")).toString() == email
                        && code.value(QStringLiteral("requestType")).toString() == QStringLiteral("PASSWORD_RESET"));
    EXPECT_TRUE(sent);
    EXPECT_EQ(errorOf(auth_->sendPasswordResetEmail(QStringLiteral("inconnu@kovra.test"))).code,
              QStringLiteral("user-not-found"));
}

TEST_F(HostedAuthTest, AServiceOutOfReachOrSilentIsANetworkFailure)
{
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    struct Case
    {
        const char *what;
        quint16 port;
        const char *message;
    };
    const Case cases[] = {
        {"personne n'écoute", closedPort(), "Serveur d'authentification injoignable. Vérifiez la connexion."},
        {"aucune réponse", silent.serverPort(),
         "Le serveur d'authentification n'a pas répondu à temps. Vérifiez la connexion."},
    };
    for (const Case &c : cases) {
        HostedAuth::Options o = options();
        o.identityUrl = QStringLiteral("http://127.0.0.1:%1/identitytoolkit.googleapis.com").arg(c.port);
        o.requestTimeoutMs = 500;
        auto auth = openClientWith(o);
        const BackendError error = errorOf(auth->signInWithEmailAndPassword(QStringLiteral("a@kovra.test"),
                                                                            QString::fromLatin1(kPassword)));
        EXPECT_EQ(error.code, QStringLiteral("network-request-failed")) << c.what;
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.what;
    }
}

// Answers of the service that its emulator does not give (its throttling,
// the combined credential error of projects protecting their addresses, a
// refused key, an outage), as recorded from the service.
TEST(HostedAuthErrors, RecordedAnswersOfTheServiceMapToTheEmbeddedCodes)
{
    struct Case
    {
        int status;
        const char *body;
        const char *code;
        const char *message;
    };
    const Case cases[] = {
        {400, R"({"error":{"code":400,"message":"INVALID_LOGIN_CREDENTIALS","errors":[{"message":"INVALID_LOGIN_CREDENTIALS","domain":"global","reason":"invalid"}]}})",
         "invalid-credential", "Adresse e-mail ou mot de passe incorrect."},
        {400, R"({"error":{"code":400,"message":"TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled due to many failed login attempts. You can immediately restore it by resetting your password or you can try again later.","errors":[]}})",
         "too-many-requests", "Trop de tentatives de connexion échouées. Réessayez dans quelques minutes."},
        {400, R"({"error":{"code":400,"message":"WEAK_PASSWORD : Password should be at least 6 characters","errors":[]}})",
         "weak-password", "Le mot de passe doit contenir au moins 6 caractères."},
        {400, R"({"error":{"code":400,"message":"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"}})", "requires-recent-login",
         "Cette opération demande une connexion récente. Reconnectez-vous."},
        {400, R"({"error":{"code":400,"message":"TOKEN_EXPIRED","status":"INVALID_ARGUMENT"}})", "user-token-expired",
         "La session a expiré. Reconnectez-vous."},
        {400, R"({"error":{"code":400,"message":"INVALID_REFRESH_TOKEN","status":"INVALID_ARGUMENT"}})",
         "user-token-expired", "La session a expiré. Reconnectez-vous."},
        {400, R"({"error":{"code":400,"message":"USER_NOT_FOUND","status":"INVALID_ARGUMENT"}})", "user-not-found",
         "Aucun compte ne correspond à cet identifiant."},
        {400, R"({"error":{"code":400,"message":"EMAIL_EXISTS"}})", "email-already-in-use",
         "Cette adresse e-mail est déjà utilisée par un autre compte."},
        {400, R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})",
         "invalid-api-key", "La clé d'API du projet est refusée. Vérifiez la configuration du backend."},
        {400, R"({"error":{"code":400,"message":"OPERATION_NOT_ALLOWED"}})", "operation-not-allowed",
         "Ce mode de connexion n'est pas activé pour ce projet."},
        {429, "", "too-many-requests", "Trop de demandes. Réessayez dans quelques minutes."},
        {503, "<html>Service Unavailable</html>", "unavailable",
         "Le service de connexion est indisponible (erreur 503). Réessayez plus tard."},
        {400, R"({"error":{"code":400,"message":"SOMETHING_NEW"}})", "unknown",
         "Réponse inattendue du service de connexion (SOMETHING_NEW)."},
    };
    for (const Case &c : cases) {
        RestReply reply;
        reply.status = c.status;
        reply.rawBody = QByteArray(c.body);
        reply.body = QJsonDocument::fromJson(reply.rawBody).object();
        const BackendError error = HostedAuth::errorOf(reply);
        EXPECT_EQ(error.domain, backend::ErrorDomain::Auth) << c.body;
        EXPECT_EQ(error.code, QLatin1String(c.code)) << c.body;
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.body;
    }
}

} // namespace
} // namespace kovra::test
