#pragma once
// The server side of the embedded file storage. It keeps objects under a
// folder (see StorageStore), checks who may touch which path, and serves
// download addresses on the loopback HTTP server:
//
//   GET /v0/b/<bucket>/o/<percent-encoded path>?alt=media&token=<token>
//
// answers the bytes with their Content-Type; 403 for a wrong or missing token,
// 404 for an object that does not exist. These addresses need no sign-in: the
// token is the permission.
//
// Access through the client calls below: every call needs a valid bearer
// identity token ("unauthenticated" otherwise); a path "tenants/<t>/..." is
// only for callers whose claims hold tenantId == t ("unauthorized" otherwise).
//
// Threading: the object lives on the thread of the HTTP server; the SQLite and
// file work runs on its own worker thread. Its calls never throw: they give a
// Result with the storage error codes of file_storage.h.
#include "platform/backend/call_context.h"
#include "platform/backend/file_storage.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

namespace kovra::backend {

class HttpServer;
class StorageStore;

class EmbeddedStorageServer : public QObject
{
    Q_OBJECT
public:
    EmbeddedStorageServer(QString folder, QString bucket, TokenVerifier verifyToken, HttpServer &http,
                          QObject *parent = nullptr);
    ~EmbeddedStorageServer() override;

    // Must succeed before any other call (creates the folder and the base).
    QCoro::Task<Status> open();

    QString bucket() const { return bucket_; }
    QString folder() const { return folder_; }
    // The download address of an object for one of its tokens.
    QString downloadUrl(const QString &path, const QString &token) const;

    // Calls of a storage client; bearerToken is empty for an anonymous caller.
    QCoro::Task<Result<QString>> beginUpload(QString bearerToken, QString path, QString contentType,
                                             QMap<QString, QString> customMetadata, qint64 size);
    QCoro::Task<Status> appendChunk(QString session, QByteArray bytes);
    QCoro::Task<Result<StorageMetadata>> finishUpload(QString session);
    QCoro::Task<Status> abortUpload(QString session);
    QCoro::Task<Result<StorageMetadata>> metadata(QString bearerToken, QString path);
    QCoro::Task<Result<QString>> downloadUrlFor(QString bearerToken, QString path);
    QCoro::Task<Status> remove(QString bearerToken, QString path);
    QCoro::Task<Result<QByteArray>> read(QString bearerToken, QString path, qint64 maxSize);

    // Uploads begun and neither finished nor aborted (for tests and diagnostics).
    QCoro::Task<int> openUploadCount();

private:
    // The normalised path when the caller may touch it.
    Result<QString> authorize(const QString &bearerToken, const QString &path) const;

    QString folder_;
    QString bucket_;
    TokenVerifier verifyToken_;
    HttpServer &http_;
    QThread thread_;
    QObject *worker_ = nullptr; // lives on thread_; context of the store's calls
    std::shared_ptr<StorageStore> store_;
};

} // namespace kovra::backend
