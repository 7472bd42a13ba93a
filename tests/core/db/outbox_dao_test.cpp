// The outbox access object: queuing with stock lines, claiming, failures and
// retries, withdrawal, correction of a queued sale, reads, watches and the
// index rebuild.
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "store_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace kovra::db;
using namespace kovra::db::testing;

namespace {

const char *const kSale = R"({"kind":"sale","delivered":true,"devise":"CDF","paid":10,"due":50,)"
                          R"("payments":[{"amount":10,"devise":"CDF"}],"lines":[)"
                          R"({"productId":"A","nature":"produit","qte":2},)"
                          R"({"productId":"A","nature":"produit","qte":"1.5"},)"
                          R"({"productId":"B","nature":"service","qte":4}]})";

class OutboxDaoTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        dao = std::make_unique<OutboxDao>(store->db(), [this] { return clock; });
    }
    void TearDown() override
    {
        dao.reset();
        StoreTest::TearDown();
    }

    void enqueue(const QString &tenant, const QString &id, const QString &kind, const QString &payload,
                 qint64 createdAt, std::optional<QString> conversation = std::nullopt)
    {
        auto row = OutboxCompanion::insert(id, tenant, kind, payload, createdAt, createdAt);
        row.conversationId = conversation;
        await(dao->enqueue(row));
    }
    void setStatus(const QString &id, const QString &status)
    {
        exec("UPDATE outbox SET status = ? WHERE local_id = ?", {status, id});
    }
    std::optional<OutboxRow> row(const QString &tenant, const QString &id)
    {
        WatchProbe<std::optional<OutboxRow>> probe;
        probe.subscription = dao->watchUne(tenant, id, probe.onValue());
        EXPECT_TRUE(probe.waitFor(1));
        return probe.values.value(0);
    }
    // "product:delta" of the row's stock lines, by product.
    QStringList lines(const QString &id)
    {
        QStringList out;
        for (const auto &r : select("SELECT product_id, delta FROM outbox_stock WHERE local_id = ? "
                                    "ORDER BY product_id",
                                    {id}))
            out << r.value("product_id").toString() + ":" + QString::number(r.value("delta").toDouble());
        return out;
    }
    int count(const QString &sql, const QVariantList &args = {}) { return scalar(sql, args).toInt(); }

    qint64 clock = 1000;
    std::unique_ptr<OutboxDao> dao;
};

QStringList idsOfRows(const QList<OutboxRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.localId;
    return out;
}

TEST_F(OutboxDaoTest, EnqueueWritesTheRowWithDefaultsAndItsStockLines)
{
    struct Case
    {
        const char *kind;
        const char *payload;
        QStringList lines;
    };
    const Case cases[] = {
        {"register_operation", kSale, {"A:-3.5"}},
        {"register_operation", R"({"kind":"demo","lines":[{"productId":"A","nature":"produit","qte":1}]})", {}},
        {"register_operation", R"({"delivered":false,"lines":[{"productId":"A","nature":"produit","qte":1}]})", {}},
        {"register_operation", R"({"lines":[{"productId":"C","nature":"produit","qte":3}]})", {"C:-3"}},
        {"register_stock_moves", R"({"type":"entree","cityId":"kin","lines":[{"productId":"A","qte":5}]})", {"A:5"}},
        {"register_stock_moves", R"({"type":"entree","aValider":true,"lines":[{"productId":"A","qte":5}]})", {}},
        {"register_payment", R"({"amount":5})", {}},
        {"send_text", "pas du json", {}},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        const QString id = QStringLiteral("r%1").arg(i);
        auto companion = OutboxCompanion::insert(id, "T", c.kind, c.payload, 100 + i, 100 + i);
        companion.status = QStringLiteral("failed"); // ignored: a new row waits
        companion.attempts = 4;
        companion.lastError = QStringLiteral("ancienne");
        await(dao->enqueue(companion));
        const auto stored = row("T", id);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->status, QStringLiteral("pending"));
        EXPECT_EQ(stored->attempts, 0);
        EXPECT_FALSE(stored->lastError.has_value());
        EXPECT_EQ(stored->payloadJson, QString::fromUtf8(c.payload));
        EXPECT_EQ(lines(id), c.lines);
        ++i;
    }
    const auto city = select("SELECT city_id, type, tenant_id, created_at FROM outbox_stock WHERE local_id = 'r4'");
    ASSERT_EQ(city.size(), 1);
    EXPECT_EQ(city[0].value("city_id").toString(), QStringLiteral("kin"));
    EXPECT_EQ(city[0].value("type").toString(), QStringLiteral("entree"));
    EXPECT_EQ(city[0].value("tenant_id").toString(), QStringLiteral("T"));
    EXPECT_EQ(city[0].value("created_at").toLongLong(), 104);
}

TEST_F(OutboxDaoTest, EnqueueOfAnExistingKeyFailsAndWritesNothing)
{
    enqueue("T", "s1", "register_operation", kSale, 10);
    const QString other = R"({"lines":[{"productId":"Z","nature":"produit","qte":1}]})";
    EXPECT_THROW(enqueue("T", "s1", "register_operation", other, 11), DatabaseException);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 1);
    EXPECT_EQ(lines("s1"), QStringList{"A:-3.5"});
    // The same identifier in another workspace is another row.
    enqueue("U", "s1", "register_payment", "{}", 12);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 2);
}

TEST_F(OutboxDaoTest, NextBatchTakesWaitingAndFailedRowsOldestFirstAtMostFifty)
{
    enqueue("T", "c", "mark_read", "{}", 30, QStringLiteral("conv"));
    enqueue("T", "a", "mark_read", "{}", 10, QStringLiteral("conv"));
    enqueue("T", "b", "mark_read", "{}", 20, QStringLiteral("conv"));
    enqueue("T", "d", "mark_read", "{}", 5, QStringLiteral("conv"));
    enqueue("U", "e", "mark_read", "{}", 1, QStringLiteral("conv"));
    setStatus("b", "failed");
    setStatus("d", "in_flight");
    EXPECT_EQ(idsOfRows(await(dao->nextBatch("T"))), (QStringList{"a", "b", "c"}));

    for (int i = 0; i < 60; ++i)
        enqueue("V", QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0')), "mark_read", "{}", 100 + i);
    const auto batch = await(dao->nextBatch("V"));
    ASSERT_EQ(batch.size(), OutboxDao::kBatchSize);
    EXPECT_EQ(batch.first().localId, QStringLiteral("v00"));
    EXPECT_EQ(batch.last().localId, QStringLiteral("v49"));
}

TEST_F(OutboxDaoTest, MarkInFlightClaimsOnlyWaitingOrFailedRows)
{
    struct Case
    {
        const char *status; // nullptr: withdrawn
        bool claimed;
        QStringList linesAfter;
    };
    const Case cases[] = {
        {"pending", true, {"A:-3.5"}},
        {"failed", true, {"A:-3.5"}}, // claimed again, it counts in stock again
        {"in_flight", false, {"A:-3.5"}},
        {nullptr, false, {}},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status ? c.status : "retirée");
        const QString id = QStringLiteral("m%1").arg(i++);
        enqueue("T", id, "register_operation", kSale, 10);
        if (!c.status)
            ASSERT_TRUE(await(dao->retirerSiPasPartie("T", id)));
        else if (QString::fromLatin1(c.status) == QLatin1String("failed"))
            await(dao->recordFailure("T", id, 3, QStringLiteral("refus"), QStringLiteral("failed")));
        else
            setStatus(id, c.status);
        clock = 5000 + i;
        EXPECT_EQ(await(dao->markInFlight("T", id)), c.claimed);
        EXPECT_EQ(await(dao->markInFlight("U", id)), false);
        EXPECT_EQ(lines(id), c.linesAfter);
        const auto stored = row("T", id);
        if (c.claimed) {
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(stored->status, QStringLiteral("in_flight"));
            EXPECT_EQ(stored->updatedAt, clock);
        }
    }
}

TEST_F(OutboxDaoTest, RecordFailureSetsTheFieldsAndDropsTheLinesOfAFailedRow)
{
    enqueue("T", "s1", "register_operation", kSale, 10);
    await(dao->markInFlight("T", "s1"));
    clock = 2000;
    await(dao->recordFailure("T", "s1", 1, QStringLiteral("réseau"), QStringLiteral("pending")));
    auto stored = row("T", "s1");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->status, QStringLiteral("pending"));
    EXPECT_EQ(stored->attempts, 1);
    EXPECT_EQ(stored->lastError, QStringLiteral("réseau"));
    EXPECT_EQ(stored->updatedAt, 2000);
    EXPECT_EQ(lines("s1"), QStringList{"A:-3.5"});

    clock = 3000;
    await(dao->recordFailure("T", "s1", 2, QStringLiteral("refusé"), QStringLiteral("failed")));
    stored = row("T", "s1");
    EXPECT_EQ(stored->status, QStringLiteral("failed"));
    EXPECT_EQ(stored->attempts, 2);
    EXPECT_EQ(stored->updatedAt, 3000);
    EXPECT_TRUE(lines("s1").isEmpty());
}

TEST_F(OutboxDaoTest, RelancerKeepsTheErrorAndRestoresLinesWhileResetForRetryClearsIt)
{
    enqueue("T", "s1", "register_operation", kSale, 10);
    enqueue("T", "m1", "send_text", R"({"text":"bonjour","clientAt":5})", 11, QStringLiteral("conv"));
    for (const char *id : {"s1", "m1"})
        await(dao->recordFailure("T", id, 5, QStringLiteral("refusé"), QStringLiteral("failed")));
    ASSERT_TRUE(lines("s1").isEmpty());

    clock = 7000;
    await(dao->relancerUne("T", "s1"));
    await(dao->resetForRetry("T", "m1"));
    const auto sale = row("T", "s1");
    const auto message = row("T", "m1");
    ASSERT_TRUE(sale && message);
    for (const auto &r : {*sale, *message}) {
        EXPECT_EQ(r.status, QStringLiteral("pending"));
        EXPECT_EQ(r.attempts, 0);
        EXPECT_EQ(r.updatedAt, 7000);
    }
    EXPECT_EQ(sale->lastError, QStringLiteral("refusé"));
    EXPECT_FALSE(message->lastError.has_value());
    EXPECT_EQ(lines("s1"), QStringList{"A:-3.5"});
}

TEST_F(OutboxDaoTest, ResetInFlightPutsClaimedRowsOfTheWorkspaceBack)
{
    enqueue("T", "a", "register_payment", "{}", 1);
    enqueue("T", "b", "register_payment", "{}", 2);
    enqueue("U", "c", "register_payment", "{}", 3);
    await(dao->markInFlight("T", "a"));
    await(dao->markInFlight("U", "c"));
    await(dao->recordFailure("T", "b", 2, QStringLiteral("x"), QStringLiteral("failed")));
    clock = 9000;
    EXPECT_EQ(await(dao->resetInFlight("T")), 1);
    EXPECT_EQ(row("T", "a")->status, QStringLiteral("pending"));
    EXPECT_EQ(row("T", "a")->updatedAt, 9000);
    EXPECT_EQ(row("T", "b")->status, QStringLiteral("failed"));
    EXPECT_EQ(row("U", "c")->status, QStringLiteral("in_flight"));
}

TEST_F(OutboxDaoTest, WithdrawalDeletesOnlyRowsNotBeingSent)
{
    struct Case
    {
        const char *status;
        bool withdrawn;
    };
    const Case cases[] = {{"pending", true}, {"failed", true}, {"in_flight", false}};
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const QString id = QStringLiteral("w%1").arg(i++);
        enqueue("T", id, "register_operation", kSale, 10);
        setStatus(id, c.status);
        EXPECT_FALSE(await(dao->retirerSiPasPartie("U", id)));
        EXPECT_EQ(await(dao->retirerSiPasPartie("T", id)), c.withdrawn);
        EXPECT_EQ(row("T", id).has_value(), !c.withdrawn);
        EXPECT_EQ(lines(id).isEmpty(), c.withdrawn);
    }
    EXPECT_FALSE(await(dao->retirerSiPasPartie("T", "absent")));
}

TEST_F(OutboxDaoTest, DeleteOneRemovesTheRowAndItsLines)
{
    enqueue("T", "s1", "register_operation", kSale, 10);
    enqueue("T", "s2", "register_operation", kSale, 11);
    await(dao->markInFlight("T", "s1"));
    await(dao->deleteOne("T", "s1"));
    EXPECT_FALSE(row("T", "s1").has_value());
    EXPECT_TRUE(lines("s1").isEmpty());
    EXPECT_EQ(lines("s2"), QStringList{"A:-3.5"});
}

TEST_F(OutboxDaoTest, CorrectingTheCashedAmountRewritesPaymentsAndRequeues)
{
    struct Case
    {
        const char *name;
        const char *payload;
        double paid;
        const char *devise;
        double due; // expected
    };
    const Case cases[] = {
        {"vente", kSale, 40, "CDF", 40},
        {"facture", R"({"kind":"invoice","devise":"EUR","due":90,"paid":0})", 25.5, "EUR", 90},
        {"sans devise ni genre", R"({"paid":0,"due":12})", 7, "USD", 7},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("k%1").arg(i++);
        enqueue("T", id, "register_operation", c.payload, 10);
        await(dao->recordFailure("T", id, 3, QStringLiteral("montant refusé"), QStringLiteral("failed")));
        clock = 4000 + i;
        await(dao->corrigerMontantEncaisse("T", id, c.paid));
        const auto stored = row("T", id);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->status, QStringLiteral("pending"));
        EXPECT_EQ(stored->attempts, 0);
        EXPECT_FALSE(stored->lastError.has_value());
        EXPECT_EQ(stored->updatedAt, clock);
        const QJsonObject p = QJsonDocument::fromJson(stored->payloadJson.toUtf8()).object();
        EXPECT_EQ(p.value("paid").toDouble(), c.paid);
        EXPECT_EQ(p.value("due").toDouble(), c.due);
        const QJsonArray payments = p.value("payments").toArray();
        ASSERT_EQ(payments.size(), 1);
        EXPECT_EQ(payments[0].toObject().value("amount").toDouble(), c.paid);
        EXPECT_EQ(payments[0].toObject().value("devise").toString(), QString::fromLatin1(c.devise));
    }
    // The corrected sale counts in stock again.
    EXPECT_EQ(lines("k0"), QStringList{"A:-3.5"});
    // Nothing for a row that is gone.
    await(dao->corrigerMontantEncaisse("T", "absent", 5));
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 3);
}

TEST_F(OutboxDaoTest, CorrectingAnUnreadablePayloadFailsAndChangesNothing)
{
    enqueue("T", "x", "register_operation", "[1, 2]", 10);
    try {
        await(dao->corrigerMontantEncaisse("T", "x", 5));
        FAIL() << "attendu : une erreur";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("corrupt"));
    }
    EXPECT_EQ(row("T", "x")->payloadJson, QStringLiteral("[1, 2]"));
}

TEST_F(OutboxDaoTest, ReadsSelectTheirKindsStatusesAndOrder)
{
    enqueue("T", "op", "register_operation", kSale, 50);
    enqueue("T", "pay", "register_payment", "{}", 40);
    enqueue("T", "mv", "register_stock_moves", "{}", 60);
    enqueue("T", "imp", "import_contacts", "{}", 70);
    enqueue("T", "tk", "ticket_creer", "{}", 55);
    enqueue("T", "set2", "settle_debt", "{}", 30);
    enqueue("T", "set1", "settle_debt", "{}", 20);
    enqueue("T", "pp", "pointer_presence", "{}", 90);
    enqueue("T", "pm", "presence_manuelle", "{}", 80);
    enqueue("T", "mail", "envoyer_email", "{}", 85);
    enqueue("U", "set3", "settle_debt", "{}", 10);
    await(dao->markInFlight("T", "mv"));
    for (const char *id : {"op", "imp", "set2", "mail", "pm"})
        await(dao->recordFailure("T", id, 1, QStringLiteral("e"), QStringLiteral("failed")));

    auto echoues = idsOfRows(await(dao->argentEchoue("T")));
    echoues.sort();
    EXPECT_EQ(echoues, (QStringList{"imp", "op", "set2"}));
    EXPECT_EQ(idsOfRows(await(dao->argentBorne("T"))), (QStringList{"set1", "set2"}));
    EXPECT_EQ(idsOfRows(await(dao->piecesApres("T", 0))), (QStringList{"pay", "mv"}));
    EXPECT_EQ(idsOfRows(await(dao->piecesApres("T", 41))), (QStringList{"mv"}));

    WatchProbe<QList<OutboxRow>> punches;
    punches.subscription = dao->watchPointages("T", punches.onValue());
    ASSERT_TRUE(punches.waitFor(1));
    EXPECT_EQ(idsOfRows(punches.last()), (QStringList{"pm", "pp"}));
    await(dao->deleteOne("T", "pm"));
    ASSERT_TRUE(punches.waitFor(2));
    EXPECT_EQ(idsOfRows(punches.last()), (QStringList{"pp"}));
}

TEST_F(OutboxDaoTest, FindsTheRowOfAnOptimisticMessage)
{
    auto first = OutboxCompanion::insert("a", "T", "send_text", "{}", 10, 10);
    first.conversationId = QStringLiteral("conv");
    first.optimisticMessageId = QStringLiteral("msg1");
    await(dao->enqueue(first));
    EXPECT_EQ(await(dao->findByOptimisticMessage("T", "conv", "msg1"))->localId, QStringLiteral("a"));
    EXPECT_FALSE(await(dao->findByOptimisticMessage("T", "autre", "msg1")).has_value());
    EXPECT_FALSE(await(dao->findByOptimisticMessage("U", "conv", "msg1")).has_value());
    EXPECT_FALSE(await(dao->findByOptimisticMessage("T", "conv", "msg2")).has_value());
}

TEST_F(OutboxDaoTest, CountsByKindLeaveOutSettlementsFailedRowsAndChatKinds)
{
    WatchProbe<QMap<QString, int>> probe;
    probe.subscription = dao->watchParGenre("T", probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_TRUE(probe.last().isEmpty());

    enqueue("T", "o1", "register_operation", kSale, 1);
    enqueue("T", "o2", "register_operation", kSale, 2);
    enqueue("T", "o3", "register_operation", kSale, 3);
    enqueue("T", "t1", "ticket_action", "{}", 4);
    enqueue("T", "d1", "settle_debt", "{}", 5);
    enqueue("T", "c1", "mark_read", "{}", 6, QStringLiteral("conv"));
    enqueue("U", "o4", "register_operation", kSale, 7);
    await(dao->markInFlight("T", "o2"));
    await(dao->recordFailure("T", "o3", 1, QStringLiteral("e"), QStringLiteral("failed")));
    ASSERT_TRUE(kovra::test::waitUntil([&] { return probe.last().value("ticket_action") == 1; }, 5000));
    const QMap<QString, int> expected{{"register_operation", 2}, {"ticket_action", 1}};
    ASSERT_TRUE(kovra::test::waitUntil([&] { return probe.last() == expected; }, 5000)) << probe.last().size();
}

TEST_F(OutboxDaoTest, WatchUneFollowsTheRowUntilItIsGone)
{
    WatchProbe<std::optional<OutboxRow>> probe;
    probe.subscription = dao->watchUne("T", "s1", probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_FALSE(probe.last().has_value());
    enqueue("T", "s1", "register_payment", "{}", 1);
    ASSERT_TRUE(kovra::test::waitUntil([&] { return probe.last().has_value(); }, 5000));
    await(dao->markInFlight("T", "s1"));
    ASSERT_TRUE(kovra::test::waitUntil(
        [&] { return probe.last() && probe.last()->status == QLatin1String("in_flight"); }, 5000));
    await(dao->deleteOne("T", "s1"));
    ASSERT_TRUE(kovra::test::waitUntil([&] { return !probe.last().has_value(); }, 5000));
}

TEST_F(OutboxDaoTest, RebuildingTheIndexReadsEveryPageAndSkipsFailedRows)
{
    const QString sale = R"({"lines":[{"productId":"P","nature":"produit","qte":1}]})";
    await(store->db().transaction({"outbox"}, [sale](Connection &c) {
        QList<OutboxCompanion> rows;
        for (int i = 0; i < 4500; ++i) {
            rows << OutboxCompanion::insert(QStringLiteral("r%1").arg(i), i % 2 ? "T" : "U", "register_operation",
                                            sale, i, i);
        }
        auto failed = OutboxCompanion::insert("f", "T", "register_operation", sale, 1, 1);
        failed.status = QStringLiteral("failed");
        rows << failed;
        insertAll(c, rows, false);
        // A stale line that the rebuild must drop.
        insertOne(c, OutboxStockCompanion::insert("gone", "T", "Q", "vente", -1, 1), false);
    }));
    EXPECT_EQ(await(dao->reconstruireIndexStock()), 4500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_stock"), 4500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_stock WHERE local_id IN ('f', 'gone')"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_stock WHERE tenant_id = 'T'"), 2250);
}

TEST_F(OutboxDaoTest, TheStoreOwnsOneOutboxAccessObject)
{
    EXPECT_EQ(&store->outboxDao(), &store->outboxDao());
    auto row = OutboxCompanion::insert("a", "T", "register_operation", kSale, 1, 1);
    await(store->outboxDao().enqueue(row));
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_stock WHERE local_id = 'a'"), 1);
}

} // namespace
