#include "platform/backend/hosted/hosted_auth.h"

#include "platform/backend/device/auth_session.h"
#include "platform/backend/embedded/auth/auth_token.h"
#include "platform/backend/hosted/hosted_rest.h"
#include "platform/secrets/secret_store.h"
#include "utils/app_config.h"
#include "utils/log.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrlQuery>

namespace kovra::backend::hosted {

namespace {

const QString kTag = QStringLiteral("AUTH");

[[noreturn]] void fail(const BackendError &error)
{
    throw BackendException(error);
}

using authsession::cancelled;
using authsession::endsSession;
using authsession::SessionSecrets;

// The claims of a token this client holds. Its signature is the servers'
// business (they check it on every request): the client only reads it.
std::optional<IdTokenResult> readToken(const QString &token)
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto payload = authtoken::fromBase64Url(parts[1]);
    if (!payload)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*payload);
    if (!doc.isObject() || doc.object().value(QStringLiteral("sub")).toString().isEmpty())
        return std::nullopt;
    return authsession::idTokenResult(token, doc.object());
}

BackendError unreadableToken()
{
    return authError(code::Internal, QStringLiteral("Jeton d'identité reçu illisible."));
}

struct KnownError
{
    const char *name;
    const char *code;
    const char *message;
};

// The service's error names, as its REST endpoints spell them.
const KnownError kKnownErrors[] = {
    {"INVALID_EMAIL", authcode::InvalidEmail, "L'adresse e-mail est mal formée."},
    {"MISSING_EMAIL", authcode::InvalidEmail, "L'adresse e-mail est mal formée."},
    {"EMAIL_NOT_FOUND", authcode::UserNotFound, "Aucun compte ne correspond à cette adresse e-mail."},
    {"USER_NOT_FOUND", authcode::UserNotFound, "Aucun compte ne correspond à cet identifiant."},
    {"INVALID_PASSWORD", authcode::WrongPassword, "Mot de passe incorrect."},
    {"MISSING_PASSWORD", authcode::WrongPassword, "Mot de passe incorrect."},
    {"INVALID_LOGIN_CREDENTIALS", authcode::InvalidCredential, "Adresse e-mail ou mot de passe incorrect."},
    {"INVALID_CREDENTIAL", authcode::InvalidCredential, "Adresse e-mail ou mot de passe incorrect."},
    {"USER_DISABLED", authcode::UserDisabled, "Ce compte a été désactivé."},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", authcode::TooManyRequests,
     "Trop de tentatives de connexion échouées. Réessayez dans quelques minutes."},
    {"QUOTA_EXCEEDED", authcode::TooManyRequests, "Trop de demandes. Réessayez dans quelques minutes."},
    {"WEAK_PASSWORD", authcode::WeakPassword, "Le mot de passe doit contenir au moins 6 caractères."},
    {"EMAIL_EXISTS", authcode::EmailAlreadyInUse, "Cette adresse e-mail est déjà utilisée par un autre compte."},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", authcode::RequiresRecentLogin,
     "Cette opération demande une connexion récente. Reconnectez-vous."},
    {"TOKEN_EXPIRED", authcode::UserTokenExpired, "La session a expiré. Reconnectez-vous."},
    {"INVALID_REFRESH_TOKEN", authcode::UserTokenExpired, "La session a expiré. Reconnectez-vous."},
    {"INVALID_ID_TOKEN", authcode::UserTokenExpired, "La session a expiré. Reconnectez-vous."},
    {"USER_MISMATCH", authcode::InvalidCredential, "Ces identifiants sont ceux d'un autre compte."},
    {"INVALID_CUSTOM_TOKEN", authcode::InvalidCustomToken, "Jeton de connexion invalide."},
    {"CREDENTIAL_MISMATCH", authcode::InvalidCustomToken, "Jeton de connexion invalide : autre projet."},
    {"OPERATION_NOT_ALLOWED", hosted_authcode::OperationNotAllowed,
     "Ce mode de connexion n'est pas activé pour ce projet."},
    {"PASSWORD_LOGIN_DISABLED", hosted_authcode::OperationNotAllowed,
     "Ce mode de connexion n'est pas activé pour ce projet."},
};

// "WEAK_PASSWORD : Password should be at least 6 characters" -> "WEAK_PASSWORD".
QString errorName(const QString &message)
{
    return message.section(QLatin1Char(':'), 0, 0).trimmed();
}

AuthUser keptUser(const QJsonObject &o)
{
    return AuthUser{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("email")).toString(),
                    o.value(QStringLiteral("displayName")).toString(), o.value(QStringLiteral("emailVerified")).toBool()};
}

QString sessionText(const AuthUser &user, const QString &refreshToken, const std::optional<IdTokenResult> &token)
{
    QJsonObject o;
    o.insert(QStringLiteral("uid"), user.uid);
    o.insert(QStringLiteral("email"), user.email);
    o.insert(QStringLiteral("displayName"), user.displayName);
    o.insert(QStringLiteral("emailVerified"), user.emailVerified);
    return SessionSecrets::text(o, refreshToken, token);
}

qint64 expiresIn(const QJsonValue &value)
{
    // The service spells it as a string of seconds.
    bool ok = false;
    const qint64 secs = value.isString() ? value.toString().toLongLong(&ok) : qint64(value.toDouble());
    return (value.isString() && !ok) || secs <= 0 ? 3600 : secs;
}

// The coroutines of this file keep to plain statements: aggregates and
// initializer lists built inside a coroutine body miscompile with g++ 12, so
// such values are made by the ordinary functions below.
QUrl withKey(QUrl url, const QString &apiKey)
{
    if (!apiKey.isEmpty())
        url.setQuery(QUrlQuery{{QStringLiteral("key"), apiKey}});
    return url;
}

RestRequest identityRequest(const HostedAuth::Options &options, const QString &method, const QJsonObject &body)
{
    RestRequest request =
        jsonPost(withKey(joinUrl(options.identityUrl, QStringLiteral("/v1/accounts:") + method), options.apiKey), body);
    request.timeoutMs = options.requestTimeoutMs;
    return request;
}

RestRequest refreshRequest(const HostedAuth::Options &options, const QString &refreshToken)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), refreshToken);
    RestRequest request;
    request.url = withKey(joinUrl(options.secureTokenUrl, QStringLiteral("/v1/token")), options.apiKey);
    request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    request.body = form.toString(QUrl::FullyEncoded).toUtf8();
    request.timeoutMs = options.requestTimeoutMs;
    return request;
}

AuthUser userFrom(const QJsonObject &u)
{
    return AuthUser{u.value(QStringLiteral("localId")).toString(), u.value(QStringLiteral("email")).toString(),
                    u.value(QStringLiteral("displayName")).toString(), u.value(QStringLiteral("emailVerified")).toBool()};
}

QJsonObject displayNameChange(const QString &idToken, const QString &displayName)
{
    QJsonObject body;
    body.insert(QStringLiteral("idToken"), idToken);
    if (displayName.isEmpty())
        body.insert(QStringLiteral("deleteAttribute"), QJsonArray{QStringLiteral("DISPLAY_NAME")});
    else
        body.insert(QStringLiteral("displayName"), displayName);
    body.insert(QStringLiteral("returnSecureToken"), false);
    return body;
}

} // namespace

HostedAuth::Tokens HostedAuth::tokensFrom(const QJsonObject &answer, bool secureTokenForm)
{
    Tokens t;
    t.idToken = answer.value(secureTokenForm ? QStringLiteral("id_token") : QStringLiteral("idToken")).toString();
    t.refreshToken =
        answer.value(secureTokenForm ? QStringLiteral("refresh_token") : QStringLiteral("refreshToken")).toString();
    t.expiresInSecs = expiresIn(answer.value(secureTokenForm ? QStringLiteral("expires_in") : QStringLiteral("expiresIn")));
    log::maskSecret(t.idToken);
    log::maskSecret(t.refreshToken);
    return t;
}

BackendError HostedAuth::errorOf(const RestReply &reply)
{
    if (!reply.answered()) {
        if (reply.timedOut)
            return authError(authcode::NetworkRequestFailed,
                             QStringLiteral("Le serveur d'authentification n'a pas répondu à temps. Vérifiez la connexion."));
        return authError(authcode::NetworkRequestFailed,
                         QStringLiteral("Serveur d'authentification injoignable. Vérifiez la connexion."));
    }
    const QJsonObject error = reply.body.value(QStringLiteral("error")).toObject();
    const QString message = error.value(QStringLiteral("message")).toString();
    const QString name = errorName(message);
    for (const KnownError &known : kKnownErrors) {
        if (name == QLatin1String(known.name))
            return authError(known.code, QString::fromUtf8(known.message));
    }
    if (message.contains(QLatin1String("API key"), Qt::CaseInsensitive) || name == QLatin1String("INVALID_API_KEY"))
        return authError(hosted_authcode::InvalidApiKey,
                         QStringLiteral("La clé d'API du projet est refusée. Vérifiez la configuration du backend."));
    if (reply.status == 429)
        return authError(authcode::TooManyRequests, QStringLiteral("Trop de demandes. Réessayez dans quelques minutes."));
    if (reply.status >= 500)
        return authError(code::Unavailable,
                         QStringLiteral("Le service de connexion est indisponible (erreur %1). Réessayez plus tard.")
                             .arg(reply.status));
    const QString what = name.isEmpty() ? QString::number(reply.status) : name;
    return authError(code::Unknown, QStringLiteral("Réponse inattendue du service de connexion (%1).").arg(what));
}

HostedAuth::Options HostedAuth::optionsFrom(const BackendConfig &config)
{
    Options o;
    o.projectId = config.projectId;
    o.apiKey = config.apiKey;
    o.identityUrl = config.identityUrl();
    o.secureTokenUrl = config.secureTokenUrl();
    o.secrets = &SecretStore::instance();
    return o;
}

HostedAuth::HostedAuth(Options options, QObject *parent)
    : Auth(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)),
      secrets_(new SessionSecrets(options_.secrets, secretName(), kTag, this))
{
    log::maskSecret(options_.apiKey);
}

HostedAuth::~HostedAuth() = default;

QDateTime HostedAuth::now() const
{
    return options_.clock ? options_.clock().toUTC() : QDateTime::currentDateTimeUtc();
}

QString HostedAuth::secretName() const
{
    return authsession::secretName(kSecretPrefix, (options_.projectId + QLatin1Char('|') + options_.identityUrl).toUtf8());
}

void HostedAuth::requireUser() const
{
    if (!user_)
        fail(authError(authcode::NoCurrentUser, QStringLiteral("Aucun utilisateur connecté.")));
}

// One call of the identity endpoint ("accounts:<method>"); the answer's body,
// or the service's error thrown in this layer's codes.
QCoro::Task<QJsonObject> HostedAuth::identityCall(QString method, QJsonObject body)
{
    QPointer<HostedAuth> self(this);
    const RestReply reply = co_await exchange(*network_, identityRequest(options_, method, body));
    if (!self)
        cancelled();
    if (!reply.ok())
        fail(errorOf(reply));
    co_return reply.body;
}

// A request made for the signed-in session: the service's answer once sure
// the session is still the one it was sent for ("cancelled" otherwise). A
// refusal that ends the session signs out locally.
QCoro::Task<QJsonObject> HostedAuth::forSession(RestRequest request)
{
    QPointer<HostedAuth> self(this);
    const quint64 generation = generation_;
    const RestReply reply = co_await exchange(*network_, std::move(request));
    if (!self || generation != generation_)
        cancelled();
    if (!reply.ok())
        failSession(errorOf(reply));
    co_return reply.body;
}

QCoro::Task<AuthUser> HostedAuth::lookUp(QString idToken)
{
    QJsonObject body;
    body.insert(QStringLiteral("idToken"), idToken);
    const QJsonObject answer = co_await identityCall(QStringLiteral("lookup"), body);
    const QJsonObject u = answer.value(QStringLiteral("users")).toArray().first().toObject();
    if (u.value(QStringLiteral("localId")).toString().isEmpty())
        fail(authError(authcode::UserNotFound, QStringLiteral("Aucun compte ne correspond à cet identifiant.")));
    if (u.value(QStringLiteral("disabled")).toBool())
        fail(authError(authcode::UserDisabled, QStringLiteral("Ce compte a été désactivé.")));
    co_return userFrom(u);
}

// A sign-in: its tokens, then the account's profile, then the new session.
QCoro::Task<AuthUser> HostedAuth::signInWith(QString method, QJsonObject body)
{
    QPointer<HostedAuth> self(this);
    co_await authsession::laterTurn(this);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QJsonObject answer = co_await identityCall(method, body);
    const Tokens tokens = tokensFrom(answer, false);
    if (tokens.refreshToken.isEmpty())
        fail(unreadableToken());
    const AuthUser user = co_await lookUp(tokens.idToken);
    if (!self)
        cancelled();
    applyTokens(tokens, user, true);
    co_return AuthUser(*user_);
}

void HostedAuth::applyTokens(const Tokens &tokens, const AuthUser &user, bool newSession)
{
    auto token = readToken(tokens.idToken);
    if (!token || token->claims.value(QStringLiteral("sub")).toString() != user.uid)
        fail(unreadableToken());
    const std::optional<AuthUser> before = user_;
    if (newSession)
        ++generation_;
    user_ = user;
    if (!tokens.refreshToken.isEmpty())
        refreshToken_ = tokens.refreshToken;
    token_ = std::move(token);
    localExpiry_ = now().addSecs(tokens.expiresInSecs);
    queueSession();
    if (newSession || user_ != before)
        Q_EMIT userChanged();
    Q_EMIT idTokenChanged();
}

void HostedAuth::failSession(const BackendError &error)
{
    if (endsSession(error) && user_) {
        log::failure(kTag, QStringLiteral("Session fermée"), error.toString());
        signOutLocally();
    }
    fail(error);
}

void HostedAuth::signOutLocally()
{
    const bool hadUser = user_.has_value();
    ++generation_;
    user_.reset();
    refreshToken_.clear();
    token_.reset();
    localExpiry_ = {};
    queueSession();
    if (hadUser) {
        Q_EMIT userChanged();
        Q_EMIT idTokenChanged();
    }
}

QCoro::Task<AuthUser> HostedAuth::signInWithEmailAndPassword(QString email, QString password)
{
    log::maskSecret(password);
    QJsonObject body;
    body.insert(QStringLiteral("email"), email.trimmed());
    body.insert(QStringLiteral("password"), password);
    return signInWith(QStringLiteral("signInWithPassword"), body);
}

QCoro::Task<AuthUser> HostedAuth::signInWithCustomToken(QString token)
{
    log::maskSecret(token);
    QJsonObject body;
    body.insert(QStringLiteral("token"), token);
    return signInWith(QStringLiteral("signInWithCustomToken"), body);
}

QCoro::Task<void> HostedAuth::signOut()
{
    co_await authsession::laterTurn(this);
    signOutLocally();
}

std::optional<QString> HostedAuth::freshIdToken() const
{
    if (!user_ || !token_ || !localExpiry_.isValid() || now().secsTo(localExpiry_) <= kTokenRefreshMarginSecs)
        return std::nullopt;
    return token_->token;
}

QCoro::Task<IdTokenResult> HostedAuth::getIdToken(bool forceRefresh)
{
    QPointer<HostedAuth> self(this);
    co_await authsession::laterTurn(this);
    requireUser();
    if (!forceRefresh && freshIdToken())
        co_return IdTokenResult(*token_);
    co_await refreshOnce();
    if (!self)
        cancelled();
    requireUser();
    co_return IdTokenResult(*token_);
}

// Callers asking while a refresh is in flight share its outcome.
QCoro::Task<void> HostedAuth::refreshOnce()
{
    QPointer<HostedAuth> self(this);
    if (refreshing_) {
        const quint64 generation = generation_;
        co_await qCoro(&gate_, &RefreshGate::settled);
        if (!self || generation != generation_)
            cancelled();
        if (refreshError_)
            fail(*refreshError_);
        co_return;
    }
    refreshing_ = true;
    refreshError_.reset();
    try {
        co_await refresh();
    } catch (const BackendException &e) {
        if (self)
            refreshError_ = e.error();
    }
    if (!self)
        cancelled();
    refreshing_ = false;
    Q_EMIT gate_.settled();
    if (refreshError_)
        fail(*refreshError_);
}

QCoro::Task<void> HostedAuth::refresh()
{
    const QJsonObject answer = co_await forSession(refreshRequest(options_, refreshToken_));
    applyTokens(tokensFrom(answer, true), *user_, false);
}

QCoro::Task<void> HostedAuth::reauthenticateWithPassword(QString password)
{
    log::maskSecret(password);
    co_await authsession::laterTurn(this);
    requireUser();
    const AuthUser current = *user_;
    QJsonObject body;
    body.insert(QStringLiteral("email"), current.email);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QJsonObject answer = co_await forSession(identityRequest(options_, QStringLiteral("signInWithPassword"), body));
    if (answer.value(QStringLiteral("localId")).toString() != current.uid)
        fail(authError(authcode::InvalidCredential, QStringLiteral("Ces identifiants sont ceux d'un autre compte.")));
    applyTokens(tokensFrom(answer, false), current, false);
}

QCoro::Task<void> HostedAuth::updatePassword(QString newPassword)
{
    log::maskSecret(newPassword);
    QPointer<HostedAuth> self(this);
    const IdTokenResult token = co_await getIdToken();
    if (!self)
        cancelled();
    const AuthUser current = *user_;
    QJsonObject body;
    body.insert(QStringLiteral("idToken"), token.token);
    body.insert(QStringLiteral("password"), newPassword);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QJsonObject answer = co_await forSession(identityRequest(options_, QStringLiteral("update"), body));
    const Tokens tokens = tokensFrom(answer, false);
    // The service ends the other sessions of the account and gives this one new tokens.
    if (!tokens.idToken.isEmpty())
        applyTokens(tokens, current, false);
}

QCoro::Task<void> HostedAuth::updateDisplayName(QString displayName)
{
    QPointer<HostedAuth> self(this);
    const IdTokenResult token = co_await getIdToken();
    if (!self)
        cancelled();
    co_await forSession(identityRequest(options_, QStringLiteral("update"), displayNameChange(token.token, displayName)));
    const std::optional<AuthUser> before = user_;
    user_->displayName = displayName;
    queueSession();
    if (user_ != before)
        Q_EMIT userChanged();
}

QCoro::Task<void> HostedAuth::sendPasswordResetEmail(QString email)
{
    co_await authsession::laterTurn(this);
    QJsonObject body;
    body.insert(QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET"));
    body.insert(QStringLiteral("email"), email.trimmed());
    co_await identityCall(QStringLiteral("sendOobCode"), body);
}

// ---------------------------------------------------------------------------
// The session kept in the secret store

QCoro::Task<void> HostedAuth::restoreSession()
{
    if (user_ || !options_.secrets)
        co_return;
    QPointer<HostedAuth> self(this);
    const quint64 generation = generation_;
    const SessionSecrets::Kept kept = co_await secrets_->read();
    if (!kept.readable || !self || generation != generation_ || user_ || !kept.object)
        co_return;
    const QJsonObject &o = *kept.object;
    const QString refresh = o.value(SessionSecrets::kRefreshField).toString();
    const QString uid = o.value(QStringLiteral("uid")).toString();
    if (refresh.isEmpty() || uid.isEmpty()) {
        log::failure(kTag, QStringLiteral("Session locale ignorée"), QStringLiteral("session conservée illisible"));
        queueSession();
        co_return;
    }
    user_ = keptUser(o);
    refreshToken_ = refresh;
    // An unreadable or foreign token is dropped; the next getIdToken refreshes it.
    auto token = readToken(o.value(SessionSecrets::kIdField).toString());
    if (token && token->claims.value(QStringLiteral("sub")).toString() == uid) {
        localExpiry_ = token->expiresAt;
        token_ = std::move(token);
    }
}

void HostedAuth::queueSession()
{
    if (user_)
        secrets_->keep(sessionText(*user_, refreshToken_, token_));
    else
        secrets_->forget();
}

} // namespace kovra::backend::hosted
