// Checkpoints on a thread of their own: what is committed still reaches the
// database file, the log stays bounded however long the writes go on, and
// once the helper goes the connection checkpoints by itself again.
#include "platform/sqlite/wal_checkpointer.h"

#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kovra::test {
namespace {

using sqlite::WalCheckpointer;

bool run(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One frame of the log: a page and its header.
constexpr qint64 kFrameBytes = 4096 + 24;

class WalCheckpointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("w.db"));
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        ASSERT_TRUE(run(db, "PRAGMA journal_mode=WAL"));
        ASSERT_TRUE(run(db, "PRAGMA synchronous=NORMAL"));
        // As every connection of the application: a commit that meets the
        // copy thread's lock waits for it instead of failing at once.
        ASSERT_TRUE(run(db, "PRAGMA busy_timeout=5000"));
        ASSERT_TRUE(run(db, "CREATE TABLE t(b BLOB)"));
    }
    void TearDown() override
    {
        checkpointer.reset();
        sqlite3_close_v2(db);
    }

    // Each commit adds a page-sized row: about two frames to the log.
    void commitRows(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(run(db, "INSERT INTO t(b) VALUES(randomblob(3000))")) << i;
    }

    qint64 logFrames() const { return QFileInfo(file + QStringLiteral("-wal")).size() / kFrameBytes; }

    // Rows found in the database file alone, without its log (-1: not readable yet).
    int rowsInFileAlone()
    {
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-wal"));
        if (!QFile::copy(file, copy))
            return -1;
        return rowsIn(copy);
    }

    int rowsSeenByANewConnection() { return rowsIn(file); }

    // The rows of table t as a fresh read-only connection to `path` sees them
    // (-1 when it cannot tell).
    static int rowsIn(const QString &path)
    {
        sqlite3 *c = nullptr;
        int rows = -1;
        if (sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(c, "SELECT count(*) FROM t", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                rows = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(c);
        return rows;
    }

    QTemporaryDir dir;
    QString file;
    sqlite3 *db = nullptr;
    std::unique_ptr<WalCheckpointer> checkpointer;
};

TEST_F(WalCheckpointerTest, CommitsReachTheDatabaseFile)
{
    checkpointer = WalCheckpointer::start(db);
    ASSERT_TRUE(checkpointer);
    commitRows(700); // past the threshold, short of what the writer would copy itself
    ASSERT_GE(logFrames(), WalCheckpointer::kStartFrames);
    ASSERT_LT(logFrames(), WalCheckpointer::kInlineFrames);
    // The thread copies by rounds of at least kStepFrames pages while the
    // writer goes on, then what is left once it is quiet: in the end the file
    // alone holds every row. A copy of the file taken during a round may be
    // torn (unreadable, or short): only the final state is asserted.
    int rows = -1;
    EXPECT_TRUE(waitUntil([&] {
        rows = rowsInFileAlone();
        return rows == 700;
    }, 10000)) << rows;
    EXPECT_EQ(rowsSeenByANewConnection(), 700);
}

TEST_F(WalCheckpointerTest, AQuietWriterLeavesNothingInTheLog)
{
    checkpointer = WalCheckpointer::start(db);
    ASSERT_TRUE(checkpointer);
    commitRows(400); // about 1200 pages: one round, then the rest once quiet
    ASSERT_TRUE(waitUntil([&] { return rowsInFileAlone() == 400; }, 10000));
    // Everything was copied, so a next commit starts the log afresh: the
    // first one that finds no reader on the log (the helper may be reading
    // at that very moment on a loaded machine).
    int logged = -1, copied = -1, added = 0;
    const bool afresh = waitUntil([&] {
        commitRows(1);
        ++added;
        const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        return rc == SQLITE_OK && logged >= 1 && logged < 10; // that commit's pages, not the 1200 before
    });
    EXPECT_TRUE(afresh) << logged;
    EXPECT_LE(added, 20);
    EXPECT_EQ(rowsSeenByANewConnection(), 400 + added);
}

TEST_F(WalCheckpointerTest, LogStaysBoundedUnderSustainedWrites)
{
    checkpointer = WalCheckpointer::start(db);
    ASSERT_TRUE(checkpointer);
    commitRows(6000);
    EXPECT_LE(logFrames(), 2 * WalCheckpointer::kInlineFrames + 10);
    EXPECT_EQ(rowsSeenByANewConnection(), 6000);
}

TEST_F(WalCheckpointerTest, OnceGoneTheConnectionCheckpointsByItself)
{
    checkpointer = WalCheckpointer::start(db);
    ASSERT_TRUE(checkpointer);
    commitRows(10);
    checkpointer.reset();
    commitRows(3000);
    EXPECT_LE(logFrames(), WalCheckpointer::kStartFrames + 10);
    EXPECT_EQ(rowsSeenByANewConnection(), 3010);
}

TEST_F(WalCheckpointerTest, NoneForADatabaseInMemory)
{
    sqlite3 *memory = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &memory), SQLITE_OK);
    EXPECT_EQ(WalCheckpointer::start(memory), nullptr);
    sqlite3_close_v2(memory);
}

} // namespace
} // namespace kovra::test
