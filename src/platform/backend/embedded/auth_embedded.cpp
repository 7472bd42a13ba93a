#include "platform/backend/embedded/auth_embedded.h"

#include "platform/backend/device/auth_session.h"
#include "platform/backend/embedded/auth/auth_sqlite.h"
#include "platform/backend/embedded/auth/auth_token.h"
#include "platform/secrets/secret_store.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QFileInfo>
#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>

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

[[noreturn]] void fail(const BackendError &error)
{
    throw BackendException(error);
}

using authsession::cancelled;
using authsession::endsSession;
using authsession::SessionSecrets;

std::optional<IdTokenResult> readToken(const QString &token)
{
    const auto decoded = authtoken::decode(token);
    if (!decoded)
        return std::nullopt;
    return authsession::idTokenResult(token, decoded->payload);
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
    , secrets_(new SessionSecrets(options_.secrets, secretName(), kTag, this))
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
    return authsession::secretName(kSecretPrefix, QFileInfo(options_.storePath).absoluteFilePath().toUtf8());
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
    if (!inFile) {
        const SessionSecrets::Kept kept = co_await secrets_->read();
        // The store may come back: the profile stays for the next start.
        if (!kept.readable)
            co_return;
        if (kept.object) {
            refreshToken = kept.object->value(SessionSecrets::kRefreshField).toString();
            idToken = kept.object->value(SessionSecrets::kIdField).toString();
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
        if (secrets_->hasStore())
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

void EmbeddedAuth::queueTokens()
{
    if (user_)
        secrets_->keep(SessionSecrets::text(QJsonObject(), refreshToken_, token_));
    else
        secrets_->forget();
}

// A sign-in: the server's work on the worker, then the new session.
QCoro::Task<AuthUser> EmbeddedAuth::signInWith(std::function<Result<AuthSessionTokens>()> work)
{
    QPointer<EmbeddedAuth> self(this);
    co_await authsession::laterTurn(this);
    requireOnline();
    Result<AuthSessionTokens> result = co_await onWorker(*pool_, std::move(work));
    if (!self)
        cancelled();
    if (!result)
        fail(result.error());
    startSession(*result);
    // A copy: QCoro 0.8 moves from an lvalue handed to co_return, which would empty user_.
    co_return AuthUser(*user_);
}

QCoro::Task<AuthUser> EmbeddedAuth::signInWithEmailAndPassword(QString email, QString password)
{
    log::maskSecret(password);
    return signInWith([&server = server_, email, password] { return server.signInWithPassword(email, password); });
}

QCoro::Task<AuthUser> EmbeddedAuth::signInWithCustomToken(QString token)
{
    log::maskSecret(token);
    return signInWith([&server = server_, token] { return server.signInWithCustomToken(token); });
}

QCoro::Task<void> EmbeddedAuth::signOut()
{
    co_await authsession::laterTurn(this);
    signOutLocally();
}

std::optional<QString> EmbeddedAuth::freshIdToken() const
{
    if (!user_ || !token_ || now().secsTo(token_->expiresAt) <= kTokenRefreshMarginSecs)
        return std::nullopt;
    return token_->token;
}

// The server's work for the signed-in session, on the worker; its answer
// once sure the session is still the one it was made for ("cancelled"
// otherwise). A refusal that ends the session signs out locally.
template <typename R>
QCoro::Task<R> EmbeddedAuth::forSession(std::function<Result<R>()> work)
{
    QPointer<EmbeddedAuth> self(this);
    const quint64 generation = generation_;
    Result<R> result = co_await onWorker(*pool_, std::move(work));
    if (!self || generation != generation_)
        cancelled();
    if (!result)
        failSession(result.error());
    co_return result.take();
}

QCoro::Task<IdTokenResult> EmbeddedAuth::getIdToken(bool forceRefresh)
{
    co_await authsession::laterTurn(this);
    requireUser();
    if (!forceRefresh && freshIdToken())
        co_return IdTokenResult(*token_);
    requireOnline();
    std::function<Result<AuthSessionTokens>()> work = [&server = server_, uid = user_->uid, refresh = refreshToken_] {
        return server.refreshSession(uid, refresh);
    };
    const AuthSessionTokens tokens = co_await forSession(std::move(work));
    applyTokens(tokens);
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
    co_await authsession::laterTurn(this);
    requireUser();
    requireOnline();
    std::function<Result<AuthSessionTokens>()> work =
        bindSessionCall(server_, user_->uid, refreshToken_, std::move(call));
    const AuthSessionTokens tokens = co_await forSession(std::move(work));
    applyTokens(tokens);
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
    co_await authsession::laterTurn(this);
    requireUser();
    requireOnline();
    std::function<Result<AuthUserRecord>()> work = [&server = server_, uid = user_->uid, refresh = refreshToken_,
                                                    displayName] {
        return server.updateDisplayName(uid, refresh, displayName);
    };
    const AuthUserRecord record = co_await forSession(std::move(work));
    const std::optional<AuthUser> before = user_;
    setUser(record);
    saveStored();
    if (user_ != before)
        Q_EMIT userChanged();
}

QCoro::Task<void> EmbeddedAuth::sendPasswordResetEmail(QString email)
{
    co_await authsession::laterTurn(this);
    requireOnline();
    // The code goes nowhere here: the embedded service sends no e-mail.
    std::function<Result<QString>()> work = [&server = server_, email] { return server.requestPasswordReset(email); };
    Result<QString> result = co_await onWorker(*pool_, std::move(work));
    if (!result)
        fail(result.error());
}

} // namespace kovra::backend
