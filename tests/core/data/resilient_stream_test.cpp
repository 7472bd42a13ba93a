#include "core/data/data_fixture.h"
#include "data/resilient_stream.h"

#include <QCoroSignal>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using backend::BackendError;
using backend::BackendException;
using backend::firestoreError;

// A source whose values and errors the test pushes by hand; it counts its
// openings and knows whether its current subscription is still active.
struct ScriptedSource
{
    int opens = 0;
    int cancels = 0;
    bool active = false;
    std::optional<BackendError> throwOnOpen;
    std::function<void(const int &)> next;
    StreamErrorCallback error;

    ResilientStream<int>::Opener opener()
    {
        return [this](std::function<void(const int &)> onNext, StreamErrorCallback onError) {
            ++opens;
            if (throwOnOpen) {
                const BackendError e = *throwOnOpen;
                throwOnOpen.reset();
                throw BackendException(e);
            }
            next = std::move(onNext);
            error = std::move(onError);
            active = true;
            return Subscription([this] {
                active = false;
                ++cancels;
            });
        };
    }
    void push(int v)
    {
        ASSERT_TRUE(active);
        next(v);
    }
    void fail(const BackendError &e)
    {
        ASSERT_TRUE(active);
        error(e);
    }
};

struct Probe
{
    QList<int> values;
    QList<BackendError> errors;
    Subscription sub;

    void listen(const ResilientStream<int> &stream)
    {
        sub = stream.listen([this](const int &v) { values.append(v); },
                            [this](const BackendError &e) { errors.append(e); });
    }
};

BackendError unavailable() { return firestoreError("unavailable", "Le serveur est injoignable (hors ligne)."); }
BackendError refus() { return firestoreError("permission-denied", "Accès refusé à tenants/t1"); }
BackendError quota() { return firestoreError("resource-exhausted", "Quota exceeded."); }

class ResilientStreamTest : public test::DataLayerTest
{
protected:
    void SetUp() override
    {
        DataLayerTest::SetUp();
        // Every resubscription delay is recorded, and waited for 1 ms only.
        resilientTimings().resubscriptionWait = [this](qint64 delay) {
            delays.append(delay);
            return waitMs;
        };
        stream = resilientStream<int>(source.opener());
    }

    // Fails the open source and waits for the stream to open it again.
    void failAndReopen(const BackendError &e)
    {
        const int before = source.opens;
        source.fail(e);
        ASSERT_TRUE(test::waitUntil([&] { return source.opens > before; }, 2000));
    }

    ScriptedSource source;
    ResilientStream<int> stream;
    QList<qint64> delays;
    int waitMs = 1;
};

TEST_F(ResilientStreamTest, OneSourceForAllListenersOpenedWithTheFirst)
{
    EXPECT_EQ(source.opens, 0);
    Probe a, b;
    a.listen(stream);
    EXPECT_EQ(source.opens, 1);
    b.listen(stream);
    EXPECT_EQ(source.opens, 1);
    source.push(1);
    source.push(2);
    EXPECT_EQ(a.values, (QList<int>{1, 2}));
    EXPECT_EQ(b.values, (QList<int>{1, 2}));
    a.sub.cancel();
    EXPECT_TRUE(source.active);
    source.push(3);
    EXPECT_EQ(a.values, (QList<int>{1, 2}));
    EXPECT_EQ(b.values, (QList<int>{1, 2, 3}));
}

TEST_F(ResilientStreamTest, ALateListenerGetsTheLastValueFirst)
{
    Probe first, late;
    first.listen(stream);
    source.push(1);
    source.push(2);
    late.listen(stream);
    test::pumpEvents(20);
    EXPECT_EQ(late.values, (QList<int>{2}));
    source.push(3);
    EXPECT_EQ(late.values, (QList<int>{2, 3}));
    EXPECT_EQ(first.values, (QList<int>{1, 2, 3}));
    EXPECT_EQ(source.opens, 1);
}

TEST_F(ResilientStreamTest, TheLastValueComesBeforeANewValueThatArrivesFirst)
{
    Probe first, late;
    first.listen(stream);
    source.push(1);
    late.listen(stream);
    source.push(2); // before the event loop ran the replay
    test::pumpEvents(20);
    EXPECT_EQ(late.values, (QList<int>{1, 2}));
}

TEST_F(ResilientStreamTest, TheLastListenerLeavingClosesTheSourceAndKeepsTheValue)
{
    Probe a;
    a.listen(stream);
    source.push(5);
    a.sub.cancel();
    EXPECT_FALSE(source.active);
    EXPECT_FALSE(stream.sourceOpen());

    Probe b;
    b.listen(stream);
    EXPECT_EQ(source.opens, 2);
    test::pumpEvents(20);
    EXPECT_EQ(b.values, (QList<int>{5}));
}

TEST_F(ResilientStreamTest, TwoFailuresStaySilentTheThirdReachesListenersAndValuesFollow)
{
    test::LogRecorder logs;
    Probe p;
    p.listen(stream);
    failAndReopen(unavailable());
    failAndReopen(unavailable());
    EXPECT_TRUE(p.errors.isEmpty());
    failAndReopen(unavailable());
    ASSERT_EQ(p.errors.size(), 1);
    EXPECT_EQ(p.errors.first().code, QStringLiteral("unavailable"));
    EXPECT_EQ(stream.failureCount(), 3);

    source.push(7);
    EXPECT_EQ(p.values, (QList<int>{7}));
    EXPECT_EQ(stream.failureCount(), 0);
    // The count starts again after a value: the next failure is silent.
    failAndReopen(unavailable());
    EXPECT_EQ(p.errors.size(), 1);

    const QString text = unavailable().toString();
    const QStringList flux = logs.withPrefix("[FLUX]");
    EXPECT_EQ(flux, (QStringList{"[FLUX] échec 1 : " + text, "[FLUX] échec 2 : " + text,
                                 "[FLUX] échec 3 : " + text, "[FLUX] échec 1 : " + text}));
}

TEST_F(ResilientStreamTest, ResubscriptionDelaysGrowThenStayAt16Seconds)
{
    Probe p;
    p.listen(stream);
    for (int i = 0; i < 7; ++i)
        failAndReopen(unavailable());
    EXPECT_EQ(delays, (QList<qint64>{1000, 2000, 4000, 8000, 16000, 16000, 16000}));
}

TEST_F(ResilientStreamTest, QuotaErrorsWaitTwoMinutesAndAHalfSecondMorePerFailure)
{
    Probe p;
    p.listen(stream);
    for (int i = 0; i < 5; ++i)
        failAndReopen(quota());
    EXPECT_EQ(delays, (QList<qint64>{121500, 123000, 124500, 126000, 127500}));
}

TEST(ResilientStreamDelays, FormulaAndErrorClasses)
{
    EXPECT_EQ(delaiResouscriptionMs(0, false), 1000);
    EXPECT_EQ(delaiResouscriptionMs(1, false), 1000);
    EXPECT_EQ(delaiResouscriptionMs(5, false), 16000);
    EXPECT_EQ(delaiResouscriptionMs(40, false), 16000);
    EXPECT_EQ(delaiResouscriptionMs(5, true), 127500);
    EXPECT_TRUE(estRefus("[cloud_firestore/PERMISSION-DENIED] x"));
    EXPECT_TRUE(estRefus("Status{code=PERMISSION_DENIED}"));
    EXPECT_FALSE(estRefus("[cloud_firestore/unavailable] permission"));
    EXPECT_TRUE(estQuotaDepasse("RESOURCE_EXHAUSTED"));
    EXPECT_TRUE(estQuotaDepasse("[cloud_firestore/resource-exhausted] x"));
    EXPECT_TRUE(estQuotaDepasse("Quota exceeded."));
    EXPECT_FALSE(estQuotaDepasse("[cloud_firestore/unavailable] x"));
}

TEST_F(ResilientStreamTest, ARightsRefusalAsksForAFreshTokenBeforeResubscribing)
{
    test::LogRecorder logs;
    int hookCalls = 0;
    QObject gate;
    bool released = false;
    // The renewal completes when the test says so.
    setSurRefusServeur([&]() -> QCoro::Task<void> {
        ++hookCalls;
        if (!released)
            co_await qCoro(&gate, &QObject::objectNameChanged);
    });
    Probe p;
    p.listen(stream);
    source.fail(refus());
    EXPECT_EQ(hookCalls, 1);
    test::pumpEvents(30);
    EXPECT_EQ(source.opens, 1) << "no resubscription before the token is renewed";
    EXPECT_TRUE(delays.isEmpty());
    released = true;
    gate.setObjectName("fait");
    ASSERT_TRUE(test::waitUntil([&] { return source.opens == 2; }, 2000));
    EXPECT_EQ(delays, (QList<qint64>{1000}));

    failAndReopen(refus());
    EXPECT_EQ(hookCalls, 2);
    const QStringList flux = logs.withPrefix("[FLUX]");
    EXPECT_EQ(flux, (QStringList{"[FLUX] refus initial (session en cours de restauration) — jeton neuf demandé, "
                                 "nouvelle tentative",
                                 "[FLUX] échec 2 : " + refus().toString()}));
}

TEST_F(ResilientStreamTest, AFailedRenewalStillResubscribes)
{
    setSurRefusServeur([]() -> QCoro::Task<void> {
        throw BackendException(backend::authError("network-request-failed", "hors ligne"));
        co_return;
    });
    Probe p;
    p.listen(stream);
    failAndReopen(refus());
    EXPECT_EQ(delays, (QList<qint64>{1000}));
}

TEST_F(ResilientStreamTest, NoResubscriptionWhenTheLastListenerLeavesDuringARenewal)
{
    QObject gate;
    setSurRefusServeur([&]() -> QCoro::Task<void> { co_await qCoro(&gate, &QObject::objectNameChanged); });
    Probe p;
    p.listen(stream);
    source.fail(refus());
    p.sub.cancel();
    gate.setObjectName("fait");
    test::pumpEvents(50);
    EXPECT_EQ(source.opens, 1);
    EXPECT_TRUE(delays.isEmpty());
}

TEST_F(ResilientStreamTest, NoResubscriptionWhenTheLastListenerLeavesDuringAWait)
{
    waitMs = 40;
    Probe p;
    p.listen(stream);
    source.fail(unavailable());
    ASSERT_EQ(delays.size(), 1);
    p.sub.cancel();
    test::pumpEvents(120);
    EXPECT_EQ(source.opens, 1);
    EXPECT_EQ(stream.failureCount(), 0);

    // A new listener opens at once and starts counting from zero.
    Probe q;
    q.listen(stream);
    EXPECT_EQ(source.opens, 2);
    test::pumpEvents(120); // the old timer, had it survived, would have fired by now
    EXPECT_EQ(source.opens, 2);
}

TEST_F(ResilientStreamTest, AnOpenerThatThrowsCountsAsAFailure)
{
    source.throwOnOpen = unavailable();
    Probe p;
    p.listen(stream);
    EXPECT_EQ(source.opens, 1);
    EXPECT_EQ(stream.failureCount(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return source.active; }, 2000));
    EXPECT_EQ(source.opens, 2);
    source.push(4);
    EXPECT_EQ(p.values, (QList<int>{4}));
}

TEST_F(ResilientStreamTest, ListenersMayLeaveFromInsideTheirCallbacks)
{
    Probe keeper;
    keeper.listen(stream);
    Subscription self;
    int seen = 0;
    self = stream.listen([&](const int &) {
        ++seen;
        self.cancel();
    });
    source.push(1);
    source.push(2);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(keeper.values, (QList<int>{1, 2}));
    EXPECT_EQ(stream.listenerCount(), 1);
}

TEST_F(ResilientStreamTest, TheStreamLivesAsLongAsItsListeners)
{
    Probe p;
    {
        ResilientStream<int> local = resilientStream<int>(source.opener());
        p.listen(local);
    }
    source.push(8);
    EXPECT_EQ(p.values, (QList<int>{8}));
    p.sub.cancel();
    EXPECT_FALSE(source.active);
}

TEST_F(ResilientStreamTest, AnErrorWithoutRemedyReachesListenersAtOnceAndStopsTheRetries)
{
    const struct
    {
        const char *name;
        BackendError error;
    } cases[] = {
        {"données perdues", firestoreError("data-loss", "Lecture impossible : database disk image is malformed")},
        {"fichier malformé", firestoreError("internal", "Requête SQLite refusée : database disk image is malformed")},
        {"jeton révoqué", backend::authError("id-token-revoked", "Jeton d'identité révoqué.")},
        {"compte désactivé", backend::authError("user-disabled", "Compte désactivé.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::LogRecorder logs;
        ScriptedSource src;
        ResilientStream<int> s = resilientStream<int>(src.opener());
        delays.clear();
        Probe p, q;
        p.listen(s);
        q.listen(s);
        src.fail(c.error);
        ASSERT_EQ(p.errors.size(), 1); // at once, not after two silent failures
        EXPECT_EQ(p.errors.first().code, c.error.code);
        EXPECT_EQ(q.errors.size(), 1);
        test::pumpEvents(60);
        EXPECT_EQ(src.opens, 1) << "never opened again";
        EXPECT_TRUE(delays.isEmpty());
        EXPECT_EQ(logs.withPrefix("[FLUX]"),
                  (QStringList{"[FLUX] erreur sans remède, plus de nouvelle tentative : " + c.error.toString()}));
        // Another listener joining these ones does not start it again.
        Probe late;
        late.listen(s);
        EXPECT_EQ(src.opens, 1);
        // Once every listener has left, a new one starts afresh.
        p.sub.cancel();
        q.sub.cancel();
        late.sub.cancel();
        Probe fresh;
        fresh.listen(s);
        EXPECT_EQ(src.opens, 2);
        fresh.sub.cancel();
    }
    EXPECT_FALSE(estSansRemede(unavailable()));
    EXPECT_FALSE(estSansRemede(refus()));
    EXPECT_FALSE(estSansRemede(quota()));
}

// Each opening is served by the device's cache, then refused by the server.
struct CacheThenRefusal
{
    int opens = 0;
    ResilientStream<backend::DocumentSnapshot>::Opener opener()
    {
        return [this](std::function<void(const backend::DocumentSnapshot &)> onNext, StreamErrorCallback onError) {
            ++opens;
            const backend::ResourcePath path = backend::ResourcePath::parse(QStringLiteral("tenants/t1")).take();
            onNext(backend::DocumentSnapshot({}, path, std::nullopt, backend::SnapshotMetadata{true, false}));
            onError(refus());
            return Subscription();
        };
    }
};

TEST_F(ResilientStreamTest, ARefusalAfterCachedValuesIsRetriedLessAndLessOften)
{
    setSurRefusServeur([]() -> QCoro::Task<void> { co_return; });
    CacheThenRefusal src;
    auto s = resilientStream<backend::DocumentSnapshot>(src.opener());
    int values = 0;
    Subscription sub = s.listen([&](const backend::DocumentSnapshot &) { ++values; });
    ASSERT_TRUE(test::waitUntil([&] { return src.opens >= 6; }, 3000));
    sub.cancel();
    EXPECT_GE(values, 6);
    ASSERT_GE(delays.size(), 5);
    EXPECT_EQ(delays.mid(0, 5), (QList<qint64>{1000, 2000, 4000, 8000, 16000}));
}

} // namespace
} // namespace kovra
