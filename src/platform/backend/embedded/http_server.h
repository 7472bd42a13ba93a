#pragma once
// A small HTTP/1.1 server on the loopback interface, on which the embedded
// backend serves its server functions and file downloads.
//
// Threading: the server, its connections and every handler run on the thread
// that created the server (the Qt event loop of that thread); an
// HttpResponder must be used on that thread too. Work that must not block the
// loop belongs on a worker, whose result comes back to this thread before the
// responder answers.
//
// What it understands: a request line in origin form, headers (names compared
// without case), bodies announced by Content-Length (at most 32 MiB, else 413),
// keep-alive and pipelined requests (answered in order). Anything malformed is
// answered 400 and the connection closed; it never crashes on garbage or on a
// truncated request, and a client that sends slowly blocks no one (it is
// answered 408 once its request takes longer than the request timeout).
//
// Any program of the computer, and any web page through a name that resolves
// to 127.0.0.1, can reach it, so it bounds what a caller may cost: only a
// Host naming the loopback with this server's port is served (else 421);
// the connections at once (503 beyond, at once), the bytes of the bodies
// being received or handled together (503 beyond), and each body (the
// route's limit, 413 beyond). A route may look at the head of a request (its
// caller, its length) and refuse it before a byte of its body is read. A
// connection reads no more than the request it is on needs.
#include "platform/backend/backend_error.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QJsonObject;
class QTcpServer;

namespace kovra::backend {

struct HttpRequest
{
    QByteArray method;  // as sent, e.g. "GET"
    QString path;       // percent-decoded, without the query
    QByteArray rawPath; // as sent, still percent-encoded, without the query
    QList<std::pair<QString, QString>> queryItems; // percent-decoded, in order
    QMap<QByteArray, QByteArray> headers;          // names in lower case
    QByteArray body;

    // Value of a header, whatever the case of the name; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // First value of a query item; empty when absent.
    QString queryItem(const QString &name) const;
    bool hasQueryItem(const QString &name) const;
};

struct HttpResponse
{
    int status = 200;
    // Content-Length and Connection are set by the server; any given here are dropped.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    HttpResponse &setHeader(const QByteArray &name, const QByteArray &value);
    static HttpResponse json(int status, const QJsonObject &object);
    static HttpResponse text(int status, const QString &text);
};

namespace detail {
class HttpConnection;
}

// The way a handler answers its request: at once, or later from a copy kept
// by the handler (the connection waits for it). Copies share one answer: the
// first respond() wins, later ones are ignored. When the client has gone
// away, responding does nothing. If every copy is dropped without an answer,
// the client gets a 500.
class HttpResponder
{
public:
    void respond(HttpResponse response) const;
    void respond(int status, const QByteArray &body = {},
                 const QByteArray &contentType = "text/plain; charset=utf-8") const;
    bool answered() const;
    bool clientConnected() const;

private:
    friend class detail::HttpConnection;
    struct State;
    explicit HttpResponder(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

using HttpHandler = std::function<void(const HttpRequest &, HttpResponder &)>;
// Looks at a request whose head is read (its body is still empty) and the
// length of the body to come; a response refuses the request there.
using HttpHeadCheck = std::function<std::optional<HttpResponse>(const HttpRequest &head, qint64 bodyLength)>;
// The form of the server's own refusals (413, 421, 503) with their French message.
using HttpRefusalForm = std::function<HttpResponse(int status, const QString &message)>;

struct HttpRouteOptions
{
    // The largest body the route takes; 0: the server's limit.
    qint64 maxBodyBytes = 0;
    HttpHeadCheck checkHead;
};

class HttpServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodySize = 32 * 1024 * 1024;
    static constexpr int kMaxHeadSize = 64 * 1024;
    static constexpr int kDefaultRequestTimeoutMs = 30000;
    static constexpr int kDefaultIdleTimeoutMs = 120000;

    struct Limits
    {
        int connections = 64;
        // Bodies being received or handled, all connections together.
        qint64 bodyBytesInFlight = 64 * 1024 * 1024;
    };

    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1; port 0 lets the system choose (see port()).
    Status listen(quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // Requests whose decoded path starts with pathPrefix go to handler. The
    // longest matching prefix wins; among its routes, the one of the request's
    // method, or a route registered with method "*". A path no route matches
    // is answered 404, a method no route of the prefix takes 405. Registering
    // the same method and prefix again replaces the handler.
    void route(const QByteArray &method, const QString &pathPrefix, HttpHandler handler,
               HttpRouteOptions options = {});

    void setLimits(Limits limits) { limits_ = limits; }
    const Limits &limits() const { return limits_; }
    // Plain French text when not set.
    void setRefusalForm(HttpRefusalForm form) { refusalForm_ = std::move(form); }
    // Whether a Host header value names this server: localhost, 127.0.0.1 or
    // [::1] with its port.
    bool hostAllowed(const QByteArray &host) const;
    qint64 bodyBytesInFlight() const { return bodyBytesInFlight_; }

    // Time a client has to send a whole request once it has begun (408 after).
    void setRequestTimeout(int ms) { requestTimeoutMs_ = ms; }
    int requestTimeout() const { return requestTimeoutMs_; }
    // Time a kept-alive connection may stay silent between requests.
    void setIdleTimeout(int ms) { idleTimeoutMs_ = ms; }
    int idleTimeout() const { return idleTimeoutMs_; }

    int connectionCount() const { return connectionCount_; }

private:
    friend class detail::HttpConnection;
    struct Route
    {
        QByteArray method;
        QString prefix;
        HttpHandler handler;
        HttpRouteOptions options;
    };
    void onNewConnection();
    // The route of a request; null when none takes it (404 or 405).
    const Route *match(const HttpRequest &request) const;
    void dispatch(const HttpRequest &request, HttpResponder &responder) const;
    HttpResponse refusal(int status, const QString &message) const;
    bool reserveBody(qint64 bytes);
    void releaseBody(qint64 bytes) { bodyBytesInFlight_ -= bytes; }

    QTcpServer *tcp_ = nullptr;
    QList<Route> routes_;
    int connectionCount_ = 0;
    int requestTimeoutMs_ = kDefaultRequestTimeoutMs;
    int idleTimeoutMs_ = kDefaultIdleTimeoutMs;
    Limits limits_;
    HttpRefusalForm refusalForm_;
    qint64 bodyBytesInFlight_ = 0;
};

// "OK", "Not Found"... for a status code; "Unknown" for others.
QByteArray httpReasonPhrase(int status);

} // namespace kovra::backend
