#include "platform/backend/embedded/storage/storage_server.h"

#include "platform/backend/embedded/http_server.h"
#include "platform/backend/embedded/storage/storage_store.h"
#include "utils/log.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QPromise>
#include <QUrl>
#include <qcorosignal.h>

namespace kovra::backend {

namespace {

const QString kTag = QStringLiteral("STOCKAGE");
const QByteArray kDownloadPrefix = "/v0/b/";

BackendError stoppedError()
{
    return storageError(storage_code::Unknown, QStringLiteral("Le serveur de fichiers est arrêté."));
}

// Posts fn to the store's worker thread; the future gets its answer, or
// none if the worker stops before running it.
template <typename R>
QFuture<R> postToStore(QObject *worker, std::shared_ptr<StorageStore> store, std::function<R(StorageStore &)> fn)
{
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        worker,
        [promise, store = std::move(store), fn = std::move(fn)] {
            promise->addResult(fn(*store));
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

// Resumes on the caller's thread once the worker has answered.
//
// The coroutines of this file keep to plain statements: building aggregates
// or initializer lists inside a coroutine body miscompiles with g++ 12
// (temporaries destroyed twice), so such values are made by ordinary functions.
template <typename R>
QCoro::Task<std::optional<R>> awaitStore(QFuture<R> future)
{
    QFutureWatcher<R> watcher;
    watcher.setFuture(future);
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    std::optional<R> result;
    if (future.resultCount() > 0)
        result.emplace(future.result());
    co_return result;
}

template <typename R>
R orStopped(std::optional<R> r)
{
    if (r)
        return std::move(*r);
    return R(stoppedError());
}

template <typename R>
QCoro::Task<R> awaitStoreOrStopped(QFuture<R> future)
{
    std::optional<R> r = co_await awaitStore(future);
    co_return orStopped(std::move(r));
}

template <typename R>
QCoro::Task<R> inStore(QObject *worker, std::shared_ptr<StorageStore> store, std::function<R(StorageStore &)> fn)
{
    return awaitStoreOrStopped<R>(postToStore<R>(worker, std::move(store), std::move(fn)));
}

template <typename R>
QCoro::Task<R> ready(R value)
{
    co_return value;
}

QString makeDownloadUrl(const QString &base, const QString &bucket, const QString &path, const QString &token)
{
    return base + QString::fromLatin1(kDownloadPrefix) + QString::fromLatin1(QUrl::toPercentEncoding(bucket))
           + QStringLiteral("/o/") + QString::fromLatin1(QUrl::toPercentEncoding(path)) + QStringLiteral("?alt=media&token=")
           + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

HttpResponse errorJson(int status, const QString &message)
{
    return HttpResponse::json(status, QJsonObject{{QStringLiteral("error"),
                                                   QJsonObject{{QStringLiteral("code"), status},
                                                               {QStringLiteral("message"), message}}}});
}

HttpResponse downloadResponse(const Result<StorageStore::Download> &r, const QString &path)
{
    if (r.ok()) {
        HttpResponse response;
        response.status = 200;
        response.body = r->bytes;
        response.setHeader("Content-Type", r->contentType.toUtf8());
        response.setHeader("Cache-Control", "private, max-age=0");
        return response;
    }
    if (r.error().is(storage_code::ObjectNotFound))
        return errorJson(404, QStringLiteral("Fichier introuvable."));
    if (r.error().is(storage_code::Unauthorized))
        return errorJson(403, QStringLiteral("Accès refusé : jeton de téléchargement invalide."));
    log::failure(kTag, QStringLiteral("téléchargement de « %1 » impossible").arg(path), r.error().message);
    return errorJson(500, QStringLiteral("Erreur interne du serveur de fichiers."));
}

QCoro::Task<void> serveDownload(HttpResponder responder, QFuture<Result<StorageStore::Download>> future, QString path)
{
    std::optional<Result<StorageStore::Download>> r = co_await awaitStore(future);
    responder.respond(downloadResponse(orStopped(std::move(r)), path));
}

void startDownload(const HttpResponder &responder, QObject *worker, std::shared_ptr<StorageStore> store,
                   const QString &path, const QString &token)
{
    using R = Result<StorageStore::Download>;
    QFuture<R> future =
        postToStore<R>(worker, std::move(store), [path, token](StorageStore &s) { return s.download(path, token); });
    auto task = serveDownload(responder, future, path);
    Q_UNUSED(task);
}

Status logOpened(const Status &s, const QString &folder)
{
    if (s.ok())
        log::line(kTag, QStringLiteral("fichiers ouverts dans %1").arg(folder));
    else
        log::failure(kTag, QStringLiteral("ouverture des fichiers impossible"), s.error().message);
    return s;
}

Result<StorageMetadata> logStored(const Result<StorageMetadata> &r)
{
    if (r.ok())
        log::line(kTag, QStringLiteral("fichier enregistré : %1 (%2 octets)").arg(r->fullPath).arg(r->size));
    return r;
}

Status logRemoved(const Status &s, const QString &path)
{
    if (s.ok())
        log::line(kTag, QStringLiteral("fichier supprimé : %1").arg(path));
    return s;
}

Result<QString> urlFromMetadata(const Result<StorageMetadata> &meta, const QString &base, const QString &bucket)
{
    if (!meta.ok())
        return meta.error();
    if (meta->downloadTokens.isEmpty())
        return storageError(storage_code::Unknown,
                            QStringLiteral("Le fichier « %1 » n'a pas de jeton de téléchargement.").arg(meta->fullPath));
    return makeDownloadUrl(base, bucket, meta->fullPath, meta->downloadTokens.first());
}

QCoro::Task<Result<QString>> awaitDownloadUrl(QFuture<Result<StorageMetadata>> future, QString base, QString bucket)
{
    std::optional<Result<StorageMetadata>> meta = co_await awaitStore(future);
    co_return urlFromMetadata(orStopped(std::move(meta)), base, bucket);
}

QCoro::Task<Status> awaitOpened(QFuture<Status> future, QString folder)
{
    std::optional<Status> s = co_await awaitStore(future);
    co_return logOpened(orStopped(std::move(s)), folder);
}

QCoro::Task<Result<StorageMetadata>> awaitStored(QFuture<Result<StorageMetadata>> future)
{
    std::optional<Result<StorageMetadata>> r = co_await awaitStore(future);
    co_return logStored(orStopped(std::move(r)));
}

QCoro::Task<Status> awaitRemoved(QFuture<Status> future, QString path)
{
    std::optional<Status> s = co_await awaitStore(future);
    co_return logRemoved(orStopped(std::move(s)), path);
}

} // namespace

EmbeddedStorageServer::EmbeddedStorageServer(QString folder, QString bucket, TokenVerifier verifyToken,
                                             HttpServer &http, QObject *parent)
    : QObject(parent), folder_(std::move(folder)), bucket_(std::move(bucket)), verifyToken_(std::move(verifyToken)),
      http_(http), worker_(new QObject), store_(std::make_shared<StorageStore>(folder_, bucket_))
{
    thread_.setObjectName(QStringLiteral("kovra-storage"));
    worker_->moveToThread(&thread_);
    thread_.start();

    QPointer<EmbeddedStorageServer> self(this);
    http_.route("GET", QString::fromLatin1(kDownloadPrefix), [self](const HttpRequest &request, HttpResponder &responder) {
        if (!self) {
            responder.respond(errorJson(503, QStringLiteral("Le serveur de fichiers est arrêté.")));
            return;
        }
        // The raw path keeps "%2F" apart from "/": the object name is one encoded segment.
        const QByteArray rest = request.rawPath.mid(kDownloadPrefix.size());
        const qsizetype slash = rest.indexOf('/');
        if (!request.rawPath.startsWith(kDownloadPrefix) || slash <= 0 || !rest.mid(slash).startsWith("/o/")) {
            responder.respond(errorJson(404, QStringLiteral("Fichier introuvable.")));
            return;
        }
        const QString bucketName = QString::fromUtf8(QByteArray::fromPercentEncoding(rest.left(slash)));
        const Result<QString> path =
            normaliseStoragePath(QString::fromUtf8(QByteArray::fromPercentEncoding(rest.mid(slash + 3))));
        if (bucketName != self->bucket_ || !path.ok() || path.value().isEmpty()) {
            responder.respond(errorJson(404, QStringLiteral("Fichier introuvable.")));
            return;
        }
        if (request.queryItem(QStringLiteral("alt")) != QLatin1String("media")) {
            responder.respond(errorJson(400, QStringLiteral("Seul le contenu (alt=media) est servi ici.")));
            return;
        }
        startDownload(responder, self->worker_, self->store_, path.value(), request.queryItem(QStringLiteral("token")));
    });
}

EmbeddedStorageServer::~EmbeddedStorageServer()
{
    thread_.quit();
    thread_.wait();
    // Calls still queued for the worker are dropped; their callers get "Le serveur de fichiers est arrêté."
    delete worker_;
}

QCoro::Task<Status> EmbeddedStorageServer::open()
{
    return awaitOpened(postToStore<Status>(worker_, store_, [](StorageStore &store) { return store.open(); }), folder_);
}

QString EmbeddedStorageServer::downloadUrl(const QString &path, const QString &token) const
{
    return makeDownloadUrl(http_.baseUrl(), bucket_, path, token);
}

Result<QString> EmbeddedStorageServer::authorize(const QString &bearerToken, const QString &path) const
{
    Result<QString> normal = normaliseStoragePath(path);
    if (!normal.ok())
        return normal.error();
    if (normal.value().isEmpty())
        return storageError(storage_code::InvalidArgument,
                            QStringLiteral("Chemin de fichier invalide : la racine n'est pas un fichier."));
    if (bearerToken.isEmpty())
        return storageError(storage_code::Unauthenticated,
                            QStringLiteral("Connexion requise pour accéder aux fichiers."));
    Result<CallContext> caller = verifyToken_
                                     ? verifyToken_(bearerToken)
                                     : Result<CallContext>(storageError(storage_code::Unauthenticated, QString()));
    if (!caller.ok())
        return storageError(storage_code::Unauthenticated, QStringLiteral("Jeton d'identité invalide ou expiré."));
    const QStringList segments = normal.value().split(QLatin1Char('/'));
    if (segments.size() >= 2 && segments[0] == QLatin1String("tenants")
        && caller->claims.value(QStringLiteral("tenantId")).toString() != segments[1]) {
        log::line(kTag, QStringLiteral("accès refusé à « %1 » pour %2").arg(normal.value(), caller->uid));
        return storageError(storage_code::Unauthorized, QStringLiteral("Vous n'avez pas accès à ce fichier."));
    }
    return normal;
}

// The calls below are plain functions handing back the task of awaitStore(),
// so that no coroutine body builds values (see awaitStore).

QCoro::Task<Result<QString>> EmbeddedStorageServer::beginUpload(QString bearerToken, QString path,
                                                                QString contentType,
                                                                QMap<QString, QString> customMetadata, qint64 size)
{
    Result<QString> allowed = authorize(bearerToken, path);
    if (!allowed.ok())
        return ready(allowed);
    StorageStore::UploadStart start;
    start.path = allowed.value();
    start.contentType = contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType;
    start.customMetadata = customMetadata;
    start.size = size;
    return inStore<Result<QString>>(
        worker_, store_, [start](StorageStore &s) { return s.beginUpload(start); });
}

QCoro::Task<Status> EmbeddedStorageServer::appendChunk(QString session, QByteArray bytes)
{
    return inStore<Status>(
        worker_, store_, [session, bytes](StorageStore &s) { return s.appendChunk(session, bytes); });
}

QCoro::Task<Result<StorageMetadata>> EmbeddedStorageServer::finishUpload(QString session)
{
    return awaitStored(postToStore<Result<StorageMetadata>>(
        worker_, store_, [session](StorageStore &s) { return s.finishUpload(session); }));
}

QCoro::Task<Status> EmbeddedStorageServer::abortUpload(QString session)
{
    return inStore<Status>(
        worker_, store_,
        [session](StorageStore &s) {
            s.abortUpload(session);
            return Status(Ok{});
        });
}

QCoro::Task<Result<StorageMetadata>> EmbeddedStorageServer::metadata(QString bearerToken, QString path)
{
    Result<QString> allowed = authorize(bearerToken, path);
    if (!allowed.ok())
        return ready(Result<StorageMetadata>(allowed.error()));
    return inStore<Result<StorageMetadata>>(
        worker_, store_, [p = allowed.value()](StorageStore &s) { return s.metadata(p); });
}

QCoro::Task<Result<QString>> EmbeddedStorageServer::downloadUrlFor(QString bearerToken, QString path)
{
    Result<QString> allowed = authorize(bearerToken, path);
    if (!allowed.ok())
        return ready(allowed);
    // An address naming a port this server does not hold would send the
    // download token to whoever holds it.
    if (!http_.isListening())
        return ready(Result<QString>(storageError(
            storage_code::Unknown, QStringLiteral("Téléchargements indisponibles : le serveur local de Kovra n'a pas "
                                                  "pu ouvrir son port."))));
    return awaitDownloadUrl(postToStore<Result<StorageMetadata>>(
                                worker_, store_, [p = allowed.value()](StorageStore &s) { return s.metadata(p); }),
                            http_.baseUrl(), bucket_);
}

QCoro::Task<Status> EmbeddedStorageServer::remove(QString bearerToken, QString path)
{
    Result<QString> allowed = authorize(bearerToken, path);
    if (!allowed.ok())
        return ready(Status(allowed.error()));
    return awaitRemoved(
        postToStore<Status>(worker_, store_, [p = allowed.value()](StorageStore &store) { return store.remove(p); }),
        allowed.value());
}

QCoro::Task<Result<QByteArray>> EmbeddedStorageServer::read(QString bearerToken, QString path, qint64 maxSize)
{
    Result<QString> allowed = authorize(bearerToken, path);
    if (!allowed.ok())
        return ready(Result<QByteArray>(allowed.error()));
    return inStore<Result<QByteArray>>(
        worker_, store_, [p = allowed.value(), maxSize](StorageStore &s) { return s.read(p, maxSize); });
}

QCoro::Task<int> EmbeddedStorageServer::openUploadCount()
{
    return awaitStore(postToStore<int>(worker_, store_, [](StorageStore &s) { return s.openUploads(); }))
        .then([](const std::optional<int> &n) { return n.value_or(-1); });
}

} // namespace kovra::backend
