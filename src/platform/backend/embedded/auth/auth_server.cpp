#include "platform/backend/embedded/auth/auth_server.h"

#include "platform/backend/embedded/auth/auth_sqlite.h"
#include "platform/backend/embedded/auth/auth_token.h"
#include "utils/log.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace kovra::backend {

namespace {

const QString kIssuer = QStringLiteral("kovra-embedded");
const QString kCustomAudience = QStringLiteral("custom");
constexpr int kMinPasswordLength = 6;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kSigningKeyBytes = 32;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    for (int i = count - count % 4; i < count; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QString randomId(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(length);
    for (int i = 0; i < length; ++i)
        id.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]));
    return id;
}

QByteArray sha256(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

QString normaliseEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

const QSet<QString> &reservedClaims()
{
    static const QSet<QString> names{
        QStringLiteral("iss"),   QStringLiteral("aud"),     QStringLiteral("sub"),   QStringLiteral("exp"),
        QStringLiteral("iat"),   QStringLiteral("nbf"),     QStringLiteral("jti"),   QStringLiteral("auth_time"),
        QStringLiteral("uid"),   QStringLiteral("user_id"), QStringLiteral("email"), QStringLiteral("email_verified"),
        QStringLiteral("claims")};
    return names;
}

// Validated claims as compact JSON.
Result<QByteArray> claimsJson(const QVariantMap &claims)
{
    for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
        if (it.key().isEmpty() || reservedClaims().contains(it.key()))
            return authError(code::InvalidArgument,
                             QStringLiteral("Nom de revendication réservé ou vide : « %1 ».").arg(it.key()));
    }
    QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(claims)).toJson(QJsonDocument::Compact);
    if (json.size() > EmbeddedAuthServer::kMaxClaimsBytes)
        return authError(code::InvalidArgument,
                         QStringLiteral("Les revendications personnalisées dépassent %1 octets (%2).")
                             .arg(EmbeddedAuthServer::kMaxClaimsBytes)
                             .arg(json.size()));
    return json;
}

std::optional<QVariantMap> parseClaims(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

QDateTime fromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QDateTime fromSecs(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

BackendError invalidEmail()
{
    return authError(authcode::InvalidEmail, QStringLiteral("L'adresse e-mail est mal formée."));
}

BackendError userNotFound()
{
    return authError(authcode::UserNotFound, QStringLiteral("Aucun compte ne correspond à cet identifiant."));
}

BackendError userDisabled()
{
    return authError(authcode::UserDisabled, QStringLiteral("Ce compte a été désactivé."));
}

BackendError sessionEnded()
{
    return authError(authcode::UserTokenExpired, QStringLiteral("La session a expiré. Reconnectez-vous."));
}

BackendError weakPassword()
{
    return authError(authcode::WeakPassword,
                     QStringLiteral("Le mot de passe doit contenir au moins %1 caractères.").arg(kMinPasswordLength));
}

BackendError unreadableHash()
{
    return authError(code::Internal, QStringLiteral("L'empreinte du mot de passe enregistrée est illisible."));
}

// Compared in constant time: the other side is a valid bearer token.
bool sameToken(const QString &a, const QString &b)
{
    const auto bytes = [](const QString &s) {
        return QByteArray::fromRawData(reinterpret_cast<const char *>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
    };
    return authtoken::constantTimeEquals(bytes(a), bytes(b));
}

BackendError invalidIdToken(const QString &why)
{
    return authError(authcode::InvalidIdToken, QStringLiteral("Jeton d'identité invalide : %1.").arg(why));
}

BackendError invalidCustomToken(const QString &why)
{
    return authError(authcode::InvalidCustomToken, QStringLiteral("Jeton de connexion invalide : %1.").arg(why));
}

// Integer seconds of a JSON number claim; nothing when absent or not a whole number.
std::optional<qint64> secondsClaim(const QJsonObject &payload, const QString &name)
{
    const QJsonValue value = payload.value(name);
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS settings(
  key TEXT PRIMARY KEY,
  value BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS users(
  uid TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  display_name TEXT NOT NULL DEFAULT '',
  email_verified INTEGER NOT NULL DEFAULT 0,
  disabled INTEGER NOT NULL DEFAULT 0,
  custom_claims TEXT NOT NULL DEFAULT '{}',
  tokens_valid_after INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  last_sign_in_at INTEGER);
CREATE TABLE IF NOT EXISTS refresh_sessions(
  id TEXT PRIMARY KEY,
  uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
  secret_hash BLOB NOT NULL,
  extra_claims TEXT NOT NULL DEFAULT '{}',
  created_at INTEGER NOT NULL,
  auth_time INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS refresh_sessions_uid ON refresh_sessions(uid);
CREATE TABLE IF NOT EXISTS password_resets(
  id TEXT PRIMARY KEY,
  uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
  code_hash BLOB NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS password_resets_uid ON password_resets(uid);
CREATE TABLE IF NOT EXISTS sign_in_failures(
  email TEXT NOT NULL,
  at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sign_in_failures_email ON sign_in_failures(email, at);
PRAGMA user_version = 1;
)sql";

const char *kUserColumns = "SELECT uid, email, password_hash, display_name, email_verified, disabled, custom_claims, "
                           "tokens_valid_after, created_at, last_sign_in_at FROM users ";

// Where the signing key stands, in one transaction: the key itself or the
// reference of the store that keeps it, never both.
Status storeKeySetting(authsql::Connection &db, const char *key, const QByteArray &value)
{
    authsql::Transaction tx(db);
    if (!tx.begun())
        return tx.begun();
    auto remove = db.prepare("DELETE FROM settings WHERE key IN ('signing_key', 'signing_key_ref')");
    if (auto s = remove.run(); !s)
        return s;
    auto insert = db.prepare("INSERT INTO settings(key, value) VALUES(?, ?)");
    if (auto s = insert.bind(1, QString::fromLatin1(key)).bindBlob(2, value).run(); !s)
        return s;
    return tx.commit();
}

} // namespace

namespace authpassword {

QString hash(const QString &password, int iterations)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray key =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kHashBytes);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

std::optional<bool> verify(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper bound keeps a tampered row from stalling the server.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto expected = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !expected || salt.decoded.isEmpty() || expected.decoded.size() != kHashBytes)
        return std::nullopt;
    const QByteArray actual = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), *salt,
                                                                 iterations, kHashBytes);
    return authtoken::constantTimeEquals(actual, *expected);
}

} // namespace authpassword

struct EmbeddedAuthServer::Session
{
    QString id;
    QString uid;
    QVariantMap extraClaims;
    qint64 authTimeSecs = 0;
    QString refreshToken; // only known right after the session is opened
};

EmbeddedAuthServer::EmbeddedAuthServer(Options options)
    : options_(std::move(options))
{}

EmbeddedAuthServer::~EmbeddedAuthServer() = default;

Result<std::unique_ptr<EmbeddedAuthServer>> EmbeddedAuthServer::open(Options options)
{
    if (options.projectId.isEmpty())
        return authError(code::InvalidArgument, QStringLiteral("Identifiant de projet vide."));
    std::unique_ptr<EmbeddedAuthServer> server(new EmbeddedAuthServer(std::move(options)));
    auto connection = authsql::Connection::open(server->options_.path);
    if (!connection)
        return connection.error();
    server->db_ = std::move(connection.value());
    if (auto s = server->initialise(); !s)
        return s.error();
    return server;
}

Status EmbeddedAuthServer::initialise()
{
    if (auto s = db_->exec(kSchema); !s)
        return s;
    authsql::Transaction tx(*db_);
    if (!tx.begun())
        return tx.begun();
    {
        auto select = db_->prepare("SELECT value FROM settings WHERE key = 'signing_key'");
        if (select.next()) {
            signingKey_ = select.blob(0);
            if (signingKey_.size() != kSigningKeyBytes)
                return authError(code::DataLoss, QStringLiteral("La clé de signature enregistrée est illisible."));
            keyPlace_ = KeyPlace::File;
            return Ok{};
        }
        if (select.failed())
            return select.error(QStringLiteral("Lecture de la clé de signature impossible"));
    }
    {
        auto select = db_->prepare("SELECT value FROM settings WHERE key = 'signing_key_ref'");
        if (select.next()) {
            keyReference_ = QString::fromUtf8(select.blob(0));
            if (keyReference_.isEmpty())
                return authError(code::DataLoss, QStringLiteral("La référence de la clé de signature est illisible."));
            keyPlace_ = KeyPlace::Outside;
            return Ok{};
        }
        if (select.failed())
            return select.error(QStringLiteral("Lecture de la clé de signature impossible"));
    }
    signingKey_ = randomBytes(kSigningKeyBytes);
    if (options_.keyKeptOutside) {
        keyPlace_ = KeyPlace::Unplaced;
        return Ok{};
    }
    keyPlace_ = KeyPlace::File;
    auto insert = db_->prepare("INSERT INTO settings(key, value) VALUES('signing_key', ?)");
    if (auto s = insert.bindBlob(1, signingKey_).run(); !s)
        return s;
    return tx.commit();
}

Status EmbeddedAuthServer::requireKey() const
{
    // An empty key would make an HMAC anybody can compute.
    if (signingKey_.size() != kSigningKeyBytes)
        return authError(code::Unavailable, QStringLiteral("La clé de signature n'est pas chargée."));
    return Ok{};
}

EmbeddedAuthServer::KeyPlace EmbeddedAuthServer::signingKeyPlace() const
{
    QMutexLocker lock(&mutex_);
    return keyPlace_;
}

QString EmbeddedAuthServer::signingKeyReference() const
{
    QMutexLocker lock(&mutex_);
    return keyReference_;
}

QByteArray EmbeddedAuthServer::signingKey() const
{
    QMutexLocker lock(&mutex_);
    return signingKey_;
}

Status EmbeddedAuthServer::useSigningKey(const QByteArray &key)
{
    if (key.size() != kSigningKeyBytes)
        return authError(code::DataLoss, QStringLiteral("La clé de signature conservée est illisible."));
    QMutexLocker lock(&mutex_);
    signingKey_ = key;
    lastChecked_.reset();
    return Ok{};
}

void EmbeddedAuthServer::drawNewSigningKey()
{
    QMutexLocker lock(&mutex_);
    signingKey_ = randomBytes(kSigningKeyBytes);
    keyPlace_ = KeyPlace::Unplaced;
    lastChecked_.reset();
}

Status EmbeddedAuthServer::placeSigningKeyOutside(const QString &reference)
{
    if (reference.isEmpty())
        return authError(code::InvalidArgument, QStringLiteral("Référence de clé vide."));
    QMutexLocker lock(&mutex_);
    // The deleted key's bytes are overwritten in the file, and the
    // write-ahead log that held them is emptied afterwards.
    if (auto s = db_->exec("PRAGMA secure_delete=ON"); !s)
        return s;
    if (auto s = storeKeySetting(*db_, "signing_key_ref", reference.toUtf8()); !s)
        return s;
    keyPlace_ = KeyPlace::Outside;
    keyReference_ = reference;
    return db_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

Status EmbeddedAuthServer::placeSigningKeyInFile()
{
    QMutexLocker lock(&mutex_);
    if (auto s = requireKey(); !s)
        return s;
    if (auto s = storeKeySetting(*db_, "signing_key", signingKey_); !s)
        return s;
    keyPlace_ = KeyPlace::File;
    keyReference_.clear();
    return Ok{};
}

QDateTime EmbeddedAuthServer::now() const
{
    return options_.clock ? options_.clock().toUTC() : QDateTime::currentDateTimeUtc();
}

Result<AuthUserRecord> EmbeddedAuthServer::loadUser(const char *where, const QString &key) const
{
    const QByteArray sql = QByteArray(kUserColumns) + where;
    auto select = db_->prepare(sql.constData());
    select.bind(1, key);
    if (!select.next()) {
        if (select.failed())
            return select.error(QStringLiteral("Lecture du compte impossible"));
        return userNotFound();
    }
    AuthUserRecord user;
    user.uid = select.text(0);
    user.email = select.text(1);
    user.displayName = select.text(3);
    user.emailVerified = select.int64(4) != 0;
    user.disabled = select.int64(5) != 0;
    auto claims = parseClaims(select.text(6));
    if (!claims)
        return authError(code::DataLoss,
                         QStringLiteral("Les revendications enregistrées du compte %1 sont illisibles.").arg(user.uid));
    user.customClaims = *claims;
    user.tokensValidAfter = fromSecs(select.int64(7));
    user.createdAt = fromMs(select.int64(8));
    if (!select.isNull(9))
        user.lastSignInAt = fromMs(select.int64(9));
    return user;
}

Result<AuthUserRecord> EmbeddedAuthServer::getUser(const QString &uid) const
{
    QMutexLocker lock(&mutex_);
    return loadUser("WHERE uid = ?", uid);
}

Result<AuthUserRecord> EmbeddedAuthServer::getUserByEmail(const QString &email) const
{
    const QString normalised = normaliseEmail(email);
    if (!isValidEmail(normalised))
        return invalidEmail();
    QMutexLocker lock(&mutex_);
    return loadUser("WHERE email = ?", normalised);
}

Result<QString> EmbeddedAuthServer::createUser(const QString &email, const QString &password,
                                               const QString &displayName)
{
    log::maskSecret(password);
    const QString normalised = normaliseEmail(email);
    if (!isValidEmail(normalised))
        return invalidEmail();
    if (password.size() < kMinPasswordLength)
        return weakPassword();

    const auto checkFree = [this, &normalised]() -> Status {
        auto existing = db_->prepare("SELECT 1 FROM users WHERE email = ?");
        existing.bind(1, normalised);
        if (existing.next())
            return authError(authcode::EmailAlreadyInUse,
                             QStringLiteral("Cette adresse e-mail est déjà utilisée par un autre compte."));
        if (existing.failed())
            return existing.error(QStringLiteral("Lecture des comptes impossible"));
        return Ok{};
    };
    QMutexLocker lock(&mutex_);
    if (auto s = checkFree(); !s)
        return s.error();
    lock.unlock();
    const QString stored = authpassword::hash(password);
    lock.relock();
    // Checked again: another call may have taken the address during the hash.
    if (auto s = checkFree(); !s)
        return s.error();

    const QString uid = randomId(28);
    const QDateTime at = now();
    auto insert = db_->prepare("INSERT INTO users(uid, email, password_hash, display_name, tokens_valid_after, "
                               "created_at) VALUES(?, ?, ?, ?, ?, ?)");
    insert.bind(1, uid).bind(2, normalised).bind(3, stored).bind(4, displayName);
    insert.bind(5, at.toSecsSinceEpoch()).bind(6, at.toMSecsSinceEpoch());
    if (auto s = insert.run(); !s)
        return s.error();
    return uid;
}

Status EmbeddedAuthServer::setCustomClaims(const QString &uid, const QVariantMap &claims)
{
    auto json = claimsJson(claims);
    if (!json)
        return json.error();
    QMutexLocker lock(&mutex_);
    auto update = db_->prepare("UPDATE users SET custom_claims = ? WHERE uid = ?");
    if (auto s = update.bind(1, QString::fromUtf8(*json)).bind(2, uid).run(); !s)
        return s;
    if (db_->changes() == 0)
        return userNotFound();
    return Ok{};
}

Status EmbeddedAuthServer::disableUser(const QString &uid, bool disabled)
{
    QMutexLocker lock(&mutex_);
    auto update = db_->prepare("UPDATE users SET disabled = ? WHERE uid = ?");
    if (auto s = update.bind(1, qint64(disabled ? 1 : 0)).bind(2, uid).run(); !s)
        return s;
    if (db_->changes() == 0)
        return userNotFound();
    return Ok{};
}

Status EmbeddedAuthServer::deleteUser(const QString &uid)
{
    QMutexLocker lock(&mutex_);
    // Sessions and reset requests follow through ON DELETE CASCADE.
    auto remove = db_->prepare("DELETE FROM users WHERE uid = ?");
    if (auto s = remove.bind(1, uid).run(); !s)
        return s;
    if (db_->changes() == 0)
        return userNotFound();
    return Ok{};
}

Status EmbeddedAuthServer::revokeRefreshTokens(const QString &uid)
{
    QMutexLocker lock(&mutex_);
    authsql::Transaction tx(*db_);
    if (!tx.begun())
        return tx.begun();
    auto update = db_->prepare("UPDATE users SET tokens_valid_after = ? WHERE uid = ?");
    if (auto s = update.bind(1, now().toSecsSinceEpoch()).bind(2, uid).run(); !s)
        return s;
    if (db_->changes() == 0)
        return userNotFound();
    auto revoke = db_->prepare("UPDATE refresh_sessions SET revoked = 1 WHERE uid = ?");
    if (auto s = revoke.bind(1, uid).run(); !s)
        return s;
    return tx.commit();
}

Result<QString> EmbeddedAuthServer::mintCustomToken(const QString &uid, const QVariantMap &extraClaims)
{
    if (uid.isEmpty() || uid.size() > 128)
        return authError(code::InvalidArgument,
                         QStringLiteral("L'identifiant du compte doit faire 1 à 128 caractères."));
    auto json = claimsJson(extraClaims);
    if (!json)
        return json.error();
    QMutexLocker lock(&mutex_);
    if (auto s = requireKey(); !s)
        return s.error();
    const qint64 iat = now().toSecsSinceEpoch();
    const QJsonObject payload{
        {QStringLiteral("iss"), kIssuer},
        {QStringLiteral("aud"), kCustomAudience},
        {QStringLiteral("sub"), uid},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("iat"), iat},
        {QStringLiteral("exp"), iat + kCustomTokenLifetimeSecs},
        {QStringLiteral("claims"), QJsonObject::fromVariantMap(extraClaims)},
    };
    const QString token = authtoken::sign(payload, signingKey_);
    log::maskSecret(token);
    return token;
}

Result<VerifiedToken> EmbeddedAuthServer::verifyIdToken(const QString &idToken) const
{
    QMutexLocker lock(&mutex_);
    if (auto s = requireKey(); !s)
        return s.error();
    if (!lastChecked_ || lastChecked_->key != signingKey_ || !sameToken(lastChecked_->token, idToken)) {
        const auto decoded = authtoken::decodeVerified(idToken, signingKey_);
        if (!decoded)
            return invalidIdToken(QStringLiteral("forme ou signature incorrecte"));
        const QJsonObject &p = decoded->payload;
        CheckedToken checked;
        checked.token = idToken;
        checked.key = signingKey_;
        checked.claims = p.toVariantMap();
        checked.uid = p.value(QStringLiteral("sub")).toString();
        checked.email = p.value(QStringLiteral("email")).toString();
        checked.iat = secondsClaim(p, QStringLiteral("iat"));
        checked.exp = secondsClaim(p, QStringLiteral("exp"));
        checked.authTime = secondsClaim(p, QStringLiteral("auth_time"));
        checked.expectedIssuer = p.value(QStringLiteral("iss")).toString() == kIssuer
                                 && p.value(QStringLiteral("aud")).toString() == options_.projectId;
        lastChecked_ = std::move(checked);
    }
    const CheckedToken &t = *lastChecked_;
    if (!t.expectedIssuer)
        return invalidIdToken(QStringLiteral("émetteur ou destinataire inattendu"));
    if (t.uid.isEmpty() || !t.iat || !t.exp || !t.authTime)
        return invalidIdToken(QStringLiteral("revendications obligatoires absentes"));
    if (now().toSecsSinceEpoch() >= *t.exp)
        return authError(authcode::IdTokenExpired, QStringLiteral("Le jeton d'identité a expiré."));
    // The account as it is now, on every check: only what decides the answer.
    // Read again whenever anything was committed to the file since it was.
    const std::optional<authsql::Connection::CommitMark> mark = db_->commitMark();
    if (!mark || mark != accountsMark_) {
        accounts_.clear();
        accountsMark_.reset();
    }
    AccountState state;
    if (auto known = accounts_.constFind(t.uid); known != accounts_.constEnd()) {
        state = *known;
    } else {
        auto account = db_->prepare("SELECT disabled, tokens_valid_after, custom_claims FROM users WHERE uid = ?");
        account.bind(1, t.uid);
        if (!account.next()) {
            if (account.failed())
                return account.error(QStringLiteral("Lecture du compte impossible"));
            return userNotFound();
        }
        state.disabled = account.int64(0) != 0;
        state.tokensValidAfter = account.int64(1);
        // The stored claims must stay readable, as for any read of the account;
        // the same text as the last one that parsed needs no parse.
        const QString claimsText = account.text(2);
        if (!lastReadableClaims_ || claimsText != *lastReadableClaims_) {
            if (!parseClaims(claimsText))
                return authError(code::DataLoss,
                                 QStringLiteral("Les revendications enregistrées du compte %1 sont illisibles.").arg(t.uid));
            lastReadableClaims_ = claimsText;
        }
        // The mark was taken before the read: a commit landing in between
        // moves the file past it, and the next check reads again. Nothing is
        // kept from inside a transaction of this connection (not committed).
        if (mark && sqlite3_get_autocommit(db_->handle())) {
            accountsMark_ = mark;
            accounts_.insert(t.uid, state);
        }
    }
    if (state.disabled)
        return userDisabled();
    if (*t.iat < state.tokensValidAfter)
        return authError(authcode::IdTokenRevoked, QStringLiteral("Le jeton d'identité a été révoqué."));
    VerifiedToken verified;
    verified.uid = t.uid;
    verified.email = t.email;
    verified.claims = t.claims;
    verified.issuedAt = fromSecs(*t.iat);
    verified.expiresAt = fromSecs(*t.exp);
    verified.authTime = fromSecs(*t.authTime);
    return verified;
}

Status EmbeddedAuthServer::checkNotThrottled(const QString &email)
{
    const qint64 since = now().toMSecsSinceEpoch() - qint64(kFailedAttemptWindowSecs) * 1000;
    auto count = db_->prepare("SELECT COUNT(*) FROM sign_in_failures WHERE email = ? AND at > ?");
    count.bind(1, email).bind(2, since);
    if (!count.next())
        return count.error(QStringLiteral("Lecture des tentatives impossible"));
    if (count.int64(0) >= kMaxFailedAttempts)
        return authError(authcode::TooManyRequests,
                         QStringLiteral("Trop de tentatives de connexion échouées. Réessayez dans quelques minutes."));
    return Ok{};
}

Status EmbeddedAuthServer::recordFailure(const QString &email)
{
    const qint64 at = now().toMSecsSinceEpoch();
    authsql::Transaction tx(*db_);
    if (!tx.begun())
        return tx.begun();
    auto purge = db_->prepare("DELETE FROM sign_in_failures WHERE email = ? AND at <= ?");
    if (auto s = purge.bind(1, email).bind(2, at - qint64(kFailedAttemptWindowSecs) * 1000).run(); !s)
        return s;
    auto insert = db_->prepare("INSERT INTO sign_in_failures(email, at) VALUES(?, ?)");
    if (auto s = insert.bind(1, email).bind(2, at).run(); !s)
        return s;
    return tx.commit();
}

Status EmbeddedAuthServer::clearFailures(const QString &email)
{
    auto purge = db_->prepare("DELETE FROM sign_in_failures WHERE email = ?");
    return purge.bind(1, email).run();
}

Result<QString> EmbeddedAuthServer::mintIdToken(const AuthUserRecord &user, const Session &session)
{
    QJsonObject payload = QJsonObject::fromVariantMap(user.customClaims);
    for (auto it = session.extraClaims.cbegin(); it != session.extraClaims.cend(); ++it)
        payload.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const qint64 iat = now().toSecsSinceEpoch();
    payload.insert(QStringLiteral("iss"), kIssuer);
    payload.insert(QStringLiteral("aud"), options_.projectId);
    payload.insert(QStringLiteral("sub"), user.uid);
    payload.insert(QStringLiteral("user_id"), user.uid);
    payload.insert(QStringLiteral("email"), user.email);
    payload.insert(QStringLiteral("iat"), iat);
    payload.insert(QStringLiteral("exp"), iat + kIdTokenLifetimeSecs);
    payload.insert(QStringLiteral("auth_time"), session.authTimeSecs);
    if (auto s = requireKey(); !s)
        return s.error();
    const QString token = authtoken::sign(payload, signingKey_);
    log::maskSecret(token);
    return token;
}

// Fresh tokens for the session as the user now stands (claims, name).
Result<AuthSessionTokens> EmbeddedAuthServer::tokensFor(const QString &uid, const Session &session,
                                                        const QString &refreshToken)
{
    auto user = loadUser("WHERE uid = ?", uid);
    if (!user)
        return user.error();
    auto idToken = mintIdToken(*user, session);
    if (!idToken)
        return idToken.error();
    return AuthSessionTokens{*user, *idToken, refreshToken};
}

Result<AuthSessionTokens> EmbeddedAuthServer::openSession(const AuthUserRecord &user, const QVariantMap &extraClaims)
{
    const QDateTime at = now();
    Session session;
    session.id = randomId(20);
    session.uid = user.uid;
    session.extraClaims = extraClaims;
    session.authTimeSecs = at.toSecsSinceEpoch();
    const QString secret = QString::fromLatin1(authtoken::toBase64Url(randomBytes(32)));
    session.refreshToken = session.id + QLatin1Char('.') + secret;
    log::maskSecret(session.refreshToken);

    authsql::Transaction tx(*db_);
    if (!tx.begun())
        return tx.begun().error();
    auto insert = db_->prepare("INSERT INTO refresh_sessions(id, uid, secret_hash, extra_claims, created_at, "
                               "auth_time) VALUES(?, ?, ?, ?, ?, ?)");
    insert.bind(1, session.id).bind(2, user.uid).bindBlob(3, sha256(secret));
    insert.bind(
        4, QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(extraClaims)).toJson(QJsonDocument::Compact)));
    insert.bind(5, at.toMSecsSinceEpoch()).bind(6, session.authTimeSecs);
    if (auto s = insert.run(); !s)
        return s.error();
    auto touch = db_->prepare("UPDATE users SET last_sign_in_at = ? WHERE uid = ?");
    if (auto s = touch.bind(1, at.toMSecsSinceEpoch()).bind(2, user.uid).run(); !s)
        return s.error();
    if (auto s = clearFailures(user.email); !s)
        return s.error();
    if (auto s = tx.commit(); !s)
        return s.error();

    AuthSessionTokens tokens;
    tokens.user = user;
    tokens.user.lastSignInAt = fromMs(at.toMSecsSinceEpoch());
    auto idToken = mintIdToken(tokens.user, session);
    if (!idToken)
        return idToken.error();
    tokens.idToken = *idToken;
    tokens.refreshToken = session.refreshToken;
    return tokens;
}

// Hashing takes a fifth of a second: the lock is released meanwhile so that
// token checks from other threads are not held up. A wrong password counts
// towards the throttle of this e-mail.
Status EmbeddedAuthServer::checkPassword(QMutexLocker<QMutex> &lock, const QString &email, const QString &password,
                                         const QString &storedHash)
{
    lock.unlock();
    const auto matches = authpassword::verify(password, storedHash);
    lock.relock();
    if (!matches)
        return unreadableHash();
    if (!*matches) {
        if (auto s = recordFailure(email); !s)
            return s.error();
        return authError(authcode::WrongPassword, QStringLiteral("Mot de passe incorrect."));
    }
    return Ok{};
}

Result<AuthSessionTokens> EmbeddedAuthServer::signInWithPassword(const QString &email, const QString &password)
{
    log::maskSecret(password);
    const QString normalised = normaliseEmail(email);
    if (!isValidEmail(normalised))
        return invalidEmail();

    QMutexLocker lock(&mutex_);
    if (auto s = checkNotThrottled(normalised); !s)
        return s.error();
    QString storedHash;
    {
        auto select = db_->prepare("SELECT password_hash FROM users WHERE email = ?");
        select.bind(1, normalised);
        if (!select.next()) {
            if (select.failed())
                return select.error(QStringLiteral("Lecture du compte impossible"));
            if (auto s = recordFailure(normalised); !s)
                return s.error();
            return authError(authcode::UserNotFound,
                             QStringLiteral("Aucun compte ne correspond à cette adresse e-mail."));
        }
        storedHash = select.text(0);
    }
    if (auto s = checkPassword(lock, normalised, password, storedHash); !s)
        return s.error();
    auto user = loadUser("WHERE email = ?", normalised);
    if (!user)
        return user.error();
    if (user->disabled)
        return userDisabled();
    return openSession(*user, {});
}

Result<AuthSessionTokens> EmbeddedAuthServer::signInWithCustomToken(const QString &customToken)
{
    log::maskSecret(customToken);
    QMutexLocker lock(&mutex_);
    if (auto s = requireKey(); !s)
        return s.error();
    const auto decoded = authtoken::decodeVerified(customToken, signingKey_);
    if (!decoded)
        return invalidCustomToken(QStringLiteral("forme ou signature incorrecte"));
    const QJsonObject &p = decoded->payload;
    const QString uid = p.value(QStringLiteral("uid")).toString();
    const auto exp = secondsClaim(p, QStringLiteral("exp"));
    if (p.value(QStringLiteral("iss")).toString() != kIssuer ||
        p.value(QStringLiteral("aud")).toString() != kCustomAudience || uid.isEmpty() || !exp)
        return invalidCustomToken(QStringLiteral("ce n'est pas un jeton de connexion"));
    if (now().toSecsSinceEpoch() >= *exp)
        return invalidCustomToken(QStringLiteral("jeton expiré"));
    const QJsonValue claims = p.value(QStringLiteral("claims"));
    if (!claims.isUndefined() && !claims.isObject())
        return invalidCustomToken(QStringLiteral("revendications mal formées"));

    auto user = loadUser("WHERE uid = ?", uid);
    if (!user)
        return user.error();
    if (user->disabled)
        return userDisabled();
    return openSession(*user, claims.toObject().toVariantMap());
}

Result<EmbeddedAuthServer::Session> EmbeddedAuthServer::authorise(const QString &uid, const QString &refreshToken)
{
    auto user = loadUser("WHERE uid = ?", uid);
    if (!user)
        return user.error();
    if (user->disabled)
        return userDisabled();
    const qsizetype dot = refreshToken.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return sessionEnded();
    auto select = db_->prepare("SELECT secret_hash, extra_claims, auth_time, revoked FROM refresh_sessions "
                               "WHERE id = ? AND uid = ?");
    select.bind(1, refreshToken.left(dot)).bind(2, uid);
    if (!select.next()) {
        if (select.failed())
            return select.error(QStringLiteral("Lecture de la session impossible"));
        return sessionEnded();
    }
    if (select.int64(3) != 0 || !authtoken::constantTimeEquals(select.blob(0), sha256(refreshToken.mid(dot + 1))))
        return sessionEnded();
    auto extra = parseClaims(select.text(1));
    if (!extra)
        return authError(code::DataLoss, QStringLiteral("Les revendications de la session sont illisibles."));
    Session session;
    session.id = refreshToken.left(dot);
    session.uid = uid;
    session.extraClaims = *extra;
    session.authTimeSecs = select.int64(2);
    session.refreshToken = refreshToken;
    return session;
}

Result<AuthSessionTokens> EmbeddedAuthServer::refreshSession(const QString &uid, const QString &refreshToken)
{
    log::maskSecret(refreshToken);
    QMutexLocker lock(&mutex_);
    auto session = authorise(uid, refreshToken);
    if (!session)
        return session.error();
    return tokensFor(uid, *session, refreshToken);
}

Result<AuthSessionTokens> EmbeddedAuthServer::reauthenticate(const QString &uid, const QString &refreshToken,
                                                             const QString &password)
{
    log::maskSecret(refreshToken);
    log::maskSecret(password);
    if (password.isEmpty())
        return authError(authcode::InvalidCredential, QStringLiteral("Identifiants invalides : mot de passe vide."));

    QMutexLocker lock(&mutex_);
    if (auto session = authorise(uid, refreshToken); !session)
        return session.error();
    QString email;
    QString storedHash;
    {
        auto select = db_->prepare("SELECT email, password_hash FROM users WHERE uid = ?");
        select.bind(1, uid);
        if (!select.next())
            return select.failed() ? select.error(QStringLiteral("Lecture du compte impossible")) : userNotFound();
        email = select.text(0);
        storedHash = select.text(1);
    }
    if (auto s = checkNotThrottled(email); !s)
        return s.error();
    if (auto s = checkPassword(lock, email, password, storedHash); !s)
        return s.error();
    // The account may have changed while the hash was computed.
    auto session = authorise(uid, refreshToken);
    if (!session)
        return session.error();
    const QDateTime at = now();
    session->authTimeSecs = at.toSecsSinceEpoch();
    authsql::Transaction tx(*db_);
    if (!tx.begun())
        return tx.begun().error();
    auto update = db_->prepare("UPDATE refresh_sessions SET auth_time = ? WHERE id = ?");
    if (auto s = update.bind(1, session->authTimeSecs).bind(2, session->id).run(); !s)
        return s.error();
    auto touch = db_->prepare("UPDATE users SET last_sign_in_at = ? WHERE uid = ?");
    if (auto s = touch.bind(1, at.toMSecsSinceEpoch()).bind(2, uid).run(); !s)
        return s.error();
    if (auto s = clearFailures(email); !s)
        return s.error();
    if (auto s = tx.commit(); !s)
        return s.error();
    return tokensFor(uid, *session, refreshToken);
}

Status EmbeddedAuthServer::setPassword(const QString &uid, const QString &newPassword)
{
    log::maskSecret(newPassword);
    if (newPassword.size() < kMinPasswordLength)
        return weakPassword();
    const QString stored = authpassword::hash(newPassword);
    QMutexLocker lock(&mutex_);
    authsql::Transaction tx(*db_);
    if (!tx.begun())
        return tx.begun();
    auto update = db_->prepare("UPDATE users SET password_hash = ?, tokens_valid_after = ? WHERE uid = ?");
    if (auto s = update.bind(1, stored).bind(2, now().toSecsSinceEpoch()).bind(3, uid).run(); !s)
        return s;
    if (db_->changes() == 0)
        return userNotFound();
    auto revoke = db_->prepare("UPDATE refresh_sessions SET revoked = 1 WHERE uid = ?");
    if (auto s = revoke.bind(1, uid).run(); !s)
        return s;
    auto forget = db_->prepare("DELETE FROM sign_in_failures WHERE email = (SELECT email FROM users WHERE uid = ?)");
    if (auto s = forget.bind(1, uid).run(); !s)
        return s;
    return tx.commit();
}

Status EmbeddedAuthServer::setEmail(const QString &uid, const QString &email)
{
    const QString normalised = normaliseEmail(email);
    if (!isValidEmail(normalised))
        return invalidEmail();
    QMutexLocker lock(&mutex_);
    authsql::Transaction tx(*db_);
    if (!tx.begun())
        return tx.begun();
    auto existing = db_->prepare("SELECT uid FROM users WHERE email = ?");
    existing.bind(1, normalised);
    if (existing.next()) {
        if (existing.text(0) == uid)
            return Ok{};
        return authError(authcode::EmailAlreadyInUse,
                         QStringLiteral("Cette adresse e-mail est déjà utilisée par un autre compte."));
    }
    if (existing.failed())
        return existing.error(QStringLiteral("Lecture des comptes impossible"));
    auto update = db_->prepare("UPDATE users SET email = ?, tokens_valid_after = ? WHERE uid = ?");
    if (auto s = update.bind(1, normalised).bind(2, now().toSecsSinceEpoch()).bind(3, uid).run(); !s)
        return s;
    if (db_->changes() == 0)
        return userNotFound();
    auto revoke = db_->prepare("UPDATE refresh_sessions SET revoked = 1 WHERE uid = ?");
    if (auto s = revoke.bind(1, uid).run(); !s)
        return s;
    return tx.commit();
}

Result<AuthSessionTokens> EmbeddedAuthServer::changePassword(const QString &uid, const QString &refreshToken,
                                                             const QString &newPassword)
{
    log::maskSecret(refreshToken);
    log::maskSecret(newPassword);
    if (newPassword.size() < kMinPasswordLength)
        return weakPassword();
    {
        QMutexLocker lock(&mutex_);
        auto session = authorise(uid, refreshToken);
        if (!session)
            return session.error();
        if (now().toSecsSinceEpoch() - session->authTimeSecs > kRecentLoginSecs)
            return authError(authcode::RequiresRecentLogin,
                             QStringLiteral("Cette opération demande une connexion récente. Reconnectez-vous."));
    }
    const QString stored = authpassword::hash(newPassword);

    QMutexLocker lock(&mutex_);
    auto session = authorise(uid, refreshToken);
    if (!session)
        return session.error();
    authsql::Transaction tx(*db_);
    if (!tx.begun())
        return tx.begun().error();
    auto update = db_->prepare("UPDATE users SET password_hash = ?, tokens_valid_after = ? WHERE uid = ?");
    if (auto s = update.bind(1, stored).bind(2, now().toSecsSinceEpoch()).bind(3, uid).run(); !s)
        return s.error();
    // Other devices must sign in again with the new password.
    auto revoke = db_->prepare("UPDATE refresh_sessions SET revoked = 1 WHERE uid = ? AND id <> ?");
    if (auto s = revoke.bind(1, uid).bind(2, session->id).run(); !s)
        return s.error();
    if (auto s = tx.commit(); !s)
        return s.error();
    return tokensFor(uid, *session, refreshToken);
}

Result<AuthUserRecord> EmbeddedAuthServer::updateDisplayName(const QString &uid, const QString &refreshToken,
                                                             const QString &displayName)
{
    log::maskSecret(refreshToken);
    QMutexLocker lock(&mutex_);
    if (auto session = authorise(uid, refreshToken); !session)
        return session.error();
    auto update = db_->prepare("UPDATE users SET display_name = ? WHERE uid = ?");
    if (auto s = update.bind(1, displayName).bind(2, uid).run(); !s)
        return s.error();
    return loadUser("WHERE uid = ?", uid);
}

Result<QString> EmbeddedAuthServer::requestPasswordReset(const QString &email)
{
    const QString normalised = normaliseEmail(email);
    if (!isValidEmail(normalised))
        return invalidEmail();
    QMutexLocker lock(&mutex_);
    auto user = loadUser("WHERE email = ?", normalised);
    if (!user) {
        if (user.error().is(authcode::UserNotFound))
            return authError(authcode::UserNotFound,
                             QStringLiteral("Aucun compte ne correspond à cette adresse e-mail."));
        return user.error();
    }
    const QString code = QString::fromLatin1(authtoken::toBase64Url(randomBytes(24)));
    log::maskSecret(code);
    const QDateTime at = now();
    auto insert = db_->prepare("INSERT INTO password_resets(id, uid, code_hash, created_at, expires_at) "
                               "VALUES(?, ?, ?, ?, ?)");
    insert.bind(1, randomId(20)).bind(2, user->uid).bindBlob(3, sha256(code));
    insert.bind(4, at.toMSecsSinceEpoch()).bind(5, at.addSecs(kResetCodeLifetimeSecs).toMSecsSinceEpoch());
    if (auto s = insert.run(); !s)
        return s.error();
    log::line(QStringLiteral("AUTH"), QStringLiteral("Demande de réinitialisation enregistrée"));
    return code;
}

} // namespace kovra::backend
