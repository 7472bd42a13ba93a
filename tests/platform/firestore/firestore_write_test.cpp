// Writes: local first, queued, confirmed or refused by the server.
#include "firestore_fixture.h"
#include "support/coupure_courant.h"

namespace kovra::test {
namespace {

class FirestoreWrite : public FirestoreFixture
{
};

TEST_F(FirestoreWrite, ShowsAtOnceWithPendingWritesThenAckIsAMetadataChange)
{
    for (const bool includeMetadata : {true, false}) {
        SCOPED_TRACE(includeMetadata ? "avec métadonnées" : "sans métadonnées");
        Device &a = device(includeMetadata ? QStringLiteral("a-meta") : QStringLiteral("a-plain"));
        const QString path = includeMetadata ? QStringLiteral("tenants/t1/items/m") : QStringLiteral("tenants/t1/items/p");
        DocumentRef ref = a.db->doc(path);
        auto ev = listen(ref, includeMetadata);
        ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() == 1; }));
        EXPECT_FALSE(ev->snaps[0].exists());
        EXPECT_FALSE(ev->snaps[0].metadata().fromCache);

        auto write = track(ref.set(Map{{"n", 1}}));
        // Applied before set() returned: the cache already has it.
        auto cached = finish(ref.get(Source::Cache));
        ASSERT_TRUE(cached.value) << cached.errorCode().toStdString();
        EXPECT_EQ(cached.value->get("n").toInt(), 1);
        EXPECT_TRUE(cached.value->metadata().hasPendingWrites);

        ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() >= 2; }));
        EXPECT_TRUE(ev->snaps[1].exists());
        EXPECT_TRUE(ev->snaps[1].metadata().hasPendingWrites);
        EXPECT_EQ(ev->snaps[1].get("n").toInt(), 1);

        ASSERT_TRUE(waitUntil([&] { return write->done; }));
        EXPECT_FALSE(write->error);
        pumpEvents(30);
        if (includeMetadata) {
            ASSERT_EQ(ev->snaps.size(), 3);
            EXPECT_FALSE(ev->snaps[2].metadata().hasPendingWrites);
            EXPECT_FALSE(ev->snaps[2].metadata().fromCache);
            EXPECT_EQ(ev->snaps[2].data(), ev->snaps[1].data());
        } else {
            EXPECT_EQ(ev->snaps.size(), 2);
        }
        auto onServer = serverDoc(path);
        ASSERT_TRUE(onServer);
        EXPECT_EQ(onServer->fields.at("n").toInt(), 1);
    }
}

TEST_F(FirestoreWrite, OfflineWriteIsQueuedSurvivesARestartAndDrainsOnline)
{
    Device &a = device(QStringLiteral("a"));
    a.link.setState(NetworkLink::State::Offline);
    auto write = track(a.db->doc(QStringLiteral("tenants/t1/items/x")).set(Map{{"v", "hors ligne"}}));
    auto second = track(a.db->doc(QStringLiteral("tenants/t1/items/x")).update(Map{{"w", 2}}));
    pumpEvents(50);
    EXPECT_FALSE(write->done);
    EXPECT_FALSE(second->done);
    EXPECT_EQ(a.client->pendingWriteCount(), 2);
    EXPECT_FALSE(serverDoc(QStringLiteral("tenants/t1/items/x")));

    crash(a);
    open(a); // still offline
    EXPECT_EQ(a.client->pendingWriteCount(), 2);
    auto cached = finish(a.db->doc(QStringLiteral("tenants/t1/items/x")).get(Source::Cache));
    ASSERT_TRUE(cached.value) << cached.errorCode().toStdString();
    EXPECT_EQ(cached.value->get("v").toString(), QStringLiteral("hors ligne"));
    EXPECT_EQ(cached.value->get("w").toInt(), 2);
    EXPECT_TRUE(cached.value->metadata().hasPendingWrites);

    auto drained = track(a.db->waitForPendingWrites());
    pumpEvents(30);
    EXPECT_FALSE(drained->done);
    a.link.setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return drained->done; }));
    EXPECT_EQ(a.client->pendingWriteCount(), 0);
    auto onServer = serverDoc(QStringLiteral("tenants/t1/items/x"));
    ASSERT_TRUE(onServer);
    EXPECT_EQ(onServer->fields.at("v").toString(), QStringLiteral("hors ligne"));
    EXPECT_EQ(onServer->fields.at("w").toInt(), 2);
    auto after = finish(a.db->doc(QStringLiteral("tenants/t1/items/x")).get(Source::Cache));
    ASSERT_TRUE(after.value);
    EXPECT_FALSE(after.value->metadata().hasPendingWrites);
}

TEST_F(FirestoreWrite, BatchResentAfterACrashIsNotAppliedTwice)
{
    seed({setOp(QStringLiteral("tenants/t1/counters/c"), Map{{"n", 0}})});
    Device &a = device(QStringLiteral("a"));
    a.db->doc(QStringLiteral("tenants/t1/counters/c")).update(Map{{"n", Value::increment(1)}});
    // The server gets the batch, the device dies before reading the answer.
    crash(a);
    ASSERT_TRUE(waitUntil([&] {
        auto d = serverDoc(QStringLiteral("tenants/t1/counters/c"));
        return d && d->fields.at("n").toInt() == 1;
    }));

    open(a);
    EXPECT_EQ(a.client->pendingWriteCount(), 1); // the acknowledgement was never recorded
    ASSERT_TRUE(waitUntil([&] { return a.client->pendingWriteCount() == 0; }));
    pumpEvents(30);
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/counters/c"))->fields.at("n").toInt(), 1);
    auto cached = finish(a.db->doc(QStringLiteral("tenants/t1/counters/c")).get(Source::Cache));
    ASSERT_TRUE(cached.value);
    EXPECT_EQ(cached.value->get("n").toInt(), 1);
    EXPECT_FALSE(cached.value->metadata().hasPendingWrites);
}

TEST_F(FirestoreWrite, WritesAfterARestartAreNotTakenForEarlierOnes)
{
    // The server answers a batch it recognises with its first answer: a new
    // write sent under the id of an old one would be lost.
    seed({setOp(QStringLiteral("tenants/t1/counters/c"), Map{{"n", 0}})});
    Device &a = device(QStringLiteral("a"));
    int expected = 0;
    for (int session = 0; session < 3; ++session) {
        for (int i = 0; i < 3; ++i) {
            auto done = finish(a.db->doc(QStringLiteral("tenants/t1/counters/c")).update(Map{{"n", Value::increment(1)}}));
            ASSERT_TRUE(done.done && done.value) << session << " " << i << " " << done.errorCode().toStdString();
            ++expected;
        }
        EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/counters/c"))->fields.at("n").toInt(), expected) << session;
        crash(a);
        open(a);
    }
    auto cached = finish(a.db->doc(QStringLiteral("tenants/t1/counters/c")).get(Source::Cache));
    ASSERT_TRUE(cached.value);
    EXPECT_EQ(cached.value->get("n").toInt(), expected);
}

// A write whose queued row the disk refuses: its caller is told while it is
// not sent yet; once sent, the server's answer holds, and the write is
// applied once whatever the device sends again after a restart.
TEST_F(FirestoreWrite, AQueuedRowTheDiskRefusesIsToldOrLeftToTheServersAnswer)
{
    CoupureDeCourant disque;
    const QString c = QStringLiteral("tenants/t1/counters/c");
    seed({setOp(c, Map{{"n", 0}})});
    Device &a = device(QStringLiteral("a"));
    crash(a);
    open(a); // on the layer that can refuse its writes
    const std::string log = QString(a.cacheFile + QStringLiteral("-wal")).toStdString();
    const auto increment = [&] { return finish(a.db->doc(c).update(Map{{"n", Value::increment(1)}})); };
    const auto counter = [&] { return serverDoc(c)->fields.at("n").toInt(); };

    // The first write also sets its block of ids aside: it goes out only
    // once that is on disk.
    disque.disquePlein(log);
    auto refused = increment();
    ASSERT_TRUE(refused.done);
    EXPECT_TRUE(refused.error);
    EXPECT_EQ(a.client->pendingWriteCount(), 0);
    pumpEvents(30);
    EXPECT_EQ(counter(), 0);

    disque.disquePlein({});
    auto first = increment();
    ASSERT_TRUE(first.done && first.value) << first.errorCode().toStdString();

    // Within the block the write is already with the server when its
    // commit fails.
    disque.disquePlein(log);
    auto second = increment();
    ASSERT_TRUE(second.done && second.value) << second.errorCode().toStdString();
    EXPECT_EQ(counter(), 2);

    disque.disquePlein({});
    auto third = increment();
    ASSERT_TRUE(third.done && third.value) << third.errorCode().toStdString();
    EXPECT_EQ(counter(), 3);

    crash(a);
    open(a);
    ASSERT_TRUE(waitUntil([&] { return a.client->pendingWriteCount() == 0; }));
    pumpEvents(30);
    EXPECT_EQ(counter(), 3);
    auto cached = finish(a.db->doc(c).get(Source::Cache));
    ASSERT_TRUE(cached.value);
    EXPECT_EQ(cached.value->get("n").toInt(), 3);
    EXPECT_FALSE(cached.value->metadata().hasPendingWrites);
}

TEST_F(FirestoreWrite, QueuedWritesWaitForAnIdentity)
{
    Device &a = device(QStringLiteral("a"), QString()); // restarted before sign-in
    auto write = track(a.db->doc(QStringLiteral("tenants/t1/items/x")).set(Map{{"v", 1}}));
    pumpEvents(50);
    EXPECT_FALSE(write->done);
    EXPECT_EQ(a.client->pendingWriteCount(), 1);
    EXPECT_FALSE(serverDoc(QStringLiteral("tenants/t1/items/x")));

    a.token = tokenFor(QStringLiteral("u1"), QStringLiteral("t1"));
    a.client->identityChanged();
    ASSERT_TRUE(waitUntil([&] { return write->done; }));
    EXPECT_FALSE(write->error) << write->errorCode().toStdString();
    EXPECT_TRUE(serverDoc(QStringLiteral("tenants/t1/items/x")));
}

TEST_F(FirestoreWrite, WriteRefusedByTheRulesRevertsTheCacheAndTheListener)
{
    server->setRuleHook([](const RuleRequest &r) -> std::optional<bool> {
        if (r.newResource && r.newResource->fields.count(QStringLiteral("blocked")))
            return false;
        return std::nullopt;
    });
    seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}})});
    Device &a = device(QStringLiteral("a"));
    DocumentRef ref = a.db->doc(QStringLiteral("tenants/t1/items/a"));
    auto ev = listen(ref);
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() == 1; }));

    auto write = track(ref.set(Map{{"v", 2}, {"blocked", true}}));
    ASSERT_TRUE(waitUntil([&] { return write->done; }));
    EXPECT_EQ(write->errorCode(), QStringLiteral("permission-denied"));
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() >= 3; }));
    EXPECT_EQ(ev->snaps[1].get("v").toInt(), 2);
    EXPECT_TRUE(ev->snaps[1].metadata().hasPendingWrites);
    EXPECT_EQ(ev->snaps.last().get("v").toInt(), 1);
    EXPECT_TRUE(ev->snaps.last().get("blocked").isNull());
    EXPECT_FALSE(ev->snaps.last().metadata().hasPendingWrites);
    auto cached = finish(ref.get(Source::Cache));
    ASSERT_TRUE(cached.value);
    EXPECT_EQ(cached.value->get("v").toInt(), 1);
}

TEST_F(FirestoreWrite, UpdateOfADocumentDeletedOnTheServerFailsNotFoundAndReverts)
{
    seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}})});
    Device &a = device(QStringLiteral("a"));
    DocumentRef ref = a.db->doc(QStringLiteral("tenants/t1/items/a"));
    auto ev = listen(ref);
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() == 1 && ev->snaps[0].exists(); }));

    a.link.setState(NetworkLink::State::Offline);
    seed({WriteOp::remove(ResourcePath::parse(QStringLiteral("tenants/t1/items/a")).take())});
    auto write = track(ref.update(Map{{"v", 2}}));
    ASSERT_TRUE(waitUntil([&] { return !ev->snaps.isEmpty() && ev->snaps.last().get("v").toInt() == 2; }));

    a.link.setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return write->done; }));
    EXPECT_EQ(write->errorCode(), QStringLiteral("not-found"));
    ASSERT_TRUE(waitUntil([&] { return !ev->snaps.last().exists(); }));
    EXPECT_FALSE(ev->snaps.last().metadata().hasPendingWrites);
    EXPECT_FALSE(serverDoc(QStringLiteral("tenants/t1/items/a")));
}

TEST_F(FirestoreWrite, PendingServerTimestampReadsNullUntilTheServerSetsIt)
{
    Device &a = device(QStringLiteral("a"));
    DocumentRef ref = a.db->doc(QStringLiteral("tenants/t1/items/ts"));
    auto ev = listen(ref);
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() == 1; }));
    const Timestamp before = Timestamp::now();
    auto write = track(ref.set(Map{{"at", Value::serverTimestamp()}, {"nested", Map{{"at", Value::serverTimestamp()}}}}));

    auto local = finish(ref.get(Source::Cache));
    ASSERT_TRUE(local.value);
    EXPECT_TRUE(local.value->get("at").isNull());
    EXPECT_TRUE(local.value->get("nested.at").isNull());
    EXPECT_TRUE(local.value->data().at("at").isNull());
    EXPECT_TRUE(local.value->data().count("at")); // present, reading null

    ASSERT_TRUE(waitUntil([&] { return write->done; }));
    ASSERT_FALSE(write->error);
    // The resolved time changes the data: delivered without asking for metadata.
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.last().get("at").type() == ValueType::Timestamp; }));
    EXPECT_GE(ev->snaps.last().get("at").toTimestamp(), before.truncatedToMicros());
    EXPECT_EQ(ev->snaps.last().get("nested.at").type(), ValueType::Timestamp);
    auto fromServer = finish(ref.get(Source::Server));
    ASSERT_TRUE(fromServer.value);
    EXPECT_EQ(fromServer.value->get("at"), ev->snaps.last().get("at"));
}

TEST_F(FirestoreWrite, BatchOfMoreThan500WritesIsRefused)
{
    Device &a = device(QStringLiteral("a"));
    for (const int n : {500, 501}) {
        SCOPED_TRACE(n);
        WriteBatch batch = a.db->batch();
        for (int i = 0; i < n; ++i)
            batch.set(a.db->doc(QStringLiteral("tenants/t1/b%1/d%2").arg(n).arg(i)), Map{{"i", i}});
        auto out = finish(batch.commit(), 10000);
        ASSERT_TRUE(out.done);
        if (n <= WriteBatch::kMaxWrites) {
            EXPECT_FALSE(out.error) << out.errorCode().toStdString();
            auto count = finish(a.db->collection(QStringLiteral("tenants/t1/b%1").arg(n)).count());
            EXPECT_EQ(count.value.value_or(-1), n);
        } else {
            EXPECT_EQ(out.errorCode(), QStringLiteral("invalid-argument"));
            EXPECT_EQ(a.client->pendingWriteCount(), 0);
        }
    }
}

TEST_F(FirestoreWrite, BatchAppliesAllItsWritesTogether)
{
    seed({setOp(QStringLiteral("tenants/t1/items/old"), Map{{"v", 1}})});
    Device &a = device(QStringLiteral("a"));
    WriteBatch batch = a.db->batch();
    batch.set(a.db->doc(QStringLiteral("tenants/t1/items/new")), Map{{"v", 1}})
        .set(a.db->doc(QStringLiteral("tenants/t1/items/old")), Map{{"w", 2}}, true)
        .update(a.db->doc(QStringLiteral("tenants/t1/items/old")), Map{{"v", Value::increment(2)}})
        .remove(a.db->doc(QStringLiteral("tenants/t1/items/gone")));
    auto out = finish(batch.commit());
    ASSERT_TRUE(out.done && !out.error) << out.errorCode().toStdString();
    auto old = serverDoc(QStringLiteral("tenants/t1/items/old"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->fields.at("v").toInt(), 3);
    EXPECT_EQ(old->fields.at("w").toInt(), 2);
    EXPECT_TRUE(serverDoc(QStringLiteral("tenants/t1/items/new")));
    EXPECT_EQ(finish(WriteBatch(batch).commit()).errorCode(), QStringLiteral("invalid-argument"));
}

TEST_F(FirestoreWrite, AddGivesAnAutomaticId)
{
    Device &a = device(QStringLiteral("a"));
    auto out = finish(a.db->collection(QStringLiteral("tenants/t1/items")).add(Map{{"v", 7}}));
    ASSERT_TRUE(out.value) << out.errorCode().toStdString();
    EXPECT_EQ(out.value->id().size(), 20);
    auto d = serverDoc(out.value->path());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->fields.at("v").toInt(), 7);
    EXPECT_NE(a.db->collection(QStringLiteral("tenants/t1/items")).doc().id(),
              a.db->collection(QStringLiteral("tenants/t1/items")).doc().id());
}

TEST_F(FirestoreWrite, CommitTimesOnlyGoForward)
{
    Timestamp last;
    for (int i = 0; i < 20; ++i) {
        auto t = finish(server->adminCommit({setOp(QStringLiteral("tenants/t1/items/x"), Map{{"i", i}})}));
        ASSERT_TRUE(t.value);
        EXPECT_GT(*t.value, last);
        last = *t.value;
    }
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/items/x"))->updateTime, last);
}

TEST_F(FirestoreWrite, InvalidWritesFailWithoutTouchingTheQueue)
{
    Device &a = device(QStringLiteral("a"));
    DocumentRef ref = a.db->doc(QStringLiteral("tenants/t1/items/x"));
    EXPECT_EQ(finish(ref.update(Map{})).errorCode(), QStringLiteral("invalid-argument"));
    EXPECT_EQ(finish(ref.set(Map{{"a", Array{Value::serverTimestamp()}}})).errorCode(),
              QStringLiteral("invalid-argument"));
    EXPECT_EQ(finish(ref.set(Map{{"a", Value::deleteField()}})).errorCode(), QStringLiteral("invalid-argument"));
    EXPECT_EQ(a.client->pendingWriteCount(), 0);
    WriteBatch batch = a.db->batch();
    EXPECT_THROW(batch.update(ref, Map{}), BackendException);
}

} // namespace
} // namespace kovra::test
