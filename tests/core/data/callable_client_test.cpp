#include "core/data/data_fixture.h"
#include "data/callable_client.h"
#include "platform/backend/auth.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/http_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using backend::HttpRequest;
using backend::HttpResponder;
using backend::HttpResponse;
using test::await;

// A sign-in that hands out "jeton-1", "jeton-2"... and records whether each
// token was asked fresh.
class FakeAuth : public backend::Auth
{
public:
    std::optional<backend::AuthUser> user = signedIn();

    static backend::AuthUser signedIn()
    {
        backend::AuthUser u;
        u.uid = QStringLiteral("u1");
        u.email = QStringLiteral("a@b.c");
        return u;
    }
    QList<bool> tokenRequests; // forceRefresh of each getIdToken
    bool failToken = false;

    QCoro::Task<backend::AuthUser> signInWithEmailAndPassword(QString, QString) override { co_return *user; }
    QCoro::Task<backend::AuthUser> signInWithCustomToken(QString) override { co_return *user; }
    QCoro::Task<void> signOut() override { co_return; }
    std::optional<backend::AuthUser> currentUser() const override { return user; }
    QCoro::Task<backend::IdTokenResult> getIdToken(bool forceRefresh) override
    {
        tokenRequests.append(forceRefresh);
        if (failToken)
            throw backend::BackendException(
                backend::authError(backend::authcode::UserTokenExpired, QStringLiteral("Session expirée.")));
        backend::IdTokenResult r;
        r.token = QStringLiteral("jeton-%1").arg(tokenRequests.size());
        co_return r;
    }
    QCoro::Task<void> reauthenticateWithPassword(QString) override { co_return; }
    QCoro::Task<void> updatePassword(QString) override { co_return; }
    QCoro::Task<void> updateDisplayName(QString) override { co_return; }
    QCoro::Task<void> sendPasswordResetEmail(QString) override { co_return; }
};

struct Answer
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

Answer json(int status, const char *body) { return Answer{status, "application/json", QByteArray(body)}; }

// A raw loopback server that answers each request with the next scripted
// answer (the last one repeats) and records what it received.
class ScriptedServer
{
public:
    ScriptedServer()
    {
        ok = server.listen(0).ok();
        server.route("*", "/", [this](const HttpRequest &request, HttpResponder &responder) {
            requests.append(request);
            if (hold) {
                held.append(responder);
                return;
            }
            const Answer a = answers.isEmpty() ? json(200, "{\"result\":{}}")
                                               : (answers.size() > 1 ? answers.takeFirst() : answers.first());
            HttpResponse r;
            r.status = a.status;
            if (!a.contentType.isEmpty())
                r.setHeader("Content-Type", a.contentType);
            r.body = a.body;
            responder.respond(r);
        });
    }

    QString baseUrl() const { return server.baseUrl(); }

    backend::HttpServer server;
    bool ok = false;
    bool hold = false;
    QList<Answer> answers;
    QList<HttpRequest> requests;
    QList<HttpResponder> held;
};

class CallableClientTest : public test::DataLayerTest
{
protected:
    void SetUp() override
    {
        DataLayerTest::SetUp();
        ASSERT_TRUE(server.ok);
    }

    CallableClient client() { return CallableClient(&auth, server.baseUrl()); }

    QVariantMap call(const QString &name, const QVariantMap &data = {}, std::optional<int> delai = std::nullopt)
    {
        return await(client().call(name, data, delai));
    }

    // The exception thrown by a call that must fail.
    CallableException callFails(const QString &name, const QVariantMap &data = {},
                                std::optional<int> delai = std::nullopt)
    {
        try {
            call(name, data, delai);
        } catch (const CallableException &e) {
            return e;
        }
        ADD_FAILURE() << "no CallableException";
        return CallableException({}, {});
    }

    FakeAuth auth;
    ScriptedServer server;
};

TEST_F(CallableClientTest, SendsTheWireFormWithTheBearerToken)
{
    server.answers = {json(200, "{\"result\":{\"ok\":true,\"n\":3,\"liste\":[1,\"deux\"]}}")};
    const QVariantMap data{{"tenantId", "t1"}, {"montant", 12.5}, {"lignes", QVariantList{1, "a"}}, {"rien", QVariant()}};
    const QVariantMap result = call("envoyerTexte", data);

    EXPECT_EQ(result.value("ok"), QVariant(true));
    EXPECT_EQ(result.value("n").toLongLong(), 3);
    EXPECT_EQ(result.value("liste").toList(), (QVariantList{1, "deux"}));
    ASSERT_EQ(server.requests.size(), 1);
    const HttpRequest &r = server.requests.first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.path, QStringLiteral("/envoyerTexte"));
    EXPECT_TRUE(r.queryItems.isEmpty());
    EXPECT_EQ(r.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(r.header("authorization"), QByteArray("Bearer jeton-1"));
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.keys(), QStringList{"data"});
    EXPECT_EQ(body.value("data").toObject(), QJsonObject::fromVariantMap(data));
    EXPECT_EQ(auth.tokenRequests, (QList<bool>{false}));
}

TEST_F(CallableClientTest, AnonymousCallCarriesNoToken)
{
    auth.user.reset();
    call("inscriptionDemanderCode", {{"email", "x@y.z"}});
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(server.requests.first().hasHeader("authorization"));
    EXPECT_TRUE(auth.tokenRequests.isEmpty());
}

struct SuccessShape
{
    const char *what;
    Answer answer;
    QVariantMap expected;
};

TEST_F(CallableClientTest, SuccessfulAnswersOfEveryShape)
{
    const SuccessShape cases[] = {
        {"objet", json(200, "{\"result\":{\"ok\":true}}"), {{"ok", true}}},
        {"liste", json(200, "{\"result\":[1,2]}"), {}},
        {"texte", json(200, "{\"result\":\"fait\"}"), {}},
        {"nombre", json(201, "{\"result\":5}"), {}},
        {"null", json(200, "{\"result\":null}"), {}},
        {"sans result", json(200, "{\"autre\":{\"a\":1}}"), {}},
        {"corps vide", json(204, ""), {}},
        {"pas du JSON", Answer{200, "text/plain", "bonjour"}, {}},
        {"tableau JSON", json(200, "[{\"result\":{\"a\":1}}]"), {}},
        {"JSON tronqué", json(200, "{\"result\":{\"a\":"), {}},
        {"UTF-8 par défaut", json(200, "{\"result\":{\"nom\":\"Espérance\"}}"), {{"nom", "Espérance"}}},
        {"jeu déclaré", Answer{200, "application/json; charset=iso-8859-1", "{\"result\":{\"nom\":\"Esp\xE9rance\"}}"},
         {{"nom", "Espérance"}}},
        {"UTF-8 invalide", json(200, "{\"result\":{\"nom\":\"Esp\xE9rance\"}}"), {}},
    };
    for (const SuccessShape &c : cases) {
        server.answers = {c.answer};
        EXPECT_EQ(call("f"), c.expected) << c.what;
    }
}

struct ErrorShape
{
    const char *what;
    Answer answer;
    QString message;
    QString code;
};

TEST_F(CallableClientTest, ErrorAnswersOfEveryShape)
{
    const ErrorShape cases[] = {
        {"message et statut", json(400, "{\"error\":{\"message\":\"Montant invalide.\",\"status\":\"invalid-argument\"}}"),
         "Montant invalide.", "invalid-argument"},
        {"statut sans message", json(403, "{\"error\":{\"status\":\"permission-denied\"}}"), "Erreur (403).",
         "permission-denied"},
        {"forme hébergée", json(403, "{\"error\":{\"message\":\"Droits insuffisants.\",\"status\":\"PERMISSION_DENIED\"}}"),
         "Droits insuffisants.", "permission-denied"},
        {"message sans statut", json(500, "{\"error\":{\"message\":\"Échec du calcul.\"}}"), "Échec du calcul.",
         "unknown"},
        {"page HTML", Answer{502, "text/html", "<html><body>Bad Gateway</body></html>"}, "Erreur (502).", "unknown"},
        {"error non objet", json(404, "{\"error\":\"introuvable\"}"), "Erreur (404).", "unknown"},
        {"types faux", json(409, "{\"error\":{\"message\":7,\"status\":false}}"), "Erreur (409).", "unknown"},
        {"corps vide", Answer{503, {}, {}}, "Erreur (503).", "unknown"},
    };
    for (const ErrorShape &c : cases) {
        server.answers = {c.answer};
        const CallableException e = callFails("f");
        EXPECT_EQ(e.message(), c.message) << c.what;
        EXPECT_EQ(e.code(), c.code) << c.what;
    }
}

TEST_F(CallableClientTest, TextFormJoinsCodeAndMessage)
{
    const CallableException e(QStringLiteral("Droits insuffisants."), QStringLiteral("permission-denied"));
    EXPECT_EQ(e.toString(), QStringLiteral("permission-denied : Droits insuffisants."));
    EXPECT_EQ(QString::fromUtf8(e.what()), e.toString());
}

TEST_F(CallableClientTest, A401IsRetriedOnceWithAFreshToken)
{
    server.answers = {json(401, "{\"error\":{\"message\":\"Jeton expiré.\",\"status\":\"UNAUTHENTICATED\"}}"),
                      json(200, "{\"result\":{\"apres\":\"rafraîchi\"}}")};
    EXPECT_EQ(call("f"), (QVariantMap{{"apres", "rafraîchi"}}));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(auth.tokenRequests, (QList<bool>{false, true}));
    EXPECT_EQ(server.requests[0].header("authorization"), QByteArray("Bearer jeton-1"));
    EXPECT_EQ(server.requests[1].header("authorization"), QByteArray("Bearer jeton-2"));
    EXPECT_EQ(server.requests[1].body, server.requests[0].body);
}

TEST_F(CallableClientTest, ASecond401IsNotRetried)
{
    server.answers = {json(401, "{\"error\":{\"message\":\"Jeton refusé.\",\"status\":\"UNAUTHENTICATED\"}}")};
    CallableException e = callFails("f");
    EXPECT_EQ(e.message(), QStringLiteral("Jeton refusé."));
    EXPECT_EQ(e.code(), QStringLiteral("unauthenticated"));
    EXPECT_EQ(server.requests.size(), 2);

    server.requests.clear();
    server.answers = {Answer{401, "text/plain", "non"}};
    e = callFails("f");
    EXPECT_EQ(e.message(), QStringLiteral("Erreur (401)."));
    EXPECT_EQ(e.code(), QStringLiteral("unknown"));
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(CallableClientTest, A401WithNobodySignedInIsNotRetried)
{
    auth.user.reset();
    server.answers = {json(401, "{\"error\":{\"status\":\"UNAUTHENTICATED\"}}"), json(200, "{\"result\":{}}")};
    const CallableException e = callFails("f");
    EXPECT_EQ(e.message(), QStringLiteral("Erreur (401)."));
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(CallableClientTest, ATokenFailureReachesTheCallerUnchanged)
{
    auth.failToken = true;
    try {
        call("f");
        ADD_FAILURE() << "no error";
    } catch (const backend::BackendException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("user-token-expired"));
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(CallableClientTest, WithoutItsLoopbackHostTheBackendSendsNothingAnywhere)
{
    backend::BackendServices services;
    services.auth = &auth;
    services.functionsFault = QStringLiteral("Le port local 47380 est occupé par un autre programme.");
    backend::BackendServices::install(services);
    try {
        await(CallableClient().call("envoyerTexte", {{"tenantId", "t1"}}));
        ADD_FAILURE() << "no error";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.message(), services.functionsFault);
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
    }
    backend::BackendServices::clear();
    EXPECT_TRUE(auth.tokenRequests.isEmpty()) << "no token was even fetched";
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(CallableClientTest, NoServerIsANetworkFailure)
{
    QTcpServer reserve;
    ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost, 0));
    const quint16 port = reserve.serverPort();
    reserve.close();
    CallableClient c(&auth, QStringLiteral("http://127.0.0.1:%1").arg(port));
    try {
        await(c.call("f", {}));
        ADD_FAILURE() << "no error";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Réseau indisponible. Vérifiez votre connexion."));
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        EXPECT_TRUE(estPanneReseau(std::make_exception_ptr(e)));
    }
}

TEST_F(CallableClientTest, OfflineWithoutAnswerFromTheServersSendsNothing)
{
    int checks = 0;
    NetworkService::instance().setVerification([&checks]() -> QCoro::Task<bool> {
        ++checks;
        co_return false;
    });
    NetworkService::instance().setEnLigne(false);
    const CallableException e = callFails("f");
    EXPECT_EQ(e.message(), QStringLiteral("Hors ligne : cette information demande le réseau."));
    EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(auth.tokenRequests.isEmpty());
}

TEST_F(CallableClientTest, OfflineButServersAnsweringProceedsAndGoesBackOnline)
{
    NetworkService::instance().setVerification([]() -> QCoro::Task<bool> { co_return true; });
    NetworkService::instance().setEnLigne(false);
    server.answers = {json(200, "{\"result\":{\"ok\":true}}")};
    EXPECT_EQ(call("f"), (QVariantMap{{"ok", true}}));
    EXPECT_TRUE(NetworkService::instance().enLigne());
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(CallableClientTest, TheTimeLimitAbandonsASilentServer)
{
    server.hold = true;
    QElapsedTimer clock;
    clock.start();
    const CallableException e = callFails("f", {}, 200);
    EXPECT_EQ(e.message(), QStringLiteral("Le serveur n'a pas répondu à temps."));
    EXPECT_EQ(e.code(), QStringLiteral("deadline-exceeded"));
    EXPECT_TRUE(estPanneReseau(std::make_exception_ptr(e)));
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(CallableClientTest, TheTimeLimitCoversTheRetryAfterA401)
{
    server.answers = {json(401, "{}")};
    // The first answer comes at once; the retry is held past the limit.
    server.server.route("*", "/", [this](const HttpRequest &request, HttpResponder &responder) {
        server.requests.append(request);
        if (server.requests.size() == 1)
            responder.respond(HttpResponse::json(401, QJsonObject()));
        else
            server.held.append(responder);
    });
    const CallableException e = callFails("f", {}, 200);
    EXPECT_EQ(e.code(), QStringLiteral("deadline-exceeded"));
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(CallableClientTest, DataThatJsonCannotCarryIsRefusedBeforeSending)
{
    const QVariantMap cases[] = {
        {{"quand", QDateTime::currentDateTimeUtc()}},
        {{"octets", QByteArray("abc")}},
        {{"liste", QVariantList{1, QVariantMap{{"x", std::numeric_limits<double>::quiet_NaN()}}}}},
    };
    for (const QVariantMap &data : cases) {
        const CallableException e = callFails("f", data);
        EXPECT_EQ(e.code(), QStringLiteral("invalid-argument"));
        EXPECT_FALSE(estPanneReseau(std::make_exception_ptr(e)));
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

// ---------------------------------------------------------------------------
// Remembered answers

class CallAvecMemoireTest : public CallableClientTest
{
protected:
    QVariantMap callM(const QString &cle)
    {
        return await(client().callAvecMemoire("rapportMensuel", {{"mois", "2024-05"}}, cle));
    }
    QJsonObject stored(const QString &cle)
    {
        return QJsonDocument::fromJson(Preferences::instance().getString("memoire_callable_" + cle).toUtf8()).object();
    }
};

TEST_F(CallAvecMemoireTest, ServesTheLastGoodAnswerStampedWithItsTime)
{
    server.answers = {json(200, "{\"result\":{\"total\":1200,\"lignes\":[\"a\"]}}")};
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QVariantMap fresh = callM("t1_2024-05");
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(fresh.value("total").toLongLong(), 1200);
    EXPECT_FALSE(fresh.contains("_memoriseLe"));

    const QJsonObject s = stored("t1_2024-05");
    ASSERT_TRUE(s.value("at").isDouble());
    const qint64 at = qint64(s.value("at").toDouble());
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
    EXPECT_EQ(s.value("data").toObject(), QJsonObject::fromVariantMap(fresh));

    server.answers = {json(503, "{\"error\":{\"message\":\"Indisponible.\",\"status\":\"UNAVAILABLE\"}}")};
    const QVariantMap served = callM("t1_2024-05");
    QVariantMap expected = fresh;
    expected.insert("_memoriseLe", at);
    EXPECT_EQ(served, expected);
    EXPECT_EQ(served.value("_memoriseLe").metaType().id(), QMetaType::LongLong);
}

TEST_F(CallAvecMemoireTest, ALaterSuccessReplacesTheStoredAnswer)
{
    server.answers = {json(200, "{\"result\":{\"v\":1}}")};
    callM("k");
    server.answers = {json(200, "{\"result\":{\"v\":2}}")};
    callM("k");
    server.answers = {json(500, "{}")};
    EXPECT_EQ(callM("k").value("v").toLongLong(), 2);
    EXPECT_EQ(stored("k").value("data").toObject().value("v").toInt(), 2);
}

TEST_F(CallAvecMemoireTest, WithNothingUsableStoredTheCallErrorIsThrownAgain)
{
    server.answers = {json(403, "{\"error\":{\"message\":\"Droits insuffisants.\",\"status\":\"PERMISSION_DENIED\"}}")};
    const QString storedTexts[] = {QString(), QStringLiteral("pas du json"), QStringLiteral("{\"at\":5,\"data\":[1]}"),
                                   QStringLiteral("{\"at\":5}")};
    for (const QString &text : storedTexts) {
        if (text.isEmpty())
            Preferences::instance().remove("memoire_callable_k");
        else
            Preferences::instance().setString("memoire_callable_k", text);
        try {
            callM("k");
            ADD_FAILURE() << "no error for " << text.toStdString();
        } catch (const CallableException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Droits insuffisants."));
            EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
        }
    }
}

TEST_F(CallAvecMemoireTest, ServesTheStoredAnswerWhateverTheFailure)
{
    Preferences::instance().setString("memoire_callable_k", "{\"at\":1700000000000,\"data\":{\"v\":9}}");
    auth.failToken = true; // a sign-in error, not a CallableException
    const QVariantMap served = callM("k");
    EXPECT_EQ(served.value("v").toLongLong(), 9);
    EXPECT_EQ(served.value("_memoriseLe").toLongLong(), 1700000000000LL);
}

// ---------------------------------------------------------------------------
// Against the embedded backend's functions host

class CallableEmbeddedTest : public test::EmbeddedDataTest
{
};

QJsonValue whoAmI(const backend::CallContext &ctx, const QJsonValue &data)
{
    return QJsonObject{{"uid", ctx.uid}, {"tenantId", ctx.claims.value("tenantId").toString()}, {"recu", data}};
}

TEST_F(CallableEmbeddedTest, CallsTheRegisteredFunctionAsTheSignedInUser)
{
    backend_->functions().registerFunction(
        "quiSuisJe", [](const backend::CallContext &ctx, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            QJsonValue v = whoAmI(ctx, data);
            co_return v;
        });
    const QVariantMap result = await(CallableClient().call("quiSuisJe", {{"x", 1}}));
    EXPECT_EQ(result.value("uid").toString(), uid_);
    EXPECT_EQ(result.value("tenantId").toString(), QStringLiteral("t1"));
    EXPECT_EQ(result.value("recu").toMap(), (QVariantMap{{"x", 1}}));
}

TEST_F(CallableEmbeddedTest, HostErrorsKeepTheirMessageAndCanonicalCode)
{
    backend_->functions().registerFunction(
        "refuse", [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw backend::FunctionError(QStringLiteral("permission-denied"), QStringLiteral("Droits insuffisants."));
            co_return QJsonValue();
        });
    try {
        await(CallableClient().call("refuse", {}));
        ADD_FAILURE();
    } catch (const CallableException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Droits insuffisants."));
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
        EXPECT_FALSE(estPanneReseau(std::make_exception_ptr(e)));
    }
    // A function the server does not have: an outage, so callers keep the work queued.
    try {
        await(CallableClient().call("pasIci", {}));
        ADD_FAILURE();
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        EXPECT_TRUE(estPanneReseau(std::make_exception_ptr(e)));
    }
}

TEST_F(CallableEmbeddedTest, TheSimulatedLinkDecides)
{
    int calls = 0;
    backend_->functions().registerFunction(
        "compter", [&calls](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            ++calls;
            co_return QJsonObject();
        });
    link().setState(backend::NetworkLink::State::Offline);
    try {
        await(CallableClient().call("compter", {}));
        ADD_FAILURE();
    } catch (const CallableException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Réseau indisponible. Vérifiez votre connexion."));
    }
    NetworkService::instance().setEnLigne(false);
    try {
        await(CallableClient().call("compter", {}));
        ADD_FAILURE();
    } catch (const CallableException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Hors ligne : cette information demande le réseau."));
    }
    EXPECT_EQ(calls, 0);
    // The servers answer again: the quick check (a real HEAD) puts the device back online.
    link().setState(backend::NetworkLink::State::Online);
    await(CallableClient().call("compter", {}));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(NetworkService::instance().enLigne());
}

} // namespace
} // namespace kovra
