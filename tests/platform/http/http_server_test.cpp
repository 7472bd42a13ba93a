#include "platform/backend/embedded/http_server.h"

#include "platform/http/http_test_client.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using kovra::backend::HttpRequest;
using kovra::backend::HttpResponder;
using kovra::backend::HttpResponse;
using kovra::backend::HttpRouteOptions;
using kovra::backend::HttpServer;
using kovra::test::netRequest;
using kovra::test::RawClient;
using kovra::test::waitUntil;

QJsonObject describe(const HttpRequest &r)
{
    QJsonArray query;
    for (const auto &[k, v] : r.queryItems)
        query.append(QJsonArray{k, v});
    return QJsonObject{{"method", QString::fromLatin1(r.method)},
                       {"path", r.path},
                       {"rawPath", QString::fromLatin1(r.rawPath)},
                       {"query", query},
                       {"testHeader", QString::fromUtf8(r.header("X-TEST-HEADER"))},
                       {"bodySize", r.body.size()},
                       {"bodyHead", QString::fromUtf8(r.body.left(16))}};
}

class HttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.route("*", "/echo", [](const HttpRequest &r, HttpResponder &out) {
            out.respond(HttpResponse::json(200, describe(r)));
        });
        server.route("GET", "/async", [this](const HttpRequest &, HttpResponder &out) { pending.append(out); });
        server.route("GET", "/throw", [](const HttpRequest &, HttpResponder &) {
            throw std::runtime_error("boom");
        });
        server.route("GET", "/drop", [](const HttpRequest &, HttpResponder &) {});
        server.route("GET", "/a", [](const HttpRequest &, HttpResponder &out) { out.respond(200, "a"); });
        server.route("POST", "/a/b", [](const HttpRequest &, HttpResponder &out) { out.respond(200, "ab"); });
        ASSERT_TRUE(server.listen(0).ok());
        ASSERT_NE(server.port(), 0);
        nam = kovra::test::directManager();
    }

    QUrl url(const QString &pathAndQuery) const { return QUrl(server.baseUrl() + pathAndQuery); }
    QByteArray hostLine() const { return "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n"; }

    HttpServer server;
    QList<HttpResponder> pending;
    std::unique_ptr<QNetworkAccessManager> nam;
};

TEST_F(HttpServerTest, BaseUrlNamesTheLoopbackPortChosenBySystem)
{
    EXPECT_EQ(server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    HttpServer other;
    ASSERT_TRUE(other.listen(0).ok());
    EXPECT_NE(other.port(), server.port());
}

TEST_F(HttpServerTest, RequestPartsReachTheHandlerDecoded)
{
    const auto r = netRequest(*nam, "GET", QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(server.port())
                                                             + "/echo/d%C3%A9j%C3%A0%20vu%2Fx?x=1&y=a%26b&flag&z=%C3%A9t%C3%A9"),
                              {}, {{"X-Test-Header", "valeur"}});
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QJsonObject o = r.json();
    EXPECT_EQ(o["method"].toString(), "GET");
    EXPECT_EQ(o["path"].toString(), QStringLiteral("/echo/déjà vu/x"));
    EXPECT_EQ(o["rawPath"].toString(), "/echo/d%C3%A9j%C3%A0%20vu%2Fx");
    EXPECT_EQ(o["testHeader"].toString(), "valeur");
    const QJsonArray q = o["query"].toArray();
    ASSERT_EQ(q.size(), 4);
    EXPECT_EQ(q[0], QJsonArray({"x", "1"}));
    EXPECT_EQ(q[1], QJsonArray({"y", "a&b"}));
    EXPECT_EQ(q[2], QJsonArray({"flag", ""}));
    EXPECT_EQ(q[3], QJsonArray({"z", QStringLiteral("été")}));
}

TEST_F(HttpServerTest, BodyUpToTheLimitIsReadWhole)
{
    QByteArray body(HttpServer::kMaxBodySize, 'k');
    body.replace(0, 5, "debut");
    const auto r = netRequest(*nam, "POST", url("/echo"), body, {{"Content-Type", "application/octet-stream"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json()["bodySize"].toInteger(), HttpServer::kMaxBodySize);
    EXPECT_EQ(r.json()["bodyHead"].toString(), "debutkkkkkkkkkkk");
}

struct MalformedCase
{
    const char *name;
    QByteArray bytes;
    int status;
};

TEST_F(HttpServerTest, MalformedRequestsAreRefusedAndTheServerKeepsServing)
{
    const QByteArray host = hostLine();
    const MalformedCase cases[] = {
        {"binary garbage", QByteArray("\x00\x01\xff\xfe\x80 garbage\r\n\r\n", 17), 400},
        {"garbage without line end", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 400},
        {"two words", "GET /\r\n" + host + "\r\n", 400},
        {"absolute target", "GET http://x/ HTTP/1.1\r\n" + host + "\r\n", 400},
        {"bad escape", "GET /echo%zz HTTP/1.1\r\n" + host + "\r\n", 400},
        {"truncated escape", "GET /echo%4 HTTP/1.1\r\n" + host + "\r\n", 400},
        {"bad method", "G(ET /echo HTTP/1.1\r\n" + host + "\r\n", 400},
        {"other protocol", "GET /echo FTP/1.1\r\n" + host + "\r\n", 400},
        {"unsupported version", "GET /echo HTTP/2.0\r\n" + host + "\r\n", 505},
        {"missing host", "GET /echo HTTP/1.1\r\n\r\n", 400},
        {"two hosts", "GET /echo HTTP/1.1\r\n" + host + host + "\r\n", 400},
        {"header without colon", "GET /echo HTTP/1.1\r\n" + host + "Nonsense\r\n\r\n", 400},
        {"space before colon", "GET /echo HTTP/1.1\r\n" + host + "X-A : b\r\n\r\n", 400},
        {"folded header", "GET /echo HTTP/1.1\r\n" + host + "X-A: b\r\n c\r\n\r\n", 400},
        {"lone line feed", "GET /echo HTTP/1.1\n" + host + "\r\n", 400},
        {"control byte in value", "GET /echo HTTP/1.1\r\n" + host + "X-A: a\x01z\r\n\r\n", 400},
        {"letters in length", "POST /echo HTTP/1.1\r\n" + host + "Content-Length: 12abc\r\n\r\n", 400},
        {"negative length", "POST /echo HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n", 400},
        {"conflicting lengths", "POST /echo HTTP/1.1\r\n" + host + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        {"huge length", "POST /echo HTTP/1.1\r\n" + host + "Content-Length: 99999999999999999999999\r\n\r\n", 413},
        {"one byte over the limit", "POST /echo HTTP/1.1\r\n" + host + "Content-Length: 33554433\r\n\r\n", 413},
        {"chunked body", "POST /echo HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        {"endless head", "GET /echo HTTP/1.1\r\n" + host + "X-Big: " + QByteArray(70 * 1024, 'a'), 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(c.bytes);
        const auto response = client.next();
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->headers.value("connection"), "close");
        EXPECT_TRUE(client.waitClosed());
    }
    const auto ok = netRequest(*nam, "GET", url("/echo"));
    EXPECT_EQ(ok.status, 200);
}

TEST_F(HttpServerTest, SlowAndTruncatedClientsBlockNobodyAndTimeOut)
{
    server.setRequestTimeout(300);
    server.setIdleTimeout(300);

    RawClient slowHead(server.port());
    RawClient slowBody(server.port());
    RawClient silent(server.port());
    ASSERT_TRUE(slowHead.connected() && slowBody.connected() && silent.connected());
    slowHead.send("GET /echo HTT");
    slowBody.send("POST /echo HTTP/1.1\r\n" + hostLine() + "Content-Length: 100\r\n\r\nabc");
    {
        RawClient gone(server.port());
        ASSERT_TRUE(gone.connected());
        gone.send("GET /echo HTTP/1.1\r\n" + hostLine() + "X-Half");
        kovra::test::pumpEvents(20);
        gone.abort();
    }

    // Served while the others hang on.
    RawClient good(server.port());
    ASSERT_TRUE(good.connected());
    good.send("GET /echo HTTP/1.1\r\n" + hostLine() + "Connection: close\r\n\r\n");
    const auto served = good.next(1000);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->status, 200);
    EXPECT_TRUE(slowHead.pending().isEmpty());

    for (RawClient *c : {&slowHead, &slowBody}) {
        const auto timedOut = c->next(3000);
        ASSERT_TRUE(timedOut.has_value());
        EXPECT_EQ(timedOut->status, 408);
        EXPECT_TRUE(c->waitClosed());
    }
    EXPECT_TRUE(silent.waitClosed());
    EXPECT_TRUE(silent.pending().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrderEvenWhenTheFirstAnswersLate)
{
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("GET /async HTTP/1.1\r\n" + hostLine() + "\r\nGET /echo?n=2 HTTP/1.1\r\n" + hostLine() + "\r\n");
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 1; }));
    EXPECT_FALSE(client.next(150).has_value()) << "the second answer must not overtake the first";

    EXPECT_TRUE(pending[0].clientConnected());
    pending[0].respond(202, "plus tard");
    pending[0].respond(500, "ignoré"); // only the first answer counts
    const auto first = client.next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->status, 202);
    EXPECT_EQ(first->body, "plus tard");
    const auto second = client.next();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(second->body).object()["query"].toArray()[0], QJsonArray({"n", "2"}));

    // Still open: a third request on the same connection, asking to close it.
    client.send("GET /echo HTTP/1.1\r\n" + hostLine() + "Connection: close\r\n\r\n");
    const auto third = client.next();
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->status, 200);
    EXPECT_TRUE(client.waitClosed());
}

TEST_F(HttpServerTest, AnsweringAfterTheClientLeftDoesNothing)
{
    {
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send("GET /async HTTP/1.1\r\n" + hostLine() + "\r\n");
        ASSERT_TRUE(waitUntil([&] { return pending.size() == 1; }));
        client.abort();
    }
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
    EXPECT_FALSE(pending[0].clientConnected());
    pending[0].respond(200, "trop tard");
    EXPECT_TRUE(pending[0].answered());
    pending.clear();
    EXPECT_EQ(netRequest(*nam, "GET", url("/echo")).status, 200);
}

TEST_F(HttpServerTest, FailingOrSilentHandlersGive500AndTheServerLives)
{
    for (const char *path : {"/throw", "/drop"}) {
        SCOPED_TRACE(path);
        const auto r = netRequest(*nam, "GET", url(QString::fromLatin1(path)));
        EXPECT_EQ(r.status, 500);
        EXPECT_FALSE(r.body.contains("boom"));
    }
    EXPECT_EQ(netRequest(*nam, "GET", url("/echo")).status, 200);
}

TEST_F(HttpServerTest, RoutesByLongestPrefixThenMethod)
{
    struct Case
    {
        QByteArray method;
        QString path;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"GET", "/a", 200, "a"},
        {"GET", "/a/x", 200, "a"},
        {"POST", "/a/b/c", 200, "ab"},
        {"GET", "/a/b/c", 405, {}},
        {"DELETE", "/a", 405, {}},
        {"GET", "/nowhere", 404, {}},
        {"PATCH", "/echo/any", 200, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QByteArray(c.method + " " + c.path.toUtf8()).constData());
        const auto r = netRequest(*nam, c.method, url(c.path));
        EXPECT_EQ(r.status, c.status);
        if (!c.body.isEmpty()) {
            EXPECT_EQ(r.body, c.body);
        }
    }
    const auto r = netRequest(*nam, "GET", url("/a/b"));
    EXPECT_EQ(r.headers.value("allow"), "POST");
}

TEST_F(HttpServerTest, ExpectContinueGetsAnInterimAnswerBeforeTheBody)
{
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("POST /echo HTTP/1.1\r\n" + hostLine() + "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n");
    const auto interim = client.next();
    ASSERT_TRUE(interim.has_value());
    EXPECT_EQ(interim->status, 100);
    client.send("hello");
    const auto final = client.next();
    ASSERT_TRUE(final.has_value());
    EXPECT_EQ(final->status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(final->body).object()["bodyHead"].toString(), "hello");
}

TEST_F(HttpServerTest, HeadAnswersCarryNoBody)
{
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("HEAD /echo HTTP/1.1\r\n" + hostLine() + "\r\nGET /echo HTTP/1.1\r\n" + hostLine() + "\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.pending().count("HTTP/1.1 200") == 2; }));
    // The second answer starts right after the first head: no body bytes in between.
    const QByteArray all = client.pending();
    const qsizetype firstEnd = all.indexOf("\r\n\r\n");
    EXPECT_TRUE(all.mid(firstEnd + 4).startsWith("HTTP/1.1 200"));
}

TEST_F(HttpServerTest, OnlyTheLoopbackNamesWithThisPortAreServed)
{
    const QByteArray port = QByteArray::number(server.port());
    struct Case
    {
        QByteArray host;
        int status;
    };
    const Case cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"LocalHost:" + port, 200},
        {"[::1]:" + port, 200},
        {"evil.example:" + port, 421},
        {"localhost.evil.example:" + port, 421},
        {"127.0.0.1.nip.io:" + port, 421},
        {"127.0.0.1", 421},
        {"[::1]", 421},
        {"127.0.0.1:" + QByteArray::number(server.port() + 1), 421},
        {"127.0.0.1:0" + port, 421},
        {"127.0.0.1:", 421},
        {"", 421},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.constData());
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send("GET /echo HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
        const auto response = client.next();
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, c.status);
    }
}

TEST_F(HttpServerTest, ConnectionsBeyondTheLimitAreAnswered503AtOnce)
{
    server.setLimits({2, HttpServer::Limits{}.bodyBytesInFlight});
    RawClient first(server.port());
    RawClient second(server.port());
    ASSERT_TRUE(first.connected() && second.connected());
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));

    RawClient third(server.port());
    third.connected(500); // it may be closed already by the time it is looked at
    const auto refused = third.next();
    ASSERT_TRUE(refused.has_value()) << "answered without sending anything";
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(QString::fromUtf8(refused->body).contains(QStringLiteral("occupé")));
    EXPECT_TRUE(third.waitClosed());
    EXPECT_EQ(server.connectionCount(), 2);

    first.abort();
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
    EXPECT_EQ(netRequest(*nam, "GET", url("/echo")).status, 200);
}

TEST_F(HttpServerTest, BodiesInFlightAreBoundedTogether)
{
    server.setLimits({64, 1024 * 1024});
    RawClient large(server.port());
    ASSERT_TRUE(large.connected());
    large.send("POST /echo HTTP/1.1\r\n" + hostLine() + "Content-Length: 800000\r\n\r\n" + QByteArray(1000, 'a'));
    ASSERT_TRUE(waitUntil([&] { return server.bodyBytesInFlight() == 800000; }));

    RawClient other(server.port());
    ASSERT_TRUE(other.connected());
    other.send("POST /echo HTTP/1.1\r\n" + hostLine() + "Content-Length: 400000\r\n\r\n");
    const auto busy = other.next();
    ASSERT_TRUE(busy.has_value()) << "refused on its head, before its body";
    EXPECT_EQ(busy->status, 503);

    RawClient small(server.port());
    ASSERT_TRUE(small.connected());
    small.send("POST /echo HTTP/1.1\r\n" + hostLine() + "Content-Length: 5\r\nConnection: close\r\n\r\nhello");
    const auto served = small.next();
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->status, 200) << "what fits is still served";

    large.abort();
    ASSERT_TRUE(waitUntil([&] { return server.bodyBytesInFlight() == 0; }));
    const auto r = netRequest(*nam, "POST", url("/echo"), QByteArray(400000, 'b'));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(server.bodyBytesInFlight(), 0) << "given back once answered";
}

TEST_F(HttpServerTest, ARouteRefusesOnTheHeadBeforeReadingTheBody)
{
    int handled = 0;
    HttpRouteOptions options;
    options.maxBodyBytes = 1000;
    options.checkHead = [](const HttpRequest &head, qint64) -> std::optional<HttpResponse> {
        if (head.header("x-cle") != "bonne")
            return HttpResponse::text(401, QStringLiteral("Clé refusée."));
        return std::nullopt;
    };
    server.route("POST", "/garde", [&handled](const HttpRequest &, HttpResponder &out) {
        ++handled;
        out.respond(200, "ok");
    }, options);

    struct Case
    {
        const char *name;
        QByteArray head;
        int status;
    };
    const Case cases[] = {
        {"refused caller", "X-Cle: mauvaise\r\nContent-Length: 900\r\n", 401},
        {"over the route's limit", "X-Cle: bonne\r\nContent-Length: 1001\r\n", 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send("POST /garde HTTP/1.1\r\n" + hostLine() + c.head + "\r\n");
        const auto response = client.next();
        ASSERT_TRUE(response.has_value()) << "answered without the body";
        EXPECT_EQ(response->status, c.status);
        EXPECT_TRUE(client.waitClosed());
    }
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(netRequest(*nam, "POST", url("/garde"), "corps", {{"X-Cle", "bonne"}}).status, 200);
    EXPECT_EQ(handled, 1);
}

} // namespace
