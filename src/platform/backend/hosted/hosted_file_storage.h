#pragma once
// Client of the hosted file storage over its public REST protocol
// ("<base>/v0/b/<bucket>/o/<encoded path>"): resumable uploads, metadata,
// download addresses, downloads and deletion, behind FileStorage as the
// embedded client is.
//
// An upload opens a resumable session ("X-Goog-Upload-Command: start") and
// sends its bytes in chunks ("upload", the last one "upload, finalize"),
// reporting progress after each. Pause lets the chunk in flight end and sends
// no other; resume asks the service how much it holds ("query") and goes on
// from there; cancel ends the session ("cancel"). When the service cannot be
// reached or answers a passing failure (5xx, 429), the upload asks again
// after a growing delay, and fails with "retry-limit-exceeded" once failures
// have lasted longer than maxUploadRetryTime(). Other calls fail at once.
//
// Every request carries the caller's identity token ("Authorization:
// Firebase <token>"), none when nobody is signed in; errors have the codes
// and French messages of the embedded storage.
#include "platform/backend/file_storage.h"

class QNetworkAccessManager;

namespace kovra::backend::hosted {

struct RestReply;

struct HostedStorageTimings
{
    int requestTimeoutMs = 60000;
    // Delay before the first new attempt of an upload, doubled at each
    // failure up to the maximum.
    int firstRetryDelayMs = 1000;
    int maxRetryDelayMs = 32000;
};

class HostedFileStorage : public FileStorage
{
    Q_OBJECT
public:
    // A multiple of the service's chunk granularity (256 KiB).
    static constexpr qint64 kChunkSize = 1024 * 1024;

    struct Options
    {
        QString baseUrl = QStringLiteral("https://firebasestorage.googleapis.com");
        QString bucket;
        StorageTokenProvider tokens;
        HostedStorageTimings timings;
        qint64 chunkSize = kChunkSize;
    };

    explicit HostedFileStorage(Options options, QObject *parent = nullptr);

    QString bucket() const override { return options_.bucket; }

    // The error a reply of the service stands for; `path` names the object in
    // the message.
    static BackendError errorOf(const RestReply &reply, const QString &path);
    // Whether a new attempt may succeed (no answer, 5xx, 408, 429).
    static bool isPassing(const RestReply &reply);

protected:
    UploadTask *startUpload(const QString &path, const UploadSource &source, const QString &contentType,
                            const QMap<QString, QString> &customMetadata) override;
    QCoro::Task<QString> downloadUrl(QString path) override;
    QCoro::Task<StorageMetadata> metadata(QString path) override;
    QCoro::Task<void> remove(QString path) override;
    QCoro::Task<QByteArray> data(QString path, qint64 maxSize) override;

private:
    friend class HostedUploadTask;
    QString objectUrl(const QString &path) const;
    QCoro::Task<StorageMetadata> readMetadata(QString path);

    Options options_;
    QNetworkAccessManager *network_;
};

} // namespace kovra::backend::hosted
