#pragma once
// A loopback stand-in for the hosted file storage, speaking the part of its
// REST protocol the client uses: resumable uploads (start, upload, upload
// and finalize, query, cancel), metadata, downloads (with a download token or
// the caller's identity, ranges) and deletion. The hosted platform's own
// storage emulator needs a Java this machine lacks.
//
// It knows one caller token ("Firebase <token>", kToken unless changed); paths under "interdit/"
// are refused to everyone (403). Tests can hold the answers to upload
// requests, make the next ones fail, or lose the answer to a chunk it has
// stored, and read every upload command received.
#include "platform/backend/embedded/http_server.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

namespace kovra::test {

class StorageTestServer
{
public:
    static constexpr auto kBucket = "kovra-test.appspot.com";
    static constexpr auto kToken = "jeton-stockage-7d1";

    StorageTestServer();
    bool listening() const { return server_.isListening(); }
    QString baseUrl() const { return server_.baseUrl(); }

    struct Object
    {
        QByteArray bytes;
        QString contentType;
        QMap<QString, QString> custom;
        QString downloadToken;
        QDateTime created;
    };
    QMap<QString, Object> objects;
    // The one caller token it accepts.
    QString token = QString::fromLatin1(kToken);

    // The commands of the upload requests received, in order ("start",
    // "upload", "upload, finalize", "query", "cancel").
    QStringList commands;
    // Sessions ended by "cancel".
    int canceledSessions = 0;

    // Answers to upload requests wait until released.
    bool holdUploads = false;
    int heldCount() const { return int(held_.size()); }
    void releaseHeld();
    // The next upload requests are answered with this status, unprocessed.
    int failNext = 0;
    int failStatus = 503;
    // The next chunk is stored but its answer is a 503, as when the answer is
    // lost on the way back.
    bool loseNextChunkAnswer = false;

private:
    struct Session
    {
        QString path;
        qint64 total = 0;
        QString contentType;
        QMap<QString, QString> custom;
        QByteArray received;
        bool final = false;
    };

    bool authorised(const backend::HttpRequest &request, const QString &path, backend::HttpResponder &responder) const;
    void onObjects(const backend::HttpRequest &request, backend::HttpResponder &responder);
    void onStart(const backend::HttpRequest &request, backend::HttpResponder &responder);
    void onUpload(const backend::HttpRequest &request, backend::HttpResponder &responder);
    void answerUpload(const backend::HttpRequest &request, backend::HttpResponder responder);
    QJsonObject describe(const QString &path) const;

    backend::HttpServer server_;
    QMap<QString, Session> sessions_;
    QList<std::pair<backend::HttpRequest, backend::HttpResponder>> held_;
    int nextSession_ = 1;
};

} // namespace kovra::test
