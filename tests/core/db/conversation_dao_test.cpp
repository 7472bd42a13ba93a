// The conversation access object: upserts with visibility and search rows,
// local edits, lists and filters, counts, pages, full-text search, pruning,
// and the wipe of one workspace.
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "db/outbox_dao.h"
#include "store_fixture.h"

#include <QJsonDocument>
#include <QUuid>

using namespace kovra::db;
using namespace kovra::db::testing;
using kovra::test::pumpEvents;

namespace {

class ConversationDaoTest : public StoreTest
{
protected:
    ConversationDao &dao() { return store->conversationDao(); }

    QList<ConversationsFt> searchRows(const QString &tenant)
    {
        return await(store->db().read([tenant](Connection &c) {
            auto s = c.prepare("SELECT * FROM conversations_fts WHERE tenant_id = ? ORDER BY conversation_id");
            s.bindAll(tenant);
            return readRows<ConversationsFt>(s);
        }));
    }
    QStringList tokens(const QString &tenant, const QString &id)
    {
        QStringList out;
        for (const auto &r : select(QStringLiteral("SELECT token FROM conversation_visibility WHERE tenant_id = ? "
                                                   "AND conversation_id = ? ORDER BY token"),
                                    {tenant, id}))
            out << r.value("token").toString();
        return out;
    }
    QList<ConversationRow> firstList(int limit, const QString &tenant, const ConversationFilter &filter = {})
    {
        WatchProbe<QList<ConversationRow>> probe;
        probe.subscription = dao().watchFiltered(limit, tenant, filter, probe.onValue());
        EXPECT_TRUE(probe.waitFor(1));
        return probe.values.value(0);
    }
    std::optional<ConversationRow> row(const QString &tenant, const QString &id)
    {
        WatchProbe<std::optional<ConversationRow>> probe;
        probe.subscription = dao().watchOne(tenant, id, probe.onValue());
        EXPECT_TRUE(probe.waitFor(1));
        return probe.values.value(0);
    }
};

TEST_F(ConversationDaoTest, UpsertWritesRowsTokensAndOneSearchRowEach)
{
    auto c1 = conversation("A", "c1", 10, "Awa Diallo");
    c1.phone = QStringLiteral("243800");
    c1.voravodaJson = QStringLiteral(R"({"entreprise":"Société Générale","email":"awa@ex.com","idmClient":42,)"
                                     R"("telWhatsapp":"243811","telAppel":null})");
    const VisibilityMap visibility = tokensFor("c1", QStringList{"u1", "u2", "u1"});
    await(dao().upsertBatch("A", {c1}, visibility));
    await(dao().upsertBatch("A", {c1})); // written twice, one search row
    EXPECT_EQ(tokens("A", "c1"), (QStringList{"u1", "u2"}));
    const auto fts = searchRows("A");
    ASSERT_EQ(fts.size(), 1);
    EXPECT_EQ(fts[0], (ConversationsFt{"A", "c1", "Awa Diallo", "Société Générale", "243800", "243811", "", "awa@ex.com",
                                       "42"}));

    // One batch holding the conversation twice: its last record is indexed.
    auto renamed = c1;
    renamed.contactName = QStringLiteral("Awa Kasongo");
    await(dao().upsertBatch("A", {c1, renamed}));
    ASSERT_EQ(searchRows("A").size(), 1);
    EXPECT_EQ(searchRows("A").first().contactName, QStringLiteral("Awa Kasongo"));
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "diallo", 5))), QStringList{});

    // A token dropped on the server goes with the next write.
    const VisibilityMap fewer = tokensFor("c1", QStringList{"u2"});
    await(dao().upsertBatch("A", {c1}, fewer));
    EXPECT_EQ(tokens("A", "c1"), QStringList{"u2"});
}

TEST_F(ConversationDaoTest, BusinessTextThatIsNotAnObjectGivesEmptyBusinessColumns)
{
    struct Case
    {
        const char *json;
        const char *entreprise;
        const char *idm;
    };
    const Case cases[] = {
        {"[1, 2]", "", ""},
        {"pas du json", "", ""},
        {R"({"entreprise": 7, "idmClient": 42})", "7", "42"},
        {R"({"entreprise": true, "idmClient": 12.5})", "true", "12.5"},
    };
    int i = 0;
    for (const Case &k : cases) {
        auto c = conversation("A", QStringLiteral("c%1").arg(i++), 1, "X");
        c.voravodaJson = QString::fromUtf8(k.json);
        await(dao().upsertBatch("A", {c}));
    }
    const auto fts = searchRows("A");
    ASSERT_EQ(fts.size(), 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(fts[j].voravodaEntreprise, QString::fromUtf8(cases[j].entreprise)) << cases[j].json;
        EXPECT_EQ(fts[j].idmClient, QString::fromUtf8(cases[j].idm)) << cases[j].json;
    }
}

TEST_F(ConversationDaoTest, UpsertReplacesTheWholeRow)
{
    auto c = conversation("A", "c1", 10, "Awa");
    c.aiMuted = true;
    c.stage = QStringLiteral("Prospect");
    await(dao().upsertBatch("A", {c}));
    await(dao().applyLocal("A", "c1", {}));
    ASSERT_TRUE(row("A", "c1")->localDirty);
    await(dao().upsertBatch("A", {conversation("A", "c1", 20, "Awa")}));
    const auto r = row("A", "c1");
    EXPECT_FALSE(r->aiMuted);
    EXPECT_FALSE(r->localDirty);
    EXPECT_FALSE(r->stage.has_value());
    EXPECT_EQ(r->lastMessageTime, 20);
}

TEST_F(ConversationDaoTest, AStageStillInTheOutboxSurvivesTheServersCopy)
{
    // Offline, the agent moves the stage: the echo and the outbox row are
    // written; a copy of the server's document (taken before it has the
    // stage) comes in and must not take the stage back off the screen.
    auto c = conversation("A", "c1", 10, "Awa");
    c.stage = QStringLiteral("Prospect");
    await(dao().upsertBatch("A", {c, conversation("A", "c2", 11, "Bruno")}));
    for (const char *payload : {R"({"stage":"Devis","lostReason":null,"note":null})",
                                R"({"stage":"Perdu","lostReason":"Trop cher","note":"rappeler en mai"})"})
        await(store->outboxDao().enqueue(
            OutboxCompanion::insert(QUuid::createUuid().toString(), "A", "set_stage", payload, 1, 1)));
    exec("UPDATE outbox SET conversation_id = 'c1'");

    await(dao().upsertBatch("A", {c, conversation("A", "c2", 12, "Bruno")}));
    auto r = row("A", "c1");
    EXPECT_EQ(r->stage, QStringLiteral("Perdu")) << "the newest queued choice";
    EXPECT_EQ(r->lostReason, QStringLiteral("Trop cher"));
    EXPECT_EQ(r->stageNote, QStringLiteral("rappeler en mai"));
    EXPECT_TRUE(r->localDirty);
    EXPECT_FALSE(row("A", "c2")->stage.has_value());
    EXPECT_FALSE(row("A", "c2")->localDirty);

    // Sent: the server's copy is the truth again.
    exec("DELETE FROM outbox");
    await(dao().upsertBatch("A", {c}));
    r = row("A", "c1");
    EXPECT_EQ(r->stage, QStringLiteral("Prospect"));
    EXPECT_FALSE(r->localDirty);
}

TEST_F(ConversationDaoTest, EmptyUpsertWritesNothingAndTokensAloneLeaveTheSearchTable)
{
    WatchProbe<QList<ConversationRow>> probe;
    probe.subscription = dao().watchList(10, "A", probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    await(dao().upsertBatch("A", {}));
    await(dao().upsertBatch("A", {conversation("A", "c1", 1, "Awa")}));
    ASSERT_TRUE(probe.waitFor(2));
    exec(QStringLiteral("DELETE FROM conversations_fts"));
    const VisibilityMap visibility = tokensFor("c1", QStringList{"*"});
    await(dao().upsertBatch("A", {}, visibility));
    EXPECT_EQ(tokens("A", "c1"), QStringList{"*"});
    EXPECT_TRUE(searchRows("A").isEmpty());
    pumpEvents(50);
    EXPECT_EQ(probe.values.size(), 2); // tokens are not read by the list
}

TEST_F(ConversationDaoTest, ApplyLocalWritesPresentFieldsAndMarksTheRow)
{
    auto c = conversation("A", "c1", 10, "Awa");
    c.city = QStringLiteral("Goma");
    await(dao().upsertBatch("A", {c}));
    ConversationsCompanion changes;
    changes.contactName = QStringLiteral("Awa Diallo");
    changes.city = std::nullopt;
    EXPECT_EQ(await(dao().applyLocal("A", "c1", changes)), 1);
    EXPECT_EQ(await(dao().applyLocal("A", "absente", changes)), 0);
    EXPECT_FALSE(await(dao().existe("A", "absente")));
    const auto r = row("A", "c1");
    EXPECT_EQ(r->contactName, QStringLiteral("Awa Diallo"));
    EXPECT_FALSE(r->city.has_value());
    EXPECT_TRUE(r->localDirty);
    EXPECT_EQ(r->lastMessageTime, 10);
    EXPECT_EQ(searchRows("A").value(0).contactName, QStringLiteral("Awa")); // the index is the writer's

    ConversationsCompanion plain;
    plain.unreadCount = 0;
    plain.hasUnread = false;
    await(dao().upsertBatch("A", {conversation("A", "c2", 1)}));
    EXPECT_EQ(await(dao().updateOne("A", "c2", plain)), 1);
    EXPECT_FALSE(row("A", "c2")->localDirty);
}

// Inbox data: id, time, stage, assignee, status, city, unread, blocked.
struct Seed
{
    const char *id;
    qint64 time;
    const char *stage;
    const char *assigned;
    const char *status;
    const char *city;
    bool unread;
    bool blocked;
};
const Seed kInbox[] = {
    {"c1", 100, "Prospect", "u1", "open", "Goma", true, false},
    {"c2", 90, "Client", "u2", "pending", "Bukavu", false, false},
    {"c3", 80, "Prospect", "u2", "open", "Goma", true, true},
    {"c4", 70, nullptr, nullptr, "resolved", nullptr, false, false},
    {"c5", 60, "Prospect", "u1", "pending", "Goma", false, false},
    {"c6", 50, "Client", "u1", "open", "Bukavu", true, false},
    {"c7", 40, "Prospect", "u1", "open", "Goma", true, false},
};

class InboxTest : public ConversationDaoTest
{
protected:
    void SetUp() override
    {
        ConversationDaoTest::SetUp();
        QList<ConversationsCompanion> rows;
        for (const Seed &s : kInbox) {
            auto c = conversation("A", s.id, s.time, QStringLiteral("Nom %1").arg(s.id));
            if (s.stage)
                c.stage = QString::fromUtf8(s.stage);
            if (s.assigned)
                c.assignedTo = QString::fromUtf8(s.assigned);
            c.status = QString::fromUtf8(s.status);
            if (s.city)
                c.city = QString::fromUtf8(s.city);
            c.hasUnread = s.unread;
            c.blocked = s.blocked;
            rows << c;
        }
        rows << conversation("B", "c1", 500, "Autre espace");
        await(dao().upsertBatch("A", rows));
    }
};

TEST_F(InboxTest, ListsLeaveBlockedOutAndFiltersMatchEveryGivenCondition)
{
    struct Case
    {
        const char *name;
        ConversationFilter filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"aucun", {}, {"c1", "c2", "c4", "c5", "c6", "c7"}},
        {"étape", {.stage = "Prospect"}, {"c1", "c5", "c7"}},
        {"assigné", {.assignedTo = "u1"}, {"c1", "c5", "c6", "c7"}},
        {"statut", {.status = "open"}, {"c1", "c6", "c7"}},
        {"agence", {.city = "Bukavu"}, {"c2", "c6"}},
        {"non lus", {.unreadOnly = true}, {"c1", "c6", "c7"}},
        {"combinés", {.assignedTo = "u1", .city = "Goma", .stage = "Prospect", .status = "open", .unreadOnly = true},
         {"c1", "c7"}},
        {"rien", {.stage = "Perdu"}, {}},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(idsOf(firstList(50, "A", k.filter)), k.expected) << k.name;
        EXPECT_EQ(await(dao().countFiltered("A", k.filter)), k.expected.size()) << k.name;
        EXPECT_EQ(idsOf(firstList(2, "A", k.filter)), k.expected.mid(0, 2)) << k.name;
    }
    WatchProbe<QList<ConversationRow>> list;
    list.subscription = dao().watchList(50, "A", list.onValue());
    ASSERT_TRUE(list.waitFor(1));
    EXPECT_EQ(list.last(), firstList(50, "A"));
    EXPECT_EQ(await(dao().count("A")), 7); // blocked included
    EXPECT_EQ(await(dao().count("Z")), 0);
}

TEST_F(InboxTest, WatchBlockedAndFollowUpsDue)
{
    WatchProbe<QList<ConversationRow>> blocked;
    blocked.subscription = dao().watchBlocked("A", blocked.onValue());
    ASSERT_TRUE(blocked.waitFor(1));
    EXPECT_EQ(idsOf(blocked.last()), QStringList{"c3"});

    struct FollowUp
    {
        const char *id;
        qint64 due;
        bool active;
    };
    const FollowUp plans[] = {{"c1", 300, true}, {"c2", 100, true}, {"c4", 200, true}, {"c5", 50, false},
                              {"c6", 400, true}};
    for (const FollowUp &f : plans) {
        ConversationsCompanion changes;
        changes.followUpActive = f.active;
        changes.followUpDueAt = f.due;
        await(dao().applyLocal("A", f.id, changes));
    }
    WatchProbe<QList<ConversationRow>> due;
    due.subscription = dao().watchFollowUpsDue("A", 300, due.onValue());
    ASSERT_TRUE(due.waitFor(1));
    EXPECT_EQ(idsOf(due.last()), (QStringList{"c2", "c4", "c1"}));
}

TEST_F(InboxTest, FetchOlderAndContactPages)
{
    EXPECT_EQ(idsOf(await(dao().fetchOlder(QDateTime::fromMSecsSinceEpoch(80), "A"))),
              (QStringList{"c4", "c5", "c6", "c7"})); // strictly earlier, c3 is blocked
    EXPECT_EQ(idsOf(await(dao().fetchOlder(QDateTime::fromMSecsSinceEpoch(40), "A"))), QStringList{});

    QStringList all;
    std::optional<QString> cursor;
    for (int page = 0; page < 5; ++page) {
        const auto rows = await(dao().listContactsPage(3, "A", cursor));
        if (rows.isEmpty())
            break;
        all += idsOf(rows);
        cursor = rows.last().contactNameLower;
    }
    EXPECT_EQ(all, (QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7"})); // blocked included
    EXPECT_EQ(idsOf(await(dao().listContactsPage(2, "A", QString()))), (QStringList{"c1", "c2"}));
}

TEST_F(InboxTest, RetirerAbsentesRemovesOnlyFewCandidates)
{
    // Seven local rows, the server saw c1..c4: c5, c6, c7 are candidates
    // (3 of 7, less than half).
    EXPECT_EQ(await(dao().retirerAbsentes("A", {"c1", "c2", "c3", "c4"}, 1000)), 3);
    EXPECT_EQ(await(dao().count("A")), 4);
    EXPECT_TRUE(tokens("A", "c5").isEmpty());
    EXPECT_EQ(await(dao().count("B")), 1);
}

TEST_F(ConversationDaoTest, RetirerAbsentesCases)
{
    struct Case
    {
        QSet<QString> present;
        qint64 before;
        int removed;
    };
    // Five local rows: c1..c3, "zero" without a time and "partout" with the
    // token "*", which are never candidates.
    const Case cases[] = {
        {{}, 1000, 0},                 // 3 candidates among 5: more than half
        {{"c1"}, 1000, 2},             // 2 among 5
        {{"c1"}, 25, 1},               // c3 is not older than the pass
        {{"c1", "c2", "c3"}, 1000, 0}, // nothing missing
    };
    for (const Case &k : cases) {
        exec(QStringLiteral("DELETE FROM conversations"));
        exec(QStringLiteral("DELETE FROM conversation_visibility"));
        QList<ConversationsCompanion> rows;
        for (int i = 1; i <= 3; ++i)
            rows << conversation("A", QStringLiteral("c%1").arg(i), i * 10);
        rows << conversation("A", "zero", 0) << conversation("A", "partout", 5);
        const VisibilityMap visibility = tokensFor("partout", QStringList{"*"});
        await(dao().upsertBatch("A", rows, visibility));
        EXPECT_EQ(await(dao().retirerAbsentes("A", k.present, k.before)), k.removed);
        EXPECT_EQ(await(dao().count("A")), 5 - k.removed);
        EXPECT_TRUE(await(dao().existe("A", "zero")));
        EXPECT_TRUE(await(dao().existe("A", "partout")));
    }
}

TEST_F(ConversationDaoTest, RetenirSiAbsenteNeverTouchesAnExistingRow)
{
    await(dao().upsertBatch("A", {conversation("A", "c1", 10, "Awa")}));
    await(dao().applyLocal("A", "c1", {}));
    await(dao().retenirSiAbsente("A", conversation("A", "c1", 99, "Autre")));
    const auto r = row("A", "c1");
    EXPECT_EQ(r->contactName, QStringLiteral("Awa"));
    EXPECT_TRUE(r->localDirty);
    EXPECT_TRUE(tokens("A", "c1").isEmpty());

    await(dao().retenirSiAbsente("A", conversation("A", "c2", 5, "Nouveau")));
    EXPECT_EQ(row("A", "c2")->contactName, QStringLiteral("Nouveau"));
    EXPECT_EQ(tokens("A", "c2"), QStringList{"*"});
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "nouveau", 5))), QStringList{"c2"});
}

TEST_F(ConversationDaoTest, GrantVisibilityAddsTokensAndIgnoresAnEmptyOne)
{
    const VisibilityMap visibility = tokensFor("c1", QStringList{"u1"});
    await(dao().upsertBatch("A", {conversation("A", "c1", 1)}, visibility));
    await(dao().grantVisibility("A", {"c1", "c2"}, ""));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM conversation_visibility")).toInt(), 1);
    await(dao().grantVisibility("A", {"c1", "c2"}, "u9"));
    await(dao().grantVisibility("A", {"c1"}, "u9"));
    EXPECT_EQ(tokens("A", "c1"), (QStringList{"u1", "u9"}));
    EXPECT_EQ(tokens("A", "c2"), QStringList{"u9"});
}

TEST_F(ConversationDaoTest, DeleteOneKeepsTheMessages)
{
    const VisibilityMap visibility = tokensFor("c1", QStringList{"u1"});
    await(dao().upsertBatch("A", {conversation("A", "c1", 1, "Awa"), conversation("A", "c2", 2, "Awa")}, visibility));
    await(store->messageDao().upsertBatch({message("A", "c1", "m1", 1)}));
    await(dao().deleteOne("A", "c1"));
    EXPECT_FALSE(await(dao().existe("A", "c1")));
    EXPECT_TRUE(tokens("A", "c1").isEmpty());
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "awa", 10))), QStringList{"c2"});
    EXPECT_EQ(searchRows("A").size(), 1);
    EXPECT_TRUE(await(store->messageDao().exists("A", "c1", "m1")));
}

TEST(FtsMatch, TypedTextBecomesQuotedPrefixTerms)
{
    struct Case
    {
        const char *text;
        const char *match;
    };
    const Case cases[] = {
        {"Marché-Central  NORD", R"("marché"* "central"* "nord"*)"},
        {"jean.dupont@mail.com", R"("jean.dupont@mail.com"*)"},
        {"  +243 81-000 ", R"("243"* "81"* "000"*)"},
        {"il a dit \"oui\"", R"("il"* "a"* "dit"* "oui"*)"},
        {"Привет, мир", R"("привет"* "мир"*)"},
        {"!!! --- ...", ""},
        {"", ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ftsMatchOf(QString::fromUtf8(k.text)), QString::fromUtf8(k.match)) << k.text;
}

TEST_F(ConversationDaoTest, SearchIgnoresAccentsMatchesPrefixesAndKeepsNewestFirst)
{
    auto withBusiness = [](const char *id, qint64 t, const char *name, const char *json) {
        auto c = conversation("A", id, t, QString::fromUtf8(name));
        c.voravodaJson = QString::fromUtf8(json);
        return c;
    };
    auto blocked = withBusiness("c4", 40, "Hélène Mbala", "{}");
    blocked.blocked = true;
    await(dao().upsertBatch(
        "A", {withBusiness("c1", 10, "Élodie Kasongo", R"({"entreprise":"Boulangerie Fraîche"})"),
              withBusiness("c2", 30, "Eloi Mukendi", R"({"email":"eloi@kin.cd","telAppel":"0998877"})"),
              withBusiness("c3", 20, "Helene Kabila", R"({"idmClient":1234})"), blocked}));
    await(dao().upsertBatch("B", {withBusiness("c9", 99, "Élodie Autre", "{}")}));

    struct Case
    {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"elodie", {"c1"}},
        {"élodie kas", {"c1"}},
        {"EL", {"c2", "c1"}},
        {"hélène", {"c4", "c3"}}, // blocked ones too
        {"helene kab", {"c3"}},
        {"fraiche", {"c1"}},
        {"eloi@kin", {"c2"}},
        {"0998", {"c2"}},
        {"1234", {"c3"}},
        {"inconnu", {}},
        {"?!", {}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(idsOf(await(dao().searchFts("A", QString::fromUtf8(k.text), 10))), k.expected) << k.text;
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "hel", 1))), QStringList{"c4"});
}

TEST_F(ConversationDaoTest, SearchWithoutTermsRunsNoQuery)
{
    store.reset();
    store = std::make_unique<AppDatabase>(path());
    std::atomic<int> searches{0};
    store->db().setStatementObserver([&](const QString &sql) {
        if (sql.contains(QLatin1String("MATCH")))
            ++searches;
    });
    await(dao().upsertBatch("A", {conversation("A", "c1", 1, "Awa")}));
    EXPECT_TRUE(await(dao().searchFts("A", " -- ", 10)).isEmpty());
    EXPECT_EQ(searches.load(), 0);
    EXPECT_EQ(await(dao().searchFts("A", "awa", 10)).size(), 1);
    EXPECT_EQ(searches.load(), 1);
}

TEST_F(ConversationDaoTest, SearchOverManyMatchesKeepsTheNewestOfTheWorkspace)
{
    // Thousands of matches (walked through the inbox index) or a few
    // (looked up one by one) give the same answer.
    QList<ConversationsCompanion> rows;
    for (int i = 0; i < 5000; ++i)
        rows << conversation("A", QStringLiteral("c%1").arg(i), i, QStringLiteral("Client %1").arg(i));
    rows << conversation("A", "rare", 2500, "Client Zébulon");
    await(dao().upsertBatch("A", rows));
    QList<ConversationsCompanion> other;
    for (int i = 0; i < 100; ++i)
        other << conversation("B", QStringLiteral("b%1").arg(i), 10'000 + i, QStringLiteral("Client %1").arg(i));
    await(dao().upsertBatch("B", other));
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "client", 3))), (QStringList{"c4999", "c4998", "c4997"}));
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "client zeb", 3))), QStringList{"rare"});
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "client 12", 3))), (QStringList{"c1299", "c1298", "c1297"}));
    EXPECT_EQ(idsOf(await(dao().searchFts("B", "client", 2))), (QStringList{"b99", "b98"}));
}

// Each search row sits at its conversation's rowid, through upserts,
// deletions and pruning.
TEST_F(ConversationDaoTest, SearchRowsFollowTheirConversationsRowids)
{
    auto consistent = [&] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM conversations_fts f LEFT JOIN conversations c "
                                     "ON c.rowid = f.rowid WHERE c.id IS NOT f.conversation_id "
                                     "OR c.tenant_id IS NOT f.tenant_id"))
                   .toInt() == 0 &&
               scalar(QStringLiteral("SELECT COUNT(*) FROM conversations")).toInt() ==
                   scalar(QStringLiteral("SELECT COUNT(*) FROM conversations_fts")).toInt();
    };
    await(dao().upsertBatch("A", {conversation("A", "c1", 1, "Awa"), conversation("A", "c2", 2, "Jean")}));
    await(dao().upsertBatch("B", {conversation("B", "c1", 3, "Kofi")}));
    await(dao().upsertBatch("A", {conversation("A", "c2", 4, "Jean Paul"), conversation("A", "c3", 5, "Éric")}));
    EXPECT_TRUE(consistent());
    await(dao().deleteOne("A", "c1"));
    await(dao().retenirSiAbsente("A", conversation("A", "c9", 6, "Grâce")));
    EXPECT_TRUE(consistent());
    EXPECT_EQ(await(dao().retirerAbsentes("A", {"c2", "c9"}, 100)), 1); // c3
    EXPECT_TRUE(consistent());
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA application_id")).toLongLong(), schema::kSearchRowidsMark);
}

// Rows written at other rowids (by another program) never show a wrong
// conversation: the search answers the exact way and the next opening
// rebuilds the search table.
TEST_F(ConversationDaoTest, SearchRowsAtForeignRowidsAreDetectedAndRebuilt)
{
    await(dao().upsertBatch("A", {conversation("A", "c1", 1, "Awa"), conversation("A", "c2", 2, "Jean")}));
    const qint64 jeanRowid = scalar(QStringLiteral("SELECT rowid FROM conversations WHERE id = 'c2'")).toLongLong();
    // A foreign writer: Awa's row moved to Jean's rowid, Jean's gone.
    exec(QStringLiteral("DELETE FROM conversations_fts"));
    exec(QStringLiteral("INSERT INTO conversations_fts (rowid, tenant_id, conversation_id, contact_name, "
                        "voravoda_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client) "
                        "VALUES (?, 'A', 'c1', 'Awa', '', '', '', '', '', '')"),
         {jeanRowid});
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "awa", 5))), QStringList{"c1"});
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA application_id")).toLongLong(), 0);

    await(store->close());
    store = std::make_unique<AppDatabase>(path());
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA application_id")).toLongLong(), schema::kSearchRowidsMark);
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "jean", 5))), QStringList{"c2"});
    EXPECT_EQ(idsOf(await(dao().searchFts("A", "awa", 5))), QStringList{"c1"});
}

TEST_F(ConversationDaoTest, WipeOfOneWorkspaceLeavesTheOthersAndTheOutbox)
{
    for (const QString tenant : {"A", "B"}) {
        const VisibilityMap visibility = tokensFor("c1", QStringList{"*"});
        await(dao().upsertBatch(tenant, {conversation(tenant, "c1", 1, "Awa")}, visibility));
        await(store->messageDao().upsertBatch({message(tenant, "c1", "m1", 1)}));
        exec(QStringLiteral("INSERT INTO chip_counters (tenant_id, doc_id) VALUES (?, '_all')"), {tenant});
        exec(QStringLiteral("INSERT INTO outbox (local_id, tenant_id, kind, payload_json, created_at, updated_at) "
                            "VALUES ('o1', ?, 'register_operation', '{}', 1, 1)"),
             {tenant});
        exec(QStringLiteral("INSERT INTO outbox_stock (local_id, tenant_id, product_id, type, delta, created_at) "
                            "VALUES (?, ?, 'p1', 'vente', -1, 1)"),
             {QString(QStringLiteral("o-") + tenant), tenant});
    }
    await(store->accountDao().remember("Awa", "awa@ex.com", "A"));
    WatchProbe<QList<ConversationRow>> probe;
    probe.subscription = dao().watchList(10, "A", probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));

    await(store->oublierLesDiscussions("A"));
    ASSERT_TRUE(probe.waitFor(2));
    EXPECT_TRUE(probe.last().isEmpty());
    for (const char *table : {"conversations", "conversation_visibility", "messages", "chip_counters",
                              "conversations_fts"}) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE tenant_id = ?").arg(table);
        EXPECT_EQ(scalar(sql, {"A"}).toInt(), 0) << table;
        EXPECT_EQ(scalar(sql, {"B"}).toInt(), 1) << table;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox_stock")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM local_accounts")).toInt(), 1);
    EXPECT_EQ(idsOf(await(dao().searchFts("B", "awa", 5))), QStringList{"c1"});
}

} // namespace
