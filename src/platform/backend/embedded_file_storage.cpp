#include "platform/backend/embedded_file_storage.h"

#include "platform/backend/network_link.h"
#include "platform/backend/storage_server.h"
#include "utils/log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>

namespace kovra::backend {

namespace {

const QString kTag = QStringLiteral("STOCKAGE");

BackendError offlineError()
{
    return storageError(storage_code::RetryLimitExceeded,
                        QStringLiteral("Le serveur de fichiers est injoignable : pas de connexion."));
}

BackendError stoppedError()
{
    return storageError(storage_code::Unknown, QStringLiteral("Le serveur de fichiers est arrêté."));
}

void logTokenFailure(const std::exception &e)
{
    log::failure(kTag, QStringLiteral("jeton d'identité indisponible"), QString::fromUtf8(e.what()));
}

QString tokenText(const std::optional<QString> &token)
{
    return token ? *token : QString();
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

// The provider's token, or an empty text when nobody is signed in or it fails.
//
// The coroutines of this file keep to plain statements: building aggregates
// or initializer lists inside a coroutine body miscompiles with g++ 12
// (temporaries destroyed twice), so such values are made by ordinary functions.
QCoro::Task<QString> callerToken(StorageTokenProvider tokens)
{
    if (!tokens)
        co_return QString();
    std::optional<QString> token;
    try {
        token = co_await tokens();
    } catch (const std::exception &e) {
        logTokenFailure(e);
    }
    co_return tokenText(token);
}

// The token of the caller of a one-shot call; throws when the link is down.
QCoro::Task<QString> tokenForCall(QPointer<NetworkLink> link, StorageTokenProvider tokens)
{
    if (link && !link->httpsReachable())
        raise(offlineError());
    QString token = co_await callerToken(tokens);
    co_return token;
}

class EmbeddedUploadTask : public UploadTask
{
public:
    EmbeddedUploadTask(QPointer<EmbeddedStorageServer> server, QPointer<NetworkLink> link,
                       StorageTokenProvider tokens, QString path, FileStorage::UploadSource source,
                       QString contentType, QMap<QString, QString> customMetadata, qint64 total,
                       qint64 maxRetryMs, std::optional<BackendError> refused, QObject *parent)
        : UploadTask(total, parent), server_(std::move(server)), link_(std::move(link)), tokens_(std::move(tokens)),
          path_(std::move(path)), source_(std::move(source)), contentType_(std::move(contentType)),
          custom_(std::move(customMetadata)), maxRetryMs_(maxRetryMs), refused_(std::move(refused))
    {
        retryTimer_.setSingleShot(true);
        connect(&retryTimer_, &QTimer::timeout, this, &EmbeddedUploadTask::pump);
        if (link_)
            connect(link_, &NetworkLink::stateChanged, this, &EmbeddedUploadTask::pump);
        // On a later turn, so that the caller can connect to the signals first.
        QTimer::singleShot(0, this, &EmbeddedUploadTask::pump);
    }

    ~EmbeddedUploadTask() override
    {
        if (isFinished())
            return;
        abortSession();
        finishWithError(State::Canceled, canceledError());
    }

    bool pause() override
    {
        if (isFinished() || cancelRequested_ || paused_)
            return false;
        paused_ = true;
        stopOfflineClock();
        setState(State::Paused);
        return true;
    }

    bool resume() override
    {
        if (isFinished() || cancelRequested_ || !paused_)
            return false;
        paused_ = false;
        setState(State::Running);
        // The upload goes on from the event loop: pieces the server answers
        // at once would otherwise all be sent, and the upload finished,
        // before resume() returns to a caller that expects it running.
        QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
        return true;
    }

    bool cancel() override
    {
        if (isFinished() || cancelRequested_ || committing_)
            return false;
        cancelRequested_ = true;
        pump();
        return true;
    }

private:
    enum class Step { Token, Begin, Chunks, Commit, Done };

    static BackendError canceledError()
    {
        return storageError(storage_code::Canceled, QStringLiteral("Envoi annulé."));
    }

    // Decides the next move; called after every event (a call answered, a
    // change of link, a resume, the retry timer).
    void pump()
    {
        if (busy_ || step_ == Step::Done)
            return;
        if (cancelRequested_) {
            doCancel();
            return;
        }
        if (paused_)
            return;
        if (refused_) {
            fail(*refused_);
            return;
        }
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
        stopOfflineClock();
        if (!server_) {
            fail(stoppedError());
            return;
        }
        switch (step_) {
        case Step::Token: fetchToken(); break;
        case Step::Begin: begin(); break;
        case Step::Chunks: sendChunk(); break;
        case Step::Commit: commit(); break;
        case Step::Done: break;
        }
    }

    void fetchToken()
    {
        busy_ = true;
        QCoro::connect(callerToken(tokens_), this, [this](const QString &token) {
            busy_ = false;
            token_ = token;
            step_ = Step::Begin;
            pump();
        });
    }

    void begin()
    {
        busy_ = true;
        QCoro::connect(server_->beginUpload(token_, path_, contentType_, custom_, totalBytes()), this,
                       [this](const Result<QString> &session) {
                           busy_ = false;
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
        QByteArray chunk;
        if (source_.localPath.isEmpty()) {
            chunk = source_.data.mid(sent, length);
        } else {
            if (!file_.isOpen()) {
                file_.setFileName(source_.localPath);
                if (!file_.open(QIODevice::ReadOnly)) {
                    fail(storageError(storage_code::Unknown, QStringLiteral("Lecture du fichier local impossible : %1")
                                                                 .arg(file_.errorString())));
                    return;
                }
            }
            if (file_.pos() != sent)
                file_.seek(sent);
            chunk = file_.read(length);
        }
        if (chunk.size() != length) {
            fail(storageError(storage_code::Unknown, QStringLiteral("Le fichier local a changé pendant l'envoi.")));
            return;
        }
        busy_ = true;
        QCoro::connect(server_->appendChunk(session_, chunk), this, [this, length](const Status &status) {
            busy_ = false;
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
        busy_ = true;
        committing_ = true;
        file_.close();
        QCoro::connect(server_->finishUpload(session_), this, [this](const Result<StorageMetadata> &meta) {
            busy_ = false;
            session_.clear(); // the server has ended the session either way
            if (!meta.ok()) {
                fail(meta.error());
                return;
            }
            step_ = Step::Done;
            succeed(meta.value());
        });
    }

    void doCancel()
    {
        step_ = Step::Done;
        retryTimer_.stop();
        file_.close();
        if (session_.isEmpty() || !server_) {
            finishWithError(State::Canceled, canceledError());
            return;
        }
        busy_ = true;
        // Canceled is announced once the server has dropped the partial object.
        QCoro::connect(server_->abortUpload(std::exchange(session_, QString())), this, [this](const Status &) {
            busy_ = false;
            finishWithError(State::Canceled, canceledError());
        });
    }

    void fail(const BackendError &error)
    {
        step_ = Step::Done;
        retryTimer_.stop();
        file_.close();
        abortSession();
        if (cancelRequested_) {
            finishWithError(State::Canceled, canceledError());
            return;
        }
        log::failure(kTag, QStringLiteral("envoi de « %1 » échoué").arg(path_), error.toString());
        finishWithError(State::Error, error);
    }

    void abortSession()
    {
        if (session_.isEmpty() || !server_)
            return;
        auto task = server_->abortUpload(std::exchange(session_, QString()));
        Q_UNUSED(task);
    }

    void stopOfflineClock()
    {
        offlineClock_.invalidate();
        retryTimer_.stop();
    }

    QPointer<EmbeddedStorageServer> server_;
    QPointer<NetworkLink> link_;
    StorageTokenProvider tokens_;
    QString path_;
    FileStorage::UploadSource source_;
    QString contentType_;
    QMap<QString, QString> custom_;
    qint64 maxRetryMs_;
    std::optional<BackendError> refused_;

    Step step_ = Step::Token;
    QString token_;
    QString session_;
    QFile file_;
    bool busy_ = false;
    bool paused_ = false;
    bool cancelRequested_ = false;
    bool committing_ = false;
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
    qint64 total = source.data.size();
    QString type = contentType;
    std::optional<BackendError> refused;
    if (!source.localPath.isEmpty()) {
        const QFileInfo info(source.localPath);
        if (!info.isFile() || !info.isReadable()) {
            refused = storageError(storage_code::InvalidArgument,
                                   QStringLiteral("Fichier local introuvable ou illisible : %1").arg(source.localPath));
            total = 0;
        } else {
            total = info.size();
        }
        if (type.isEmpty())
            type = QMimeDatabase().mimeTypeForFile(source.localPath, QMimeDatabase::MatchExtension).name();
    }
    if (type.isEmpty())
        type = QStringLiteral("application/octet-stream");
    return new EmbeddedUploadTask(server_, link_, tokens_, path, source, type, customMetadata, total,
                                  maxUploadRetryTime(), std::move(refused), this);
}

QCoro::Task<QString> EmbeddedFileStorage::downloadUrl(QString path)
{
    QPointer<EmbeddedStorageServer> server = server_;
    QPointer<NetworkLink> link = link_;
    StorageTokenProvider tokens = tokens_;
    const QString token = co_await tokenForCall(link, tokens);
    if (!server)
        raise(stoppedError());
    Result<QString> r = co_await server->downloadUrlFor(token, path);
    co_return take(std::move(r));
}

QCoro::Task<StorageMetadata> EmbeddedFileStorage::metadata(QString path)
{
    QPointer<EmbeddedStorageServer> server = server_;
    QPointer<NetworkLink> link = link_;
    StorageTokenProvider tokens = tokens_;
    const QString token = co_await tokenForCall(link, tokens);
    if (!server)
        raise(stoppedError());
    Result<StorageMetadata> r = co_await server->metadata(token, path);
    co_return take(std::move(r));
}

QCoro::Task<void> EmbeddedFileStorage::remove(QString path)
{
    QPointer<EmbeddedStorageServer> server = server_;
    QPointer<NetworkLink> link = link_;
    StorageTokenProvider tokens = tokens_;
    const QString token = co_await tokenForCall(link, tokens);
    if (!server)
        raise(stoppedError());
    Status r = co_await server->remove(token, path);
    take(std::move(r));
}

QCoro::Task<QByteArray> EmbeddedFileStorage::data(QString path, qint64 maxSize)
{
    QPointer<EmbeddedStorageServer> server = server_;
    QPointer<NetworkLink> link = link_;
    StorageTokenProvider tokens = tokens_;
    const QString token = co_await tokenForCall(link, tokens);
    if (!server)
        raise(stoppedError());
    Result<QByteArray> r = co_await server->read(token, path, maxSize);
    co_return take(std::move(r));
}

} // namespace kovra::backend
