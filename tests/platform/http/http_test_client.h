#pragma once
// Clients for the tests of the loopback HTTP services: a raw socket that
// sends exactly the bytes it is given and reads whole responses, and a
// QNetworkAccessManager wrapper that waits for the reply.
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrl>
#include <optional>
#include <utility>

namespace kovra::test {

struct RawResponse
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class RawClient
{
public:
    explicit RawClient(quint16 port);
    bool connected(int timeoutMs = 3000);
    void send(const QByteArray &bytes);
    // The next whole response (head and Content-Length body), or none in time.
    std::optional<RawResponse> next(int timeoutMs = 3000);
    // Whether the server closed the connection in time.
    bool waitClosed(int timeoutMs = 3000);
    void abort() { socket_.abort(); }
    QTcpSocket &socket() { return socket_; }
    const QByteArray &pending() const { return buffer_; }

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};

struct NetResult
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QJsonObject json() const;
};

// A manager that never goes through a proxy (loopback only).
std::unique_ptr<QNetworkAccessManager> directManager();

NetResult netRequest(QNetworkAccessManager &nam, const QByteArray &method, const QUrl &url,
                     const QByteArray &body = {}, const QList<std::pair<QByteArray, QByteArray>> &headers = {},
                     int timeoutMs = 10000);

} // namespace kovra::test
