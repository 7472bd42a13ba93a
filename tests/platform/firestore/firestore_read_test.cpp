// Reads by source, the link's states, queries, cursors and counts.
#include "firestore_fixture.h"

namespace kovra::test {
namespace {

class FirestoreRead : public FirestoreFixture
{
};

TEST_F(FirestoreRead, DocumentSourcesOnlineAndOffline)
{
    struct Case
    {
        const char *name;
        Source source;
        bool online;
        bool cachedFirst;
        const char *code; // nullptr: succeeds
        bool fromCache;
    };
    const Case cases[] = {
        {"cache, absent du cache", Source::Cache, true, false, "unavailable", true},
        {"cache, présent", Source::Cache, true, true, nullptr, true},
        {"serveur, hors ligne", Source::Server, false, true, "unavailable", false},
        {"serveur, en ligne", Source::Server, true, false, nullptr, false},
        {"défaut, en ligne", Source::Default, true, false, nullptr, false},
        {"défaut, hors ligne, en cache", Source::Default, false, true, nullptr, true},
        {"défaut, hors ligne, absent", Source::Default, false, false, "unavailable", true},
    };
    seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}})});
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Device &d = device(QStringLiteral("d%1").arg(n++));
        DocumentRef ref = d.db->doc(QStringLiteral("tenants/t1/items/a"));
        if (c.cachedFirst) {
            ASSERT_TRUE(finish(ref.get(Source::Server)).value);
        }
        if (!c.online)
            d.link.setState(NetworkLink::State::Offline);
        auto out = track(ref.get(c.source));
        if (!c.online) {
            EXPECT_TRUE(out->done) << "hors ligne, la réponse doit être immédiate";
        }
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        if (c.code) {
            EXPECT_EQ(out->errorCode(), QString::fromLatin1(c.code));
            continue;
        }
        ASSERT_TRUE(out->value) << out->errorCode().toStdString();
        EXPECT_TRUE(out->value->exists());
        EXPECT_EQ(out->value->get("v").toInt(), 1);
        EXPECT_EQ(out->value->metadata().fromCache, c.fromCache);
    }
}

TEST_F(FirestoreRead, ErrorMessagesTellWhy)
{
    Device &d = device(QStringLiteral("d"));
    auto absent = finish(d.db->doc(QStringLiteral("tenants/t1/items/zz")).get(Source::Cache));
    ASSERT_TRUE(absent.error);
    EXPECT_TRUE(absent.error->message.contains(QStringLiteral("Document absent du cache local")));
    EXPECT_TRUE(absent.error->toString().startsWith(QStringLiteral("[cloud_firestore/unavailable] ")));
    d.link.setState(NetworkLink::State::Offline);
    auto offline = finish(d.db->doc(QStringLiteral("tenants/t1/items/zz")).get(Source::Server));
    ASSERT_TRUE(offline.error);
    EXPECT_EQ(offline.error->message, QStringLiteral("Le serveur est injoignable (hors ligne)."));
}

// A look in the cache that tells "absent" as a value: what the device knows
// of a document (a server version it has seen, its own queued writes, a
// queued deletion), nothing for a document it knows nothing of, while a read
// from Source::Cache still fails there.
TEST_F(FirestoreRead, GetIfCachedTellsWhatTheCacheKnowsWithoutAnError)
{
    seed({setOp(QStringLiteral("tenants/t1/items/lu"), Map{{"v", 1}}),
          setOp(QStringLiteral("tenants/t1/items/jamaisLu"), Map{{"v", 2}}),
          setOp(QStringLiteral("tenants/t1/items/supprime"), Map{{"v", 3}})});
    Device &d = device(QStringLiteral("d"));
    ASSERT_TRUE(finish(d.db->doc(QStringLiteral("tenants/t1/items/lu")).get(Source::Server)).value);
    ASSERT_TRUE(finish(d.db->doc(QStringLiteral("tenants/t1/items/supprime")).get(Source::Server)).value);
    // Offline, so that the queued writes stay queued while they are read.
    d.link.setState(NetworkLink::State::Offline);
    auto ecrit = {track(d.db->doc(QStringLiteral("tenants/t1/items/lu")).update(Map{{"w", Value(9)}})),
                  track(d.db->doc(QStringLiteral("tenants/t1/items/nouveau")).set(Map{{"v", 4}})),
                  track(d.db->doc(QStringLiteral("tenants/t1/items/supprime")).remove())};

    struct Case
    {
        const char *name;
        const char *id;
        bool known;          // a snapshot comes back
        bool exists;
        bool pending;
        Map fields;
    };
    const Case cases[] = {
        {"jamais vu, présent sur le serveur seulement", "jamaisLu", false, false, false, {}},
        {"inconnu partout", "inexistant", false, false, false, {}},
        {"version du serveur avec une écriture en attente", "lu", true, true, true, Map{{"v", 1}, {"w", 9}}},
        {"créé par une écriture en attente seulement", "nouveau", true, true, true, Map{{"v", 4}}},
        {"supprimé par une écriture en attente", "supprime", true, false, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentRef ref = d.db->doc(QStringLiteral("tenants/t1/items/%1").arg(QLatin1String(c.id)));
        auto out = track(ref.getIfCached());
        EXPECT_TRUE(out->done) << "une lecture du cache répond sans attendre le serveur";
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        ASSERT_TRUE(out->value) << out->errorCode().toStdString();
        const std::optional<DocumentSnapshot> &snap = *out->value;
        auto cacheRead = finish(ref.get(Source::Cache));
        if (!c.known) {
            EXPECT_FALSE(snap.has_value());
            EXPECT_EQ(cacheRead.errorCode(), QStringLiteral("unavailable"));
            continue;
        }
        ASSERT_TRUE(snap.has_value());
        EXPECT_EQ(snap->reference().path(), ref.path());
        EXPECT_EQ(snap->exists(), c.exists);
        EXPECT_TRUE(snap->metadata().fromCache);
        EXPECT_EQ(snap->metadata().hasPendingWrites, c.pending);
        if (c.exists) {
            EXPECT_EQ(snap->data(), c.fields);
        }
        ASSERT_TRUE(cacheRead.value) << "la lecture du cache dit la même chose";
        EXPECT_EQ(cacheRead.value->exists(), c.exists);
    }

    // Once confirmed: the server's versions, and nothing for the deleted one.
    d.link.setState(NetworkLink::State::Online);
    ASSERT_TRUE(finish(d.db->waitForPendingWrites()).value);
    for (const auto &w : ecrit)
        ASSERT_TRUE(waitUntil([&] { return w->done; }) && w->value);
    struct After
    {
        const char *id;
        bool known;
        Map fields;
    };
    const After after[] = {
        {"lu", true, Map{{"v", 1}, {"w", 9}}},
        {"nouveau", true, Map{{"v", 4}}},
        {"supprime", false, {}},
    };
    for (const After &a : after) {
        SCOPED_TRACE(a.id);
        auto out = finish(d.db->doc(QStringLiteral("tenants/t1/items/%1").arg(QLatin1String(a.id))).getIfCached());
        ASSERT_TRUE(out.value) << out.errorCode().toStdString();
        ASSERT_EQ(out.value->has_value(), a.known);
        if (a.known) {
            EXPECT_TRUE((*out.value)->exists());
            EXPECT_FALSE((*out.value)->metadata().hasPendingWrites);
            EXPECT_EQ((*out.value)->data(), a.fields);
        }
    }
}

TEST_F(FirestoreRead, ServerReadsFillTheCacheAndNonexistentDocumentsRead)
{
    seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}}),
          setOp(QStringLiteral("tenants/t1/items/b"), Map{{"v", 2}})});
    Device &d = device(QStringLiteral("d"));
    auto none = finish(d.db->doc(QStringLiteral("tenants/t1/items/none")).get());
    ASSERT_TRUE(none.value);
    EXPECT_FALSE(none.value->exists());
    EXPECT_TRUE(none.value->data().empty());
    EXPECT_TRUE(none.value->get("v").isNull());

    auto q = finish(d.db->collection(QStringLiteral("tenants/t1/items")).orderBy(QStringLiteral("v")).get(Source::Server));
    ASSERT_TRUE(q.value);
    EXPECT_EQ(ids(*q.value), (QStringList{"a", "b"}));
    EXPECT_FALSE(q.value->metadata().fromCache);
    auto cached = finish(d.db->collection(QStringLiteral("tenants/t1/items")).get(Source::Cache));
    ASSERT_TRUE(cached.value);
    EXPECT_EQ(cached.value->size(), 2);
    EXPECT_TRUE(cached.value->metadata().fromCache);
    auto one = finish(d.db->doc(QStringLiteral("tenants/t1/items/b")).get(Source::Cache));
    ASSERT_TRUE(one.value);
    EXPECT_EQ(one.value->get("v").toInt(), 2);
    EXPECT_EQ(one.value->reference().path(), QStringLiteral("tenants/t1/items/b"));
}

TEST_F(FirestoreRead, FrozenLinkHoldsAGetUntilItChanges)
{
    seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}})});
    for (const auto next : {NetworkLink::State::Online, NetworkLink::State::Offline}) {
        SCOPED_TRACE(next == NetworkLink::State::Online ? "dégel" : "coupure");
        Device &d = device(next == NetworkLink::State::Online ? QStringLiteral("on") : QStringLiteral("off"));
        d.link.setState(NetworkLink::State::Frozen);
        auto out = track(d.db->doc(QStringLiteral("tenants/t1/items/a")).get(Source::Server));
        pumpEvents(100);
        EXPECT_FALSE(out->done);
        d.link.setState(next);
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        if (next == NetworkLink::State::Online) {
            ASSERT_TRUE(out->value) << out->errorCode().toStdString();
            EXPECT_EQ(out->value->get("v").toInt(), 1);
        } else {
            EXPECT_EQ(out->errorCode(), QStringLiteral("unavailable"));
        }
    }
}

TEST_F(FirestoreRead, DisableNetworkActsOnOneClientOnly)
{
    seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}})});
    Device &a = device(QStringLiteral("a"));
    Device &b = device(QStringLiteral("b"));
    finish(a.db->disableNetwork());
    EXPECT_EQ(finish(a.db->doc(QStringLiteral("tenants/t1/items/a")).get(Source::Server)).errorCode(),
              QStringLiteral("unavailable"));
    EXPECT_TRUE(finish(b.db->doc(QStringLiteral("tenants/t1/items/a")).get(Source::Server)).value);
    auto write = track(a.db->doc(QStringLiteral("tenants/t1/items/a")).set(Map{{"v", 2}}));
    pumpEvents(50);
    EXPECT_FALSE(write->done);
    finish(a.db->enableNetwork());
    ASSERT_TRUE(waitUntil([&] { return write->done; }));
    EXPECT_FALSE(write->error);
    EXPECT_EQ(serverDoc(QStringLiteral("tenants/t1/items/a"))->fields.at("v").toInt(), 2);
}

TEST_F(FirestoreRead, QueriesFilterOrderLimitAndPageWithCursors)
{
    QList<WriteOp> writes;
    for (int i = 0; i < 10; ++i)
        writes.append(setOp(QStringLiteral("tenants/t1/items/i%1").arg(i),
                            Map{{"rank", 10 - i}, {"kind", i % 2 == 0 ? "pair" : "impair"}, {"tags", Array{Value(i)}}}));
    seed(writes);
    Device &d = device(QStringLiteral("d"));
    CollectionReference items = d.db->collection(QStringLiteral("tenants/t1/items"));

    struct Case
    {
        const char *name;
        Query query;
        QStringList expected;
    };
    const Query byRank = items.orderBy(QStringLiteral("rank"));
    const Case cases[] = {
        {"égalité + ordre + limite", items.whereEqualTo(QStringLiteral("kind"), "pair").orderBy(QStringLiteral("rank")).limit(3),
         {"i8", "i6", "i4"}},
        {"ordre décroissant", items.orderBy(QStringLiteral("rank"), true).limit(2), {"i0", "i1"}},
        {"plage", items.whereGreaterThan(QStringLiteral("rank"), 7), {"i2", "i1", "i0"}},
        {"in (ordre des noms)", items.whereIn(QStringLiteral("rank"), Array{Value(1), Value(2)}), {"i8", "i9"}},
        {"array-contains", items.whereArrayContains(QStringLiteral("tags"), 3), {"i3"}},
        {"startAfter", byRank.startAfter(Array{Value(8)}).limit(2), {"i1", "i0"}},
        {"startAt", byRank.startAt(Array{Value(8)}), {"i2", "i1", "i0"}},
        {"endBefore", byRank.endBefore(Array{Value(3)}), {"i9", "i8"}},
        {"endAt", byRank.endAt(Array{Value(3)}), {"i9", "i8", "i7"}},
        {"par identifiant", items.orderByDocumentId().limit(2), {"i0", "i1"}},
        {"identifiant décroissant", items.orderByDocumentId(true).limit(1), {"i9"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Source source : {Source::Server, Source::Cache}) {
            auto out = finish(c.query.get(source));
            ASSERT_TRUE(out.value) << out.errorCode().toStdString();
            EXPECT_EQ(ids(*out.value), c.expected);
        }
    }

    // Pages of 3 with startAfterDocument.
    QStringList all;
    Query page = byRank.limit(3);
    for (int guard = 0; guard < 5; ++guard) {
        auto out = finish(page.get());
        ASSERT_TRUE(out.value);
        if (out.value->empty())
            break;
        all += ids(*out.value);
        page = byRank.startAfterDocument(out.value->docs().last()).limit(3);
    }
    EXPECT_EQ(all, (QStringList{"i9", "i8", "i7", "i6", "i5", "i4", "i3", "i2", "i1", "i0"}));
    auto five = finish(items.doc(QStringLiteral("i5")).get());
    ASSERT_TRUE(five.value);
    auto from = finish(byRank.startAtDocument(*five.value).limit(2).get());
    ASSERT_TRUE(from.value);
    EXPECT_EQ(ids(*from.value), (QStringList{"i5", "i4"}));
    auto before = finish(byRank.endBeforeDocument(*five.value).get());
    ASSERT_TRUE(before.value);
    EXPECT_EQ(ids(*before.value), (QStringList{"i9", "i8", "i7", "i6"}));
}

TEST_F(FirestoreRead, CountComesFromTheServerOnly)
{
    QList<WriteOp> writes;
    for (int i = 0; i < 7; ++i)
        writes.append(setOp(QStringLiteral("tenants/t1/tasks/t%1").arg(i), Map{{"open", i < 3}}));
    seed(writes);
    Device &d = device(QStringLiteral("d"));
    CollectionReference tasks = d.db->collection(QStringLiteral("tenants/t1/tasks"));
    EXPECT_EQ(finish(tasks.count()).value.value_or(-1), 7);
    EXPECT_EQ(finish(tasks.whereEqualTo(QStringLiteral("open"), true).count()).value.value_or(-1), 3);
    EXPECT_EQ(finish(tasks.limit(5).count()).value.value_or(-1), 5);
    d.link.setState(NetworkLink::State::Offline);
    EXPECT_EQ(finish(tasks.count()).errorCode(), QStringLiteral("unavailable"));
}

TEST_F(FirestoreRead, InvalidPathsAndQueriesThrowInvalidArgument)
{
    Device &d = device(QStringLiteral("d"));
    Firestore &db = *d.db;
    CollectionReference items = db.collection(QStringLiteral("tenants/t1/items"));
    const std::function<void()> cases[] = {
        [&] { db.collection(QStringLiteral("tenants/t1")); },
        [&] { db.doc(QStringLiteral("tenants")); },
        [&] { db.doc(QStringLiteral("tenants//x/y")); },
        [&] { items.doc(QStringLiteral("a/b")); },
        [&] { items.doc(QString()); },
        [&] { items.doc(QStringLiteral("..")); },
        [&] { db.doc(QStringLiteral("tenants/t1/items/a")).collection(QStringLiteral("__x__")); },
        [&] { items.where(QStringLiteral("a..b"), FilterOp::Equal, 1); },
        [&] { items.whereGreaterThan(QStringLiteral("a"), 1).whereLessThan(QStringLiteral("b"), 2); },
        [&] { items.whereGreaterThan(QStringLiteral("a"), 1).orderBy(QStringLiteral("b")); },
        [&] { items.limit(-1); },
        [&] { items.orderBy(QStringLiteral("a")).startAt(Array{Value(1), Value("x"), Value(3)}); },
        [&] { items.startAfterDocument(DocumentSnapshot()); },
        [&] { db.doc(QStringLiteral("tenants/t1/items/a")).collection(QStringLiteral("x/y")); },
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(i++);
        try {
            c();
            ADD_FAILURE() << "aucune exception";
        } catch (const BackendException &e) {
            EXPECT_EQ(e.code(), QStringLiteral("invalid-argument"));
        }
    }
}

} // namespace
} // namespace kovra::test
