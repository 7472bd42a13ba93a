#include "core/data/data_fixture.h"
#include "data/callable_client.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/embedded/http_server.h"
#include "services/network_service.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <atomic>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::await;

class NetworkServiceTest : public test::DataLayerTest
{
protected:
    NetworkService &net() { return NetworkService::instance(); }

    // A check that answers `repond` and counts its calls.
    void answerChecks(bool repond)
    {
        net().setVerification([this, repond]() -> QCoro::Task<bool> {
            ++checks;
            co_return repond;
        });
    }

    int checks = 0;
};

TEST_F(NetworkServiceTest, OnlineAtStartAndFlagChangesAreSignalledOnce)
{
    EXPECT_TRUE(net().enLigne());
    QList<bool> seen;
    QObject context;
    QObject::connect(&net(), &NetworkService::enLigneChanged, &context, [&](bool v) { seen.append(v); });
    net().setEnLigne(false);
    net().setEnLigne(false);
    net().setEnLigne(true);
    EXPECT_EQ(seen, (QList<bool>{false, true}));
}

TEST_F(NetworkServiceTest, VerifierMaintenantAnswersAtOnceWhenOnline)
{
    answerChecks(false);
    EXPECT_TRUE(await(net().verifierMaintenant()));
    EXPECT_EQ(checks, 0);
}

TEST_F(NetworkServiceTest, VerifierMaintenantStaysOfflineWhenTheServersDoNotAnswer)
{
    answerChecks(false);
    net().setEnLigne(false);
    int retour = 0;
    QObject context;
    QObject::connect(&net(), &NetworkService::retourVerifie, &context, [&] { ++retour; });
    EXPECT_FALSE(await(net().verifierMaintenant()));
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(net().enLigne());
    EXPECT_EQ(retour, 0);
}

TEST_F(NetworkServiceTest, VerifierMaintenantGoesBackOnlineWhenTheServersAnswer)
{
    answerChecks(true);
    net().setEnLigne(false);
    int retour = 0;
    QObject context;
    QObject::connect(&net(), &NetworkService::retourVerifie, &context, [&] { ++retour; });
    EXPECT_TRUE(await(net().verifierMaintenant()));
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(net().enLigne());
    EXPECT_EQ(retour, 1);
}

TEST_F(NetworkServiceTest, HeadRequestCountsAnyAnswerWhateverItsStatus)
{
    backend::HttpServer server;
    ASSERT_TRUE(server.listen(0).ok());
    std::atomic<int> heads = 0;
    QByteArray methodSeen;
    server.route("*", "/", [&](const backend::HttpRequest &request, backend::HttpResponder &responder) {
        ++heads;
        methodSeen = request.method;
        responder.respond(503, "indisponible");
    });
    net().setAdresseSonde(QUrl(server.baseUrl() + "/"));
    EXPECT_TRUE(await(net().internetRepond()));
    EXPECT_EQ(heads.load(), 1);
    EXPECT_EQ(methodSeen, QByteArray("HEAD"));
}

TEST_F(NetworkServiceTest, HeadRequestToNobodyIsNoAnswer)
{
    QTcpServer reserve;
    ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost, 0));
    const quint16 port = reserve.serverPort();
    reserve.close();
    net().setAdresseSonde(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_FALSE(await(net().internetRepond()));
}

TEST_F(NetworkServiceTest, HeadRequestGivesUpAtItsTimeLimit)
{
    backend::HttpServer server;
    ASSERT_TRUE(server.listen(0).ok());
    QList<backend::HttpResponder> held; // never answered
    server.route("*", "/", [&](const backend::HttpRequest &, backend::HttpResponder &responder) {
        held.append(responder);
    });
    net().setAdresseSonde(QUrl(server.baseUrl() + "/"));
    net().setDelaiSonde(200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(await(net().internetRepond()));
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_LT(clock.elapsed(), 3000);
}

class NetworkServiceEmbeddedTest : public test::EmbeddedDataTest
{
};

TEST_F(NetworkServiceEmbeddedTest, FollowsTheEmbeddedLinkAndItsLoopbackServer)
{
    NetworkService &net = NetworkService::instance();
    EXPECT_TRUE(await(net.internetRepond()));
    link().setState(backend::NetworkLink::State::Offline);
    EXPECT_FALSE(await(net.internetRepond()));
    link().setState(backend::NetworkLink::State::Frozen);
    EXPECT_TRUE(await(net.internetRepond())); // plain HTTPS still answers on a frozen link
}

struct PanneCase
{
    const char *what;
    std::exception_ptr error;
    bool panne;
};

TEST(EstPanneReseau, TellsNetworkOutagesFromOtherFailures)
{
    using backend::BackendException;
    using backend::firestoreError;
    const PanneCase cases[] = {
        {"callable unavailable", std::make_exception_ptr(CallableException("x", "unavailable")), true},
        {"callable deadline", std::make_exception_ptr(CallableException("x", "deadline-exceeded")), true},
        {"callable refus", std::make_exception_ptr(CallableException("x", "permission-denied")), false},
        // The code decides for a server-function error, never its message.
        {"callable message réseau", std::make_exception_ptr(CallableException("network timeout", "internal")), false},
        {"callable unknown", std::make_exception_ptr(CallableException("Erreur (502).", "unknown")), false},
        {"firestore unavailable", std::make_exception_ptr(BackendException(firestoreError("unavailable", "hors ligne"))),
         true},
        {"firestore deadline",
         std::make_exception_ptr(BackendException(firestoreError("deadline-exceeded", "trop long"))), true},
        {"firestore refus", std::make_exception_ptr(BackendException(firestoreError("permission-denied", "non"))),
         false},
        {"host lookup", std::make_exception_ptr(std::runtime_error("SocketException: Failed host lookup: 'x'")), true},
        {"socket", std::make_exception_ptr(std::runtime_error("Broken SOCKET")), true},
        {"timeout", std::make_exception_ptr(std::runtime_error("TimeoutException after 0:00:08")), true},
        {"network", std::make_exception_ptr(std::runtime_error("Network is unreachable")), true},
        {"autre", std::make_exception_ptr(std::runtime_error("Montant invalide")), false},
        {"nul", std::exception_ptr(), false},
    };
    for (const PanneCase &c : cases)
        EXPECT_EQ(estPanneReseau(c.error), c.panne) << c.what;
    EXPECT_TRUE(estPanneReseau(QStringLiteral("Failed host lookup: 'europe-west1'")));
    EXPECT_FALSE(estPanneReseau(backend::firestoreError("not-found", "absent")));
}

} // namespace
} // namespace kovra
