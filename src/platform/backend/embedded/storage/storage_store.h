#pragma once
// The persistent side of the embedded file storage: object bytes as files
// under one folder, their metadata in SQLite. Synchronous; the storage server
// runs it on its worker thread, one call at a time.
//
// Layout under the folder: "storage.sqlite" (metadata), "objects/<random
// hex>" (one file per object, never named after the logical path, so that no
// path can reach outside the folder), "uploads/<session>.part" (uploads in
// progress, removed on open).
#include "platform/backend/backend_error.h"
#include "platform/backend/file_storage.h"

#include <QMap>
#include <QString>
#include <map>
#include <memory>

struct sqlite3;

namespace kovra::backend {

class StorageStore
{
public:
    StorageStore(QString folder, QString bucket);
    ~StorageStore();
    StorageStore(const StorageStore &) = delete;
    StorageStore &operator=(const StorageStore &) = delete;

    // Creates the folders and the schema, drops unfinished uploads and object
    // files no metadata row points to (left by a crash between two steps).
    Status open();

    struct UploadStart
    {
        QString path; // normalised object path
        QString contentType;
        QMap<QString, QString> customMetadata;
        qint64 size = 0;
    };
    // Returns the id of a new upload session.
    Result<QString> beginUpload(const UploadStart &start);
    Status appendChunk(const QString &session, const QByteArray &bytes);
    // Stores the object (replacing any object of the same path) once every
    // announced byte has come; the session ends either way.
    Result<StorageMetadata> finishUpload(const QString &session);
    void abortUpload(const QString &session);
    int openUploads() const { return static_cast<int>(sessions_.size()); }

    Result<StorageMetadata> metadata(const QString &path);
    Status remove(const QString &path);
    // "download-size-exceeded" when the object is larger than maxSize.
    Result<QByteArray> read(const QString &path, qint64 maxSize);

    struct Download
    {
        QByteArray bytes;
        QString contentType;
    };
    // "object-not-found", or "unauthorized" when the token is not one of the object's.
    Result<Download> download(const QString &path, const QString &token);

private:
    struct Session;
    struct Row
    {
        StorageMetadata meta;
        QString blob;
    };
    Result<std::optional<Row>> findRow(const QString &path);
    BackendError dbError(const QString &what) const;
    Status exec(const char *sql);
    QString blobPath(const QString &blob) const;
    void removeOrphans();

    QString folder_;
    QString bucket_;
    sqlite3 *db_ = nullptr;
    std::map<QString, std::unique_ptr<Session>> sessions_;
};

} // namespace kovra::backend
