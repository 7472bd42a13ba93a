#include "platform/backend/embedded/embedded_file_storage.h"

#include "platform/backend/network_link.h"
#include "platform/backend/embedded/storage/storage_server.h"

#include <QElapsedTimer>
#include <QTimer>

namespace kovra::backend {

namespace {

BackendError offlineError()
{
    return storageError(storage_code::RetryLimitExceeded,
                        QStringLiteral("Le serveur de fichiers est injoignable : pas de connexion."));
}

BackendError stoppedError()
{
    return storageError(storage_code::Unknown, QStringLiteral("Le serveur de fichiers est arrêté."));
}

[[noreturn]] void raise(const BackendError &error)
{
    throw BackendException(error);
}

template <typename T>
T take(Result<T> r)
{
    return r.take();
}

// The token of the caller of a one-shot call; throws when the link is down.
//
// The coroutines of this file keep to plain statements: building aggregates
// or initializer lists inside a coroutine body miscompiles with g++ 12
// (temporaries destroyed twice), so such values are made by ordinary functions.
QCoro::Task<QString> tokenForCall(QPointer<NetworkLink> link, StorageTokenProvider tokens)
{
    if (link && !link->httpsReachable())
        raise(offlineError());
    QString token = co_await callerToken(tokens);
    co_return token;
}

// The embedded protocol: a session begun on the server, chunks appended,
// the session finished. While the link is down the upload waits, up to the
// storage's retry time.
class EmbeddedUploadTask : public ChunkedUploadTask
{
public:
    EmbeddedUploadTask(QPointer<EmbeddedStorageServer> server, QPointer<NetworkLink> link,
                       StorageTokenProvider tokens, QString path, FileStorage::UploadSource source,
                       QString contentType, QMap<QString, QString> customMetadata, qint64 total,
                       qint64 maxRetryMs, std::optional<BackendError> refused, QObject *parent)
        : ChunkedUploadTask(total, std::move(path), std::move(source), std::move(refused), parent),
          server_(std::move(server)), link_(std::move(link)), tokens_(std::move(tokens)),
          contentType_(std::move(contentType)), custom_(std::move(customMetadata)), maxRetryMs_(maxRetryMs)
    {
        retryTimer_.setSingleShot(true);
        connect(&retryTimer_, &QTimer::timeout, this, &EmbeddedUploadTask::pump);
        if (link_)
            connect(link_, &NetworkLink::stateChanged, this, &EmbeddedUploadTask::pump);
    }

    ~EmbeddedUploadTask() override { endOnDestruction(); }

private:
    enum class Step { Token, Begin, Chunks, Commit };

    void advance() override
    {
        if (link_ && !link_->httpsReachable()) {
            if (!offlineClock_.isValid())
                offlineClock_.start();
            const qint64 left = maxRetryMs_ - offlineClock_.elapsed();
            if (left <= 0) {
                fail(storageError(storage_code::RetryLimitExceeded,
                                  QStringLiteral("Envoi abandonné : pas de connexion depuis plus de %1 s.")
                                      .arg(maxRetryMs_ / 1000.0, 0, 'f', 1)));
                return;
            }
            retryTimer_.start(static_cast<int>(std::min<qint64>(left, std::numeric_limits<int>::max())));
            return;
        }
        stopWaiting();
        if (!server_) {
            fail(stoppedError());
            return;
        }
        switch (step_) {
        case Step::Token: fetchToken(); break;
        case Step::Begin: begin(); break;
        case Step::Chunks: sendChunk(); break;
        case Step::Commit: commit(); break;
        }
    }

    void fetchToken()
    {
        awaitStep(callerToken(tokens_), [this](const QString &token) {
            token_ = token;
            step_ = Step::Begin;
            pump();
        });
    }

    void begin()
    {
        awaitStep(server_->beginUpload(token_, path(), contentType_, custom_, totalBytes()),
                  [this](const Result<QString> &session) {
                      if (!session.ok()) {
                          fail(session.error());
                          return;
                      }
                      session_ = session.value();
                      step_ = Step::Chunks;
                      reportProgress(0);
                      pump();
                  });
    }

    void sendChunk()
    {
        const qint64 sent = bytesTransferred();
        if (sent >= totalBytes()) {
            step_ = Step::Commit;
            pump();
            return;
        }
        const qint64 length = std::min(EmbeddedFileStorage::kChunkSize, totalBytes() - sent);
        const std::optional<QByteArray> chunk = readChunk(sent, length);
        if (!chunk)
            return;
        awaitStep(server_->appendChunk(session_, *chunk), [this, length](const Status &status) {
            if (!status.ok()) {
                fail(status.error());
                return;
            }
            reportProgress(bytesTransferred() + length);
            pump();
        });
    }

    void commit()
    {
        setCommitting(true);
        closeSource();
        awaitStep(server_->finishUpload(session_), [this](const Result<StorageMetadata> &meta) {
            session_.clear(); // the server has ended the session either way
            if (!meta.ok()) {
                fail(meta.error());
                return;
            }
            complete(meta.value());
        });
    }

    bool holdsSession() const override { return !session_.isEmpty() && server_; }

    void dropSession() override
    {
        auto task = server_->abortUpload(std::exchange(session_, QString()));
        Q_UNUSED(task);
    }

    void cancelSession() override
    {
        awaitStep(server_->abortUpload(std::exchange(session_, QString())), [this](const Status &) { canceled(); });
    }

    void stopWaiting() override
    {
        offlineClock_.invalidate();
        retryTimer_.stop();
    }

    QPointer<EmbeddedStorageServer> server_;
    QPointer<NetworkLink> link_;
    StorageTokenProvider tokens_;
    QString contentType_;
    QMap<QString, QString> custom_;
    qint64 maxRetryMs_;

    Step step_ = Step::Token;
    QString token_;
    QString session_;
    QElapsedTimer offlineClock_;
    QTimer retryTimer_;
};

} // namespace

EmbeddedFileStorage::EmbeddedFileStorage(EmbeddedStorageServer *server, NetworkLink *link,
                                         StorageTokenProvider tokens, QObject *parent)
    : FileStorage(parent), server_(server), link_(link), tokens_(std::move(tokens)),
      bucket_(server ? server->bucket() : QString())
{
}

QString EmbeddedFileStorage::bucket() const
{
    return bucket_;
}

UploadTask *EmbeddedFileStorage::startUpload(const QString &path, const UploadSource &source,
                                             const QString &contentType, const QMap<QString, QString> &customMetadata)
{
    UploadPlan plan = planUpload(source, contentType);
    return new EmbeddedUploadTask(server_, link_, tokens_, path, source, plan.contentType, customMetadata, plan.total,
                                  maxUploadRetryTime(), std::move(plan.refused), this);
}

namespace {

// A one-shot call of the server with the caller's token; fails at once while
// the link is down.
template <typename T>
using ServerCall = std::function<QCoro::Task<Result<T>>(EmbeddedStorageServer &, const QString &token)>;

template <typename T>
QCoro::Task<T> callServer(QPointer<EmbeddedStorageServer> server, QPointer<NetworkLink> link,
                          StorageTokenProvider tokens, ServerCall<T> call)
{
    const QString token = co_await tokenForCall(link, tokens);
    if (!server)
        raise(stoppedError());
    Result<T> r = co_await call(*server, token);
    co_return take(std::move(r));
}

QCoro::Task<void> withoutAnswer(QCoro::Task<Ok> call)
{
    co_await std::move(call);
}

} // namespace

QCoro::Task<QString> EmbeddedFileStorage::downloadUrl(QString path)
{
    return callServer<QString>(server_, link_, tokens_, [path](EmbeddedStorageServer &server, const QString &token) {
        return server.downloadUrlFor(token, path);
    });
}

QCoro::Task<StorageMetadata> EmbeddedFileStorage::metadata(QString path)
{
    return callServer<StorageMetadata>(server_, link_, tokens_,
                                       [path](EmbeddedStorageServer &server, const QString &token) {
                                           return server.metadata(token, path);
                                       });
}

QCoro::Task<void> EmbeddedFileStorage::remove(QString path)
{
    return withoutAnswer(callServer<Ok>(server_, link_, tokens_,
                                        [path](EmbeddedStorageServer &server, const QString &token) {
                                            return server.remove(token, path);
                                        }));
}

QCoro::Task<QByteArray> EmbeddedFileStorage::data(QString path, qint64 maxSize)
{
    return callServer<QByteArray>(server_, link_, tokens_,
                                  [path, maxSize](EmbeddedStorageServer &server, const QString &token) {
                                      return server.read(token, path, maxSize);
                                  });
}

} // namespace kovra::backend
