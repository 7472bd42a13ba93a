// The outbox access object: queuing with stock lines, claiming, failures and
// retries, withdrawal, correction of a queued sale, reads, watches and the
// index rebuild.
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "store_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <mutex>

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

TEST_F(OutboxDaoTest, NextBatchTakesWaitingAndFailedRowsInTheOrderTheyWereQueuedAtMostFifty)
{
    // Queued in this order while the device clock went back and forth.
    enqueue("T", "c", "mark_read", "{}", 30, QStringLiteral("conv"));
    enqueue("T", "a", "mark_read", "{}", 10, QStringLiteral("conv"));
    enqueue("T", "b", "mark_read", "{}", 20, QStringLiteral("conv"));
    enqueue("T", "d", "mark_read", "{}", 5, QStringLiteral("conv"));
    enqueue("U", "e", "mark_read", "{}", 1, QStringLiteral("conv"));
    setStatus("b", "failed");
    setStatus("d", "in_flight");
    EXPECT_EQ(idsOfRows(await(dao->nextBatch("T"))), (QStringList{"c", "a", "b"}));

    for (int i = 0; i < 60; ++i)
        enqueue("V", QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0')), "mark_read", "{}", 100 + i);
    const auto batch = await(dao->nextBatch("V"));
    ASSERT_EQ(batch.size(), OutboxDao::kBatchSize);
    EXPECT_EQ(batch.first().localId, QStringLiteral("v00"));
    EXPECT_EQ(batch.last().localId, QStringLiteral("v49"));
}

TEST_F(OutboxDaoTest, NextPendingSkipsRefusedRowsSoTheyCannotFillTheBatch)
{
    for (int i = 0; i < 60; ++i) {
        const QString id = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        enqueue("T", id, "ticket_creer", "{}", 10 + i);
        setStatus(id, "failed");
    }
    enqueue("T", "late", "mark_read", "{}", 500, QStringLiteral("conv"));
    enqueue("T", "early", "mark_read", "{}", 5, QStringLiteral("conv"));
    enqueue("T", "flying", "mark_read", "{}", 1, QStringLiteral("conv"));
    enqueue("U", "other", "mark_read", "{}", 2, QStringLiteral("conv"));
    setStatus("flying", "in_flight");
    // The older refused rows take every place of nextBatch; nextPending still
    // reaches the waiting ones.
    EXPECT_FALSE(idsOfRows(await(dao->nextBatch("T"))).contains("late"));
    EXPECT_EQ(idsOfRows(await(dao->nextPending("T"))), (QStringList{"late", "early"}));

    for (int i = 0; i < 60; ++i)
        enqueue("V", QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0')), "mark_read", "{}", 100 + i);
    const auto batch = await(dao->nextPending("V"));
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

// A choice that reads until it meets the rows it wants, then claims them.
class ChoixDeTest : public OutboxDao::Choix
{
public:
    explicit ChoixDeTest(QStringList voulues) : voulues_(std::move(voulues)) {}
    bool lire(const QList<OutboxRow> &page) override
    {
        ++pages;
        for (const OutboxRow &r : page) {
            vues.append(r.localId);
            legeres.insert(r.localId, r.payloadJson);
        }
        return std::all_of(voulues_.begin(), voulues_.end(), [this](const QString &v) { return vues.contains(v); });
    }
    QStringList aReclamer() const override { return voulues_; }

    int pages = 0;
    QStringList vues;
    QMap<QString, QString> legeres; // the payloads as the choice saw them

private:
    QStringList voulues_;
};

TEST_F(OutboxDaoTest, ADrainStepForgetsSentRowsReadsUntilTheChoiceHasEnoughAndClaimsIt)
{
    enqueue("T", "sent", "register_operation", kSale, 10);
    enqueue("T", "refused", "register_operation", kSale, 5);
    await(dao->recordFailure("T", "refused", 1, QStringLiteral("invalid-argument"), QStringLiteral("failed")));
    for (int i = 0; i < 120; ++i)
        enqueue("T", QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), "mark_read", "{}", 1000 - i,
                QStringLiteral("conv"));
    enqueue("T", "a", "register_operation", kSale, 20);
    enqueue("T", "b", "register_operation", kSale, 30);
    enqueue("U", "other", "register_operation", kSale, 1);
    await(dao->markInFlight("T", "sent"));
    clock = 7000;

    auto choix = std::make_shared<ChoixDeTest>(QStringList{"a", "b"});
    const auto step = await(dao->etapeDrain("T", QStringList{"sent"}, choix));
    EXPECT_FALSE(row("T", "sent").has_value());
    EXPECT_TRUE(lines("sent").isEmpty());
    // Pending rows only, in the order they were queued, page after page.
    EXPECT_EQ(choix->pages, 3);
    ASSERT_EQ(choix->vues.size(), 122);
    EXPECT_EQ(choix->vues.first(), "r000");
    EXPECT_EQ(choix->vues.mid(120), (QStringList{"a", "b"}));
    EXPECT_EQ(step.lues, 122);
    EXPECT_TRUE(choix->legeres.value("r000").isEmpty()); // a text's payload stays in the store
    EXPECT_EQ(choix->legeres.value("a"), QString::fromLatin1(kSale));
    // Claimed and read whole after the claim.
    ASSERT_EQ(step.reclamees.size(), 2);
    EXPECT_EQ(step.reclamees[0].localId, "a");
    EXPECT_EQ(step.reclamees[1].status, QStringLiteral("in_flight"));
    EXPECT_EQ(step.reclamees[1].updatedAt, 7000);
    EXPECT_EQ(step.reclamees[1].payloadJson, QString::fromLatin1(kSale));
    EXPECT_EQ(row("T", "r000")->status, QStringLiteral("pending"));
    EXPECT_EQ(row("T", "refused")->status, QStringLiteral("failed"));

    // A row that is gone or already claimed is not claimed.
    const auto next = await(dao->etapeDrain("T", {}, std::make_shared<ChoixDeTest>(QStringList{"sent", "a"})));
    EXPECT_TRUE(next.reclamees.isEmpty());
    EXPECT_EQ(next.lues, 120);
}

// A choice that takes the first row it is given, reads its pages a few rows
// at a time, and then only wants the sales further in the page.
class ChoixDeTete : public ChoixDeTest
{
public:
    ChoixDeTete() : ChoixDeTest({}) {}
    bool lire(const QList<OutboxRow> &page) override
    {
        ChoixDeTest::lire(page);
        return !vues.isEmpty();
    }
    QStringList aReclamer() const override { return vues.mid(0, 1); }
    int tete() const override { return 2; }
    std::optional<QStringList> suiteUtile() const override
    {
        if (vues.isEmpty())
            return std::nullopt;
        return QStringList{QStringLiteral("register_operation")};
    }
};

TEST_F(OutboxDaoTest, ADrainStepReadsTheRestOfThePageForTheKindsTheChoiceStillWants)
{
    enqueue("T", "t0", "send_text", "{}", 1, QStringLiteral("conv"));
    enqueue("T", "t1", "send_text", "{}", 2, QStringLiteral("conv"));
    enqueue("T", "t2", "send_text", "{}", 3, QStringLiteral("conv"));
    enqueue("T", "s1", "register_operation", kSale, 4);
    for (int i = 0; i < 60; ++i)
        enqueue("T", QStringLiteral("u%1").arg(i, 2, 10, QLatin1Char('0')), "send_text", "{}", 10 + i,
                QStringLiteral("conv"));
    enqueue("T", "s2", "register_operation", kSale, 100); // beyond the first page

    auto choix = std::make_shared<ChoixDeTete>();
    const auto step = await(dao->etapeDrain("T", {}, choix));
    // Two rows, then the one sale among the page's other 48.
    EXPECT_EQ(choix->vues, (QStringList{"t0", "t1", "s1"}));
    EXPECT_EQ(choix->pages, 2);
    EXPECT_EQ(step.lues, 3);
    EXPECT_EQ(choix->legeres.value("s1"), QString::fromLatin1(kSale));
    ASSERT_EQ(step.reclamees.size(), 1);
    EXPECT_EQ(step.reclamees[0].localId, "t0");
    EXPECT_EQ(row("T", "t1")->status, QStringLiteral("pending"));
}

// The rest of a page is read through the index of the pieces whose payload
// the choice reads: only the pieces of the kinds asked for, only within the
// page, whatever stands beyond it or in another state.
TEST_F(OutboxDaoTest, TheRestOfThePageGivesOnlyTheWantedPiecesOfThePage)
{
    struct Case
    {
        const char *name;
        QStringList queue; // "kind:id", in queuing order ("t" a text)
        QStringList claimedOrFailed;
        QStringList seen; // by the choice, in order
    };
    const QList<Case> cases{
        {"texts only", {"t:t0", "t:t1", "t:t2"}, {}, {"t0", "t1"}},
        {"a sale beyond the page", [] {
             QStringList q;
             for (int i = 0; i < 60; ++i)
                 q << QStringLiteral("t:u%1").arg(i);
             return q << "s:far";
         }(),
         {},
         {"u0", "u1"}},
        {"a payment and a stock move are not asked for", {"t:t0", "t:t1", "p:p1", "m:m1", "s:s1"}, {}, {"t0", "t1", "s1"}},
        {"a sale no longer pending", {"t:t0", "t:t1", "s:s1", "s:s2"}, {"s1"}, {"t0", "t1", "s2"}},
    };
    const QMap<QString, QString> kinds{{"t", "send_text"},
                                       {"s", "register_operation"},
                                       {"p", "register_payment"},
                                       {"m", "register_stock_moves"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM outbox");
        exec("DELETE FROM outbox_stock");
        qint64 at = 1;
        for (const QString &entry : c.queue) {
            const QString kind = kinds.value(entry.section(':', 0, 0));
            const QString id = entry.section(':', 1);
            enqueue("T", id, kind, kind == "send_text" ? QStringLiteral("{}") : QString::fromLatin1(kSale), at++,
                    kind == "send_text" ? std::optional<QString>(QStringLiteral("conv")) : std::nullopt);
        }
        for (const QString &id : c.claimedOrFailed)
            await(dao->markInFlight("T", id));
        auto choix = std::make_shared<ChoixDeTete>();
        const auto step = await(dao->etapeDrain("T", {}, choix));
        EXPECT_EQ(choix->vues, c.seen);
        EXPECT_EQ(step.lues, c.seen.size());
        ASSERT_EQ(step.reclamees.size(), 1);
        EXPECT_EQ(step.reclamees[0].localId, c.seen.first());
    }
}

// A claimed row is put together from what the step read and what its light
// form left out: it must be the row as stored after the claim, whatever the
// kind, media, error and attempts.
TEST_F(OutboxDaoTest, AClaimedRowIsTheStoredRowAfterItsClaim)
{
    auto text = OutboxCompanion::insert("x", "T", "send_text", R"({"text":"Bonjour"})", 10, 10);
    text.conversationId = QStringLiteral("conv");
    text.optimisticMessageId = QStringLiteral("m1");
    text.localMediaPath = QStringLiteral("/tmp/photo.jpg");
    await(dao->enqueue(text));
    await(dao->recordFailure("T", "x", 2, QStringLiteral("réseau coupé"), QStringLiteral("pending")));
    enqueue("T", "s", "register_operation", kSale, 20);
    clock = 9000;
    for (const QString &id : {QStringLiteral("x"), QStringLiteral("s")}) {
        SCOPED_TRACE(id.toStdString());
        const auto step = await(dao->etapeDrain("T", {}, std::make_shared<ChoixDeTest>(QStringList{id})));
        ASSERT_EQ(step.reclamees.size(), 1);
        const auto stored = row("T", id);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->status, QStringLiteral("in_flight"));
        EXPECT_EQ(stored->updatedAt, 9000);
        EXPECT_EQ(step.reclamees[0], *stored);
    }
}

// The pieces' index serves only a query whose WHERE holds its condition
// word for word: a drift between the two would silently bring back a seek
// into the table for every row of the page behind each text sent.
TEST_F(OutboxDaoTest, TheRestOfThePageIsReadThroughThePiecesIndex)
{
    dao.reset();
    store.reset();
    store = std::make_unique<AppDatabase>(path());
    std::mutex mutex;
    QStringList suites;
    store->db().setStatementObserver([&](const QString &sql) {
        if (sql.contains(QString::fromLatin1(schema::kOutboxChargesLues))) {
            std::lock_guard lock(mutex);
            suites << sql;
        }
    });
    dao = std::make_unique<OutboxDao>(store->db(), [this] { return clock; });
    for (const char *kind : {"register_operation", "register_stock_moves", "register_payment", "settle_debt"})
        EXPECT_TRUE(QString::fromLatin1(schema::kOutboxChargesLues).contains(QStringLiteral("'%1'").arg(kind))) << kind;
    enqueue("T", "t0", "send_text", "{}", 1, QStringLiteral("conv"));
    enqueue("T", "t1", "send_text", "{}", 2, QStringLiteral("conv"));
    enqueue("T", "s1", "register_operation", kSale, 3);
    auto choix = std::make_shared<ChoixDeTete>();
    await(dao->etapeDrain("T", {}, choix));
    EXPECT_EQ(choix->vues, (QStringList{"t0", "t1", "s1"}));
    QStringList read;
    {
        std::lock_guard lock(mutex);
        read = suites;
    }
    ASSERT_FALSE(read.isEmpty());
    const QString condition = QString::fromLatin1(schema::kOutboxChargesLues);
    int filtered = 0;
    for (const QString &sql : std::as_const(read)) {
        const qsizetype where = sql.indexOf(QLatin1String(" WHERE "));
        if (!sql.startsWith(QLatin1String("SELECT")) || where < 0 || sql.indexOf(condition, where) < 0)
            continue; // the index itself, or the light columns' CASE alone (the page read)
        ++filtered;
        const auto plan = select(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        ASSERT_FALSE(plan.isEmpty()) << qPrintable(sql);
        EXPECT_TRUE(plan.first().value(QStringLiteral("detail")).toString().contains(QLatin1String("idx_outbox_charges")))
            << qPrintable(sql);
    }
    EXPECT_GE(filtered, 2); // whether pieces follow, then which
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

TEST_F(OutboxDaoTest, CorrectingASaleBeingSentIsRefusedAndChangesNothing)
{
    enqueue("T", "x", "register_operation", kSale, 10);
    ASSERT_TRUE(await(dao->markInFlight("T", "x")));
    try {
        await(dao->corrigerMontantEncaisse("T", "x", 5));
        FAIL() << "attendu : une erreur";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("in-flight"));
        EXPECT_TRUE(e.error().message.contains(QStringLiteral("en cours d'envoi")));
    }
    const auto stored = row("T", "x");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->status, QStringLiteral("in_flight"));
    EXPECT_EQ(stored->payloadJson, QString::fromLatin1(kSale));
    EXPECT_EQ(lines("x"), QStringList{"A:-3.5"});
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

struct StoredPiece
{
    const char *tenant;
    const char *id;
    const char *kind;
    const char *status;
    int attempts;
    qint64 createdAt;
    qint64 updatedAt;
};

// The outbox of the piece watch tests: every piece kind once in "T", with
// rows of other kinds, another workspace and an unknown status around them.
const StoredPiece kStoredPieces[] = {
    {"T", "p1", "register_operation", "pending", 0, 10, 100},
    {"T", "p2", "register_payment", "in_flight", 4, 50, 110},
    {"T", "p3", "register_stock_moves", "pending", 3, 30, 120},
    {"T", "p4", "import_contacts", "failed", 5, 40, 300},
    {"T", "p5", "pointer_presence", "failed", 1, 20, 200},
    {"T", "p6", "presence_manuelle", "pending", 5, 60, 130},
    {"T", "p7", "ticket_creer", "pending", 2, 70, 140},
    {"T", "p8", "ticket_action", "failed", 0, 80, 250},
    {"T", "p9", "suggestion_agent", "in_flight", 0, 90, 150},
    {"T", "p10", "preparer_appareil", "pending", 7, 100, 160},
    {"T", "p11", "envoyer_email", "failed", 2, 110, 400},
    {"T", "z1", "register_operation", "envoyee", 9, 500, 900},
    {"T", "x1", "settle_debt", "pending", 9, 200, 990},
    {"T", "x2", "send_text", "failed", 9, 210, 991},
    {"T", "x3", "mark_read", "in_flight", 9, 220, 992},
    {"U", "u1", "register_operation", "pending", 9, 300, 993},
    {"U", "u2", "envoyer_email", "failed", 9, 310, 994},
};

using RowsWatch = kovra::Subscription (OutboxDao::*)(QString, std::function<void(QList<OutboxRow>)>, ErrorHandler);

class OutboxPiecesWatchTest : public OutboxDaoTest
{
protected:
    void put(const QList<StoredPiece> &pieces)
    {
        QList<OutboxCompanion> rows;
        for (const StoredPiece &p : pieces) {
            auto row = OutboxCompanion::insert(p.id, p.tenant, p.kind, "{}", p.createdAt, p.updatedAt);
            row.status = QString::fromLatin1(p.status);
            row.attempts = p.attempts;
            rows << row;
        }
        await(store->db().transaction({"outbox"}, [rows](Connection &c) { insertAll(c, rows, false); }));
    }
};

TEST_F(OutboxPiecesWatchTest, ListWatchesSelectTheirPiecesInOrderAndFollowWrites)
{
    struct Case
    {
        const char *name;
        RowsWatch watch;
        QStringList before;
        QStringList after; // once p10 is refused
    };
    const Case cases[] = {
        {"en attente", &OutboxDao::watchPiecesEnAttente,
         {"p10", "p9", "p7", "p6", "p2", "p3", "p1"}, {"p9", "p7", "p6", "p2", "p3", "p1"}},
        {"bloquées", &OutboxDao::watchBloquees, {"p10", "p6", "p2", "p3"}, {"p6", "p2", "p3"}},
        {"refusées", &OutboxDao::watchRefusees, {"p11", "p4", "p8", "p5"}, {"p10", "p11", "p4", "p8", "p5"}},
    };
    put(QList<StoredPiece>(std::begin(kStoredPieces), std::end(kStoredPieces)));
    QList<std::shared_ptr<WatchProbe<QList<OutboxRow>>>> probes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = std::make_shared<WatchProbe<QList<OutboxRow>>>();
        probe->subscription = ((*dao).*c.watch)("T", probe->onValue(), probe->onError());
        ASSERT_TRUE(probe->waitFor(1));
        EXPECT_EQ(idsOfRows(probe->last()), c.before);
        probes << probe;
    }
    clock = 500;
    await(dao->recordFailure("T", "p10", 8, QStringLiteral("refus"), QStringLiteral("failed")));
    for (qsizetype i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto &probe = *probes[i];
        EXPECT_TRUE(kovra::test::waitUntil([&] { return idsOfRows(probe.last()) == cases[i].after; }, 5000))
            << idsOfRows(probe.last()).join(',').toStdString();
        EXPECT_TRUE(probe.errors.isEmpty());
    }
}

TEST_F(OutboxPiecesWatchTest, ListWatchesStopAtTheirLimit)
{
    struct Case
    {
        const char *name;
        RowsWatch watch;
        const char *status;
        int limit;
    };
    const Case cases[] = {
        {"en attente", &OutboxDao::watchPiecesEnAttente, "pending", OutboxDao::kPiecesEnAttenteLimit},
        {"bloquées", &OutboxDao::watchBloquees, "in_flight", OutboxDao::kBloqueesLimit},
        {"refusées", &OutboxDao::watchRefusees, "failed", OutboxDao::kRefuseesLimit},
    };
    ASSERT_EQ(OutboxDao::kPiecesEnAttenteLimit, 100);
    ASSERT_EQ(OutboxDao::kBloqueesLimit, 20);
    ASSERT_EQ(OutboxDao::kRefuseesLimit, 50);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.limit + 5;
        // Each row is ahead of the previous one in every order: created,
        // tried and updated later.
        QList<QByteArray> ids;
        QList<StoredPiece> pieces;
        for (int i = 0; i < n; ++i)
            ids << QStringLiteral("%1-%2").arg(c.name).arg(i, 3, 10, QLatin1Char('0')).toUtf8();
        for (int i = 0; i < n; ++i)
            pieces << StoredPiece{"V", ids[i].constData(), "ticket_action", c.status, 3 + i, 1000 + i, 2000 + i};
        put(pieces);
        WatchProbe<QList<OutboxRow>> probe;
        probe.subscription = ((*dao).*c.watch)("V", probe.onValue(), probe.onError());
        ASSERT_TRUE(probe.waitFor(1));
        const auto rows = probe.last();
        ASSERT_EQ(rows.size(), c.limit);
        EXPECT_EQ(rows.first().localId, QString::fromUtf8(ids[n - 1]));
        EXPECT_EQ(rows.last().localId, QString::fromUtf8(ids[n - c.limit]));
        exec("DELETE FROM outbox WHERE tenant_id = 'V'");
    }
}

TEST_F(OutboxPiecesWatchTest, BlockedMeansThreeAttemptsOrMore)
{
    put({{"T", "a2", "register_payment", "pending", 2, 1, 1},
           {"T", "a3", "register_payment", "pending", 3, 2, 2},
           {"T", "f3", "register_payment", "failed", 3, 3, 3}});
    WatchProbe<QList<OutboxRow>> probe;
    probe.subscription = dao->watchBloquees("T", probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_EQ(idsOfRows(probe.last()), QStringList{"a3"});
}

TEST_F(OutboxPiecesWatchTest, StatusCountsFoldWaitingAndRefusedPieces)
{
    WatchProbe<StatutsPieces> probe;
    probe.subscription = dao->watchStatuts("T", probe.onValue(), probe.onError());
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_EQ(probe.last(), (StatutsPieces{0, 0}));
    probe.subscription = {};

    put(QList<StoredPiece>(std::begin(kStoredPieces), std::end(kStoredPieces)));
    struct Case
    {
        const char *tenant;
        StatutsPieces before;
        StatutsPieces after; // once p10 is refused
    };
    const Case cases[] = {{"T", {7, 4}, {6, 5}}, {"U", {1, 1}, {1, 1}}, {"W", {0, 0}, {0, 0}}};
    QList<std::shared_ptr<WatchProbe<StatutsPieces>>> probes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tenant);
        auto p = std::make_shared<WatchProbe<StatutsPieces>>();
        p->subscription = dao->watchStatuts(c.tenant, p->onValue(), p->onError());
        ASSERT_TRUE(p->waitFor(1));
        EXPECT_EQ(p->last().attente, c.before.attente);
        EXPECT_EQ(p->last().refusees, c.before.refusees);
        probes << p;
    }
    await(dao->recordFailure("T", "p10", 8, QStringLiteral("refus"), QStringLiteral("failed")));
    for (qsizetype i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(cases[i].tenant);
        ASSERT_TRUE(probes[i]->waitFor(2));
        EXPECT_TRUE(kovra::test::waitUntil([&] { return probes[i]->last() == cases[i].after; }, 5000))
            << probes[i]->last().attente << "/" << probes[i]->last().refusees;
        EXPECT_TRUE(probes[i]->errors.isEmpty());
    }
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
