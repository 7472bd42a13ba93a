// The server's clock across restarts: every commit time is later than all
// the ones given out before, by this run or an earlier one.
#include "firestore_fixture.h"

#include <sqlite3.h>

namespace kovra::test {
namespace {

class ServerClock : public FirestoreFixture
{
protected:
    QString serverFile() const { return dir.filePath(QStringLiteral("server.db")); }

    void restart()
    {
        devices.clear();
        server.reset();
        auto s = EmbeddedDocumentServer::start(serverFile(), verifyFakeToken);
        ASSERT_TRUE(s.ok()) << s.error().toString().toStdString();
        server = *s;
    }

    // The time the server starts from when it opens this file (-1: none).
    qint64 clockOnFile()
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(serverFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(db, "SELECT value FROM srv_meta WHERE key = 'last_commit_us'", -1, &st, nullptr)
                == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }

    void setClockOnFile(qint64 micros)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(serverFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE srv_meta SET value = ?1 WHERE key = 'last_commit_us'", -1, &st,
                                     nullptr),
                  SQLITE_OK);
        sqlite3_bind_int64(st, 1, micros);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    Timestamp commit(int i)
    {
        auto t = finish(server->adminCommit({setOp(QStringLiteral("tenants/t1/items/x%1").arg(i % 3), Map{{"i", i}})}));
        EXPECT_TRUE(t.value) << t.errorCode().toStdString();
        return t.value ? *t.value : Timestamp();
    }
};

TEST_F(ServerClock, TheTimeOnFileIsNeverBehindACommitTimeGivenOut)
{
    Timestamp last;
    // Quick commits (within the same fraction of a second) then ones spread
    // out: the time on file must follow both.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) {
            const Timestamp t = commit(i);
            EXPECT_GT(t, last);
            last = t;
        }
        server.reset();
        EXPECT_GE(clockOnFile(), last.toMicros()) << "round " << round;
        restart();
    }
    const Timestamp afterRestart = commit(99);
    EXPECT_GT(afterRestart, last);
}

TEST_F(ServerClock, ARestartStartsAfterATimeOnFileAheadOfTheWallClock)
{
    const Timestamp first = commit(0);
    server.reset();
    const qint64 ahead = Timestamp::now().toMicros() + qint64(3600) * 1'000'000;
    setClockOnFile(ahead);
    restart();

    const Timestamp t1 = commit(1);
    const Timestamp t2 = commit(2);
    EXPECT_GT(t1.toMicros(), ahead);
    EXPECT_GT(t2, t1);
    EXPECT_GT(t1, first);
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/items/x2"))->updateTime, t2);
    server.reset();
    EXPECT_GE(clockOnFile(), t2.toMicros());
}

} // namespace
} // namespace kovra::test
