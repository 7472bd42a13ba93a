#include "core/data/data_fixture.h"
#include "data/resilient_reads.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using backend::BackendException;
using backend::DocumentSnapshot;
using backend::Map;
using backend::NetworkLink;
using backend::QuerySnapshot;
using backend::RuleRequest;
using backend::Timestamp;
using backend::Value;
using test::await;

class ResilientReadsTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        // The refresh keys follow a clock the test moves.
        resilientTimings().nowMs = [this] { return now; };
        resilientTimings().resubscriptionWait = [](qint64) { return 1; };
        // Every list query the server answers, with its limit (-1: none).
        backend_->documentServer().setRuleHook([this](const RuleRequest &r) -> std::optional<bool> {
            if (r.operation == RuleRequest::Operation::List && r.query) {
                QMutexLocker lock(&mutex);
                serverQueries.append(r.query->limit.value_or(-1));
            }
            return std::nullopt;
        });
    }

    QList<qint64> takeServerQueries()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(serverQueries, {});
    }

    backend::CollectionReference items() { return db().collection(QStringLiteral("tenants/t1/items")); }
    backend::DocumentRef item(const QString &id) { return items().doc(id); }
    void serverItem(const QString &id, qint64 v) { serverSet("tenants/t1/items/" + id, Map{{"v", Value(v)}}); }

    static QList<qint64> values(const QuerySnapshot &s)
    {
        QList<qint64> out;
        for (const DocumentSnapshot &d : s.docs())
            out.append(d.get("v").toInt());
        return out;
    }

    void offlineFlag() { NetworkService::instance().setEnLigne(false); }

    qint64 now = 1'700'000'000'000;
    QMutex mutex;
    QList<qint64> serverQueries;
};

// ---------------------------------------------------------------------------
// safeGet / safeGetDoc

TEST_F(ResilientReadsTest, SafeGetReadsTheServerWhenOnline)
{
    serverItem("a", 1);
    const QuerySnapshot s = await(safeGet(items()));
    EXPECT_EQ(values(s), (QList<qint64>{1}));
    EXPECT_FALSE(s.metadata().fromCache);
}

TEST_F(ResilientReadsTest, SafeGetOfflineServesTheCacheWithoutWaitingForTheServer)
{
    serverItem("a", 1);
    await(safeGet(items()));
    serverItem("b", 2);
    link().setState(NetworkLink::State::Frozen); // a server read would hang
    offlineFlag();
    QElapsedTimer clock;
    clock.start();
    const QuerySnapshot s = await(safeGet(items()));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(values(s), (QList<qint64>{1}));
    EXPECT_TRUE(s.metadata().fromCache);
    EXPECT_TRUE(takeServerQueries().size() == 1); // only the first, online read
}

TEST_F(ResilientReadsTest, SafeGetFallsBackToTheCacheAtTheServerTimeLimit)
{
    resilientTimings().serverReadLimitMs = 100;
    serverItem("a", 1);
    await(safeGet(items()));
    link().setState(NetworkLink::State::Frozen);
    QElapsedTimer clock;
    clock.start();
    const QuerySnapshot s = await(safeGet(items()));
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(values(s), (QList<qint64>{1}));
    EXPECT_TRUE(s.metadata().fromCache);
}

TEST_F(ResilientReadsTest, SafeGetDocFallsBackToTheServerWhenTheCacheHasNothingOffline)
{
    serverItem("a", 1);
    offlineFlag(); // judged offline, but the link works: the cache miss goes on to the server
    const DocumentSnapshot d = await(safeGetDoc(item("a")));
    EXPECT_TRUE(d.exists());
    EXPECT_EQ(d.get("v").toInt(), 1);
}

TEST_F(ResilientReadsTest, SafeGetDocReportsOnlyAFailedCacheRead)
{
    resilientTimings().serverReadLimitMs = 100;
    serverItem("a", 1);
    link().setState(NetworkLink::State::Frozen);
    try {
        await(safeGetDoc(item("a")));
        ADD_FAILURE() << "a document in neither the server's answer nor the cache";
    } catch (const BackendException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
    }
}

// ---------------------------------------------------------------------------
// cacheDabord

TEST_F(ResilientReadsTest, CacheDabordWithAnEmptyCacheReadsThroughSafeGet)
{
    serverItem("a", 1);
    const QuerySnapshot s = await(cacheDabord(items(), "items"));
    EXPECT_EQ(values(s), (QList<qint64>{1}));
    EXPECT_FALSE(s.metadata().fromCache);
}

TEST_F(ResilientReadsTest, CacheDabordWithoutKeyNeverAsksTheServer)
{
    serverItem("a", 1);
    await(safeGet(items()));
    takeServerQueries();
    serverItem("a", 2);
    for (int i = 0; i < 2; ++i) {
        now += 120'000;
        EXPECT_EQ(values(await(cacheDabord(items()))), (QList<qint64>{1}));
    }
    EXPECT_TRUE(takeServerQueries().isEmpty());
}

TEST_F(ResilientReadsTest, CacheDabordRefreshesAKeyAtMostOnceAMinute)
{
    serverItem("a", 1);
    await(safeGet(items()));
    takeServerQueries();

    serverItem("a", 2);
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{2}));
    EXPECT_EQ(takeServerQueries().size(), 1);

    serverItem("a", 3);
    now += 59'999;
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{2}));
    EXPECT_TRUE(takeServerQueries().isEmpty());
    // Another key is refreshed on its own.
    EXPECT_EQ(values(await(cacheDabord(items(), "items-bis"))), (QList<qint64>{3}));
    serverItem("a", 4);
    now += 1;
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{4}));
}

TEST_F(ResilientReadsTest, CacheDabordDoesNotRefreshWhileOffline)
{
    serverItem("a", 1);
    await(safeGet(items()));
    serverItem("a", 2);
    offlineFlag();
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{1}));
    NetworkService::instance().setEnLigne(true);
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{2}));
}

TEST_F(ResilientReadsTest, AFailedRefreshLetsTheNextReadTryAgainAtOnce)
{
    serverItem("a", 1);
    await(safeGet(items()));
    serverItem("a", 2);
    link().setState(NetworkLink::State::Offline); // the server read fails at once
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{1}));
    link().setState(NetworkLink::State::Online);
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{2}));
}

TEST_F(ResilientReadsTest, ASlowRefreshServesTheCacheAndALateFailureFreesTheKey)
{
    resilientTimings().refreshGraceMs = 60;
    serverItem("a", 1);
    await(safeGet(items()));
    serverItem("a", 2);
    link().setState(NetworkLink::State::Frozen);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{1}));
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_LT(clock.elapsed(), 3000);

    link().setState(NetworkLink::State::Offline); // the held read now fails
    test::pumpEvents(20);
    link().setState(NetworkLink::State::Online);
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{2}));
}

TEST_F(ResilientReadsTest, ASlowRefreshThatSucceedsLaterKeepsItsMinute)
{
    resilientTimings().refreshGraceMs = 60;
    serverItem("a", 1);
    await(safeGet(items()));
    serverItem("a", 2);
    link().setState(NetworkLink::State::Frozen);
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{1}));
    link().setState(NetworkLink::State::Online); // the held read completes and fills the cache
    test::pumpEvents(50);
    takeServerQueries();
    EXPECT_EQ(values(await(cacheDabord(items(), "items"))), (QList<qint64>{2}));
    EXPECT_TRUE(takeServerQueries().isEmpty());
}

TEST_F(ResilientReadsTest, CacheDabordDocUsesThePathAsItsKey)
{
    serverItem("a", 1);
    // Not in the cache: read through safeGetDoc.
    EXPECT_EQ(await(cacheDabordDoc(item("a"))).get("v").toInt(), 1);
    serverItem("a", 2);
    // Its first cache-first read refreshes the path's key...
    EXPECT_EQ(await(cacheDabordDoc(item("a"))).get("v").toInt(), 2);
    serverItem("a", 3);
    // ...then not again within the minute, whatever the caller.
    EXPECT_EQ(await(cacheDabordDoc(item("a"))).get("v").toInt(), 2);
    EXPECT_EQ(values(await(cacheDabord(items(), "tenants/t1/items/a"))), (QList<qint64>{2}));
    now += 60'000;
    EXPECT_EQ(await(cacheDabordDoc(item("a"))).get("v").toInt(), 3);
}

// ---------------------------------------------------------------------------
// Counts

TEST_F(ResilientReadsTest, CountsFromTheServerWithinTheLimit)
{
    for (int i = 0; i < 3; ++i)
        serverItem(QString::number(i), i);
    EXPECT_EQ(await(safeCount(items())), 3);
    EXPECT_EQ(await(compterAuServeur(items())), std::optional<qint64>(3));

    resilientTimings().serverReadLimitMs = 100;
    link().setState(NetworkLink::State::Frozen);
    try {
        await(safeCount(items()));
        ADD_FAILURE();
    } catch (const BackendException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("deadline-exceeded"));
    }
    EXPECT_EQ(await(compterAuServeur(items())), std::nullopt);

    link().setState(NetworkLink::State::Offline);
    try {
        await(safeCount(items()));
        ADD_FAILURE();
    } catch (const BackendException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
    }
    EXPECT_EQ(await(compterAuServeur(items())), std::nullopt);
}

// ---------------------------------------------------------------------------
// Paged reads

class PagedReadTest : public ResilientReadsTest
{
protected:
    void SetUp() override
    {
        ResilientReadsTest::SetUp();
        QList<backend::WriteOp> ops;
        for (int i = 0; i < 1200; ++i)
            ops.append(backend::WriteOp::set(
                backend::ResourcePath::parse(QStringLiteral("tenants/t1/items/d%1").arg(i, 4, 10, QLatin1Char('0')))
                    .take(),
                Map{{"n", Value(qint64(i))}}));
        await(backend_->documentServer().adminCommit(ops));
    }
    backend::Query ordered() { return items().orderBy("n"); }
};

struct PagedCase
{
    int page;
    int plafond;
    QList<qint64> reads; // the limit of each query the server answered
    int documents;
    bool tronquee;
};

TEST_F(PagedReadTest, ReadsPageByPageUpToTheCeiling)
{
    const PagedCase cases[] = {
        {500, 0, {500, 500, 500}, 1200, false}, // pages of 500, 500 and 200 documents
        {500, 1000, {500, 500, 1}, 1000, true},
        {500, 1200, {500, 500, 200, 1}, 1200, false},
        {400, 0, {400, 400, 400, 400}, 1200, false},
        {1000, 1100, {1000, 100, 1}, 1100, true},
        {500, 300, {300, 1}, 300, true},
        {0, 0, {}, 0, true},
    };
    for (const PagedCase &c : cases) {
        takeServerQueries();
        const LectureComplete lecture = await(lireToutParPages(ordered(), c.page, c.plafond));
        const QString what = QStringLiteral("page %1, plafond %2").arg(c.page).arg(c.plafond);
        EXPECT_EQ(takeServerQueries(), c.reads) << what.toStdString();
        ASSERT_EQ(lecture.documents.size(), c.documents) << what.toStdString();
        EXPECT_EQ(lecture.tronquee, c.tronquee) << what.toStdString();
        for (int i = 0; i < lecture.documents.size(); ++i)
            ASSERT_EQ(lecture.documents[i].get("n").toInt(), i) << what.toStdString();
    }
}

TEST_F(PagedReadTest, DefaultsReadEverythingAndOfflinePagesComeFromTheCache)
{
    const LectureComplete online = await(lireToutParPages(ordered()));
    EXPECT_EQ(online.documents.size(), 1200);
    EXPECT_FALSE(online.tronquee);

    offlineFlag();
    link().setState(NetworkLink::State::Offline);
    takeServerQueries();
    const LectureComplete offline = await(lireToutParPages(ordered(), 500, 1000));
    EXPECT_TRUE(takeServerQueries().isEmpty());
    ASSERT_EQ(offline.documents.size(), 1000);
    EXPECT_TRUE(offline.tronquee);
    EXPECT_TRUE(offline.documents.last().metadata().fromCache);
    EXPECT_EQ(offline.documents.last().get("n").toInt(), 999);
}

// ---------------------------------------------------------------------------
// ecritureLocale

TEST_F(ResilientReadsTest, EcritureLocaleOfflineReturnsAtOnceAndTheWriteStandsLocally)
{
    resilientTimings().writeLimitMs = 5000;
    link().setState(NetworkLink::State::Frozen); // the server would never acknowledge
    offlineFlag();
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<void> write = item("p1").set(Map{{"v", Value(qint64(9))}});
    await(ecritureLocale(std::move(write), "achat p1"));
    EXPECT_LT(clock.elapsed(), 1000);
    const DocumentSnapshot local = await(item("p1").get(backend::Source::Cache));
    EXPECT_EQ(local.get("v").toInt(), 9);
    EXPECT_TRUE(local.metadata().hasPendingWrites);

    // It goes up when the link returns.
    link().setState(NetworkLink::State::Online);
    ASSERT_TRUE(test::waitUntil([&] {
        auto doc = await(backend_->documentServer().adminGet(backend::ResourcePath::parse("tenants/t1/items/p1").take()));
        return doc.has_value();
    }));
}

TEST_F(ResilientReadsTest, EcritureLocaleOnlineStopsWaitingAtTheLimit)
{
    test::LogRecorder logs;
    resilientTimings().writeLimitMs = 100;
    link().setState(NetworkLink::State::Frozen);
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<void> write = item("p2").set(Map{{"v", Value(qint64(1))}});
    await(ecritureLocale(std::move(write), "achat p2"));
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(logs.withPrefix("[ÉCRITURE LOCALE]"),
              QStringList{"[ÉCRITURE LOCALE] achat p2 : pas d'accord du serveur en 0.1 s — acquise localement, "
                          "elle remontera"});
}

TEST_F(ResilientReadsTest, EcritureLocaleLogsTheDefaultLimitInSeconds)
{
    EXPECT_EQ(ResilientTimings{}.writeLimitMs, 10000);
    test::LogRecorder logs;
    resilientTimings().writeLimitMs = 10000;
    link().setState(NetworkLink::State::Online);
    QCoro::Task<void> write = item("p3").set(Map{{"v", Value(qint64(1))}});
    await(ecritureLocale(std::move(write), "achat p3")); // acknowledged: nothing to log
    EXPECT_TRUE(logs.withPrefix("[ÉCRITURE LOCALE]").isEmpty());
    EXPECT_TRUE(await(backend_->documentServer().adminGet(
                          backend::ResourcePath::parse("tenants/t1/items/p3").take()))
                    .has_value());
}

TEST_F(ResilientReadsTest, EcritureLocaleRefusedOnlineReachesTheCallerAndTheLog)
{
    test::LogRecorder logs;
    QCoro::Task<void> write = db().doc("tenants/t2/items/x").set(Map{{"v", Value(qint64(1))}});
    try {
        await(ecritureLocale(std::move(write), "achat x"));
        ADD_FAILURE() << "a write to another workspace";
    } catch (const BackendException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
    }
    const QStringList lines = logs.withPrefix("[ÉCRITURE LOCALE] achat x refusée : ");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("permission-denied"));
}

TEST_F(ResilientReadsTest, EcritureLocaleRefusedLaterIsStillLogged)
{
    test::LogRecorder logs;
    offlineFlag();
    link().setState(NetworkLink::State::Offline);
    QCoro::Task<void> write = db().doc("tenants/t2/items/y").set(Map{{"v", Value(qint64(1))}});
    await(ecritureLocale(std::move(write), "achat y"));
    EXPECT_TRUE(logs.withPrefix("[ÉCRITURE LOCALE]").isEmpty());
    link().setState(NetworkLink::State::Online);
    EXPECT_TRUE(test::waitUntil([&] { return !logs.withPrefix("[ÉCRITURE LOCALE] achat y refusée : ").isEmpty(); }));
}

// ---------------------------------------------------------------------------
// Live snapshots

TEST_F(ResilientReadsTest, SafeSnapshotsFollowAQueryAndReplayToLateListeners)
{
    serverItem("a", 1);
    auto stream = safeSnapshots(items().orderBy("v"));
    QList<QList<qint64>> seen;
    Subscription sub = stream.listen([&](const QuerySnapshot &s) {
        if (!s.metadata().fromCache)
            seen.append(values(s));
    });
    ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen.last(), (QList<qint64>{1}));
    serverItem("b", 2);
    ASSERT_TRUE(test::waitUntil([&] { return seen.last() == QList<qint64>{1, 2}; }));

    QList<QList<qint64>> late;
    Subscription lateSub = stream.listen([&](const QuerySnapshot &s) { late.append(values(s)); });
    ASSERT_TRUE(test::waitUntil([&] { return !late.isEmpty(); }));
    EXPECT_EQ(late.first(), (QList<qint64>{1, 2}));
}

TEST_F(ResilientReadsTest, DocumentSnapshotsPassMetadataChangesOnlyWhenAsked)
{
    int withMeta = 0;
    int without = 0;
    Subscription a = safeSnapshots(item("m"), true).listen([&](const DocumentSnapshot &) { ++withMeta; });
    Subscription b = safeSnapshots(item("m")).listen([&](const DocumentSnapshot &) { ++without; });
    ASSERT_TRUE(test::waitUntil([&] { return withMeta >= 1 && without >= 1; }));
    link().setState(NetworkLink::State::Frozen);
    QCoro::Task<void> write = item("m").set(Map{{"v", Value(qint64(1))}});
    ASSERT_TRUE(test::waitUntil([&] { return withMeta >= 2 && without >= 2; }));
    const int withBefore = withMeta;
    const int withoutBefore = without;
    link().setState(NetworkLink::State::Online); // the acknowledgement changes only the metadata
    await(std::move(write));
    ASSERT_TRUE(test::waitUntil([&] { return withMeta > withBefore; }));
    test::pumpEvents(50);
    EXPECT_EQ(without, withoutBefore);
}

class RefusedAtFirstTest : public ResilientReadsTest
{
protected:
    bool withTenantClaim() const override { return false; }
};

TEST_F(RefusedAtFirstTest, ARefusalRenewsTheTokenAndTheListenerGetsTheDocument)
{
    serverSet("tenants/t1", Map{{"nom", Value("Boutique")}});
    test::LogRecorder logs;
    int renewals = 0;
    // What the sign-in controller does: the claims are set by then, a fresh token carries them.
    setSurRefusServeur([this, &renewals]() -> QCoro::Task<void> {
        ++renewals;
        EXPECT_TRUE(backend_->authServer().setCustomClaims(uid_, tenantClaims()).ok());
        co_await backend_->auth().getIdToken(true);
    });
    QList<QString> noms;
    QList<backend::BackendError> errors;
    Subscription sub = safeSnapshots(db().doc("tenants/t1"))
                           .listen([&](const DocumentSnapshot &d) { noms.append(d.get("nom").toString()); },
                                   [&](const backend::BackendError &e) { errors.append(e); });
    ASSERT_TRUE(test::waitUntil([&] { return noms.contains("Boutique"); }));
    EXPECT_EQ(renewals, 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(logs.contains("[FLUX] refus initial (session en cours de restauration) — jeton neuf demandé, "
                              "nouvelle tentative"));
}

// ---------------------------------------------------------------------------
// jsonEncodeSafe

TEST(JsonEncodeSafe, TimestampsBecomeMillisecondsAndOtherValuesTheirText)
{
    const QVariantMap map{
        {"ts", QVariant::fromValue(Timestamp{1, 500'000'000})},
        {"tsTronque", QVariant::fromValue(Timestamp{2, 999'999})},
        {"date", QDateTime::fromMSecsSinceEpoch(1234, QTimeZone::utc())},
        {"valeur", QVariant::fromValue(Value(Timestamp{3, 0}))},
        {"url", QUrl("https://kovra.test/a")},
        {"texte", "é"},
        {"n", 3},
        {"x", 1.25},
        {"b", true},
        {"nul", QVariant()},
        {"liste", QVariantList{QVariant::fromValue(Timestamp{0, 7'000'000}), "a"}},
        {"objet", QVariantMap{{"quand", QVariant::fromValue(Timestamp{-1, 0})}}},
    };
    const QJsonObject o = QJsonDocument::fromJson(jsonEncodeSafe(map).toUtf8()).object();
    EXPECT_EQ(o.value("ts").toInteger(), 1500);
    EXPECT_EQ(o.value("tsTronque").toInteger(), 2000);
    EXPECT_EQ(o.value("date").toInteger(), 1234);
    EXPECT_EQ(o.value("valeur").toInteger(), 3000);
    EXPECT_EQ(o.value("url").toString(), QStringLiteral("https://kovra.test/a"));
    EXPECT_EQ(o.value("texte").toString(), QStringLiteral("é"));
    EXPECT_EQ(o.value("n").toInteger(), 3);
    EXPECT_EQ(o.value("x").toDouble(), 1.25);
    EXPECT_TRUE(o.value("b").toBool());
    EXPECT_TRUE(o.value("nul").isNull());
    EXPECT_EQ(o.value("liste").toArray().at(0).toInteger(), 7);
    EXPECT_EQ(o.value("liste").toArray().at(1).toString(), QStringLiteral("a"));
    EXPECT_EQ(o.value("objet").toObject().value("quand").toInteger(), -1000);
}

TEST(JsonEncodeSafe, DocumentFieldsToo)
{
    const Map fields{{"creeLe", Value(Timestamp{1, 500'000'000})},
                     {"lignes", Value(backend::Array{Value(qint64(2)), Value("x")})},
                     {"ref", Value::reference("tenants/t1/items/a")}};
    const QJsonObject o = QJsonDocument::fromJson(jsonEncodeSafe(fields).toUtf8()).object();
    EXPECT_EQ(o.value("creeLe").toInteger(), 1500);
    EXPECT_EQ(o.value("lignes").toArray(), (QJsonArray{2, "x"}));
    EXPECT_TRUE(o.value("ref").isString());
    EXPECT_TRUE(o.value("ref").toString().contains("tenants/t1/items/a"));
}

} // namespace
} // namespace kovra
