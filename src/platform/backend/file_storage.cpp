#include "platform/backend/file_storage.h"

#include "utils/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <coroutine>
#include <vector>

namespace kovra::backend {

BackendError storageError(const char *c, const QString &message)
{
    return BackendError{ErrorDomain::Storage, QString::fromLatin1(c), message};
}

Result<QString> normaliseStoragePath(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &s : segments) {
        if (s == QLatin1String(".") || s == QLatin1String(".."))
            return storageError(storage_code::InvalidArgument,
                                QStringLiteral("Chemin de fichier invalide : « . » et « .. » sont interdits."));
        for (QChar c : s) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return storageError(storage_code::InvalidArgument,
                                    QStringLiteral("Chemin de fichier invalide : caractère de contrôle."));
        }
    }
    QString joined = segments.join(QLatin1Char('/'));
    if (joined.toUtf8().size() > 1024)
        return storageError(storage_code::InvalidArgument,
                            QStringLiteral("Chemin de fichier invalide : plus de 1024 octets."));
    return joined;
}

// ---------------------------------------------------------------- upload task

struct UploadTask::Outcome
{
    bool done = false;
    StorageMetadata metadata;
    std::optional<BackendError> error;
    std::vector<std::coroutine_handle<>> waiters;

    void rethrowError() const
    {
        if (error)
            throw BackendException(*error);
    }

    void finish()
    {
        done = true;
        // Waiters resume on a later turn, never inside the task's own step,
        // so that they may delete the task.
        for (auto h : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

UploadTask::UploadTask(qint64 total, QObject *parent)
    : QObject(parent), total_(total), outcome_(std::make_shared<Outcome>())
{
}

UploadTask::~UploadTask()
{
    // A derived task cancels itself first; this is the last resort for awaiters.
    if (!outcome_->done) {
        outcome_->error = storageError(storage_code::Canceled, QStringLiteral("Envoi annulé."));
        outcome_->finish();
    }
}

bool UploadTask::isFinished() const
{
    return outcome_->done;
}

std::optional<BackendError> UploadTask::error() const
{
    return outcome_->error;
}

QCoro::Task<StorageMetadata> UploadTask::result()
{
    class Awaiter
    {
    public:
        explicit Awaiter(Outcome *outcome) : outcome_(outcome) {}
        bool await_ready() const noexcept { return outcome_->done; }
        void await_suspend(std::coroutine_handle<> h) { outcome_->waiters.push_back(h); }
        void await_resume() const noexcept {}

    private:
        Outcome *outcome_;
    };
    // Only the shared outcome is used after the suspension: the task may be gone by then.
    std::shared_ptr<Outcome> outcome = outcome_;
    Awaiter awaiter(outcome.get());
    co_await awaiter;
    outcome->rethrowError();
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return, and
    // the outcome may have other awaiters.
    StorageMetadata metadata = outcome->metadata;
    co_return metadata;
}

void UploadTask::setState(State s)
{
    if (s == state_)
        return;
    state_ = s;
    Q_EMIT stateChanged(s);
}

void UploadTask::reportProgress(qint64 sent)
{
    sent_ = sent;
    Q_EMIT progress(sent_, total_);
}

void UploadTask::succeed(StorageMetadata metadata)
{
    if (outcome_->done)
        return;
    outcome_->metadata = std::move(metadata);
    outcome_->finish();
    setState(State::Success);
}

void UploadTask::finishWithError(State s, BackendError error)
{
    if (outcome_->done)
        return;
    outcome_->error = std::move(error);
    outcome_->finish();
    setState(s);
}

// ---------------------------------------------------------------- chunked upload

namespace {

const QString kTag = QStringLiteral("STOCKAGE");

BackendError canceledError()
{
    return storageError(storage_code::Canceled, QStringLiteral("Envoi annulé."));
}

} // namespace

ChunkedUploadTask::ChunkedUploadTask(qint64 total, QString path, FileStorage::UploadSource source,
                                     std::optional<BackendError> refused, QObject *parent)
    : UploadTask(total, parent), path_(std::move(path)), source_(std::move(source)), refused_(std::move(refused))
{
    // On a later turn, so that the caller can connect to the signals first.
    QTimer::singleShot(0, this, &ChunkedUploadTask::pump);
}

bool ChunkedUploadTask::pause()
{
    if (isFinished() || cancelRequested_ || paused_ || !mayPause())
        return false;
    paused_ = true;
    stopWaiting();
    setState(State::Paused);
    return true;
}

bool ChunkedUploadTask::resume()
{
    if (isFinished() || cancelRequested_ || !paused_)
        return false;
    paused_ = false;
    setState(State::Running);
    resumed();
    // The upload goes on from the event loop: pieces answered at once would
    // otherwise all be sent, and the upload finished, before resume()
    // returns to a caller that expects it running.
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
    return true;
}

bool ChunkedUploadTask::cancel()
{
    if (isFinished() || cancelRequested_ || committing_)
        return false;
    cancelRequested_ = true;
    stopWaiting();
    pump();
    return true;
}

void ChunkedUploadTask::pump()
{
    if (busy_ || ended_)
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
    advance();
}

std::optional<QByteArray> ChunkedUploadTask::readChunk(qint64 offset, qint64 length)
{
    QByteArray chunk;
    if (source_.localPath.isEmpty()) {
        chunk = source_.data.mid(offset, length);
    } else {
        if (!file_.isOpen()) {
            file_.setFileName(source_.localPath);
            if (!file_.open(QIODevice::ReadOnly)) {
                fail(storageError(storage_code::Unknown,
                                  QStringLiteral("Lecture du fichier local impossible : %1").arg(file_.errorString())));
                return std::nullopt;
            }
        }
        if (file_.pos() != offset)
            file_.seek(offset);
        chunk = file_.read(length);
    }
    if (chunk.size() != length) {
        fail(storageError(storage_code::Unknown, QStringLiteral("Le fichier local a changé pendant l'envoi.")));
        return std::nullopt;
    }
    return chunk;
}

void ChunkedUploadTask::complete(StorageMetadata metadata)
{
    ended_ = true;
    file_.close();
    succeed(std::move(metadata));
}

void ChunkedUploadTask::fail(const BackendError &error)
{
    ended_ = true;
    stopWaiting();
    file_.close();
    if (holdsSession())
        dropSession();
    if (cancelRequested_) {
        canceled();
        return;
    }
    log::failure(kTag, QStringLiteral("envoi de « %1 » échoué").arg(path_), error.toString());
    finishWithError(State::Error, error);
}

void ChunkedUploadTask::canceled()
{
    finishWithError(State::Canceled, canceledError());
}

void ChunkedUploadTask::doCancel()
{
    ended_ = true;
    stopWaiting();
    file_.close();
    if (!holdsSession()) {
        canceled();
        return;
    }
    // Canceled is announced once the server has dropped the partial object.
    cancelSession();
}

void ChunkedUploadTask::endOnDestruction()
{
    if (isFinished())
        return;
    if (holdsSession())
        dropSession();
    canceled();
}

// ---------------------------------------------------------------- helpers

namespace {

// Outside the coroutine below: values built inside a coroutine body
// miscompile with g++ 12.
QString tokenText(const std::optional<QString> &token)
{
    return token ? *token : QString();
}

} // namespace

QCoro::Task<QString> callerToken(StorageTokenProvider tokens)
{
    if (!tokens)
        co_return QString();
    std::optional<QString> token;
    try {
        token = co_await tokens();
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("jeton d'identité indisponible"), QString::fromUtf8(e.what()));
    }
    co_return tokenText(token);
}

namespace {

// The task given back for an upload that cannot even start (invalid path).
class RefusedUploadTask : public UploadTask
{
public:
    RefusedUploadTask(BackendError error, QObject *parent) : UploadTask(0, parent)
    {
        // On a later turn, so that the caller sees the failure through its connections.
        QTimer::singleShot(0, this, [this, error] { finishWithError(State::Error, error); });
    }
    bool pause() override { return false; }
    bool resume() override { return false; }
    bool cancel() override { return false; }
};

[[noreturn]] void raise(const BackendError &error)
{
    throw BackendException(error);
}

template <typename T>
QCoro::Task<T> failed(BackendError error)
{
    raise(error);
    co_return T();
}

QCoro::Task<void> failedVoid(BackendError error)
{
    raise(error);
    co_return;
}

} // namespace

// ---------------------------------------------------------------- ref

StorageRef::StorageRef(FileStorage *storage, QString path, std::optional<BackendError> invalid)
    : storage_(storage), path_(std::move(path)), invalid_(std::move(invalid))
{
}

QString StorageRef::name() const
{
    return path_.section(QLatin1Char('/'), -1);
}

QString StorageRef::bucket() const
{
    return storage_ ? storage_->bucket() : QString();
}

StorageRef StorageRef::child(const QString &relativePath) const
{
    if (!storage_)
        return {};
    return storage_->ref(path_ + QLatin1Char('/') + relativePath);
}

StorageRef StorageRef::parent() const
{
    if (!storage_ || path_.isEmpty())
        return {};
    const qsizetype slash = path_.lastIndexOf(QLatin1Char('/'));
    return storage_->ref(slash < 0 ? QString() : path_.left(slash));
}

std::optional<BackendError> StorageRef::checkObject() const
{
    if (!storage_)
        return storageError(storage_code::Unknown, QStringLiteral("Le stockage de fichiers n'est plus disponible."));
    if (invalid_)
        return invalid_;
    if (path_.isEmpty())
        return storageError(storage_code::InvalidArgument,
                            QStringLiteral("Chemin de fichier invalide : la racine n'est pas un fichier."));
    return std::nullopt;
}

UploadTask *StorageRef::putData(const QByteArray &data, const QString &contentType,
                                const QMap<QString, QString> &customMetadata) const
{
    if (auto error = checkObject())
        return new RefusedUploadTask(*error, storage_ ? static_cast<QObject *>(storage_.data())
                                                      : QCoreApplication::instance());
    return storage_->startUpload(path_, FileStorage::UploadSource{data, QString()}, contentType, customMetadata);
}

UploadTask *StorageRef::putFile(const QString &localPath, const QString &contentType) const
{
    if (auto error = checkObject())
        return new RefusedUploadTask(*error, storage_ ? static_cast<QObject *>(storage_.data())
                                                      : QCoreApplication::instance());
    return storage_->startUpload(path_, FileStorage::UploadSource{QByteArray(), localPath}, contentType, {});
}

QCoro::Task<QString> StorageRef::getDownloadUrl() const
{
    if (auto error = checkObject())
        return failed<QString>(*error);
    return storage_->downloadUrl(path_);
}

QCoro::Task<StorageMetadata> StorageRef::getMetadata() const
{
    if (auto error = checkObject())
        return failed<StorageMetadata>(*error);
    return storage_->metadata(path_);
}

QCoro::Task<void> StorageRef::deleteObject() const
{
    if (auto error = checkObject())
        return failedVoid(*error);
    return storage_->remove(path_);
}

QCoro::Task<QByteArray> StorageRef::getData(qint64 maxSize) const
{
    if (auto error = checkObject())
        return failed<QByteArray>(*error);
    return storage_->data(path_, maxSize);
}

// ---------------------------------------------------------------- storage

FileStorage::UploadPlan FileStorage::planUpload(const UploadSource &source, const QString &contentType)
{
    UploadPlan plan;
    plan.total = source.data.size();
    plan.contentType = contentType;
    if (!source.localPath.isEmpty()) {
        const QFileInfo info(source.localPath);
        if (!info.isFile() || !info.isReadable()) {
            plan.refused = storageError(storage_code::InvalidArgument,
                                        QStringLiteral("Fichier local introuvable ou illisible : %1").arg(source.localPath));
            plan.total = 0;
        } else {
            plan.total = info.size();
        }
        if (plan.contentType.isEmpty())
            plan.contentType = QMimeDatabase().mimeTypeForFile(source.localPath, QMimeDatabase::MatchExtension).name();
    }
    if (plan.contentType.isEmpty())
        plan.contentType = QStringLiteral("application/octet-stream");
    return plan;
}

StorageRef FileStorage::ref(const QString &path)
{
    Result<QString> normal = normaliseStoragePath(path);
    if (!normal.ok())
        return StorageRef(this, path, normal.error());
    return StorageRef(this, normal.value(), std::nullopt);
}

Result<StorageRef> FileStorage::refFromUrl(const QString &url)
{
    const auto invalidUrl = [&] {
        return storageError(storage_code::InvalidUrl,
                            QStringLiteral("Adresse de fichier non reconnue : %1").arg(url.left(200)));
    };
    const QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid())
        return invalidUrl();
    QString bucketName;
    QString objectPath;
    if (u.scheme() == QLatin1String("gs")) {
        bucketName = u.host();
        objectPath = u.path(QUrl::FullyDecoded);
    } else if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) {
        static const QRegularExpression re(QStringLiteral("^/v0/b/([^/]+)/o/([^/]+)$"));
        const auto m = re.match(u.path(QUrl::FullyEncoded));
        if (!m.hasMatch())
            return invalidUrl();
        bucketName = QUrl::fromPercentEncoding(m.captured(1).toUtf8());
        objectPath = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
    } else {
        return invalidUrl();
    }
    if (bucketName != bucket())
        return invalidUrl();
    Result<QString> normal = normaliseStoragePath(objectPath);
    if (!normal.ok())
        return normal.error();
    if (normal.value().isEmpty())
        return invalidUrl();
    return StorageRef(this, normal.value(), std::nullopt);
}

} // namespace kovra::backend
