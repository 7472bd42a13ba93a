#include "sync/conversation_backfill.h"

#include "core/data/data_fixture.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "platform/backend/model/write_op.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTime>
#include <gtest/gtest.h>
#include <memory>

namespace kovra {
namespace {

using backend::Array;
using backend::FilterOp;
using backend::Map;
using backend::NetworkLink;
using backend::RuleRequest;
using backend::Timestamp;
using backend::Value;
using test::await;

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 3'600'000;

// A conversation list query the server answered.
struct ServerQuery
{
    qint64 limit = -1;
    bool hasStart = false;
    QList<backend::Filter> filters;
};

QString localText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

class ConversationBackfillTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        store = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        backend_->documentServer().setRuleHook([this](const RuleRequest &r) -> std::optional<bool> {
            if (r.operation == RuleRequest::Operation::List && r.query
                && r.path.lastSegment() == QLatin1String("conversations")) {
                QMutexLocker lock(&mutex);
                queries.append(ServerQuery{r.query->limit.value_or(-1), r.query->startAt.has_value(), r.query->filters});
            }
            return std::nullopt;
        });
        // Every change of the cursor, in order (-1: removed).
        QObject::connect(&Preferences::instance(), &Preferences::changed, &Preferences::instance(),
                         [this](const QString &key) {
                             if (key == ConversationBackfill::cursorKey(tenant))
                                 cursorHistory.append(prefs().contains(key) ? prefs().getInt64(key) : -1);
                         });
    }

    void TearDown() override
    {
        QObject::disconnect(&Preferences::instance(), &Preferences::changed, &Preferences::instance(), nullptr);
        backfill.reset();
        await(store->close());
        store.reset();
        EmbeddedDataTest::TearDown();
    }

    ConversationBackfill &make()
    {
        backfill = std::make_unique<ConversationBackfill>(*store, tenant, timings, [this] { return now; });
        return *backfill;
    }

    static Preferences &prefs() { return Preferences::instance(); }

    QList<ServerQuery> serverQueries()
    {
        QMutexLocker lock(&mutex);
        return queries;
    }

    static QString idOf(int i) { return QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0')); }

    // Server conversations c0000…, the first the newest, one minute apart.
    void seed(int count, qint64 newestMs, int from = 0)
    {
        QList<backend::WriteOp> ops;
        for (int i = from; i < from + count; ++i) {
            ops.append(conversationOp(idOf(i), Value(Timestamp::fromMillis(newestMs - i * kMinute))));
            if (ops.size() == 400) {
                await(backend_->documentServer().adminCommit(ops));
                ops.clear();
            }
        }
        if (!ops.isEmpty())
            await(backend_->documentServer().adminCommit(ops));
    }

    backend::WriteOp conversationOp(const QString &id, Value lastMessageTime, Map extra = {})
    {
        Map data{{"contactName", Value(QStringLiteral("Client ") + id)},
                 {"lastMessageTime", std::move(lastMessageTime)},
                 {"visibleTo", Value(Array{Value(uid_)})}};
        for (auto &[k, v] : extra)
            data[k] = v;
        return backend::WriteOp::set(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/conversations/") + id).take(), data);
    }

    void serverConversation(const QString &id, Value lastMessageTime, Map extra = {})
    {
        QList<backend::WriteOp> ops;
        ops.append(conversationOp(id, std::move(lastMessageTime), std::move(extra)));
        await(backend_->documentServer().adminCommit(ops));
    }

    // A local conversation the server does not have (visible to the user,
    // not to the whole workspace).
    void localOnly(const QString &id, qint64 lastMessageTime)
    {
        QList<db::ConversationsCompanion> rows;
        rows.append(db::ConversationsCompanion::insert(id, tenant, lastMessageTime));
        db::VisibilityMap tokens;
        tokens.append(qMakePair(id, QStringList{uid_}));
        await(store->conversationDao().upsertBatch(tenant, rows, tokens));
    }

    QStringList localIds()
    {
        QStringList out;
        for (const QVariantMap &row : await(store->db().customSelect(
                 QStringLiteral("SELECT id FROM conversations WHERE tenant_id = ? ORDER BY id"), {tenant})))
            out.append(row.value(QStringLiteral("id")).toString());
        return out;
    }

    QString contactNameOf(const QString &id)
    {
        const auto rows = await(store->db().customSelect(
            QStringLiteral("SELECT contact_name FROM conversations WHERE tenant_id = ? AND id = ?"), {tenant, id}));
        return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("contact_name")).toString();
    }

    bool done() { return prefs().getBool(ConversationBackfill::doneKey(tenant)); }
    bool hasCursor() { return prefs().contains(ConversationBackfill::cursorKey(tenant)); }

    const QString tenant = QStringLiteral("t1");
    std::unique_ptr<db::AppDatabase> store;
    std::unique_ptr<ConversationBackfill> backfill;
    BackfillTimings timings{5, 5};
    qint64 now = QDateTime(QDate(2024, 6, 1), QTime(9, 0)).toMSecsSinceEpoch();
    test::LogRecorder logs;
    QMutex mutex;
    QList<ServerQuery> queries;
    QList<qint64> cursorHistory;
};

// ---------------------------------------------------------------------------
// A whole pass

TEST_F(ConversationBackfillTest, ReadsAllPagesSavingTheCursorAfterEachAndEndsDone)
{
    // The 300th conversation's last message: 05/03/2024 14:07:09, local time.
    const qint64 page1End = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).toMSecsSinceEpoch();
    const qint64 newest = page1End + 299 * kMinute;
    seed(650, newest);
    timings.betweenPagesMs = 60;

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(await(make().runFull()));
    EXPECT_GE(clock.elapsed(), 2 * 60); // the pause between the full pages

    const QList<ServerQuery> q = serverQueries();
    ASSERT_EQ(q.size(), 3);
    for (const ServerQuery &s : q)
        EXPECT_EQ(s.limit, ConversationBackfill::kPage);
    EXPECT_FALSE(q[0].hasStart);
    EXPECT_TRUE(q[1].hasStart);
    EXPECT_TRUE(q[2].hasStart);

    const qint64 page2End = newest - 599 * kMinute;
    const qint64 page3End = newest - 649 * kMinute;
    EXPECT_EQ(cursorHistory, (QList<qint64>{page1End, page2End, page3End, -1}));
    EXPECT_EQ(logs.withPrefix("[SYNC] rattrapage"),
              (QStringList{"[SYNC] rattrapage : 300 fiches, curseur 05/03/2024 14:07:09",
                           "[SYNC] rattrapage : 600 fiches, curseur " + localText(page2End),
                           "[SYNC] rattrapage : 650 fiches, curseur " + localText(page3End),
                           "[SYNC] rattrapage terminé (650 fiches cette session)"}));
    EXPECT_TRUE(done());
    EXPECT_EQ(prefs().getInt64(ConversationBackfill::atKey(tenant)), now);
    EXPECT_FALSE(hasCursor());
    EXPECT_EQ(localIds().size(), 650);
}

TEST_F(ConversationBackfillTest, ASecondRunWhileOneRunsAnswersFalseAtOnce)
{
    seed(5, now - kHour);
    ConversationBackfill &b = make();
    QCoro::Task<bool> first = b.runFull();
    EXPECT_TRUE(b.running());
    EXPECT_FALSE(await(b.runFull()));
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_FALSE(b.running());
    EXPECT_EQ(serverQueries().size(), 1);
}

TEST_F(ConversationBackfillTest, ADonePassIsKeptForADayThenRedoneFromTheTop)
{
    struct Case
    {
        qint64 age;
        bool reads;
    };
    for (const Case c : {Case{23 * kHour, false}, Case{25 * kHour, true}}) {
        SCOPED_TRACE(c.age / kHour);
        {
            QMutexLocker lock(&mutex);
            queries.clear();
        }
        serverConversation("kept", Value(Timestamp::fromMillis(now - 2 * kHour)));
        localOnly("gone", now - 3 * kHour);
        const qint64 at = now - c.age;
        prefs().setBool(ConversationBackfill::doneKey(tenant), true);
        prefs().setInt64(ConversationBackfill::atKey(tenant), at);
        // A stale cursor older than every conversation: a pass that used it
        // would find nothing.
        prefs().setInt64(ConversationBackfill::cursorKey(tenant), 1000);

        EXPECT_TRUE(await(make().runFull()));
        if (!c.reads) {
            EXPECT_TRUE(serverQueries().isEmpty());
            EXPECT_EQ(prefs().getInt64(ConversationBackfill::atKey(tenant)), at);
            EXPECT_EQ(localIds(), (QStringList{"gone"}));
        } else {
            ASSERT_EQ(serverQueries().size(), 1);
            EXPECT_FALSE(serverQueries()[0].hasStart);
            EXPECT_EQ(prefs().getInt64(ConversationBackfill::atKey(tenant)), now);
            EXPECT_TRUE(done());
            EXPECT_FALSE(hasCursor());
            // From the top: the conversation the server lacks is removed.
            EXPECT_EQ(localIds(), (QStringList{"kept"}));
        }
    }
}

// ---------------------------------------------------------------------------
// Removal of the conversations the server no longer has

TEST_F(ConversationBackfillTest, OnlyAPassFromTheTopRemovesWhatTheServerNoLongerHas)
{
    seed(5, now - kHour);
    localOnly("gone", now - 10 * kHour);

    // Resumed from a cursor newer than everything: it reads all five, but
    // has not seen the top of the list.
    prefs().setInt64(ConversationBackfill::cursorKey(tenant), now);
    EXPECT_TRUE(await(make().runFull()));
    EXPECT_TRUE(localIds().contains("gone"));
    EXPECT_EQ(localIds().size(), 6);
    EXPECT_TRUE(logs.withPrefix("[SYNC] 1 fiche").isEmpty());

    prefs().remove(ConversationBackfill::doneKey(tenant));
    EXPECT_TRUE(await(make().runFull()));
    EXPECT_FALSE(localIds().contains("gone"));
    EXPECT_EQ(localIds().size(), 5);
    EXPECT_TRUE(logs.contains("[SYNC] 1 fiche(s) disparue(s) du serveur, retirée(s) de l'appareil"));
}

TEST_F(ConversationBackfillTest, APassEndingOnALastMessageTimeThatIsNotATimeRemovesNothing)
{
    seed(3, now - kHour);
    // Numbers sort after times: this one ends the (only) page.
    serverConversation("numeric", Value(qint64(5)));
    localOnly("gone", now - 10 * kHour);

    EXPECT_TRUE(await(make().runFull()));
    EXPECT_TRUE(localIds().contains("numeric"));
    EXPECT_TRUE(localIds().contains("gone"));
    EXPECT_TRUE(done());
    EXPECT_FALSE(hasCursor());
    EXPECT_TRUE(logs.contains("[SYNC] rattrapage terminé (4 fiches cette session)"));
}

// ---------------------------------------------------------------------------
// Page boundaries

// The 300th and 301st conversations share a millisecond; their offsets in
// microseconds from the same base.
struct Boundary
{
    const char *name;
    qint64 lastOfPageUs;
    qint64 firstAfterUs;
};

void PrintTo(const Boundary &b, std::ostream *os)
{
    *os << b.name;
}

class BackfillBoundaryTest : public ConversationBackfillTest, public ::testing::WithParamInterface<Boundary>
{
};

TEST_P(BackfillBoundaryTest, NoConversationIsSkippedAtThePageBoundary)
{
    const qint64 base = (now - 400 * kMinute) * 1000;
    // 299 newer ones, then the two that share the boundary; with equal times
    // the names decide, "c0300" first.
    seed(299, now - 30 * kMinute);
    serverConversation("c0300", Value(Timestamp::fromMicros(base + GetParam().lastOfPageUs)));
    serverConversation("c0299", Value(Timestamp::fromMicros(base + GetParam().firstAfterUs)));
    // An older local copy of the conversation after the boundary: a pass
    // that skipped it would also remove it as gone from the server.
    localOnly("c0299", 1000);

    EXPECT_TRUE(await(make().runFull()));
    EXPECT_EQ(localIds().size(), 301);
    EXPECT_EQ(contactNameOf("c0299"), "Client c0299");
    EXPECT_TRUE(logs.contains("[SYNC] rattrapage terminé (301 fiches cette session)"));
}

INSTANTIATE_TEST_SUITE_P(Times, BackfillBoundaryTest,
                         ::testing::Values(Boundary{"SameTime", 0, 0}, Boundary{"SameMillisecond", 700, 300}),
                         [](const ::testing::TestParamInfo<Boundary> &info) { return std::string(info.param.name); });

TEST_F(ConversationBackfillTest, AResumedPassTakesTheWholeMillisecondOfItsCursor)
{
    const qint64 t = now - kHour;
    serverConversation("stored", Value(Timestamp::fromMicros(t * 1000 + 800)));
    serverConversation("missed", Value(Timestamp::fromMicros(t * 1000 + 200)));
    serverConversation("older", Value(Timestamp::fromMillis(t - kMinute)));
    prefs().setInt64(ConversationBackfill::cursorKey(tenant), t);

    EXPECT_TRUE(await(make().runFull()));
    EXPECT_TRUE(localIds().contains("missed"));
    EXPECT_TRUE(localIds().contains("older"));
}

// ---------------------------------------------------------------------------
// Offline, failures, interruption

TEST_F(ConversationBackfillTest, ThreeCacheAnswersSuspendThePassWhichResumesAtTheNextRun)
{
    seed(650, now - kHour);
    localOnly("gone", now - 20 * 24 * kHour);
    timings.cacheRetryMs = 40;
    // The link drops as soon as the first page is saved.
    QObject::connect(&prefs(), &Preferences::changed, &prefs(), [this](const QString &key) {
        if (key == ConversationBackfill::cursorKey(tenant) && cursorHistory.size() == 1)
            link().setState(NetworkLink::State::Offline);
    });

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(await(make().runFull()));
    EXPECT_GE(clock.elapsed(), 2 * 40);
    EXPECT_TRUE(logs.contains("[SYNC] rattrapage suspendu (hors ligne), 300 fiches cette session"));
    EXPECT_EQ(serverQueries().size(), 1);
    EXPECT_EQ(cursorHistory.size(), 1);
    EXPECT_EQ(prefs().getInt64(ConversationBackfill::cursorKey(tenant)), now - kHour - 299 * kMinute);
    EXPECT_FALSE(done());
    EXPECT_FALSE(backfill->running());

    link().setState(NetworkLink::State::Online);
    EXPECT_TRUE(await(make().runFull()));
    // The resumed page starts with the whole millisecond of the cursor, so
    // the last conversation stored before the cut is read once more.
    EXPECT_TRUE(logs.contains("[SYNC] rattrapage terminé (351 fiches cette session)"));
    EXPECT_EQ(localIds().size(), 651); // resumed: "gone" stays
    EXPECT_TRUE(done());
}

TEST_F(ConversationBackfillTest, OfflineFromTheStartSuspendsWithNothingFetched)
{
    seed(3, now - kHour);
    link().setState(NetworkLink::State::Offline);
    EXPECT_FALSE(await(make().runFull()));
    EXPECT_TRUE(logs.contains("[SYNC] rattrapage suspendu (hors ligne), 0 fiches cette session"));
    EXPECT_TRUE(localIds().isEmpty());
    EXPECT_FALSE(done());
    EXPECT_FALSE(hasCursor());
}

TEST_F(ConversationBackfillTest, AFailedPageLogsAndKeepsTheCursorOfTheLastStoredPage)
{
    seed(350, now - kHour);
    // A text key holding a number: the mapping of the second page fails.
    serverConversation(idOf(320), Value(Timestamp::fromMillis(now - kHour - 320 * kMinute)),
                       Map{{"contactName", Value(qint64(5))}});

    EXPECT_FALSE(await(make().runFull()));
    const QStringList failures = logs.withPrefix("[SYNC] rattrapage interrompu : ");
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(prefs().getInt64(ConversationBackfill::cursorKey(tenant)), now - kHour - 299 * kMinute);
    EXPECT_FALSE(done());
    EXPECT_EQ(localIds().size(), 300);
    EXPECT_FALSE(backfill->running());
}

TEST_F(ConversationBackfillTest, DestroyedDuringAPassItStopsWithoutWritingMore)
{
    seed(650, now - kHour);
    // The owner goes away right after the first page, from inside the pass.
    QObject::connect(&prefs(), &Preferences::changed, &prefs(), [this](const QString &key) {
        if (key == ConversationBackfill::cursorKey(tenant))
            backfill.reset();
    });
    EXPECT_FALSE(await(make().runFull()));
    test::pumpEvents(30);
    EXPECT_EQ(serverQueries().size(), 1);
    EXPECT_EQ(localIds().size(), 300);
    EXPECT_EQ(cursorHistory.size(), 1);
    EXPECT_FALSE(done());
}

// ---------------------------------------------------------------------------
// fetchOlder

TEST_F(ConversationBackfillTest, FetchOlderFiltersOnTheFirstThirtyTokensOnly)
{
    QStringList tokens;
    for (int i = 0; i < 45; ++i)
        tokens << QStringLiteral("tok%1").arg(i);
    const qint64 before = now - kHour;
    auto visible = [](const QString &token) { return Map{{"visibleTo", Value(Array{Value(token)})}}; };
    serverConversation("first", Value(Timestamp::fromMillis(before - 1)), visible("tok0"));
    serverConversation("thirtieth", Value(Timestamp::fromMillis(before - 2)), visible("tok29"));
    serverConversation("beyond", Value(Timestamp::fromMillis(before - 3)), visible("tok30"));
    serverConversation("other", Value(Timestamp::fromMillis(before - 4)), visible("someone"));
    serverConversation("atBefore", Value(Timestamp::fromMillis(before)), visible("tok0"));
    serverConversation("newer", Value(Timestamp::fromMillis(before + 1)), visible("tok0"));

    ConversationBackfill &b = make();
    EXPECT_EQ(await(b.fetchOlder(QDateTime::fromMSecsSinceEpoch(before), 10, tokens)), 2);
    EXPECT_EQ(localIds(), (QStringList{"first", "thirtieth"}));
    ASSERT_EQ(serverQueries().size(), 1);
    const QList<backend::Filter> filters = serverQueries()[0].filters;
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters[0].field.toString(), "visibleTo");
    EXPECT_EQ(filters[0].op, FilterOp::ArrayContainsAny);
    QStringList asked;
    for (const Value &v : filters[0].value.toArray())
        asked << v.toString();
    EXPECT_EQ(asked, tokens.mid(0, 30));
    EXPECT_EQ(serverQueries()[0].limit, 10);

    // The tokens are stored with the rows.
    const auto stored = await(store->db().customSelect(
        QStringLiteral("SELECT token FROM conversation_visibility WHERE tenant_id = ? AND conversation_id = ?"),
        {tenant, QStringLiteral("thirtieth")}));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value("token").toString(), "tok29");
}

TEST_F(ConversationBackfillTest, FetchOlderWithoutTokensDoesNotFilterAndKeepsItsLimit)
{
    const qint64 before = now - kHour;
    for (int i = 1; i <= 4; ++i)
        serverConversation(QStringLiteral("o%1").arg(i), Value(Timestamp::fromMillis(before - i * kMinute)),
                           Map{{"visibleTo", Value(Array{Value(QStringLiteral("u%1").arg(i))})}});
    ConversationBackfill &b = make();
    for (const std::optional<QStringList> &tokens : {std::optional<QStringList>(), std::optional<QStringList>(QStringList())}) {
        {
            QMutexLocker lock(&mutex);
            queries.clear();
        }
        EXPECT_EQ(await(b.fetchOlder(QDateTime::fromMSecsSinceEpoch(before), 3, tokens)), 3);
        ASSERT_EQ(serverQueries().size(), 1);
        EXPECT_TRUE(serverQueries()[0].filters.isEmpty());
    }
    EXPECT_EQ(localIds(), (QStringList{"o1", "o2", "o3"}));
}

TEST_F(ConversationBackfillTest, FetchOlderFailuresReachTheCaller)
{
    serverConversation("bad", Value(Timestamp::fromMillis(now - 2 * kHour)), Map{{"unreadCount", Value("trois")}});
    EXPECT_ANY_THROW(await(make().fetchOlder(QDateTime::fromMSecsSinceEpoch(now), 10, std::nullopt)));
    EXPECT_TRUE(localIds().isEmpty());
}

} // namespace
} // namespace kovra
