// One behaviour of the device's document database, whichever transport
// carries it: the embedded server in this process, or the hosted database's
// gRPC API (its test peer). Where the peer lacks what a case needs, the case
// says so and is skipped for the peer only.
#include "platform/hosted/document_behaviour_fixture.h"

namespace kovra::test {
namespace {

class DocumentBehaviour : public ::testing::TestWithParam<TransportKind>, protected TransportFixture
{
protected:
    void SetUp() override
    {
        const QString why = start(GetParam());
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }
    void TearDown() override { stop(); }

    static QCoro::Task<qint64> increment(Transaction &tx, DocumentRef ref, std::shared_ptr<int> attempts,
                                         std::function<QCoro::Task<void>()> meanwhile)
    {
        ++*attempts;
        DocumentSnapshot snap = co_await tx.get(ref);
        if (*attempts == 1 && meanwhile)
            co_await meanwhile();
        const qint64 next = snap.get("n").toInt() + 1;
        tx.set(ref, Map{{"n", next}});
        co_return next;
    }
};

TEST_P(DocumentBehaviour, QueriesFilterOrderLimitAndCount)
{
    serverWrite({WriteOp::set(at("ventes/a"), Map{{"montant", 500}, {"statut", "payée"}}),
                 WriteOp::set(at("ventes/b"), Map{{"montant", 1500}, {"statut", "payée"}}),
                 WriteOp::set(at("ventes/c"), Map{{"montant", 900}, {"statut", "annulée"}}),
                 WriteOp::set(at("ventes/d"), Map{{"montant", 2500}, {"statut", "payée"}})});
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    const Query paid = a->db->collection(col("ventes")).whereEqualTo(QStringLiteral("statut"), Value("payée"));

    struct Case
    {
        const char *name;
        Query query;
        QStringList ids;
    };
    const Case cases[] = {
        {"égalité", paid.orderBy(QStringLiteral("montant")), {"a", "b", "d"}},
        {"ordre décroissant et limite", paid.orderBy(QStringLiteral("montant"), true).limit(2), {"d", "b"}},
        {"inégalité", a->db->collection(col("ventes")).whereGreaterThan(QStringLiteral("montant"), Value(800)),
         {"c", "b", "d"}},
        {"dans une liste", a->db->collection(col("ventes")).whereIn(QStringLiteral("statut"), Array{Value("annulée")}),
         {"c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto server = finish(c.query.get(Source::Server), TransportDevice::kWaitMs);
        ASSERT_TRUE(server.value) << server.errorCode().toStdString();
        EXPECT_EQ(ids(*server.value), c.ids);
        EXPECT_FALSE(server.value->metadata().fromCache);
        // What the server gave is in the cache.
        auto cached = finish(c.query.get(Source::Cache));
        ASSERT_TRUE(cached.value) << cached.errorCode().toStdString();
        EXPECT_EQ(ids(*cached.value), c.ids);
        EXPECT_TRUE(cached.value->metadata().fromCache);
    }
    auto counted = finish(paid.count(), TransportDevice::kWaitMs);
    ASSERT_TRUE(counted.value) << counted.errorCode().toStdString();
    EXPECT_EQ(*counted.value, 3);
}

TEST_P(DocumentBehaviour, CursorsPageThroughAQuery)
{
    if (onPeer())
        GTEST_SKIP() << "pair gRPC : son RunQuery ignore les curseurs (couverts par GrpcExchange)";
    serverWrite({WriteOp::set(at("pages/a"), Map{{"rang", 1}}), WriteOp::set(at("pages/b"), Map{{"rang", 2}}),
                 WriteOp::set(at("pages/c"), Map{{"rang", 3}})});
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    const Query q = a->db->collection(col("pages")).orderBy(QStringLiteral("rang"));
    auto page = finish(q.startAfter(Array{Value(1)}).limit(1).get(Source::Server), TransportDevice::kWaitMs);
    ASSERT_TRUE(page.value) << page.errorCode().toStdString();
    EXPECT_EQ(ids(*page.value), QStringList{"b"});
}

TEST_P(DocumentBehaviour, QueryListenerShowsOwnWritesPendingThenConfirmedAndOthersLive)
{
    serverWrite({WriteOp::set(at("messages/m1"), Map{{"texte", "Bonjour"}, {"rang", 1}})});
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    auto ev = listen(a->db->collection(col("messages")).orderBy(QStringLiteral("rang")), true);
    ASSERT_TRUE(waitUntil([&] { return !ev->snaps.isEmpty() && !ev->snaps.last().metadata().fromCache; },
                          TransportDevice::kWaitMs));
    EXPECT_EQ(ids(ev->snaps.last()), QStringList{"m1"});

    qsizetype before = ev->snaps.size();
    auto write = track(a->db->doc(col("messages/m2")).set(Map{{"texte", "Votre commande est prête"}, {"rang", 2}}));
    // Shown before the server has it (its answer may follow in the same turn:
    // checked by position).
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() > before; }));
    EXPECT_EQ(ids(ev->snaps[before]), (QStringList{"m1", "m2"}));
    EXPECT_TRUE(ev->snaps[before].metadata().hasPendingWrites);
    ASSERT_TRUE(waitUntil([&] { return write->done; }, TransportDevice::kWaitMs));
    ASSERT_TRUE(write->value) << write->errorCode().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !ev->snaps.last().metadata().hasPendingWrites; }, TransportDevice::kWaitMs));
    EXPECT_EQ(ids(ev->snaps.last()), (QStringList{"m1", "m2"}));

    // Another device of the workspace writes: the listener follows.
    before = ev->snaps.size();
    serverWrite({WriteOp::set(at("messages/m0"), Map{{"texte", "Premier"}, {"rang", 0}})});
    ASSERT_TRUE(waitUntil([&] { return ev->snaps.size() > before && ids(ev->snaps.last()).size() == 3; },
                          TransportDevice::kWaitMs));
    const QuerySnapshot &last = ev->snaps.last();
    EXPECT_EQ(ids(last), (QStringList{"m0", "m1", "m2"}));
    EXPECT_FALSE(last.metadata().fromCache);
    EXPECT_FALSE(last.metadata().hasPendingWrites);
    EXPECT_TRUE(ev->errors.isEmpty());
}

TEST_P(DocumentBehaviour, DocumentListenerFollowsCreationChangeAndDeletion)
{
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    auto ev = listen(a->db->doc(col("fiches/f1")));
    ASSERT_TRUE(waitUntil([&] { return !ev->snaps.isEmpty(); }, TransportDevice::kWaitMs));
    EXPECT_FALSE(ev->snaps.last().exists());

    struct Step
    {
        const char *name;
        QList<WriteOp> writes;
        std::optional<qint64> expected; // nullopt: deleted
    };
    const Step steps[] = {
        {"créée", {WriteOp::set(at("fiches/f1"), Map{{"visites", 1}})}, 1},
        {"modifiée", {WriteOp::update(at("fiches/f1"), Map{{"visites", 2}})}, 2},
        {"supprimée", {WriteOp::remove(at("fiches/f1"))}, std::nullopt},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        serverWrite(step.writes);
        ASSERT_TRUE(waitUntil(
            [&] {
                const DocumentSnapshot &s = ev->snaps.last();
                return step.expected ? s.exists() && s.get("visites").toInt() == *step.expected : !s.exists();
            },
            TransportDevice::kWaitMs));
        EXPECT_FALSE(ev->snaps.last().metadata().fromCache);
    }
    EXPECT_TRUE(ev->errors.isEmpty());
}

TEST_P(DocumentBehaviour, SeveralListenersOfOneDeviceFollowTogether)
{
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    auto docs = listen(a->db->collection(col("stocks")));
    auto one = listen(a->db->doc(col("stocks/s1")));
    serverWrite({WriteOp::set(at("stocks/s1"), Map{{"quantite", 4}})});
    ASSERT_TRUE(waitUntil([&] { return !docs->snaps.isEmpty() && docs->snaps.last().size() == 1 && !one->snaps.isEmpty() &&
                                       one->snaps.last().exists(); },
                          TransportDevice::kWaitMs));
}

// Writes made while the device cannot reach the server: shown at once with
// their pending mark, kept, then sent in order once the link returns.
TEST_P(DocumentBehaviour, OfflineWritesShowAtOnceAndDrainInOrderWhenTheLinkReturns)
{
    struct Way
    {
        const char *name;
        std::function<void(TransportFixture::HostDevice &)> off;
        std::function<void(TransportFixture::HostDevice &)> on;
    };
    const Way ways[] = {
        {"disableNetwork", [](auto &d) { finish(d.db->disableNetwork()); },
         [](auto &d) { finish(d.db->enableNetwork()); }},
        {"lien coupé", [](auto &d) { d.link.setState(NetworkLink::State::Offline); },
         [](auto &d) { d.link.setState(NetworkLink::State::Online); }},
    };
    int round = 0;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        const QString c = QStringLiteral("hors_ligne_%1").arg(++round);
        serverWrite({WriteOp::set(at(c + "/effacee"), Map{{"n", 0}})});
        auto *a = device(QStringLiteral("a%1").arg(round));
        ASSERT_TRUE(a);
        auto ev = listen(a->db->collection(col(c)), true);
        ASSERT_TRUE(waitUntil([&] { return !ev->snaps.isEmpty() && !ev->snaps.last().metadata().fromCache; },
                              TransportDevice::kWaitMs));

        way.off(*a);
        CollectionReference items = a->db->collection(col(c));
        QList<std::shared_ptr<Outcome<Ok>>> writes{
            track(items.doc(QStringLiteral("fiche")).set(Map{{"n", 1}})),
            track(items.doc(QStringLiteral("fiche")).update(Map{{"n", 2}, {"note", "relancé"}})),
            track(items.doc(QStringLiteral("suite")).set(Map{{"apres", "fiche"}})),
            track(items.doc(QStringLiteral("effacee")).remove()),
            track(items.doc(QStringLiteral("fiche")).update(Map{{"n", 3}})),
        };
        // The listener shows them all from the cache, pending, without the server.
        ASSERT_TRUE(waitUntil([&] {
            const QuerySnapshot &s = ev->snaps.last();
            return ids(s) == QStringList{"fiche", "suite"} && s.docs()[0].get("n").toInt() == 3;
        }));
        const QuerySnapshot &now = ev->snaps.last();
        EXPECT_EQ(ids(now), (QStringList{"fiche", "suite"}));
        EXPECT_TRUE(now.metadata().hasPendingWrites);
        EXPECT_TRUE(now.metadata().fromCache);
        EXPECT_EQ(now.docs()[0].get("n").toInt(), 3);
        EXPECT_EQ(a->client->pendingWriteCount(), 5);
        pumpEvents(50);
        for (const auto &w : writes)
            EXPECT_FALSE(w->done);
        EXPECT_FALSE(serverDoc(c + "/fiche").has_value());
        EXPECT_TRUE(serverDoc(c + "/effacee").has_value());

        way.on(*a);
        ASSERT_TRUE(waitUntil([&] { return std::all_of(writes.begin(), writes.end(), [](auto &w) { return w->done; }); },
                              TransportDevice::kWaitMs));
        for (const auto &w : writes)
            EXPECT_TRUE(w->value) << w->errorCode().toStdString();
        // In order: the last update of "fiche" is the one kept.
        auto fiche = serverDoc(c + "/fiche");
        ASSERT_TRUE(fiche.has_value());
        EXPECT_EQ(fiche->fields.at("n").toInt(), 3);
        EXPECT_EQ(fiche->fields.at("note"), Value("relancé"));
        EXPECT_TRUE(serverDoc(c + "/suite").has_value());
        EXPECT_FALSE(serverDoc(c + "/effacee").has_value());
        ASSERT_TRUE(waitUntil(
            [&] {
                const SnapshotMetadata m = ev->snaps.last().metadata();
                return !m.hasPendingWrites && !m.fromCache;
            },
            TransportDevice::kWaitMs));
        EXPECT_EQ(ids(ev->snaps.last()), (QStringList{"fiche", "suite"}));
        EXPECT_EQ(a->client->pendingWriteCount(), 0);
        EXPECT_TRUE(ev->errors.isEmpty());
        ev->sub.cancel();
    }
}

TEST_P(DocumentBehaviour, TransactionRunsAgainAfterAConcurrentChange)
{
    serverWrite({WriteOp::set(at("compteurs/c"), Map{{"n", 0}})});
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    DocumentRef ref = a->db->doc(col("compteurs/c"));
    auto attempts = std::make_shared<int>(0);
    // Between the first attempt's read and its commit, another device writes.
    auto *b = device(QStringLiteral("b"), QStringLiteral("u2"));
    ASSERT_TRUE(b);
    DocumentRef theirs = b->db->doc(col("compteurs/c"));
    std::function<QCoro::Task<void>()> meanwhile = [theirs]() { return theirs.set(Map{{"n", 10}}); };
    auto out = finish(a->db->runTransaction<qint64>([=](Transaction &tx) { return increment(tx, ref, attempts, meanwhile); }),
                      TransportDevice::kWaitMs);
    ASSERT_TRUE(out.value) << out.errorCode().toStdString();
    EXPECT_EQ(*out.value, 11);
    EXPECT_EQ(*attempts, 2);
    EXPECT_EQ(serverDoc("compteurs/c")->fields.at("n").toInt(), 11);
    auto cached = finish(ref.get(Source::Cache));
    ASSERT_TRUE(cached.value) << cached.errorCode().toStdString();
    EXPECT_EQ(cached.value->get("n").toInt(), 11);
}

TEST_P(DocumentBehaviour, TransactionCannotRunOffline)
{
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    a->link.setState(NetworkLink::State::Offline);
    DocumentRef ref = a->db->doc(col("compteurs/hors"));
    auto attempts = std::make_shared<int>(0);
    auto out = finish(a->db->runTransaction<qint64>([=](Transaction &tx) { return increment(tx, ref, attempts, {}); }));
    EXPECT_EQ(out.errorCode(), QStringLiteral("unavailable"));
    EXPECT_FALSE(serverDoc("compteurs/hors").has_value());
}

TEST_P(DocumentBehaviour, BatchAppliesAllItsWritesTogether)
{
    serverWrite({WriteOp::set(at("caisse/b"), Map{{"solde", 100}}), WriteOp::set(at("caisse/c"), Map{{"solde", 5}})});
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    WriteBatch batch = a->db->batch();
    batch.set(a->db->doc(col("caisse/a")), Map{{"solde", 50}})
        .update(a->db->doc(col("caisse/b")), Map{{"solde", Value::increment(-50)}})
        .remove(a->db->doc(col("caisse/c")));
    auto out = finish(batch.commit(), TransportDevice::kWaitMs);
    ASSERT_TRUE(out.value) << out.errorCode().toStdString();
    EXPECT_EQ(serverDoc("caisse/a")->fields.at("solde").toInt(), 50);
    EXPECT_EQ(serverDoc("caisse/b")->fields.at("solde").toInt(), 50);
    EXPECT_FALSE(serverDoc("caisse/c").has_value());
}

TEST_P(DocumentBehaviour, ABatchRefusedForOneWriteLeavesNothing)
{
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    if (onPeer()) {
        // The refusal itself and its code still come through the peer.
        auto failed = finish(a->db->doc(col("caisse/absente")).update(Map{{"solde", 2}}), TransportDevice::kWaitMs);
        EXPECT_EQ(failed.errorCode(), QStringLiteral("not-found"));
        GTEST_SKIP() << "pair gRPC : son Commit applique les écritures une à une, un lot refusé y garde celles "
                        "d'avant (le service hébergé applique un Commit en entier ou pas du tout)";
    }
    // An update of a missing document fails the whole batch: nothing of it stays.
    WriteBatch refused = a->db->batch();
    refused.set(a->db->doc(col("caisse/d")), Map{{"solde", 1}}).update(a->db->doc(col("caisse/absente")), Map{{"solde", 2}});
    auto failed = finish(refused.commit(), TransportDevice::kWaitMs);
    EXPECT_EQ(failed.errorCode(), QStringLiteral("not-found"));
    EXPECT_FALSE(serverDoc("caisse/d").has_value());
    auto local = finish(a->db->doc(col("caisse/d")).get(Source::Cache));
    EXPECT_FALSE(local.value && local.value->exists());
}

TEST_P(DocumentBehaviour, WritesOutsideTheCallersWorkspaceAreRefused)
{
    if (onPeer())
        GTEST_SKIP() << "pair gRPC : il n'applique aucune règle d'accès (elles sont déployées sur le service hébergé)";
    auto *a = device(QStringLiteral("a"));
    ASSERT_TRUE(a);
    auto out = finish(a->db->doc(QStringLiteral("tenants/t2/clients/x")).set(Map{{"nom", "Autre"}}),
                      TransportDevice::kWaitMs);
    EXPECT_EQ(out.errorCode(), QStringLiteral("permission-denied"));
}

INSTANTIATE_TEST_SUITE_P(Transports, DocumentBehaviour,
                         ::testing::Values(TransportKind::Embedded, TransportKind::Grpc), transportName);

} // namespace
} // namespace kovra::test
