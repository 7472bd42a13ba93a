#pragma once
// The file storage as the application uses it: objects named by a path
// ("tenants/<t>/outbox/<uuid>.jpg"), uploads that report progress and can be
// paused, resumed and cancelled, download addresses, metadata and deletion.
//
// Failures are BackendException of domain Storage with the hosted codes:
// "object-not-found", "unauthenticated" (no signed-in user or a bad token),
// "unauthorized" (the caller may not touch this path), "canceled",
// "retry-limit-exceeded" (the link stayed down too long), "invalid-argument"
// (a path that is not a valid object name), "invalid-url",
// "download-size-exceeded" (getData beyond its maximum), "unknown".
#include "platform/backend/backend_error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kovra::backend {

namespace storage_code {
inline constexpr auto ObjectNotFound = "object-not-found";
inline constexpr auto Unauthenticated = "unauthenticated";
inline constexpr auto Unauthorized = "unauthorized";
inline constexpr auto Canceled = "canceled";
inline constexpr auto RetryLimitExceeded = "retry-limit-exceeded";
inline constexpr auto InvalidArgument = "invalid-argument";
inline constexpr auto InvalidUrl = "invalid-url";
inline constexpr auto DownloadSizeExceeded = "download-size-exceeded";
inline constexpr auto ServerFileWrongSize = "server-file-wrong-size";
inline constexpr auto Unknown = "unknown";
} // namespace storage_code

BackendError storageError(const char *code, const QString &message);

// Object names: no leading, trailing or doubled '/', no "." or ".." segment,
// no control character, at most 1024 bytes in UTF-8. Leading and trailing
// slashes and doubled ones are folded away; the rest is refused with
// "invalid-argument". The empty path is the root (valid for ref(), not for an object).
Result<QString> normaliseStoragePath(const QString &path);

struct StorageMetadata
{
    QString fullPath;
    QString name; // last segment of the path
    QString bucket;
    qint64 size = 0;
    QString contentType;
    QString md5Hash; // base64 of the MD5 digest of the bytes
    QDateTime created;
    QDateTime updated;
    QMap<QString, QString> customMetadata;
    QStringList downloadTokens;
};

// Gives the current identity token, or none when nobody is signed in.
using StorageTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

// The provider's token, or an empty text when nobody is signed in or it
// cannot be had (said in the log): the server then decides without one.
QCoro::Task<QString> callerToken(StorageTokenProvider tokens);

// One upload. Signals are delivered on the thread of the storage. The task is
// a child of its FileStorage; the caller may delete it once it has finished
// (deleting a running task cancels it).
class UploadTask : public QObject
{
    Q_OBJECT
public:
    enum class State { Running, Paused, Success, Canceled, Error };
    Q_ENUM(State)

    ~UploadTask() override;

    State state() const { return state_; }
    qint64 bytesTransferred() const { return sent_; }
    qint64 totalBytes() const { return total_; }
    bool isFinished() const;
    // The error of a task in state Error or Canceled.
    std::optional<BackendError> error() const;

    // Each returns whether it took effect (pausing a paused task does not; a
    // task whose last step has been sent can no longer be cancelled).
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    virtual bool cancel() = 0;

    // The metadata of the stored object once the upload succeeds; throws
    // BackendException ("canceled", "unauthorized", "retry-limit-exceeded"...).
    // Safe to await even if the task is deleted meanwhile.
    QCoro::Task<StorageMetadata> result();

Q_SIGNALS:
    void progress(qint64 sent, qint64 total);
    void stateChanged(kovra::backend::UploadTask::State state);

protected:
    explicit UploadTask(qint64 total, QObject *parent);
    void setState(State s);
    void reportProgress(qint64 sent);
    void succeed(StorageMetadata metadata);
    void finishWithError(State s, BackendError error); // s is Error or Canceled

private:
    struct Outcome;
    State state_ = State::Running;
    qint64 sent_ = 0;
    qint64 total_ = 0;
    std::shared_ptr<Outcome> outcome_;
};

class FileStorage;

// A path in the storage; cheap to copy. Operations on a ref made from an
// invalid path fail with "invalid-argument".
class StorageRef
{
public:
    StorageRef() = default;

    bool isValid() const { return storage_ && !invalid_; }
    QString fullPath() const { return path_; }
    QString name() const;
    QString bucket() const;
    StorageRef child(const QString &relativePath) const;
    StorageRef parent() const;

    UploadTask *putData(const QByteArray &data, const QString &contentType = QString(),
                        const QMap<QString, QString> &customMetadata = {}) const;
    // An empty content type is guessed from the file name.
    UploadTask *putFile(const QString &localPath, const QString &contentType = QString()) const;
    QCoro::Task<QString> getDownloadUrl() const;
    QCoro::Task<StorageMetadata> getMetadata() const;
    QCoro::Task<void> deleteObject() const;
    QCoro::Task<QByteArray> getData(qint64 maxSize = 10 * 1024 * 1024) const;

private:
    friend class FileStorage;
    StorageRef(FileStorage *storage, QString path, std::optional<BackendError> invalid);
    std::optional<BackendError> checkObject() const;

    QPointer<FileStorage> storage_;
    QString path_;
    std::optional<BackendError> invalid_;
};

class FileStorage : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxUploadRetryTimeMs = 600000;

    explicit FileStorage(QObject *parent = nullptr) : QObject(parent) {}

    StorageRef ref(const QString &path = QString());
    // A download address ("<base>/v0/b/<bucket>/o/<encoded path>?...") or
    // "gs://<bucket>/<path>" of this storage's bucket; else "invalid-url".
    // The host and port of an address are not checked: the loopback port of
    // the embedded server may differ from the one an older address names.
    Result<StorageRef> refFromUrl(const QString &url);
    virtual QString bucket() const = 0;

    // How long an upload keeps waiting for a link that is down before it
    // fails with "retry-limit-exceeded". Read when an upload starts.
    void setMaxUploadRetryTime(qint64 ms) { maxUploadRetryTimeMs_ = ms; }
    qint64 maxUploadRetryTime() const { return maxUploadRetryTimeMs_; }

    // What an upload sends: bytes, or the content of a local file.
    struct UploadSource
    {
        QByteArray data;
        QString localPath; // set for a file upload
    };

    // What an upload will send, as a transport starts it: its size, its
    // content type (guessed from a file's name, else
    // "application/octet-stream"), or why it cannot start (a local file
    // missing or unreadable: "invalid-argument").
    struct UploadPlan
    {
        qint64 total = 0;
        QString contentType;
        std::optional<BackendError> refused;
    };
    static UploadPlan planUpload(const UploadSource &source, const QString &contentType);

protected:
    friend class StorageRef;
    // Paths given to these are normalised object paths.
    virtual UploadTask *startUpload(const QString &path, const UploadSource &source, const QString &contentType,
                                    const QMap<QString, QString> &customMetadata) = 0;
    virtual QCoro::Task<QString> downloadUrl(QString path) = 0;
    virtual QCoro::Task<StorageMetadata> metadata(QString path) = 0;
    virtual QCoro::Task<void> remove(QString path) = 0;
    virtual QCoro::Task<QByteArray> data(QString path, qint64 maxSize) = 0;

private:
    qint64 maxUploadRetryTimeMs_ = kDefaultMaxUploadRetryTimeMs;
};

// An upload sent piece by piece, whatever the transport: the state machine
// every transport shares. Pause, resume and cancel set what the next step
// reads; one request is in flight at a time (awaitStep); the source is read
// chunk by chunk; a failure or the task's destruction drops the transport's
// session without waiting, a cancellation ends it before saying "canceled".
// A transport takes the next step of its protocol (advance), tells whether
// it holds a session and ends it, and stops its own waits (for the link, for
// a new attempt).
class ChunkedUploadTask : public UploadTask
{
public:
    bool pause() override;
    bool resume() override;
    // Refused once the last step has been sent.
    bool cancel() override;

protected:
    ChunkedUploadTask(qint64 total, QString path, FileStorage::UploadSource source, std::optional<BackendError> refused,
                      QObject *parent);

    // Decides the next move; called after every event (an answer, a
    // resume, a timer, a change of link).
    void pump();
    // The transport's next step: the task runs and nothing is in flight.
    virtual void advance() = 0;
    virtual bool holdsSession() const = 0;
    // Ends the session without waiting for the answer.
    virtual void dropSession() = 0;
    // Ends the session, then calls canceled().
    virtual void cancelSession() = 0;
    // Stops waiting for the link or for a new attempt.
    virtual void stopWaiting() = 0;
    virtual bool mayPause() const { return true; }
    // A paused upload goes on: the transport may want to ask where it stands.
    virtual void resumed() {}

    // Runs one request of the upload; `then` gets its answer.
    template <typename T, typename Then>
    void awaitStep(QCoro::Task<T> request, Then then)
    {
        busy_ = true;
        QCoro::connect(std::move(request), this, [this, then = std::move(then)](const T &answer) {
            busy_ = false;
            then(answer);
        });
    }

    // The source's bytes from offset; nothing when they cannot be read (the
    // task has then failed).
    std::optional<QByteArray> readChunk(qint64 offset, qint64 length);
    void closeSource() { file_.close(); }
    // Ends the task: success, a failure ("canceled" when a cancel was
    // asked), the cancellation announced.
    void complete(StorageMetadata metadata);
    void fail(const BackendError &error);
    void canceled();
    // For the transport's destructor: a task still running is cancelled.
    void endOnDestruction();

    const QString &path() const { return path_; }
    bool committing() const { return committing_; }
    void setCommitting(bool committing) { committing_ = committing; }

private:
    void doCancel();

    QString path_;
    FileStorage::UploadSource source_;
    QFile file_;
    std::optional<BackendError> refused_;
    bool busy_ = false;
    bool paused_ = false;
    bool cancelRequested_ = false;
    bool committing_ = false;
    bool ended_ = false;
};

} // namespace kovra::backend
