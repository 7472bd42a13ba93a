#pragma once
// Client side of the embedded sign-in service: implements Auth over an
// EmbeddedAuthServer, as the application would over the hosted service.
//
// The session is kept so that a new EmbeddedAuth over the same files starts
// signed in as the same user: the profile (uid, e-mail, name) in the
// auth_session table of the client's SQLite file, the refresh token and the
// last identity token in the protected secret store. Where there is no such
// store, the tokens are kept for the run only (as the device secret is), and
// never in the file. Tokens found in the file (older versions kept them
// there) are moved to the store at the next opening. Server calls run on
// a private worker thread and complete on the caller's event loop; while the
// link is down (online() false) they fail with "network-request-failed",
// but currentUser() and an unexpired cached token keep working.
//
// The server must outlive this object; destruction waits for a server call
// in progress, and a task resumed after destruction ends with "cancelled".
#include "platform/backend/auth.h"
#include "platform/backend/embedded/auth/auth_server.h"

#include <QThreadPool>
#include <memory>

namespace kovra {
class SecretStore;
}

namespace kovra::backend {

namespace authsql {
class Connection;
}
namespace authsession {
class SessionSecrets;
}

class EmbeddedAuth final : public Auth
{
    Q_OBJECT
public:
    // Whether the sign-in server can be reached; called on the UI thread.
    using LinkState = std::function<bool()>;

    static constexpr int kTokenRefreshMarginSecs = 5 * 60;

    struct Options
    {
        QString storePath; // the client's SQLite file; the table auth_session is created there
        LinkState online;  // always online when empty
        AuthClock clock;   // defaults to the system clock (UTC)
        // The protected store of the tokens; null: there is none.
        SecretStore *secrets = nullptr;
    };

    // Prefix of the tokens' name in the secret store, before a digest of the
    // client's file path.
    static constexpr auto kSecretPrefix = "session_connexion/";

    // Fails ("internal", "data-loss") when the store cannot be opened. The
    // session kept is back once restoreSession() has completed.
    static Result<std::unique_ptr<EmbeddedAuth>> open(EmbeddedAuthServer &server, Options options);
    // Reads the kept session's tokens back (moving any found in the file to
    // the secret store); signed out when they cannot be had. Never throws.
    QCoro::Task<void> restoreSession();
    // The tokens' name in the secret store.
    QString secretName() const;
    ~EmbeddedAuth() override;

    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> signInWithCustomToken(QString token) override;
    QCoro::Task<void> signOut() override;
    std::optional<AuthUser> currentUser() const override { return user_; }
    QCoro::Task<IdTokenResult> getIdToken(bool forceRefresh = false) override;
    // The identity token at once, without waiting for a turn of the event
    // loop, while it stays good for longer than the refresh margin; nullopt
    // when signed out or when it is due for a refresh (getIdToken does that).
    std::optional<QString> freshIdToken() const;
    QCoro::Task<void> reauthenticateWithPassword(QString password) override;
    QCoro::Task<void> updatePassword(QString newPassword) override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;

    using SessionCall = std::function<Result<AuthSessionTokens>(EmbeddedAuthServer &, const QString &uid,
                                                               const QString &refresh)>;

private:
    QCoro::Task<AuthUser> signInWith(std::function<Result<AuthSessionTokens>()> work);
    template <typename R>
    QCoro::Task<R> forSession(std::function<Result<R>()> work);
    QCoro::Task<void> runSessionCall(SessionCall call);
    EmbeddedAuth(EmbeddedAuthServer &server, Options options, std::unique_ptr<authsql::Connection> store);

    QDateTime now() const;
    void requireOnline() const;
    void requireUser() const;
    void startSession(const AuthSessionTokens &tokens);
    void applyTokens(const AuthSessionTokens &tokens);
    void setUser(const AuthUserRecord &record);
    [[noreturn]] void failSession(const BackendError &error);
    void signOutLocally();
    void loadStored();
    void saveStored();
    void queueTokens();

    EmbeddedAuthServer &server_;
    Options options_;
    std::unique_ptr<authsql::Connection> store_;
    std::optional<AuthUser> user_;
    QString refreshToken_;
    std::optional<IdTokenResult> token_;
    quint64 generation_ = 0; // changes with every sign-in and sign-out
    // The profile read from the file, waiting for its tokens (restoreSession).
    std::optional<AuthUser> storedUser_;
    QString fileRefreshToken_; // tokens an older version left in the file
    QString fileIdToken_;
    authsession::SessionSecrets *secrets_; // a child: the tokens in the protected store
    // Last member: destroyed first, so no server call outlives the rest.
    std::unique_ptr<QThreadPool> pool_;
};

} // namespace kovra::backend
