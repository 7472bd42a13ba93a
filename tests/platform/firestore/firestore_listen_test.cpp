// Live listeners: first snapshots, document changes, metadata events, the
// link's states and other devices' writes.
#include "firestore_fixture.h"

#include <QElapsedTimer>

namespace kovra::test {
namespace {

using Type = QueryDocumentChange::Type;

struct Change
{
    Type type;
    QString id;
    int oldIndex;
    int newIndex;
    bool operator==(const Change &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Change &c)
{
    const char *t = c.type == Type::Added ? "Added" : c.type == Type::Modified ? "Modified" : "Removed";
    return os << t << "(" << c.id.toStdString() << ", " << c.oldIndex << ", " << c.newIndex << ")";
}

std::vector<Change> changes(const QuerySnapshot &s)
{
    std::vector<Change> out;
    for (const QueryDocumentChange &c : s.docChanges())
        out.push_back(Change{c.type, c.doc.id(), c.oldIndex, c.newIndex});
    return out;
}

class FirestoreListen : public FirestoreFixture
{
};

TEST_F(FirestoreListen, QueryListenerReportsChangesIncludingDocumentsPushedOutOfTheLimit)
{
    seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"rank", 1}}),
          setOp(QStringLiteral("tenants/t1/items/b"), Map{{"rank", 2}}),
          setOp(QStringLiteral("tenants/t1/items/c"), Map{{"rank", 3}})});
    Device &a = device(QStringLiteral("a"));
    Device &b = device(QStringLiteral("b"), tokenFor(QStringLiteral("u2"), QStringLiteral("t1")));
    auto ev = listen(a.db->collection(QStringLiteral("tenants/t1/items")).orderBy(QStringLiteral("rank")).limit(2));
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() == 1; }));
    EXPECT_EQ(ids(ev->snaps[0]), (QStringList{"a", "b"}));
    EXPECT_FALSE(ev->snaps[0].metadata().fromCache);
    EXPECT_EQ(changes(ev->snaps[0]), (std::vector<Change>{{Type::Added, "a", -1, 0}, {Type::Added, "b", -1, 1}}));

    struct Step
    {
        const char *name;
        std::function<void()> write;
        QStringList docs;
        std::vector<Change> changes;
    };
    CollectionReference bItems = b.db->collection(QStringLiteral("tenants/t1/items"));
    const Step steps[] = {
        {"un nouveau premier pousse b dehors", [&] { bItems.doc(QStringLiteral("d")).set(Map{{"rank", 0}}); },
         {"d", "a"}, {{Type::Removed, "b", 1, -1}, {Type::Added, "d", -1, 0}}},
        {"a passe derrière b", [&] { bItems.doc(QStringLiteral("a")).update(Map{{"rank", 5}}); },
         {"d", "b"}, {{Type::Removed, "a", 1, -1}, {Type::Added, "b", -1, 1}}},
        {"d change sans bouger", [&] { bItems.doc(QStringLiteral("d")).update(Map{{"label", "x"}}); },
         {"d", "b"}, {{Type::Modified, "d", 0, 0}}},
        {"d change de place", [&] { bItems.doc(QStringLiteral("d")).update(Map{{"rank", 2.5}}); },
         {"b", "d"}, {{Type::Modified, "d", 0, 1}}},
        {"b supprimé", [&] { seed({WriteOp::remove(ResourcePath::parse(QStringLiteral("tenants/t1/items/b")).take())}); },
         {"d", "c"}, {{Type::Removed, "b", 0, -1}, {Type::Added, "c", -1, 1}}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const qsizetype before = ev->snaps.size();
        step.write();
        ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() > before; }));
        pumpEvents(20);
        ASSERT_EQ(ev->snaps.size(), before + 1);
        const QuerySnapshot &s = ev->snaps.last();
        EXPECT_EQ(ids(s), step.docs);
        EXPECT_EQ(changes(s), step.changes);
        EXPECT_FALSE(s.metadata().fromCache);
        EXPECT_FALSE(s.metadata().hasPendingWrites);
    }
    EXPECT_TRUE(ev->errors.isEmpty());
}

TEST_F(FirestoreListen, MetadataOnlyEventsOnlyWhenAsked)
{
    seed({setOp(QStringLiteral("tenants/t1/items/x1"), Map{{"v", 1}}),
          setOp(QStringLiteral("tenants/t1/items/x2"), Map{{"v", 2}})});
    Device &a = device(QStringLiteral("a"));
    CollectionReference items = a.db->collection(QStringLiteral("tenants/t1/items"));
    ASSERT_TRUE(finish(items.get(Source::Server)).value); // the cache now holds both
    auto plain = listen(items);
    auto meta = listen(items, true);

    ASSERT_TRUE(waitUntil([&] { return meta->snaps.size() == 2; }));
    pumpEvents(30);
    ASSERT_EQ(plain->snaps.size(), 1);
    EXPECT_TRUE(plain->snaps[0].metadata().fromCache);
    EXPECT_EQ(plain->snaps[0].size(), 2);
    EXPECT_TRUE(meta->snaps[0].metadata().fromCache);
    EXPECT_FALSE(meta->snaps[1].metadata().fromCache);
    EXPECT_TRUE(meta->snaps[1].docChanges().isEmpty());

    auto write = track(items.doc(QStringLiteral("x1")).set(Map{{"v", 10}}));
    // The acknowledgement may follow within the same turn: check by position.
    ASSERT_TRUE(waitUntil([&] { return plain->snaps.size() >= 2 && meta->snaps.size() >= 3; }));
    for (const auto *s : {&plain->snaps[1], &meta->snaps[2]}) {
        EXPECT_TRUE(s->metadata().hasPendingWrites);
        EXPECT_EQ(changes(*s), (std::vector<Change>{{Type::Modified, "x1", 0, 0}}));
        EXPECT_TRUE(s->docs()[0].metadata().hasPendingWrites);
        EXPECT_FALSE(s->docs()[1].metadata().hasPendingWrites);
    }

    ASSERT_TRUE(waitUntil([&] { return write->done && meta->snaps.size() >= 4; }));
    pumpEvents(30);
    EXPECT_EQ(plain->snaps.size(), 2);
    ASSERT_EQ(meta->snaps.size(), 4);
    EXPECT_FALSE(meta->snaps[3].metadata().hasPendingWrites);
    EXPECT_EQ(changes(meta->snaps[3]), (std::vector<Change>{{Type::Modified, "x1", 0, 0}}));

    a.link.setState(NetworkLink::State::Offline);
    ASSERT_TRUE(waitUntil([&] { return meta->snaps.size() == 5; }));
    EXPECT_TRUE(meta->snaps[4].metadata().fromCache);
    EXPECT_EQ(meta->snaps[4].size(), 2);
    pumpEvents(30);
    EXPECT_EQ(plain->snaps.size(), 2);
}

TEST_F(FirestoreListen, AnotherDevicesWriteReachesTheListenerQuickly)
{
    Device &a = device(QStringLiteral("a"));
    Device &b = device(QStringLiteral("b"), tokenFor(QStringLiteral("u2"), QStringLiteral("t1")));
    auto docEv = listen(a.db->doc(QStringLiteral("tenants/t1/items/shared")));
    auto queryEv = listen(a.db->collection(QStringLiteral("tenants/t1/items")).whereEqualTo(QStringLiteral("k"), "oui"));
    ASSERT_TRUE(waitUntil([&] { return docEv->snaps.size() == 1 && queryEv->snaps.size() == 1; }));

    QElapsedTimer timer;
    timer.start();
    b.db->doc(QStringLiteral("tenants/t1/items/shared")).set(Map{{"k", "oui"}});
    ASSERT_TRUE(waitUntil([&] { return docEv->snaps.size() == 2 && queryEv->snaps.size() == 2; }, 2000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(docEv->snaps[1].get("k").toString(), QStringLiteral("oui"));
    EXPECT_FALSE(docEv->snaps[1].metadata().hasPendingWrites);
    EXPECT_EQ(ids(queryEv->snaps[1]), QStringList{"shared"});

    b.db->doc(QStringLiteral("tenants/t1/items/shared")).update(Map{{"k", "non"}});
    ASSERT_TRUE(waitUntil([&] { return docEv->snaps.size() == 3 && queryEv->snaps.size() == 3; }));
    EXPECT_TRUE(queryEv->snaps[2].empty());
    EXPECT_EQ(changes(queryEv->snaps[2]), (std::vector<Change>{{Type::Removed, "shared", 0, -1}}));

    b.db->doc(QStringLiteral("tenants/t1/items/shared")).remove();
    ASSERT_TRUE(waitUntil([&] { return docEv->snaps.size() == 4; }));
    EXPECT_FALSE(docEv->snaps[3].exists());
}

TEST_F(FirestoreListen, FrozenLinkHoldsPushesUntilItThaws)
{
    Device &a = device(QStringLiteral("a"));
    Device &b = device(QStringLiteral("b"));
    auto ev = listen(a.db->collection(QStringLiteral("tenants/t1/items")));
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() == 1; }));
    a.link.setState(NetworkLink::State::Frozen);
    b.db->doc(QStringLiteral("tenants/t1/items/n")).set(Map{{"v", 1}});
    ASSERT_TRUE(waitUntil([&] { return serverDoc(QStringLiteral("tenants/t1/items/n")).has_value(); }));
    pumpEvents(100);
    EXPECT_EQ(ev->snaps.size(), 1);
    a.link.setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() == 2; }));
    EXPECT_EQ(ids(ev->snaps[1]), QStringList{"n"});
}

TEST_F(FirestoreListen, OfflineListenerKeepsTheCacheViewAndResumes)
{
    seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}})});
    Device &a = device(QStringLiteral("a"));
    Device &b = device(QStringLiteral("b"));
    auto ev = listen(a.db->collection(QStringLiteral("tenants/t1/items")), true);
    ASSERT_TRUE(waitUntil([&] { return !ev->snaps.isEmpty() && !ev->snaps.last().metadata().fromCache; }));

    a.link.setState(NetworkLink::State::Offline);
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.last().metadata().fromCache; }));
    EXPECT_EQ(ids(ev->snaps.last()), QStringList{"a"});
    a.db->doc(QStringLiteral("tenants/t1/items/mine")).set(Map{{"v", 2}});
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.last().size() == 2; }));
    EXPECT_TRUE(ev->snaps.last().metadata().hasPendingWrites);
    EXPECT_TRUE(ev->snaps.last().metadata().fromCache);
    b.db->doc(QStringLiteral("tenants/t1/items/theirs")).set(Map{{"v", 3}});
    ASSERT_TRUE(waitUntil([&] { return serverDoc(QStringLiteral("tenants/t1/items/theirs")).has_value(); }));
    pumpEvents(30);
    EXPECT_EQ(ev->snaps.last().size(), 2);

    a.link.setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] {
        const QuerySnapshot &s = ev->snaps.last();
        return s.size() == 3 && !s.metadata().fromCache && !s.metadata().hasPendingWrites;
    }));
    EXPECT_EQ(ids(ev->snaps.last()), (QStringList{"a", "mine", "theirs"}));
}

TEST_F(FirestoreListen, FirstSnapshotComesFromTheCacheOnlyWhenItHasSomethingOrOffline)
{
    Device &a = device(QStringLiteral("a"));
    a.link.setState(NetworkLink::State::Offline);
    auto offline = listen(a.db->collection(QStringLiteral("tenants/t1/empty")));
    auto offlineDoc = listen(a.db->doc(QStringLiteral("tenants/t1/empty/x")));
    ASSERT_TRUE(waitUntil([&] { return offline->snaps.size() == 1 && offlineDoc->snaps.size() == 1; }));
    EXPECT_TRUE(offline->snaps[0].empty());
    EXPECT_TRUE(offline->snaps[0].metadata().fromCache);
    EXPECT_FALSE(offlineDoc->snaps[0].exists());
    EXPECT_TRUE(offlineDoc->snaps[0].metadata().fromCache);

    Device &b = device(QStringLiteral("b"));
    b.link.setState(NetworkLink::State::Frozen);
    auto frozen = listen(b.db->collection(QStringLiteral("tenants/t1/empty")));
    pumpEvents(60);
    EXPECT_TRUE(frozen->snaps.isEmpty()) << "cache vide et en ligne : on attend le serveur";
    b.link.setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return frozen->snaps.size() == 1; }));
    EXPECT_FALSE(frozen->snaps[0].metadata().fromCache);
}

TEST_F(FirestoreListen, CancelledListenersStopEvenFromTheirOwnCallback)
{
    Device &a = device(QStringLiteral("a"));
    CollectionReference items = a.db->collection(QStringLiteral("tenants/t1/items"));
    int calls = 0;
    Subscription self;
    self = items.onSnapshot([&](const QuerySnapshot &) {
        ++calls;
        self.cancel();
    });
    auto other = listen(items);
    ASSERT_TRUE(waitUntil([&] { return calls == 1 && other->snaps.size() == 1; }));
    other->sub.cancel();
    items.doc(QStringLiteral("x")).set(Map{{"v", 1}});
    pumpEvents(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other->snaps.size(), 1);
    EXPECT_FALSE(self.active());
}

TEST_F(FirestoreListen, ClientCanBeDestroyedWhileListenersAndRequestsAreOpen)
{
    Device &a = device(QStringLiteral("a"));
    auto ev = listen(a.db->collection(QStringLiteral("tenants/t1/items")));
    a.link.setState(NetworkLink::State::Frozen);
    // Straight on the client: a facade call in flight would keep the client alive.
    auto pendingGet = track(a.client->getDocument(ResourcePath::parse(QStringLiteral("tenants/t1/items/x")).take(),
                                                  Source::Default));
    a.db->doc(QStringLiteral("tenants/t1/items/y")).set(Map{{"v", 1}});
    crash(a);
    ASSERT_TRUE(waitUntil([&] { return pendingGet->done; }));
    EXPECT_EQ(pendingGet->errorCode(), QStringLiteral("cancelled"));
    ev->sub.cancel(); // after the client: harmless
}

} // namespace
} // namespace kovra::test
