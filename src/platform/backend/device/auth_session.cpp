#include "platform/backend/device/auth_session.h"

#include "platform/secrets/secret_store.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <chrono>

namespace kovra::backend::authsession {

void cancelled()
{
    throw BackendException(authError(code::Cancelled, QStringLiteral("La session a changé pendant l'opération.")));
}

QCoro::Task<void> laterTurn(QPointer<QObject> owner)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!owner)
        cancelled();
}

bool endsSession(const BackendError &error)
{
    return error.is(authcode::UserDisabled) || error.is(authcode::UserNotFound) || error.is(authcode::UserTokenExpired);
}

std::optional<IdTokenResult> idTokenResult(const QString &token, const QJsonObject &payload)
{
    const auto seconds = [&payload](const char *name) -> std::optional<QDateTime> {
        const QJsonValue value = payload.value(QLatin1String(name));
        if (!value.isDouble())
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(qint64(value.toDouble()), Qt::UTC);
    };
    const auto iat = seconds("iat");
    const auto exp = seconds("exp");
    const auto authTime = seconds("auth_time");
    if (!iat || !exp || !authTime)
        return std::nullopt;
    return IdTokenResult{token, payload.toVariantMap(), *iat, *exp, *authTime};
}

QString secretName(const char *prefix, const QByteArray &place)
{
    return QLatin1String(prefix)
           + QString::fromLatin1(QCryptographicHash::hash(place, QCryptographicHash::Sha256).toHex().left(24));
}

SessionSecrets::SessionSecrets(SecretStore *store, QString name, QString tag, QObject *parent)
    : QObject(parent), store_(store), name_(std::move(name)), tag_(std::move(tag))
{
}

QString SessionSecrets::text(QJsonObject fields, const QString &refreshToken, const std::optional<IdTokenResult> &token)
{
    fields.insert(kRefreshField, refreshToken);
    fields.insert(kIdField, token ? token->token : QString());
    return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

void SessionSecrets::sayNoStoreOnce(const QString &why)
{
    if (saidNoStore_)
        return;
    saidNoStore_ = true;
    log::line(tag_, QStringLiteral("Aucun stockage protégé (%1) : la session ne sera pas gardée après la fermeture.")
                        .arg(why));
}

void SessionSecrets::keep(const QString &text)
{
    if (!store_) {
        sayNoStoreOnce(QStringLiteral("aucun"));
        return;
    }
    pending_ = text;
    if (!writing_)
        async::fireAndForget(writeQueued(), tag_);
}

void SessionSecrets::forget()
{
    if (!store_)
        return;
    pending_ = QString();
    if (!writing_)
        async::fireAndForget(writeQueued(), tag_);
}

QCoro::Task<void> SessionSecrets::writeQueued()
{
    QPointer<SessionSecrets> self(this);
    SecretStore *store = store_;
    const QString name = name_;
    writing_ = true;
    while (self && pending_) {
        const QString value = *pending_;
        pending_.reset();
        try {
            if (value.isEmpty())
                co_await store->remove(name);
            else
                co_await store->write(name, value);
        } catch (const SecretStoreError &e) {
            if (self && !value.isEmpty())
                self->sayNoStoreOnce(e.message());
        }
    }
    if (self)
        writing_ = false;
}

namespace {

// Built outside the coroutine below (g++ 12 mishandles aggregates made in one).
SessionSecrets::Kept keptFrom(bool readable, const std::optional<QString> &text)
{
    SessionSecrets::Kept out;
    out.readable = readable;
    if (text) {
        const QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
        log::maskSecret(object.value(SessionSecrets::kRefreshField).toString());
        log::maskSecret(object.value(SessionSecrets::kIdField).toString());
        out.object = object;
    }
    return out;
}

} // namespace

QCoro::Task<SessionSecrets::Kept> SessionSecrets::read()
{
    QPointer<SessionSecrets> self(this);
    SecretStore *store = store_;
    const QString name = name_;
    const QString tag = tag_;
    std::optional<QString> kept;
    if (store) {
        try {
            kept = co_await store->read(name);
        } catch (const SecretStoreError &e) {
            // The store may come back: what it keeps stays for the next start.
            if (self)
                log::failure(tag, QStringLiteral("Session locale non reprise"), e.message());
            co_return keptFrom(false, std::nullopt);
        }
    }
    co_return keptFrom(true, kept);
}

} // namespace kovra::backend::authsession
