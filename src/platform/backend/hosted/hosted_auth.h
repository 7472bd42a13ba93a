#pragma once
// Client of the hosted sign-in service over its public REST protocol:
// password and custom-token sign-in, identity tokens refreshed through the
// secure token endpoint (their claims read from the token), password reset
// e-mails and the account changes of a signed-in user. It implements Auth as
// EmbeddedAuth does, with the same error codes and French messages: the
// service's error names (INVALID_PASSWORD, USER_DISABLED...) are translated
// by errorOf().
//
// The session (profile, refresh token, last identity token) is kept in the
// protected secret store only, under a name of its own per project and
// endpoint, so that a new HostedAuth starts signed in as the same user once
// restoreSession() has completed; without such a store it lasts for the run.
// Tokens and passwords are masked in every log line. Concurrent refreshes
// are merged into one request.
#include "platform/backend/auth.h"

#include <QPointer>
#include <memory>

class QNetworkAccessManager;

namespace kovra {
class SecretStore;
struct BackendConfig;
}

namespace kovra::backend::authsession {
class SessionSecrets;
}

namespace kovra::backend::hosted {

struct RestReply;
struct RestRequest;

// Codes only the hosted service gives, beside those of authcode: a sign-in
// method the project has not enabled, a project key it refuses.
namespace hosted_authcode {
inline constexpr auto OperationNotAllowed = "operation-not-allowed";
inline constexpr auto InvalidApiKey = "invalid-api-key";
} // namespace hosted_authcode

// Tells the callers waiting on a token refresh in flight that it has ended.
class RefreshGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

class HostedAuth final : public Auth
{
    Q_OBJECT
public:
    static constexpr int kTokenRefreshMarginSecs = 5 * 60;
    static constexpr auto kSecretPrefix = "session_connexion_hebergee/";

    struct Options
    {
        QString projectId;
        // The project's public key (sent as "?key="); may be empty with the emulator.
        QString apiKey;
        // Bases of "<identityUrl>/v1/accounts:signInWithPassword" and of
        // "<secureTokenUrl>/v1/token".
        QString identityUrl = QStringLiteral("https://identitytoolkit.googleapis.com");
        QString secureTokenUrl = QStringLiteral("https://securetoken.googleapis.com");
        SecretStore *secrets = nullptr; // null: the session lasts for the run only
        AuthClock clock;                // defaults to the system clock (UTC)
        int requestTimeoutMs = 20000;
    };

    // The configuration's project, key and endpoints (the emulator's when it
    // names one), with the system's protected secret store.
    static Options optionsFrom(const BackendConfig &config);

    explicit HostedAuth(Options options, QObject *parent = nullptr);
    ~HostedAuth() override;

    // Reads the kept session back; signed out when there is none or it is
    // unreadable. Never throws.
    QCoro::Task<void> restoreSession();
    // The session's name in the secret store.
    QString secretName() const;

    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> signInWithCustomToken(QString token) override;
    QCoro::Task<void> signOut() override;
    std::optional<AuthUser> currentUser() const override { return user_; }
    QCoro::Task<IdTokenResult> getIdToken(bool forceRefresh = false) override;
    // The identity token at once while it stays good for longer than the
    // refresh margin; nullopt otherwise (getIdToken refreshes it).
    std::optional<QString> freshIdToken() const;
    QCoro::Task<void> reauthenticateWithPassword(QString password) override;
    QCoro::Task<void> updatePassword(QString newPassword) override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;

    // The error a reply of the service stands for, in the codes and French
    // messages of the embedded sign-in.
    static BackendError errorOf(const RestReply &reply);

private:
    struct Tokens
    {
        QString idToken;
        QString refreshToken;
        qint64 expiresInSecs = 3600;
    };

    static Tokens tokensFrom(const QJsonObject &answer, bool secureTokenForm);
    QDateTime now() const;
    QCoro::Task<QJsonObject> identityCall(QString method, QJsonObject body);
    QCoro::Task<QJsonObject> forSession(RestRequest request);
    QCoro::Task<AuthUser> signInWith(QString method, QJsonObject body);
    QCoro::Task<AuthUser> lookUp(QString idToken);
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshOnce();
    void requireUser() const;
    void applyTokens(const Tokens &tokens, const AuthUser &user, bool newSession);
    [[noreturn]] void failSession(const BackendError &error);
    void signOutLocally();
    void queueSession();

    Options options_;
    QNetworkAccessManager *network_;
    std::optional<AuthUser> user_;
    QString refreshToken_;
    std::optional<IdTokenResult> token_;
    // When this device considers the token due: the service's lifetime
    // counted on this device's clock, which may differ from the service's.
    QDateTime localExpiry_;
    quint64 generation_ = 0; // changes with every sign-in and sign-out
    RefreshGate gate_;
    bool refreshing_ = false;
    std::optional<BackendError> refreshError_;
    authsession::SessionSecrets *secrets_; // a child: the session in the protected store
};

} // namespace kovra::backend::hosted
