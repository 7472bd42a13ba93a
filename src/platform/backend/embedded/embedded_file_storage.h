#pragma once
// The file storage client of the embedded backend: FileStorage over an
// EmbeddedStorageServer of the same process, as the link allows it.
//
// Uploads go in chunks of 256 KiB, one per event-loop turn at least, so that
// progress, pause, resume and cancel behave as over a network. While the link
// is Offline an upload waits; once it has waited longer than
// maxUploadRetryTime() without the link coming back it fails with
// "retry-limit-exceeded". Other calls fail at once with
// "retry-limit-exceeded" while the link is Offline.
//
// Every call carries the identity token the token provider gives (none when
// nobody is signed in); the server decides what the caller may do.
#include "platform/backend/file_storage.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

namespace kovra::backend {

class EmbeddedStorageServer;
class NetworkLink;

class EmbeddedFileStorage : public FileStorage
{
    Q_OBJECT
public:
    static constexpr qint64 kChunkSize = 256 * 1024;

    // link may be null (always online).
    EmbeddedFileStorage(EmbeddedStorageServer *server, NetworkLink *link, StorageTokenProvider tokens,
                        QObject *parent = nullptr);

    QString bucket() const override;

protected:
    UploadTask *startUpload(const QString &path, const UploadSource &source, const QString &contentType,
                            const QMap<QString, QString> &customMetadata) override;
    QCoro::Task<QString> downloadUrl(QString path) override;
    QCoro::Task<StorageMetadata> metadata(QString path) override;
    QCoro::Task<void> remove(QString path) override;
    QCoro::Task<QByteArray> data(QString path, qint64 maxSize) override;

private:
    QPointer<EmbeddedStorageServer> server_;
    QPointer<NetworkLink> link_;
    StorageTokenProvider tokens_;
    QString bucket_;
};

} // namespace kovra::backend
