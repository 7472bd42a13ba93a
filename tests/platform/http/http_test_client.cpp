#include "platform/http/http_test_client.h"

#include "support/test_support.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkRequest>

namespace kovra::test {

namespace {

// Takes one response off the front of buffer when it is whole.
std::optional<RawResponse> takeResponse(QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    RawResponse r;
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2)
        return std::nullopt;
    r.status = statusLine[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray l = lines[i].trimmed();
        const qsizetype colon = l.indexOf(':');
        if (colon > 0)
            r.headers.insert(l.left(colon).toLower(), l.mid(colon + 1).trimmed());
    }
    const qsizetype length = r.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    r.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return r;
}

} // namespace

RawClient::RawClient(quint16 port)
{
    // Bytes are kept as soon as they come, so that nothing is lost when the server closes.
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { buffer_ += socket_.readAll(); });
    socket_.connectToHost(QHostAddress::LocalHost, port);
}

bool RawClient::connected(int timeoutMs)
{
    return waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

void RawClient::send(const QByteArray &bytes)
{
    socket_.write(bytes);
    socket_.flush();
}

std::optional<RawResponse> RawClient::next(int timeoutMs)
{
    std::optional<RawResponse> r;
    waitUntil(
        [&] {
            buffer_ += socket_.readAll();
            r = takeResponse(buffer_);
            return r.has_value();
        },
        timeoutMs);
    return r;
}

bool RawClient::waitClosed(int timeoutMs)
{
    return waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

QJsonObject NetResult::json() const
{
    return QJsonDocument::fromJson(body).object();
}

std::unique_ptr<QNetworkAccessManager> directManager()
{
    auto nam = std::make_unique<QNetworkAccessManager>();
    nam->setProxy(QNetworkProxy::NoProxy);
    return nam;
}

NetResult netRequest(QNetworkAccessManager &nam, const QByteArray &method, const QUrl &url, const QByteArray &body,
                     const QList<std::pair<QByteArray, QByteArray>> &headers, int timeoutMs)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
    NetResult r;
    if (!waitUntil([reply] { return reply->isFinished(); }, timeoutMs)) {
        reply->abort();
        r.error = QNetworkReply::TimeoutError;
        reply->deleteLater();
        return r;
    }
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.body = reply->readAll();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        r.headers.insert(name.toLower(), value);
    reply->deleteLater();
    return r;
}

} // namespace kovra::test
