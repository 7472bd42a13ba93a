#include "platform/backend/embedded/auth/auth_token.h"
#include "platform/auth/auth_test_fixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kovra::test {
namespace {

using backend::EmbeddedAuthServer;
namespace authtoken = backend::authtoken;

QJsonObject partJson(const QString &token, int index)
{
    const QByteArray part = token.toLatin1().split('.').value(index);
    const auto bytes = authtoken::fromBase64Url(part);
    EXPECT_TRUE(bytes.has_value()) << part.constData();
    return QJsonDocument::fromJson(bytes.value_or(QByteArray())).object();
}

QString withPayload(const QString &token, const QJsonObject &payload)
{
    QList<QByteArray> parts = token.toLatin1().split('.');
    parts[1] = authtoken::toBase64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(parts.join('.'));
}

class AuthServerTest : public AuthTest
{
protected:
    QByteArray signingKey() const
    {
        return queryBlob(serverPath(), "SELECT value FROM settings WHERE key = 'signing_key'");
    }

    backend::AuthSessionTokens signInOnServer(const QString &email)
    {
        auto tokens = server_->signInWithPassword(email, QString::fromLatin1(kPassword));
        EXPECT_TRUE(tokens) << tokens.error().toString().toStdString();
        return tokens ? *tokens : backend::AuthSessionTokens{};
    }
};

TEST(AuthToken, Base64UrlIsStrict)
{
    const QByteArray samples[] = {QByteArray(), QByteArray("f"), QByteArray("fo"), QByteArray("foo"),
                                  QByteArray("\xfb\xff\xfe", 3)};
    for (const QByteArray &sample : samples) {
        const QByteArray encoded = authtoken::toBase64Url(sample);
        EXPECT_FALSE(encoded.contains('=') || encoded.contains('+') || encoded.contains('/')) << encoded.constData();
        EXPECT_EQ(authtoken::fromBase64Url(encoded), sample);
    }
    for (const char *bad : {"ab+c", "ab/c", "abc=", "ab c", "a", "ab\ncd"})
        EXPECT_FALSE(authtoken::fromBase64Url(bad).has_value()) << bad;
}

TEST(AuthToken, DecodeRejectsMalformedShapes)
{
    const QByteArray key(32, 'k');
    const QString good = authtoken::sign(QJsonObject{{QStringLiteral("sub"), QStringLiteral("u1")}}, key);
    ASSERT_TRUE(authtoken::decodeVerified(good, key).has_value());
    const QString noneHeader = QString::fromLatin1(authtoken::toBase64Url(R"({"alg":"none","typ":"JWT"})"));
    const QStringList parts = good.split(QLatin1Char('.'));
    const QString cases[] = {
        QString(),
        QStringLiteral("abc"),
        parts[0] + QLatin1Char('.') + parts[1],
        good + QStringLiteral(".x"),
        parts[0] + QStringLiteral("..") + parts[2],
        parts[0] + QLatin1Char('.') + QString::fromLatin1(authtoken::toBase64Url("pas du json")) + QLatin1Char('.') +
            parts[2],
        parts[0] + QLatin1Char('.') + QString::fromLatin1(authtoken::toBase64Url("[1,2]")) + QLatin1Char('.') +
            parts[2],
        noneHeader + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[2],
        good + QStringLiteral("é"),
    };
    for (const QString &token : cases)
        EXPECT_FALSE(authtoken::decodeVerified(token, key).has_value()) << token.toStdString();
    EXPECT_FALSE(authtoken::decodeVerified(good, QByteArray(32, 'x')).has_value());
}

TEST_F(AuthServerTest, PasswordIsStoredAsSaltedPbkdf2)
{
    const QString uid1 = createUser(QStringLiteral("a@kovra.test"));
    const QString uid2 = createUser(QStringLiteral("b@kovra.test"));
    const QStringList stored = queryColumn(serverPath(), "SELECT password_hash FROM users ORDER BY email");
    ASSERT_EQ(stored.size(), 2);
    static const QRegularExpression format(
        QStringLiteral(R"(^pbkdf2-sha256\$(\d+)\$([A-Za-z0-9+/=]+)\$([A-Za-z0-9+/=]+)$)"));
    for (const QString &value : stored) {
        const auto match = format.match(value);
        ASSERT_TRUE(match.hasMatch()) << value.toStdString();
        const int iterations = match.captured(1).toInt();
        const QByteArray salt = QByteArray::fromBase64(match.captured(2).toLatin1());
        const QByteArray hash = QByteArray::fromBase64(match.captured(3).toLatin1());
        EXPECT_GE(iterations, 100000);
        EXPECT_EQ(salt.size(), 16);
        // Recomputed independently of the server's own check.
        EXPECT_EQ(
            QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray(kPassword), salt, iterations, 32),
            hash);
    }
    EXPECT_NE(stored[0], stored[1]) << "same password, same salt";
    EXPECT_EQ(uid1.size(), 28);
    EXPECT_NE(uid1, uid2);
    static const QRegularExpression idForm(QStringLiteral("^[A-Za-z0-9]{28}$"));
    EXPECT_TRUE(idForm.match(uid1).hasMatch());
}

TEST_F(AuthServerTest, VerifyPasswordRejectsUnreadableStoredForms)
{
    const QString stored = backend::authpassword::hash(QStringLiteral("secret-123"), 1000);
    EXPECT_EQ(backend::authpassword::verify(QStringLiteral("secret-123"), stored), std::optional<bool>(true));
    EXPECT_EQ(backend::authpassword::verify(QStringLiteral("secret-124"), stored), std::optional<bool>(false));
    for (const char *bad : {"", "plain", "md5$1000$YWJj$YWJj", "pbkdf2-sha256$x$YWJj$YWJj", "pbkdf2-sha256$0$YWJj$YWJj",
                            "pbkdf2-sha256$1000$@@@$YWJj", "pbkdf2-sha256$1000$YWJj$YWJj"})
        EXPECT_FALSE(backend::authpassword::verify(QStringLiteral("x"), QString::fromLatin1(bad)).has_value()) << bad;
}

TEST_F(AuthServerTest, FilesNeverHoldPasswordsOrSecrets)
{
    LogCapture logs;
    const QString password = QStringLiteral("Clair-Zq81-Jamais");
    const QString newPassword = QStringLiteral("Nouveau-Wp42-Jamais");
    const QString uid = createUser(QStringLiteral("secret@kovra.test"), password);
    auto tokens = server_->signInWithPassword(QStringLiteral("secret@kovra.test"), password);
    ASSERT_TRUE(tokens);
    ASSERT_TRUE(server_->changePassword(uid, tokens->refreshToken, newPassword));
    auto code = server_->requestPasswordReset(QStringLiteral("secret@kovra.test"));
    ASSERT_TRUE(code);

    const QString refreshSecret = tokens->refreshToken.section(QLatin1Char('.'), 1);
    ASSERT_GE(refreshSecret.size(), 40);
    const QByteArray bytes = fileBytes(serverPath());
    ASSERT_FALSE(bytes.isEmpty());
    for (const QString &secret : {password, newPassword, refreshSecret, *code}) {
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << "found in the file: " << secret.toStdString();
        for (const QString &line : logs.lines())
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
    // What is kept instead are digests the server can check against.
    const QByteArray storedSecret = queryBlob(serverPath(), "SELECT secret_hash FROM refresh_sessions");
    EXPECT_EQ(storedSecret, QCryptographicHash::hash(refreshSecret.toUtf8(), QCryptographicHash::Sha256));
    const QByteArray storedCode = queryBlob(serverPath(), "SELECT code_hash FROM password_resets");
    EXPECT_EQ(storedCode, QCryptographicHash::hash(code->toUtf8(), QCryptographicHash::Sha256));
}

TEST_F(AuthServerTest, CreateUserRejectsBadInput)
{
    createUser(QStringLiteral("alice@kovra.test"));
    struct Case
    {
        const char *email;
        const char *password;
        const char *code;
    };
    const Case cases[] = {
        {"", "assez-long", "invalid-email"},
        {"pas-une-adresse", "assez-long", "invalid-email"},
        {"a@b", "assez-long", "invalid-email"},
        {"a b@kovra.test", "assez-long", "invalid-email"},
        {"a@@kovra.test", "assez-long", "invalid-email"},
        {"bob@kovra.test", "12345", "weak-password"},
        {"bob@kovra.test", "", "weak-password"},
        {"alice@kovra.test", "assez-long", "email-already-in-use"},
        {"  ALICE@Kovra.Test ", "assez-long", "email-already-in-use"},
    };
    for (const Case &c : cases) {
        auto uid = server_->createUser(QString::fromUtf8(c.email), QString::fromUtf8(c.password));
        ASSERT_FALSE(uid) << c.email;
        EXPECT_EQ(uid.error().code, QLatin1String(c.code)) << c.email;
        EXPECT_EQ(uid.error().domain, backend::ErrorDomain::Auth);
        EXPECT_TRUE(
            uid.error().toString().startsWith(QStringLiteral("[firebase_auth/") + QLatin1String(c.code) + "] "));
    }
    EXPECT_EQ(queryColumn(serverPath(), "SELECT COUNT(*) FROM users"), QStringList{QStringLiteral("1")});
}

TEST_F(AuthServerTest, UsersAreFoundByNormalisedEmailWithTheirState)
{
    const QString uid =
        createUser(QStringLiteral("Mixte@Kovra.Test"), QString::fromLatin1(kPassword), QStringLiteral("Élodie"));
    ASSERT_TRUE(server_->setCustomClaims(uid, {{QStringLiteral("tenantId"), QStringLiteral("t1")}}));
    ASSERT_TRUE(server_->disableUser(uid, true));
    auto user = server_->getUserByEmail(QStringLiteral(" MIXTE@kovra.test"));
    ASSERT_TRUE(user) << user.error().toString().toStdString();
    EXPECT_EQ(user->uid, uid);
    EXPECT_EQ(user->email, QStringLiteral("mixte@kovra.test"));
    EXPECT_EQ(user->displayName, QStringLiteral("Élodie"));
    EXPECT_TRUE(user->disabled);
    EXPECT_EQ(user->customClaims.value(QStringLiteral("tenantId")), QStringLiteral("t1"));
    EXPECT_EQ(user->createdAt, clock_.now());
    EXPECT_FALSE(user->lastSignInAt.isValid());

    EXPECT_EQ(server_->getUser(QStringLiteral("inconnu")).error().code, QStringLiteral("user-not-found"));
    EXPECT_EQ(server_->getUserByEmail(QStringLiteral("x@kovra.test")).error().code, QStringLiteral("user-not-found"));
    for (const auto &status :
         {server_->disableUser(QStringLiteral("inconnu"), true), server_->deleteUser(QStringLiteral("inconnu")),
          server_->revokeRefreshTokens(QStringLiteral("inconnu")),
          server_->setCustomClaims(QStringLiteral("inconnu"), {})})
        EXPECT_EQ(status.error().code, QStringLiteral("user-not-found"));
}

TEST_F(AuthServerTest, IdTokenIsAnHs256TokenWithTheExpectedClaims)
{
    const QString uid = createUser(QStringLiteral("jeton@kovra.test"));
    ASSERT_TRUE(server_->setCustomClaims(
        uid, {{QStringLiteral("tenantId"), QStringLiteral("t42")}, {QStringLiteral("role"), QStringLiteral("admin")}}));
    const auto tokens = signInOnServer(QStringLiteral("jeton@kovra.test"));
    const QStringList parts = tokens.idToken.split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 3);

    const QJsonObject header = partJson(tokens.idToken, 0);
    EXPECT_EQ(header.value(QStringLiteral("alg")).toString(), QStringLiteral("HS256"));
    EXPECT_EQ(header.value(QStringLiteral("typ")).toString(), QStringLiteral("JWT"));

    const QByteArray key = signingKey();
    ASSERT_EQ(key.size(), 32);
    const QByteArray expected = QMessageAuthenticationCode::hash((parts[0] + QLatin1Char('.') + parts[1]).toLatin1(),
                                                                 key, QCryptographicHash::Sha256);
    EXPECT_EQ(authtoken::fromBase64Url(parts[2].toLatin1()), expected);

    const QJsonObject payload = partJson(tokens.idToken, 1);
    const qint64 now = clock_.now().toSecsSinceEpoch();
    EXPECT_EQ(payload.value(QStringLiteral("iss")).toString(), QStringLiteral("kovra-embedded"));
    EXPECT_EQ(payload.value(QStringLiteral("aud")).toString(), QStringLiteral("kovra-test"));
    EXPECT_EQ(payload.value(QStringLiteral("sub")).toString(), uid);
    EXPECT_EQ(payload.value(QStringLiteral("user_id")).toString(), uid);
    EXPECT_EQ(payload.value(QStringLiteral("email")).toString(), QStringLiteral("jeton@kovra.test"));
    EXPECT_EQ(payload.value(QStringLiteral("iat")).toInteger(), now);
    EXPECT_EQ(payload.value(QStringLiteral("exp")).toInteger(), now + 3600);
    EXPECT_EQ(payload.value(QStringLiteral("auth_time")).toInteger(), now);
    EXPECT_EQ(payload.value(QStringLiteral("tenantId")).toString(), QStringLiteral("t42"));
    EXPECT_EQ(payload.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));

    auto verified = server_->verifyIdToken(tokens.idToken);
    ASSERT_TRUE(verified) << verified.error().toString().toStdString();
    EXPECT_EQ(verified->uid, uid);
    EXPECT_EQ(verified->email, QStringLiteral("jeton@kovra.test"));
    EXPECT_EQ(verified->claims.value(QStringLiteral("role")), QStringLiteral("admin"));
    EXPECT_EQ(verified->claims.value(QStringLiteral("auth_time")).toLongLong(), now);
    EXPECT_EQ(verified->issuedAt.toSecsSinceEpoch(), now);
    EXPECT_EQ(verified->expiresAt.toSecsSinceEpoch(), now + 3600);
    EXPECT_EQ(verified->authTime.toSecsSinceEpoch(), now);
    EXPECT_EQ(server_->getUser(uid)->lastSignInAt, clock_.now());
}

TEST_F(AuthServerTest, ForgedOrDamagedIdTokensAreRejected)
{
    createUser(QStringLiteral("forge@kovra.test"));
    const QString token = signInOnServer(QStringLiteral("forge@kovra.test")).idToken;
    QJsonObject elevated = partJson(token, 1);
    elevated.insert(QStringLiteral("role"), QStringLiteral("super_admin"));
    QJsonObject otherAudience = partJson(token, 1);
    otherAudience.insert(QStringLiteral("aud"), QStringLiteral("autre-projet"));
    QString flippedSignature = token;
    flippedSignature[flippedSignature.size() - 2] =
        flippedSignature.at(flippedSignature.size() - 2) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QStringList parts = token.split(QLatin1Char('.'));
    const QString noneHeader = QString::fromLatin1(authtoken::toBase64Url(R"({"alg":"none","typ":"JWT"})"));

    const QString cases[] = {
        withPayload(token, elevated),
        flippedSignature,
        authtoken::sign(elevated, QByteArray(32, '\0')),
        authtoken::sign(otherAudience, signingKey()),
        noneHeader + QLatin1Char('.') + parts[1] + QLatin1Char('.'),
        parts[0] + QLatin1Char('.') + parts[1],
        QStringLiteral("pas.un.jeton"),
        QString(),
    };
    for (const QString &forged : cases) {
        auto verified = server_->verifyIdToken(forged);
        ASSERT_FALSE(verified) << forged.toStdString();
        EXPECT_EQ(verified.error().code, QStringLiteral("invalid-id-token")) << forged.toStdString();
    }
    EXPECT_TRUE(server_->verifyIdToken(token));
}

TEST_F(AuthServerTest, ATokenAlreadyCheckedVouchesForNoOther)
{
    createUser(QStringLiteral("suite@kovra.test"));
    const QString token = signInOnServer(QStringLiteral("suite@kovra.test")).idToken;
    QJsonObject elevated = partJson(token, 1);
    elevated.insert(QStringLiteral("role"), QStringLiteral("super_admin"));
    QString flippedSignature = token;
    flippedSignature[flippedSignature.size() - 2] =
        flippedSignature.at(flippedSignature.size() - 2) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QString flippedPayload = token;
    const qsizetype inPayload = token.indexOf(QLatin1Char('.')) + 5;
    flippedPayload[inPayload] = flippedPayload.at(inPayload) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    // A token of the same length differing in its very first or very last character only.
    const auto flippedAt = [&token](qsizetype at) {
        QString t = token;
        t[at] = t.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        return t;
    };
    for (const QString &forged : {withPayload(token, elevated), flippedSignature, flippedPayload, token.left(token.size() - 1),
                                  flippedAt(0), flippedAt(token.size() - 1)}) {
        // The genuine token was just accepted each time: its copy must not pass for the forged one.
        ASSERT_TRUE(server_->verifyIdToken(token));
        auto verified = server_->verifyIdToken(forged);
        ASSERT_FALSE(verified) << forged.toStdString();
        EXPECT_EQ(verified.error().code, QStringLiteral("invalid-id-token")) << forged.toStdString();
    }
    auto again = server_->verifyIdToken(token);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->claims.value(QStringLiteral("email")), QStringLiteral("suite@kovra.test"));
    EXPECT_FALSE(again->claims.contains(QStringLiteral("role")));
}

TEST_F(AuthServerTest, VerifyIdTokenFollowsTheAccountState)
{
    struct Case
    {
        const char *name;
        std::function<void(EmbeddedAuthServer &, const QString &uid)> change;
        const char *code;
    };
    const Case cases[] = {
        {"expiry", [this](EmbeddedAuthServer &, const QString &) { clock_.advanceSecs(3600); }, "id-token-expired"},
        {"revocation",
         [this](EmbeddedAuthServer &s, const QString &uid) {
             clock_.advanceSecs(1);
             ASSERT_TRUE(s.revokeRefreshTokens(uid));
         },
         "id-token-revoked"},
        {"disabled", [](EmbeddedAuthServer &s, const QString &uid) { ASSERT_TRUE(s.disableUser(uid, true)); },
         "user-disabled"},
        {"deleted", [](EmbeddedAuthServer &s, const QString &uid) { ASSERT_TRUE(s.deleteUser(uid)); },
         "user-not-found"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString email = QStringLiteral("etat%1@kovra.test").arg(n++);
        const QString uid = createUser(email);
        const QString token = signInOnServer(email).idToken;
        clock_.advanceSecs(60);
        ASSERT_TRUE(server_->verifyIdToken(token)) << c.name;
        c.change(*server_, uid);
        auto verified = server_->verifyIdToken(token);
        ASSERT_FALSE(verified) << c.name;
        EXPECT_EQ(verified.error().code, QLatin1String(c.code)) << c.name;
    }
}

// The same token, checked again after the stored account was changed behind
// the server's back: nothing about the account may be taken from an earlier check.
TEST_F(AuthServerTest, VerifyIdTokenReadsTheStoredAccountEveryTime)
{
    struct Case
    {
        const char *name;
        const char *change;  // %1: the uid
        const char *code;    // nullptr: still accepted
        const char *restore; // back to a readable, enabled account
    };
    const Case cases[] = {
        {"disabled", "UPDATE users SET disabled = 1 WHERE uid = '%1'", "user-disabled",
         "UPDATE users SET disabled = 0 WHERE uid = '%1'"},
        {"revoked", "UPDATE users SET tokens_valid_after = 4102444800 WHERE uid = '%1'", "id-token-revoked",
         "UPDATE users SET tokens_valid_after = 0 WHERE uid = '%1'"},
        {"unreadable claims", "UPDATE users SET custom_claims = '{pas du json' WHERE uid = '%1'", "data-loss",
         "UPDATE users SET custom_claims = '{}' WHERE uid = '%1'"},
        {"empty claims", "UPDATE users SET custom_claims = '' WHERE uid = '%1'", "data-loss",
         "UPDATE users SET custom_claims = '{\"a\":1}' WHERE uid = '%1'"},
        {"other readable claims", "UPDATE users SET custom_claims = '{\"b\":2}' WHERE uid = '%1'", nullptr,
         "UPDATE users SET custom_claims = '{}' WHERE uid = '%1'"},
        // The log copied into the file and started again from its beginning:
        // the change lands where earlier frames were.
        {"revoked after the log started over",
         "PRAGMA wal_checkpoint(TRUNCATE); UPDATE users SET tokens_valid_after = 4102444800 WHERE uid = '%1'",
         "id-token-revoked", "UPDATE users SET tokens_valid_after = 0 WHERE uid = '%1'"},
        {"disabled in a transaction of several statements",
         "BEGIN; UPDATE users SET display_name = 'x' WHERE uid = '%1'; UPDATE users SET disabled = 1 WHERE uid = '%1';"
         " COMMIT",
         "user-disabled", "UPDATE users SET disabled = 0 WHERE uid = '%1'"},
        {"deleted", "DELETE FROM users WHERE uid = '%1'", "user-not-found", nullptr},
    };
    const QString uid = createUser(QStringLiteral("direct@kovra.test"));
    const QString token = signInOnServer(QStringLiteral("direct@kovra.test")).idToken;
    clock_.advanceSecs(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server_->verifyIdToken(token));
        execSql(serverPath(), QString::fromUtf8(c.change).arg(uid).toUtf8().constData());
        for (int again = 0; again < 2; ++again) {
            auto verified = server_->verifyIdToken(token);
            if (c.code) {
                ASSERT_FALSE(verified);
                EXPECT_EQ(verified.error().code, QLatin1String(c.code));
            } else {
                ASSERT_TRUE(verified) << verified.error().toString().toStdString();
                EXPECT_EQ(verified->uid, uid);
            }
        }
        if (c.restore) {
            execSql(serverPath(), QString::fromUtf8(c.restore).arg(uid).toUtf8().constData());
            auto back = server_->verifyIdToken(token);
            ASSERT_TRUE(back) << back.error().toString().toStdString();
            EXPECT_EQ(back->uid, uid);
        }
    }
}

// Another program on the same file (the command that sets a new password
// runs in a process of its own): its change is seen on the very next check,
// however many checks passed before it.
TEST_F(AuthServerTest, VerifyIdTokenSeesAnotherProcessAtTheNextCheck)
{
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "sqlite3 command line tool not installed";
    const QString uid = createUser(QStringLiteral("processus@kovra.test"));
    const QString token = signInOnServer(QStringLiteral("processus@kovra.test")).idToken;
    clock_.advanceSecs(1);
    const auto inOtherProcess = [&](const QString &sql) {
        QProcess process;
        process.start(sqlite, {QStringLiteral("-cmd"), QStringLiteral(".timeout 2000"), serverPath(), sql});
        ASSERT_TRUE(process.waitForFinished(10000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    struct Case
    {
        const char *name;
        const char *change;
        const char *code;
    };
    const Case cases[] = {
        {"disabled", "UPDATE users SET disabled = 1 WHERE uid = '%1'", "user-disabled"},
        {"enabled again", "UPDATE users SET disabled = 0 WHERE uid = '%1'", nullptr},
        {"revoked", "UPDATE users SET tokens_valid_after = 4102444800 WHERE uid = '%1'", "id-token-revoked"},
        {"revocation lifted", "UPDATE users SET tokens_valid_after = 0 WHERE uid = '%1'", nullptr},
        {"revoked after the log started over",
         "PRAGMA wal_checkpoint(TRUNCATE); UPDATE users SET tokens_valid_after = 4102444800 WHERE uid = '%1'",
         "id-token-revoked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inOtherProcess(QString::fromUtf8(c.change).arg(uid));
        for (int again = 0; again < 3; ++again) {
            auto verified = server_->verifyIdToken(token);
            if (c.code) {
                ASSERT_FALSE(verified);
                EXPECT_EQ(verified.error().code, QLatin1String(c.code));
            } else {
                ASSERT_TRUE(verified) << verified.error().toString().toStdString();
                EXPECT_EQ(verified->uid, uid);
            }
        }
    }
}

TEST_F(AuthServerTest, RevocationSparesTokensIssuedAfterIt)
{
    const QString uid = createUser(QStringLiteral("apres@kovra.test"));
    const QString before = signInOnServer(QStringLiteral("apres@kovra.test")).idToken;
    clock_.advanceSecs(10);
    ASSERT_TRUE(server_->revokeRefreshTokens(uid));
    const QString after = signInOnServer(QStringLiteral("apres@kovra.test")).idToken;
    EXPECT_EQ(server_->verifyIdToken(before).error().code, QStringLiteral("id-token-revoked"));
    EXPECT_TRUE(server_->verifyIdToken(after));
}

TEST_F(AuthServerTest, CustomClaimsAreValidated)
{
    const QString uid = createUser(QStringLiteral("claims@kovra.test"));
    const QVariantMap tooBig{{QStringLiteral("blob"), QString(1000, QLatin1Char('x'))}};
    const QVariantMap cases[] = {
        tooBig,
        {{QStringLiteral("sub"), QStringLiteral("autre")}},
        {{QStringLiteral("exp"), 9999999999LL}},
        {{QStringLiteral("auth_time"), 1}},
        {{QString(), 1}},
    };
    for (const QVariantMap &claims : cases) {
        const auto status = server_->setCustomClaims(uid, claims);
        ASSERT_FALSE(status) << claims.firstKey().toStdString();
        EXPECT_EQ(status.error().code, QStringLiteral("invalid-argument"));
        EXPECT_EQ(server_->mintCustomToken(uid, claims).error().code, QStringLiteral("invalid-argument"));
    }
    const QVariantMap justFits{{QStringLiteral("b"), QString(1000 - 8, QLatin1Char('x'))}};
    ASSERT_EQ(QJsonDocument(QJsonObject::fromVariantMap(justFits)).toJson(QJsonDocument::Compact).size(), 1000);
    EXPECT_TRUE(server_->setCustomClaims(uid, justFits));

    // Replacing, not merging.
    ASSERT_TRUE(server_->setCustomClaims(uid, {{QStringLiteral("role"), QStringLiteral("caissier")}}));
    EXPECT_EQ(server_->getUser(uid)->customClaims, (QVariantMap{{QStringLiteral("role"), QStringLiteral("caissier")}}));
}

TEST_F(AuthServerTest, CustomTokensOpenSessionsCarryingTheirClaims)
{
    const QString uid = createUser(QStringLiteral("custom@kovra.test"));
    ASSERT_TRUE(server_->setCustomClaims(uid, {{QStringLiteral("tenantId"), QStringLiteral("t1")}}));
    auto custom = server_->mintCustomToken(uid, {{QStringLiteral("connexionPar"), QStringLiteral("admin-uid")}});
    ASSERT_TRUE(custom);
    const QJsonObject payload = partJson(*custom, 1);
    EXPECT_EQ(payload.value(QStringLiteral("aud")).toString(), QStringLiteral("custom"));
    EXPECT_EQ(payload.value(QStringLiteral("exp")).toInteger(), clock_.now().toSecsSinceEpoch() + 3600);

    auto session = server_->signInWithCustomToken(*custom);
    ASSERT_TRUE(session) << session.error().toString().toStdString();
    EXPECT_EQ(session->user.uid, uid);
    auto verified = server_->verifyIdToken(session->idToken);
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->claims.value(QStringLiteral("connexionPar")), QStringLiteral("admin-uid"));
    EXPECT_EQ(verified->claims.value(QStringLiteral("tenantId")), QStringLiteral("t1"));

    // The session's claims survive refreshes.
    clock_.advanceSecs(120);
    auto refreshed = server_->refreshSession(uid, session->refreshToken);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(server_->verifyIdToken(refreshed->idToken)->claims.value(QStringLiteral("connexionPar")),
              QStringLiteral("admin-uid"));
}

TEST_F(AuthServerTest, BadCustomTokensAreRejected)
{
    const QString uid = createUser(QStringLiteral("mauvais@kovra.test"));
    const QString custom = *server_->mintCustomToken(uid);
    QJsonObject otherUser = partJson(custom, 1);
    otherUser.insert(QStringLiteral("uid"), QStringLiteral("quelquun-dautre"));
    const QString idToken = signInOnServer(QStringLiteral("mauvais@kovra.test")).idToken;

    const QString cases[] = {withPayload(custom, otherUser), custom.left(custom.size() - 3), idToken,
                             QStringLiteral("jeton"), authtoken::sign(partJson(custom, 1), QByteArray(32, 'z'))};
    for (const QString &token : cases)
        EXPECT_EQ(server_->signInWithCustomToken(token).error().code, QStringLiteral("invalid-custom-token"))
            << token.toStdString();
    EXPECT_EQ(server_->verifyIdToken(custom).error().code, QStringLiteral("invalid-id-token"));

    auto ghost = server_->mintCustomToken(QStringLiteral("fantome"));
    EXPECT_EQ(server_->signInWithCustomToken(*ghost).error().code, QStringLiteral("user-not-found"));
    ASSERT_TRUE(server_->disableUser(uid, true));
    EXPECT_EQ(server_->signInWithCustomToken(custom).error().code, QStringLiteral("user-disabled"));
    ASSERT_TRUE(server_->disableUser(uid, false));
    clock_.advanceSecs(3600);
    EXPECT_EQ(server_->signInWithCustomToken(custom).error().code, QStringLiteral("invalid-custom-token"));
    EXPECT_EQ(server_->mintCustomToken(QString()).error().code, QStringLiteral("invalid-argument"));
}

TEST_F(AuthServerTest, SigningKeySurvivesAReopen)
{
    createUser(QStringLiteral("reouvre@kovra.test"));
    const QString token = signInOnServer(QStringLiteral("reouvre@kovra.test")).idToken;
    const QByteArray key = signingKey();
    auth_.reset();
    server_.reset();
    openServer();
    EXPECT_EQ(signingKey(), key);
    EXPECT_TRUE(server_->verifyIdToken(token));
}

TEST_F(AuthServerTest, ANewPasswordSetHereEndsEverySessionAndTheLockout)
{
    const QString email = QStringLiteral("perdu@kovra.test");
    const QString uid = createUser(email);
    const auto before = signInOnServer(email);
    for (int i = 0; i < EmbeddedAuthServer::kMaxFailedAttempts; ++i)
        server_->signInWithPassword(email, QStringLiteral("mauvais-%1").arg(i));
    ASSERT_EQ(server_->signInWithPassword(email, QString::fromLatin1(kPassword)).error().code,
              QStringLiteral("too-many-requests"));

    EXPECT_EQ(server_->setPassword(uid, QStringLiteral("court")).error().code, QStringLiteral("weak-password"));
    EXPECT_EQ(server_->setPassword(QStringLiteral("personne"), QStringLiteral("Nouveau-123")).error().code,
              QStringLiteral("user-not-found"));
    clock_.advanceSecs(1);
    ASSERT_TRUE(server_->setPassword(uid, QStringLiteral("Nouveau-123")));

    EXPECT_FALSE(server_->signInWithPassword(email, QString::fromLatin1(kPassword)));
    EXPECT_TRUE(server_->signInWithPassword(email, QStringLiteral("Nouveau-123"))) << "no longer locked out";
    EXPECT_EQ(server_->refreshSession(uid, before.refreshToken).error().code, QStringLiteral("user-token-expired"));
    EXPECT_EQ(server_->verifyIdToken(before.idToken).error().code, QStringLiteral("id-token-revoked"));
}

TEST_F(AuthServerTest, PasswordResetStoresADigestAndLogsNoCode)
{
    const QString uid = createUser(QStringLiteral("oubli@kovra.test"));
    LogCapture logs;
    auto code = server_->requestPasswordReset(QStringLiteral("Oubli@Kovra.test"));
    ASSERT_TRUE(code) << code.error().toString().toStdString();
    EXPECT_GE(code->size(), 32);
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("[AUTH] Demande de réinitialisation enregistrée")))
        << logs.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(queryColumn(serverPath(), "SELECT uid FROM password_resets"), QStringList{uid});
    EXPECT_EQ(queryColumn(serverPath(), "SELECT expires_at - created_at FROM password_resets"),
              QStringList{QStringLiteral("3600000")});
    EXPECT_EQ(queryColumn(serverPath(), "SELECT name FROM pragma_table_info('password_resets') ORDER BY cid"),
              (QStringList{QStringLiteral("id"), QStringLiteral("uid"), QStringLiteral("code_hash"),
                           QStringLiteral("created_at"), QStringLiteral("expires_at"), QStringLiteral("used")}));
    // Each request draws a new code.
    auto second = server_->requestPasswordReset(QStringLiteral("oubli@kovra.test"));
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *code);

    EXPECT_EQ(server_->requestPasswordReset(QStringLiteral("oubli")).error().code, QStringLiteral("invalid-email"));
    EXPECT_EQ(server_->requestPasswordReset(QStringLiteral("x@kovra.test")).error().code,
              QStringLiteral("user-not-found"));
}

TEST_F(AuthServerTest, DamagedStoreGivesClearErrors)
{
    const QString uid = createUser(QStringLiteral("abime@kovra.test"));
    execSql(serverPath(), "UPDATE users SET custom_claims = '{pas du json'");
    auto user = server_->getUser(uid);
    ASSERT_FALSE(user);
    EXPECT_EQ(user.error().code, QStringLiteral("data-loss"));

    execSql(serverPath(), "UPDATE users SET custom_claims = '{}', password_hash = 'pbkdf2-sha256$abc'");
    auto session = server_->signInWithPassword(QStringLiteral("abime@kovra.test"), QString::fromLatin1(kPassword));
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().code, QStringLiteral("internal"));

    auth_.reset();
    server_.reset();
    execSql(serverPath(), "UPDATE settings SET value = x'0102' WHERE key = 'signing_key'");
    auto reopened = EmbeddedAuthServer::open(serverOptions());
    ASSERT_FALSE(reopened);
    EXPECT_EQ(reopened.error().code, QStringLiteral("data-loss"));

    QFile junk(dir_.filePath(QStringLiteral("junk.sqlite")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    auto notADatabase = EmbeddedAuthServer::open(serverOptions(junk.fileName()));
    ASSERT_FALSE(notADatabase);
    EXPECT_EQ(notADatabase.error().code, QStringLiteral("internal"));
    EXPECT_FALSE(notADatabase.error().message.isEmpty());
}

} // namespace
} // namespace kovra::test
