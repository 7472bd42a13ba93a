#include "platform/backend/auth_embedded.h"

#include "platform/backend/auth_sqlite.h"
#include "platform/backend/auth_token.h"
#include "platform/secrets/secret_store.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <chrono>

namespace kovra::backend {

namespace {

const QString kTag = QStringLiteral("AUTH");

// Runs a server call on the worker thread; the awaiting coroutine resumes
// on its own thread once the result is there. Callers pass a named
// std::function: g++ 12 destroys the captures of a lambda written inside a
// co_await expression twice.
template <typename R>
QCoro::Task<R> onWorker(QThreadPool &pool, std::function<R()> work)
{
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

// Lets callers always see the answer on a later turn of the event loop.
QCoro::Task<void> nextTurn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

[[noreturn]] void fail(const BackendError &error)
{
    throw BackendException(error);
}

[[noreturn]] void cancelled()
{
    fail(authError(code::Cancelled, QStringLiteral("La session a changé pendant l'opération.")));
}

std::optional<IdTokenResult> readToken(const QString &token)
{
    const auto decoded = authtoken::decode(token);
    if (!decoded)
        return std::nullopt;
    const QJsonObject &p = decoded->payload;
    const auto seconds = [&p](const char *name) -> std::optional<QDateTime> {
        const QJsonValue value = p.value(QLatin1String(name));
        if (!value.isDouble())
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(qint64(value.toDouble()), Qt::UTC);
    };
    const auto iat = seconds("iat");
    const auto exp = seconds("exp");
    const auto authTime = seconds("auth_time");
    if (!iat || !exp || !authTime)
        return std::nullopt;
    return IdTokenResult{token, p.toVariantMap(), *iat, *exp, *authTime};
}

const QString kRefreshField = QStringLiteral("refresh");
const QString kIdField = QStringLiteral("id");

QString tokensText(const QString &refreshToken, const std::optional<IdTokenResult> &token)
{
    QJsonObject object;
    object.insert(kRefreshField, refreshToken);
    object.insert(kIdField, token ? token->token : QString());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool endsSession(const BackendError &error)
{
    return error.is(authcode::UserDisabled) || error.is(authcode::UserNotFound) || error.is(authcode::UserTokenExpired);
}

const char *kStoreSchema = R"sql(
CREATE TABLE IF NOT EXISTS auth_session(
  slot INTEGER PRIMARY KEY CHECK (slot = 1),
  uid TEXT NOT NULL,
  email TEXT NOT NULL,
  display_name TEXT NOT NULL,
  email_verified INTEGER NOT NULL,
  refresh_token TEXT NOT NULL,
  id_token TEXT);
)sql";

} // namespace

Result<std::unique_ptr<EmbeddedAuth>> EmbeddedAuth::open(EmbeddedAuthServer &server, Options options)
{
    auto store = authsql::Connection::open(options.storePath);
    if (!store)
        return store.error();
    if (auto s = (*store)->exec(kStoreSchema); !s)
        return s.error();
    std::unique_ptr<EmbeddedAuth> auth(new EmbeddedAuth(server, std::move(options), std::move(store.value())));
    auth->loadStored();
    return auth;
}

EmbeddedAuth::EmbeddedAuth(EmbeddedAuthServer &server, Options options, std::unique_ptr<authsql::Connection> store)
    : server_(server)
    , options_(std::move(options))
    , store_(std::move(store))
    , pool_(std::make_unique<QThreadPool>())
{
    // One thread keeps this client's server calls in the order they were made.
    pool_->setMaxThreadCount(1);
}

EmbeddedAuth::~EmbeddedAuth()
{
    pool_->waitForDone();
}

QDateTime EmbeddedAuth::now() const
{
    return options_.clock ? options_.clock().toUTC() : QDateTime::currentDateTimeUtc();
}

void EmbeddedAuth::requireOnline() const
{
    if (options_.online && !options_.online())
        fail(authError(authcode::NetworkRequestFailed,
                       QStringLiteral("Serveur d'authentification injoignable. Vérifiez la connexion.")));
}

void EmbeddedAuth::requireUser() const
{
    if (!user_)
        fail(authError(authcode::NoCurrentUser, QStringLiteral("Aucun utilisateur connecté.")));
}

void EmbeddedAuth::setUser(const AuthUserRecord &record)
{
    user_ = AuthUser{record.uid, record.email, record.displayName, record.emailVerified};
}

void EmbeddedAuth::startSession(const AuthSessionTokens &tokens)
{
    auto token = readToken(tokens.idToken);
    if (!token)
        fail(authError(code::Internal, QStringLiteral("Jeton d'identité reçu illisible.")));
    ++generation_;
    setUser(tokens.user);
    refreshToken_ = tokens.refreshToken;
    token_ = std::move(token);
    saveStored();
    Q_EMIT userChanged();
    Q_EMIT idTokenChanged();
}

void EmbeddedAuth::applyTokens(const AuthSessionTokens &tokens)
{
    auto token = readToken(tokens.idToken);
    if (!token)
        fail(authError(code::Internal, QStringLiteral("Jeton d'identité reçu illisible.")));
    const std::optional<AuthUser> before = user_;
    setUser(tokens.user);
    refreshToken_ = tokens.refreshToken;
    token_ = std::move(token);
    saveStored();
    if (user_ != before)
        Q_EMIT userChanged();
    Q_EMIT idTokenChanged();
}

void EmbeddedAuth::failSession(const BackendError &error)
{
    if (endsSession(error) && user_) {
        log::failure(kTag, QStringLiteral("Session fermée"), error.toString());
        signOutLocally();
    }
    fail(error);
}

void EmbeddedAuth::signOutLocally()
{
    const bool hadUser = user_.has_value();
    ++generation_;
    user_.reset();
    storedUser_.reset();
    refreshToken_.clear();
    token_.reset();
    auto remove = store_->prepare("DELETE FROM auth_session");
    if (auto s = remove.run(); !s)
        log::failure(kTag, QStringLiteral("Session locale non effacée"), s.error().toString());
    queueTokens();
    if (hadUser) {
        Q_EMIT userChanged();
        Q_EMIT idTokenChanged();
    }
}

QString EmbeddedAuth::secretName() const
{
    const QByteArray where = QFileInfo(options_.storePath).absoluteFilePath().toUtf8();
    return QLatin1String(kSecretPrefix)
           + QString::fromLatin1(QCryptographicHash::hash(where, QCryptographicHash::Sha256).toHex().left(24));
}

// Only the profile is read here; its tokens come with restoreSession().
void EmbeddedAuth::loadStored()
{
    auto select = store_->prepare(
        "SELECT uid, email, display_name, email_verified, refresh_token, id_token FROM auth_session WHERE slot = 1");
    if (!select.next()) {
        if (select.failed())
            log::failure(kTag, QStringLiteral("Session locale illisible"),
                         select.error(QStringLiteral("Lecture impossible")).toString());
        return;
    }
    const QString uid = select.text(0);
    if (uid.isEmpty()) {
        log::failure(kTag, QStringLiteral("Session locale ignorée"), QStringLiteral("identifiant vide"));
        return;
    }
    storedUser_ = AuthUser{uid, select.text(1), select.text(2), select.int64(3) != 0};
    fileRefreshToken_ = select.text(4);
    fileIdToken_ = select.isNull(5) ? QString() : select.text(5);
    log::maskSecret(fileRefreshToken_);
    log::maskSecret(fileIdToken_);
}

QCoro::Task<void> EmbeddedAuth::restoreSession()
{
    if (!storedUser_ || user_)
        co_return;
    QPointer<EmbeddedAuth> self(this);
    const quint64 generation = generation_;
    QString refreshToken = fileRefreshToken_;
    QString idToken = fileIdToken_;
    const bool inFile = !refreshToken.isEmpty();
    SecretStore *secrets = options_.secrets;
    const QString name = secretName();
    if (!inFile && secrets) {
        std::optional<QString> kept;
        try {
            kept = co_await secrets->read(name);
        } catch (const SecretStoreError &e) {
            // The store may come back: the profile stays for the next start.
            if (self)
                log::failure(kTag, QStringLiteral("Session locale non reprise"), e.message());
            co_return;
        }
        if (kept) {
            const QJsonObject object = QJsonDocument::fromJson(kept->toUtf8()).object();
            refreshToken = object.value(kRefreshField).toString();
            idToken = object.value(kIdField).toString();
            log::maskSecret(refreshToken);
            log::maskSecret(idToken);
        }
    }
    if (!self || generation != generation_ || user_)
        co_return;
    if (refreshToken.isEmpty()) {
        log::failure(kTag, QStringLiteral("Session locale ignorée"), QStringLiteral("aucun jeton conservé"));
        storedUser_.reset();
        auto remove = store_->prepare("DELETE FROM auth_session");
        if (auto s = remove.run(); !s)
            log::failure(kTag, QStringLiteral("Session locale non effacée"), s.error().toString());
        co_return;
    }
    user_ = storedUser_;
    refreshToken_ = refreshToken;
    if (!idToken.isEmpty()) {
        // An unreadable or foreign token is dropped; the next getIdToken refreshes it.
        auto token = readToken(idToken);
        if (token && token->claims.value(QStringLiteral("sub")).toString() == user_->uid)
            token_ = std::move(token);
    }
    fileRefreshToken_.clear();
    fileIdToken_.clear();
    if (inFile) {
        // Tokens an older version left in the file leave it for the store.
        if (secrets)
            log::line(kTag, QStringLiteral("Jetons de session déplacés vers le stockage protégé"));
        saveStored();
    }
}

void EmbeddedAuth::saveStored()
{
    // The tokens never go into the file: its columns are left empty.
    auto upsert = store_->prepare("INSERT OR REPLACE INTO auth_session(slot, uid, email, display_name, "
                                  "email_verified, refresh_token, id_token) VALUES(1, ?, ?, ?, ?, '', NULL)");
    upsert.bind(1, user_->uid).bind(2, user_->email).bind(3, user_->displayName);
    upsert.bind(4, qint64(user_->emailVerified ? 1 : 0));
    if (auto s = upsert.run(); !s)
        log::failure(kTag, QStringLiteral("Session non enregistrée"), s.error().toString());
    storedUser_ = user_;
    queueTokens();
}

void EmbeddedAuth::sayNoStoreOnce(const QString &why)
{
    if (saidNoStore_)
        return;
    saidNoStore_ = true;
    log::line(kTag, QStringLiteral("Aucun stockage protégé (%1) : la session ne sera pas gardée après la fermeture.")
                        .arg(why));
}

void EmbeddedAuth::queueTokens()
{
    if (!options_.secrets) {
        if (user_)
            sayNoStoreOnce(QStringLiteral("aucun"));
        return;
    }
    pendingTokens_ = user_ ? tokensText(refreshToken_, token_) : QString();
    if (!writing_)
        async::fireAndForget(writeTokens(), kTag);
}

QCoro::Task<void> EmbeddedAuth::writeTokens()
{
    QPointer<EmbeddedAuth> self(this);
    SecretStore *secrets = options_.secrets;
    const QString name = secretName();
    writing_ = true;
    while (self && pendingTokens_) {
        const QString value = *pendingTokens_;
        pendingTokens_.reset();
        try {
            if (value.isEmpty())
                co_await secrets->remove(name);
            else
                co_await secrets->write(name, value);
        } catch (const SecretStoreError &e) {
            if (self && !value.isEmpty())
                self->sayNoStoreOnce(e.message());
        }
    }
    if (self)
        writing_ = false;
}

QCoro::Task<AuthUser> EmbeddedAuth::signInWithEmailAndPassword(QString email, QString password)
{
    log::maskSecret(password);
    QPointer<EmbeddedAuth> self(this);
    co_await nextTurn();
    if (!self)
        cancelled();
    requireOnline();
    std::function<Result<AuthSessionTokens>()> work = [&server = server_, email, password] {
        return server.signInWithPassword(email, password);
    };
    Result<AuthSessionTokens> result = co_await onWorker(*pool_, std::move(work));
    if (!self)
        cancelled();
    if (!result)
        fail(result.error());
    startSession(*result);
    // A copy: QCoro 0.8 moves from an lvalue handed to co_return, which would empty user_.
    co_return AuthUser(*user_);
}

QCoro::Task<AuthUser> EmbeddedAuth::signInWithCustomToken(QString token)
{
    log::maskSecret(token);
    QPointer<EmbeddedAuth> self(this);
    co_await nextTurn();
    if (!self)
        cancelled();
    requireOnline();
    std::function<Result<AuthSessionTokens>()> work = [&server = server_, token] {
        return server.signInWithCustomToken(token);
    };
    Result<AuthSessionTokens> result = co_await onWorker(*pool_, std::move(work));
    if (!self)
        cancelled();
    if (!result)
        fail(result.error());
    startSession(*result);
    co_return AuthUser(*user_);
}

QCoro::Task<void> EmbeddedAuth::signOut()
{
    QPointer<EmbeddedAuth> self(this);
    co_await nextTurn();
    if (!self)
        cancelled();
    signOutLocally();
}

std::optional<QString> EmbeddedAuth::freshIdToken() const
{
    if (!user_ || !token_ || now().secsTo(token_->expiresAt) <= kTokenRefreshMarginSecs)
        return std::nullopt;
    return token_->token;
}

QCoro::Task<IdTokenResult> EmbeddedAuth::getIdToken(bool forceRefresh)
{
    QPointer<EmbeddedAuth> self(this);
    co_await nextTurn();
    if (!self)
        cancelled();
    requireUser();
    if (!forceRefresh && freshIdToken())
        co_return IdTokenResult(*token_);
    requireOnline();
    const quint64 generation = generation_;
    std::function<Result<AuthSessionTokens>()> work = [&server = server_, uid = user_->uid, refresh = refreshToken_] {
        return server.refreshSession(uid, refresh);
    };
    Result<AuthSessionTokens> result = co_await onWorker(*pool_, std::move(work));
    if (!self || generation != generation_)
        cancelled();
    if (!result)
        failSession(result.error());
    applyTokens(*result);
    co_return IdTokenResult(*token_);
}

namespace {

// Built outside any coroutine body (g++ 12 mishandles lambdas created inside one).
std::function<Result<AuthSessionTokens>()> bindSessionCall(EmbeddedAuthServer &server, QString uid, QString refresh,
                                                           EmbeddedAuth::SessionCall call)
{
    return [&server, uid = std::move(uid), refresh = std::move(refresh), call = std::move(call)] {
        return call(server, uid, refresh);
    };
}

} // namespace

// The steps every call on the signed-in session shares: a later event-loop
// turn, a signed-in and online client, the server work on the worker, and
// the new tokens applied unless the session changed meanwhile.
QCoro::Task<void> EmbeddedAuth::runSessionCall(SessionCall call)
{
    QPointer<EmbeddedAuth> self(this);
    co_await nextTurn();
    if (!self)
        cancelled();
    requireUser();
    requireOnline();
    const quint64 generation = generation_;
    std::function<Result<AuthSessionTokens>()> work =
        bindSessionCall(server_, user_->uid, refreshToken_, std::move(call));
    Result<AuthSessionTokens> result = co_await onWorker(*pool_, std::move(work));
    if (!self || generation != generation_)
        cancelled();
    if (!result)
        failSession(result.error());
    applyTokens(*result);
}

QCoro::Task<void> EmbeddedAuth::reauthenticateWithPassword(QString password)
{
    log::maskSecret(password);
    return runSessionCall([password](EmbeddedAuthServer &server, const QString &uid, const QString &refresh) {
        return server.reauthenticate(uid, refresh, password);
    });
}

QCoro::Task<void> EmbeddedAuth::updatePassword(QString newPassword)
{
    log::maskSecret(newPassword);
    return runSessionCall([newPassword](EmbeddedAuthServer &server, const QString &uid, const QString &refresh) {
        return server.changePassword(uid, refresh, newPassword);
    });
}

QCoro::Task<void> EmbeddedAuth::updateDisplayName(QString displayName)
{
    QPointer<EmbeddedAuth> self(this);
    co_await nextTurn();
    if (!self)
        cancelled();
    requireUser();
    requireOnline();
    const quint64 generation = generation_;
    std::function<Result<AuthUserRecord>()> work = [&server = server_, uid = user_->uid, refresh = refreshToken_,
                                                    displayName] {
        return server.updateDisplayName(uid, refresh, displayName);
    };
    Result<AuthUserRecord> result = co_await onWorker(*pool_, std::move(work));
    if (!self || generation != generation_)
        cancelled();
    if (!result)
        failSession(result.error());
    const std::optional<AuthUser> before = user_;
    setUser(*result);
    saveStored();
    if (user_ != before)
        Q_EMIT userChanged();
}

QCoro::Task<void> EmbeddedAuth::sendPasswordResetEmail(QString email)
{
    QPointer<EmbeddedAuth> self(this);
    co_await nextTurn();
    if (!self)
        cancelled();
    requireOnline();
    // The code goes nowhere here: the embedded service sends no e-mail.
    std::function<Result<QString>()> work = [&server = server_, email] { return server.requestPasswordReset(email); };
    Result<QString> result = co_await onWorker(*pool_, std::move(work));
    if (!result)
        fail(result.error());
}

} // namespace kovra::backend
