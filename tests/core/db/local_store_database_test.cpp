// The connection layer: lazy opening on the worker, WAL and busy timeout,
// the worker as the only thread touching the file, the UI thread never
// waiting, watches (first emission, coalescing, cancellation), atomic
// transactions, failures of opening and closing.
#include "db/conversation_dao.h"
#include "store_fixture.h"
#include "utils/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

using namespace kovra::db;
using namespace kovra::db::testing;
using kovra::test::pumpEvents;
using kovra::test::waitUntil;

namespace {

class DatabaseTest : public StoreTest
{
protected:
    // Holds the worker until release(): work posted meanwhile queues up.
    struct Gate
    {
        QSemaphore entered;
        QSemaphore open;
        QCoro::Task<int> task;
        void release() { open.release(); }
    };
    std::unique_ptr<Gate> holdWorker(Database &db)
    {
        auto gate = std::make_unique<Gate>();
        gate->task = db.read([g = gate.get()](Connection &) {
            g->entered.release();
            g->open.acquire();
            return 1;
        });
        EXPECT_TRUE(gate->entered.tryAcquire(1, 5000));
        return gate;
    }
};

TEST_F(DatabaseTest, DefaultsTouchesNoFileUntilTheFirstStatement)
{
    const QString file = QDir(kovra::AppFolders::documentsDir()).filePath(QStringLiteral("kovra.sqlite"));
    QFile::remove(file);
    auto defaults = AppDatabase::defaults();
    pumpEvents(20);
    EXPECT_FALSE(QFileInfo::exists(file));

    const auto mode = await(defaults->db().customSelect(QStringLiteral("PRAGMA journal_mode")));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(mode.first().first().toString(), QStringLiteral("wal"));
    const auto version = await(defaults->db().customSelect(QStringLiteral("PRAGMA user_version")));
    EXPECT_EQ(version.first().first().toInt(), 12);
    const auto timeout = await(defaults->db().customSelect(QStringLiteral("PRAGMA busy_timeout")));
    EXPECT_EQ(timeout.first().first().toInt(), 5000);
    await(defaults->close());
    QFile::remove(file);
}

TEST_F(DatabaseTest, NewFileGetsEveryObjectInCreationOrder)
{
    const auto rows = select(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                            "AND name NOT LIKE 'conversations_fts_%' ORDER BY rowid"));
    QStringList names;
    for (const auto &r : rows)
        names << r.value(QStringLiteral("name")).toString();
    const QStringList expected{"conversations_fts",      "conversations",         "conversation_visibility",
                               "messages",               "outbox",                "outbox_stock",
                               "chip_counters",          "local_accounts",        "idx_conv_list",
                               "idx_conv_stage",         "idx_conv_unread",       "idx_conv_assigned",
                               "idx_conv_status",        "idx_conv_city",         "idx_conv_contact_name",
                               "idx_conv_followup_due",  "idx_visibility_lookup", "idx_msg_by_conv",
                               "idx_msg_by_wamid",       "idx_outbox_pending",    "idx_outbox_by_conv",
                               "idx_outbox_stock_ville", "idx_outbox_stock_piece", "idx_outbox_file",
                               "idx_outbox_charges"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'conversations_fts'")).toString(),
              QStringLiteral("CREATE VIRTUAL TABLE conversations_fts USING fts5(tenant_id UNINDEXED, conversation_id "
                             "UNINDEXED, contact_name, voravoda_entreprise, phone, phone_whatsapp, phone_appel, email, "
                             "idm_client, tokenize = \"unicode61 remove_diacritics 2\")"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'chip_counters'")).toString(),
              QStringLiteral("CREATE TABLE chip_counters (\"tenant_id\" TEXT NOT NULL, \"doc_id\" TEXT NOT NULL, "
                             "\"counters_json\" TEXT NOT NULL DEFAULT '{}', \"updated_at\" INTEGER NULL, "
                             "PRIMARY KEY (\"tenant_id\", \"doc_id\"))"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'idx_conv_stage'")).toString(),
              QStringLiteral("CREATE INDEX idx_conv_stage ON conversations (tenant_id, stage, last_message_time)"));
}

TEST_F(DatabaseTest, EveryStatementRunsOnTheWorkerThread)
{
    store.reset();
    store = std::make_unique<AppDatabase>(path());
    QMutex mutex;
    QSet<QThread *> threads;
    int statements = 0;
    store->db().setStatementObserver([&](const QString &) {
        QMutexLocker lock(&mutex);
        threads.insert(QThread::currentThread());
        ++statements;
    });
    auto &dao = store->conversationDao();
    WatchProbe<QList<ConversationRow>> probe;
    probe.subscription = dao.watchList(50, "t1", probe.onValue());
    await(dao.upsertBatch("t1", {conversation("t1", "c1", 5, "Awa")}));
    EXPECT_EQ(await(dao.searchFts("t1", "awa", 10)).size(), 1);
    EXPECT_TRUE(probe.waitFor(2));
    await(store->oublierLesDiscussions("t1"));

    QMutexLocker lock(&mutex);
    EXPECT_GT(statements, 10); // migration, pragmas, writes, watch re-runs, search
    EXPECT_EQ(threads.size(), 1);
    EXPECT_TRUE(threads.contains(store->db().workerThread()));
    EXPECT_FALSE(threads.contains(QThread::currentThread()));
}

TEST_F(DatabaseTest, TheUiThreadKeepsRunningWhileTheWorkerIsBusy)
{
    await(store->conversationDao().count("t")); // opened
    auto gate = holdWorker(store->db());
    QElapsedTimer clock;
    clock.start();
    auto queued = store->conversationDao().count("t");
    EXPECT_LT(clock.elapsed(), 500); // the call returns at once, the worker being held
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(2);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 5; }, 2000));
    EXPECT_FALSE(queued.isReady());
    gate->release();
    EXPECT_EQ(await(std::move(queued)), 0);
    EXPECT_EQ(await(std::move(gate->task)), 1);
}

TEST_F(DatabaseTest, ResultsResumeOnTheCallersThread)
{
    QThread *resumedOn = nullptr;
    // No temporary in the co_await expressions: GCC 12 destroys those twice.
    const QString tenant = QStringLiteral("t");
    auto probe = [&]() -> QCoro::Task<void> {
        auto counting = store->conversationDao().count(tenant);
        co_await counting;
        resumedOn = QThread::currentThread();
    };
    await(probe());
    EXPECT_EQ(resumedOn, QThread::currentThread());

    // A caller on another thread with its own event loop.
    QThread other;
    other.start();
    QObject anchor;
    anchor.moveToThread(&other);
    std::atomic<QThread *> otherResumed{nullptr};
    std::atomic<int> count{-1};
    QMetaObject::invokeMethod(&anchor, [&] {
        [](AppDatabase *s, const QString *tenant, std::atomic<QThread *> *where,
           std::atomic<int> *n) -> QCoro::Task<void> {
            auto counting = s->conversationDao().count(*tenant);
            *n = co_await counting;
            *where = QThread::currentThread();
        }(store.get(), &tenant, &otherResumed, &count);
    });
    EXPECT_TRUE(waitUntil([&] { return otherResumed.load() != nullptr; }));
    EXPECT_EQ(otherResumed.load(), &other);
    EXPECT_EQ(count.load(), 0);
    other.quit();
    other.wait();
}

TEST_F(DatabaseTest, WatchEmitsFirstThenOncePerBurstOfCommittedWrites)
{
    auto &dao = store->conversationDao();
    WatchProbe<QList<ConversationRow>> probe;
    probe.subscription = dao.watchList(100, "t1", probe.onValue(), probe.onError());
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_TRUE(probe.last().isEmpty());

    // Twenty writes queued behind a held worker give one re-run.
    auto gate = holdWorker(store->db());
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 20; ++i)
        writes.push_back(dao.upsertBatch("t1", {conversation("t1", QStringLiteral("c%1").arg(i), 100 + i)}));
    gate->release();
    for (auto &w : writes)
        await(std::move(w));
    ASSERT_TRUE(probe.waitFor(2));
    pumpEvents(50);
    EXPECT_EQ(probe.values.size(), 2);
    EXPECT_EQ(probe.last().size(), 20);
    EXPECT_EQ(probe.last().first().id, QStringLiteral("c19"));

    // Reads, writes to other tables, the search table and rolled-back
    // transactions wake nothing.
    await(store->db().read([](Connection &c) { return c.execute("SELECT 1"); }));
    await(store->messageDao().upsertBatch({message("t1", "c1", "m1", 1)}));
    await(store->db().customStatement(QStringLiteral("DELETE FROM conversations_fts")));
    EXPECT_THROW(await(store->db().transaction({QStringLiteral("conversations")},
                                               [](Connection &c) {
                                                   c.execute("DELETE FROM conversations");
                                                   throw DatabaseException("test", "annulé");
                                               })),
                 DatabaseException);
    pumpEvents(50);
    EXPECT_EQ(probe.values.size(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM conversations")).toInt(), 20);

    // A raw update that declares the table wakes it.
    await(store->db().customUpdate(QStringLiteral("UPDATE conversations SET blocked = 1 WHERE id = ?"), {"c19"},
                                   {QStringLiteral("conversations")}));
    ASSERT_TRUE(probe.waitFor(3));
    EXPECT_EQ(probe.last().size(), 19);
    EXPECT_TRUE(probe.errors.isEmpty());
}

TEST_F(DatabaseTest, CancelledWatchStopsAtOnceEvenFromItsOwnCallback)
{
    auto &dao = store->conversationDao();
    WatchProbe<QList<ConversationRow>> outside;
    outside.subscription = dao.watchList(10, "t1", outside.onValue());
    int inside = 0;
    kovra::Subscription self;
    self = dao.watchList(10, "t1", [&](QList<ConversationRow>) {
        ++inside;
        self.cancel();
    });
    ASSERT_TRUE(outside.waitFor(1));
    EXPECT_TRUE(waitUntil([&] { return inside == 1; }));
    outside.subscription.cancel();
    await(dao.upsertBatch("t1", {conversation("t1", "c1", 1)}));
    pumpEvents(50);
    EXPECT_EQ(outside.values.size(), 1);
    EXPECT_EQ(inside, 1);
}

TEST_F(DatabaseTest, WritesThroughAnotherConnectionShareTheFileButWakeNoWatch)
{
    WatchProbe<QList<ConversationRow>> probe;
    probe.subscription = store->conversationDao().watchList(10, "t1", probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));

    AppDatabase second(path());
    // While the first connection holds the write lock, the second waits
    // (busy timeout) instead of failing.
    auto gate = std::make_unique<QSemaphore>();
    QSemaphore locked;
    auto holder = store->db().transaction({}, [&](Connection &c) {
        c.execute("INSERT INTO local_accounts (email) VALUES ('x@y.z')");
        locked.release();
        gate->acquire();
    });
    ASSERT_TRUE(locked.tryAcquire(1, 5000));
    auto write = second.conversationDao().upsertBatch("t1", {conversation("t1", "c1", 1)});
    pumpEvents(100);
    EXPECT_FALSE(write.isReady());
    gate->release();
    await(std::move(holder));
    await(std::move(write));

    pumpEvents(50);
    EXPECT_EQ(probe.values.size(), 1);
    EXPECT_EQ(await(store->conversationDao().count("t1")), 1);
    await(second.close());
}

TEST_F(DatabaseTest, AFailedOpeningFailsEveryStatementWithItsError)
{
    struct Case
    {
        QString path;
        QString code;
    };
    // (A file that is not a database is damage: it is set aside and the store created again.)
    const QString folder = dir.filePath(QStringLiteral("un-dossier.sqlite"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Case cases[] = {
        {dir.filePath(QStringLiteral("absent/dossier/kovra.sqlite")), QStringLiteral("cantopen")},
        {folder, QStringLiteral("cantopen")},
    };
    for (const Case &k : cases) {
        AppDatabase broken(k.path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                await(broken.conversationDao().count("t"));
                ADD_FAILURE() << "opened " << qPrintable(k.path);
            } catch (const DatabaseException &e) {
                EXPECT_EQ(e.code(), k.code) << qPrintable(e.toString());
            }
        }
        WatchProbe<QList<ConversationRow>> probe;
        probe.subscription = broken.conversationDao().watchList(10, "t", probe.onValue(), probe.onError());
        EXPECT_TRUE(waitUntil([&] { return !probe.errors.isEmpty(); }));
        EXPECT_EQ(probe.errors.first().code, k.code);
        EXPECT_TRUE(probe.values.isEmpty());
        await(broken.close());
    }
}

TEST_F(DatabaseTest, AClosedStoreRefusesEveryStatement)
{
    await(store->accountDao().remember("A", "a@b.c", "t"));
    await(store->close());
    await(store->close()); // twice is harmless
    try {
        await(store->accountDao().recent());
        FAIL() << "closed store answered";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("closed"));
    }
    WatchProbe<QList<ConversationRow>> probe;
    probe.subscription = store->conversationDao().watchList(1, "t", probe.onValue(), probe.onError());
    EXPECT_TRUE(waitUntil([&] { return !probe.errors.isEmpty(); }));

    // The file was released: another connection reads what was written.
    AppDatabase again(path());
    EXPECT_EQ(await(again.accountDao().recent()).size(), 1);
    await(again.close());
}

TEST_F(DatabaseTest, CheckpointBeforeAnUpdateEmptiesTheLog)
{
    QList<MessagesCompanion> rows;
    for (int i = 0; i < 500; ++i)
        rows << message("t", "c", QString::number(i), i);
    await(store->messageDao().upsertBatch(rows));
    const QString wal = path() + QStringLiteral("-wal");
    ASSERT_GT(QFileInfo(wal).size(), 0);
    await(store->checkpointAndClose());
    EXPECT_TRUE(!QFileInfo::exists(wal) || QFileInfo(wal).size() == 0);
    AppDatabase again(path());
    EXPECT_EQ(await(again.db().customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM messages")))
                  .first()
                  .value("n")
                  .toInt(),
              500);
    await(again.close());
}

TEST_F(DatabaseTest, ARelaxedTransactionCommitsAndLeavesTheStoreDurable)
{
    Database &db = store->db();
    const auto level = [&] {
        return await(db.read([](Connection &c) {
            auto s = c.prepare("PRAGMA synchronous");
            return s.step() ? int(s.int64(0)) : -1;
        }));
    };
    const int ordinary = level();
    ASSERT_GE(ordinary, 2); // every ordinary commit waits for the disk
    await(db.customStatement(QStringLiteral("CREATE TABLE scratch(v TEXT)")));

    int seenInside = -1;
    await(db.relaxedTransaction({QStringLiteral("scratch")}, [&seenInside](Connection &c) {
        auto s = c.prepare("PRAGMA synchronous");
        seenInside = s.step() ? int(s.int64(0)) : -1;
        c.exec("INSERT INTO scratch VALUES('a')");
    }));
    EXPECT_EQ(seenInside, 1);
    EXPECT_EQ(level(), ordinary);

    // A failing body rolls back and still gives the level back.
    EXPECT_THROW(await(db.relaxedTransaction({QStringLiteral("scratch")}, [](Connection &c) {
                     c.exec("INSERT INTO scratch VALUES('b')");
                     c.exec("INSERT INTO no_such_table VALUES(1)");
                 })),
                 DatabaseException);
    EXPECT_EQ(level(), ordinary);
    EXPECT_EQ(await(db.customSelect(QStringLiteral("SELECT v FROM scratch"))).size(), 1);
}

} // namespace

// Texts are bound in the file's UTF-8: each must be stored as exactly its
// UTF-8 bytes (an empty text as a text, not NULL) and found again by
// equality, accents, symbols outside the basic plane and long texts alike.
TEST_F(DatabaseTest, BoundTextsAreStoredAsTheirUtf8AndFoundAgain)
{
    const QStringList texts{QString(), QStringLiteral("t1"), QStringLiteral("Réseau coupé — à réessayer"),
                            QStringLiteral("👋 Bonjour"), QString(300, QChar(u'é'))};
    const auto seen = await(store->db().transaction({}, [texts](Connection &c) {
        c.exec("CREATE TABLE textes (v TEXT)");
        QStringList out;
        for (const QString &text : texts) {
            c.execute("INSERT INTO textes (v) VALUES (?)", text);
            auto s = c.prepare("SELECT typeof(v), hex(v), (SELECT COUNT(*) FROM textes WHERE v = ?) FROM textes "
                               "WHERE rowid = last_insert_rowid()");
            s.bindAll(text);
            out << (s.step() ? s.text(0) + QLatin1Char(' ') + s.text(1) + QLatin1Char(' ') + s.text(2) : QString());
        }
        return out;
    }));
    ASSERT_EQ(seen.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(seen.at(i), QStringLiteral("text ") + QString::fromLatin1(texts.at(i).toUtf8().toHex().toUpper()) +
                                  QStringLiteral(" 1"))
            << i;
}
