#pragma once
// What the sign-in clients (EmbeddedAuth, hosted::HostedAuth) share in
// keeping a session: the session's tokens in the protected secret store
// (SessionSecrets: one write at a time, the latest value wins, a missing
// store said once in the log and the session kept for the run), the claims
// read from an identity token, the errors that end a session, and the later
// turn of the event loop every answer comes on. Each client keeps its own
// protocol and its own stored form.
#include "platform/backend/auth.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <optional>

namespace kovra {
class SecretStore;
}

namespace kovra::backend::authsession {

// "cancelled": the session changed (sign-in, sign-out) or the client went
// away while the call ran.
[[noreturn]] void cancelled();

// Waits for a later turn of the event loop, so that callers always see the
// answer after they asked; "cancelled" when the owner is gone by then.
QCoro::Task<void> laterTurn(QPointer<QObject> owner);

// Errors after which the session cannot go on: the caller signs out locally.
bool endsSession(const BackendError &error);

// The result of an identity token whose payload has been read; nothing when
// its times (iat, exp, auth_time) are missing.
std::optional<IdTokenResult> idTokenResult(const QString &token, const QJsonObject &payload);

// The name of a session in the secret store: the prefix, then a digest of
// what tells this session's place apart (a file, a project and endpoint).
QString secretName(const char *prefix, const QByteArray &place);

// The session's tokens kept in the protected store, under one name.
class SessionSecrets : public QObject
{
    Q_OBJECT
public:
    static inline const QString kRefreshField = QStringLiteral("refresh");
    static inline const QString kIdField = QStringLiteral("id");

    // store null: there is none, the session lasts for the run.
    SessionSecrets(SecretStore *store, QString name, QString tag, QObject *parent = nullptr);

    bool hasStore() const { return store_ != nullptr; }
    QString name() const { return name_; }

    // Keeps the text (a JSON object holding the tokens); writes go one at a
    // time, the latest wins; a store that refuses is said once in the log.
    void keep(const QString &text);
    // Removes what is kept (signed out).
    void forget();

    struct Kept
    {
        bool readable = false;            // false: the store failed (said in the log)
        std::optional<QJsonObject> object; // nothing kept
    };
    // The kept object, its tokens registered as secrets for the log.
    QCoro::Task<Kept> read();

    // The kept form: `fields` with the refresh token and the identity token.
    static QString text(QJsonObject fields, const QString &refreshToken, const std::optional<IdTokenResult> &token);

private:
    QCoro::Task<void> writeQueued();
    void sayNoStoreOnce(const QString &why);

    SecretStore *store_;
    QString name_;
    QString tag_;
    std::optional<QString> pending_; // empty text: remove
    bool writing_ = false;
    bool saidNoStore_ = false;
};

} // namespace kovra::backend::authsession
