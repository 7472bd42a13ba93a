#include "sync/message_prefetcher.h"

#include "core/data/data_fixture.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "platform/backend/model/write_op.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>

namespace kovra {
namespace {

using backend::FilterOp;
using backend::Map;
using backend::NetworkLink;
using backend::RuleRequest;
using backend::Timestamp;
using backend::Value;
using test::await;

constexpr qint64 kMinute = 60'000;

// A message list query the server answered.
struct MessagesQuery
{
    QString conversationId;
    qint64 limit = -1;
    QList<backend::Filter> filters;
};

class MessagePrefetcherTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        store = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        backend_->documentServer().setRuleHook([this](const RuleRequest &r) -> std::optional<bool> {
            if (r.operation == RuleRequest::Operation::List && r.query
                && r.path.lastSegment() == QLatin1String("messages")) {
                const QStringList segs = r.path.segments();
                QMutexLocker lock(&mutex);
                queries.append(MessagesQuery{segs.value(segs.size() - 2), r.query->limit.value_or(-1),
                                             r.query->filters});
            }
            return std::nullopt;
        });
    }

    void TearDown() override
    {
        prefetcher.reset();
        await(store->close());
        store.reset();
        EmbeddedDataTest::TearDown();
    }

    MessagePrefetcher &make()
    {
        prefetcher = std::make_unique<MessagePrefetcher>(*store, tenant, timings);
        return *prefetcher;
    }

    QList<MessagesQuery> serverQueries()
    {
        QMutexLocker lock(&mutex);
        return queries;
    }
    QStringList queriedConversations()
    {
        QStringList out;
        for (const MessagesQuery &q : serverQueries())
            out << q.conversationId;
        return out;
    }

    void localConversation(const QString &id, qint64 lastMessageTime, bool unread)
    {
        auto row = db::ConversationsCompanion::insert(id, tenant, lastMessageTime);
        row.hasUnread = unread;
        QList<db::ConversationsCompanion> rows;
        rows.append(row);
        await(store->conversationDao().upsertBatch(tenant, rows));
    }

    void localMessage(const QString &conversationId, const QString &id, qint64 timestamp)
    {
        QList<db::MessagesCompanion> rows;
        rows.append(db::MessagesCompanion::insert(id, tenant, conversationId, QStringLiteral("incoming"),
                                                  QStringLiteral("text"), timestamp));
        await(store->messageDao().upsertBatch(rows));
    }

    // Server messages m<i> of a conversation, the first the newest, one
    // minute apart.
    void serverMessages(const QString &conversationId, int count, qint64 newestMs, Map extra = {})
    {
        QList<backend::WriteOp> ops;
        for (int i = 0; i < count; ++i) {
            Map data{{"text", Value(QStringLiteral("message %1").arg(i))},
                     {"direction", Value("incoming")},
                     {"timestamp", Value(Timestamp::fromMillis(newestMs - i * kMinute))}};
            for (auto &[k, v] : extra)
                data[k] = v;
            const QString path =
                QStringLiteral("tenants/t1/conversations/%1/messages/m%2").arg(conversationId).arg(i, 3, 10, QLatin1Char('0'));
            ops.append(backend::WriteOp::set(backend::ResourcePath::parse(path).take(), data));
        }
        await(backend_->documentServer().adminCommit(ops));
    }

    QList<qint64> localTimes(const QString &conversationId)
    {
        QList<qint64> out;
        for (const QVariantMap &row : await(store->db().customSelect(
                 QStringLiteral("SELECT timestamp FROM messages WHERE tenant_id = ? AND conversation_id = ? "
                                "ORDER BY timestamp DESC"),
                 {tenant, conversationId})))
            out << row.value(QStringLiteral("timestamp")).toLongLong();
        return out;
    }

    const QString tenant = QStringLiteral("t1");
    const qint64 now = 1'717'000'000'000;
    std::unique_ptr<db::AppDatabase> store;
    std::unique_ptr<MessagePrefetcher> prefetcher;
    PrefetcherTimings timings{5};
    test::LogRecorder logs;
    QMutex mutex;
    QList<MessagesQuery> queries;
};

// ---------------------------------------------------------------------------
// Warm-up

TEST_F(MessagePrefetcherTest, WarmUpVisitsUnreadThenRecentOnceAndSkipsUpToDateOnes)
{
    // Unread: "both" (also among the recent), "fresh" (up to date).
    // Recent only: "recent", "dry" (nothing on the server).
    localConversation("both", now - 10 * kMinute, true);
    localConversation("recent", now - 1 * kMinute, false);
    localConversation("fresh", now - 20 * kMinute, true);
    localConversation("dry", now - 30 * kMinute, false);
    localMessage("fresh", "f1", now - 20 * kMinute);
    serverMessages("both", 35, now - 10 * kMinute);
    serverMessages("recent", 2, now - 1 * kMinute);

    await(make().warmTop());

    EXPECT_EQ(queriedConversations(), (QStringList{"both", "recent", "dry"}));
    for (const MessagesQuery &q : serverQueries()) {
        EXPECT_EQ(q.limit, 30);
        EXPECT_TRUE(q.filters.isEmpty());
    }
    // The 30 newest of 35.
    const QList<qint64> both = localTimes("both");
    ASSERT_EQ(both.size(), 30);
    EXPECT_EQ(both.first(), now - 10 * kMinute);
    EXPECT_EQ(both.last(), now - 10 * kMinute - 29 * kMinute);
    EXPECT_EQ(localTimes("recent").size(), 2);
    EXPECT_EQ(logs.withPrefix("[SYNC] préchauffage"),
              (QStringList{"[SYNC] préchauffage both : 30 message(s)", "[SYNC] préchauffage recent : 2 message(s)",
                           "[SYNC] préchauffage : 2 fiche(s) remplie(s), 1 à sec (réseau) — reprendra"}));
    EXPECT_FALSE(prefetcher->warming());

    // A later warm-up fills the dry one and leaves the others alone.
    serverMessages("dry", 1, now - 30 * kMinute);
    await(prefetcher->warmTop());
    EXPECT_EQ(queriedConversations(), (QStringList{"both", "recent", "dry", "dry"}));
    EXPECT_EQ(logs.withPrefix("[SYNC] préchauffage : ").last(), "[SYNC] préchauffage : 1 fiche(s) remplie(s)");
}

TEST_F(MessagePrefetcherTest, UpToDateConversationsAreSkippedWithoutThePause)
{
    timings.betweenConversationsMs = 2000;
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        localConversation(id, now - i * kMinute, i % 2 == 0);
        localMessage(id, "m", now - i * kMinute);
    }
    QElapsedTimer clock;
    clock.start();
    await(make().warmTop());
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(serverQueries().isEmpty());
    EXPECT_TRUE(logs.withPrefix("[SYNC] préchauffage").isEmpty());
}

TEST_F(MessagePrefetcherTest, OfflineEveryConversationIsDryAndAllAreTried)
{
    localConversation("a", now - kMinute, true);
    localConversation("b", now - 2 * kMinute, false);
    serverMessages("a", 3, now - kMinute);
    link().setState(NetworkLink::State::Offline);
    await(make().warmTop());
    EXPECT_TRUE(localTimes("a").isEmpty());
    EXPECT_TRUE(logs.contains("[SYNC] préchauffage : 0 fiche(s) remplie(s), 2 à sec (réseau) — reprendra"));
}

TEST_F(MessagePrefetcherTest, AFailedWarmUpIsLoggedAndCanRunAgain)
{
    localConversation("bad", now - kMinute, true);
    localConversation("later", now - 2 * kMinute, true);
    serverMessages("bad", 1, now - kMinute, Map{{"text", Value(qint64(5))}});
    serverMessages("later", 1, now - 2 * kMinute);

    MessagePrefetcher &p = make();
    await(p.warmTop());
    EXPECT_EQ(logs.withPrefix("[SYNC] préchauffage interrompu : ").size(), 1);
    EXPECT_EQ(queriedConversations(), (QStringList{"bad"}));
    EXPECT_FALSE(p.warming());

    await(p.warmTop());
    EXPECT_EQ(queriedConversations(), (QStringList{"bad", "bad"}));
}

TEST_F(MessagePrefetcherTest, ASecondWarmUpWhileOneRunsReturnsAtOnce)
{
    localConversation("a", now - kMinute, true);
    serverMessages("a", 2, now - kMinute);
    MessagePrefetcher &p = make();
    QCoro::Task<void> first = p.warmTop();
    EXPECT_TRUE(p.warming());
    await(p.warmTop());
    EXPECT_TRUE(p.warming());
    await(std::move(first));
    EXPECT_EQ(queriedConversations(), (QStringList{"a"}));
}

// Stopping the prefetcher, by dispose() or by destroying it, while the
// warm-up is between two conversations.
class PrefetcherStopTest : public MessagePrefetcherTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PrefetcherStopTest, StoppingEndsTheWarmUpBeforeItsNextConversation)
{
    const bool destroy = GetParam();
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        localConversation(id, now - i * kMinute, true);
        serverMessages(id, 2, now - i * kMinute);
    }
    make();
    // Stopped right after the first conversation is filled.
    const int sink = log::addSink([this, destroy](const QString &line) {
        if (!line.startsWith("[SYNC] préchauffage c0 "))
            return;
        if (destroy)
            prefetcher.reset();
        else
            prefetcher->dispose();
    });
    await(prefetcher->warmTop());
    log::removeSink(sink);

    EXPECT_EQ(queriedConversations(), (QStringList{"c0"}));
    EXPECT_TRUE(logs.withPrefix("[SYNC] préchauffage : ").isEmpty());
    if (!destroy) {
        EXPECT_TRUE(prefetcher->disposed());
        EXPECT_FALSE(prefetcher->warming());
        // Later refreshes and warm-ups do nothing.
        await(prefetcher->refreshIfStale("c1", now));
        await(prefetcher->warmTop());
        EXPECT_EQ(queriedConversations(), (QStringList{"c0"}));
    }
}

INSTANTIATE_TEST_SUITE_P(DisposeOrDestroy, PrefetcherStopTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Destroyed" : "Disposed");
                         });

// ---------------------------------------------------------------------------
// Refresh of one conversation

TEST_F(MessagePrefetcherTest, RefreshReadsOnlyWhatIsNewerThanTheStoredMessages)
{
    const qint64 stored = now - 5 * kMinute;
    localMessage("c", "old", stored);
    serverMessages("c", 8, now); // now, now-1min, … now-7min

    MessagePrefetcher &p = make();
    // Not older than what is stored: no server read.
    await(p.refreshIfStale("c", stored));
    await(p.refreshIfStale("c", stored - kMinute));
    EXPECT_TRUE(serverQueries().isEmpty());

    await(p.refreshIfStale("c", now));
    ASSERT_EQ(serverQueries().size(), 1);
    const MessagesQuery q = serverQueries().first();
    EXPECT_EQ(q.limit, 10);
    ASSERT_EQ(q.filters.size(), 1);
    EXPECT_EQ(q.filters[0].field.toString(), "timestamp");
    EXPECT_EQ(q.filters[0].op, FilterOp::GreaterThanOrEqual);
    EXPECT_EQ(q.filters[0].value.toTimestamp().toMillis(), stored);
    // The six from `stored` up, beside the local one.
    EXPECT_EQ(localTimes("c"), (QList<qint64>{now, now - kMinute, now - 2 * kMinute, now - 3 * kMinute,
                                              now - 4 * kMinute, stored, stored}));
}

TEST_F(MessagePrefetcherTest, RefreshOfAConversationWithoutMessagesReadsTheNewestTen)
{
    serverMessages("c", 12, now);
    await(make().refreshIfStale("c", now));
    ASSERT_EQ(serverQueries().size(), 1);
    EXPECT_TRUE(serverQueries().first().filters.isEmpty());
    EXPECT_EQ(localTimes("c").size(), 10);
    EXPECT_EQ(localTimes("c").first(), now);
}

TEST_F(MessagePrefetcherTest, TwoRefreshesOfOneConversationAtOnceReadTheServerOnce)
{
    serverMessages("c", 3, now);
    serverMessages("d", 3, now);
    MessagePrefetcher &p = make();
    QCoro::Task<void> first = p.refreshIfStale("c", now);
    QCoro::Task<void> second = p.refreshIfStale("c", now);
    QCoro::Task<void> other = p.refreshIfStale("d", now);
    await(std::move(second));
    await(std::move(first));
    await(std::move(other));
    QStringList ids = queriedConversations();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"c", "d"}));

    // Once over, the conversation may be refreshed again.
    serverMessages("c", 1, now + kMinute);
    await(p.refreshIfStale("c", now + kMinute));
    EXPECT_EQ(queriedConversations().count("c"), 2);
}

TEST_F(MessagePrefetcherTest, AFailedRefreshIsLoggedAndLeavesNothingBehind)
{
    serverMessages("c", 1, now, Map{{"type", Value(qint64(3))}});
    MessagePrefetcher &p = make();
    await(p.refreshIfStale("c", now));
    const QStringList failures = logs.withPrefix("[SYNC] rafraîchissement c : ");
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(localTimes("c").isEmpty());

    await(p.refreshIfStale("c", now));
    EXPECT_EQ(serverQueries().size(), 2);
}

} // namespace
} // namespace kovra
