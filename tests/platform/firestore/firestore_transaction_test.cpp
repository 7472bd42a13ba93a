// Transactions: server reads, conflicts retried, the link's states.
#include "firestore_fixture.h"

namespace kovra::test {
namespace {

class FirestoreTransaction : public FirestoreFixture
{
protected:
    // Reads the counter and writes it plus one; counts the attempts.
    static QCoro::Task<qint64> increment(Transaction &tx, DocumentRef ref, std::shared_ptr<int> attempts)
    {
        ++*attempts;
        DocumentSnapshot snap = co_await tx.get(ref);
        const qint64 next = snap.get("n").toInt() + 1;
        tx.set(ref, Map{{"n", next}});
        co_return next;
    }
};

TEST_F(FirestoreTransaction, ReadsAndWritesAtomically)
{
    seed({setOp(QStringLiteral("tenants/t1/counters/c"), Map{{"n", 41}})});
    Device &a = device(QStringLiteral("a"));
    DocumentRef ref = a.db->doc(QStringLiteral("tenants/t1/counters/c"));
    DocumentRef log = a.db->doc(QStringLiteral("tenants/t1/logs/l1"));
    auto attempts = std::make_shared<int>(0);
    auto out = finish(a.db->runTransaction<qint64>([=](Transaction &tx) -> QCoro::Task<qint64> {
        const qint64 n = co_await increment(tx, ref, attempts);
        tx.set(log, Map{{"value", n}});
        co_return n;
    }));
    ASSERT_TRUE(out.value) << out.errorCode().toStdString();
    EXPECT_EQ(*out.value, 42);
    EXPECT_EQ(*attempts, 1);
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/counters/c"))->fields.at("n").toInt(), 42);
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/logs/l1"))->fields.at("value").toInt(), 42);
    // The device's cache has the committed versions.
    auto cached = finish(ref.get(Source::Cache));
    ASSERT_TRUE(cached.value);
    EXPECT_EQ(cached.value->get("n").toInt(), 42);

    DocumentRef absent = a.db->doc(QStringLiteral("tenants/t1/counters/absent"));
    auto none = finish(a.db->runTransaction<void>([=](Transaction &tx) -> QCoro::Task<void> {
        DocumentSnapshot s = co_await tx.get(absent);
        EXPECT_FALSE(s.exists());
        tx.remove(log);
    }));
    EXPECT_TRUE(none.value) << none.errorCode().toStdString();
    EXPECT_FALSE(serverDoc(QStringLiteral("tenants/t1/logs/l1")));
}

TEST_F(FirestoreTransaction, ConcurrentTransactionsBothCountAfterARetry)
{
    seed({setOp(QStringLiteral("tenants/t1/counters/c"), Map{{"n", 0}})});
    Device &a = device(QStringLiteral("a"));
    Device &b = device(QStringLiteral("b"), tokenFor(QStringLiteral("u2"), QStringLiteral("t1")));
    auto attempts = std::make_shared<int>(0);
    const auto body = [attempts](DocumentRef ref) {
        return std::function<QCoro::Task<qint64>(Transaction &)>(
            [ref, attempts](Transaction &tx) { return increment(tx, ref, attempts); });
    };
    auto first = track(a.db->runTransaction<qint64>(body(a.db->doc(QStringLiteral("tenants/t1/counters/c")))));
    auto second = track(b.db->runTransaction<qint64>(body(b.db->doc(QStringLiteral("tenants/t1/counters/c")))));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    ASSERT_TRUE(first->value) << first->errorCode().toStdString();
    ASSERT_TRUE(second->value) << second->errorCode().toStdString();
    EXPECT_EQ(QSet<qint64>({*first->value, *second->value}), QSet<qint64>({1, 2}));
    EXPECT_EQ(*attempts, 3); // both read 0: the later commit was refused and ran again
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/counters/c"))->fields.at("n").toInt(), 2);
}

TEST_F(FirestoreTransaction, GivesUpAfterFiveConflictingAttempts)
{
    seed({setOp(QStringLiteral("tenants/t1/counters/c"), Map{{"n", 0}})});
    Device &a = device(QStringLiteral("a"));
    DocumentRef ref = a.db->doc(QStringLiteral("tenants/t1/counters/c"));
    auto attempts = std::make_shared<int>(0);
    std::shared_ptr<EmbeddedDocumentServer> srv = server;
    auto out = finish(a.db->runTransaction<void>([=](Transaction &tx) -> QCoro::Task<void> {
        ++*attempts;
        DocumentSnapshot s = co_await tx.get(ref);
        // Someone else writes between the read and the commit, every time.
        QList<WriteOp> other{WriteOp::update(ref.resourcePath(), Map{{"n", Value::increment(100)}})};
        co_await srv->adminCommit(std::move(other));
        tx.update(ref, Map{{"n", s.get("n").toInt() + 1}});
    }));
    EXPECT_EQ(out.errorCode(), QStringLiteral("aborted"));
    EXPECT_EQ(*attempts, Firestore::kMaxTransactionAttempts);
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/counters/c"))->fields.at("n").toInt(), 500);
}

TEST_F(FirestoreTransaction, OfflineFailsAtOnceAndFrozenRunsOutOfTime)
{
    seed({setOp(QStringLiteral("tenants/t1/counters/c"), Map{{"n", 0}})});
    Device &a = device(QStringLiteral("a"));
    DocumentRef ref = a.db->doc(QStringLiteral("tenants/t1/counters/c"));
    auto attempts = std::make_shared<int>(0);
    const std::function<QCoro::Task<qint64>(Transaction &)> body = [=](Transaction &tx) {
        return increment(tx, ref, attempts);
    };

    a.link.setState(NetworkLink::State::Offline);
    auto offline = track(a.db->runTransaction<qint64>(body));
    EXPECT_TRUE(offline->done);
    EXPECT_EQ(offline->errorCode(), QStringLiteral("unavailable"));
    EXPECT_EQ(*attempts, 0);

    a.link.setState(NetworkLink::State::Frozen);
    auto frozen = track(a.db->runTransaction<qint64>(body, 150));
    pumpEvents(80);
    EXPECT_FALSE(frozen->done);
    ASSERT_TRUE(waitUntil([&] { return frozen->done; }, 2000));
    EXPECT_EQ(frozen->errorCode(), QStringLiteral("deadline-exceeded"));

    // Thawing afterwards must not commit what the caller was told had failed.
    a.link.setState(NetworkLink::State::Online);
    pumpEvents(100);
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/counters/c"))->fields.at("n").toInt(), 0);
}

TEST_F(FirestoreTransaction, FrozenCommitIsNeverSentAfterTheDeadline)
{
    seed({setOp(QStringLiteral("tenants/t1/counters/c"), Map{{"n", 0}})});
    Device &a = device(QStringLiteral("a"));
    DocumentRef ref = a.db->doc(QStringLiteral("tenants/t1/counters/c"));
    NetworkLink *link = &a.link;
    auto out = track(a.db->runTransaction<void>(
        [=](Transaction &tx) -> QCoro::Task<void> {
            DocumentSnapshot s = co_await tx.get(ref);
            tx.set(ref, Map{{"n", s.get("n").toInt() + 1}});
            link->setState(NetworkLink::State::Frozen); // the commit will be held
        },
        150));
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 2000));
    EXPECT_EQ(out->errorCode(), QStringLiteral("deadline-exceeded"));
    a.link.setState(NetworkLink::State::Online);
    pumpEvents(100);
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/counters/c"))->fields.at("n").toInt(), 0);
}

TEST_F(FirestoreTransaction, ErrorsOfTheBodyAreNotRetried)
{
    Device &a = device(QStringLiteral("a"));
    auto attempts = std::make_shared<int>(0);
    DocumentRef c = a.db->doc(QStringLiteral("tenants/t1/counters/c"));
    DocumentRef d = a.db->doc(QStringLiteral("tenants/t1/counters/d"));
    auto out = finish(a.db->runTransaction<int>([=](Transaction &tx) -> QCoro::Task<int> {
        ++*attempts;
        co_await tx.get(c);
        tx.set(c, Map{{"n", 1}});
        co_await tx.get(d); // read after a write
        co_return 0;
    }));
    EXPECT_EQ(out.errorCode(), QStringLiteral("invalid-argument"));
    EXPECT_EQ(*attempts, 1);
    EXPECT_FALSE(serverDoc(QStringLiteral("tenants/t1/counters/c")));
}

} // namespace
} // namespace kovra::test
