// Prepared statements kept per connection: one statement per SQL text however
// often it runs, nothing carried over from one use to the next, nested uses
// kept apart, and nothing left behind when the cache goes.
#include "platform/backend/embedded/embedded_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kovra::test {
namespace {

using namespace kovra::backend;
using embedded::Statement;
using embedded::StatementCache;

int statementCount(sqlite3 *db)
{
    int n = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        ++n;
    return n;
}

bool anyStatementBusy(sqlite3 *db)
{
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        if (sqlite3_stmt_busy(s))
            return true;
    }
    return false;
}

class StatementCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = openDb();
        ASSERT_TRUE(embedded::exec(db, "PRAGMA journal_mode=WAL").ok());
        ASSERT_TRUE(embedded::exec(db, "CREATE TABLE t(a)").ok());
    }
    void TearDown() override
    {
        cache.reset();
        if (db)
            sqlite3_close_v2(db);
    }

    sqlite3 *openDb()
    {
        sqlite3 *c = nullptr;
        sqlite3_open_v2(dir.filePath(QStringLiteral("c.db")).toUtf8().constData(), &c,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        return c;
    }

    QList<QString> column()
    {
        QList<QString> out;
        Statement st(*cache, "SELECT a FROM t ORDER BY rowid");
        while (st.step() == SQLITE_ROW)
            out.append(st.isNull(0) ? QStringLiteral("NULL") : st.text(0));
        return out;
    }

    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    std::unique_ptr<StatementCache> cache = nullptr;
};

TEST_F(StatementCacheTest, OneStatementPerTextAndNoBindingCarriedOver)
{
    cache = std::make_unique<StatementCache>(db);
    for (int i = 0; i < 50; ++i) {
        Statement ins(*cache, "INSERT INTO t(a) VALUES(?1)");
        ins.bind(1, QStringLiteral("v%1").arg(i));
        ASSERT_TRUE(ins.run(QStringLiteral("insertion")).ok());
    }
    {
        // Left unbound: the value of the previous use must not come back.
        Statement ins(*cache, "INSERT INTO t(a) VALUES(?1)");
        ASSERT_TRUE(ins.run(QStringLiteral("insertion")).ok());
    }
    const QList<QString> values = column();
    ASSERT_EQ(values.size(), 51);
    EXPECT_EQ(values.front(), QStringLiteral("v0"));
    EXPECT_EQ(values.at(49), QStringLiteral("v49"));
    EXPECT_EQ(values.back(), QStringLiteral("NULL"));
    EXPECT_EQ(statementCount(db), 2); // the INSERT and the SELECT, prepared once each
}

TEST_F(StatementCacheTest, ReadStoppedMidwayIsResetAndNestedUseGetsItsOwnStatement)
{
    cache = std::make_unique<StatementCache>(db);
    for (const char *v : {"x", "y", "z"}) {
        Statement ins(*cache, "INSERT INTO t(a) VALUES(?1)");
        ins.bind(1, QString::fromLatin1(v));
        ASSERT_TRUE(ins.run(QStringLiteral("insertion")).ok());
    }
    {
        Statement outer(*cache, "SELECT a FROM t ORDER BY rowid");
        ASSERT_EQ(outer.step(), SQLITE_ROW);
        EXPECT_EQ(outer.text(0), QStringLiteral("x"));
        // The same text while the cached statement is still stepping.
        EXPECT_EQ(column(), (QList<QString>{"x", "y", "z"}));
        ASSERT_EQ(outer.step(), SQLITE_ROW);
        EXPECT_EQ(outer.text(0), QStringLiteral("y"));
    }
    EXPECT_FALSE(anyStatementBusy(db)); // no read left open on the connection
    EXPECT_EQ(column(), (QList<QString>{"x", "y", "z"}));
}

TEST_F(StatementCacheTest, TransactionCommitsRollsBackAndReportsABusyDatabase)
{
    cache = std::make_unique<StatementCache>(db);
    {
        embedded::Transaction txn(*cache);
        ASSERT_TRUE(txn.begun().ok());
        Statement ins(*cache, "INSERT INTO t(a) VALUES('gardé')");
        ASSERT_TRUE(ins.run(QStringLiteral("insertion")).ok());
        ASSERT_TRUE(txn.commit().ok());
        const Status again = txn.commit();
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error().message, QStringLiteral("Transaction déjà close."));
    }
    {
        embedded::Transaction txn(*cache);
        ASSERT_TRUE(txn.begun().ok());
        Statement ins(*cache, "INSERT INTO t(a) VALUES('annulé')");
        ASSERT_TRUE(ins.run(QStringLiteral("insertion")).ok());
    }
    EXPECT_EQ(column(), (QList<QString>{"gardé"}));

    // Another connection holds the write lock: BEGIN fails, and the next one works.
    sqlite3 *other = openDb();
    ASSERT_TRUE(embedded::exec(other, "BEGIN IMMEDIATE").ok());
    {
        embedded::Transaction txn(*cache);
        ASSERT_FALSE(txn.begun().ok());
        EXPECT_EQ(txn.begun().error().code, QStringLiteral("internal"));
        EXPECT_TRUE(txn.begun().error().message.startsWith(QStringLiteral("Requête SQLite refusée : ")))
            << txn.begun().error().message.toStdString();
        EXPECT_FALSE(txn.commit().ok());
    }
    ASSERT_TRUE(embedded::exec(other, "ROLLBACK").ok());
    sqlite3_close_v2(other);
    {
        embedded::Transaction txn(*cache);
        ASSERT_TRUE(txn.begun().ok());
        EXPECT_TRUE(txn.commit().ok());
    }
    EXPECT_EQ(sqlite3_get_autocommit(db), 1);
}

TEST_F(StatementCacheTest, FailedPrepareIsReportedAndNotKept)
{
    cache = std::make_unique<StatementCache>(db);
    {
        Statement st(*cache, "INSERT INTO later(a) VALUES(1)");
        EXPECT_FALSE(st.ok());
        EXPECT_TRUE(st.prepareError().message.startsWith(QStringLiteral("Préparation SQLite impossible")))
            << st.prepareError().message.toStdString();
        EXPECT_FALSE(st.run(QStringLiteral("insertion")).ok());
    }
    ASSERT_TRUE(embedded::exec(db, "CREATE TABLE later(a)").ok());
    Statement st(*cache, "INSERT INTO later(a) VALUES(1)");
    ASSERT_TRUE(st.ok());
    EXPECT_TRUE(st.run(QStringLiteral("insertion")).ok());
}

TEST_F(StatementCacheTest, NothingIsLeftOnTheConnectionOnceTheCacheIsGone)
{
    cache = std::make_unique<StatementCache>(db);
    {
        embedded::Transaction txn(*cache);
        Statement ins(*cache, "INSERT INTO t(a) VALUES(1)");
        ASSERT_TRUE(ins.run(QStringLiteral("insertion")).ok());
        ASSERT_TRUE(txn.commit().ok());
    }
    ASSERT_EQ(column().size(), 1);
    EXPECT_GE(statementCount(db), 4);
    cache.reset();
    EXPECT_EQ(statementCount(db), 0);
    // A plain close refuses a connection that still has statements.
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    db = nullptr;
}

} // namespace
} // namespace kovra::test
