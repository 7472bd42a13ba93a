// The device's cache answers queries from the version of each document it
// holds now, through local writes, acknowledgements and server pushes.
#include "firestore_fixture.h"

namespace kovra::test {
namespace {

// What the cache holds at the very moment the write's caller resumes.
struct ReadAtResume
{
    bool done = false;
    std::optional<DocumentSnapshot> doc;
    QStringList stamped; // ids of the cached items whose "at" is a time
    std::optional<bool> stillQueued;
};

QCoro::Task<void> writeThenReadCache(DocumentRef ref, Map data, Query stampedItems, EmbeddedDocumentClient *client,
                                     std::shared_ptr<ReadAtResume> out)
{
    QCoro::Task<void> write = ref.set(std::move(data));
    co_await std::move(write);
    // Nothing here gives the event loop a turn before these reads.
    out->stillQueued = client->pendingWriteCount() != 0;
    QCoro::Task<DocumentSnapshot> read = ref.get(Source::Cache);
    out->doc = co_await std::move(read);
    QCoro::Task<QuerySnapshot> query = stampedItems.get(Source::Cache);
    const QuerySnapshot stamped = co_await std::move(query);
    out->stamped = ids(stamped);
    out->done = true;
}

class FirestoreCacheVersions : public FirestoreFixture
{
protected:
    // The ids of the cached items whose status is each of kStatuses, in order.
    QList<QStringList> cachedByStatus(Device &d)
    {
        QList<QStringList> out;
        for (const char *status : kStatuses) {
            auto q = finish(d.db->collection(QStringLiteral("tenants/t1/items"))
                                .whereEqualTo(QStringLiteral("status"), QString::fromUtf8(status))
                                .get(Source::Cache));
            EXPECT_TRUE(q.value) << status << " " << q.errorCode().toStdString();
            out.append(q.value ? ids(*q.value) : QStringList{QStringLiteral("?")});
        }
        return out;
    }

    static constexpr const char *kStatuses[] = {"brouillon", "envoyé", "archivé"};
};

TEST_F(FirestoreCacheVersions, QueriesOnTheCacheFollowEveryVersionOfADocument)
{
    Device &a = device(QStringLiteral("a"));
    Device &b = device(QStringLiteral("b"));
    DocumentRef x = a.db->doc(QStringLiteral("tenants/t1/items/x"));
    auto seen = listen(x); // keeps the server's versions coming to a
    ASSERT_TRUE(waitUntil([&] { return seen->snaps.size() == 1; }));
    const QStringList none;
    const QStringList onlyX{QStringLiteral("x")};
    auto statusSeen = [&](const char *status) {
        return !seen->snaps.isEmpty() && seen->snaps.last().exists()
               && seen->snaps.last().get("status").toString() == QString::fromUtf8(status);
    };

    // Created here, then confirmed.
    auto created = track(x.set(Map{{"status", "brouillon"}, {"n", 1}}));
    EXPECT_EQ(cachedByStatus(a), (QList<QStringList>{onlyX, none, none})) << "en attente";
    ASSERT_TRUE(waitUntil([&] { return created->done; }));
    EXPECT_EQ(cachedByStatus(a), (QList<QStringList>{onlyX, none, none})) << "confirmé";

    // Two changes queued one behind the other.
    auto sent = track(x.update(Map{{"status", "envoyé"}}));
    auto counted = track(x.update(Map{{"n", Value::increment(1)}}));
    EXPECT_EQ(cachedByStatus(a), (QList<QStringList>{none, onlyX, none})) << "deux en attente";
    ASSERT_TRUE(waitUntil([&] { return sent->done && counted->done; }));
    EXPECT_EQ(cachedByStatus(a), (QList<QStringList>{none, onlyX, none})) << "deux confirmés";

    // Changed by another device: the push replaces the version held here.
    auto archived = finish(b.db->doc(QStringLiteral("tenants/t1/items/x")).update(Map{{"status", "archivé"}}));
    ASSERT_TRUE(archived.done && archived.value) << archived.errorCode().toStdString();
    ASSERT_TRUE(waitUntil([&] { return statusSeen("archivé"); }));
    EXPECT_EQ(cachedByStatus(a), (QList<QStringList>{none, none, onlyX})) << "poussé";

    // Removed here.
    auto removed = track(x.remove());
    EXPECT_EQ(cachedByStatus(a), (QList<QStringList>{none, none, none})) << "supprimé, en attente";
    ASSERT_TRUE(waitUntil([&] { return removed->done; }));
    pumpEvents(30);
    EXPECT_EQ(cachedByStatus(a), (QList<QStringList>{none, none, none})) << "supprimé";
    auto cached = finish(x.get(Source::Cache));
    EXPECT_TRUE(!cached.value || !cached.value->exists());
}

TEST_F(FirestoreCacheVersions, ACallerResumedByTheAcknowledgementReadsTheServerVersionAtOnce)
{
    Device &a = device(QStringLiteral("a"));
    auto out = std::make_shared<ReadAtResume>();
    const Query stamped = a.db->collection(QStringLiteral("tenants/t1/items"))
                              .whereGreaterThan(QStringLiteral("at"), Value(Timestamp::fromMillis(0)));
    writeThenReadCache(a.db->doc(QStringLiteral("tenants/t1/items/t")), Map{{"at", Value::serverTimestamp()}}, stamped,
                       a.client.get(), out);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->stillQueued, std::optional<bool>(false));
    ASSERT_TRUE(out->doc && out->doc->exists());
    EXPECT_FALSE(out->doc->metadata().hasPendingWrites);
    EXPECT_EQ(out->doc->get("at").type(), ValueType::Timestamp); // the server's time, no longer pending
    EXPECT_EQ(out->stamped, QStringList{QStringLiteral("t")});
}

// The queued writes lie over the server versions the cache holds: a limited
// query on the cache must count the documents they take out of its result
// or bring into it, and give what the server gives once they are confirmed.
TEST_F(FirestoreCacheVersions, LimitedQueriesOnTheCacheTakeTheQueuedWritesIntoAccount)
{
    QList<WriteOp> writes;
    for (int i = 0; i < 10; ++i)
        writes.append(setOp(QStringLiteral("tenants/t1/items/i%1").arg(i),
                            Map{{"rank", 10 - i}, {"kind", i % 2 == 0 ? "pair" : "impair"}}));
    seed(writes);
    Device &a = device(QStringLiteral("a"));
    CollectionReference items = a.db->collection(QStringLiteral("tenants/t1/items"));
    const Query byRank = items.orderBy(QStringLiteral("rank"));
    struct Case
    {
        const char *name;
        Query query;
        QStringList expected;
    };
    const Case cases[] = {
        {"premiers par rang", byRank.limit(3), {"n1", "i6", "i5"}},
        {"égalité + ordre + limite", items.whereEqualTo(QStringLiteral("kind"), "pair").orderBy(QStringLiteral("rank")).limit(2),
         {"n1", "i4"}},
        {"derniers par rang", items.orderBy(QStringLiteral("rank"), true).limit(2), {"i9", "i7"}},
        {"après un curseur", byRank.startAfter(Array{Value(5)}).limit(3), {"i4", "i3", "i2"}},
        {"plage", items.whereGreaterThan(QStringLiteral("rank"), 9), {"i0", "i7", "i9"}},
    };
    // The cache holds every document, and the indexes of the queries exist.
    ASSERT_TRUE(finish(items.get(Source::Server)).value);
    for (const Case &c : cases)
        ASSERT_TRUE(finish(c.query.get(Source::Cache)).value) << c.name;

    a.link.setState(NetworkLink::State::Offline);
    const QList<std::shared_ptr<Outcome<Ok>>> queued{
        track(items.doc(QStringLiteral("i9")).update(Map{{"rank", 20}})),              // leaves the first ones
        track(items.doc(QStringLiteral("i8")).remove()),                               // leaves everything
        track(items.doc(QStringLiteral("n1")).set(Map{{"rank", 0}, {"kind", "pair"}})), // comes first
        track(items.doc(QStringLiteral("i6")).update(Map{{"kind", "impair"}})),        // leaves "pair"
        track(items.doc(QStringLiteral("i7")).update(Map{{"rank", Value::increment(10)}})),
    };
    pumpEvents(20);
    ASSERT_EQ(a.client->pendingWriteCount(), queued.size());
    for (const Case &c : cases) {
        auto out = finish(c.query.get(Source::Cache));
        ASSERT_TRUE(out.value) << c.name << " " << out.errorCode().toStdString();
        EXPECT_EQ(ids(*out.value), c.expected) << c.name << " (en attente)";
    }

    a.link.setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return a.client->pendingWriteCount() == 0; }));
    for (const auto &w : queued)
        ASSERT_TRUE(waitUntil([&] { return w->done; }));
    for (const Case &c : cases) {
        for (const Source source : {Source::Cache, Source::Server}) {
            auto out = finish(c.query.get(source));
            ASSERT_TRUE(out.value) << c.name << " " << out.errorCode().toStdString();
            EXPECT_EQ(ids(*out.value), c.expected) << c.name << (source == Source::Cache ? " (cache" : " (serveur")
                                                   << ", confirmé)";
        }
    }
}

} // namespace
} // namespace kovra::test
