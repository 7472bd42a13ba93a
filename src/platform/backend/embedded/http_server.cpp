#include "platform/backend/embedded/http_server.h"

#include "utils/log.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace kovra::backend {

namespace {

const QString kTag = QStringLiteral("SERVEUR HTTP");

bool isTchar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isTchar(c))
            return false;
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// QByteArray::fromPercentEncoding accepts "%zz" silently; a malformed escape
// must be a 400, not a different path.
std::optional<QByteArray> percentDecode(const QByteArray &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != '%')
            continue;
        if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2]))
            return std::nullopt;
        i += 2;
    }
    return QByteArray::fromPercentEncoding(s);
}

// Bytes a request line may hold: visible ASCII and the two separating spaces.
bool isRequestLineByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7f;
}

bool isFieldValueByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return c == '\t' || (u >= 0x20 && u != 0x7f);
}

bool bodyAllowed(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

// What a connection holds of the socket's input at most, beyond the request
// it is reading: a client that sends faster than it is served is slowed
// down by TCP instead of filling the memory.
constexpr qint64 kSocketReadBuffer = 64 * 1024;

// The bytes of an answer; headRequest: the body is left out.
QByteArray serialise(const HttpResponse &response, bool close, bool http10, bool headRequest)
{
    const bool withBody = bodyAllowed(response.status);
    QByteArray out;
    out.reserve(256 + (withBody ? response.body.size() : 0));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + httpReasonPhrase(response.status) + "\r\n";
    bool hasType = false;
    for (const auto &[name, value] : response.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "content-length" || lower == "connection" || lower == "transfer-encoding")
            continue;
        // A line break in a header would let a handler forge the rest of the answer.
        if (!isToken(name) || value.contains('\r') || value.contains('\n'))
            continue;
        hasType = hasType || lower == "content-type";
        out += name + ": " + value + "\r\n";
    }
    if (withBody) {
        if (!hasType && !response.body.isEmpty())
            out += "Content-Type: application/octet-stream\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    if (close)
        out += "Connection: close\r\n";
    else if (http10)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    if (withBody && !headRequest)
        out += response.body;
    return out;
}

bool isLoopbackName(const QByteArray &name)
{
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
}

} // namespace

QByteArray httpReasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 421: return "Misdirected Request";
    case 429: return "Too Many Requests";
    case 499: return "Client Closed Request";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

// ---------------------------------------------------------------- request

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return headers.value(name.toLower());
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    return headers.contains(name.toLower());
}

QString HttpRequest::queryItem(const QString &name) const
{
    for (const auto &[key, value] : queryItems)
        if (key == name)
            return value;
    return {};
}

bool HttpRequest::hasQueryItem(const QString &name) const
{
    for (const auto &item : queryItems)
        if (item.first == name)
            return true;
    return false;
}

HttpResponse &HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return *this;
        }
    }
    headers.append({name, value});
    return *this;
}

HttpResponse HttpResponse::json(int status, const QJsonObject &object)
{
    HttpResponse r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    r.setHeader("Content-Type", "application/json; charset=utf-8");
    return r;
}

HttpResponse HttpResponse::text(int status, const QString &text)
{
    HttpResponse r;
    r.status = status;
    r.body = text.toUtf8();
    r.setHeader("Content-Type", "text/plain; charset=utf-8");
    return r;
}

// ---------------------------------------------------------------- connection

namespace detail {

class HttpConnection : public QObject
{
public:
    HttpConnection(QTcpSocket *socket, HttpServer *server);
    ~HttpConnection() override;

    // Sends the answer of the request numbered serial, if it is still awaited.
    void deliver(quint64 serial, const HttpResponse &response);
    bool awaiting(quint64 serial) const
    {
        return phase_ == Phase::Waiting && serial == serial_
               && socket_->state() == QAbstractSocket::ConnectedState;
    }

private:
    enum class Phase { Idle, Head, Body, Waiting, Closing };

    void onReadyRead();
    // Takes from the socket what the current request may still need.
    void pull();
    void process();
    void scheduleProcess();
    bool readHead();
    int parseHead(const QByteArray &head);
    void dispatch();
    void fail(int status, const QString &message);
    // Refuses the request in the server's form of refusals and closes.
    void refuse(int status, const QString &message);
    void refuse(const HttpResponse &response);
    // Whether the request may go on to its body.
    bool admit();
    void release();
    void write(const HttpResponse &response, bool close);
    void onTimeout();

    QTcpSocket *socket_;
    QPointer<HttpServer> server_;
    QTimer timer_;
    QByteArray buffer_;
    Phase phase_ = Phase::Idle;
    HttpRequest request_;
    qint64 bodyLength_ = 0;
    bool keepAlive_ = true;
    bool http10_ = false;
    bool expectContinue_ = false;
    quint64 serial_ = 0;
    bool inProcess_ = false;
    bool processScheduled_ = false;
    qint64 reserved_ = 0; // body bytes counted in the server's bodies in flight
};

} // namespace detail

struct HttpResponder::State
{
    QPointer<detail::HttpConnection> connection;
    quint64 serial = 0;
    bool answered = false;

    ~State()
    {
        // Every copy is gone and nobody answered: the client would wait forever.
        if (!answered && connection && connection->awaiting(serial)) {
            log::line(kTag, QStringLiteral("requête restée sans réponse, réponse 500"));
            connection->deliver(serial, HttpResponse::text(500, QStringLiteral("Aucune réponse du serveur.")));
        }
    }
};

void HttpResponder::respond(HttpResponse response) const
{
    if (!state_ || state_->answered)
        return;
    state_->answered = true;
    if (state_->connection)
        state_->connection->deliver(state_->serial, response);
}

void HttpResponder::respond(int status, const QByteArray &body, const QByteArray &contentType) const
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    if (!body.isEmpty())
        r.setHeader("Content-Type", contentType);
    respond(std::move(r));
}

bool HttpResponder::answered() const
{
    return state_ && state_->answered;
}

bool HttpResponder::clientConnected() const
{
    return state_ && state_->connection && state_->connection->awaiting(state_->serial);
}

namespace detail {

HttpConnection::HttpConnection(QTcpSocket *socket, HttpServer *server)
    : QObject(server), socket_(socket), server_(server)
{
    socket_->setParent(this);
    socket_->setReadBufferSize(kSocketReadBuffer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        phase_ = Phase::Closing;
        timer_.stop();
        deleteLater();
    });
    ++server->connectionCount_;
    timer_.start(server->idleTimeout());
    if (socket_->bytesAvailable() > 0)
        scheduleProcess();
}

HttpConnection::~HttpConnection()
{
    release();
    if (server_)
        --server_->connectionCount_;
}

void HttpConnection::release()
{
    if (server_ && reserved_ > 0)
        server_->releaseBody(reserved_);
    reserved_ = 0;
}

void HttpConnection::onReadyRead()
{
    if (phase_ == Phase::Closing) {
        socket_->readAll();
        return;
    }
    process();
}

void HttpConnection::pull()
{
    qint64 room = 0;
    switch (phase_) {
    case Phase::Idle:
    case Phase::Head:
        room = HttpServer::kMaxHeadSize + 4 - buffer_.size();
        break;
    case Phase::Body:
        room = bodyLength_ - buffer_.size();
        break;
    case Phase::Waiting:
    case Phase::Closing:
        break;
    }
    if (room <= 0)
        return;
    // Asking for one byte more than the socket's buffer holds makes it read
    // from the system again once its buffer was full.
    buffer_.append(socket_->read(std::min(room, socket_->bytesAvailable() + 1)));
}

void HttpConnection::scheduleProcess()
{
    if (processScheduled_)
        return;
    processScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            processScheduled_ = false;
            process();
        },
        Qt::QueuedConnection);
}

void HttpConnection::process()
{
    if (inProcess_ || !server_)
        return;
    inProcess_ = true;
    for (;;) {
        if (phase_ == Phase::Waiting || phase_ == Phase::Closing)
            break;
        pull();
        if (phase_ == Phase::Idle) {
            // Stray line breaks between requests are tolerated (RFC 9112, 2.2).
            qsizetype skip = 0;
            while (skip < buffer_.size() && (buffer_[skip] == '\r' || buffer_[skip] == '\n'))
                ++skip;
            buffer_.remove(0, skip);
            if (buffer_.isEmpty())
                break;
            phase_ = Phase::Head;
            timer_.start(server_->requestTimeout());
        }
        if (phase_ == Phase::Head && !readHead())
            break;
        if (phase_ == Phase::Body) {
            pull();
            if (buffer_.size() < bodyLength_)
                break;
            request_.body = buffer_.left(bodyLength_);
            buffer_.remove(0, bodyLength_);
            dispatch();
        }
    }
    inProcess_ = false;
}

// Returns whether the head is complete and valid (phase moves to Body).
bool HttpConnection::readHead()
{
    const qsizetype lineEnd = buffer_.indexOf("\r\n");
    qsizetype lineLength = lineEnd < 0 ? buffer_.size() : lineEnd;
    if (lineEnd < 0 && buffer_.endsWith('\r'))
        --lineLength; // the first half of a line break still on its way
    for (qsizetype i = 0; i < lineLength; ++i) {
        if (!isRequestLineByte(buffer_[i])) {
            fail(400, QStringLiteral("Ligne de requête invalide."));
            return false;
        }
    }
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0 || end > HttpServer::kMaxHeadSize) {
        if (buffer_.size() > HttpServer::kMaxHeadSize || end > HttpServer::kMaxHeadSize)
            fail(400, QStringLiteral("En-têtes trop longs."));
        return false;
    }
    const QByteArray head = buffer_.left(end);
    buffer_.remove(0, end + 4);
    const int status = parseHead(head);
    if (status == 413) {
        refuse(413, QStringLiteral("Corps de requête trop volumineux."));
        return false;
    }
    if (status != 0) {
        fail(status, status == 505 ? QStringLiteral("Version HTTP non prise en charge.")
                     : status == 501 ? QStringLiteral("Transfer-Encoding non pris en charge.")
                                     : QStringLiteral("Requête mal formée."));
        return false;
    }
    if (!admit())
        return false;
    phase_ = Phase::Body;
    if (expectContinue_ && bodyLength_ > buffer_.size())
        socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
    return true;
}

// Fills request_ from the head; 0 when acceptable, else the status to answer.
int HttpConnection::parseHead(const QByteArray &head)
{
    request_ = HttpRequest{};
    bodyLength_ = 0;
    expectContinue_ = false;

    const QList<QByteArray> lines = head.split('\n');
    QList<QByteArray> clean;
    clean.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        // Only CRLF separates lines; a lone LF inside the head is malformed.
        if (i + 1 < lines.size()) {
            if (!l.endsWith('\r'))
                return 400;
            l.chop(1);
        }
        if (l.contains('\r'))
            return 400;
        clean.append(l);
    }

    const QList<QByteArray> parts = clean.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || !parts[1].startsWith('/'))
        return 400;
    const QByteArray &version = parts[2];
    if (version == "HTTP/1.1")
        http10_ = false;
    else if (version == "HTTP/1.0")
        http10_ = true;
    else if (version.size() == 8 && version.startsWith("HTTP/") && isDigit(version[5])
             && version[6] == '.' && isDigit(version[7]))
        return 505;
    else
        return 400;
    request_.method = parts[0];

    const QByteArray &target = parts[1];
    const qsizetype q = target.indexOf('?');
    request_.rawPath = q < 0 ? target : target.left(q);
    const auto path = percentDecode(request_.rawPath);
    if (!path)
        return 400;
    request_.path = QString::fromUtf8(*path);
    if (q >= 0) {
        for (const QByteArray &item : target.mid(q + 1).split('&')) {
            if (item.isEmpty())
                continue;
            const qsizetype eq = item.indexOf('=');
            const auto key = percentDecode(eq < 0 ? item : item.left(eq));
            const auto value = percentDecode(eq < 0 ? QByteArray() : item.mid(eq + 1));
            if (!key || !value)
                return 400;
            request_.queryItems.append({QString::fromUtf8(*key), QString::fromUtf8(*value)});
        }
    }

    for (qsizetype i = 1; i < clean.size(); ++i) {
        const QByteArray &l = clean[i];
        if (l.isEmpty() || l[0] == ' ' || l[0] == '\t') // obsolete line folding
            return 400;
        const qsizetype colon = l.indexOf(':');
        if (colon <= 0)
            return 400;
        const QByteArray name = l.left(colon).toLower();
        if (!isToken(name))
            return 400;
        const QByteArray value = l.mid(colon + 1).trimmed();
        for (char c : value)
            if (!isFieldValueByte(c))
                return 400;
        auto it = request_.headers.find(name);
        if (it == request_.headers.end())
            request_.headers.insert(name, value);
        else if (name == "content-length" || name == "host") {
            // Two differing lengths is the classic request-smuggling shape.
            if (name == "host" || it.value() != value)
                return 400;
        } else {
            it.value() += ", " + value;
        }
    }

    if (!http10_ && !request_.headers.contains("host"))
        return 400;
    if (request_.headers.contains("transfer-encoding"))
        return 501;
    if (request_.headers.contains("content-length")) {
        const QByteArray cl = request_.headers.value("content-length");
        if (cl.isEmpty() || !std::all_of(cl.begin(), cl.end(), isDigit))
            return 400;
        if (cl.size() > 15) // beyond any limit, and beyond what toLongLong can hold
            return 413;
        bodyLength_ = cl.toLongLong();
        if (bodyLength_ > HttpServer::kMaxBodySize)
            return 413;
    }

    bool close = false;
    bool keep = false;
    for (const QByteArray &token : request_.headers.value("connection").split(',')) {
        const QByteArray t = token.trimmed().toLower();
        close = close || t == "close";
        keep = keep || t == "keep-alive";
    }
    keepAlive_ = !close && (!http10_ || keep);
    expectContinue_ = request_.headers.value("expect").toLower() == "100-continue";
    return 0;
}

bool HttpConnection::admit()
{
    // A page of a rebound name reaches 127.0.0.1 with its own name as Host.
    if (request_.hasHeader("host") && !server_->hostAllowed(request_.header("host"))) {
        refuse(421, QStringLiteral("Hôte non autorisé : ce serveur ne répond qu'à l'adresse locale de Kovra."));
        return false;
    }
    if (const HttpServer::Route *route = server_->match(request_)) {
        const qint64 limit = route->options.maxBodyBytes > 0 ? route->options.maxBodyBytes : HttpServer::kMaxBodySize;
        if (bodyLength_ > limit) {
            refuse(413, QStringLiteral("Corps de requête trop volumineux."));
            return false;
        }
        if (route->options.checkHead) {
            // A copy: the check may register routes.
            const HttpHeadCheck check = route->options.checkHead;
            if (std::optional<HttpResponse> refused = check(request_, bodyLength_)) {
                refuse(*refused);
                return false;
            }
        }
    }
    if (!server_->reserveBody(bodyLength_)) {
        refuse(503, QStringLiteral("Serveur local occupé : réessayez dans un instant."));
        return false;
    }
    reserved_ = bodyLength_;
    return true;
}

void HttpConnection::dispatch()
{
    phase_ = Phase::Waiting;
    timer_.stop();
    ++serial_;
    auto state = std::make_shared<HttpResponder::State>();
    state->connection = this;
    state->serial = serial_;
    HttpResponder responder(std::move(state));
    try {
        server_->dispatch(request_, responder);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("le traitement de %1 a échoué").arg(request_.path),
                     QString::fromUtf8(e.what()));
        responder.respond(HttpResponse::text(500, QStringLiteral("Erreur interne du serveur.")));
    } catch (...) {
        log::line(kTag, QStringLiteral("le traitement de %1 a échoué").arg(request_.path));
        responder.respond(HttpResponse::text(500, QStringLiteral("Erreur interne du serveur.")));
    }
}

void HttpConnection::deliver(quint64 serial, const HttpResponse &response)
{
    if (!awaiting(serial))
        return;
    release();
    write(response, !keepAlive_);
    if (!keepAlive_)
        return;
    phase_ = Phase::Idle;
    request_ = HttpRequest{};
    if (server_)
        timer_.start(server_->idleTimeout());
    if (!inProcess_ && (!buffer_.isEmpty() || socket_->bytesAvailable() > 0))
        scheduleProcess();
}

void HttpConnection::write(const HttpResponse &response, bool close)
{
    socket_->write(serialise(response, close, http10_, request_.method == "HEAD"));
    if (close) {
        phase_ = Phase::Closing;
        timer_.stop();
        socket_->disconnectFromHost();
    }
}

void HttpConnection::fail(int status, const QString &message)
{
    release();
    keepAlive_ = false;
    request_.method.clear();
    write(HttpResponse::text(status, message), true);
    buffer_.clear();
}

void HttpConnection::refuse(int status, const QString &message)
{
    refuse(server_ ? server_->refusal(status, message) : HttpResponse::text(status, message));
}

void HttpConnection::refuse(const HttpResponse &response)
{
    release();
    keepAlive_ = false;
    write(response, true);
    buffer_.clear();
}

void HttpConnection::onTimeout()
{
    switch (phase_) {
    case Phase::Idle:
        phase_ = Phase::Closing;
        socket_->disconnectFromHost();
        break;
    case Phase::Head:
    case Phase::Body:
        fail(408, QStringLiteral("Délai de la requête dépassé."));
        break;
    case Phase::Waiting:
    case Phase::Closing:
        break;
    }
}

} // namespace detail

// ---------------------------------------------------------------- server

HttpServer::HttpServer(QObject *parent) : QObject(parent), tcp_(new QTcpServer(this))
{
    connect(tcp_, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer()
{
    tcp_->close();
}

Status HttpServer::listen(quint16 port)
{
    if (tcp_->isListening())
        return Ok{};
    if (!tcp_->listen(QHostAddress::LocalHost, port)) {
        return BackendError{ErrorDomain::Functions, QString::fromLatin1(code::Unavailable),
                            QStringLiteral("Impossible d'écouter sur 127.0.0.1:%1 : %2")
                                .arg(port)
                                .arg(tcp_->errorString())};
    }
    log::line(kTag, QStringLiteral("à l'écoute sur %1").arg(baseUrl()));
    return Ok{};
}

void HttpServer::close()
{
    tcp_->close();
}

bool HttpServer::isListening() const
{
    return tcp_->isListening();
}

quint16 HttpServer::port() const
{
    return tcp_->serverPort();
}

QString HttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpServer::route(const QByteArray &method, const QString &pathPrefix, HttpHandler handler,
                       HttpRouteOptions options)
{
    for (Route &r : routes_) {
        if (r.method == method && r.prefix == pathPrefix) {
            r.handler = std::move(handler);
            r.options = std::move(options);
            return;
        }
    }
    routes_.append(Route{method, pathPrefix, std::move(handler), std::move(options)});
}

bool HttpServer::hostAllowed(const QByteArray &host) const
{
    const QByteArray value = host.trimmed().toLower();
    QByteArray name = value;
    QByteArray portText;
    if (value.startsWith('[')) {
        const qsizetype close = value.indexOf(']');
        if (close < 0)
            return false;
        name = value.left(close + 1);
        const QByteArray rest = value.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            portText = rest.mid(1);
        }
    } else if (const qsizetype colon = value.lastIndexOf(':'); colon >= 0) {
        name = value.left(colon);
        portText = value.mid(colon + 1);
    }
    if (!isLoopbackName(name))
        return false;
    if (portText.isEmpty())
        return port() == 80 && !value.endsWith(':');
    if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), isDigit))
        return false;
    return portText.toUInt() == port();
}

HttpResponse HttpServer::refusal(int status, const QString &message) const
{
    if (refusalForm_)
        return refusalForm_(status, message);
    return HttpResponse::text(status, message);
}

bool HttpServer::reserveBody(qint64 bytes)
{
    if (bytes <= 0)
        return true;
    if (bodyBytesInFlight_ + bytes > limits_.bodyBytesInFlight)
        return false;
    bodyBytesInFlight_ += bytes;
    return true;
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket *socket = tcp_->nextPendingConnection()) {
        if (connectionCount_ < limits_.connections) {
            new detail::HttpConnection(socket, this);
            continue;
        }
        // Answered at once and closed: nothing of the request is read.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        const HttpResponse busy =
            refusal(503, QStringLiteral("Serveur local occupé : trop de connexions, réessayez dans un instant."));
        socket->write(serialise(busy, true, false, false));
        socket->disconnectFromHost();
    }
}

const HttpServer::Route *HttpServer::match(const HttpRequest &request) const
{
    qsizetype best = -1;
    for (const Route &r : routes_)
        if (request.path.startsWith(r.prefix))
            best = std::max(best, r.prefix.size());
    if (best < 0)
        return nullptr;
    const Route *exact = nullptr;
    const Route *any = nullptr;
    for (const Route &r : routes_) {
        if (r.prefix.size() != best || !request.path.startsWith(r.prefix))
            continue;
        if (r.method == request.method && !exact)
            exact = &r;
        else if (r.method == "*" && !any)
            any = &r;
    }
    return exact ? exact : any;
}

void HttpServer::dispatch(const HttpRequest &request, HttpResponder &responder) const
{
    const Route *chosen = match(request);
    if (!chosen && std::none_of(routes_.begin(), routes_.end(),
                                [&](const Route &r) { return request.path.startsWith(r.prefix); })) {
        responder.respond(HttpResponse::text(404, QStringLiteral("Ressource introuvable.")));
        return;
    }
    if (!chosen) {
        qsizetype best = -1;
        for (const Route &r : routes_)
            if (request.path.startsWith(r.prefix))
                best = std::max(best, r.prefix.size());
        QByteArrayList allowed;
        for (const Route &r : routes_)
            if (r.prefix.size() == best && request.path.startsWith(r.prefix))
                allowed.append(r.method);
        HttpResponse r = HttpResponse::text(405, QStringLiteral("Méthode non autorisée."));
        r.setHeader("Allow", allowed.join(", "));
        responder.respond(std::move(r));
        return;
    }
    // A copy, so that a handler registering routes cannot pull the function out from under itself.
    const HttpHandler handler = chosen->handler;
    handler(request, responder);
}

} // namespace kovra::backend
