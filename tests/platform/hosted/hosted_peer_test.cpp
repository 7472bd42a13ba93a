#include "platform/backend/hosted/hosted_rest.h"
#include "platform/hosted/hosted_peer.h"
#include "support/test_support.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUuid>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// The peers themselves, spoken to in their raw wire forms: the sign-in
// emulator keeps accounts, the functions emulator serves our callable functions.
TEST(HostedPeer, TheEmulatorsServeOnLoopbackWhatTheTestsNeed)
{
    QString why;
    HostedPeer *peer = HostedPeer::shared(&why);
    ASSERT_NE(peer, nullptr) << why.toStdString();
    EXPECT_NE(peer->authPort(), peer->functionsPort());

    const QString email = QStringLiteral("pair-%1@kovra.test").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    EXPECT_FALSE(peer->createUser(email, QStringLiteral("Motdepasse-7f3k")).isEmpty());

    QNetworkAccessManager network;
    const backend::hosted::RestReply reply = await(backend::hosted::exchange(
        network, backend::hosted::jsonPost(backend::hosted::joinUrl(peer->functionsUrl(), QStringLiteral("echo")),
                                           QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("n"), 7}}}})));
    ASSERT_EQ(reply.status, 200) << reply.rawBody.toStdString();
    const QJsonObject result = reply.body.value(QStringLiteral("result")).toObject();
    EXPECT_TRUE(result.value(QStringLiteral("uid")).isNull());
    EXPECT_EQ(result.value(QStringLiteral("data")).toObject().value(QStringLiteral("n")).toInt(), 7);
}

} // namespace
} // namespace kovra::test
