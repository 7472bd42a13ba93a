// The hosted backend as the application opens it from its configuration
// (HostedBackend): sign-in on the sign-in emulator, documents on the
// document database's gRPC peer. Then two desktops of one firm, each its own
// backend, cache and signed-in user, sharing a workspace live.
#include "platform/backend/device/embedded_document_client.h"
#include "platform/backend/firestore.h"
#include "platform/backend/hosted/documents/hosted_backend.h"
#include "platform/backend/hosted/hosted_auth.h"
#include "platform/firestore/firestore_fixture.h"
#include "platform/hosted/hosted_peer.h"
#include "platform/hosted/transport_device.h"
#include "utils/app_config.h"

#include <QUuid>

namespace kovra::test {
namespace {

using backend::hosted::HostedBackend;

constexpr auto kPassword = "Motdepasse-7f3k";

class HostedBackendOnPeers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        auth_ = HostedPeer::shared(&why);
        ASSERT_NE(auth_, nullptr) << "emulators unavailable: " << why.toStdString();
        documents_ = FirestorePeer::shared(&why);
        ASSERT_NE(documents_, nullptr) << why.toStdString();
        ASSERT_TRUE(dir_.isValid());
        workspace_ = QStringLiteral("tenants/t-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    }

    // What a firm's backend.ini names for a trial on the emulators.
    BackendConfig config() const
    {
        BackendConfig c;
        c.mode = QString::fromLatin1(BackendConfig::HostedMode);
        c.projectId = QString::fromLatin1(HostedPeer::kProjectId);
        c.apiKey = QStringLiteral("cle-de-test");
        c.functionsRegion = QString::fromLatin1(HostedPeer::kRegion);
        c.authEmulatorHost = QStringLiteral("127.0.0.1:%1").arg(auth_->authPort());
        c.functionsEmulatorHost = QStringLiteral("127.0.0.1:%1").arg(auth_->functionsPort());
        c.firestoreEmulatorHost = documents_->endpoint();
        return c;
    }

    // One desktop: its backend opened from the configuration, a user of its
    // own created on the emulator and signed in.
    std::unique_ptr<HostedBackend> desktop(const QString &name)
    {
        backend::hosted::HostedBackendOptions options;
        options.cacheFile = dir_.filePath(name + QStringLiteral(".cache.sqlite"));
        options.timings.reconnectFirstMs = 20;
        options.timings.reconnectMaxMs = 200;
        auto opened = await(HostedBackend::open(config(), options));
        EXPECT_FALSE(opened->auth().currentUser().has_value());
        const QString email = QStringLiteral("%1-%2@kovra.test").arg(name, QUuid::createUuid().toString(QUuid::Id128).left(10));
        auth_->createUser(email, QString::fromLatin1(kPassword), name);
        await(opened->auth().signInWithEmailAndPassword(email, QString::fromLatin1(kPassword)));
        return opened;
    }

    HostedPeer *auth_ = nullptr;
    FirestorePeer *documents_ = nullptr;
    QTemporaryDir dir_;
    QString workspace_;
};

TEST_F(HostedBackendOnPeers, OpensFromTheConfigurationSignsInAndReachesTheDocuments)
{
    const BackendConfig c = config();
    const auto transport = HostedBackend::transportOptions(c);
    EXPECT_EQ(transport.endpoint, documents_->endpoint());
    EXPECT_TRUE(transport.plaintext);
    EXPECT_EQ(transport.projectId, QString::fromLatin1(HostedPeer::kProjectId));

    std::unique_ptr<HostedBackend> b = desktop(QStringLiteral("caisse"));
    const backend::BackendServices services = b->services();
    EXPECT_TRUE(services.isReady());
    EXPECT_EQ(services.link, nullptr);
    EXPECT_EQ(services.functionsBaseUrl, auth_->functionsUrl());
    ASSERT_TRUE(b->auth().currentUser().has_value());

    backend::DocumentRef ref = b->firestore().doc(workspace_ + QStringLiteral("/parametres/caisse"));
    auto written = finish(ref.set(backend::Map{{"devise", "CDF"}, {"ouverte", true}}), TransportDevice::kWaitMs);
    ASSERT_TRUE(written.value) << written.errorCode().toStdString();
    auto read = finish(ref.get(backend::Source::Server), TransportDevice::kWaitMs);
    ASSERT_TRUE(read.value) << read.errorCode().toStdString();
    EXPECT_TRUE(read.value->exists());
    EXPECT_EQ(read.value->get("devise"), backend::Value("CDF"));
    EXPECT_FALSE(read.value->metadata().fromCache);
    EXPECT_EQ(b->documents().pendingWriteCount(), 0);

    // Without TLS only for the emulator: the hosted service is reached with
    // TLS and the system's certificates.
    BackendConfig hosted = c;
    hosted.firestoreEmulatorHost.clear();
    const auto real = HostedBackend::transportOptions(hosted);
    EXPECT_EQ(real.endpoint, QStringLiteral("firestore.googleapis.com:443"));
    EXPECT_FALSE(real.plaintext);
}

TEST_F(HostedBackendOnPeers, TwoDesktopsShareOneWorkspaceLive)
{
    std::unique_ptr<HostedBackend> awa = desktop(QStringLiteral("awa"));
    std::unique_ptr<HostedBackend> jean = desktop(QStringLiteral("jean"));
    ASSERT_NE(awa->auth().currentUser()->uid, jean->auth().currentUser()->uid);
    const QString thread = workspace_ + QStringLiteral("/conversations/243810000001/messages");

    // With metadata changes: the writer's own copy turns from pending to confirmed.
    auto seenByJean = listen(jean->firestore().collection(thread).orderBy(QStringLiteral("rang")), true);
    auto seenByAwa = listen(awa->firestore().collection(thread).orderBy(QStringLiteral("rang")), true);
    // Both follow the server (an empty conversation) before anyone writes.
    for (auto *events : {seenByJean.get(), seenByAwa.get()})
        ASSERT_TRUE(waitUntil([&] { return !events->snaps.isEmpty() && !events->snaps.last().metadata().fromCache; },
                              TransportDevice::kWaitMs));

    struct Step
    {
        const char *name;
        HostedBackend *writer;
        QString id;
        QString text;
    };
    const Step steps[] = {
        {"Awa écrit, Jean le voit", awa.get(), QStringLiteral("m1"), QStringLiteral("Bonjour, votre commande est prête.")},
        {"Jean répond, Awa le voit", jean.get(), QStringLiteral("m2"), QStringLiteral("Merci, je passe demain.")},
    };
    int rank = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        auto written = finish(step.writer->firestore().collection(thread).doc(step.id).set(
                                  backend::Map{{"texte", step.text}, {"rang", ++rank}}),
                              TransportDevice::kWaitMs);
        ASSERT_TRUE(written.value) << written.errorCode().toStdString();
        for (auto *events : {seenByJean.get(), seenByAwa.get()}) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    const backend::QuerySnapshot &s = events->snaps.last();
                    return s.size() == rank && !s.metadata().hasPendingWrites && !s.metadata().fromCache;
                },
                TransportDevice::kWaitMs))
                << (events == seenByJean.get() ? "Jean" : "Awa") << " " << events->snaps.size() << " "
                << events->snaps.last().size() << " " << events->snaps.last().metadata().hasPendingWrites << " "
                << events->snaps.last().metadata().fromCache;
            const backend::QuerySnapshot &s = events->snaps.last();
            EXPECT_EQ(s.docs().last().id(), step.id);
            EXPECT_EQ(s.docs().last().get("texte"), backend::Value(step.text));
            EXPECT_TRUE(events->errors.isEmpty());
        }
    }
}

} // namespace
} // namespace kovra::test
