#include "platform/backend/hosted/hosted_file_storage.h"

#include "platform/backend/hosted/hosted_rest.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <limits>

namespace kovra::backend::hosted {

namespace {

const QString kTag = QStringLiteral("STOCKAGE");

[[noreturn]] void raise(const BackendError &error)
{
    throw BackendException(error);
}

// The coroutines of this file keep to plain statements: aggregates and
// initializer lists built inside a coroutine body miscompile with g++ 12, so
// such values are made by the ordinary functions below.
RestRequest storageRequest(const QUrl &url, const QByteArray &method, int timeoutMs)
{
    RestRequest r;
    r.url = url;
    r.method = method;
    r.contentType.clear();
    r.timeoutMs = timeoutMs;
    return r;
}

RestRequest withToken(RestRequest request, const QString &token)
{
    if (!token.isEmpty())
        request.headers.append({QByteArrayLiteral("Authorization"), "Firebase " + token.toUtf8()});
    return request;
}

// Sends the request with the caller's identity token (none when nobody is
// signed in or the token cannot be had: the service then refuses it).
QCoro::Task<RestReply> sendAs(QPointer<QNetworkAccessManager> network, StorageTokenProvider tokens,
                              RestRequest request)
{
    const QString token = co_await callerToken(tokens);
    if (!network)
        co_return RestReply();
    log::maskSecret(token);
    RestReply reply = co_await exchange(*network, withToken(std::move(request), token));
    co_return reply;
}

RestRequest uploadCommand(const QString &sessionUrl, const QByteArray &command, qint64 offset, QByteArray bytes,
                          int timeoutMs)
{
    RestRequest r = storageRequest(QUrl(sessionUrl), QByteArrayLiteral("POST"), timeoutMs);
    r.headers.append({QByteArrayLiteral("X-Goog-Upload-Protocol"), QByteArrayLiteral("resumable")});
    r.headers.append({QByteArrayLiteral("X-Goog-Upload-Command"), command});
    if (offset >= 0)
        r.headers.append({QByteArrayLiteral("X-Goog-Upload-Offset"), QByteArray::number(offset)});
    r.body = std::move(bytes);
    if (!r.body.isEmpty())
        r.contentType = QByteArrayLiteral("application/octet-stream");
    return r;
}

// Ends a session whose outcome nobody waits for any more.
QCoro::Task<void> dropSessionOf(QPointer<QNetworkAccessManager> network, StorageTokenProvider tokens, RestRequest cancel)
{
    co_await sendAs(network, tokens, std::move(cancel));
}

QDateTime timeOf(const QJsonValue &v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs).toUTC();
}

StorageMetadata metadataFrom(const QJsonObject &o, const QString &bucket)
{
    StorageMetadata m;
    m.fullPath = o.value(QStringLiteral("name")).toString();
    m.name = m.fullPath.section(QLatin1Char('/'), -1);
    m.bucket = o.value(QStringLiteral("bucket")).toString(bucket);
    const QJsonValue size = o.value(QStringLiteral("size"));
    m.size = size.isString() ? size.toString().toLongLong() : qint64(size.toDouble());
    m.contentType = o.value(QStringLiteral("contentType")).toString();
    m.md5Hash = o.value(QStringLiteral("md5Hash")).toString();
    m.created = timeOf(o.value(QStringLiteral("timeCreated")));
    m.updated = timeOf(o.value(QStringLiteral("updated")));
    const QJsonObject custom = o.value(QStringLiteral("metadata")).toObject();
    for (auto it = custom.begin(); it != custom.end(); ++it)
        m.customMetadata.insert(it.key(), it.value().toString());
    const QString tokens = o.value(QStringLiteral("downloadTokens")).toString();
    if (!tokens.isEmpty())
        m.downloadTokens = tokens.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return m;
}

QByteArray startBody(const QString &path, const QString &contentType, const QMap<QString, QString> &custom)
{
    QJsonObject metadata;
    for (auto it = custom.cbegin(); it != custom.cend(); ++it)
        metadata.insert(it.key(), it.value());
    QJsonObject body;
    body.insert(QStringLiteral("name"), path);
    body.insert(QStringLiteral("contentType"), contentType);
    if (!metadata.isEmpty())
        body.insert(QStringLiteral("metadata"), metadata);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QUrl downloadAddress(const QString &objectUrl, const QString &token)
{
    QUrl url(objectUrl);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("alt"), QStringLiteral("media"));
    query.addQueryItem(QStringLiteral("token"), token);
    url.setQuery(query);
    return url;
}

RestRequest rangeRequest(const QUrl &url, qint64 maxSize, int timeoutMs)
{
    RestRequest r = storageRequest(url, QByteArrayLiteral("GET"), timeoutMs);
    // One byte more than allowed tells a larger object without fetching it whole.
    if (maxSize < std::numeric_limits<qint64>::max())
        r.headers.append({QByteArrayLiteral("Range"), "bytes=0-" + QByteArray::number(maxSize)});
    return r;
}

} // namespace

// ---------------------------------------------------------------------------

// The resumable protocol: a session started, chunks sent ("upload", the
// last one "upload, finalize"), the service asked how much it holds after a
// failed chunk or a resume ("query"), new attempts after a growing delay.
class HostedUploadTask : public ChunkedUploadTask
{
public:
    HostedUploadTask(HostedFileStorage *storage, QString path, FileStorage::UploadSource source, QString contentType,
                     QMap<QString, QString> customMetadata, qint64 total, std::optional<BackendError> refused)
        : ChunkedUploadTask(total, std::move(path), std::move(source), std::move(refused), storage),
          network_(storage->network_), tokens_(storage->options_.tokens), timings_(storage->options_.timings),
          chunkSize_(std::max<qint64>(storage->options_.chunkSize, 1)), startUrl_(storage->objectUrl(QString())),
          contentType_(std::move(contentType)), custom_(std::move(customMetadata)),
          maxRetryMs_(storage->maxUploadRetryTime()), nextDelayMs_(timings_.firstRetryDelayMs)
    {
        retryTimer_.setSingleShot(true);
        connect(&retryTimer_, &QTimer::timeout, this, &HostedUploadTask::pump);
    }

    ~HostedUploadTask() override { endOnDestruction(); }

private:
    enum class Step { Start, Chunks, Query };

    void advance() override
    {
        if (retryTimer_.isActive())
            return;
        switch (step_) {
        case Step::Start: start(); break;
        case Step::Chunks: sendChunk(); break;
        case Step::Query: query(); break;
        }
    }

    bool mayPause() const override { return !committing(); }

    // The service says how much it holds before anything more is sent.
    void resumed() override
    {
        if (!session_.isEmpty())
            step_ = Step::Query;
    }

    void send(RestRequest request, void (HostedUploadTask::*then)(const RestReply &))
    {
        awaitStep(sendAs(network_, tokens_, std::move(request)),
                  [this, then](const RestReply &reply) { (this->*then)(reply); });
    }

    void start()
    {
        QUrl url(startUrl_);
        url.setQuery(QUrlQuery{{QStringLiteral("name"), path()}});
        RestRequest r = storageRequest(url, QByteArrayLiteral("POST"), timings_.requestTimeoutMs);
        r.contentType = QByteArrayLiteral("application/json; charset=utf-8");
        r.headers.append({QByteArrayLiteral("X-Goog-Upload-Protocol"), QByteArrayLiteral("resumable")});
        r.headers.append({QByteArrayLiteral("X-Goog-Upload-Command"), QByteArrayLiteral("start")});
        r.headers.append({QByteArrayLiteral("X-Goog-Upload-Header-Content-Length"), QByteArray::number(totalBytes())});
        r.headers.append({QByteArrayLiteral("X-Goog-Upload-Header-Content-Type"), contentType_.toUtf8()});
        r.body = startBody(path(), contentType_, custom_);
        send(std::move(r), &HostedUploadTask::onStarted);
    }

    void onStarted(const RestReply &reply)
    {
        const QString session = QString::fromUtf8(reply.header("X-Goog-Upload-URL"));
        if (reply.ok() && !session.isEmpty()) {
            session_ = session;
            step_ = Step::Chunks;
            answered();
            reportProgress(0);
        } else if (!settle(reply)) {
            return;
        }
        pump();
    }

    void sendChunk()
    {
        const qint64 sent = bytesTransferred();
        const qint64 length = std::min(chunkSize_, totalBytes() - sent);
        const std::optional<QByteArray> chunk = readChunk(sent, length);
        if (!chunk)
            return;
        const bool last = sent + length >= totalBytes();
        setCommitting(last);
        chunkLength_ = length;
        send(uploadCommand(session_, last ? QByteArrayLiteral("upload, finalize") : QByteArrayLiteral("upload"), sent,
                           *chunk, timings_.requestTimeoutMs),
             &HostedUploadTask::onChunk);
    }

    // A chunk or a query answered "final": the object is stored.
    bool finishedBy(const RestReply &reply)
    {
        if (reply.header("X-Goog-Upload-Status") != "final")
            return false;
        session_.clear();
        const StorageMetadata meta = metadataFrom(reply.body, QString());
        if (meta.fullPath.isEmpty()) {
            fail(storageError(storage_code::Unknown, QStringLiteral("Le serveur de fichiers n'a pas décrit le fichier reçu.")));
            return true;
        }
        reportProgress(totalBytes());
        complete(meta);
        return true;
    }

    void onChunk(const RestReply &reply)
    {
        if (reply.ok()) {
            answered();
            if (finishedBy(reply))
                return;
            setCommitting(false);
            reportProgress(bytesTransferred() + chunkLength_);
        } else {
            setCommitting(false);
            // Whether the chunk arrived is the service's to say.
            step_ = Step::Query;
            if (!settle(reply))
                return;
        }
        pump();
    }

    void query()
    {
        send(uploadCommand(session_, QByteArrayLiteral("query"), -1, {}, timings_.requestTimeoutMs),
             &HostedUploadTask::onQuery);
    }

    void onQuery(const RestReply &reply)
    {
        if (reply.ok()) {
            answered();
            if (finishedBy(reply))
                return;
            bool ok = false;
            const qint64 received = reply.header("X-Goog-Upload-Size-Received").toLongLong(&ok);
            if (!ok || received < 0 || received > totalBytes()) {
                fail(storageError(storage_code::Unknown,
                                  QStringLiteral("Réponse incohérente du serveur de fichiers pendant l'envoi.")));
                return;
            }
            reportProgress(received);
            step_ = Step::Chunks;
        } else if (!settle(reply)) {
            return;
        }
        pump();
    }

    // After a failed request: false when the upload has failed for good,
    // true when a new attempt is planned.
    bool settle(const RestReply &reply)
    {
        if (!HostedFileStorage::isPassing(reply)) {
            fail(HostedFileStorage::errorOf(reply, path()));
            return false;
        }
        if (!failingFor_.isValid())
            failingFor_.start();
        const qint64 left = maxRetryMs_ - failingFor_.elapsed();
        if (left <= 0) {
            fail(storageError(storage_code::RetryLimitExceeded,
                              QStringLiteral("Envoi abandonné : pas de connexion depuis plus de %1 s.")
                                  .arg(maxRetryMs_ / 1000.0, 0, 'f', 1)));
            return false;
        }
        retryTimer_.start(int(std::min<qint64>(nextDelayMs_, left)));
        nextDelayMs_ = std::min(nextDelayMs_ * 2, timings_.maxRetryDelayMs);
        return true;
    }

    void answered()
    {
        failingFor_.invalidate();
        nextDelayMs_ = timings_.firstRetryDelayMs;
    }

    void stopWaiting() override
    {
        retryTimer_.stop();
        failingFor_.invalidate();
        nextDelayMs_ = timings_.firstRetryDelayMs;
    }

    bool holdsSession() const override { return !session_.isEmpty() && network_; }

    RestRequest cancelCommand()
    {
        return uploadCommand(std::exchange(session_, QString()), QByteArrayLiteral("cancel"), -1, {},
                             timings_.requestTimeoutMs);
    }

    void dropSession() override { async::fireAndForget(dropSessionOf(network_, tokens_, cancelCommand()), kTag); }

    void cancelSession() override { send(cancelCommand(), &HostedUploadTask::onCanceled); }

    void onCanceled(const RestReply &) { canceled(); }

    QPointer<QNetworkAccessManager> network_;
    StorageTokenProvider tokens_;
    HostedStorageTimings timings_;
    qint64 chunkSize_;
    QString startUrl_;
    QString contentType_;
    QMap<QString, QString> custom_;
    qint64 maxRetryMs_;

    Step step_ = Step::Start;
    QString session_;
    qint64 chunkLength_ = 0;
    QElapsedTimer failingFor_;
    int nextDelayMs_;
    QTimer retryTimer_;
};

// ---------------------------------------------------------------------------

HostedFileStorage::HostedFileStorage(Options options, QObject *parent)
    : FileStorage(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this))
{
    while (options_.baseUrl.endsWith(QLatin1Char('/')))
        options_.baseUrl.chop(1);
}

QString HostedFileStorage::objectUrl(const QString &path) const
{
    QString url = options_.baseUrl + QStringLiteral("/v0/b/")
                  + QString::fromLatin1(QUrl::toPercentEncoding(options_.bucket)) + QStringLiteral("/o");
    if (!path.isEmpty())
        url += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(path));
    return url;
}

bool HostedFileStorage::isPassing(const RestReply &reply)
{
    return !reply.answered() || reply.status >= 500 || reply.status == 408 || reply.status == 429;
}

BackendError HostedFileStorage::errorOf(const RestReply &reply, const QString &path)
{
    if (!reply.answered())
        return storageError(storage_code::RetryLimitExceeded,
                            QStringLiteral("Le serveur de fichiers est injoignable : pas de connexion."));
    switch (reply.status) {
    case 401:
        return storageError(storage_code::Unauthenticated, QStringLiteral("Connexion requise pour accéder aux fichiers."));
    case 403:
        return storageError(storage_code::Unauthorized, QStringLiteral("Vous n'avez pas accès à ce fichier."));
    case 404:
        return storageError(storage_code::ObjectNotFound, QStringLiteral("Le fichier « %1 » n'existe pas.").arg(path));
    case 400:
        return storageError(storage_code::InvalidArgument,
                            QStringLiteral("Le serveur de fichiers a refusé la demande pour « %1 ».").arg(path));
    default:
        break;
    }
    return storageError(storage_code::Unknown,
                        QStringLiteral("Le serveur de fichiers a répondu par une erreur (%1).").arg(reply.status));
}

UploadTask *HostedFileStorage::startUpload(const QString &path, const UploadSource &source, const QString &contentType,
                                           const QMap<QString, QString> &customMetadata)
{
    UploadPlan plan = planUpload(source, contentType);
    return new HostedUploadTask(this, path, source, plan.contentType, customMetadata, plan.total,
                                std::move(plan.refused));
}

QCoro::Task<StorageMetadata> HostedFileStorage::readMetadata(QString path)
{
    QPointer<HostedFileStorage> self(this);
    const RestReply reply = co_await sendAs(network_, options_.tokens,
                                            storageRequest(QUrl(objectUrl(path)), QByteArrayLiteral("GET"),
                                                           options_.timings.requestTimeoutMs));
    if (!reply.ok())
        raise(errorOf(reply, path));
    co_return metadataFrom(reply.body, self ? options_.bucket : QString());
}

QCoro::Task<StorageMetadata> HostedFileStorage::metadata(QString path)
{
    return readMetadata(std::move(path));
}

QCoro::Task<QString> HostedFileStorage::downloadUrl(QString path)
{
    const StorageMetadata meta = co_await readMetadata(path);
    if (meta.downloadTokens.isEmpty())
        raise(storageError(storage_code::Unknown,
                           QStringLiteral("Le fichier « %1 » n'a pas d'adresse de téléchargement.").arg(path)));
    co_return downloadAddress(objectUrl(path), meta.downloadTokens.first()).toString(QUrl::FullyEncoded);
}

QCoro::Task<void> HostedFileStorage::remove(QString path)
{
    const RestReply reply = co_await sendAs(network_, options_.tokens,
                                            storageRequest(QUrl(objectUrl(path)), QByteArrayLiteral("DELETE"),
                                                           options_.timings.requestTimeoutMs));
    if (!reply.ok())
        raise(errorOf(reply, path));
}

QCoro::Task<QByteArray> HostedFileStorage::data(QString path, qint64 maxSize)
{
    QUrl url(objectUrl(path));
    url.setQuery(QStringLiteral("alt=media"));
    const RestReply reply =
        co_await sendAs(network_, options_.tokens, rangeRequest(url, maxSize, options_.timings.requestTimeoutMs));
    if (!reply.ok())
        raise(errorOf(reply, path));
    if (reply.rawBody.size() > maxSize)
        raise(storageError(storage_code::DownloadSizeExceeded,
                           QStringLiteral("Le fichier « %1 » dépasse la taille maximale demandée (%2 octets).")
                               .arg(path)
                               .arg(maxSize)));
    co_return reply.rawBody;
}

} // namespace kovra::backend::hosted
