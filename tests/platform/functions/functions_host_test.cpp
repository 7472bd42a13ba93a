#include "platform/backend/embedded/functions_host.h"
#include "platform/backend/embedded/http_server.h"

#include "platform/http/http_test_client.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcorotimer.h>
#include <stdexcept>

namespace {

using kovra::backend::BackendError;
using kovra::backend::CallContext;
using kovra::backend::ErrorDomain;
using kovra::backend::FunctionError;
using kovra::backend::FunctionsHost;
using kovra::backend::HttpServer;
using kovra::backend::Result;
using kovra::test::netRequest;
using kovra::test::NetResult;

// Stands in for the sign-in service: two fixed tokens.
Result<CallContext> fakeVerify(const QString &token)
{
    if (token == QLatin1String("jeton-alice"))
        return CallContext{"alice", {{"tenantId", "t1"}, {"role", "tenant_admin"}}, true, {}};
    if (token == QLatin1String("jeton-bob"))
        return CallContext{"bob", {{"tenantId", "t2"}}, true, {}};
    return BackendError{ErrorDomain::Auth, "invalid-id-token", "jeton refusé"};
}

// Built outside the coroutines: g++ 12 mishandles initializer lists in a coroutine body.
QJsonValue describe(const CallContext &ctx, const QJsonValue &data)
{
    return QJsonObject{{"uid", ctx.uid},
                       {"authenticated", ctx.authenticated},
                       {"tenantId", ctx.claims.value("tenantId").toString()},
                       {"tokenSeen", !ctx.rawToken.isEmpty()},
                       {"data", data}};
}

[[noreturn]] void failWithCodeOf(const QJsonValue &data)
{
    throw FunctionError(data.toObject()["code"].toString(), "Message pour l'utilisateur.");
}

[[noreturn]] void crash()
{
    throw std::runtime_error("secret interne /var/db");
}

QCoro::Task<> sleepMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

class FunctionsHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(0).ok());
        host.registerFunction("echo", [](const CallContext &ctx, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            QJsonValue v = describe(ctx, data);
            co_return v;
        });
        host.registerFunction(
            "public",
            [](const CallContext &ctx, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                QJsonValue v = describe(ctx, data);
                co_return v;
            },
            FunctionsHost::Access::Anonymous);
        host.registerFunction("fail", [](const CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            failWithCodeOf(data);
            co_return QJsonValue();
        });
        host.registerFunction("crash", [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            crash();
            co_return QJsonValue();
        });
        host.registerFunction("crashEarly", [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw std::logic_error("avant la première suspension");
        });
        host.registerFunction("nothing", [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            co_return QJsonValue();
        });
        host.registerFunction("slow", [](const CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            // The lambda has no captures; data must stay valid across the wait.
            const int ms = data.toObject()["ms"].toInt();
            co_await sleepMs(ms);
            QJsonValue v = data.toObject()["value"];
            co_return v;
        });
        nam = kovra::test::directManager();
    }

    QByteArray hostLine() const { return "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n"; }

    NetResult call(const QString &name, const QByteArray &body, const QByteArray &token = {},
                   const QByteArray &method = "POST", QByteArray contentType = "application/json")
    {
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!contentType.isEmpty())
            headers.append({"Content-Type", contentType});
        if (!token.isEmpty())
            headers.append({"Authorization", token});
        return netRequest(*nam, method, QUrl(host.baseUrl() + "/" + name), body, headers);
    }

    HttpServer server;
    FunctionsHost host{server, fakeVerify};
    std::unique_ptr<QNetworkAccessManager> nam;
};

TEST_F(FunctionsHostTest, SignedInCallGetsResultWithCallerIdentity)
{
    const auto r = call("echo", R"({"data": {"a": [1, "deux", null]}})", "Bearer jeton-alice");
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_TRUE(r.headers.value("content-type").startsWith("application/json"));
    const QJsonObject result = r.json()["result"].toObject();
    EXPECT_EQ(result["uid"].toString(), "alice");
    EXPECT_TRUE(result["authenticated"].toBool());
    EXPECT_EQ(result["tenantId"].toString(), "t1");
    EXPECT_TRUE(result["tokenSeen"].toBool());
    EXPECT_EQ(result["data"], QJsonObject({{"a", QJsonArray{1, "deux", QJsonValue()}}}));
    EXPECT_FALSE(r.json().contains("error"));
}

TEST_F(FunctionsHostTest, BaseUrlIsTheLoopbackServer)
{
    EXPECT_EQ(host.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
}

struct WireCase
{
    const char *name;
    QString function;
    QByteArray body;
    QByteArray authorization;
    QByteArray method;
    QByteArray contentType;
    int httpStatus;
    QString wireStatus; // empty: a success
};

TEST_F(FunctionsHostTest, RequestsAreAnsweredAsTheWireFormSays)
{
    const WireCase cases[] = {
        {"any JSON as data", "echo", R"({"data": 3.5})", "Bearer jeton-bob", "POST", "application/json", 200, {}},
        {"null data", "echo", R"({"data": null})", "Bearer jeton-bob", "POST", "application/json; charset=utf-8", 200, {}},
        {"extra keys are ignored", "echo", R"({"data": 1, "x": 2})", "bearer jeton-bob", "POST", "application/json", 200, {}},
        {"anonymous call of an open function", "public", R"({"data": {}})", {}, "POST", "application/json", 200, {}},
        {"signed-in call of an open function", "public", R"({"data": {}})", "Bearer jeton-alice", "POST", "application/json", 200, {}},
        {"no content type", "echo", R"({"data": 1})", "Bearer jeton-bob", "POST", {}, 200, {}},
        {"anonymous call of a signed-in function", "echo", R"({"data": 1})", {}, "POST", "application/json", 401, "UNAUTHENTICATED"},
        {"unknown token", "echo", R"({"data": 1})", "Bearer jeton-inconnu", "POST", "application/json", 401, "UNAUTHENTICATED"},
        {"unknown token on an open function", "public", R"({"data": 1})", "Bearer faux", "POST", "application/json", 401, "UNAUTHENTICATED"},
        {"not a bearer token", "echo", R"({"data": 1})", "Basic YWxpY2U6eA==", "POST", "application/json", 401, "UNAUTHENTICATED"},
        {"empty bearer", "echo", R"({"data": 1})", "Bearer ", "POST", "application/json", 401, "UNAUTHENTICATED"},
        {"body not JSON", "echo", "data=1", "Bearer jeton-bob", "POST", "application/json", 400, "INVALID_ARGUMENT"},
        {"empty body", "echo", "", "Bearer jeton-bob", "POST", "application/json", 400, "INVALID_ARGUMENT"},
        {"JSON array body", "echo", "[1,2]", "Bearer jeton-bob", "POST", "application/json", 400, "INVALID_ARGUMENT"},
        {"no data key", "echo", R"({"donnees": 1})", "Bearer jeton-bob", "POST", "application/json", 400, "INVALID_ARGUMENT"},
        {"not JSON content type", "echo", R"({"data": 1})", "Bearer jeton-bob", "POST", "text/plain", 400, "INVALID_ARGUMENT"},
        {"GET", "echo", {}, "Bearer jeton-bob", "GET", {}, 405, "INVALID_ARGUMENT"},
        {"PUT", "echo", R"({"data": 1})", "Bearer jeton-bob", "PUT", "application/json", 405, "INVALID_ARGUMENT"},
        {"unregistered name", "inconnue", R"({"data": 1})", "Bearer jeton-bob", "POST", "application/json", 503, "UNAVAILABLE"},
        {"no name", "", R"({"data": 1})", "Bearer jeton-bob", "POST", "application/json", 404, "NOT_FOUND"},
        {"handler throws", "crash", R"({"data": 1})", "Bearer jeton-bob", "POST", "application/json", 500, "INTERNAL"},
        {"handler throws before its first wait", "crashEarly", R"({"data": 1})", "Bearer jeton-bob", "POST", "application/json", 500, "INTERNAL"},
    };
    for (const WireCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = call(c.function, c.body, c.authorization, c.method, c.contentType);
        EXPECT_EQ(r.status, c.httpStatus) << r.body.constData();
        const QJsonObject o = r.json();
        if (c.wireStatus.isEmpty()) {
            EXPECT_TRUE(o.contains("result"));
            EXPECT_FALSE(o.contains("error"));
        } else {
            EXPECT_FALSE(o.contains("result"));
            EXPECT_EQ(o["error"].toObject()["status"].toString(), c.wireStatus);
            EXPECT_FALSE(o["error"].toObject()["message"].toString().isEmpty());
        }
    }
}

TEST_F(FunctionsHostTest, UnregisteredNameAsksCallersToQueueTheirWork)
{
    const auto r = call("envoyerFacture", R"({"data": {"id": 1}})", "Bearer jeton-alice");
    EXPECT_EQ(r.status, 503);
    const QJsonObject error = r.json()["error"].toObject();
    EXPECT_EQ(error["status"].toString(), "UNAVAILABLE");
    EXPECT_EQ(error["message"].toString(),
              QStringLiteral("La fonction serveur « envoyerFacture » n'est pas disponible sur ce serveur."));

    host.registerFunction("envoyerFacture", [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
        co_return QJsonValue(true);
    });
    EXPECT_EQ(call("envoyerFacture", R"({"data": {"id": 1}})", "Bearer jeton-alice").status, 200);
    host.unregisterFunction("envoyerFacture");
    EXPECT_EQ(call("envoyerFacture", R"({"data": {"id": 1}})", "Bearer jeton-alice").status, 503);
}

TEST_F(FunctionsHostTest, ThrownFunctionErrorsMapToTheirStatus)
{
    struct Case
    {
        const char *code;
        int http;
        const char *wire;
    };
    const Case cases[] = {
        {"invalid-argument", 400, "INVALID_ARGUMENT"}, {"failed-precondition", 400, "FAILED_PRECONDITION"},
        {"out-of-range", 400, "OUT_OF_RANGE"},         {"unauthenticated", 401, "UNAUTHENTICATED"},
        {"permission-denied", 403, "PERMISSION_DENIED"}, {"not-found", 404, "NOT_FOUND"},
        {"already-exists", 409, "ALREADY_EXISTS"},     {"aborted", 409, "ABORTED"},
        {"resource-exhausted", 429, "RESOURCE_EXHAUSTED"}, {"cancelled", 499, "CANCELLED"},
        {"unimplemented", 501, "UNIMPLEMENTED"},       {"unavailable", 503, "UNAVAILABLE"},
        {"deadline-exceeded", 504, "DEADLINE_EXCEEDED"}, {"internal", 500, "INTERNAL"},
        {"unknown", 500, "UNKNOWN"},                   {"data-loss", 500, "DATA_LOSS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FunctionsHost::httpStatusFor(c.code), c.http);
        EXPECT_EQ(FunctionsHost::wireStatusFor(c.code), c.wire);
        const QByteArray body = QJsonDocument(QJsonObject{{"data", QJsonObject{{"code", c.code}}}}).toJson();
        const auto r = call("fail", body, "Bearer jeton-alice");
        EXPECT_EQ(r.status, c.http);
        const QJsonObject error = r.json()["error"].toObject();
        EXPECT_EQ(error["status"].toString(), c.wire);
        EXPECT_EQ(error["message"].toString(), QStringLiteral("Message pour l'utilisateur."));
    }

    // A code outside the list is not passed through: it is an internal error.
    const auto r = call("fail", R"({"data": {"code": "bizarre"}})", "Bearer jeton-alice");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.json()["error"].toObject()["status"].toString(), "INTERNAL");
    EXPECT_EQ(r.json()["error"].toObject()["message"].toString(), QStringLiteral("Erreur interne du serveur."));
}

TEST_F(FunctionsHostTest, OtherExceptionsNeverLeakTheirText)
{
    const auto r = call("crash", R"({"data": 1})", "Bearer jeton-alice");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.json()["error"].toObject()["message"].toString(), QStringLiteral("Erreur interne du serveur."));
    EXPECT_FALSE(r.body.contains("secret"));
    EXPECT_FALSE(r.body.contains("/var/db"));
}

TEST_F(FunctionsHostTest, UndefinedResultIsSentAsNull)
{
    const auto r = call("nothing", R"({"data": 1})", "Bearer jeton-alice");
    ASSERT_EQ(r.status, 200);
    ASSERT_TRUE(r.json().contains("result"));
    EXPECT_TRUE(r.json()["result"].isNull());
}

TEST_F(FunctionsHostTest, SlowHandlersRunSideBySide)
{
    QList<QNetworkReply *> replies;
    for (int i = 0; i < 3; ++i) {
        QNetworkRequest request(QUrl(host.baseUrl() + "/slow"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer jeton-alice");
        const int ms = 300 - i * 100; // the last asked answers first
        replies.append(nam->post(request, QJsonDocument(QJsonObject{{"data", QJsonObject{{"ms", ms}, {"value", i}}}})
                                              .toJson()));
    }
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(kovra::test::waitUntil([&] {
        return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); });
    }));
    EXPECT_LT(clock.elapsed(), 550) << "the calls must not wait for one another";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QJsonDocument::fromJson(replies[i]->readAll()).object()["result"].toInt(), i);
        replies[i]->deleteLater();
    }
}

TEST_F(FunctionsHostTest, GarbageOnTheSocketIsRefusedAndCallsGoOn)
{
    const QByteArray cases[] = {
        QByteArray("\x00\xff\x13garbage", 10),
        "POST /echo HTTP/1.1\r\n" + hostLine() + "Content-Length: 999999999999\r\n\r\n",
        "POST /echo HTTP/1.1\r\n" + hostLine() + "Content-Length: 9\r\nAuthorization: Bearer jeton-alice\r\n\r\n{\"data\":1",
    };
    const int expected[] = {400, 413, 400};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        kovra::test::RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(cases[i]);
        const auto r = client.next();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, expected[i]);
    }
    EXPECT_EQ(call("echo", R"({"data": 2})", "Bearer jeton-bob").status, 200);
}

TEST_F(FunctionsHostTest, TheCallerIsCheckedBeforeALargeBodyIsRead)
{
    struct Case
    {
        const char *name;
        QByteArray head;
        int status;
        QString wireStatus;
    };
    const Case cases[] = {
        {"bad token", "POST /echo HTTP/1.1\r\nAuthorization: Bearer faux\r\nContent-Length: 30000000\r\n", 401,
         "UNAUTHENTICATED"},
        {"no token for a signed-in function", "POST /echo HTTP/1.1\r\nContent-Length: 30000000\r\n", 401,
         "UNAUTHENTICATED"},
        {"anonymous and large", "POST /public HTTP/1.1\r\nContent-Length: 70000\r\n", 413, "RESOURCE_EXHAUSTED"},
        {"anonymous to an unknown name", "POST /inconnue HTTP/1.1\r\nContent-Length: 30000000\r\n", 413,
         "RESOURCE_EXHAUSTED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kovra::test::RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(c.head + hostLine() + "Content-Type: application/json\r\n\r\n");
        const auto r = client.next();
        ASSERT_TRUE(r.has_value()) << "answered before the body";
        EXPECT_EQ(r->status, c.status);
        const QJsonObject error = QJsonDocument::fromJson(r->body).object()["error"].toObject();
        EXPECT_EQ(error["status"].toString(), c.wireStatus);
        EXPECT_FALSE(error["message"].toString().isEmpty());
        EXPECT_EQ(server.bodyBytesInFlight(), 0);
    }
    EXPECT_EQ(call("public", R"({"data": "petit"})").status, 200);
    EXPECT_EQ(call("echo", "{\"data\": \"" + QByteArray(200000, 'x') + "\"}", "Bearer jeton-alice").status, 200);
}

TEST_F(FunctionsHostTest, TheServersOwnRefusalsSpeakTheWireForm)
{
    server.setLimits({1, HttpServer::Limits{}.bodyBytesInFlight});
    kovra::test::RawClient holder(server.port());
    ASSERT_TRUE(holder.connected());
    ASSERT_TRUE(kovra::test::waitUntil([&] { return server.connectionCount() == 1; }));
    kovra::test::RawClient refused(server.port());
    refused.connected(500); // it may be closed already by the time it is looked at
    const auto r = refused.next();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 503);
    const QJsonObject error = QJsonDocument::fromJson(r->body).object()["error"].toObject();
    EXPECT_EQ(error["status"].toString(), "UNAVAILABLE");
    EXPECT_TRUE(error["message"].toString().contains(QStringLiteral("occupé")));
}

} // namespace
