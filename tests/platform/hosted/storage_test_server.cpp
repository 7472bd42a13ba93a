#include "platform/hosted/storage_test_server.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

namespace kovra::test {

using backend::HttpRequest;
using backend::HttpResponder;
using backend::HttpResponse;

namespace {

HttpResponse storageError(int status, const QString &message)
{
    QJsonObject error{{QStringLiteral("code"), status}, {QStringLiteral("message"), message}};
    return HttpResponse::json(status, QJsonObject{{QStringLiteral("error"), error}});
}

QString isoTime(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

StorageTestServer::StorageTestServer()
{
    server_.route("*", QStringLiteral("/v0/b/"), [this](const HttpRequest &r, HttpResponder &a) { onObjects(r, a); });
    server_.route("POST", QStringLiteral("/upload/"), [this](const HttpRequest &r, HttpResponder &a) { onUpload(r, a); });
    server_.listen(0);
}

void StorageTestServer::releaseHeld()
{
    const auto held = std::exchange(held_, {});
    for (const auto &[request, responder] : held)
        answerUpload(request, responder);
}

bool StorageTestServer::authorised(const HttpRequest &request, const QString &path, HttpResponder &responder) const
{
    if (request.header("authorization") != "Firebase " + token.toUtf8()) {
        responder.respond(storageError(401, QStringLiteral("Unauthenticated")));
        return false;
    }
    if (path.startsWith(QLatin1String("interdit/"))) {
        responder.respond(storageError(403, QStringLiteral("Permission denied.")));
        return false;
    }
    return true;
}

QJsonObject StorageTestServer::describe(const QString &path) const
{
    const Object &o = objects[path];
    QJsonObject custom;
    for (auto it = o.custom.cbegin(); it != o.custom.cend(); ++it)
        custom.insert(it.key(), it.value());
    return QJsonObject{
        {QStringLiteral("name"), path},
        {QStringLiteral("bucket"), QString::fromLatin1(kBucket)},
        {QStringLiteral("size"), QString::number(o.bytes.size())},
        {QStringLiteral("contentType"), o.contentType},
        {QStringLiteral("md5Hash"),
         QString::fromLatin1(QCryptographicHash::hash(o.bytes, QCryptographicHash::Md5).toBase64())},
        {QStringLiteral("timeCreated"), isoTime(o.created)},
        {QStringLiteral("updated"), isoTime(o.created)},
        {QStringLiteral("metadata"), custom},
        {QStringLiteral("downloadTokens"), o.downloadToken},
    };
}

// "/v0/b/<bucket>/o" (uploads) and "/v0/b/<bucket>/o/<encoded path>".
void StorageTestServer::onObjects(const HttpRequest &request, HttpResponder &responder)
{
    const QList<QByteArray> parts = request.rawPath.split('/');
    if (parts.size() < 5 || parts[3] != QUrl::toPercentEncoding(QString::fromLatin1(kBucket)) || parts[4] != "o") {
        responder.respond(storageError(404, QStringLiteral("Not Found.")));
        return;
    }
    if (parts.size() == 5) {
        if (request.method == "POST" && request.header("x-goog-upload-command") == "start")
            onStart(request, responder);
        else
            responder.respond(storageError(400, QStringLiteral("Bad Request.")));
        return;
    }
    const QString path = QUrl::fromPercentEncoding(parts.mid(5).join('/'));
    const bool media = request.queryItem(QStringLiteral("alt")) == QLatin1String("media");
    const auto found = objects.constFind(path);
    // A download address carries its token and needs no identity.
    const bool byToken = media && found != objects.cend() && !found->downloadToken.isEmpty()
                         && request.queryItem(QStringLiteral("token")) == found->downloadToken;
    if (!byToken && !authorised(request, path, responder))
        return;
    if (found == objects.cend()) {
        responder.respond(storageError(404, QStringLiteral("Not Found.")));
        return;
    }
    if (request.method == "DELETE") {
        objects.remove(path);
        responder.respond(204);
    } else if (request.method == "GET" && media) {
        QByteArray bytes = found->bytes;
        const QByteArray range = request.header("range");
        int status = 200;
        if (range.startsWith("bytes=0-")) {
            bytes = bytes.left(range.mid(8).toLongLong() + 1);
            status = 206;
        }
        HttpResponse r;
        r.status = status;
        r.body = bytes;
        r.setHeader("Content-Type", found->contentType.toUtf8());
        responder.respond(r);
    } else if (request.method == "GET") {
        responder.respond(HttpResponse::json(200, describe(path)));
    } else {
        responder.respond(storageError(405, QStringLiteral("Method Not Allowed.")));
    }
}

void StorageTestServer::onStart(const HttpRequest &request, HttpResponder &responder)
{
    commands.append(QStringLiteral("start"));
    const QString path = request.queryItem(QStringLiteral("name"));
    if (!authorised(request, path, responder))
        return;
    if (failNext > 0) {
        --failNext;
        responder.respond(storageError(failStatus, QStringLiteral("Service Unavailable.")));
        return;
    }
    const QJsonObject meta = QJsonDocument::fromJson(request.body).object();
    Session s;
    s.path = path;
    s.total = request.header("x-goog-upload-header-content-length").toLongLong();
    s.contentType = QString::fromUtf8(request.header("x-goog-upload-header-content-type"));
    const QJsonObject custom = meta.value(QStringLiteral("metadata")).toObject();
    for (auto it = custom.begin(); it != custom.end(); ++it)
        s.custom.insert(it.key(), it.value().toString());
    const QString id = QString::number(nextSession_++);
    sessions_.insert(id, s);
    HttpResponse r;
    r.setHeader("X-Goog-Upload-URL", (baseUrl() + QStringLiteral("/upload/") + id + QStringLiteral("?upload_protocol=resumable")).toUtf8());
    r.setHeader("X-Goog-Upload-Status", "active");
    r.setHeader("X-Goog-Upload-Chunk-Granularity", "262144");
    responder.respond(r);
}

void StorageTestServer::onUpload(const HttpRequest &request, HttpResponder &responder)
{
    commands.append(QString::fromUtf8(request.header("x-goog-upload-command")));
    if (holdUploads) {
        held_.append({request, responder});
        return;
    }
    answerUpload(request, responder);
}

void StorageTestServer::answerUpload(const HttpRequest &request, HttpResponder responder)
{
    const QString id = request.path.mid(QStringLiteral("/upload/").size());
    auto session = sessions_.find(id);
    if (session == sessions_.end()) {
        responder.respond(storageError(404, QStringLiteral("Upload session not found.")));
        return;
    }
    if (request.header("authorization") != "Firebase " + token.toUtf8()) {
        responder.respond(storageError(401, QStringLiteral("Unauthenticated")));
        return;
    }
    if (failNext > 0) {
        --failNext;
        responder.respond(storageError(failStatus, QStringLiteral("Service Unavailable.")));
        return;
    }
    const QByteArray command = request.header("x-goog-upload-command");
    HttpResponse r;
    if (command == "cancel") {
        sessions_.erase(session);
        ++canceledSessions;
        responder.respond(200);
        return;
    }
    if (command == "query" && session->final) {
        r = HttpResponse::json(200, describe(session->path));
        r.setHeader("X-Goog-Upload-Status", "final");
        responder.respond(r);
        return;
    }
    if (command == "query") {
        r.setHeader("X-Goog-Upload-Status", "active");
        r.setHeader("X-Goog-Upload-Size-Received", QByteArray::number(session->received.size()));
        responder.respond(r);
        return;
    }
    if (session->final || (command != "upload" && command != "upload, finalize")) {
        responder.respond(storageError(400, QStringLiteral("Unknown command.")));
        return;
    }
    if (request.header("x-goog-upload-offset").toLongLong() != session->received.size()) {
        responder.respond(storageError(400, QStringLiteral("Offset mismatch.")));
        return;
    }
    session->received += request.body;
    const bool lose = std::exchange(loseNextChunkAnswer, false);
    if (command == "upload, finalize") {
        if (session->received.size() != session->total) {
            responder.respond(storageError(400, QStringLiteral("Size mismatch.")));
            return;
        }
        Object o;
        o.bytes = session->received;
        o.contentType = session->contentType;
        o.custom = session->custom;
        o.downloadToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        o.created = QDateTime::currentDateTimeUtc();
        objects.insert(session->path, o);
        const QString path = session->path;
        session->final = true;
        if (lose) {
            responder.respond(storageError(503, QStringLiteral("Service Unavailable.")));
            return;
        }
        r = HttpResponse::json(200, describe(path));
        r.setHeader("X-Goog-Upload-Status", "final");
        responder.respond(r);
        return;
    }
    if (lose) {
        responder.respond(storageError(503, QStringLiteral("Service Unavailable.")));
        return;
    }
    r.setHeader("X-Goog-Upload-Status", "active");
    responder.respond(r);
}

} // namespace kovra::test
