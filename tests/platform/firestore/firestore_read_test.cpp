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
