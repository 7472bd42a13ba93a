// The path of a text from a conversation to the document database and back,
// as on the embedded backend (tests/core/sync/typical_request_test.cpp), with
// the documents on the hosted database's gRPC peer: the local-first
// repository, the local store, the outbox and its drain, the remote
// repository, and the synchronisation that brings the server's version
// back. Sign-in and server functions stay on the embedded backend the other
// data tests use; only the document database moves.
#include "core/services/network_watch_fixture.h"
#include "data/drift_chat_repository.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "platform/backend/device/embedded_document_client.h"
#include "platform/backend/firestore.h"
#include "platform/hosted/document_behaviour_fixture.h"
#include "sync/relais_reseau.h"
#include "sync/sync_coordinator.h"

#include <QRandomGenerator>

namespace kovra::test {
namespace {

using backend::Map;
using backend::Value;

QCoro::Task<std::optional<QString>> identityOf(backend::Auth *auth)
{
    if (!auth->currentUser())
        co_return std::nullopt;
    const backend::IdTokenResult token = co_await auth->getIdToken();
    co_return std::optional<QString>(token.token);
}

class HostedSendPath : public NetworkWatchFixture<EmbeddedDataTest>
{
protected:
    void SetUp() override
    {
        NetworkWatchFixture::SetUp();
        QString why;
        peer_ = FirestorePeer::shared(&why);
        ASSERT_NE(peer_, nullptr) << why.toStdString();
        // The peer keeps its data for the whole program: a workspace and a
        // conversation of this test's own.
        tenant_ = QStringLiteral("t-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        conv_ = QStringLiteral("2438%1").arg(QRandomGenerator::global()->bounded(10000000, 99999999));

        transport_ = std::make_shared<StreamPerTarget>(TransportFixture::makeGrpcTransport(peer_->endpoint()));
        backend::EmbeddedDocumentClient::Options options;
        options.cacheFile = dir_.filePath(QStringLiteral("documents-heberges.sqlite"));
        options.link = &link();
        backend::Auth *auth = &backend_->auth();
        options.tokenProvider = [auth] { return identityOf(auth); };
        auto client = backend::EmbeddedDocumentClient::create(transport_, options);
        ASSERT_TRUE(client.ok()) << client.error().toString().toStdString();
        client_ = *client;
        firestore_ = std::make_unique<backend::Firestore>(client_);
        backend::BackendServices services = backend_->services();
        services.firestore = firestore_.get();
        backend::BackendServices::install(services);
        writer_ = std::make_unique<TransportDevice>(*transport_, QStringLiteral("jeton"));

        RelaisReseau::instance().reinitialiser();
        coordinator().reinitialiser();
        SyncTimings timings;
        timings.rattrapageMs = {3600000};
        timings.prechauffageMs = 3600000;
        timings.menageMs = 3600000;
        timings.drain.hookTimeoutMs = 100;
        timings.drain.otherTimeoutMs = 300;
        timings.drain.baseDelayMs = 20;
        coordinator().setTimings(timings);
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        coordinator().useDatabase(store_.get());
        serverWrite({backend::WriteOp::set(conversation(),
                                           Map{{QStringLiteral("contactName"), Value(QStringLiteral("Awa Mbuyi"))},
                                               {QStringLiteral("phone"), Value(conv_)},
                                               {QStringLiteral("lastMessageTime"),
                                                Value(backend::Timestamp::fromMillis(1'700'000'000'000))}})});
    }
    void TearDown() override
    {
        repository_.reset();
        coordinator().reinitialiser();
        RelaisReseau::instance().reinitialiser();
        coordinator().useDatabase(nullptr);
        if (store_)
            await(store_->close());
        store_.reset();
        backend::BackendServices::install(backend_->services());
        writer_.reset();
        firestore_.reset();
        client_.reset();
        transport_.reset();
        NetworkWatchFixture::TearDown();
    }

    static SyncCoordinator &coordinator() { return SyncCoordinator::instance(); }

    backend::ResourcePath conversation() const
    {
        return backend::ResourcePath::parse(QStringLiteral("tenants/%1/conversations/%2").arg(tenant_, conv_)).take();
    }
    backend::ResourcePath message(const QString &id) const
    {
        return conversation().child(QStringLiteral("messages")).take().child(id).take();
    }
    void serverWrite(QList<backend::WriteOp> writes)
    {
        auto ack = writer_->commit(std::move(writes));
        ASSERT_TRUE(ack.ok()) << ack.error().toString().toStdString();
    }

    // What the root and the home shell do at sign-in.
    void signIn()
    {
        auto remote = std::make_shared<FirestoreChatRepository>(tenant_, QStringLiteral("Agent Awa"));
        coordinator().configureOutbox(tenant_, remote);
        repository_ = std::make_unique<DriftChatRepository>(
            tenant_, QStringLiteral("Agent Awa"), coordinator().db(),
            [](QString id, int limit) { SyncCoordinator::instance().watchConversationMessages(id, limit); },
            [] { SyncCoordinator::instance().pokeOutbox(); },
            [](QDateTime before, int limit, std::optional<QStringList> visibleTo) {
                return SyncCoordinator::instance().fetchOlderConversations(before, limit, visibleTo);
            },
            remote);
        coordinator().start(tenant_, uid_);
        ASSERT_TRUE(waitUntil([&] { return localCount(QStringLiteral("conversations")) == 1; },
                              TransportDevice::kWaitMs));
    }

    int localCount(const QString &table)
    {
        return await(store_->db().customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table, {}))
            .first()
            .value(QStringLiteral("n"))
            .toInt();
    }
    QVariantMap localMessage()
    {
        const auto rows = await(store_->db().customSelect(
            QStringLiteral("SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ?"), {tenant_, conv_}));
        return rows.size() == 1 ? rows.first() : QVariantMap{};
    }

    FirestorePeer *peer_ = nullptr;
    QString tenant_;
    QString conv_;
    std::shared_ptr<backend::DocumentTransport> transport_;
    std::shared_ptr<backend::EmbeddedDocumentClient> client_;
    std::unique_ptr<backend::Firestore> firestore_;
    std::unique_ptr<TransportDevice> writer_;
    std::unique_ptr<db::AppDatabase> store_;
    std::unique_ptr<DriftChatRepository> repository_;
};

TEST_F(HostedSendPath, ATextGoesOutThroughTheOutboxAndItsStatusComesBack)
{
    signIn();
    QList<QList<Message>> threads;
    Subscription thread = repository_->watchMessages(conv_, 80, [&](QList<Message> m) { threads.append(m); });

    await(repository_->sendText(conv_, QStringLiteral("Bonjour, votre commande est prête.")));
    // At once, before any server answer: a pending outgoing message.
    QVariantMap local = localMessage();
    ASSERT_FALSE(local.isEmpty());
    const QString messageId = local.value(QStringLiteral("id")).toString();
    EXPECT_EQ(local.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(local.value(QStringLiteral("direction")).toString(), QStringLiteral("outgoing"));

    // It leaves through the outbox and lands in the hosted database as a
    // message document with the conversation's preview.
    ASSERT_TRUE(waitUntil([&] { return localCount(QStringLiteral("outbox")) == 0; }, TransportDevice::kWaitMs));
    auto doc = writer_->get(message(messageId));
    ASSERT_TRUE(doc.ok()) << doc.error().toString().toStdString();
    ASSERT_TRUE(doc->has_value());
    EXPECT_EQ((*doc)->fields.at(QStringLiteral("text")).toString(), QStringLiteral("Bonjour, votre commande est prête."));
    EXPECT_EQ((*doc)->fields.at(QStringLiteral("agentName")).toString(), QStringLiteral("Agent Awa"));
    auto conv = writer_->get(conversation());
    ASSERT_TRUE(conv.ok() && conv->has_value());
    EXPECT_EQ((*conv)->fields.at(QStringLiteral("lastMessagePreview")).toString(),
              QStringLiteral("Vous : Bonjour, votre commande est prête."));

    // The messaging server moves the status on; the local row follows.
    serverWrite({backend::WriteOp::merge(message(messageId), Map{{QStringLiteral("status"), Value("delivered")}})});
    ASSERT_TRUE(waitUntil([&] { return localMessage().value(QStringLiteral("status")) == QStringLiteral("delivered"); },
                          TransportDevice::kWaitMs));
    EXPECT_EQ(localMessage().value(QStringLiteral("local_dirty")).toInt(), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return !threads.isEmpty() && threads.last().size() == 1 &&
                   threads.last().first().status == MessageStatus::delivered;
        },
        TransportDevice::kWaitMs));
}

TEST_F(HostedSendPath, ATextWrittenOfflineLeavesOnceTheLinkReturns)
{
    signIn();
    link().setState(backend::NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    await(repository_->sendText(conv_, QStringLiteral("Je vous rappelle demain.")));
    const QString messageId = localMessage().value(QStringLiteral("id")).toString();
    ASSERT_FALSE(messageId.isEmpty());
    // The drain tries and fails for the network: the piece stays queued.
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = await(store_->db().customSelect(QStringLiteral("SELECT attempts FROM outbox"), {}));
        return rows.size() == 1 && rows.first().value(QStringLiteral("attempts")).toInt() >= 1;
    }));
    EXPECT_EQ(localMessage().value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    auto absent = writer_->get(message(messageId));
    ASSERT_TRUE(absent.ok()) << absent.error().toString().toStdString();
    EXPECT_FALSE(absent->has_value());

    link().setState(backend::NetworkLink::State::Online);
    NetworkService::instance().setEnLigne(true);
    coordinator().pokeOutbox();
    ASSERT_TRUE(waitUntil([&] { return localCount(QStringLiteral("outbox")) == 0; }, TransportDevice::kWaitMs));
    ASSERT_TRUE(waitUntil([&] { return client_->pendingWriteCount() == 0; }, TransportDevice::kWaitMs));
    auto arrived = writer_->get(message(messageId));
    ASSERT_TRUE(arrived.ok()) << arrived.error().toString().toStdString();
    ASSERT_TRUE(arrived->has_value());
    EXPECT_EQ((*arrived)->fields.at(QStringLiteral("text")).toString(), QStringLiteral("Je vous rappelle demain."));
    // Once: the message documents of the conversation hold it alone.
    backend::QuerySpec messages;
    messages.collection = conversation().child(QStringLiteral("messages")).take();
    auto all = writer_->query(messages);
    ASSERT_TRUE(all.ok()) << all.error().toString().toStdString();
    EXPECT_EQ(all->size(), 1);
}

} // namespace
} // namespace kovra::test
