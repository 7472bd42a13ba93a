// The path of a text from a conversation to the server and back, with every
// piece of the local-first machinery real: the local-first repository, the
// local store, the outbox and its drain, the remote repository over the
// embedded backend, and the synchronisation engines that bring the server's
// version back. Then the same with the link down, frozen, and the program
// restarted in between: the text still arrives once.
#include "core/services/network_watch_fixture.h"
#include "data/drift_chat_repository.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/outbox_kinds.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "sync/relais_reseau.h"
#include "sync/sync_coordinator.h"

namespace kovra::test {
namespace {

using backend::Map;
using backend::NetworkLink;
using backend::Value;

const QString kConv = QStringLiteral("243810000001");

class TypicalRequestTest : public NetworkWatchFixture<EmbeddedDataTest>
{
protected:
    void SetUp() override
    {
        NetworkWatchFixture::SetUp();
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
        openStore();
        serverSet(QStringLiteral("tenants/t1/conversations/") + kConv,
                  Map{{QStringLiteral("contactName"), Value(QStringLiteral("Awa Mbuyi"))},
                      {QStringLiteral("phone"), Value(kConv)},
                      {QStringLiteral("lastMessageTime"), Value(backend::Timestamp::fromMillis(1'700'000'000'000))}});
    }
    void TearDown() override
    {
        repository_.reset();
        coordinator().reinitialiser();
        RelaisReseau::instance().reinitialiser();
        closeStore();
        NetworkWatchFixture::TearDown();
    }

    static SyncCoordinator &coordinator() { return SyncCoordinator::instance(); }

    void openStore()
    {
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        coordinator().useDatabase(store_.get());
    }
    void closeStore()
    {
        coordinator().useDatabase(nullptr);
        if (store_)
            await(store_->close());
        store_.reset();
    }

    // What the root and the home shell do at sign-in.
    void signIn()
    {
        auto remote = std::make_shared<FirestoreChatRepository>(QStringLiteral("t1"), QStringLiteral("Agent Awa"));
        coordinator().configureOutbox(QStringLiteral("t1"), remote);
        repository_ = std::make_unique<DriftChatRepository>(
            QStringLiteral("t1"), QStringLiteral("Agent Awa"), coordinator().db(),
            [](QString id, int limit) { SyncCoordinator::instance().watchConversationMessages(id, limit); },
            [] { SyncCoordinator::instance().pokeOutbox(); },
            [](QDateTime before, int limit, std::optional<QStringList> visibleTo) {
                return SyncCoordinator::instance().fetchOlderConversations(before, limit, visibleTo);
            },
            remote);
        coordinator().start(QStringLiteral("t1"), uid_);
        ASSERT_TRUE(waitUntil([&] { return localCount(QStringLiteral("conversations")) == 1; }));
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
            QStringLiteral("SELECT * FROM messages WHERE tenant_id = 't1' AND conversation_id = ?"), {kConv}));
        return rows.size() == 1 ? rows.first() : QVariantMap{};
    }
    // The message documents the server holds for the conversation.
    QList<backend::Document> serverMessages()
    {
        backend::QuerySpec q;
        q.collection = backend::ResourcePath::parse(QStringLiteral("tenants/t1/conversations/") + kConv +
                                                    QStringLiteral("/messages"))
                           .take();
        return await(backend_->documentServer().adminQuery(q));
    }
    std::optional<backend::Document> serverConversation()
    {
        return await(backend_->documentServer().adminGet(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/conversations/") + kConv).take()));
    }
    // What the messaging server does once WhatsApp has the text.
    void serverMarks(const QString &messageId, const QString &status)
    {
        QList<backend::WriteOp> ops;
        ops.append(backend::WriteOp::merge(backend::ResourcePath::parse(QStringLiteral("tenants/t1/conversations/") +
                                                                        kConv + QStringLiteral("/messages/") +
                                                                        messageId)
                                               .take(),
                                           Map{{QStringLiteral("status"), Value(status)}}));
        await(backend_->documentServer().adminCommit(ops));
    }

    std::unique_ptr<db::AppDatabase> store_;
    std::unique_ptr<DriftChatRepository> repository_;
};

TEST_F(TypicalRequestTest, ATextGoesOutThroughTheOutboxAndItsStatusComesBack)
{
    signIn();
    QList<QList<Message>> threads;
    Subscription thread = repository_->watchMessages(kConv, 80, [&](QList<Message> m) { threads.append(m); });

    await(repository_->sendText(kConv, QStringLiteral("Bonjour, votre commande est prête.")));
    // At once, before any server answer: a pending outgoing message.
    QVariantMap local = localMessage();
    ASSERT_FALSE(local.isEmpty());
    const QString messageId = local.value(QStringLiteral("id")).toString();
    EXPECT_EQ(local.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(local.value(QStringLiteral("direction")).toString(), QStringLiteral("outgoing"));

    // It leaves through the outbox and lands as a message document with the
    // conversation's preview.
    ASSERT_TRUE(waitUntil([&] { return localCount(QStringLiteral("outbox")) == 0; }));
    const auto docs = serverMessages();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().path.lastSegment(), messageId);
    EXPECT_EQ(docs.first().fields.at(QStringLiteral("text")).toString(),
              QStringLiteral("Bonjour, votre commande est prête."));
    EXPECT_EQ(docs.first().fields.at(QStringLiteral("agentName")).toString(), QStringLiteral("Agent Awa"));
    const auto conversation = serverConversation();
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->fields.at(QStringLiteral("lastMessagePreview")).toString(),
              QStringLiteral("Vous : Bonjour, votre commande est prête."));

    // The server side moves the status on; the local row follows.
    serverMarks(messageId, QStringLiteral("delivered"));
    ASSERT_TRUE(waitUntil([&] { return localMessage().value(QStringLiteral("status")) == QStringLiteral("delivered"); }));
    EXPECT_EQ(localMessage().value(QStringLiteral("local_dirty")).toInt(), 0);
    ASSERT_TRUE(waitUntil([&] {
        return !threads.isEmpty() && threads.last().size() == 1 &&
               threads.last().first().status == MessageStatus::delivered;
    }));
}

TEST_F(TypicalRequestTest, OfflineThenRestartedThenBackOnlineTheTextArrivesOnce)
{
    signIn();
    link().setState(NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);

    await(repository_->sendText(kConv, QStringLiteral("Envoyé hors ligne")));
    const QString messageId = localMessage().value(QStringLiteral("id")).toString();
    ASSERT_FALSE(messageId.isEmpty());
    // The drain tries and fails for the network: the piece stays queued.
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = await(store_->db().customSelect(QStringLiteral("SELECT attempts FROM outbox"), {}));
        return rows.size() == 1 && rows.first().value(QStringLiteral("attempts")).toInt() >= 1;
    }));
    EXPECT_TRUE(serverMessages().isEmpty());

    // The program stops: the synchronisation, the store and the backend.
    repository_.reset();
    coordinator().reinitialiser();
    closeStore();
    backend::BackendServices::clear();
    backend_.reset();

    // It starts again with the link back.
    reopenBackend();
    NetworkService::instance().setEnLigne(true);
    SyncTimings timings = coordinator().timings();
    timings.drain.otherTimeoutMs = 2000;
    timings.rattrapageMs = {3600000};
    timings.prechauffageMs = 3600000;
    timings.menageMs = 3600000;
    coordinator().setTimings(timings);
    openStore();
    signIn();

    ASSERT_TRUE(waitUntil([&] { return localCount(QStringLiteral("outbox")) == 0; }, 10000));
    const auto docs = serverMessages();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().path.lastSegment(), messageId);
    EXPECT_EQ(docs.first().fields.at(QStringLiteral("text")).toString(), QStringLiteral("Envoyé hors ligne"));
}

TEST_F(TypicalRequestTest, AFrozenLinkLeavesTheTextQueuedUntilTheLinkComesBack)
{
    signIn();
    // Only HTTPS goes through: the relay's functions are not served here, so
    // the text waits in the outbox.
    link().setState(NetworkLink::State::Frozen);
    await(repository_->sendText(kConv, QStringLiteral("Pendant le gel")));
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = await(store_->db().customSelect(QStringLiteral("SELECT attempts FROM outbox"), {}));
        return rows.size() == 1 && rows.first().value(QStringLiteral("attempts")).toInt() >= 1;
    }));

    link().setState(NetworkLink::State::Online);
    coordinator().pokeOutbox();
    ASSERT_TRUE(waitUntil([&] { return localCount(QStringLiteral("outbox")) == 0; }, 10000));
    EXPECT_EQ(serverMessages().size(), 1);
}

} // namespace
} // namespace kovra::test
