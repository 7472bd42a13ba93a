// The cache bookkeeping of an acknowledgement is committed with the next
// write (or shortly after): a crash in between may lose that bookkeeping,
// never a queued write, and the batches it sends again are not applied twice.
#include "firestore_fixture.h"

#include <QFile>

namespace kovra::test {
namespace {

constexpr int kNeverMs = 3'600'000;

// Token calls after the first `atOnce` wait until the gate opens.
struct TokenGate
{
    QString token;
    int atOnce = 1;
    int served = 0;
    std::shared_ptr<embedded::ReplySlot<Ok>> open = std::make_shared<embedded::ReplySlot<Ok>>();
};

QCoro::Task<std::optional<QString>> gatedToken(std::shared_ptr<TokenGate> gate)
{
    if (gate->served++ >= gate->atOnce) {
        std::shared_ptr<embedded::ReplySlot<Ok>> open = gate->open;
        auto awaiter = embedded::awaitSlot(open);
        co_await awaiter;
    }
    std::optional<QString> token = gate->token; // co_return would move from the gate's own
    co_return token;
}

class FirestoreAckDurability : public FirestoreFixture
{
protected:
    // What the disk holds now: after a crash, only committed transactions remain.
    QString crashImage(const Device &d, const QString &name)
    {
        const QString copy = dir.filePath(name);
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            if (QFile::exists(d.cacheFile + suffix)) {
                EXPECT_TRUE(QFile::copy(d.cacheFile + suffix, copy + suffix));
            }
        }
        return copy;
    }

    // The device starts again on `image`, as after a crash.
    void restartOn(Device &d, const QString &image)
    {
        crash(d);
        d.cacheFile = image;
        open(d);
    }

    int counter(const QString &path)
    {
        auto doc = serverDoc(path);
        return doc ? doc->fields.at("n").toInt() : -1;
    }
};

TEST_F(FirestoreAckDurability, BatchesResentAfterLosingTheirAcknowledgementsAreNotAppliedTwice)
{
    const QString c = QStringLiteral("tenants/t1/counters/c");
    const QString d = QStringLiteral("tenants/t1/counters/d");
    seed({setOp(c, Map{{"n", 0}}), setOp(d, Map{{"n", 0}})});
    auto gate = std::make_shared<TokenGate>();
    gate->token = tokenFor(QStringLiteral("u1"), QStringLiteral("t1"));
    Device &a = device(QStringLiteral("a"));
    crash(a);
    a.ackCommitDelayMs = kNeverMs;
    a.tokenProvider = [gate] { return gatedToken(gate); };
    open(a);

    // The first batch goes out; the second waits for its token while the
    // first one's acknowledgement arrives and is kept uncommitted.
    auto first = track(a.db->doc(c).update(Map{{"n", Value::increment(1)}}));
    auto second = track(a.db->doc(d).update(Map{{"n", Value::increment(1)}}));
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    ASSERT_FALSE(first->error) << first->errorCode().toStdString();
    EXPECT_FALSE(second->done);

    // Sent now, the second batch must not let the server forget the first.
    gate->open->complete(Ok{});
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    ASSERT_FALSE(second->error) << second->errorCode().toStdString();
    EXPECT_EQ(counter(c), 1);
    EXPECT_EQ(counter(d), 1);

    a.tokenProvider = nullptr;
    restartOn(a, crashImage(a, QStringLiteral("a-crash.cache.db")));
    EXPECT_EQ(a.client->pendingWriteCount(), 2); // both acknowledgements were lost
    ASSERT_TRUE(waitUntil([&] { return a.client->pendingWriteCount() == 0; }));
    pumpEvents(30);
    EXPECT_EQ(counter(c), 1);
    EXPECT_EQ(counter(d), 1);
    for (const QString &path : {c, d}) {
        auto cached = finish(a.db->doc(path).get(Source::Cache));
        ASSERT_TRUE(cached.value) << path.toStdString();
        EXPECT_EQ(cached.value->get("n").toInt(), 1) << path.toStdString();
        EXPECT_FALSE(cached.value->metadata().hasPendingWrites) << path.toStdString();
    }
}

TEST_F(FirestoreAckDurability, AcknowledgementIsCommittedByTheNextWriteTheTimerOrTheClose)
{
    enum class Then { NextWrite, Timer, Close };
    struct Case
    {
        const char *name;
        Then then;
    };
    const Case cases[] = {
        {"écriture suivante", Then::NextWrite},
        {"minuterie", Then::Timer},
        {"fermeture", Then::Close},
    };
    int round = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ++round;
        const QString x = QStringLiteral("tenants/t1/items/x%1").arg(round);
        const QString y = QStringLiteral("tenants/t1/items/y%1").arg(round);
        Device &a = device(QStringLiteral("d%1").arg(round));
        crash(a);
        if (k.then != Then::Timer)
            a.ackCommitDelayMs = kNeverMs;
        open(a);

        auto acked = finish(a.db->doc(x).set(Map{{"v", 1}}));
        ASSERT_TRUE(acked.done && acked.value) << acked.errorCode().toStdString();
        switch (k.then) {
        case Then::NextWrite: {
            // Durable before set() returns, with the acknowledgement before it.
            auto next = track(a.db->doc(y).set(Map{{"v", 2}}));
            const QString image = crashImage(a, QStringLiteral("d%1-crash.cache.db").arg(round));
            a.link.setState(NetworkLink::State::Offline); // the restarted device keeps its queue
            restartOn(a, image);
            EXPECT_EQ(a.client->pendingWriteCount(), 1);
            auto cachedY = finish(a.db->doc(y).get(Source::Cache));
            ASSERT_TRUE(cachedY.value) << cachedY.errorCode().toStdString();
            EXPECT_EQ(cachedY.value->get("v").toInt(), 2);
            EXPECT_TRUE(cachedY.value->metadata().hasPendingWrites);
            a.link.setState(NetworkLink::State::Online);
            break;
        }
        case Then::Timer:
            pumpEvents(EmbeddedDocumentClient::Options().ackCommitDelayMs + 50);
            restartOn(a, crashImage(a, QStringLiteral("d%1-crash.cache.db").arg(round)));
            EXPECT_EQ(a.client->pendingWriteCount(), 0);
            break;
        case Then::Close:
            // A normal close, no event run since the acknowledgement.
            a.db.reset();
            a.client.reset();
            open(a);
            EXPECT_EQ(a.client->pendingWriteCount(), 0);
            break;
        }
        auto cachedX = finish(a.db->doc(x).get(Source::Cache));
        ASSERT_TRUE(cachedX.value) << cachedX.errorCode().toStdString();
        EXPECT_EQ(cachedX.value->get("v").toInt(), 1);
        EXPECT_FALSE(cachedX.value->metadata().hasPendingWrites);
    }
}

TEST_F(FirestoreAckDurability, AcknowledgementArrivingWhileTheNextWriteIsAwaitedIsCommittedThen)
{
    const QString c = QStringLiteral("tenants/t1/counters/c");
    const QString d = QStringLiteral("tenants/t1/counters/d");
    seed({setOp(c, Map{{"n", 0}}), setOp(d, Map{{"n", 0}})});
    Device &a = device(QStringLiteral("a"));
    crash(a);
    a.ackCommitDelayMs = kNeverMs;
    open(a);

    // Both go out before any answer: the first one's is applied while the
    // server still works on the second, and committed then; the second's
    // waits for a next write (the timer never comes).
    auto first = track(a.db->doc(c).update(Map{{"n", Value::increment(1)}}));
    auto second = track(a.db->doc(d).update(Map{{"n", Value::increment(1)}}));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    ASSERT_FALSE(first->error) << first->errorCode().toStdString();
    ASSERT_FALSE(second->error) << second->errorCode().toStdString();

    restartOn(a, crashImage(a, QStringLiteral("a-crash.cache.db")));
    EXPECT_EQ(a.client->pendingWriteCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return a.client->pendingWriteCount() == 0; }));
    pumpEvents(30);
    EXPECT_EQ(counter(c), 1);
    EXPECT_EQ(counter(d), 1); // sent again, not applied twice
}

} // namespace
} // namespace kovra::test
