#pragma once
// The host of server functions on the loopback HTTP server, speaking the wire
// form of the hosted server-function client:
//
//   POST /<name>   Content-Type: application/json
//   Authorization: Bearer <identity token>      (absent for an anonymous call)
//   {"data": <any JSON>}
//
// answered 200 {"result": <JSON>} or, on failure, with the HTTP status of the
// error and {"error": {"message": "...", "status": "PERMISSION_DENIED"}}.
//
// A name no handler is registered for is answered 503 UNAVAILABLE, so that
// callers keep their work queued until a server that has it answers.
//
// The caller is checked on the head of the request, before its body is read:
// a bad token, or no token for a function that needs one, is refused there,
// and a call without a token may not send more than kMaxAnonymousBody bytes.
#include "platform/backend/call_context.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace kovra::backend {

class HttpServer;
class HttpResponder;
struct HttpRequest;
struct HttpResponse;

// Thrown by a handler to fail with a given status, e.g.
// FunctionError("permission-denied", "Droits insuffisants."). The message goes
// to the caller as is; an unknown code is answered as INTERNAL.
class FunctionError : public std::exception
{
public:
    FunctionError(QString code, QString message);
    const QString &code() const { return code_; }
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString code_;
    QString message_;
    QByteArray what_;
};

// Handlers are coroutines. The context and the data are kept alive by the host
// until the handler's task finishes, and so is the handler object itself (a
// lambda's captures may be used after a co_await).
using FunctionHandler = std::function<QCoro::Task<QJsonValue>(const CallContext &, const QJsonValue &data)>;

class FunctionsHost : public QObject
{
    Q_OBJECT
public:
    enum class Access { SignedIn, Anonymous };

    static constexpr qint64 kMaxAnonymousBody = 64 * 1024;

    // Takes every path of the server (route "*" "/"); other services sharing
    // the server register longer prefixes. The verifier checks bearer tokens.
    FunctionsHost(HttpServer &server, TokenVerifier verifyToken, QObject *parent = nullptr);

    // Replaces any handler of the same name.
    void registerFunction(const QString &name, FunctionHandler handler, Access access = Access::SignedIn);
    void unregisterFunction(const QString &name);
    bool isRegistered(const QString &name) const;

    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // "permission-denied" -> 403; an unknown code gives 500.
    static int httpStatusFor(const QString &code);
    // "permission-denied" -> "PERMISSION_DENIED"; an unknown code gives "INTERNAL".
    static QString wireStatusFor(const QString &code);
    static bool isKnownCode(const QString &code);

private:
    struct Entry
    {
        FunctionHandler handler;
        Access access = Access::SignedIn;
    };
    void handle(const HttpRequest &request, HttpResponder &responder);
    std::optional<HttpResponse> checkHead(const HttpRequest &head, qint64 bodyLength) const;
    // The verified caller of a request with an Authorization header.
    Result<CallContext> caller(const HttpRequest &request) const;

    HttpServer &server_;
    TokenVerifier verifyToken_;
    QHash<QString, Entry> functions_;
};

} // namespace kovra::backend
