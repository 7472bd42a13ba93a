// The follow-up plan of a conversation (local echo, then the merge write of
// the conversation document; the due list read back from the store) and the
// CRM push of won stages, on a real local store and a real embedded backend.
#include "core/state/chat_fixture.h"
#include "data/crm_stage_repository.h"
#include "data/follow_up_repository.h"

#include <QJsonArray>

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

const QString kConv = QStringLiteral("243810000001");
constexpr qint64 kDay = FollowUpRepository::kDayMs;

class FollowUpTest : public ChatFixture
{
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        store({fiche(kConv, QStringLiteral("Awa"), kBase)});
    }

    FollowUpRepository repo() { return FollowUpRepository(kT1, [this] { return clock; }); }

    QString path() const { return QStringLiteral("tenants/t1/conversations/") + kConv; }
    Map server()
    {
        const auto doc = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(path()).take()));
        return doc ? doc->fields : Map();
    }
    static qint64 millis(const Map &m, const char *key) { return m.at(QString::fromLatin1(key)).toTimestamp().toMillis(); }

    Conversation atStage(int stage, std::optional<qint64> startedAt)
    {
        Conversation c;
        c.id = kConv;
        c.followUpActive = true;
        c.followUpStage = stage;
        if (startedAt)
            c.followUpStartedAt = QDateTime::fromMSecsSinceEpoch(*startedAt);
        return c;
    }
};

TEST_F(FollowUpTest, StartEchoesTheRowThenMergesTheDocumentAndLiftsAnyHold)
{
    serverSet(path(), Map{{"contactName", Value("Awa")},
                          {"followUpStage", Value(2)},
                          {"followUpBlocked", Value(true)},
                          {"followUpBlockedReason", Value("Client injoignable")}});
    await(repo().start(kConv));

    const QVariantMap row = localConversation(kConv);
    EXPECT_TRUE(row.value("follow_up_active").toBool());
    EXPECT_EQ(row.value("follow_up_stage").toInt(), 0);
    EXPECT_EQ(row.value("follow_up_started_at").toLongLong(), clock);
    EXPECT_EQ(row.value("follow_up_due_at").toLongLong(), clock + kDay);
    EXPECT_FALSE(row.value("follow_up_blocked").toBool());
    EXPECT_TRUE(row.value("local_dirty").toBool());

    const Map doc = server();
    EXPECT_EQ(doc.at("contactName").toString(), QStringLiteral("Awa"));
    EXPECT_TRUE(doc.at("followUpActive").toBool());
    EXPECT_EQ(doc.at("followUpStage").toInt(), 0);
    EXPECT_EQ(millis(doc, "followUpStartedAt"), clock);
    EXPECT_EQ(millis(doc, "followUpDueAt"), clock + kDay);
    EXPECT_EQ(doc.count("followUpBlocked"), 0u);
    EXPECT_EQ(doc.count("followUpBlockedReason"), 0u);
}

TEST_F(FollowUpTest, MarkDoneMovesAlongTheReminderDaysThenStops)
{
    const qint64 started = kBase - 10 * kDay;
    const struct
    {
        int stage;
        std::optional<qint64> startedAt;
        int next;
        qint64 due;
    } cases[] = {
        {0, started, 1, started + 3 * kDay},
        {1, started, 2, started + 7 * kDay},
        {2, started, 3, started + 14 * kDay},
        // No start on record: counted from now.
        {0, std::nullopt, 1, clock + 3 * kDay},
        // A damaged stage below 0 counts as the first one.
        {-4, started, 1, started + 3 * kDay},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stage);
        await(repo().markDone(atStage(c.stage, c.startedAt)));
        const QVariantMap row = localConversation(kConv);
        EXPECT_EQ(row.value("follow_up_stage").toInt(), c.next);
        EXPECT_EQ(row.value("follow_up_due_at").toLongLong(), c.due);
        const Map doc = server();
        EXPECT_EQ(doc.at("followUpStage").toInt(), c.next);
        EXPECT_EQ(millis(doc, "followUpDueAt"), c.due);
    }

    // The fourth reminder done: the plan ends instead of a stage 4.
    await(repo().start(kConv));
    await(repo().markDone(atStage(3, started)));
    const QVariantMap row = localConversation(kConv);
    EXPECT_FALSE(row.value("follow_up_active").toBool());
    EXPECT_TRUE(row.value("follow_up_due_at").isNull());
    EXPECT_EQ(row.value("follow_up_stage").toInt(), 0);
    const Map doc = server();
    EXPECT_FALSE(doc.at("followUpActive").toBool());
    ASSERT_EQ(doc.count("followUpDueAt"), 1u);
    EXPECT_TRUE(doc.at("followUpDueAt").isNull());
}

TEST_F(FollowUpTest, SnoozeIs24HoursFromTheCallWhateverTheStage)
{
    await(repo().start(kConv));
    await(repo().markDone(atStage(0, clock)));
    clock += 5 * kDay + 1234;
    await(repo().snooze(kConv));
    EXPECT_EQ(localConversation(kConv).value("follow_up_due_at").toLongLong(), clock + kDay);
    EXPECT_EQ(localConversation(kConv).value("follow_up_stage").toInt(), 1);
    EXPECT_EQ(millis(server(), "followUpDueAt"), clock + kDay);
    EXPECT_EQ(server().at("followUpStage").toInt(), 1);
}

TEST_F(FollowUpTest, TheDueListEndsWithTheDay)
{
    const QDate today(2025, 6, 16);
    clock = QDateTime(today, QTime(9, 0)).toMSecsSinceEpoch();
    const auto due = [](const QString &id, std::optional<qint64> at, bool active) {
        auto c = fiche(id, id, kBase);
        c.followUpActive = active;
        c.followUpDueAt = at;
        return c;
    };
    store({due(QStringLiteral("ce-soir"), QDateTime(today, QTime(23, 0)).toMSecsSinceEpoch(), true),
           due(QStringLiteral("demain"), QDateTime(today.addDays(1), QTime(0, 0)).toMSecsSinceEpoch(), true),
           due(QStringLiteral("hier"), QDateTime(today.addDays(-1), QTime(15, 0)).toMSecsSinceEpoch(), true),
           due(QStringLiteral("arrete"), QDateTime(today, QTime(8, 0)).toMSecsSinceEpoch(), false),
           due(QStringLiteral("sans-date"), std::nullopt, true)});

    const FollowUpRepository followUps = repo();
    EXPECT_EQ(followUps.endOfTodayMs(), QDateTime(today, QTime(23, 59, 59)).toMSecsSinceEpoch());
    QList<QStringList> lists;
    QList<int> counts;
    Subscription listed = followUps.watchDue([&](QList<Conversation> list) { lists.append(idsOf(list)); });
    Subscription counted = followUps.watchDueCount([&](int n) { counts.append(n); });
    ASSERT_TRUE(waitUntil([&] { return !lists.isEmpty() && !counts.isEmpty(); }));
    EXPECT_EQ(lists.last(), QStringList({"hier", "ce-soir"}));
    EXPECT_EQ(counts.last(), 2);

    // A plan stopped leaves the list at once.
    await(followUps.stop(QStringLiteral("hier")));
    EXPECT_TRUE(waitUntil([&] { return lists.last() == QStringList({"ce-soir"}) && counts.last() == 1; }));
}

TEST_F(FollowUpTest, AStoreThatCannotBeUsedStillWritesTheDocument)
{
    auto closed = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("fermee.sqlite")));
    await(closed->close());
    SyncCoordinator::instance().useDatabase(closed.get());
    await(repo().start(kConv));
    SyncCoordinator::instance().useDatabase(store_.get());
    EXPECT_TRUE(server().at("followUpActive").toBool());
    EXPECT_FALSE(localConversation(kConv).value("follow_up_active").toBool());
}

TEST_F(FollowUpTest, ARefusedWriteReachesTheCallerAndTheEchoStays)
{
    // Another workspace's documents are out of this user's reach.
    store({fiche(kConv, QStringLiteral("Awa"), kBase)});
    await(store_->db().customUpdate(QStringLiteral("UPDATE conversations SET tenant_id = 't2'"), {},
                                    {QStringLiteral("conversations")}));
    EXPECT_THROW(await(FollowUpRepository(QStringLiteral("t2")).start(kConv)), backend::BackendException);
    const auto rows = select(QStringLiteral("SELECT follow_up_active FROM conversations WHERE tenant_id = 't2'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().value("follow_up_active").toBool());
}

class CrmStageTest : public ChatFixture
{
protected:
    void answer(QJsonObject a) { answer_ = std::move(a); }
    void serveCrm()
    {
        backend_->functions().registerFunction(
            CrmStageRepository::kFunction,
            [this](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                received.append(data.toObject());
                if (!refusal.isEmpty())
                    throw backend::FunctionError(QStringLiteral("permission-denied"), refusal);
                co_return QJsonValue(answer_);
            });
    }

    QList<QJsonObject> received;
    QString refusal;
    QJsonObject answer_;
};

TEST_F(CrmStageTest, TheCountIsReadLeniently)
{
    serveCrm();
    const CrmStageRepository crm;
    EXPECT_EQ(await(crm.syncWonAll({})), 0);
    EXPECT_TRUE(received.isEmpty());

    const struct
    {
        QJsonObject answer;
        int synced;
    } cases[] = {
        {QJsonObject{{"synced", 3}}, 3},
        {QJsonObject{{"synced", 2.7}}, 2},
        {QJsonObject{{"synced", "3"}}, 0},
        {QJsonObject{}, 0},
    };
    for (const auto &c : cases) {
        answer(c.answer);
        EXPECT_EQ(await(crm.syncWonAll({QStringLiteral("a"), QStringLiteral("b")})), c.synced);
    }
    ASSERT_EQ(received.size(), 4);
    EXPECT_EQ(received.first(), (QJsonObject{{"conversationIds", QJsonArray{"a", "b"}}, {"won", true}}));

    answer(QJsonObject{{"synced", 1}});
    EXPECT_TRUE(await(crm.syncWon(QStringLiteral("a"))));
    EXPECT_EQ(received.last(), (QJsonObject{{"conversationIds", QJsonArray{"a"}}, {"won", true}}));
    answer(QJsonObject{{"synced", 0}});
    EXPECT_FALSE(await(crm.syncWon(QStringLiteral("a"))));
}

TEST_F(CrmStageTest, FailuresAreLoggedAndCountAsNothing)
{
    serveCrm();
    refusal = QStringLiteral("Droits insuffisants.");
    const CrmStageRepository crm;
    EXPECT_EQ(await(crm.syncWonAll({QStringLiteral("a")})), 0);
    EXPECT_TRUE(journal.contains(QStringLiteral("CRM conversion : Droits insuffisants.")));

    link().setState(backend::NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    EXPECT_FALSE(await(crm.syncWon(QStringLiteral("a"))));
    EXPECT_TRUE(journal.contains(QStringLiteral("CRM conversion : Hors ligne : cette information demande le réseau.")));
}

} // namespace
