#pragma once
// Server side of the embedded sign-in service: accounts, password hashes,
// refresh sessions and password-reset requests in its own SQLite file, and
// the signing of identity and custom tokens.
//
// Storage: passwords as "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>"
// (PBKDF2-HMAC-SHA256, random 16-byte salt); refresh secrets and reset codes
// as SHA-256 digests. The 32-byte HS256 signing key, drawn at the first
// start, lives in the protected secret store where the system has one (the
// settings table then only names it, see SigningKeyCustody); otherwise in the
// settings table of a file only its owner can read. None of them is ever
// logged.
//
// Threads: every public method is synchronous and takes one internal lock,
// so calls from several threads are serialised. Password hashing (about
// 0.2 s) runs outside the lock, but a call still blocks its caller for that
// long: UI code goes through EmbeddedAuth, which calls the server from its
// worker thread. The injected clock may be called from any of those threads.
#include "platform/backend/auth.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/embedded/auth/auth_sqlite.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kovra::backend {

struct AuthUserRecord
{
    QString uid;
    QString email;
    QString displayName;
    bool emailVerified = false;
    bool disabled = false;
    QVariantMap customClaims;
    QDateTime tokensValidAfter; // identity tokens issued before this second are revoked
    QDateTime createdAt;
    QDateTime lastSignInAt; // invalid when the account never signed in
};

struct VerifiedToken
{
    QString uid;
    QString email;
    QVariantMap claims; // the whole payload, auth_time/iat/exp included
    QDateTime issuedAt;
    QDateTime expiresAt;
    QDateTime authTime;
};

// What a sign-in or a refresh gives the client.
struct AuthSessionTokens
{
    AuthUserRecord user;
    QString idToken;
    QString refreshToken; // "<session id>.<secret>"; only its digest is kept here
};

class EmbeddedAuthServer
{
public:
    static constexpr int kPbkdf2Iterations = 100000;
    static constexpr int kIdTokenLifetimeSecs = 3600;
    static constexpr int kCustomTokenLifetimeSecs = 3600;
    static constexpr int kMaxFailedAttempts = 10;
    static constexpr int kFailedAttemptWindowSecs = 15 * 60;
    static constexpr int kRecentLoginSecs = 5 * 60;
    static constexpr int kMaxClaimsBytes = 1000;
    static constexpr int kResetCodeLifetimeSecs = 3600;

    struct Options
    {
        QString path;                                         // e.g. "<backendDir>/auth.sqlite"
        QString projectId = QStringLiteral("kovra-embedded"); // "aud" of identity tokens
        AuthClock clock;                                      // defaults to the system clock (UTC)
        // A new store's key stays in memory until placed (placeSigningKey...)
        // instead of being written into the file at once.
        bool keyKeptOutside = false;
    };

    // Where the signing key is: in the settings table, in the secret store
    // under a reference kept in the settings table, or (a new store whose
    // key is kept outside) drawn but not placed yet.
    enum class KeyPlace { File, Outside, Unplaced };

    static Result<std::unique_ptr<EmbeddedAuthServer>> open(Options options);
    ~EmbeddedAuthServer();
    EmbeddedAuthServer(const EmbeddedAuthServer &) = delete;
    EmbeddedAuthServer &operator=(const EmbeddedAuthServer &) = delete;

    QString projectId() const { return options_.projectId; }

    // --- Administration (provisioning, server functions, tests) ---

    // "invalid-email", "weak-password" (under 6 characters), "email-already-in-use".
    Result<QString> createUser(const QString &email, const QString &password, const QString &displayName = {});
    // Replaces the claims; over 1000 bytes of JSON or a reserved name ("iss",
    // "sub", "exp", ...) is "invalid-argument". Seen by tokens minted afterwards.
    Status setCustomClaims(const QString &uid, const QVariantMap &claims);
    Status disableUser(const QString &uid, bool disabled);
    Status deleteUser(const QString &uid);
    // Tokens issued before now are revoked and every refresh session ends.
    Status revokeRefreshTokens(const QString &uid);
    // A new password set by the administrator of this machine (a lost one):
    // "weak-password" under 6 characters; every session of the account ends
    // and its failed attempts are forgotten.
    Status setPassword(const QString &uid, const QString &newPassword);
    // A new sign-in address (administrators' account changes): "invalid-email",
    // "email-already-in-use", "user-not-found". Ends the account's sessions.
    Status setEmail(const QString &uid, const QString &email);
    Result<AuthUserRecord> getUser(const QString &uid) const;
    Result<AuthUserRecord> getUserByEmail(const QString &email) const;

    // A token (aud "custom", valid 1 hour) that signInWithCustomToken accepts;
    // extraClaims join every identity token of the session it opens.
    Result<QString> mintCustomToken(const QString &uid, const QVariantMap &extraClaims = {});

    // Signature, audience, expiry ("id-token-expired"), account state
    // ("user-not-found", "user-disabled") and revocation ("id-token-revoked");
    // anything malformed or forged is "invalid-id-token".
    Result<VerifiedToken> verifyIdToken(const QString &idToken) const;

    // --- Custody of the signing key (SigningKeyCustody) ---

    KeyPlace signingKeyPlace() const;
    // The reference of a key kept outside; empty otherwise.
    QString signingKeyReference() const;
    // The key held in memory; empty while a key kept outside is not loaded.
    QByteArray signingKey() const;
    // The key read back from the secret store for a key kept outside.
    Status useSigningKey(const QByteArray &key);
    // Draws a new key in memory (the stored one is lost); to be placed next.
    void drawNewSigningKey();
    // The key now lives in the secret store under reference: the settings
    // table names it and no longer holds it (its old bytes are overwritten).
    Status placeSigningKeyOutside(const QString &reference);
    // The key goes (back) into the settings table.
    Status placeSigningKeyInFile();

    // --- Calls of the client (EmbeddedAuth) ---

    Result<AuthSessionTokens> signInWithPassword(const QString &email, const QString &password);
    Result<AuthSessionTokens> signInWithCustomToken(const QString &customToken);
    // Session checks shared by the calls below: "user-not-found",
    // "user-disabled", "user-token-expired" (revoked or unknown session).
    Result<AuthSessionTokens> refreshSession(const QString &uid, const QString &refreshToken);
    // Starts a new authentication time on the same session.
    Result<AuthSessionTokens> reauthenticate(const QString &uid, const QString &refreshToken, const QString &password);
    // "weak-password", "requires-recent-login"; ends the user's other sessions.
    Result<AuthSessionTokens> changePassword(const QString &uid, const QString &refreshToken,
                                             const QString &newPassword);
    Result<AuthUserRecord> updateDisplayName(const QString &uid, const QString &refreshToken,
                                             const QString &displayName);
    // Records a one-time code (stored as a digest) and returns it: the content
    // of the e-mail a hosted service would send. "invalid-email", "user-not-found".
    Result<QString> requestPasswordReset(const QString &email);

private:
    struct Session;
    explicit EmbeddedAuthServer(Options options);

    QDateTime now() const;
    Status initialise();
    Status requireKey() const;
    Result<AuthUserRecord> loadUser(const char *where, const QString &key) const;
    Result<Session> authorise(const QString &uid, const QString &refreshToken);
    Status checkNotThrottled(const QString &email);
    Status recordFailure(const QString &email);
    Status clearFailures(const QString &email);
    Result<AuthSessionTokens> openSession(const AuthUserRecord &user, const QVariantMap &extraClaims);
    Result<QString> mintIdToken(const AuthUserRecord &user, const Session &session);
    Status checkPassword(QMutexLocker<QMutex> &lock, const QString &email, const QString &password,
                         const QString &storedHash);
    Result<AuthSessionTokens> tokensFor(const QString &uid, const Session &session, const QString &refreshToken);

    Options options_;
    std::unique_ptr<authsql::Connection> db_;
    QByteArray signingKey_;
    KeyPlace keyPlace_ = KeyPlace::File;
    QString keyReference_;
    mutable QMutex mutex_;
    // The last identity token whose form and signature checked out, and what
    // it says: a session sends the same token with every request until it is
    // refreshed. The account is still read on every check.
    struct CheckedToken
    {
        QString token;
        QByteArray key;
        QVariantMap claims;
        QString uid;
        QString email;
        std::optional<qint64> iat;
        std::optional<qint64> exp;
        std::optional<qint64> authTime;
        bool expectedIssuer = false; // issuer and audience are this project's
    };
    mutable std::optional<CheckedToken> lastChecked_;
    mutable std::optional<QString> lastReadableClaims_; // stored claims text last found readable
    // What the token checks read of the accounts, by uid, as the file stood
    // at accountsMark_ (authsql::Connection::commitMark). Any commit to the
    // file since, by this connection or another process (a password changed
    // from the command line closes the user's sessions), moves the mark, and
    // the next check reads the account again.
    struct AccountState
    {
        bool disabled = false;
        qint64 tokensValidAfter = 0;
    };
    mutable std::optional<authsql::Connection::CommitMark> accountsMark_;
    mutable QHash<QString, AccountState> accounts_;
};

namespace authpassword {
// "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>" with a fresh random salt.
QString hash(const QString &password, int iterations = EmbeddedAuthServer::kPbkdf2Iterations);
// Nothing when the stored form is unreadable; otherwise whether it matches
// (compared in constant time).
std::optional<bool> verify(const QString &password, const QString &stored);
} // namespace authpassword

} // namespace kovra::backend
