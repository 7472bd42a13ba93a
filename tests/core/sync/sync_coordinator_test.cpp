// The synchronisation coordinator against the embedded backend and a real
// local store: per-workspace start and stop, the drain appearing once both
// the workspace and its repository are known, the queue entry point, and
// the bounded set of conversations synchronised live.
#include "core/data/data_fixture.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "sync/sync_coordinator.h"

#include <QJsonDocument>

namespace kovra::test {
namespace {

// Records the sales it is asked to send; everything else is the real
// repository.
class SalesRecorder : public FirestoreChatRepository
{
public:
    using FirestoreChatRepository::FirestoreChatRepository;
    QCoro::Task<void> registerOperationRaw(QVariantMap payload) override
    {
        sent.append(payload.value(QStringLiteral("iu")).toString());
        co_return;
    }
    QStringList sent;
};

class SyncCoordinatorTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        coordinator().reinitialiser();
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        SyncTimings timings;
        // The deferred tasks stay out of the way unless a test wants them.
        timings.rattrapageMs = {3600000};
        timings.prechauffageMs = 3600000;
        timings.menageMs = 3600000;
        coordinator().setTimings(timings);
        coordinator().useDatabase(store_.get());
    }
    void TearDown() override
    {
        coordinator().reinitialiser();
        await(store_->close());
        store_.reset();
        EmbeddedDataTest::TearDown();
    }

    static SyncCoordinator &coordinator() { return SyncCoordinator::instance(); }
    std::shared_ptr<SalesRecorder> repository(const QString &tenant = QString::fromLatin1(kTenant))
    {
        return std::make_shared<SalesRecorder>(tenant, QStringLiteral("Agent"));
    }
    int outboxRows()
    {
        return await(store_->db().customSelect(QStringLiteral("SELECT local_id FROM outbox"), {})).size();
    }

    std::unique_ptr<db::AppDatabase> store_;
};

TEST_F(SyncCoordinatorTest, StartsOncePerWorkspaceAndSwitchesCleanly)
{
    LogRecorder logs;
    coordinator().start(QStringLiteral("t1"), uid_);
    coordinator().start(QStringLiteral("t1"), uid_);
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[SYNC] coordinateur démarré")).size(), 1);
    coordinator().watchConversationMessages(QStringLiteral("c1"));
    EXPECT_EQ(coordinator().watchedConversations(), QStringList{QStringLiteral("c1")});

    coordinator().start(QStringLiteral("t2"), uid_);
    EXPECT_EQ(coordinator().tenantId(), QStringLiteral("t2"));
    EXPECT_TRUE(coordinator().watchedConversations().isEmpty());
    EXPECT_TRUE(logs.contains(QStringLiteral("[SYNC] coordinateur démarré pour t2")));

    coordinator().stop();
    EXPECT_FALSE(coordinator().started());
    coordinator().watchConversationMessages(QStringLiteral("c1"));
    EXPECT_TRUE(coordinator().watchedConversations().isEmpty());
}

TEST_F(SyncCoordinatorTest, DrainStartsWhenBothSidesAreKnown)
{
    // Repository first, then the workspace.
    coordinator().configureOutbox(QStringLiteral("t1"), repository());
    EXPECT_EQ(coordinator().drain(), nullptr);
    coordinator().start(QStringLiteral("t1"), uid_);
    ASSERT_NE(coordinator().drain(), nullptr);

    // Stop then start again: the configured repository is kept.
    coordinator().stop();
    EXPECT_EQ(coordinator().drain(), nullptr);
    coordinator().start(QStringLiteral("t1"), uid_);
    EXPECT_NE(coordinator().drain(), nullptr);

    // A repository of another workspace gives no drain.
    coordinator().stop();
    coordinator().configureOutbox(QStringLiteral("autre"), repository(QStringLiteral("autre")));
    coordinator().start(QStringLiteral("t1"), uid_);
    EXPECT_EQ(coordinator().drain(), nullptr);

    // The workspace first, then the repository: the drain starts at once.
    coordinator().configureOutbox(QStringLiteral("t1"), repository());
    EXPECT_NE(coordinator().drain(), nullptr);
}

TEST_F(SyncCoordinatorTest, EnqueueArgentNeedsADrainAndWakesIt)
{
    QVariantMap sale{{QStringLiteral("iu"), QStringLiteral("vente-1")}, {QStringLiteral("paid"), 10}};
    coordinator().start(QStringLiteral("t1"), uid_);
    EXPECT_FALSE(await(coordinator().enqueueArgent(QString(db::outbox::kRegisterOperation), sale)));
    EXPECT_EQ(outboxRows(), 0);

    auto remote = repository();
    coordinator().configureOutbox(QStringLiteral("t1"), remote);
    EXPECT_TRUE(await(coordinator().enqueueArgent(QString(db::outbox::kRegisterOperation), sale)));
    ASSERT_TRUE(waitUntil([&] { return remote->sent.size() == 1; }));
    EXPECT_EQ(remote->sent, QStringList{QStringLiteral("vente-1")});
    ASSERT_TRUE(waitUntil([&] { return outboxRows() == 0; }));
}

TEST_F(SyncCoordinatorTest, NetworkReturnWakesTheDrain)
{
    auto remote = repository();
    coordinator().configureOutbox(QStringLiteral("t1"), remote);
    coordinator().start(QStringLiteral("t1"), uid_);
    ASSERT_TRUE(waitUntil([&] { return !coordinator().drain()->running(); }));

    // A row stored behind the drain's back is only sent on a wake-up.
    auto row = db::OutboxCompanion::insert(QStringLiteral("l1"), QStringLiteral("t1"),
                                           QString(db::outbox::kRegisterOperation),
                                           QStringLiteral("{\"iu\":\"vente-2\"}"), 1, 1);
    await(store_->outboxDao().enqueue(row));
    pumpEvents(50);
    EXPECT_TRUE(remote->sent.isEmpty());

    NetworkService::instance().setEnLigne(false);
    NetworkService::instance().setEnLigne(true);
    ASSERT_TRUE(waitUntil([&] { return remote->sent.size() == 1; }));
}

TEST_F(SyncCoordinatorTest, AtMostEightConversationsAreFollowed)
{
    coordinator().start(QStringLiteral("t1"), uid_);
    for (int i = 1; i <= 8; ++i)
        coordinator().watchConversationMessages(QStringLiteral("c%1").arg(i));
    // Reopening c1 makes it recent; the ninth pushes out c2.
    coordinator().watchConversationMessages(QStringLiteral("c1"));
    coordinator().watchConversationMessages(QStringLiteral("c9"));
    const QStringList watched = coordinator().watchedConversations();
    EXPECT_EQ(watched.size(), 8);
    EXPECT_FALSE(watched.contains(QStringLiteral("c2")));
    EXPECT_EQ(watched.first(), QStringLiteral("c3"));
    EXPECT_EQ(watched.last(), QStringLiteral("c9"));

    EXPECT_EQ(coordinator().messageLimit(QStringLiteral("c9")), 80);
    coordinator().watchConversationMessages(QStringLiteral("c9"), 200);
    EXPECT_EQ(coordinator().messageLimit(QStringLiteral("c9")), 200);
    coordinator().watchConversationMessages(QStringLiteral("c9"), 50);
    EXPECT_EQ(coordinator().messageLimit(QStringLiteral("c9")), 200);
}

TEST_F(SyncCoordinatorTest, FetchOlderAnswersZeroWhileStopped)
{
    EXPECT_EQ(await(coordinator().fetchOlderConversations(QDateTime::currentDateTime(), 50, std::nullopt)), 0);
}

TEST_F(SyncCoordinatorTest, DeferredCatchUpAndRetentionRunForTheCurrentSession)
{
    SyncTimings timings = coordinator().timings();
    timings.rattrapageMs = {10, 10};
    timings.menageMs = 10;
    coordinator().setTimings(timings);
    // More than the kept number of messages in one conversation.
    QList<db::MessagesCompanion> messages;
    for (int i = 0; i < db::MessageDao::kRetention + 5; ++i)
        messages.append(db::MessagesCompanion::insert(QStringLiteral("m%1").arg(i), QStringLiteral("t1"),
                                                      QStringLiteral("c1"), QStringLiteral("incoming"),
                                                      QStringLiteral("text"), 1000 + i));
    await(store_->messageDao().upsertBatch(messages));
    serverSet(QStringLiteral("tenants/t1/conversations/c7"),
              backend::Map{{QStringLiteral("contactName"), backend::Value(QStringLiteral("Awa"))},
                           {QStringLiteral("lastMessageTime"), backend::Value(backend::Timestamp::fromMillis(5000))}});

    LogRecorder logs;
    coordinator().start(QStringLiteral("t1"), uid_);
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("[SYNC] rétention : 5 message(s) froid(s) purgé(s)")); }));
    ASSERT_TRUE(waitUntil([&] {
        return !logs.withPrefix(QStringLiteral("[SYNC] rattrapage terminé")).isEmpty();
    }));
    EXPECT_TRUE(await(store_->conversationDao().existe(QStringLiteral("t1"), QStringLiteral("c7"))));
}

} // namespace
} // namespace kovra::test
