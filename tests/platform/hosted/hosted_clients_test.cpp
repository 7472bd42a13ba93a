#include "data/callable_client.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/hosted/hosted_auth.h"
#include "platform/backend/hosted/hosted_clients.h"
#include "platform/backend/hosted/hosted_file_storage.h"
#include "platform/hosted/hosted_peer.h"
#include "platform/hosted/storage_test_server.h"
#include "platform/secrets/secret_store.h"
#include "support/test_support.h"
#include "utils/app_config.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using backend::BackendServices;
using backend::hosted::HostedClients;

// The configuration of a hosted project whose services are the emulators
// and the storage stand-in, as a firm's backend.ini would name them.
BackendConfig configFor(const HostedPeer &peer, const StorageTestServer &storage)
{
    BackendConfig c;
    c.mode = QString::fromLatin1(BackendConfig::HostedMode);
    c.projectId = QString::fromLatin1(HostedPeer::kProjectId);
    c.apiKey = QStringLiteral("cle-de-test");
    c.functionsRegion = QString::fromLatin1(HostedPeer::kRegion);
    c.authEmulatorHost = QStringLiteral("127.0.0.1:%1").arg(peer.authPort());
    c.functionsEmulatorHost = QStringLiteral("127.0.0.1:%1").arg(peer.functionsPort());
    c.storageUrl = storage.baseUrl();
    c.storageBucket = QString::fromLatin1(StorageTestServer::kBucket);
    return c;
}

TEST(HostedClients, TheConfiguredClientsWorkTogetherAsTheApplicationsBackend)
{
    QString why;
    HostedPeer *peer = HostedPeer::shared(&why);
    ASSERT_NE(peer, nullptr) << "emulators unavailable: " << why.toStdString();
    StorageTestServer storage;
    ASSERT_TRUE(storage.listening());
    MemorySecretStore secrets;
    HostedClients clients(configFor(*peer, storage), &secrets);
    EXPECT_EQ(clients.functionsBaseUrl(), peer->functionsUrl());

    const QString email =
        QStringLiteral("client-%1@kovra.test").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    const QString uid = peer->createUser(email, QStringLiteral("Motdepasse-7f3k"));
    await(clients.auth().signInWithEmailAndPassword(email, QStringLiteral("Motdepasse-7f3k")));

    BackendServices::install(clients.services(nullptr));
    // The application's own client, bound to nothing: it reads the installed backend.
    const QVariantMap answer = await(CallableClient().call(QStringLiteral("echo"), {}));
    BackendServices::clear();
    EXPECT_EQ(answer.value(QStringLiteral("uid")).toString(), uid);

    // The storage's requests carry the signed-in user's identity token.
    storage.token = await(clients.auth().getIdToken()).token;
    const auto meta = await(clients.storage().ref(QStringLiteral("tenants/t1/a.txt")).putData("bonjour")->result());
    EXPECT_EQ(meta.size, 7);
    EXPECT_EQ(await(clients.storage().ref(QStringLiteral("tenants/t1/a.txt")).getData()), QByteArray("bonjour"));

    // A new set of clients over the same secret store is signed in as the same user.
    HostedClients again(configFor(*peer, storage), &secrets);
    ASSERT_TRUE(waitUntil([&] { return secrets.size() == 1; }));
    await(again.restoreSession());
    ASSERT_TRUE(again.auth().currentUser().has_value());
    EXPECT_EQ(again.auth().currentUser()->uid, uid);
}

} // namespace
} // namespace kovra::test
