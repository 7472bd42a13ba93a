#pragma once
// Sign-in as the application sees it: e-mail/password and custom-token
// sign-in, the current user, identity tokens with their claims, and the
// account operations of a signed-in user. Failures are thrown as
// BackendException in the Auth domain ("[firebase_auth/<code>] <message>").
#include "platform/backend/backend_error.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra::backend {

namespace authcode {
inline constexpr auto InvalidEmail = "invalid-email";
inline constexpr auto UserNotFound = "user-not-found";
inline constexpr auto WrongPassword = "wrong-password";
inline constexpr auto UserDisabled = "user-disabled";
inline constexpr auto TooManyRequests = "too-many-requests";
inline constexpr auto NetworkRequestFailed = "network-request-failed";
inline constexpr auto InvalidCustomToken = "invalid-custom-token";
inline constexpr auto InvalidCredential = "invalid-credential";
inline constexpr auto WeakPassword = "weak-password";
inline constexpr auto RequiresRecentLogin = "requires-recent-login";
inline constexpr auto UserTokenExpired = "user-token-expired";
inline constexpr auto EmailAlreadyInUse = "email-already-in-use";
inline constexpr auto NoCurrentUser = "no-current-user";
inline constexpr auto InvalidIdToken = "invalid-id-token";
inline constexpr auto IdTokenExpired = "id-token-expired";
inline constexpr auto IdTokenRevoked = "id-token-revoked";
} // namespace authcode

BackendError authError(const char *code, const QString &message);

// Time source of the sign-in layer; tests inject one to move time forward.
// It may be called from a worker thread, so it must be thread-safe.
using AuthClock = std::function<QDateTime()>;

struct AuthUser
{
    QString uid;
    QString email;
    QString displayName;
    bool emailVerified = false;

    bool operator==(const AuthUser &) const = default;
};

struct IdTokenResult
{
    QString token;
    QVariantMap claims; // the whole payload: iss, aud, sub, iat, exp, auth_time, custom claims...
    QDateTime issuedAt;
    QDateTime expiresAt;
    QDateTime authTime;
};

class Auth : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Auth() override = default;

    // Parameters are taken by value: the tasks outlive the caller's temporaries.
    virtual QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<AuthUser> signInWithCustomToken(QString token) = 0;
    virtual QCoro::Task<void> signOut() = 0;

    virtual std::optional<AuthUser> currentUser() const = 0;

    // Without forceRefresh, the cached token unless it expires within 5 minutes.
    // "user-disabled", "user-not-found" and "user-token-expired" also sign the
    // user out locally.
    virtual QCoro::Task<IdTokenResult> getIdToken(bool forceRefresh = false) = 0;

    virtual QCoro::Task<void> reauthenticateWithPassword(QString password) = 0;
    virtual QCoro::Task<void> updatePassword(QString newPassword) = 0;
    virtual QCoro::Task<void> updateDisplayName(QString displayName) = 0;
    virtual QCoro::Task<void> sendPasswordResetEmail(QString email) = 0;

Q_SIGNALS:
    void userChanged();
    void idTokenChanged();
};

} // namespace kovra::backend
