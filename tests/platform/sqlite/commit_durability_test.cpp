// How far a connection's commits have reached the disk: commits are counted
// as they are made, a flush is asked only when someone waits, one flush
// covers every commit made before it, and a power cut takes back exactly the
// commits that were not yet on the disk.
#include "platform/sqlite/wal_checkpointer.h"

#include "support/coupure_courant.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kovra::test {
namespace {

using sqlite::WalCheckpointer;

bool run(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int rowsOf(const QString &file)
{
    sqlite3 *db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM t", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return n;
}

// Waits on the test's thread for whenDurable's answer, given on the helper's.
bool durable(WalCheckpointer &helper, quint64 mark)
{
    auto answer = std::make_shared<std::atomic<int>>(-1);
    helper.whenDurable(mark, [answer](bool ok) { answer->store(ok ? 1 : 0); });
    EXPECT_TRUE(waitUntil([&] { return answer->load() >= 0; }, 5000));
    return answer->load() == 1;
}

TEST(CommitDurabilityTest, ACommitWaitedForSurvivesAPowerCutAndTheOnesAfterItDoNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("d.db"));
    CoupureDeCourant coupure;
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(run(db, "PRAGMA journal_mode=WAL"));
    ASSERT_TRUE(run(db, "PRAGMA synchronous=NORMAL"));
    ASSERT_TRUE(run(db, "CREATE TABLE t(v INTEGER)"));
    auto helper = WalCheckpointer::start(db);
    ASSERT_TRUE(helper);
    const quint64 before = helper->commits();

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(run(db, "INSERT INTO t(v) VALUES(1)"));
    const quint64 mark = helper->commits();
    EXPECT_EQ(mark, before + 5);
    EXPECT_LT(helper->durableCommits(), mark); // nothing flushed them yet
    const int flushesBefore = coupure.flushes("d.db-wal");
    EXPECT_TRUE(durable(*helper, mark));
    EXPECT_GE(helper->durableCommits(), mark);
    EXPECT_EQ(coupure.flushes("d.db-wal"), flushesBefore + 1); // one flush for the five
    EXPECT_TRUE(durable(*helper, mark));                         // already there: no flush
    EXPECT_EQ(coupure.flushes("d.db-wal"), flushesBefore + 1);

    ASSERT_TRUE(run(db, "INSERT INTO t(v) VALUES(2)"));
    EXPECT_FALSE(helper->durableCommits() >= helper->commits());

    coupure.couper();
    helper.reset();
    sqlite3_close_v2(db);
    coupure.retablir();
    EXPECT_EQ(rowsOf(file), 5);
}

TEST(CommitDurabilityTest, WaitersAreToldWhenTheHelperStopsFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.filePath(QStringLiteral("s.db")).toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(run(db, "PRAGMA journal_mode=WAL"));
    ASSERT_TRUE(run(db, "CREATE TABLE t(v INTEGER)"));
    auto helper = WalCheckpointer::start(db);
    ASSERT_TRUE(helper);
    // A mark past every commit: no flush can reach it.
    std::atomic<int> answer{-1};
    helper->whenDurable(helper->commits() + 1, [&answer](bool ok) { answer.store(ok ? 1 : 0); });
    helper.reset();
    EXPECT_EQ(answer.load(), 0);
    sqlite3_close_v2(db);
}

} // namespace
} // namespace kovra::test
