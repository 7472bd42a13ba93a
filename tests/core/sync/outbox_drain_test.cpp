// The outbox drain against a real local store and a recording remote
// repository: lanes and back-off, sales held behind stock moves, batches of
// sales and their verdicts, give-up rules, the money restart, withdrawal
// before the claim, the wake-up timer, the drain's lifetime, and what a
// crash of the device leaves behind.
#include "core/data/data_fixture.h"
#include "core/db/store_fixture.h"
#include "data/callable_client.h"
#include "data/firestore_chat_repository.h"
#include "db/message_dao.h"
#include "db/outbox_dao.h"
#include "platform/backend/backend_error.h"
#include "sync/outbox_drain.h"
#include "sync/relais_reseau.h"
#include "utils/async.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <sqlite3.h>
#include <coroutine>
#include <vector>

namespace kovra {
namespace {

using db::OutboxRow;
using db::testing::await;
using test::waitUntil;

const QString kTenant = QStringLiteral("t1");

// ---------------------------------------------------------------------------
// The recording remote repository

// Holds calls until the test lets them go. Resumptions are posted to the
// event loop, never run inside the test's own statement.
struct Gate
{
    std::vector<std::coroutine_handle<>> waiting;

    void release()
    {
        for (std::coroutine_handle<> h : std::exchange(waiting, {}))
            QMetaObject::invokeMethod(qApp, [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

// Named where it is awaited and trivially destructible (g++ 12).
struct GateAwaiter
{
    Gate *gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
    void await_resume() const noexcept {}
};

// How the remote answers one call.
struct Reaction
{
    enum Kind { Accept, Refuse, BackendFailure, Hang, Hold };
    Kind kind = Accept;
    QString code;
    QString message;
};

Reaction accept() { return {}; }
Reaction refuse(const QString &code, const QString &message) { return {Reaction::Refuse, code, message}; }
Reaction backendFailure(const QString &code, const QString &message)
{
    return {Reaction::BackendFailure, code, message};
}
// Never answers until released, then fails.
Reaction hang() { return {Reaction::Hang, {}, {}}; }
// Accepted by the server, answered only once released.
Reaction hold() { return {Reaction::Hold, {}, {}}; }

void throwFor(const Reaction &r)
{
    switch (r.kind) {
    case Reaction::Refuse:
        throw CallableException(r.message, r.code);
    case Reaction::BackendFailure: {
        const QByteArray code = r.code.toLatin1();
        throw backend::BackendException(backend::firestoreError(code.constData(), r.message));
    }
    case Reaction::Hang:
        throw CallableException(QStringLiteral("appel abandonné"), QStringLiteral("cancelled"));
    default:
        return;
    }
}

using Crash = std::function<QCoro::Task<void>()>;

QCoro::Task<void> answer(Reaction r, std::shared_ptr<Gate> gate, Crash crash)
{
    if (crash) {
        auto crashing = crash();
        co_await std::move(crashing);
    }
    if (r.kind == Reaction::Hang || r.kind == Reaction::Hold) {
        GateAwaiter wait{gate.get()};
        co_await wait;
    }
    throwFor(r);
}

QCoro::Task<std::optional<QList<VerdictLot>>> answerLot(Reaction r, std::optional<QList<VerdictLot>> verdicts,
                                                        std::shared_ptr<Gate> gate, Crash crash)
{
    if (crash) {
        auto crashing = crash();
        co_await std::move(crashing);
    }
    if (r.kind == Reaction::Hang || r.kind == Reaction::Hold) {
        GateAwaiter wait{gate.get()};
        co_await wait;
    }
    throwFor(r);
    co_return verdicts;
}

struct Call
{
    QString op;              // the repository operation
    QString target;          // the conversation, or the function of ticketRaw
    QVariantMap data;        // the payload, or the operation's arguments
    QList<QVariantMap> lot;  // the sales of a batch
    QString key;             // the piece as the server knows it
};

QString firstOf(const QVariantMap &data, const QStringList &keys)
{
    for (const QString &k : keys) {
        const QString v = data.value(k).toString();
        if (!v.isEmpty())
            return v;
    }
    return {};
}

// The identity of a piece on the server: its idempotency key where it has
// one, else the operation and its target.
QString keyOf(const Call &c)
{
    const QVariantMap &d = c.data;
    if (c.op == "registerOperationRaw")
        return "vente:" + d.value("iu").toString();
    if (c.op == "registerPaymentRaw")
        return "versement:" + d.value("payId").toString();
    if (c.op == "settleDebtRaw")
        return "reglement:" + d.value("settleId").toString();
    if (c.op == "registerStockMovesRaw")
        return "stock:" + d.value("mu").toString();
    if (c.op == "pointerPresenceRaw")
        return "pointage:" + d.value("atMs").toString();
    if (c.op == "presenceManuelleRaw")
        return "presence:" + d.value("atMs").toString();
    if (c.op == "importContactsRaw")
        return "fiche:" + d.value("contacts").toList().value(0).toMap().value("phone").toString();
    if (c.op == "ticketRaw")
        return c.target + ":" + firstOf(d, {"tu", "au", "su", "cle", "eu"});
    if (c.op == "sendTextAs")
        return "message:" + d.value("messageId").toString();
    if (c.op == "registerOperationsLotRaw") {
        QStringList ius;
        for (const QVariantMap &sale : c.lot)
            ius << sale.value("iu").toString();
        return "lot:" + ius.join(',');
    }
    return c.op + ":" + c.target;
}

class RecordingRemote : public FirestoreChatRepository
{
public:
    RecordingRemote() : FirestoreChatRepository(kTenant) {}
    ~RecordingRemote() override { gate->release(); }

    QList<Call> calls;
    std::function<Reaction(const Call &)> react;
    // The verdicts of a batch; by default every sale is written.
    std::function<std::optional<QList<VerdictLot>>(const QList<QVariantMap> &)> verdicts;
    // Runs once, after the next accepted delivery and before its answer.
    Crash crashAfterNextDelivery;

    // A deduplicating server: each accepted arrival, and the pieces it kept
    // (a key it already has is acknowledged and not applied again).
    QMap<QString, int> arrivals;
    QStringList kept;

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    QStringList sent() const
    {
        QStringList out;
        for (const Call &c : calls)
            out << c.key;
        return out;
    }

    QCoro::Task<void> sendTextAs(QString conversationId, QString text, QDateTime clientAt, QString messageId,
                                 std::optional<bool> replyToFromMe, std::optional<QString> replyToText,
                                 std::optional<QString> replyToWamid) override
    {
        QVariantMap d{{"text", text}, {"clientAt", clientAt}, {"messageId", messageId}};
        if (replyToFromMe)
            d.insert("replyToFromMe", *replyToFromMe);
        if (replyToText)
            d.insert("replyToText", *replyToText);
        if (replyToWamid)
            d.insert("replyToWamid", *replyToWamid);
        return deliver("sendTextAs", conversationId, d);
    }
    QCoro::Task<void> markRead(QString c) override { return deliver("markRead", c, {}); }
    QCoro::Task<void> markUnread(QString c) override { return deliver("markUnread", c, {}); }
    QCoro::Task<void> renameContact(QString c, QString name) override
    {
        return deliver("renameContact", c, {{"name", name}});
    }
    QCoro::Task<void> updateVoravoda(QString c, ClientDetails details) override
    {
        return deliver("updateVoravoda", c, {{"voravoda", details.toMap()}});
    }
    QCoro::Task<void> updateCity(QString c, std::optional<QString> city) override
    {
        QVariantMap d;
        if (city)
            d.insert("city", *city);
        return deliver("updateCity", c, d);
    }
    QCoro::Task<void> setWorker(QString c, bool worker) override
    {
        return deliver("setWorker", c, {{"worker", worker}});
    }
    QCoro::Task<void> setStage(QString c, std::optional<QString> stage, std::optional<QString> lostReason,
                               std::optional<QString> note) override
    {
        QVariantMap d;
        if (stage)
            d.insert("stage", *stage);
        if (lostReason)
            d.insert("lostReason", *lostReason);
        if (note)
            d.insert("note", *note);
        return deliver("setStage", c, d);
    }
    QCoro::Task<void> setBlocked(QString c, bool blocked) override
    {
        return deliver("setBlocked", c, {{"blocked", blocked}});
    }
    QCoro::Task<void> registerOperationRaw(QVariantMap p) override { return deliver("registerOperationRaw", {}, p); }
    QCoro::Task<void> registerPaymentRaw(QVariantMap p) override { return deliver("registerPaymentRaw", {}, p); }
    QCoro::Task<void> settleDebtRaw(QVariantMap p) override { return deliver("settleDebtRaw", {}, p); }
    QCoro::Task<void> pointerPresenceRaw(QVariantMap p) override { return deliver("pointerPresenceRaw", {}, p); }
    QCoro::Task<void> presenceManuelleRaw(QVariantMap p) override { return deliver("presenceManuelleRaw", {}, p); }
    QCoro::Task<void> registerStockMovesRaw(QVariantMap p) override
    {
        return deliver("registerStockMovesRaw", {}, p);
    }
    QCoro::Task<void> importContactsRaw(QVariantMap p) override { return deliver("importContactsRaw", {}, p); }
    QCoro::Task<void> ticketRaw(QString function, QVariantMap data) override
    {
        return deliver("ticketRaw", function, data);
    }

    QCoro::Task<std::optional<QList<VerdictLot>>> registerOperationsLotRaw(QList<QVariantMap> operations) override
    {
        Call call;
        call.op = "registerOperationsLotRaw";
        call.lot = operations;
        call.key = keyOf(call);
        calls.append(call);
        const Reaction r = react ? react(call) : accept();
        std::optional<QList<VerdictLot>> answerValue;
        Crash crash;
        if (r.kind == Reaction::Accept || r.kind == Reaction::Hold) {
            answerValue = verdicts ? verdicts(operations) : allWritten(operations);
            if (answerValue) {
                for (const VerdictLot &v : *answerValue)
                    if (v.ok)
                        keep("vente:" + v.iu);
            }
            crash = std::exchange(crashAfterNextDelivery, {});
        }
        return answerLot(r, answerValue, gate, crash);
    }

    static QList<VerdictLot> allWritten(const QList<QVariantMap> &operations)
    {
        QList<VerdictLot> out;
        for (const QVariantMap &sale : operations)
            out.append(VerdictLot{sale.value("iu").toString(), true, {}});
        return out;
    }

private:
    QCoro::Task<void> deliver(const QString &op, const QString &target, const QVariantMap &data)
    {
        Call call{op, target, data, {}, {}};
        call.key = keyOf(call);
        calls.append(call);
        const Reaction r = react ? react(call) : accept();
        Crash crash;
        if (r.kind == Reaction::Accept || r.kind == Reaction::Hold) {
            keep(call.key);
            crash = std::exchange(crashAfterNextDelivery, {});
        }
        return answer(r, gate, crash);
    }

    void keep(const QString &key)
    {
        ++arrivals[key];
        if (!kept.contains(key))
            kept << key;
    }
};

// ---------------------------------------------------------------------------
// Payloads

QString json(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

QVariantMap mapOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

QVariantList linesOf(const QStringList &products)
{
    QVariantList lines;
    for (const QString &p : products)
        lines << QVariantMap{
            {"productId", p}, {"name", QStringLiteral("Article %1").arg(p)}, {"nature", "produit"}, {"qte", 1}};
    return lines;
}

QString saleJson(const QString &iu, const QStringList &products = {"P0"})
{
    return json({{"kind", "sale"}, {"delivered", true}, {"devise", "USD"}, {"paid", 10}, {"due", 10}, {"iu", iu},
                 {"lines", linesOf(products)}});
}

QString stockJson(const QString &mu, const QStringList &products)
{
    return json({{"type", "sortie"}, {"cityId", "c1"}, {"mu", mu}, {"lines", linesOf(products)}});
}

QString paymentJson(const QString &payId)
{
    return json({{"operationId", "op-1"}, {"amount", 5}, {"devise", "USD"}, {"payId", payId}});
}

constexpr qint64 kClientAt = 1700000000000LL;

qint64 realNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 realMonotonic()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr qint64 kLongAgo = 3600 * 1000;

// ---------------------------------------------------------------------------
// The fixture: a store, a drain on it, the recording remote, a clock the
// test moves forward instead of waiting.

class OutboxDrainTest : public db::testing::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        remote = std::make_shared<RecordingRemote>();
        settings.moneyTimeoutMs = 5000;
        settings.otherTimeoutMs = 5000;
        settings.hookTimeoutMs = 5000;
        settings.lotTimeoutMs = 5000;
        drain = makeDrain(*store);
    }

    void TearDown() override
    {
        std::weak_ptr<OutboxDrain> last = drain;
        if (drain)
            drain->dispose();
        drain.reset();
        remote->gate->release();
        // Sends released above finish before the store goes.
        EXPECT_TRUE(waitUntil([&] { return last.expired(); }, 3000));
        test::pumpEvents(20);
        StoreTest::TearDown();
    }

    // `skew` is time passing (both clocks); `wallJump` a change of the
    // device clock alone.
    std::shared_ptr<OutboxDrain> makeDrain(db::AppDatabase &db, OutboxDrain::BeforePass hook = {})
    {
        return OutboxDrain::create(
            db, kTenant, remote, std::move(hook), settings,
            [this] {
                if (onNow)
                    std::exchange(onNow, {})();
                return frozen ? *frozen : realNow() + skew + wallJump;
            },
            [this] { return realMonotonic() + skew; });
    }
    void restartDrain()
    {
        drain->dispose();
        drain = makeDrain(*store);
    }

    void pass() { await(drain->drain()); }

    QString queue(const QString &id, const QString &kind, const QString &payload,
                  std::optional<QString> conversation = std::nullopt, std::optional<QString> message = std::nullopt,
                  db::AppDatabase *on = nullptr)
    {
        await((on ? *on : *store).outboxDao().enqueue(row(id, kind, payload, conversation, message)));
        return id;
    }
    db::OutboxCompanion row(const QString &id, const QString &kind, const QString &payload,
                            std::optional<QString> conversation = std::nullopt,
                            std::optional<QString> message = std::nullopt)
    {
        auto r = db::OutboxCompanion::insert(id, kTenant, kind, payload, created, created);
        ++created;
        r.conversationId = conversation;
        r.optimisticMessageId = message;
        return r;
    }

    // As if the row had failed `attempts` times, the last time `agoMs` ago.
    void setTries(const QString &id, int attempts, qint64 agoMs, const QString &status = "pending",
                  const QVariant &lastError = {})
    {
        exec("UPDATE outbox SET attempts = ?, updated_at = ?, status = ?, last_error = ? WHERE local_id = ?",
             {attempts, realNow() - agoMs, status, lastError, id});
    }

    QVariantMap rowOf(const QString &id) { return select("SELECT * FROM outbox WHERE local_id = ?", {id}).value(0); }
    QString statusOf(const QString &id) { return rowOf(id).value("status").toString(); }
    int attemptsOf(const QString &id) { return rowOf(id).value("attempts").toInt(); }
    QString errorOf(const QString &id) { return rowOf(id).value("last_error").toString(); }
    bool gone(const QString &id) { return rowOf(id).isEmpty(); }
    int rowCount() { return scalar("SELECT COUNT(*) FROM outbox").toInt(); }
    int stockLineCount() { return scalar("SELECT COUNT(*) FROM outbox_stock").toInt(); }

    test::LogRecorder logs;
    OutboxDrainSettings settings;
    std::shared_ptr<RecordingRemote> remote;
    std::shared_ptr<OutboxDrain> drain;
    qint64 created = 1000;
    qint64 skew = 0;
    qint64 wallJump = 0;
    std::optional<qint64> frozen;
    std::function<void()> onNow; // once, when the drain next reads the clock
};

// ---------------------------------------------------------------------------
// Pure rules

TEST(OutboxDrainRules, BackOffDoublesFromTwoSecondsAndStopsAt256)
{
    const qint64 delays[] = {0, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 256000, 256000};
    OutboxRow row;
    row.updatedAt = 50000;
    for (int attempts = 0; attempts <= 10; ++attempts) {
        row.attempts = attempts;
        EXPECT_EQ(OutboxDrain::dueTime(row), attempts == 0 ? 0 : 50000 + delays[attempts]) << attempts;
    }
    OutboxDrainSettings tight;
    tight.maxDelayMs = 5000;
    row.attempts = 6;
    EXPECT_EQ(OutboxDrain::dueTime(row, tight), 55000);
}

TEST(OutboxDrainRules, LanesAndRefusalClasses)
{
    OutboxRow money;
    money.localId = "L1";
    money.kind = "envoyer_email";
    EXPECT_EQ(OutboxDrain::lane(money), "argent:L1");
    OutboxRow chat;
    chat.localId = "L2";
    chat.kind = "mark_read";
    chat.conversationId = QStringLiteral("243810000000");
    EXPECT_EQ(OutboxDrain::lane(chat), "243810000000");
    OutboxRow ticket;
    ticket.localId = "L3";
    ticket.kind = "ticket_action";
    EXPECT_EQ(OutboxDrain::lane(ticket), "");

    struct Case
    {
        const char *error;
        bool definitive;
        bool repairable;
    };
    const Case cases[] = {
        {"invalid-argument : Montant invalide", true, false},
        {"FAILED-PRECONDITION : caisse fermée", true, false},
        {"[cloud_firestore/not-found] Document absent", true, false},
        {"already-exists : doublon", true, false},
        {"permission-denied : Droits insuffisants", false, true},
        {"[firebase_auth/Unauthenticated] Session expirée", false, true},
        {"unavailable : Réseau indisponible", false, false},
        {"délai dépassé (deadline-exceeded)", false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(OutboxDrain::estRefusDefinitif(c.error), c.definitive);
        EXPECT_EQ(OutboxDrain::estRefusReparable(c.error), c.repairable);
    }
}

OutboxRow outboxRow(const QString &id, const QString &kind, const QString &payload, const QString &status = "pending",
                    int attempts = 0)
{
    OutboxRow r;
    r.localId = id;
    r.tenantId = kTenant;
    r.kind = kind;
    r.payloadJson = payload;
    r.status = status;
    r.attempts = attempts;
    return r;
}

TEST(OutboxDrainRules, SalesWaitOnlyForEarlierStockMovesStillBeingTried)
{
    struct Case
    {
        const char *name;
        QList<OutboxRow> rows;
        QSet<QString> held;
    };
    const QString sale = saleJson("v", {"P2", "P1"});
    const Case cases[] = {
        {"mouvement en attente avant la vente",
         {outboxRow("m", "register_stock_moves", stockJson("m", {"P1"})), outboxRow("v", "register_operation", sale)},
         {"v"}},
        {"vente avant le mouvement",
         {outboxRow("v", "register_operation", sale), outboxRow("m", "register_stock_moves", stockJson("m", {"P1"}))},
         {}},
        {"autre produit",
         {outboxRow("m", "register_stock_moves", stockJson("m", {"P9"})), outboxRow("v", "register_operation", sale)},
         {}},
        {"mouvement à 4 échecs",
         {outboxRow("m", "register_stock_moves", stockJson("m", {"P1"}), "pending", 4),
          outboxRow("v", "register_operation", sale)},
         {"v"}},
        {"mouvement à 5 échecs",
         {outboxRow("m", "register_stock_moves", stockJson("m", {"P1"}), "pending", 5),
          outboxRow("v", "register_operation", sale)},
         {}},
        {"mouvement refusé",
         {outboxRow("m", "register_stock_moves", stockJson("m", {"P1"}), "failed"),
          outboxRow("v", "register_operation", sale)},
         {}},
        {"charge illisible",
         {outboxRow("m", "register_stock_moves", "{pas du json"), outboxRow("v", "register_operation", sale)},
         {}},
        {"identifiant numérique",
         {outboxRow("m", "register_stock_moves", R"({"lines":[{"productId":42,"qte":1}]})"),
          outboxRow("v", "register_operation", R"({"lines":[{"productId":"42"}]})")},
         {"v"}},
        {"lignes sans produit",
         {outboxRow("m", "register_stock_moves", R"({"lines":[{"productId":""},{"qte":1},"P1"]})"),
          outboxRow("v", "register_operation", sale)},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutboxDrain::ventesRetenuesParLeStock(c.rows), c.held);
    }
}

// ---------------------------------------------------------------------------
// Order and lanes

TEST_F(OutboxDrainTest, OneConversationKeepsItsOrderWhileOtherLanesGoOn)
{
    queue("a1", "mark_unread", "{}", QStringLiteral("A"));
    queue("a2", "rename_contact", json({{"name", "Awa"}}), QStringLiteral("A"));
    queue("b1", "mark_read", "{}", QStringLiteral("B"));
    queue("m1", "register_payment", paymentJson("p1"));
    queue("m2", "register_payment", paymentJson("p2"));
    queue("t1", "ticket_creer", json({{"tu", "tu1"}}));
    queue("t2", "suggestion_agent", json({{"su", "su1"}}));
    setTries("a1", 1, 0); // just failed: due in 2 s
    setTries("m1", 1, 0);
    setTries("t1", 1, 0);

    pass();
    // Conversation A waits behind its oldest row, and the ticket lane behind
    // its own; a money piece in back-off holds no other.
    EXPECT_EQ(remote->sent(), (QStringList{"markRead:B", "versement:p2"}));
    EXPECT_TRUE(drain->wakeUpArmed());
    EXPECT_GT(drain->wakeUpDelayMs(), 1000);
    EXPECT_LE(drain->wakeUpDelayMs(), 2000);

    skew = 2500;
    pass();
    EXPECT_EQ(remote->sent().mid(2), (QStringList{"markUnread:A", "renameContact:A", "versement:p1",
                                                  "ticketCreer:tu1", "suggestionAgentEnregistrer:su1"}));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(logs.contains("[OUTBOX] rename_contact A ok (tentative 1)"));
    EXPECT_TRUE(logs.contains("[OUTBOX] mark_unread A ok (tentative 2)"));
}

TEST_F(OutboxDrainTest, SaleWaitsBehindAStockMoveOfItsProductsUntilItsFifthFailure)
{
    queue("v0", "register_operation", saleJson("v0", {"P1"}));
    queue("m1", "register_stock_moves", stockJson("m1", {"P1"}));
    queue("v1", "register_operation", saleJson("v1", {"P2", "P1"}));
    queue("v2", "register_operation", saleJson("v2", {"P3"}));
    setTries("m1", 1, 0);

    pass();
    // Two due sales: one by one, no batch. The sale queued before the stock
    // move does not wait for it.
    EXPECT_EQ(remote->sent(), (QStringList{"vente:v0", "vente:v2"}));
    EXPECT_EQ(statusOf("v1"), "pending");

    setTries("m1", 4, 0);
    pass();
    EXPECT_EQ(remote->calls.size(), 2);

    setTries("m1", 5, 0);
    pass();
    EXPECT_EQ(remote->sent().mid(2), QStringList{"vente:v1"});
    EXPECT_EQ(statusOf("m1"), "pending");
    EXPECT_EQ(attemptsOf("m1"), 5);
}

TEST_F(OutboxDrainTest, RefusedRowsDoNotHideTheRowsQueuedAfterThem)
{
    for (int i = 0; i < 60; ++i) {
        const QString id = QStringLiteral("f%1").arg(i);
        queue(id, "ticket_creer", json({{"tu", id}}));
        setTries(id, 1, kLongAgo, "failed", "invalid-argument : Titre manquant");
    }
    queue("late", "mark_read", "{}", QStringLiteral("A"));
    pass();
    EXPECT_EQ(remote->sent(), QStringList{"markRead:A"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM outbox WHERE status = 'failed'").toInt(), 60);
}

// ---------------------------------------------------------------------------
// Batches of sales

TEST_F(OutboxDrainTest, ThreeDueSalesTravelInOneBatch)
{
    queue("s1", "register_operation", saleJson("s1", {"P1"}));
    queue("m1", "register_stock_moves", stockJson("m1", {"P9"}));
    queue("s2", "register_operation", saleJson("s2", {"P2"}));
    queue("s3", "register_operation", saleJson("s3", {"P9"})); // held by m1
    queue("s4", "register_operation", saleJson("s4", {"P3"}));
    queue("s5", "register_operation", saleJson("s5", {"P4"}));
    setTries("m1", 1, 0);
    setTries("s5", 2, 0); // in back-off

    pass();
    ASSERT_FALSE(remote->calls.isEmpty());
    EXPECT_EQ(remote->calls.first().key, "lot:s1,s2,s4");
    EXPECT_EQ(remote->calls.first().lot.value(1), mapOf(saleJson("s2", {"P2"})));
    EXPECT_EQ(remote->calls.size(), 1);
    EXPECT_TRUE(logs.contains("[OUTBOX] lot de 3 : 3 écrite(s), 0 à reprendre"));
    EXPECT_TRUE(gone("s1") && gone("s2") && gone("s4"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM outbox_stock WHERE local_id IN ('s1', 's2', 's4')").toInt(), 0);
    EXPECT_EQ(statusOf("s3"), "pending");
    EXPECT_EQ(statusOf("s5"), "pending");
}

TEST_F(OutboxDrainTest, BatchVerdictsAreBookedSaleBySale)
{
    queue("A", "register_operation", saleJson("A", {"P1"}));
    queue("B", "register_operation", saleJson("B", {"P2"}));
    queue("C", "register_operation", saleJson("C", {"P3"}));
    queue("D", "register_operation", saleJson("D", {"P4"}));
    setTries("A", 2, kLongAgo); // due, tried twice already
    remote->verdicts = [](const QList<QVariantMap> &) {
        return std::optional<QList<VerdictLot>>(QList<VerdictLot>{
            {"B", false, "internal : premier essai"},
            {"C", false, "invalid-argument : Quantité invalide"},
            {"D", false, "unavailable : Service indisponible"},
            {"B", true, {}}, // the later verdict wins
        });
    };

    pass();
    EXPECT_EQ(remote->sent(), QStringList{"lot:A,B,C,D"});
    EXPECT_TRUE(logs.contains("[OUTBOX] lot de 4 : 1 écrite(s), 3 à reprendre"));
    EXPECT_TRUE(gone("B"));
    EXPECT_EQ(remote->kept, QStringList{"vente:B"});

    EXPECT_EQ(statusOf("A"), "pending");
    EXPECT_EQ(attemptsOf("A"), 2);
    EXPECT_EQ(errorOf("A"), "Aucun verdict du serveur pour cette vente.");

    EXPECT_EQ(statusOf("C"), "failed");
    EXPECT_EQ(attemptsOf("C"), 1);
    EXPECT_EQ(errorOf("C"), "invalid-argument : Quantité invalide");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM outbox_stock WHERE local_id = 'C'").toInt(), 0);

    EXPECT_EQ(statusOf("D"), "pending");
    EXPECT_EQ(attemptsOf("D"), 1);
    EXPECT_EQ(errorOf("D"), "unavailable : Service indisponible");
}

TEST_F(OutboxDrainTest, BatchFailingAsAWholeCostsNoTryAndItsSalesGoOneByOne)
{
    struct Case
    {
        const char *name;
        Reaction lot;
        bool unreadable;
        QString error;
        QString logLine;
    };
    const Case cases[] = {
        {"appel refusé", refuse("unavailable", "Réseau coupé"), false, "unavailable : Réseau coupé",
         "[OUTBOX] lot de 4 en échec : unavailable : Réseau coupé"},
        {"délai dépassé", hang(), false, "délai dépassé (deadline-exceeded)",
         "[OUTBOX] lot de 4 en échec : délai dépassé (deadline-exceeded)"},
        {"réponse illisible", accept(), true, "Réponse du serveur illisible pour ce lot.", {}},
    };
    settings.lotTimeoutMs = 40;
    restartDrain();
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = QStringLiteral("r%1-").arg(++round);
        QStringList ids;
        for (const char *s : {"a", "b", "c", "d"})
            ids << queue(p + s, "register_operation", saleJson(p + s, {p + s}));
        setTries(ids[1], 2, kLongAgo);
        skew = 0;
        remote->calls.clear();
        remote->verdicts = nullptr;
        if (c.unreadable)
            remote->verdicts = [](const QList<QVariantMap> &) { return std::optional<QList<VerdictLot>>(); };
        remote->react = [&](const Call &call) {
            if (call.op == "registerOperationsLotRaw")
                return c.lot;
            return remote->calls.size() == 2 ? hold() : accept();
        };

        drain->poke();
        ASSERT_TRUE(waitUntil([&] { return remote->calls.size() == 2; }));
        // The first sale is out on its own; the others carry the batch's
        // error with their attempts as they were.
        EXPECT_EQ(statusOf(ids[0]), "in_flight");
        const int before[] = {0, 2, 0, 0};
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(statusOf(ids[i]), "pending") << i;
            EXPECT_EQ(attemptsOf(ids[i]), before[i]) << i;
            EXPECT_EQ(errorOf(ids[i]), c.error) << i;
        }
        skew = 10000; // the sale tried twice is due again
        remote->gate->release();
        ASSERT_TRUE(waitUntil([&] { return !drain->running(); }));
        EXPECT_EQ(remote->sent(), (QStringList{"lot:" + QStringList(ids).join(','), "vente:" + ids[0],
                                               "vente:" + ids[1], "vente:" + ids[2], "vente:" + ids[3]}));
        EXPECT_EQ(rowCount(), 0);
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(logs.contains(c.logLine));
        }
    }
}

// The store step hands over light rows (a text's payload stays in the store)
// and claims nothing when sales may travel together; when that batch then
// fails, the row sent alone must still leave whole.
TEST_F(OutboxDrainTest, ARowSentAfterAFailedBatchLeavesWithItsWholePayload)
{
    queue("text", "send_text",
          json({{"text", "Bonjour"}, {"clientAt", kClientAt}, {"replyToText", "Salut"}, {"replyToWamid", "w1"}}),
          QStringLiteral("A"), QStringLiteral("msg-1"));
    for (const char *s : {"a", "b", "c"})
        queue(s, "register_operation", saleJson(s, {s}));
    remote->react = [](const Call &call) {
        return call.op == "registerOperationsLotRaw" ? refuse("unavailable", "Réseau coupé") : accept();
    };

    pass();
    ASSERT_EQ(remote->sent(), (QStringList{"lot:a,b,c", remote->calls.at(1).key, "vente:a", "vente:b", "vente:c"}));
    const Call &text = remote->calls.at(1);
    EXPECT_EQ(text.op, "sendTextAs");
    EXPECT_EQ(text.data.value("text").toString(), "Bonjour");
    EXPECT_EQ(text.data.value("messageId").toString(), "msg-1");
    EXPECT_EQ(text.data.value("replyToText").toString(), "Salut");
    EXPECT_EQ(text.data.value("replyToWamid").toString(), "w1");
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(OutboxDrainTest, BatchAnsweredWithoutVerdictsIsNotAskedAgainInTheSamePass)
{
    for (const char *s : {"x", "y", "z"})
        queue(s, "register_operation", saleJson(s));
    int lots = 0;
    remote->verdicts = [&](const QList<QVariantMap> &ops) {
        // Nothing the first time; should it be asked again, it would answer.
        return ++lots == 1 ? std::optional<QList<VerdictLot>>(QList<VerdictLot>{})
                           : std::optional<QList<VerdictLot>>(RecordingRemote::allWritten(ops));
    };
    pass();
    EXPECT_EQ(remote->sent(), (QStringList{"lot:x,y,z", "vente:x", "vente:y", "vente:z"}));
    EXPECT_TRUE(logs.contains("[OUTBOX] lot de 3 : 0 écrite(s), 3 à reprendre"));
    EXPECT_EQ(rowCount(), 0);
}

// ---------------------------------------------------------------------------
// Failures and giving up

TEST_F(OutboxDrainTest, GiveUpRulesPerKindAndCause)
{
    struct Case
    {
        const char *name;
        QString kind;
        QString payload;
        std::optional<QString> conversation;
        Reaction reaction;
        int tries;
        QString finalStatus;
        QString lastLine; // the log line of the last try
    };
    const Case cases[] = {
        {"message en délai dépassé", "send_text", json({{"text", "Bonjour"}, {"clientAt", kClientAt}}),
         QStringLiteral("A"), hang(), 8, "failed",
         "[OUTBOX] send_text A tentative 8 — ABANDON : délai dépassé (deadline-exceeded)"},
        {"vente en panne réseau", "register_operation", saleJson("v1"), std::nullopt,
         refuse("unavailable", "Réseau coupé"), 20, "pending",
         "[OUTBOX] register_operation  tentative 20 : unavailable : Réseau coupé"},
        {"pointage, erreur de la base", "pointer_presence", json({{"atMs", 5}}), std::nullopt,
         backendFailure("unavailable", "Hors ligne"), 10, "pending",
         "[OUTBOX] pointer_presence  tentative 10 : [cloud_firestore/unavailable] Hors ligne"},
        {"versement refusé pour droits", "register_payment", paymentJson("p1"), std::nullopt,
         refuse("permission-denied", "Droits insuffisants"), 8, "failed",
         "[OUTBOX] register_payment  tentative 8 — ABANDON : permission-denied : Droits insuffisants"},
        {"stock, produit introuvable", "register_stock_moves", stockJson("m1", {"P1"}), std::nullopt,
         refuse("not-found", "Produit INTROUVABLE : P1"), 3, "pending",
         "[OUTBOX] register_stock_moves  tentative 3 : not-found : Produit INTROUVABLE : P1"},
        {"stock, argument invalide", "register_stock_moves", stockJson("m2", {"P1"}), std::nullopt,
         refuse("invalid-argument", "Quantité négative"), 1, "failed",
         "[OUTBOX] register_stock_moves  tentative 1 — ABANDON : invalid-argument : Quantité négative"},
        // A conversation change given up leaves: nobody could see it or send it again.
        {"document absent", "mark_read", "{}", QStringLiteral("B"), backendFailure("not-found", "Conversation absente"),
         1, "", "[OUTBOX] mark_read B tentative 1 — ABANDON : [cloud_firestore/not-found] Conversation absente"},
        {"changement en panne", "set_stage", json({{"stage", "won"}}), QStringLiteral("C"),
         backendFailure("unavailable", "Hors ligne"), 8, "",
         "[OUTBOX] set_stage C tentative 8 — ABANDON : [cloud_firestore/unavailable] Hors ligne"},
        {"ticket en panne", "ticket_action", json({{"au", "au1"}}), std::nullopt, refuse("unavailable", "Réseau coupé"),
         8, "failed", "[OUTBOX] ticket_action  tentative 8 — ABANDON : unavailable : Réseau coupé"},
    };
    settings.moneyTimeoutMs = 40;
    settings.otherTimeoutMs = 40;
    restartDrain();
    await(store->messageDao().upsertBatch({[] {
        auto m = db::testing::message(kTenant, "A", "msg-1", 1000);
        m.direction = QStringLiteral("outgoing");
        m.status = QStringLiteral("pending");
        return m;
    }()}));

    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("g%1").arg(++round);
        queue(id, c.kind, c.payload, c.conversation,
              c.kind == "send_text" ? std::optional<QString>("msg-1") : std::nullopt);
        remote->calls.clear();
        remote->react = [&](const Call &) { return c.reaction; };
        for (int i = 1; i <= c.tries; ++i) {
            pass();
            // One try per pass: the next one becomes due only once the pass
            // is over.
            skew += 300000;
            if (i < c.tries) {
                EXPECT_EQ(attemptsOf(id), i);
                ASSERT_EQ(statusOf(id), "pending") << "try " << i;
            }
        }
        EXPECT_EQ(remote->calls.size(), c.tries);
        if (c.finalStatus.isEmpty()) {
            EXPECT_TRUE(gone(id));
        } else {
            EXPECT_EQ(attemptsOf(id), c.tries);
            EXPECT_EQ(statusOf(id), c.finalStatus);
        }
        EXPECT_TRUE(logs.contains(c.lastLine)) << c.lastLine.toStdString();
        exec("DELETE FROM outbox");
        exec("DELETE FROM outbox_stock");
    }
    const auto message = select("SELECT status FROM messages WHERE id = 'msg-1'");
    EXPECT_EQ(message.value(0).value("status").toString(), "failed");
}

TEST_F(OutboxDrainTest, FailedMoneyPiecesRestartAtPassStartUnlessRefused)
{
    queue("net", "register_operation", saleJson("net"));
    queue("none", "register_payment", paymentJson("none"));
    queue("rights", "register_operation", saleJson("rights"));
    queue("invalid", "register_stock_moves", stockJson("invalid", {"P1"}));
    queue("punch", "pointer_presence", json({{"atMs", 7}}));
    queue("text", "send_text", json({{"text", "Salut"}, {"clientAt", 1}}), QStringLiteral("A"),
          QStringLiteral("msg-9"));
    setTries("net", 9, 0, "failed", "unavailable : Réseau coupé");
    setTries("none", 8, 0, "failed");
    setTries("rights", 8, 0, "failed", "permission-denied : Droits insuffisants");
    setTries("invalid", 1, 0, "failed", "invalid-argument : Quantité négative");
    setTries("punch", 8, 0, "failed", "unavailable : Réseau coupé");
    setTries("text", 8, 0, "failed", "unavailable : Réseau coupé");
    remote->react = [](const Call &c) {
        return c.key == "vente:net" ? refuse("unavailable", "Toujours coupé") : accept();
    };

    pass();
    EXPECT_TRUE(logs.contains("[OUTBOX] 2 opération(s) d'argent reprise(s)"));
    EXPECT_EQ(remote->sent(), (QStringList{"vente:net", "versement:none"}));
    // Put back with attempts 0: this try is its first again.
    EXPECT_EQ(statusOf("net"), "pending");
    EXPECT_EQ(attemptsOf("net"), 1);
    for (const char *id : {"rights", "invalid", "punch", "text"})
        EXPECT_EQ(statusOf(id), "failed") << id;
}

TEST_F(OutboxDrainTest, ARowWithdrawnAsTheCycleStartsIsNotSent)
{
    // The withdrawal reaches the store while the cycle reads the clock,
    // before it reads and claims: the row never leaves.
    queue("w", "register_payment", paymentJson("w"));
    std::optional<QCoro::Task<bool>> withdrawal;
    onNow = [&] { withdrawal.emplace(store->outboxDao().retirerSiPasPartie(kTenant, "w")); };
    pass();
    ASSERT_TRUE(withdrawal);
    EXPECT_TRUE(await(std::move(*withdrawal)));
    EXPECT_TRUE(remote->calls.isEmpty());
    EXPECT_EQ(rowCount(), 0);

    // In a batch, the withdrawn sale stays out of the call.
    for (const char *s : {"s1", "s2", "s3", "s4"})
        queue(s, "register_operation", saleJson(s));
    withdrawal.reset();
    onNow = [&] { withdrawal.emplace(store->outboxDao().retirerSiPasPartie(kTenant, "s2")); };
    pass();
    EXPECT_TRUE(await(std::move(*withdrawal)));
    EXPECT_EQ(remote->sent(), QStringList{"lot:s1,s3,s4"});
    EXPECT_TRUE(logs.contains("[OUTBOX] lot de 3 : 3 écrite(s), 0 à reprendre"));
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(OutboxDrainTest, EachKindReachesItsRepositoryOperation)
{
    struct Case
    {
        QString kind;
        QVariantMap payload;
        std::optional<QString> conversation;
        QString op;
        QString target;
        QVariantMap expected; // what the repository receives
    };
    const QDateTime clientAt = QDateTime::fromMSecsSinceEpoch(kClientAt);
    const QVariantMap sale = mapOf(saleJson("v1"));
    const QVariantMap stock = mapOf(stockJson("m1", {"P1"}));
    const QVariantMap contacts{{"contacts", QVariantList{QVariantMap{{"phone", "243810000001"}}}},
                               {"overwrite", false}};
    const QList<Case> cases = {
        {"send_text",
         {{"text", "Bonjour"}, {"clientAt", kClientAt}, {"replyToWamid", "w1"}, {"replyToText", "Salut"},
          {"replyToFromMe", true}},
         "A", "sendTextAs", "A",
         {{"text", "Bonjour"}, {"clientAt", clientAt}, {"messageId", "msg-A"}, {"replyToWamid", "w1"},
          {"replyToText", "Salut"}, {"replyToFromMe", true}}},
        {"send_text", {{"text", "Sans réponse"}, {"clientAt", kClientAt}}, "A", "sendTextAs", "A",
         {{"text", "Sans réponse"}, {"clientAt", clientAt}, {"messageId", "msg-A"}}},
        {"mark_read", {}, "A", "markRead", "A", {}},
        {"mark_unread", {}, "A", "markUnread", "A", {}},
        {"rename_contact", {{"name", "Awa"}}, "A", "renameContact", "A", {{"name", "Awa"}}},
        {"update_voravoda", {{"voravoda", QVariantMap{{"entreprise", "Kivu SARL"}}}}, "A", "updateVoravoda", "A",
         {{"voravoda", ClientDetails::fromMap({{"entreprise", "Kivu SARL"}}).toMap()}}},
        {"update_city", {{"city", QVariant()}}, "A", "updateCity", "A", {}},
        {"update_city", {{"city", "Goma"}}, "A", "updateCity", "A", {{"city", "Goma"}}},
        {"set_worker", {{"worker", "true"}}, "A", "setWorker", "A", {{"worker", false}}},
        {"set_worker", {{"worker", true}}, "A", "setWorker", "A", {{"worker", true}}},
        {"set_stage", {{"stage", "gagne"}, {"lostReason", QVariant()}, {"note", "ok"}}, "A", "setStage", "A",
         {{"stage", "gagne"}, {"note", "ok"}}},
        {"set_blocked", {{"blocked", 1}}, "A", "setBlocked", "A", {{"blocked", false}}},
        {"set_blocked", {{"blocked", true}}, "A", "setBlocked", "A", {{"blocked", true}}},
        {"register_operation", sale, std::nullopt, "registerOperationRaw", "", sale},
        {"register_payment", mapOf(paymentJson("p1")), std::nullopt, "registerPaymentRaw", "",
         mapOf(paymentJson("p1"))},
        {"settle_debt", {{"settleId", "s1"}, {"amount", 3}}, std::nullopt, "settleDebtRaw", "",
         {{"settleId", "s1"}, {"amount", 3}}},
        {"pointer_presence", {{"atMs", 1}}, std::nullopt, "pointerPresenceRaw", "", {{"atMs", 1}}},
        {"presence_manuelle", {{"atMs", 2}}, std::nullopt, "presenceManuelleRaw", "", {{"atMs", 2}}},
        {"register_stock_moves", stock, std::nullopt, "registerStockMovesRaw", "", stock},
        {"import_contacts", contacts, std::nullopt, "importContactsRaw", "", contacts},
        {"ticket_creer", {{"tu", "tu1"}, {"titre", "Écran noir"}}, std::nullopt, "ticketRaw", "ticketCreer",
         {{"tu", "tu1"}, {"titre", "Écran noir"}, {"differe", true}}},
        {"ticket_action", {{"au", "au1"}}, std::nullopt, "ticketRaw", "ticketAction", {{"au", "au1"}}},
        {"suggestion_agent", {{"su", "su1"}}, std::nullopt, "ticketRaw", "suggestionAgentEnregistrer",
         {{"su", "su1"}}},
        {"preparer_appareil", {{"cle", "k1"}}, std::nullopt, "ticketRaw", "appareilPreparer", {{"cle", "k1"}}},
        {"envoyer_email", {{"eu", "e1"}, {"_fn", "boitesMailEnvoyer"}, {"boiteId", "b1"}}, std::nullopt, "ticketRaw",
         "boitesMailEnvoyer", {{"eu", "e1"}, {"boiteId", "b1"}}},
        {"envoyer_email", {{"eu", "e2"}, {"to", "a@b.cd"}}, std::nullopt, "ticketRaw", "sendEmailMessage",
         {{"eu", "e2"}, {"to", "a@b.cd"}}},
    };
    int n = 0;
    for (const Case &c : cases)
        queue(QStringLiteral("k%1").arg(++n), c.kind, json(c.payload), c.conversation,
              c.kind == "send_text" ? std::optional<QString>("msg-A") : std::nullopt);

    pass();
    ASSERT_EQ(remote->calls.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        const Call &call = remote->calls.at(i);
        SCOPED_TRACE(c.kind.toStdString() + " " + json(c.payload).toStdString());
        EXPECT_EQ(call.op, c.op);
        EXPECT_EQ(call.target, c.target);
        EXPECT_EQ(call.data, c.expected);
    }
    EXPECT_EQ(remote->calls.first().data.value("clientAt").toDateTime().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(OutboxDrainTest, RowsThatCannotBeSentRecordWhy)
{
    struct Case
    {
        QString kind;
        QString payload;
        std::optional<QString> conversation;
        std::optional<QString> message;
        QString error;
    };
    const Case cases[] = {
        {"mark_read", "{}", std::nullopt, std::nullopt, "opération sans conversation : mark_read"},
        {"archiver", "{}", QStringLiteral("A"), std::nullopt, "opération inconnue : archiver"},
        {"send_text", json({{"text", "x"}, {"clientAt", 1}}), QStringLiteral("B"), std::nullopt,
         "message à envoyer sans identifiant : send_text"},
        {"rename_contact", "[1, 2]", QStringLiteral("C"), std::nullopt, "charge illisible : rename_contact"},
    };
    int n = 0;
    for (const Case &c : cases)
        queue(QStringLiteral("x%1").arg(++n), c.kind, c.payload, c.conversation, c.message);
    pass();
    EXPECT_TRUE(remote->calls.isEmpty());
    n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("x%1").arg(++n);
        SCOPED_TRACE(c.kind.toStdString());
        EXPECT_EQ(errorOf(id), c.error);
        EXPECT_EQ(statusOf(id), "pending");
        EXPECT_EQ(attemptsOf(id), 1);
    }
}

// ---------------------------------------------------------------------------
// Wake-up, hook, lifetime

TEST_F(OutboxDrainTest, WakeUpTimerIsArmedForTheEarliestSkippedRowAndPokes)
{
    queue("c1", "mark_read", "{}", QStringLiteral("A"));
    queue("c2", "mark_unread", "{}", QStringLiteral("A")); // behind c1, no time of its own
    queue("m1", "register_payment", paymentJson("m1"));
    setTries("c1", 3, 0);          // due in 8 s
    setTries("m1", 1, 2000 - 400); // due in 400 ms

    pass();
    EXPECT_TRUE(remote->calls.isEmpty());
    ASSERT_TRUE(drain->wakeUpArmed());
    EXPECT_LE(drain->wakeUpDelayMs(), 400);
    EXPECT_GE(drain->wakeUpDelayMs(), 50);

    // The timer pokes the drain by itself.
    ASSERT_TRUE(waitUntil([&] { return remote->calls.size() == 1; }, 3000));
    EXPECT_EQ(remote->sent(), QStringList{"versement:m1"});
    ASSERT_TRUE(waitUntil([&] { return !drain->running(); }));
    EXPECT_TRUE(drain->wakeUpArmed());
    EXPECT_GT(drain->wakeUpDelayMs(), 7000);
    EXPECT_LE(drain->wakeUpDelayMs(), 8000);

    // Never sooner than 50 ms.
    frozen = realNow();
    exec("UPDATE outbox SET attempts = 1, updated_at = ? WHERE local_id = 'c1'", {*frozen - 2000 + 10});
    pass();
    EXPECT_EQ(drain->wakeUpDelayMs(), 50);

    // Disposing cancels it, and later pokes do nothing.
    drain->dispose();
    EXPECT_FALSE(drain->wakeUpArmed());
    frozen.reset();
    skew = 60000;
    drain->poke();
    pass();
    test::pumpEvents(20);
    EXPECT_FALSE(drain->running());
    EXPECT_EQ(remote->calls.size(), 1);
}

QCoro::Task<void> failingHook()
{
    throw std::runtime_error("hook en panne");
    co_return;
}

QCoro::Task<void> hangingHook(std::shared_ptr<Gate> gate)
{
    GateAwaiter wait{gate.get()};
    co_await wait;
}

TEST_F(OutboxDrainTest, HookFailureOrTimeoutNeverStopsThePass)
{
    settings.hookTimeoutMs = 30;
    int calls = 0;
    drain->dispose();
    drain = makeDrain(*store, [&calls] {
        ++calls;
        return failingHook();
    });
    queue("a", "mark_read", "{}", QStringLiteral("A"));
    pass();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(remote->sent(), QStringList{"markRead:A"});

    auto gate = remote->gate;
    drain->dispose();
    drain = makeDrain(*store, [&calls, gate] {
        ++calls;
        return hangingHook(gate);
    });
    queue("b", "mark_read", "{}", QStringLiteral("B"));
    pass();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(remote->sent(), (QStringList{"markRead:A", "markRead:B"}));
}

TEST_F(OutboxDrainTest, UnexpectedErrorEndsThePassAndIsReported)
{
    queue("a", "mark_read", "{}", QStringLiteral("A"));
    await(store->close());
    EXPECT_ANY_THROW(pass());
    EXPECT_FALSE(drain->running());

    drain->poke();
    EXPECT_TRUE(waitUntil([&] { return !logs.withPrefix("[OUTBOX] tâche non attendue : ").isEmpty(); }));
    EXPECT_FALSE(drain->running());
}

TEST_F(OutboxDrainTest, PassKeepsTheDrainAliveAndDisposeStopsItAtTheNextCycle)
{
    queue("p1", "register_payment", paymentJson("p1"));
    queue("p2", "register_payment", paymentJson("p2"));
    remote->react = [&](const Call &) { return remote->calls.size() == 1 ? hold() : accept(); };

    drain->poke();
    ASSERT_TRUE(waitUntil([&] { return remote->calls.size() == 1; }));
    std::weak_ptr<OutboxDrain> weak = drain;
    drain.reset(); // the owner lets go while the send is under way
    EXPECT_FALSE(weak.expired());
    remote->gate->release();
    ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
    EXPECT_EQ(remote->sent(), (QStringList{"versement:p1", "versement:p2"}));
    EXPECT_EQ(rowCount(), 0);

    drain = makeDrain(*store);
    queue("p3", "register_payment", paymentJson("p3"));
    queue("p4", "register_payment", paymentJson("p4"));
    remote->react = [&](const Call &) { return remote->calls.size() == 3 ? hold() : accept(); };
    drain->poke();
    ASSERT_TRUE(waitUntil([&] { return remote->calls.size() == 3; }));
    drain->dispose();
    remote->gate->release();
    ASSERT_TRUE(waitUntil([&] { return !drain->running(); }));
    EXPECT_TRUE(gone("p3"));
    EXPECT_EQ(statusOf("p4"), "pending");
    EXPECT_EQ(remote->calls.size(), 3);
}

TEST_F(OutboxDrainTest, ADrainStoppedWhileWaitingLeavesAReleasedStoreAlone)
{
    // The session ends while a pass waits on its before-pass hook: the
    // coordinator stops the drain and the store is closed and released.
    const QString otherPath = path() + QStringLiteral(".session");
    auto session = std::make_unique<db::AppDatabase>(otherPath);
    queue("a", "mark_read", "{}", QStringLiteral("A"), std::nullopt, session.get());
    auto gate = remote->gate;
    bool hooked = false;
    auto stopped = makeDrain(*session, [&hooked, gate] {
        hooked = true;
        return hangingHook(gate);
    });
    stopped->poke();
    ASSERT_TRUE(waitUntil([&] { return hooked; }));
    stopped->dispose();
    await(session->close());
    session.reset();
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !stopped->running(); }));
    test::pumpEvents(20);
    EXPECT_TRUE(remote->calls.isEmpty());
    EXPECT_TRUE(logs.withPrefix("[OUTBOX] tâche non attendue").isEmpty());
}

TEST_F(OutboxDrainTest, AStoreLetGoDuringASendIsNotTouchedWhenTheAnswerComes)
{
    // The application ends while a text is on its way: the store closes and
    // goes before the server answers. The answer must find nothing to write
    // into; the row stays in the closed store, claimed, and is sent again by
    // the next session.
    const QString otherPath = path() + QStringLiteral(".fin");
    auto session = std::make_unique<db::AppDatabase>(otherPath);
    queue("t1", "send_text", json({{"text", "Bonjour"}, {"clientAt", 1}}), QStringLiteral("C"), QStringLiteral("m1"), session.get());
    remote->react = [&](const Call &) { return hold(); };
    auto sending = makeDrain(*session);
    sending->poke();
    ASSERT_TRUE(waitUntil([&] { return remote->calls.size() == 1; }));
    sending->lacherLaBase();
    await(session->close());
    session.reset();
    remote->gate->release();
    ASSERT_TRUE(waitUntil([&] { return !sending->running(); }));
    test::pumpEvents(20);
    EXPECT_TRUE(sending->baseLachee());

    db::AppDatabase reopened(otherPath);
    const QList<QVariantMap> rows = await(reopened.db().customSelect(QStringLiteral("SELECT status FROM outbox"), {}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("status")).toString(), QStringLiteral("in_flight"));
    await(reopened.close());
}

TEST_F(OutboxDrainTest, PokeWhileAPassRunsIsNotLost)
{
    // The poker's row is written while the pass waits for the server: the
    // poke is dropped by the running pass, whose next read must see the row.
    queue("first", "register_payment", paymentJson("first"));
    std::optional<QCoro::Task<void>> enqueue;
    remote->react = [&](const Call &) {
        if (!enqueue) {
            enqueue.emplace(store->outboxDao().enqueue(row("late", "register_payment", paymentJson("late"))));
            drain->poke();
        }
        return accept();
    };
    drain->poke();
    EXPECT_TRUE(waitUntil([&] { return remote->calls.size() == 2; }, 3000));
    EXPECT_EQ(remote->sent(), (QStringList{"versement:first", "versement:late"}));
    ASSERT_TRUE(enqueue);
    await(std::move(*enqueue));
    EXPECT_TRUE(waitUntil([&] { return !drain->running() && rowCount() == 0; }, 3000));
}

// ---------------------------------------------------------------------------
// Crash safety: the server may have a piece whose row the device still
// holds; the idempotency keys make the second send harmless.

TEST_F(OutboxDrainTest, PieceAcceptedButNotDeletedBeforeACrashArrivesOnce)
{
    struct Case
    {
        QString kind;
        QString payload;
        std::optional<QString> conversation;
        std::optional<QString> message;
        QString key;
    };
    const Case cases[] = {
        {"register_operation", saleJson("iu-1", {"P1"}), std::nullopt, std::nullopt, "vente:iu-1"},
        {"register_payment", paymentJson("pay-1"), std::nullopt, std::nullopt, "versement:pay-1"},
        {"register_stock_moves", stockJson("mu-1", {"P1"}), std::nullopt, std::nullopt, "stock:mu-1"},
        {"settle_debt", json({{"settleId", "set-1"}, {"amount", 4}}), std::nullopt, std::nullopt, "reglement:set-1"},
        {"send_text", json({{"text", "Votre commande est prête"}, {"clientAt", kClientAt}}), QStringLiteral("A"),
         QStringLiteral("msg-1"), "message:msg-1"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        const QString file = dir.filePath(QStringLiteral("crash-%1.sqlite").arg(++round));
        const QString next = QStringLiteral("suite-%1").arg(round);
        auto before = std::make_unique<db::AppDatabase>(file);
        queue("piece", c.kind, c.payload, c.conversation, c.message, before.get());
        queue(next, "register_payment", paymentJson(next), std::nullopt, std::nullopt, before.get());

        // The server takes the piece; the device dies before deleting the row.
        db::AppDatabase *dying = before.get();
        remote->crashAfterNextDelivery = [dying] { return dying->close(); };
        auto first = makeDrain(*before);
        EXPECT_ANY_THROW(await(first->drain()));
        EXPECT_FALSE(first->running());
        first->dispose();
        first.reset();
        EXPECT_EQ(remote->arrivals.value(c.key), 1);

        auto after = std::make_unique<db::AppDatabase>(file);
        const auto left = await(after->db().customSelect("SELECT local_id, status FROM outbox ORDER BY created_at"));
        ASSERT_EQ(left.size(), 2);
        EXPECT_EQ(left.value(0).value("status").toString(), "in_flight");

        auto second = makeDrain(*after);
        await(second->drain());
        second->dispose();
        EXPECT_EQ(remote->arrivals.value(c.key), 2); // sent again...
        EXPECT_EQ(remote->kept.count(c.key), 1);     // ...kept once
        EXPECT_EQ(remote->arrivals.value("versement:" + next), 1);
        EXPECT_EQ(await(after->db().customSelect("SELECT * FROM outbox")).size(), 0);
        EXPECT_EQ(await(after->db().customSelect("SELECT * FROM outbox_stock")).size(), 0);
        await(after->close());
    }
    // Every piece once on the server, nothing else.
    EXPECT_EQ(remote->kept.size(), 2 * round);
    EXPECT_EQ(remote->kept.removeDuplicates(), 0);
}

TEST_F(OutboxDrainTest, CrashInTheMiddleOfABatchLeavesEachSaleOnceOnTheServer)
{
    QStringList ius;
    for (int i = 1; i <= 4; ++i)
        ius << queue(QStringLiteral("s%1").arg(i), "register_operation",
                     saleJson(QStringLiteral("s%1").arg(i), {QStringLiteral("P%1").arg(i)}));
    // The server writes the whole batch; the device dies before booking any
    // verdict.
    db::AppDatabase *dying = store.get();
    remote->crashAfterNextDelivery = [dying] { return dying->close(); };
    EXPECT_ANY_THROW(pass());
    drain->dispose();

    store = std::make_unique<db::AppDatabase>(path());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM outbox WHERE status = 'in_flight'").toInt(), 4);
    EXPECT_EQ(stockLineCount(), 4); // claimed sales still count in stock

    drain = makeDrain(*store);
    pass();
    EXPECT_EQ(remote->sent(), (QStringList{"lot:s1,s2,s3,s4", "lot:s1,s2,s3,s4"}));
    for (const QString &iu : ius) {
        EXPECT_EQ(remote->arrivals.value("vente:" + iu), 2) << iu.toStdString();
        EXPECT_EQ(remote->kept.count("vente:" + iu), 1) << iu.toStdString();
    }
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(stockLineCount(), 0);
}

TEST_F(OutboxDrainTest, QueuedRowsSurviveClosingTheStoreAndDrainOnce)
{
    queue("m1", "register_stock_moves", stockJson("m1", {"P1"}));
    queue("v1", "register_operation", saleJson("v1", {"P1"}));
    queue("p1", "register_payment", paymentJson("p1"));
    queue("t1", "send_text", json({{"text", "Bonjour"}, {"clientAt", kClientAt}}), QStringLiteral("A"),
          QStringLiteral("msg-1"));
    queue("r1", "mark_read", "{}", QStringLiteral("A"));
    queue("k1", "ticket_creer", json({{"tu", "tu-1"}}));
    const int lines = stockLineCount();
    ASSERT_EQ(lines, 2);

    drain->dispose();
    await(store->close());
    store = std::make_unique<db::AppDatabase>(path());
    EXPECT_EQ(rowCount(), 6);
    EXPECT_EQ(stockLineCount(), lines);

    drain = makeDrain(*store);
    pass();
    EXPECT_EQ(remote->sent(), (QStringList{"stock:m1", "vente:v1", "versement:p1", "message:msg-1", "markRead:A",
                                           "ticketCreer:tu-1"}));
    EXPECT_EQ(remote->kept.size(), 6);
    EXPECT_EQ(remote->kept.removeDuplicates(), 0);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(stockLineCount(), 0);
}

// ---------------------------------------------------------------------------
// Time: the order of queuing and a monotonic clock, whatever the device clock

TEST_F(OutboxDrainTest, ChangesOfOneConversationLeaveInTheOrderTheyWereQueuedWhenTheClockWasSetBack)
{
    struct Case
    {
        const char *name;
        QString kind;
        QString first;
        QString second;
        QString field; // what tells the two sends apart
    };
    const Case cases[] = {
        {"étape", "set_stage", json({{"stage", "won"}}), json({{"stage", "lost"}}), "stage"},
        {"nom", "rename_contact", json({{"name", "Awa"}}), json({{"name", "Binta"}}), "name"},
        {"ville", "update_city", json({{"city", "Goma"}}), json({{"city", "Bukavu"}}), "city"},
        {"blocage", "set_blocked", json({{"blocked", true}}), json({{"blocked", false}}), "blocked"},
        {"lecture", "mark_read", "{}", "{}", {}},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString conversation = QStringLiteral("C%1").arg(++round);
        // Offline: the first change, the device clock set back an hour,
        // then the second.
        auto first = row(QStringLiteral("%1-a").arg(round), c.kind, c.first, conversation);
        auto second = row(QStringLiteral("%1-b").arg(round), c.kind == "mark_read" ? "mark_unread" : c.kind, c.second,
                          conversation);
        second.createdAt = first.createdAt.value() - kLongAgo;
        second.updatedAt = second.createdAt.value();
        await(store->outboxDao().enqueue(first));
        await(store->outboxDao().enqueue(second));
        remote->calls.clear();

        pass();
        ASSERT_EQ(remote->calls.size(), 2);
        if (c.field.isEmpty()) {
            EXPECT_EQ(remote->calls[0].op, "markRead");
            EXPECT_EQ(remote->calls[1].op, "markUnread");
        } else {
            EXPECT_EQ(remote->calls[0].data.value(c.field), mapOf(c.first).value(c.field));
            EXPECT_EQ(remote->calls[1].data.value(c.field), mapOf(c.second).value(c.field));
        }
        EXPECT_EQ(rowCount(), 0);
    }
}

TEST_F(OutboxDrainTest, BackOffCountsOnTheMonotonicClockWhateverTheDeviceClock)
{
    queue("a", "mark_read", "{}", QStringLiteral("A"));
    queue("b", "mark_unread", "{}", QStringLiteral("B"));
    remote->react = [&](const Call &) {
        return remote->calls.size() <= 2 ? backendFailure("unavailable", "Hors ligne") : accept();
    };
    pass(); // both fail: due again in 2 s
    ASSERT_EQ(remote->calls.size(), 2);
    ASSERT_EQ(attemptsOf("a"), 1);

    // The device clock goes back an hour: the back-off still ends 2 s on.
    wallJump = -kLongAgo;
    skew = 2500;
    pass();
    EXPECT_EQ(remote->sent().mid(2), (QStringList{"markRead:A", "markUnread:B"}));
    EXPECT_EQ(rowCount(), 0);

    // Forward an hour: a row failed a moment ago still waits its 2 s.
    queue("c", "mark_read", "{}", QStringLiteral("C"));
    remote->react = [&](const Call &) { return remote->calls.size() == 5 ? backendFailure("unavailable", "") : accept(); };
    pass();
    ASSERT_EQ(attemptsOf("c"), 1);
    wallJump = kLongAgo;
    skew += 500;
    pass();
    EXPECT_EQ(remote->calls.size(), 5);
    ASSERT_TRUE(drain->wakeUpArmed());
    EXPECT_GT(drain->wakeUpDelayMs(), 1000);
    EXPECT_LE(drain->wakeUpDelayMs(), 1500);
    skew += 2000;
    pass();
    EXPECT_EQ(remote->sent().mid(5), QStringList{"markRead:C"});
}

TEST_F(OutboxDrainTest, ABackOffStartedBeforeARestartWaitsAtMostItsDelayWhenTheClockWasSetBack)
{
    queue("a", "mark_read", "{}", QStringLiteral("A"));
    setTries("a", 3, 0); // failed just now, in an earlier session: 8 s to wait
    wallJump = -kLongAgo;
    restartDrain();

    pass();
    EXPECT_TRUE(remote->calls.isEmpty());
    ASSERT_TRUE(drain->wakeUpArmed());
    EXPECT_GT(drain->wakeUpDelayMs(), 7000);
    EXPECT_LE(drain->wakeUpDelayMs(), 8000);

    skew = 8500;
    pass();
    EXPECT_EQ(remote->sent(), QStringList{"markRead:A"});
}

// ---------------------------------------------------------------------------
// The choice sees every due row

TEST_F(OutboxDrainTest, ADueRowIsSentWhateverTheNumberOfRowsThatWaitBeforeIt)
{
    // Money pieces in back-off (never given up on a network failure), and a
    // conversation held by its first row with many rows behind it.
    for (int i = 0; i < 70; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        queue(id, "register_payment", paymentJson(id));
        setTries(id, 3, 0);
    }
    queue("head", "mark_read", "{}", QStringLiteral("A"));
    setTries("head", 1, 0);
    for (int i = 0; i < 60; ++i)
        queue(QStringLiteral("a%1").arg(i), "mark_unread", "{}", QStringLiteral("A"));
    queue("free", "mark_read", "{}", QStringLiteral("B"));

    pass();
    EXPECT_EQ(remote->sent(), QStringList{"markRead:B"});
    EXPECT_TRUE(gone("free"));
    // The wake-up follows the earliest of them all: the conversation's head.
    ASSERT_TRUE(drain->wakeUpArmed());
    EXPECT_GT(drain->wakeUpDelayMs(), 1000);
    EXPECT_LE(drain->wakeUpDelayMs(), 2000);
}

// ---------------------------------------------------------------------------
// What is sent is what was claimed

TEST_F(OutboxDrainTest, ABatchSendsTheSalesAsClaimedAndACorrectionAfterTheClaimIsRefused)
{
    for (const char *s : {"s1", "s2", "s3"})
        queue(s, "register_operation", saleJson(s, {QString::fromLatin1(s)}));
    // The correction is asked while the cycle reads the clock and reaches
    // the store just behind the cycle's step.
    std::optional<QCoro::Task<void>> correction;
    onNow = [&] {
        QMetaObject::invokeMethod(
            qApp, [&] { correction.emplace(store->outboxDao().corrigerMontantEncaisse(kTenant, "s3", 7)); },
            Qt::QueuedConnection);
    };
    pass();
    ASSERT_EQ(remote->calls.size(), 1);
    ASSERT_TRUE(correction);
    const QString stored = mapOf(rowOf("s3").value("payload_json").toString()).value("paid").toString();
    const QString sent = remote->calls[0].lot.value(2).value("paid").toString();
    bool refused = false;
    try {
        await(std::move(*correction));
    } catch (const db::DatabaseException &e) {
        refused = e.error().code == "in-flight";
    }
    // Either the server got the corrected amount, or the correction was
    // refused: never a correction taken and then lost with its row.
    EXPECT_TRUE(refused || sent == "7") << sent.toStdString();
    EXPECT_TRUE(refused);
    EXPECT_EQ(sent, "10");
    EXPECT_TRUE(stored.isEmpty() || stored == sent);
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(OutboxDrainTest, ACorrectionMadeBeforeTheClaimLeavesWithTheSale)
{
    queue("s1", "register_operation", saleJson("s1", {"P1"}));
    onNow = [&] { await(store->outboxDao().corrigerMontantEncaisse(kTenant, "s1", 7)); };
    pass();
    ASSERT_EQ(remote->calls.size(), 1);
    EXPECT_EQ(remote->calls[0].data.value("paid").toDouble(), 7);
    EXPECT_EQ(remote->calls[0].data.value("due").toDouble(), 7);
}

// ---------------------------------------------------------------------------
// Money pieces that depend on each other

TEST_F(OutboxDrainTest, APaymentWaitsForItsQueuedSaleAndASettlementForTheSalesOfItsCustomer)
{
    const QString sale = json({{"kind", "invoice"}, {"delivered", true}, {"devise", "USD"}, {"paid", 0},
                               {"due", 30}, {"iu", "v1"}, {"conversationId", "C1"}, {"lines", linesOf({"P1"})}});
    queue("v1", "register_operation", sale);
    setTries("v1", 1, 0); // in back-off: due in 2 s
    queue("pay", "register_payment",
          json({{"operationId", "file:v1"}, {"amount", 5}, {"devise", "USD"}, {"payId", "pay-1"}}));
    queue("settle", "settle_debt", json({{"conversationId", "C1"}, {"amount", 4}, {"settleId", "set-1"}}));
    queue("other", "register_payment", paymentJson("pay-2")); // an invoice the server has
    queue("otherSettle", "settle_debt", json({{"conversationId", "C2"}, {"amount", 4}, {"settleId", "set-2"}}));

    pass();
    EXPECT_EQ(remote->sent(), (QStringList{"versement:pay-2", "reglement:set-2"}));
    EXPECT_EQ(statusOf("pay"), "pending");
    EXPECT_EQ(attemptsOf("pay"), 0);

    skew = 2500;
    pass();
    EXPECT_EQ(remote->sent().mid(2), (QStringList{"vente:v1", "versement:pay-1", "reglement:set-1"}));
    EXPECT_EQ(rowCount(), 0);

    const QList<OutboxRow> rows{outboxRow("v", "register_operation", sale),
                                outboxRow("p", "register_payment", json({{"operationId", "file:v"}})),
                                outboxRow("q", "register_payment", json({{"operationId", "file:autre"}})),
                                outboxRow("s", "settle_debt", json({{"conversationId", "C1"}}))};
    EXPECT_EQ(OutboxDrain::piecesRetenuesParLeursVentes(rows), (QSet<QString>{"p", "s"}));
}

TEST_F(OutboxDrainTest, AlreadyExistsForThePiecesOwnKeyMeansTheServerHasIt)
{
    queue("pay", "register_payment", paymentJson("pay-1"));
    queue("punch", "pointer_presence", json({{"atMs", 5}})); // no key of its own
    for (const char *s : {"s1", "s2", "s3"})
        queue(s, "register_operation", saleJson(s, {QString::fromLatin1(s)}));
    remote->react = [&](const Call &call) {
        if (call.op == "registerOperationsLotRaw")
            return accept();
        return refuse("already-exists", "Déjà enregistré");
    };
    remote->verdicts = [](const QList<QVariantMap> &sales) {
        QList<VerdictLot> out;
        for (const QVariantMap &sale : sales) {
            const QString iu = sale.value("iu").toString();
            out.append(iu == "s2" ? VerdictLot{iu, false, "already-exists : Vente déjà enregistrée"}
                                  : VerdictLot{iu, true, {}});
        }
        return std::optional<QList<VerdictLot>>(out);
    };
    pass();
    EXPECT_TRUE(gone("pay"));
    EXPECT_TRUE(logs.contains("[OUTBOX] register_payment pay déjà enregistrée sur le serveur"));
    EXPECT_EQ(statusOf("punch"), "failed");
    EXPECT_TRUE(gone("s2"));
    EXPECT_TRUE(logs.contains("[OUTBOX] lot de 3 : 3 écrite(s), 0 à reprendre"));
    EXPECT_EQ(rowCount(), 1);
}

TEST(OutboxDrainRules, ATextThroughTheRelayWaitsLongerThanTheRelayItself)
{
    OutboxDrainSettings settings;
    RelaisTimings relais;
    const auto limite = [&](const char *kind, bool relaisActif) {
        OutboxRow row;
        row.kind = kind;
        return OutboxDrain::delaiEnvoi(row, relaisActif, relais.envoiDelaiMs, settings);
    };
    EXPECT_EQ(limite("send_text", false), 8000);
    EXPECT_GT(limite("send_text", true), relais.envoiDelaiMs);
    EXPECT_EQ(limite("mark_read", true), 8000);
    EXPECT_EQ(limite("register_payment", true), 90000);
}

TEST_F(OutboxDrainTest, GivenUpConversationChangesLeftByEarlierVersionsAreRemoved)
{
    queue("stage", "set_stage", json({{"stage", "won"}}), QStringLiteral("A"));
    queue("text", "send_text", json({{"text", "Bonjour"}, {"clientAt", kClientAt}}), QStringLiteral("A"),
          QStringLiteral("msg-1"));
    queue("ticket", "ticket_creer", json({{"tu", "tu1"}}));
    for (const char *id : {"stage", "text", "ticket"})
        setTries(id, 8, kLongAgo, "failed", "unavailable : Réseau coupé");
    pass();
    EXPECT_TRUE(gone("stage"));
    EXPECT_EQ(statusOf("text"), "failed");   // its message shows it, with a resend
    EXPECT_EQ(statusOf("ticket"), "failed"); // the refused pieces show it
    EXPECT_TRUE(logs.contains("[OUTBOX] 1 modification(s) de conversation abandonnée(s) retirée(s)"));
    EXPECT_TRUE(remote->calls.isEmpty());
}

TEST_F(OutboxDrainTest, RowsQueuedInAStoreOfTheEarlierVersionDrainOnceInTheOrderTheyWereQueued)
{
    // A store as the earlier version left it: no index of the queue order,
    // version 10, rows queued while the clock went back, one left claimed by
    // a crash after its send, one refused.
    drain->dispose();
    EXPECT_EQ(rowCount(), 0); // the file as this version makes it
    await(store->close());
    store.reset();
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &raw), SQLITE_OK);
        const QString insert = QStringLiteral(
            "INSERT INTO outbox (local_id, tenant_id, kind, conversation_id, payload_json, status, attempts, "
            "created_at, updated_at, optimistic_message_id) VALUES ('%1', 't1', '%2', %3, '%4', '%5', %6, %7, %7, %8)");
        const QStringList statements{
            "DROP INDEX idx_outbox_file",
            insert.arg("won", "set_stage", "'A'", R"({"stage":"won"})", "pending", "0", "5000", "NULL"),
            insert.arg("sale", "register_operation", "NULL", saleJson("sale"), "in_flight", "0", "4000", "NULL"),
            insert.arg("lost", "set_stage", "'A'", R"({"stage":"lost"})", "pending", "0", "3000", "NULL"),
            insert.arg("refused", "ticket_creer", "NULL", R"({"tu":"tu1"})", "failed", "1", "2000", "NULL"),
            insert.arg("text", "send_text", "'A'", R"({"text":"Bonjour","clientAt":1000})", "pending", "0", "1000",
                       "'msg-1'"),
            "PRAGMA user_version = 10",
        };
        for (const QString &sql : statements)
            ASSERT_EQ(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << qPrintable(sql);
        sqlite3_close(raw);
    }
    store = std::make_unique<db::AppDatabase>(path());
    EXPECT_EQ(scalar("PRAGMA user_version").toInt(), db::AppDatabase::schemaVersion);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_outbox_file'").toInt(), 1);

    drain = makeDrain(*store);
    pass();
    ASSERT_EQ(remote->sent(), (QStringList{"setStage:A", "vente:sale", "setStage:A", "message:msg-1"}));
    EXPECT_EQ(remote->calls[0].data.value("stage").toString(), "won");
    EXPECT_EQ(remote->calls[2].data.value("stage").toString(), "lost");
    EXPECT_EQ(remote->kept.count("vente:sale"), 1);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(statusOf("refused"), "failed");
}

} // namespace
} // namespace kovra
