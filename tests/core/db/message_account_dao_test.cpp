// The message access object (upserts, status, thread watch, retention) and
// the local accounts.
#include "db/account_dao.h"
#include "db/message_dao.h"
#include "store_fixture.h"

#include <QThread>

using namespace kovra::db;
using namespace kovra::db::testing;
using kovra::test::pumpEvents;

namespace {

class MessageDaoTest : public StoreTest
{
protected:
    MessageDao &dao() { return store->messageDao(); }

    QList<MessageRow> thread(const QString &tenant, const QString &conversation, int limit = 1000)
    {
        WatchProbe<QList<MessageRow>> probe;
        probe.subscription = dao().watchForConversation(tenant, conversation, limit, probe.onValue());
        EXPECT_TRUE(probe.waitFor(1));
        return probe.values.value(0);
    }
    int count(const QString &sql, const QVariantList &args = {}) { return scalar(sql, args).toInt(); }
};

TEST_F(MessageDaoTest, UpsertReplacesTheWholeRowAndKeysIncludeTheConversation)
{
    auto m = message("A", "c1", "m1", 10, true);
    m.status = QStringLiteral("pending");
    m.agentName = QStringLiteral("Awa");
    await(dao().upsertBatch({m, message("A", "c2", "m1", 11)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 2);
    await(dao().upsertBatch({message("A", "c1", "m1", 12)}));
    const auto rows = thread("A", "c1");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, QStringLiteral("sent"));
    EXPECT_FALSE(rows[0].localDirty);
    EXPECT_FALSE(rows[0].agentName.has_value());
    EXPECT_EQ(rows[0].timestamp, 12);
    await(dao().upsertBatch({}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 2);
}

TEST_F(MessageDaoTest, SetLocalStatusChangesOnlyTheStatusOfAStoredMessage)
{
    await(dao().upsertBatch({message("A", "c1", "m1", 10, true)}));
    EXPECT_EQ(await(dao().setLocalStatus("A", "c1", "m1", "failed")), 1);
    EXPECT_EQ(await(dao().setLocalStatus("A", "c1", "absent", "failed")), 0);
    EXPECT_EQ(await(dao().setLocalStatus("B", "c1", "m1", "failed")), 0);
    const auto rows = thread("A", "c1");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, QStringLiteral("failed"));
    EXPECT_TRUE(rows[0].localDirty);
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 1);
}

TEST_F(MessageDaoTest, ThreadWatchGivesTheNewestFirstAndFollowsWrites)
{
    QList<MessagesCompanion> rows;
    for (int i = 0; i < 50; ++i)
        rows << message("A", "c1", QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')), 1000 + i);
    await(dao().upsertBatch(rows));
    WatchProbe<QList<MessageRow>> probe;
    probe.subscription = dao().watchForConversation("A", "c1", 30, probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    ASSERT_EQ(probe.last().size(), 30);
    EXPECT_EQ(probe.last().first().id, QStringLiteral("m49"));
    EXPECT_EQ(probe.last().last().id, QStringLiteral("m20"));

    await(dao().upsertBatch({message("A", "c1", "nouveau", 5000)}));
    ASSERT_TRUE(probe.waitFor(2));
    EXPECT_EQ(probe.last().first().id, QStringLiteral("nouveau"));
    EXPECT_EQ(await(dao().deleteForConversation("A", "c1")), 51);
    ASSERT_TRUE(probe.waitFor(3));
    EXPECT_TRUE(probe.last().isEmpty());
}

TEST_F(MessageDaoTest, DeleteOneRemovesOnlyThatMessageAndWakesTheThread)
{
    // Same message id in another conversation and another workspace.
    await(dao().upsertBatch({message("A", "c1", "m1", 10), message("A", "c1", "m2", 20), message("A", "c2", "m1", 10),
                             message("B", "c1", "m1", 10)}));
    WatchProbe<QList<MessageRow>> probe;
    probe.subscription = dao().watchForConversation("A", "c1", 10, probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_EQ(await(dao().deleteOne("A", "c1", "m1")), 1);
    ASSERT_TRUE(probe.waitFor(2));
    EXPECT_EQ(idsOf(probe.last()), QStringList{QStringLiteral("m2")});
    EXPECT_EQ(await(dao().deleteOne("A", "c1", "m1")), 0);
    EXPECT_TRUE(await(dao().exists("A", "c2", "m1")));
    EXPECT_TRUE(await(dao().exists("B", "c1", "m1")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 3);
}

TEST_F(MessageDaoTest, ExistsAndNewestTimestamp)
{
    EXPECT_FALSE(await(dao().newestTimestamp("A", "c1")).has_value());
    await(dao().upsertBatch({message("A", "c1", "m1", 10), message("A", "c1", "m2", 30), message("A", "c2", "m3", 99)}));
    EXPECT_EQ(await(dao().newestTimestamp("A", "c1")), std::optional<qint64>(30));
    EXPECT_TRUE(await(dao().exists("A", "c1", "m2")));
    EXPECT_FALSE(await(dao().exists("A", "c2", "m2")));
    EXPECT_FALSE(await(dao().exists("B", "c1", "m2")));
}

TEST_F(MessageDaoTest, AHistoryPageHoldsTheMessagesUpToAnInstantNewestFirst)
{
    await(dao().upsertBatch({message("A", "c1", "m1", 10), message("A", "c1", "m2", 20), message("A", "c1", "m3", 20),
                             message("A", "c1", "m4", 30), message("A", "c2", "x1", 15),
                             message("B", "c1", "y1", 15)}));
    const auto ids = [](const QList<MessageRow> &rows) {
        QStringList out;
        for (const MessageRow &r : rows)
            out << r.id;
        return out;
    };
    // The instant itself is included: the caller drops what it holds of it.
    const QStringList page = ids(await(dao().pageJusquA("A", "c1", 20, 10)));
    ASSERT_EQ(page.size(), 3);
    EXPECT_EQ(page.last(), QStringLiteral("m1"));
    EXPECT_EQ(ids(await(dao().pageJusquA("A", "c1", 30, 1))), QStringList{"m4"});
    EXPECT_TRUE(await(dao().pageJusquA("A", "c1", 9, 10)).isEmpty());
}

TEST_F(MessageDaoTest, OutgoingAwaitingStatusNeedsAnOutgoingPendingOrQueuedMessageOfThatConversation)
{
    struct Case
    {
        const char *tenant;
        const char *conversation;
        const char *direction;
        const char *status;
        bool awaiting;
    };
    const Case cases[] = {
        {"A", "c1", "outgoing", "pending", true},
        {"A", "c1", "outgoing", "queued", true},
        {"A", "c1", "outgoing", "sent", false},
        {"A", "c1", "outgoing", "failed", false},
        {"A", "c1", "incoming", "pending", false},
        {"B", "c1", "outgoing", "pending", false}, // another workspace
        {"A", "c2", "outgoing", "pending", false}, // another conversation
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3 %4").arg(c.tenant, c.conversation, c.direction, c.status).toStdString());
        exec("DELETE FROM messages");
        auto m = MessagesCompanion::insert("m1", c.tenant, c.conversation, c.direction, "text", 10);
        m.status = QString::fromLatin1(c.status);
        await(dao().upsertBatch({m, message("A", "c1", "autre", 11)}));
        EXPECT_EQ(await(dao().hasOutgoingAwaitingStatus("A", "c1")), c.awaiting);
    }
}

TEST_F(MessageDaoTest, RetentionKeepsTheHundredNewestSyncedAndEveryLocalOne)
{
    struct Case
    {
        const char *conversation;
        int synced;
        int dirty;
        int removed;
    };
    const Case cases[] = {{"c150", 150, 10, 50}, {"c100", 100, 5, 0}, {"c20", 20, 0, 0}, {"c101", 101, 0, 1}};
    QList<MessagesCompanion> rows;
    int expectedRemoved = 0;
    for (const Case &k : cases) {
        for (int i = 0; i < k.synced; ++i)
            rows << message("A", k.conversation, QStringLiteral("s%1").arg(i), 10'000 + i);
        // Locally changed messages, older than every synced one.
        for (int i = 0; i < k.dirty; ++i)
            rows << message("A", k.conversation, QStringLiteral("d%1").arg(i), i, true);
        expectedRemoved += k.removed;
    }
    for (int i = 0; i < 150; ++i)
        rows << message("B", "c150", QStringLiteral("s%1").arg(i), i);
    await(dao().upsertBatch(rows));

    WatchProbe<QList<MessageRow>> probe;
    probe.subscription = dao().watchForConversation("A", "c150", 500, probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_EQ(await(dao().trimAll("A")), expectedRemoved);
    ASSERT_TRUE(probe.waitFor(2)); // the retention wakes message watches

    for (const Case &k : cases) {
        const QString c = QString::fromLatin1(k.conversation);
        EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE tenant_id = 'A' AND conversation_id = ? "
                        "AND local_dirty = 0",
                        {c}),
                  std::min(k.synced, 100))
            << k.conversation;
        EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE conversation_id = ? AND local_dirty = 1", {c}), k.dirty);
        if (k.synced > 100) {
            // The oldest synced ones went.
            EXPECT_EQ(count("SELECT MIN(timestamp) FROM messages WHERE tenant_id = 'A' AND conversation_id = ? "
                            "AND local_dirty = 0",
                            {c}),
                      10'000 + k.synced - 100);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE tenant_id = 'B'"), 150);
    EXPECT_EQ(await(dao().trimAll("A")), 0);
}

TEST_F(MessageDaoTest, RetentionWithTiesAtTheEdgeKeepsExactlyAHundred)
{
    QList<MessagesCompanion> rows;
    for (int i = 0; i < 120; ++i)
        rows << message("A", "c1", QStringLiteral("m%1").arg(i), i < 90 ? 1000 + i : 500); // 30 share a time
    await(dao().upsertBatch(rows));
    EXPECT_EQ(await(dao().trimAll("A")), 20);
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 100);
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE timestamp >= 1000"), 90);
}

class AccountDaoTest : public StoreTest
{
protected:
    AccountDao &dao() { return store->accountDao(); }
};

TEST_F(AccountDaoTest, RememberCleansTheAddressAndKeepsOneRowPerAddress)
{
    await(dao().remember("  Awa Diallo ", "  Awa@Example.COM ", "A"));
    await(dao().remember("Awa D.", "awa@example.com", "B"));
    await(dao().remember("Personne", "   ", "A"));
    await(dao().remember("Personne", "", "A"));
    const auto rows = await(dao().recent());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].email, QStringLiteral("awa@example.com"));
    EXPECT_EQ(rows[0].displayName, QStringLiteral("Awa D."));
    EXPECT_EQ(rows[0].tenantId, QStringLiteral("B"));
    EXPECT_GT(rows[0].lastLoginAt, QDateTime::currentMSecsSinceEpoch() - 60'000);

    await(dao().remember("  Trim  ", "trim@x.cd", "A"));
    const auto both = await(dao().recent());
    ASSERT_EQ(both.size(), 2);
    // Two sign-ins in one millisecond tie: look the row up by address.
    const auto trimmed = std::find_if(both.begin(), both.end(), [](const LocalAccountRow &r) {
        return r.email == QLatin1String("trim@x.cd");
    });
    ASSERT_NE(trimmed, both.end());
    EXPECT_EQ(trimmed->displayName, QStringLiteral("Trim"));
}

TEST_F(AccountDaoTest, RecentListsTheEightLatestOfEveryWorkspace)
{
    for (int i = 0; i < 9; ++i) {
        exec(QStringLiteral("INSERT INTO local_accounts (email, tenant_id, last_login_at) VALUES (?, ?, ?)"),
             {QStringLiteral("u%1@x.cd").arg(i), i % 2 ? "A" : "B", 1000 + i});
    }
    const auto rows = await(dao().recent());
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.first().email, QStringLiteral("u8@x.cd"));
    EXPECT_EQ(rows.last().email, QStringLiteral("u1@x.cd"));
}

} // namespace
