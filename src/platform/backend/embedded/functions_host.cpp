#include "platform/backend/embedded/functions_host.h"

#include "platform/backend/embedded/http_server.h"
#include "utils/log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace kovra::backend {

namespace {

const QString kTag = QStringLiteral("FONCTIONS");
const QString kInternalMessage = QStringLiteral("Erreur interne du serveur.");

struct CodeInfo
{
    const char *code;
    const char *wire;
    int http;
};

constexpr CodeInfo kCodes[] = {
    {code::Cancelled, "CANCELLED", 499},
    {code::Unknown, "UNKNOWN", 500},
    {code::InvalidArgument, "INVALID_ARGUMENT", 400},
    {code::DeadlineExceeded, "DEADLINE_EXCEEDED", 504},
    {code::NotFound, "NOT_FOUND", 404},
    {code::AlreadyExists, "ALREADY_EXISTS", 409},
    {code::PermissionDenied, "PERMISSION_DENIED", 403},
    {code::ResourceExhausted, "RESOURCE_EXHAUSTED", 429},
    {code::FailedPrecondition, "FAILED_PRECONDITION", 400},
    {code::Aborted, "ABORTED", 409},
    {code::OutOfRange, "OUT_OF_RANGE", 400},
    {code::Unimplemented, "UNIMPLEMENTED", 501},
    {code::Internal, "INTERNAL", 500},
    {code::Unavailable, "UNAVAILABLE", 503},
    {code::DataLoss, "DATA_LOSS", 500},
    {code::Unauthenticated, "UNAUTHENTICATED", 401},
};

const CodeInfo *findCode(const QString &c)
{
    for (const CodeInfo &info : kCodes)
        if (c == QLatin1String(info.code))
            return &info;
    return nullptr;
}

HttpResponse errorResponse(const QString &c, const QString &message)
{
    const CodeInfo *info = findCode(c);
    const bool known = info != nullptr;
    if (!known)
        info = findCode(QString::fromLatin1(code::Internal));
    QJsonObject error{{QStringLiteral("message"), known ? message : kInternalMessage},
                      {QStringLiteral("status"), QString::fromLatin1(info->wire)}};
    return HttpResponse::json(info->http, QJsonObject{{QStringLiteral("error"), error}});
}

HttpResponse successResponse(const QJsonValue &value)
{
    const QJsonValue result = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("result"), result}});
}

HttpResponse functionErrorResponse(const FunctionError &e, const QString &name)
{
    if (!FunctionsHost::isKnownCode(e.code()))
        log::failure(kTag, QStringLiteral("« %1 » a levé un code inconnu").arg(name), e.code());
    return errorResponse(e.code(), e.message());
}

HttpResponse internalErrorResponse(const QString &name, const char *what)
{
    if (what)
        log::failure(kTag, QStringLiteral("« %1 » a échoué").arg(name), QString::fromUtf8(what));
    else
        log::line(kTag, QStringLiteral("« %1 » a échoué sur une erreur inconnue").arg(name));
    return errorResponse(QString::fromLatin1(code::Internal), kInternalMessage);
}

// The handler, its context and its data live in this frame until it
// finishes. The body keeps to plain statements: building aggregates or
// initializer lists inside a coroutine body miscompiles with g++ 12
// (temporaries destroyed twice), so the answers are made by ordinary functions.
QCoro::Task<void> runCall(FunctionHandler handler, CallContext context, QJsonValue data, HttpResponder responder,
                          QString name)
{
    HttpResponse response;
    try {
        QJsonValue result = co_await handler(context, data);
        response = successResponse(result);
    } catch (const FunctionError &e) {
        response = functionErrorResponse(e, name);
    } catch (const std::exception &e) {
        response = internalErrorResponse(name, e.what());
    } catch (...) {
        response = internalErrorResponse(name, nullptr);
    }
    responder.respond(response);
}

bool isJsonContentType(const QByteArray &value)
{
    const QByteArray mime = value.split(';').first().trimmed().toLower();
    return mime == "application/json";
}

} // namespace

FunctionError::FunctionError(QString code, QString message)
    : code_(std::move(code)), message_(std::move(message)),
      what_((QLatin1Char('[') + code_ + QStringLiteral("] ") + message_).toUtf8())
{
}

FunctionsHost::FunctionsHost(HttpServer &server, TokenVerifier verifyToken, QObject *parent)
    : QObject(parent), server_(server), verifyToken_(std::move(verifyToken))
{
    QPointer<FunctionsHost> self(this);
    HttpRouteOptions options;
    options.checkHead = [self](const HttpRequest &head, qint64 bodyLength) -> std::optional<HttpResponse> {
        if (!self)
            return std::nullopt;
        return self->checkHead(head, bodyLength);
    };
    server_.route(
        "*", QStringLiteral("/"),
        [self](const HttpRequest &request, HttpResponder &responder) {
            if (!self) {
                responder.respond(errorResponse(QString::fromLatin1(code::Unavailable),
                                                QStringLiteral("Les fonctions serveur sont arrêtées.")));
                return;
            }
            self->handle(request, responder);
        },
        std::move(options));
    server_.setRefusalForm([](int status, const QString &message) {
        const char *c = status == 503 ? code::Unavailable
                        : status == 413 ? code::ResourceExhausted
                                        : code::InvalidArgument;
        HttpResponse r = errorResponse(QString::fromLatin1(c), message);
        r.status = status;
        return r;
    });
}

Result<CallContext> FunctionsHost::caller(const HttpRequest &request) const
{
    const QByteArray value = request.header("authorization");
    const QByteArray scheme = value.left(7);
    const QString token = QString::fromUtf8(value.mid(7).trimmed());
    if (scheme.compare("Bearer ", Qt::CaseInsensitive) != 0 || token.isEmpty() || !verifyToken_)
        return BackendError{ErrorDomain::Functions, QString::fromLatin1(code::Unauthenticated),
                            QStringLiteral("En-tête Authorization invalide.")};
    Result<CallContext> verified = verifyToken_(token);
    if (!verified.ok())
        return verified;
    CallContext context = verified.take();
    context.authenticated = true;
    context.rawToken = token;
    return context;
}

std::optional<HttpResponse> FunctionsHost::checkHead(const HttpRequest &head, qint64 bodyLength) const
{
    if (head.method != "POST")
        return std::nullopt;
    const QString name = head.path.mid(1);
    const auto it = functions_.constFind(name);
    if (head.hasHeader("authorization")) {
        Result<CallContext> verified = caller(head);
        if (!verified.ok()) {
            log::failure(kTag, QStringLiteral("appel de « %1 » refusé").arg(name), verified.error().message);
            return errorResponse(QString::fromLatin1(code::Unauthenticated),
                                 QStringLiteral("Jeton d'identité invalide ou expiré."));
        }
        return std::nullopt;
    }
    if (it != functions_.cend() && it->access == Access::SignedIn)
        return errorResponse(QString::fromLatin1(code::Unauthenticated),
                             QStringLiteral("Cette fonction exige un utilisateur connecté."));
    if (bodyLength > kMaxAnonymousBody) {
        HttpResponse r = errorResponse(QString::fromLatin1(code::ResourceExhausted),
                                       QStringLiteral("Corps de requête trop volumineux pour un appel sans connexion."));
        r.status = 413;
        return r;
    }
    return std::nullopt;
}

void FunctionsHost::registerFunction(const QString &name, FunctionHandler handler, Access access)
{
    functions_.insert(name, Entry{std::move(handler), access});
}

void FunctionsHost::unregisterFunction(const QString &name)
{
    functions_.remove(name);
}

bool FunctionsHost::isRegistered(const QString &name) const
{
    return functions_.contains(name);
}

QString FunctionsHost::baseUrl() const
{
    return server_.baseUrl();
}

int FunctionsHost::httpStatusFor(const QString &c)
{
    const CodeInfo *info = findCode(c);
    return info ? info->http : 500;
}

QString FunctionsHost::wireStatusFor(const QString &c)
{
    const CodeInfo *info = findCode(c);
    return QString::fromLatin1(info ? info->wire : "INTERNAL");
}

bool FunctionsHost::isKnownCode(const QString &c)
{
    return findCode(c) != nullptr;
}

void FunctionsHost::handle(const HttpRequest &request, HttpResponder &responder)
{
    const auto invalid = [&](const QString &message) {
        responder.respond(errorResponse(QString::fromLatin1(code::InvalidArgument), message));
    };

    if (request.method != "POST") {
        HttpResponse r = errorResponse(QString::fromLatin1(code::InvalidArgument),
                                       QStringLiteral("Seule la méthode POST est acceptée."));
        r.status = 405;
        r.setHeader("Allow", "POST");
        responder.respond(std::move(r));
        return;
    }

    const QString name = request.path.mid(1);
    if (name.isEmpty()) {
        responder.respond(errorResponse(QString::fromLatin1(code::NotFound),
                                        QStringLiteral("Nom de fonction serveur manquant.")));
        return;
    }
    const auto it = functions_.constFind(name);
    if (it == functions_.cend()) {
        responder.respond(errorResponse(
            QString::fromLatin1(code::Unavailable),
            QStringLiteral("La fonction serveur « %1 » n'est pas disponible sur ce serveur.").arg(name)));
        return;
    }

    if (request.hasHeader("content-type") && !isJsonContentType(request.header("content-type"))) {
        invalid(QStringLiteral("Le corps de la requête doit être du JSON (Content-Type: application/json)."));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        invalid(QStringLiteral("Le corps de la requête n'est pas un objet JSON valide."));
        return;
    }
    const QJsonObject body = doc.object();
    if (!body.contains(QStringLiteral("data"))) {
        invalid(QStringLiteral("Le corps de la requête doit contenir le champ « data »."));
        return;
    }

    CallContext context;
    if (request.hasHeader("authorization")) {
        Result<CallContext> verified = caller(request);
        if (!verified.ok()) {
            log::failure(kTag, QStringLiteral("appel de « %1 » refusé").arg(name), verified.error().message);
            responder.respond(errorResponse(QString::fromLatin1(code::Unauthenticated),
                                            QStringLiteral("Jeton d'identité invalide ou expiré.")));
            return;
        }
        context = verified.take();
    }
    if (it->access == Access::SignedIn && !context.authenticated) {
        responder.respond(errorResponse(QString::fromLatin1(code::Unauthenticated),
                                        QStringLiteral("Cette fonction exige un utilisateur connecté.")));
        return;
    }

    auto task = runCall(it->handler, std::move(context), body.value(QStringLiteral("data")), responder, name);
    Q_UNUSED(task); // runs to its end on its own; the responder carries the answer
}

} // namespace kovra::backend
