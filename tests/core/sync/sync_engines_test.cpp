// The live mirrors of the hosted conversations, messages, conversation
// documents and counters into the local store, against the embedded backend
// and a real local store.
#include "sync/sync_engines.h"

#include "core/data/data_fixture.h"
#include "db/app_database.h"
#include "db/chip_counter_dao.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "platform/backend/model/write_op.h"

#include <QThread>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace kovra {
namespace {

using backend::Array;
using backend::Map;
using backend::NetworkLink;
using backend::ResourcePath;
using backend::RuleRequest;
using backend::Timestamp;
using backend::Value;
using backend::WriteOp;
using test::await;
using test::pumpEvents;
using test::waitUntil;

constexpr qint64 kBaseMs = 1'700'000'000'000;

Value at(qint64 ms)
{
    return Value(Timestamp::fromMillis(ms));
}

Map conversationDoc(const QString &name, qint64 lastMs)
{
    return Map{{"contactName", Value(name)}, {"lastMessageTime", at(lastMs)}};
}

Map messageDoc(const QString &text, qint64 ms)
{
    return Map{{"text", Value(text)}, {"timestamp", at(ms)}, {"direction", Value("incoming")}};
}

class SyncEnginesTest : public test::EmbeddedDataTest
{
protected:
    struct Call
    {
        QString conversationId;
        qint64 ms;
    };

    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        resilientTimings().resubscriptionWait = [](qint64) { return 1; };
        store = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
    }

    void TearDown() override
    {
        releaseWorker();
        await(store->close());
        store.reset();
        EmbeddedDataTest::TearDown();
    }

    std::unique_ptr<ConversationSyncEngine> conversationEngine()
    {
        return std::make_unique<ConversationSyncEngine>(
            *store, QStringLiteral("t1"), [this](QString id, qint64 ms) { calls.append(Call{id, ms}); });
    }

    static QString conversationPath(const QString &id) { return QStringLiteral("tenants/t1/conversations/") + id; }
    static QString messagePath(const QString &conversation, const QString &id)
    {
        return conversationPath(conversation) + QStringLiteral("/messages/") + id;
    }

    // Several server writes in one commit: the device sees them in one
    // snapshot.
    void serverCommit(const QList<WriteOp> &ops) { await(backend_->documentServer().adminCommit(ops)); }
    static WriteOp setOp(const QString &path, const Map &data)
    {
        return WriteOp::set(ResourcePath::parse(path).take(), data);
    }
    void serverDelete(const QString &path)
    {
        serverCommit({WriteOp::remove(ResourcePath::parse(path).take())});
    }

    QList<QVariantMap> select(const QString &sql, const QVariantList &args = {})
    {
        return await(store->db().customSelect(sql, args));
    }
    std::optional<QVariantMap> localConversation(const QString &id)
    {
        const auto rows = select(QStringLiteral("SELECT * FROM conversations WHERE tenant_id = 't1' AND id = ?"), {id});
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    }
    QString localName(const QString &id)
    {
        const auto row = localConversation(id);
        return row ? row->value(QStringLiteral("contact_name")).toString() : QString();
    }
    int localConversationCount()
    {
        return select(QStringLiteral("SELECT COUNT(*) AS n FROM conversations WHERE tenant_id = 't1'"))
            .first()
            .value(QStringLiteral("n"))
            .toInt();
    }
    QStringList localTokens(const QString &id)
    {
        QStringList out;
        for (const auto &row : select(QStringLiteral("SELECT token FROM conversation_visibility WHERE tenant_id = "
                                                     "'t1' AND conversation_id = ? ORDER BY token"),
                                      {id}))
            out << row.value(QStringLiteral("token")).toString();
        return out;
    }
    QStringList localMessages(const QString &conversation)
    {
        QStringList out;
        for (const auto &row : select(QStringLiteral("SELECT id FROM messages WHERE tenant_id = 't1' AND "
                                                     "conversation_id = ? ORDER BY timestamp"),
                                      {conversation}))
            out << row.value(QStringLiteral("id")).toString();
        return out;
    }

    bool waitForLine(const QString &line, int ms = 5000)
    {
        return waitUntil([&] { return logs.contains(line); }, ms);
    }
    int linesStartingWith(const QString &prefix) const { return int(logs.withPrefix(prefix).size()); }

    // Holds the store's worker on a job until releaseWorker(): the writes
    // queued meanwhile wait behind it, as behind a slow disk.
    void holdWorker()
    {
        held = std::make_shared<std::atomic<bool>>(true);
        auto flag = held;
        holding = std::make_unique<QCoro::Task<void>>(store->db().write({}, [flag](db::Connection &) {
            while (flag->load())
                QThread::msleep(1);
        }));
    }
    void releaseWorker()
    {
        if (held)
            held->store(false);
        if (holding)
            await(std::move(*holding));
        holding.reset();
        held.reset();
    }

    std::unique_ptr<db::AppDatabase> store;
    test::LogRecorder logs;
    QList<Call> calls;
    std::shared_ptr<std::atomic<bool>> held;
    std::unique_ptr<QCoro::Task<void>> holding;
};

// ---------------------------------------------------------------------------
// Conversations

TEST_F(SyncEnginesTest, ConversationsFromTheServerReplaceLocalRowsAndFollowChangesAndRemovals)
{
    Map first = conversationDoc(QStringLiteral("Awa"), kBaseMs);
    first["visibleTo"] = Value(Array{Value("u1"), Value("u2")});
    serverSet(conversationPath("c1"), first);
    // An unsent local change on c1, and a conversation the server lacks.
    auto dirty = db::ConversationsCompanion::insert(QStringLiteral("c1"), QStringLiteral("t1"), 5);
    dirty.contactName = QStringLiteral("Nom local");
    dirty.localDirty = true;
    auto orphan = db::ConversationsCompanion::insert(QStringLiteral("orphan"), QStringLiteral("t1"), 1);
    await(store->conversationDao().upsertBatch(QStringLiteral("t1"), {dirty, orphan}));

    auto engine = conversationEngine();
    engine->start();
    EXPECT_TRUE(engine->listening());
    ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] conversations 1 maj, 0 suppr, 2 en base locale [SERVEUR]")));
    auto row = localConversation("c1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("contact_name").toString(), QStringLiteral("Awa"));
    EXPECT_EQ(row->value("last_message_time").toLongLong(), kBaseMs);
    EXPECT_EQ(row->value("local_dirty").toInt(), 0);
    EXPECT_EQ(localTokens("c1"), (QStringList{"u1", "u2"}));
    // Not in the window and never removed from it: left alone.
    EXPECT_TRUE(localConversation("orphan"));

    // A local change made while listening is replaced by the next server one.
    auto local = db::ConversationsCompanion();
    local.contactName = QStringLiteral("Renommée ici");
    ASSERT_EQ(await(store->conversationDao().applyLocal("t1", "c1", local)), 1);
    Map second = conversationDoc(QStringLiteral("Awa Diallo"), kBaseMs + 1000);
    second["visibleTo"] = Value(Array{Value("u3")});
    serverSet(conversationPath("c1"), second);
    ASSERT_TRUE(waitUntil([&] { return localName("c1") == QStringLiteral("Awa Diallo"); }));
    row = localConversation("c1");
    EXPECT_EQ(row->value("local_dirty").toInt(), 0);
    EXPECT_EQ(row->value("last_message_time").toLongLong(), kBaseMs + 1000);
    EXPECT_EQ(localTokens("c1"), QStringList{"u3"});

    serverDelete(conversationPath("c1"));
    ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] conversations 0 maj, 1 suppr, 1 en base locale [SERVEUR]")));
    EXPECT_FALSE(localConversation("c1"));
    EXPECT_TRUE(localTokens("c1").isEmpty());
}

TEST_F(SyncEnginesTest, AConversationPushedOutOfTheWindowStaysLocalButADeletedOneGoes)
{
    QList<WriteOp> ops;
    for (int i = 0; i < ConversationSyncEngine::kLimit; ++i)
        ops << setOp(conversationPath(QStringLiteral("c%1").arg(i)),
                     conversationDoc(QStringLiteral("Client %1").arg(i), kBaseMs + i));
    serverCommit(ops);
    auto engine = conversationEngine();
    engine->start();
    ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] conversations 300 maj, 0 suppr, 300 en base locale [SERVEUR]")));

    // The oldest slides out of the 300 most recent: it still exists on the
    // server, and the inbox keeps it.
    serverSet(conversationPath("newest"), conversationDoc(QStringLiteral("Nouveau"), kBaseMs + 10'000));
    ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] conversations 1 maj, 0 suppr, 301 en base locale [SERVEUR]")));
    EXPECT_TRUE(localConversation("c0"));
    EXPECT_TRUE(localConversation("newest"));

    // A conversation inside the window deleted on the server goes, even
    // though c0 comes back into the window in the same snapshot.
    serverDelete(conversationPath("c150"));
    ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] conversations 1 maj, 1 suppr, 300 en base locale [SERVEUR]")));
    EXPECT_FALSE(localConversation("c150"));
    EXPECT_TRUE(localConversation("c0"));
}

TEST_F(SyncEnginesTest, OnlySmallSnapshotsCallTheChangeCallbackOncePerTimedConversation)
{
    QList<WriteOp> ops;
    for (int i = 0; i < 12; ++i)
        ops << setOp(conversationPath(QStringLiteral("c%1").arg(i)),
                     conversationDoc(QStringLiteral("Client %1").arg(i), kBaseMs + i));
    serverCommit(ops);
    auto engine = conversationEngine();
    engine->start();
    ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] conversations 12 maj, 0 suppr, 12 en base locale [SERVEUR]")));
    pumpEvents(20);
    EXPECT_TRUE(calls.isEmpty()) << "the first full load calls nothing";

    struct Case
    {
        int changed;
        int expectedCalls;
    };
    // At most 10 changes: one call each; 11: none.
    const Case cases[] = {{3, 3}, {10, 10}, {11, 0}};
    qint64 stamp = kBaseMs + 100'000;
    for (const Case &k : cases) {
        calls.clear();
        ops.clear();
        QList<Call> expected;
        for (int i = 0; i < k.changed; ++i) {
            const QString id = QStringLiteral("c%1").arg(i);
            ++stamp;
            ops << setOp(conversationPath(id), conversationDoc(QStringLiteral("Modifié %1").arg(i), stamp));
            expected << Call{id, stamp};
        }
        serverCommit(ops);
        const QString line = QStringLiteral("[SYNC] conversations %1 maj, 0 suppr, 12 en base locale [SERVEUR]")
                                 .arg(k.changed);
        ASSERT_TRUE(waitUntil([&] { return logs.lines().count(line) >= 1 && calls.size() >= k.expectedCalls; }))
            << k.changed;
        pumpEvents(20);
        ASSERT_EQ(calls.size(), k.expectedCalls) << k.changed;
        // The callbacks come once the rows are written, in the changes' order.
        QList<Call> sorted = calls;
        std::sort(sorted.begin(), sorted.end(), [](const Call &a, const Call &b) { return a.ms < b.ms; });
        for (int i = 0; i < k.expectedCalls; ++i) {
            EXPECT_EQ(sorted[i].conversationId, expected[i].conversationId);
            EXPECT_EQ(sorted[i].ms, expected[i].ms);
        }
        EXPECT_EQ(localName(QStringLiteral("c0")), QStringLiteral("Modifié 0"));
    }
}

TEST_F(SyncEnginesTest, AConversationWithoutATimestampIsWrittenWithZeroAndCallsNothing)
{
    auto engine = conversationEngine();
    engine->start();
    serverSet(conversationPath("seed"), conversationDoc(QStringLiteral("Seed"), kBaseMs));
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
    calls.clear();

    // A number of milliseconds, a null, and a document lacking the field
    // altogether (which no ordered query returns: the document engine
    // writes it).
    Map number{{"contactName", Value("Nombre")}, {"lastMessageTime", Value(kBaseMs + 5)}};
    Map null{{"contactName", Value("Nul")}, {"lastMessageTime", Value()}};
    serverCommit({setOp(conversationPath("number"), number), setOp(conversationPath("null"), null)});
    ASSERT_TRUE(waitUntil([&] { return localConversation("number") && localConversation("null"); }));
    EXPECT_EQ(localConversation("number")->value("last_message_time").toLongLong(), 0);
    EXPECT_EQ(localConversation("null")->value("last_message_time").toLongLong(), 0);

    ConversationDocSyncEngine fiche(*store, QStringLiteral("t1"), QStringLiteral("missing"));
    serverSet(conversationPath("missing"), Map{{"contactName", Value("Sans date")}});
    fiche.start();
    ASSERT_TRUE(waitUntil([&] { return localConversation("missing").has_value(); }));
    EXPECT_EQ(localConversation("missing")->value("last_message_time").toLongLong(), 0);
    pumpEvents(50);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SyncEnginesTest, ASnapshotThatCannotBeMappedIsDroppedWholeAndTheListenerGoesOn)
{
    auto engine = conversationEngine();
    engine->start();
    serverSet(conversationPath("seed"), conversationDoc(QStringLiteral("Seed"), kBaseMs));
    ASSERT_TRUE(waitUntil([&] { return localConversation("seed").has_value(); }));

    Map bad = conversationDoc(QStringLiteral("x"), kBaseMs + 1);
    bad["contactName"] = Value(42);
    serverCommit({setOp(conversationPath("bad"), bad),
                  setOp(conversationPath("good"), conversationDoc(QStringLiteral("Bon"), kBaseMs + 2))});
    ASSERT_TRUE(waitUntil([&] {
        return linesStartingWith(QStringLiteral("[SYNC] conversations : échec d'écriture locale : ")) == 1;
    }));
    pumpEvents(50);
    EXPECT_FALSE(localConversation("good")) << "the whole snapshot is dropped";
    EXPECT_FALSE(localConversation("bad"));

    serverSet(conversationPath("later"), conversationDoc(QStringLiteral("Plus tard"), kBaseMs + 3));
    EXPECT_TRUE(waitUntil([&] { return localConversation("later").has_value(); }));
}

TEST_F(SyncEnginesTest, ALocalWriteFailureIsLoggedOnceAndNothingElseHappens)
{
    auto engine = conversationEngine();
    engine->start();
    serverSet(conversationPath("seed"), conversationDoc(QStringLiteral("Seed"), kBaseMs));
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
    calls.clear();
    // A conversations table the store cannot write any more.
    await(store->db().customStatement(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON conversations BEGIN SELECT RAISE(ABORT, 'disque plein'); END")));

    serverSet(conversationPath("c2"), conversationDoc(QStringLiteral("Deux"), kBaseMs + 1));
    ASSERT_TRUE(waitUntil([&] {
        return linesStartingWith(QStringLiteral("[SYNC] conversations : échec d'écriture locale : ")) == 1;
    }));
    EXPECT_TRUE(logs.withPrefix("[SYNC] conversations : échec d'écriture locale : ").first().contains("disque plein"));
    pumpEvents(50);
    EXPECT_TRUE(calls.isEmpty()) << "no callback for rows that were not written";
    EXPECT_EQ(linesStartingWith(QStringLiteral("[SYNC] conversations 1 maj")), 1) << "only the seed's line";
}

TEST_F(SyncEnginesTest, ListenerErrorsAreLoggedAndTheListenerRecovers)
{
    std::atomic<bool> refuse{true};
    backend_->documentServer().setRuleHook([&refuse](const RuleRequest &r) -> std::optional<bool> {
        if (refuse.load() && r.isRead() && r.path.toString().contains(QStringLiteral("conversations")))
            return false;
        return std::nullopt;
    });
    serverSet(conversationPath("c1"), conversationDoc(QStringLiteral("Awa"), kBaseMs));
    auto engine = conversationEngine();
    engine->start();
    ASSERT_TRUE(waitUntil([&] {
        return linesStartingWith(QStringLiteral("[SYNC] conversations en panne : [cloud_firestore/permission-denied]")) >=
               1;
    }));
    refuse.store(false);
    EXPECT_TRUE(waitUntil([&] { return localConversation("c1").has_value(); }));
    EXPECT_TRUE(engine->listening());
}

TEST_F(SyncEnginesTest, TheSourceWordFollowsTheSnapshotsCacheFlag)
{
    serverSet(conversationPath("c1"), conversationDoc(QStringLiteral("Awa"), kBaseMs));
    serverSet(messagePath("c1", "m1"), messageDoc(QStringLiteral("Bonjour"), kBaseMs));
    {
        auto engine = conversationEngine();
        MessageSyncEngine messages(*store, QStringLiteral("t1"), QStringLiteral("c1"));
        engine->start();
        messages.start();
        ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] conversations 1 maj, 0 suppr, 1 en base locale [SERVEUR]")));
        ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] messages c1 : 1 maj, 0 suppr [SERVEUR]")));
    }
    link().setState(NetworkLink::State::Offline);
    auto engine = conversationEngine();
    MessageSyncEngine messages(*store, QStringLiteral("t1"), QStringLiteral("c1"));
    engine->start();
    messages.start();
    EXPECT_TRUE(waitForLine(QStringLiteral("[SYNC] conversations 1 maj, 0 suppr, 1 en base locale [CACHE]")));
    EXPECT_TRUE(waitForLine(QStringLiteral("[SYNC] messages c1 : 1 maj, 0 suppr [CACHE]")));
}

TEST_F(SyncEnginesTest, StoppedEnginesWriteNothingMoreAndStartRestarts)
{
    auto engine = conversationEngine();
    engine->start();
    serverSet(conversationPath("c1"), conversationDoc(QStringLiteral("Un"), kBaseMs));
    ASSERT_TRUE(waitUntil([&] { return localConversation("c1").has_value(); }));
    engine->stop();
    EXPECT_FALSE(engine->listening());
    engine->stop(); // twice is harmless
    serverSet(conversationPath("c2"), conversationDoc(QStringLiteral("Deux"), kBaseMs + 1));
    pumpEvents(200);
    EXPECT_FALSE(localConversation("c2"));

    engine->start();
    engine->start(); // a restart replaces the listener, it does not add one
    EXPECT_TRUE(waitUntil([&] { return localConversation("c2").has_value(); }));
    const int before = linesStartingWith(QStringLiteral("[SYNC] conversations "));
    serverSet(conversationPath("c3"), conversationDoc(QStringLiteral("Trois"), kBaseMs + 2));
    ASSERT_TRUE(waitUntil([&] { return localConversation("c3").has_value(); }));
    pumpEvents(50);
    EXPECT_EQ(linesStartingWith(QStringLiteral("[SYNC] conversations ")), before + 1);
}

TEST_F(SyncEnginesTest, AnEngineDestroyedWhileItsWritesWaitCallsNothingAfterwards)
{
    auto engine = conversationEngine();
    engine->start();
    serverSet(conversationPath("c1"), conversationDoc(QStringLiteral("Un"), kBaseMs));
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
    calls.clear();

    holdWorker();
    serverCommit({setOp(conversationPath("c1"), conversationDoc(QStringLiteral("Un bis"), kBaseMs + 1)),
                  setOp(conversationPath("c2"), conversationDoc(QStringLiteral("Deux"), kBaseMs + 2))});
    pumpEvents(200); // the snapshot reaches the engine; its writes wait behind the held job
    engine.reset();
    releaseWorker();
    pumpEvents(200);
    EXPECT_TRUE(calls.isEmpty());
    // Writes already queued when the engine went are not taken back.
    EXPECT_EQ(localName("c2"), QStringLiteral("Deux"));
}

TEST_F(SyncEnginesTest, ACallbackThatStopsTheEngineEndsTheCallsOfItsSnapshot)
{
    std::unique_ptr<ConversationSyncEngine> engine;
    bool armed = false;
    int seen = 0;
    engine = std::make_unique<ConversationSyncEngine>(*store, QStringLiteral("t1"), [&](QString, qint64) {
        ++seen;
        if (armed)
            engine.reset(); // as a coordinator that stops synchronising would
    });
    engine->start();
    serverSet(conversationPath("seed"), conversationDoc(QStringLiteral("Seed"), kBaseMs));
    ASSERT_TRUE(waitUntil([&] { return seen == 1; }));

    armed = true;
    seen = 0;
    serverCommit({setOp(conversationPath("a"), conversationDoc(QStringLiteral("A"), kBaseMs + 1)),
                  setOp(conversationPath("b"), conversationDoc(QStringLiteral("B"), kBaseMs + 2)),
                  setOp(conversationPath("c"), conversationDoc(QStringLiteral("C"), kBaseMs + 3))});
    ASSERT_TRUE(waitUntil([&] { return seen >= 1; }));
    pumpEvents(100);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(engine);
    EXPECT_TRUE(localConversation("c").has_value());
}

TEST_F(SyncEnginesTest, OverlappingSnapshotsReachTheStoreInTheirOrder)
{
    auto engine = conversationEngine();
    engine->start();
    serverSet(conversationPath("c1"), conversationDoc(QStringLiteral("v0"), kBaseMs));
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));

    // The store is slow: each snapshot's handler starts before the previous
    // one has finished writing. (No store read here: it would wait too.)
    holdWorker();
    for (int v = 1; v <= 5; ++v)
        serverSet(conversationPath("c1"), conversationDoc(QStringLiteral("v%1").arg(v), kBaseMs + v));
    pumpEvents(100);
    EXPECT_EQ(calls.size(), 1) << "the handlers wait for their writes";
    releaseWorker();
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty() && calls.last().ms == kBaseMs + 5; }));
    pumpEvents(50);
    EXPECT_EQ(localName("c1"), QStringLiteral("v5"));
    EXPECT_EQ(localConversation("c1")->value("last_message_time").toLongLong(), kBaseMs + 5);
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(SyncEnginesTest, MessagesFollowTheNewestWindowAndItsRemovals)
{
    QList<WriteOp> ops;
    for (int i = 1; i <= 5; ++i)
        ops << setOp(messagePath("c1", QStringLiteral("m%1").arg(i)),
                     messageDoc(QStringLiteral("texte %1").arg(i), kBaseMs + i));
    ops << setOp(messagePath("other", "m1"), messageDoc(QStringLiteral("ailleurs"), kBaseMs));
    serverCommit(ops);
    // An unsent local copy of m5 and a message of another conversation.
    auto dirty = db::MessagesCompanion::insert(QStringLiteral("m5"), QStringLiteral("t1"), QStringLiteral("c1"),
                                           QStringLiteral("outgoing"), QStringLiteral("text"), 1);
    dirty.status = QStringLiteral("pending");
    dirty.localDirty = true;
    await(store->messageDao().upsertBatch({dirty}));

    MessageSyncEngine engine(*store, QStringLiteral("t1"), QStringLiteral("c1"));
    EXPECT_EQ(engine.limit(), MessageSyncEngine::kDefaultLimit);
    engine.start(3);
    EXPECT_EQ(engine.limit(), 3);
    ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] messages c1 : 3 maj, 0 suppr [SERVEUR]")));
    EXPECT_EQ(localMessages("c1"), (QStringList{"m3", "m4", "m5"}));
    const auto m5 = select(QStringLiteral("SELECT * FROM messages WHERE id = 'm5'")).first();
    EXPECT_EQ(m5.value("local_dirty").toInt(), 0);
    EXPECT_EQ(m5.value("status").toString(), QStringLiteral("sent"));
    EXPECT_EQ(m5.value("message_text").toString(), QStringLiteral("texte 5"));

    // m6 pushes m3 out of the window.
    serverSet(messagePath("c1", "m6"), messageDoc(QStringLiteral("texte 6"), kBaseMs + 6));
    ASSERT_TRUE(waitForLine(QStringLiteral("[SYNC] messages c1 : 1 maj, 1 suppr [SERVEUR]")));
    EXPECT_EQ(localMessages("c1"), (QStringList{"m4", "m5", "m6"}));

    // Deleted on the server: m3 comes back into the window.
    serverDelete(messagePath("c1", "m6"));
    ASSERT_TRUE(waitUntil([&] { return localMessages("c1") == QStringList({"m3", "m4", "m5"}); }));

    // A larger window.
    engine.start(10);
    EXPECT_EQ(engine.limit(), 10);
    EXPECT_TRUE(engine.listening());
    ASSERT_TRUE(waitUntil([&] { return localMessages("c1").size() == 5; }));
    EXPECT_EQ(localMessages("c1"), (QStringList{"m1", "m2", "m3", "m4", "m5"}));
    EXPECT_TRUE(localMessages("other").isEmpty()) << "only the opened conversation is followed";

    engine.stop();
    EXPECT_FALSE(engine.listening());
    serverSet(messagePath("c1", "m7"), messageDoc(QStringLiteral("texte 7"), kBaseMs + 7));
    pumpEvents(200);
    EXPECT_EQ(localMessages("c1").size(), 5);
}

TEST_F(SyncEnginesTest, AMessageThatCannotBeMappedIsLoggedForItsConversation)
{
    MessageSyncEngine engine(*store, QStringLiteral("t1"), QStringLiteral("c1"));
    engine.start();
    Map bad = messageDoc(QStringLiteral("x"), kBaseMs);
    bad["text"] = Value(7);
    serverSet(messagePath("c1", "bad"), bad);
    EXPECT_TRUE(waitUntil(
        [&] { return linesStartingWith(QStringLiteral("[SYNC] messages c1 : échec d'écriture locale : ")) == 1; }));
    serverSet(messagePath("c1", "ok"), messageDoc(QStringLiteral("ok"), kBaseMs + 1));
    EXPECT_TRUE(waitUntil([&] { return localMessages("c1") == QStringList{"ok"}; }));
}

// ---------------------------------------------------------------------------
// One conversation's document

TEST_F(SyncEnginesTest, TheDocumentEngineWritesItsConversationWithItsTokens)
{
    Map doc = conversationDoc(QStringLiteral("Awa"), kBaseMs);
    doc["visibleTo"] = Value(Array{Value("u1")});
    serverSet(conversationPath("c1"), doc);
    auto dirty = db::ConversationsCompanion::insert(QStringLiteral("c1"), QStringLiteral("t1"), 5);
    dirty.localDirty = true;
    await(store->conversationDao().upsertBatch(QStringLiteral("t1"), {dirty}));

    ConversationDocSyncEngine engine(*store, QStringLiteral("t1"), QStringLiteral("c1"));
    engine.start();
    EXPECT_TRUE(engine.listening());
    ASSERT_TRUE(waitUntil([&] { return localName("c1") == QStringLiteral("Awa"); }));
    EXPECT_EQ(localConversation("c1")->value("local_dirty").toInt(), 0);
    EXPECT_EQ(localTokens("c1"), QStringList{"u1"});

    doc["contactName"] = Value("Awa D.");
    doc["visibleTo"] = Value(Array{Value("u2"), Value(3)});
    serverSet(conversationPath("c1"), doc);
    ASSERT_TRUE(waitUntil([&] { return localName("c1") == QStringLiteral("Awa D."); }));
    EXPECT_EQ(localTokens("c1"), (QStringList{"3", "u2"}));
    EXPECT_EQ(linesStartingWith(QStringLiteral("[SYNC] fiche")), 0) << "no line on success";
}

TEST_F(SyncEnginesTest, TheDocumentEngineDeletesOnlyOnTheServersWord)
{
    // Known locally, never read from the server by this device.
    auto row = db::ConversationsCompanion::insert(QStringLiteral("c1"), QStringLiteral("t1"), kBaseMs);
    row.contactName = QStringLiteral("Locale");
    await(store->conversationDao().upsertBatch(QStringLiteral("t1"), {row}, db::VisibilityMap{{"c1", {"*"}}}));

    link().setState(NetworkLink::State::Offline);
    ConversationDocSyncEngine engine(*store, QStringLiteral("t1"), QStringLiteral("c1"));
    // A probe on the same document tells when the cache has answered.
    int cacheAnswers = 0;
    Subscription probe = db().doc(conversationPath("c1")).onSnapshot([&](const backend::DocumentSnapshot &s) {
        if (!s.exists() && s.metadata().fromCache)
            ++cacheAnswers;
    });
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return cacheAnswers >= 1; }));
    pumpEvents(200);
    EXPECT_TRUE(localConversation("c1").has_value()) << "a cache without the document proves nothing";
    EXPECT_EQ(localTokens("c1"), QStringList{"*"});

    // Back online, the server's answer removes it.
    engine.stop();
    probe.cancel();
    link().setState(NetworkLink::State::Online);
    engine.start();
    EXPECT_TRUE(waitUntil([&] { return !localConversation("c1").has_value(); }));
    EXPECT_TRUE(localTokens("c1").isEmpty());
}

TEST_F(SyncEnginesTest, TheDocumentEngineFollowsADeletionOnTheServer)
{
    serverSet(conversationPath("c1"), conversationDoc(QStringLiteral("Awa"), kBaseMs));
    ConversationDocSyncEngine engine(*store, QStringLiteral("t1"), QStringLiteral("c1"));
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return localConversation("c1").has_value(); }));
    serverDelete(conversationPath("c1"));
    EXPECT_TRUE(waitUntil([&] { return !localConversation("c1").has_value(); }));

    serverSet(conversationPath("c1"), Map{{"contactName", Value(1)}});
    EXPECT_TRUE(waitUntil([&] { return linesStartingWith(QStringLiteral("[SYNC] fiche c1 : échec d'écriture locale : ")) == 1; }));
    EXPECT_FALSE(localConversation("c1"));
}

// ---------------------------------------------------------------------------
// Counters

TEST_F(SyncEnginesTest, CountersCopyExistingDocumentsAndLeaveMissingOnesAlone)
{
    serverSet(QStringLiteral("tenants/t1/counters/_all"), Map{{"total", Value(5)}, {"unread", Value(2)}});
    serverSet(QStringLiteral("tenants/t1/counters/") + uid_, Map{{"mine", Value(1)}});
    // A copy of "_pool" from earlier; the server no longer has the document.
    auto old = db::ChipCountersCompanion::insert(QStringLiteral("t1"), QStringLiteral("_pool"));
    old.countersJson = QStringLiteral(R"({"total":9})");
    old.updatedAt = 42;
    await(store->chipCounterDao().upsert(old));

    CountersSyncEngine engine(*store, QStringLiteral("t1"));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    engine.start(uid_);
    EXPECT_EQ(engine.followedDocuments(), (QStringList{"_all", "_pool", uid_}));
    db::ChipCounterDao &dao = store->chipCounterDao();
    ASSERT_TRUE(waitUntil([&] { return await(dao.get("t1", "_all")) && await(dao.get("t1", uid_)); }));
    const auto all = *await(dao.get("t1", "_all"));
    EXPECT_EQ(all.countersJson, jsonEncodeSafe(Map{{"total", Value(5)}, {"unread", Value(2)}}));
    ASSERT_TRUE(all.updatedAt.has_value());
    EXPECT_GE(*all.updatedAt, before);
    EXPECT_EQ(await(dao.get("t1", uid_))->countersJson, jsonEncodeSafe(Map{{"mine", Value(1)}}));
    pumpEvents(100);
    const auto pool = await(dao.get("t1", "_pool"));
    ASSERT_TRUE(pool.has_value());
    EXPECT_EQ(pool->countersJson, QStringLiteral(R"({"total":9})"));
    EXPECT_EQ(pool->updatedAt, std::optional<qint64>(42));

    // Changes are followed; a deletion leaves the last copy.
    serverSet(QStringLiteral("tenants/t1/counters/_all"), Map{{"total", Value(6)}, {"at", at(kBaseMs)}});
    ASSERT_TRUE(waitUntil([&] { return await(dao.get("t1", "_all"))->countersJson.contains(QStringLiteral("6")); }));
    EXPECT_EQ(await(dao.get("t1", "_all"))->countersJson,
              jsonEncodeSafe(Map{{"total", Value(6)}, {"at", at(kBaseMs)}}));
    serverDelete(QStringLiteral("tenants/t1/counters/_all"));
    pumpEvents(200);
    EXPECT_TRUE(await(dao.get("t1", "_all"))->countersJson.contains(QStringLiteral("6")));

    engine.stop();
    EXPECT_TRUE(engine.followedDocuments().isEmpty());
    serverSet(QStringLiteral("tenants/t1/counters/_pool"), Map{{"total", Value(1)}});
    pumpEvents(200);
    EXPECT_EQ(await(dao.get("t1", "_pool"))->updatedAt, std::optional<qint64>(42));
}

TEST_F(SyncEnginesTest, CountersFollowEachDocumentOnce)
{
    struct Case
    {
        QString uid;
        QStringList followed;
    };
    const Case cases[] = {{QStringLiteral("_pool"), {"_all", "_pool"}},
                          {QStringLiteral("_all"), {"_all", "_pool"}},
                          {QStringLiteral("u9"), {"_all", "_pool", "u9"}},
                          {QString(), {"_all", "_pool"}}};
    CountersSyncEngine engine(*store, QStringLiteral("t1"));
    for (const Case &k : cases) {
        engine.start(k.uid);
        EXPECT_EQ(engine.followedDocuments(), k.followed) << k.uid.toStdString();
    }
    // One listener per document: a change of "_pool" is written once.
    engine.start(QStringLiteral("_pool"));
    await(store->db().customStatement(QStringLiteral("CREATE TABLE pool_writes (n INTEGER)")));
    for (const char *event : {"INSERT", "UPDATE"})
        await(store->db().customStatement(QStringLiteral("CREATE TRIGGER count_%1 AFTER %1 ON chip_counters WHEN "
                                                         "new.doc_id = '_pool' BEGIN INSERT INTO pool_writes "
                                                         "VALUES (1); END")
                                              .arg(QLatin1String(event))));
    auto writes = [&] {
        return select(QStringLiteral("SELECT COUNT(*) AS n FROM pool_writes")).first().value("n").toInt();
    };
    serverSet(QStringLiteral("tenants/t1/counters/_pool"), Map{{"total", Value(3)}});
    ASSERT_TRUE(waitUntil([&] { return writes() >= 1; }));
    pumpEvents(200);
    EXPECT_EQ(writes(), 1);
}

TEST_F(SyncEnginesTest, ACounterWriteFailureIsLoggedForItsDocument)
{
    await(store->db().customStatement(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON chip_counters BEGIN SELECT RAISE(ABORT, 'disque plein'); END")));
    serverSet(QStringLiteral("tenants/t1/counters/_all"), Map{{"total", Value(1)}});
    CountersSyncEngine engine(*store, QStringLiteral("t1"));
    engine.start(uid_);
    EXPECT_TRUE(waitUntil(
        [&] { return linesStartingWith(QStringLiteral("[SYNC] compteurs _all : échec d'écriture locale : ")) == 1; }));
}

} // namespace
} // namespace kovra
