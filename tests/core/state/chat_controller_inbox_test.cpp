// The inbox side of the chat controller against a real local store and a
// real embedded backend: the head list and its paging up to the ceiling,
// the filter chips and how they exclude each other, the search (local
// matches at once, the server's after the pause, late answers dropped), the
// counters from the counters documents and the local recount, and the
// branches.
#include "core/state/chat_fixture.h"
#include "platform/backend/model/write_op.h"
#include "services/boot_trace.h"
#include "sync/conversation_mapper.h"

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

class ChatInboxTest : public ChatFixture
{
protected:
    // `n` conversations, the newest first by id order: c000 is the newest.
    void storeMany(int n)
    {
        QList<db::ConversationsCompanion> rows;
        for (int i = 0; i < n; ++i)
            rows.append(fiche(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')),
                              QStringLiteral("Client %1").arg(i), kBase - qint64(i) * 60'000));
        store(rows);
    }

    void counters(const QString &doc, const Map &fields)
    {
        serverSet(QStringLiteral("tenants/t1/counters/") + doc, fields);
    }
    void city(const QString &id, const QString &name, const QStringList &agentUids = {})
    {
        backend::Array agents;
        for (const QString &uid : agentUids)
            agents.push_back(Value(Map{{QStringLiteral("uid"), Value(uid)}, {QStringLiteral("name"), Value(uid)}}));
        serverSet(QStringLiteral("tenants/t1/cities/") + id,
                  Map{{QStringLiteral("name"), Value(name)}, {QStringLiteral("agents"), Value(agents)}});
    }
    static QStringList namesOf(const QList<City> &cities)
    {
        QStringList out;
        for (const City &c : cities)
            out.append(c.name);
        return out;
    }
};

TEST_F(ChatInboxTest, TheHeadListsTheNewestAndAFullPageMeansMore)
{
    for (const int n : {49, 50}) {
        SCOPED_TRACE(n);
        await(store_->db().customUpdate(QStringLiteral("DELETE FROM conversations"), {},
                                        {QStringLiteral("conversations")}));
        storeMany(n);
        start();
        ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == n; }));
        EXPECT_EQ(ctl().conversations().first().id, QStringLiteral("c000"));
        EXPECT_EQ(ctl().conversations().last().id, QStringLiteral("c%1").arg(n - 1, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(ctl().hasMore(), n == 50);
        EXPECT_FALSE(ctl().isFiltering());
        controller_.reset();
    }
}

TEST_F(ChatInboxTest, PagingStopsAtTheCeilingOf400)
{
    storeMany(420);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 50; }));
    int loads = 0;
    while (ctl().hasMore() && loads < 20) {
        await(ctl().loadMore());
        ++loads;
        EXPECT_FALSE(ctl().loadingMore());
    }
    EXPECT_EQ(ctl().conversations().size(), 400);
    EXPECT_TRUE(ctl().chargementPlafonne());
    EXPECT_FALSE(ctl().hasMore());
    // Every page came from the device: the server was never asked.
    EXPECT_EQ(olderFetches, 0);
    // Nothing older than the oldest shown was skipped or repeated.
    const QStringList ids = shown();
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 400);
    EXPECT_EQ(ids.last(), QStringLiteral("c399"));

    // With a filter on, the ceiling is not what the list shows.
    ctl().setUnreadOnly(true);
    EXPECT_FALSE(ctl().chargementPlafonne());
}

TEST_F(ChatInboxTest, AShortOlderPageAsksTheServerOnceAndEndsThePaging)
{
    storeMany(70);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 50; }));
    ASSERT_TRUE(ctl().hasMore());
    await(ctl().loadMore());
    EXPECT_EQ(ctl().conversations().size(), 70);
    EXPECT_EQ(olderFetches, 1);
    EXPECT_FALSE(ctl().hasMore());
    EXPECT_FALSE(ctl().chargementPlafonne());
    // Nothing more to load: a further call fetches nothing.
    await(ctl().loadMore());
    EXPECT_EQ(olderFetches, 1);
}

TEST_F(ChatInboxTest, FilterChipsCombineAndExcludeEachOther)
{
    auto a = fiche(QStringLiteral("a"), QStringLiteral("Awa"), kBase);
    a.stage = std::optional<QString>(QStringLiteral("Devis"));
    a.city = std::optional<QString>(QStringLiteral("Gombe"));
    a.assignedTo = std::optional<QString>(uid_);
    a.unreadCount = qint64(2);
    a.hasUnread = true;
    auto b = fiche(QStringLiteral("b"), QStringLiteral("Bienvenu"), kBase - 1000);
    b.stage = std::optional<QString>(QStringLiteral("Gagné"));
    b.city = std::optional<QString>(QStringLiteral("Limete"));
    b.status = QStringLiteral("pending");
    b.assignedTo = std::optional<QString>(QStringLiteral("u2"));
    auto c = fiche(QStringLiteral("c"), QStringLiteral("Cédric"), kBase - 2000);
    c.city = std::optional<QString>(QStringLiteral("Gombe"));
    c.status = QStringLiteral("resolved");
    auto d = fiche(QStringLiteral("d"), QStringLiteral("Bloqué"), kBase + 5000);
    d.blocked = true;
    d.city = std::optional<QString>(QStringLiteral("Gombe"));
    store({a, b, c, d});
    start();
    ASSERT_TRUE(waitUntil([&] { return shown() == QStringList({"a", "b", "c"}); }));

    const auto expectShown = [&](const QStringList &ids) {
        EXPECT_TRUE(waitUntil([&] { return shown() == ids; })) << shown().join(',').toStdString();
    };

    ctl().setCityFilter(QStringLiteral("Gombe"));
    expectShown({"a", "c"});
    ctl().setUnreadOnly(true);
    expectShown({"a"});
    // A stage takes the place of the branch; unread-only stays.
    ctl().setStageFilter(QStringLiteral("Gagné"));
    EXPECT_FALSE(ctl().cityFilter());
    EXPECT_TRUE(ctl().unreadOnly());
    expectShown({});
    ctl().setUnreadOnly(false);
    expectShown({"b"});
    ctl().setCityFilter(QStringLiteral("Limete"));
    EXPECT_FALSE(ctl().stageFilter());
    expectShown({"b"});

    ctl().clearFilters();
    EXPECT_FALSE(ctl().isFiltering());
    expectShown({"a", "b", "c"});

    ctl().setAssignedToMe(true);
    expectShown({"a"});
    // A status takes assigned-to-me off, and the reverse.
    ctl().setStatusFilter(QStringLiteral("resolved"));
    EXPECT_FALSE(ctl().assignedToMe());
    expectShown({"c"});
    ctl().setAssignedToMe(true);
    EXPECT_FALSE(ctl().statusFilter());
    expectShown({"a"});
    EXPECT_TRUE(ctl().hasRemovableFilter());

    // The same value again runs no query and tells nobody. A query, once
    // started, tells its listeners before the setter returns: what is
    // counted right after the calls is the whole answer, where a quiet
    // spell on the wall clock would take a late answer of an earlier query
    // (a loaded machine) for one of these calls.
    const int before = changes;
    ctl().setAssignedToMe(true);
    ctl().setStageFilter(std::nullopt);
    ctl().setSearch(QStringLiteral("   "));
    EXPECT_EQ(changes, before);
    EXPECT_EQ(shown(), QStringList({"a"}));
}

TEST_F(ChatInboxTest, ASalesAgentOnlyEverSeesTheirOwnConversations)
{
    auto mine = fiche(QStringLiteral("243810000001"), QStringLiteral("Awa Mbuyi"), kBase);
    mine.assignedTo = std::optional<QString>(uid_);
    auto other = fiche(QStringLiteral("243810000002"), QStringLiteral("Awa Kalala"), kBase - 1000);
    other.assignedTo = std::optional<QString>(QStringLiteral("u2"));
    auto nobody = fiche(QStringLiteral("243810000003"), QStringLiteral("Awa Ngoy"), kBase - 2000);
    store({mine, other, nobody});
    start(true);

    EXPECT_TRUE(ctl().assignedToMe());
    EXPECT_TRUE(ctl().isFiltering());
    EXPECT_FALSE(ctl().hasRemovableFilter());
    ASSERT_TRUE(waitUntil([&] { return shown() == QStringList({"243810000001"}); }));
    ctl().setAssignedToMe(false);
    EXPECT_TRUE(ctl().assignedToMe());
    ctl().setStatusFilter(QStringLiteral("pending"));
    EXPECT_TRUE(ctl().assignedToMe());
    ctl().clearFilters();
    EXPECT_TRUE(ctl().assignedToMe());
    ASSERT_TRUE(waitUntil([&] { return shown() == QStringList({"243810000001"}); }));

    // Search: the local matches and the server's answer are both restricted.
    ctl().setSearch(QStringLiteral("awa"));
    EXPECT_EQ(shown(), QStringList({"243810000001"}));
    ASSERT_TRUE(waitUntil([&] { return !ctl().searching(); }));
    EXPECT_EQ(shown(), QStringList({"243810000001"}));

    // The contacts directory too; its paging follows the unrestricted page.
    EXPECT_EQ(idsOf(await(ctl().listContacts(QString()))), QStringList({"243810000001"}));
    QList<db::ConversationsCompanion> many;
    for (int i = 0; i < 60; ++i)
        many.append(fiche(QStringLiteral("24382%1").arg(i, 7, 10, QLatin1Char('0')),
                          QStringLiteral("Zoé %1").arg(i, 2, 10, QLatin1Char('0')), kBase - 10'000 - i));
    store(many);
    const ChatController::ContactsPage first = await(ctl().listContactsPage(std::nullopt));
    EXPECT_EQ(idsOf(first.page), QStringList({"243810000001"}));
    EXPECT_TRUE(first.hasMore);
    ASSERT_TRUE(first.cursor);
    EXPECT_EQ(*first.cursor, QStringLiteral("zoé 46"));
    const ChatController::ContactsPage second = await(ctl().listContactsPage(first.cursor));
    EXPECT_TRUE(second.page.isEmpty());
    EXPECT_FALSE(second.hasMore);
    EXPECT_EQ(second.cursor, QStringLiteral("zoé 59"));
    const ChatController::ContactsPage past = await(ctl().listContactsPage(second.cursor));
    EXPECT_EQ(past.cursor, second.cursor);

    // Opening someone else's conversation is refused and leaves everything as it was.
    ctl().clearFilters();
    ctl().select(QStringLiteral("243810000002"));
    EXPECT_FALSE(ctl().selectedId());
    Conversation seed;
    seed.id = QStringLiteral("243810000002");
    seed.assignedTo = QStringLiteral("u2");
    ctl().select(seed.id, seed);
    EXPECT_FALSE(ctl().selectedId());
    EXPECT_TRUE(journal.contains(QStringLiteral("[CLOISON] ouverture refusée : 243810000002 assignée à u2")));
    Conversation unassigned;
    unassigned.id = QStringLiteral("243810000003");
    ctl().select(unassigned.id, unassigned);
    EXPECT_FALSE(ctl().selectedId());
    EXPECT_TRUE(journal.contains(QStringLiteral("[CLOISON] ouverture refusée : 243810000003 assignée à personne")));
}

TEST_F(ChatInboxTest, LocalMatchesShowAtOnceByWordsOrByFourDigitsOfThePhone)
{
    auto awa = fiche(QStringLiteral("243810001234"), QStringLiteral("Awa Mbuyi"), kBase);
    awa.voravodaJson = QStringLiteral("{\"entreprise\": \"Boulangerie Kin\", \"email\": \"awa@kin.cd\"}");
    auto jean = fiche(QStringLiteral("243990005678"), QStringLiteral("Jean Ilunga"), kBase - 1000);
    store({awa, jean});
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 2; }));

    const struct
    {
        QString text;
        QStringList ids;
    } cases[] = {
        {QStringLiteral("awa"), {"243810001234"}},
        {QStringLiteral("  MBUYI  awa "), {"243810001234"}},
        // Accents are ignored either way.
        {QStringLiteral("Âwa mbuyï"), {"243810001234"}},
        {QStringLiteral("boulangerie"), {"243810001234"}},
        {QStringLiteral("kin.cd"), {"243810001234"}},
        {QStringLiteral("awa jean"), {}},
        // No word matches, but 8 digits of the phone do.
        {QStringLiteral("+243 81-000"), {"243810001234"}},
        // Four digits are enough...
        {QStringLiteral("56-78"), {"243990005678"}},
        // ...three are not.
        {QStringLiteral("5-6-7"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ctl().setSearch(c.text);
        EXPECT_EQ(ctl().search(), c.text.trimmed());
        EXPECT_TRUE(ctl().searching());
        EXPECT_EQ(shown(), c.ids);
        EXPECT_FALSE(ctl().visibleTotal());
        EXPECT_FALSE(ctl().hasMore());
    }
}

TEST_F(ChatInboxTest, TheServerIsAskedAfterThePauseAndALateAnswerIsDropped)
{
    store({fiche(QStringLiteral("243810000001"), QStringLiteral("Awa"), kBase)});
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 1; }));

    Conversation old;
    old.id = QStringLiteral("ancien");
    old.contactName = QStringLiteral("Réponse tardive");
    old.lastMessageTime = QDateTime::fromMSecsSinceEpoch(kBase - 5000);
    Conversation fresh;
    fresh.id = QStringLiteral("nouveau");
    fresh.contactName = QStringLiteral("Bonne réponse");
    fresh.lastMessageTime = QDateTime::fromMSecsSinceEpoch(kBase - 9000);
    remote_->searchAnswers.insert(QStringLiteral("xavier"), {{old}, 300});
    remote_->searchAnswers.insert(QStringLiteral("xavi"), {{fresh}, 0});

    // Typing quickly asks the server once, for the last text only.
    ctl().setSearch(QStringLiteral("x"));
    ctl().setSearch(QStringLiteral("xav"));
    ctl().setSearch(QStringLiteral("xavier"));
    ASSERT_TRUE(waitUntil([&] { return remote_->searches.size() == 1; }));
    EXPECT_EQ(remote_->searches, QStringList({"xavier"}));
    EXPECT_TRUE(ctl().searching());

    // The text changes before that answer: the new one wins.
    ctl().setSearch(QStringLiteral("xavi"));
    ASSERT_TRUE(waitUntil([&] { return !ctl().searching(); }));
    EXPECT_EQ(shown(), QStringList({"nouveau"}));
    pumpEvents(450);
    EXPECT_EQ(shown(), QStringList({"nouveau"}));
    EXPECT_EQ(remote_->searches, QStringList({"xavier", "xavi"}));

    // The device's own full-text index answers first when it finds something.
    ctl().setSearch(QStringLiteral("awa"));
    ASSERT_TRUE(waitUntil([&] { return !ctl().searching(); }));
    EXPECT_EQ(shown(), QStringList({"243810000001"}));
    EXPECT_EQ(remote_->searches.size(), 2);

    ctl().clearFilters();
    EXPECT_EQ(shown(), QStringList({"243810000001"}));
}

TEST_F(ChatInboxTest, CountersComeFromTheCountersDocuments)
{
    city(QStringLiteral("g"), QStringLiteral("Gombe"));
    city(QStringLiteral("l"), QStringLiteral("Limete"));
    counters(QStringLiteral("_all"), Map{{"total", Value(12)},
                                          {"unread", Value(3)},
                                          {"pending", Value(2)},
                                          {"resolved", Value(4)},
                                          {"stage_a_relancer", Value(5)},
                                          {"city_gombe", Value(6)},
                                          {"cityUnread_gombe", Value(1)}});
    counters(uid_, Map{{"mine", Value(7)}});
    // What the device holds says otherwise: the documents win.
    store({fiche(QStringLiteral("a"), QStringLiteral("Awa"), kBase)});
    start();
    ctl().updateCountStages({QStringLiteral("À relancer"), QStringLiteral("Perdu")});
    ASSERT_TRUE(waitUntil([&] {
        return ctl().countTotal() == 12 && ctl().countForStage(QStringLiteral("À relancer")) == 5 &&
               ctl().cityCountFor(QStringLiteral("Gombe")).total == 6;
    }));
    EXPECT_EQ(ctl().countUnread(), 3);
    EXPECT_EQ(ctl().countPending(), 2);
    EXPECT_EQ(ctl().countResolved(), 4);
    EXPECT_EQ(ctl().countMine(), 7);
    EXPECT_EQ(ctl().countForStage(QStringLiteral("Perdu")), 0);
    EXPECT_EQ(ctl().cityCountFor(QStringLiteral("Gombe")), (db::BranchCount{6, 1}));
    EXPECT_EQ(ctl().cityCountFor(QStringLiteral("Limete")), (db::BranchCount{0, 0}));
    EXPECT_EQ(ctl().cityCountFor(QStringLiteral("Inconnue")), (db::BranchCount{0, 0}));
    EXPECT_TRUE(BootTrace::instance().jalons().contains(ChatController::kJalonCompteurs));

    // The total shown follows the filter.
    const struct
    {
        std::function<void()> set;
        std::optional<qint64> total;
    } cases[] = {
        {[&] {}, 12},
        {[&] { ctl().setUnreadOnly(true); }, 3},
        {[&] { ctl().setStatusFilter(QStringLiteral("pending")); }, 2},
        {[&] { ctl().setStatusFilter(QStringLiteral("resolved")); }, 4},
        {[&] { ctl().setAssignedToMe(true); }, 7},
        {[&] { ctl().setStageFilter(QStringLiteral("À relancer")); }, 5},
        {[&] { ctl().setStageFilter(QStringLiteral("Jamais compté")); }, std::nullopt},
        {[&] { ctl().setCityFilter(QStringLiteral("Gombe")); }, 6},
        {[&] { ctl().setCityFilter(QStringLiteral("Inconnue")); }, std::nullopt},
        {[&] { ctl().setSearch(QStringLiteral("awa")); }, std::nullopt},
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(i++);
        ctl().clearFilters();
        c.set();
        EXPECT_EQ(ctl().visibleTotal(), c.total);
    }

    // A change of the documents reaches the chips.
    counters(QStringLiteral("_all"), Map{{"total", Value(13)}});
    ASSERT_TRUE(waitUntil([&] { return ctl().countTotal() == 13; }));
    EXPECT_EQ(ctl().countUnread(), 0);
}

TEST_F(ChatInboxTest, WithoutCountersDocumentTheDeviceCountsThenTheDocumentTakesOver)
{
    city(QStringLiteral("g"), QStringLiteral("Gombe"));
    auto a = fiche(QStringLiteral("a"), QStringLiteral("Awa"), kBase);
    a.unreadCount = qint64(1);
    a.hasUnread = true;
    a.assignedTo = std::optional<QString>(uid_);
    a.city = std::optional<QString>(QStringLiteral("Gombe"));
    a.stage = std::optional<QString>(QStringLiteral("Devis"));
    auto b = fiche(QStringLiteral("b"), QStringLiteral("Bob"), kBase - 1);
    b.status = QStringLiteral("pending");
    b.city = std::optional<QString>(QStringLiteral("Gombe"));
    auto b2 = fiche(QStringLiteral("b2"), QStringLiteral("Béa"), kBase - 1);
    b2.status = QStringLiteral("pending");
    auto c = fiche(QStringLiteral("c"), QStringLiteral("Cédric"), kBase - 2);
    c.status = QStringLiteral("resolved");
    auto blocked = fiche(QStringLiteral("z"), QStringLiteral("Bloqué"), kBase - 3);
    blocked.blocked = true;
    blocked.status = QStringLiteral("pending");
    store({a, b, b2, c, blocked});
    start();
    ctl().updateCountStages({QStringLiteral("Devis")});
    ASSERT_TRUE(waitUntil([&] { return ctl().countTotal() == 4 && ctl().cityCountFor("Gombe").total == 2; }));
    EXPECT_EQ(ctl().countUnread(), 1);
    EXPECT_EQ(ctl().countMine(), 1);
    EXPECT_EQ(ctl().countPending(), 2);
    EXPECT_EQ(ctl().countResolved(), 1);
    EXPECT_EQ(ctl().countForStage(QStringLiteral("Devis")), 1);
    EXPECT_EQ(ctl().cityCountFor(QStringLiteral("Gombe")), (db::BranchCount{2, 1}));

    counters(QStringLiteral("_all"), Map{{"total", Value(40)}, {"unread", Value(9)}});
    ASSERT_TRUE(waitUntil([&] { return ctl().countTotal() == 40; }));
    EXPECT_EQ(ctl().countUnread(), 9);
    // Live counters: a forced recount only applies them again.
    ctl().refreshCounts();
    pumpEvents(100);
    EXPECT_EQ(ctl().countTotal(), 40);
}

TEST_F(ChatInboxTest, OfflineTheDeviceWaitsForTheNetworkBeforeCounting)
{
    store({fiche(QStringLiteral("a"), QStringLiteral("Awa"), kBase)});
    link().setState(backend::NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 1; }));
    pumpEvents(300);
    EXPECT_EQ(ctl().countTotal(), 0);

    NetworkService::instance().setEnLigne(true);
    EXPECT_TRUE(waitUntil([&] { return ctl().countTotal() == 1; }));
}

TEST_F(ChatInboxTest, ACountWaitsWhileTheOpenConversationIsLoading)
{
    auto a = fiche(QStringLiteral("a"), QStringLiteral("Awa"), kBase);
    store({a});
    start();
    // The conversation has a history but none of it is on the device yet.
    ctl().select(QStringLiteral("a"));
    pumpEvents(300);
    EXPECT_FALSE(ctl().messagesLoaded());
    EXPECT_EQ(ctl().countTotal(), 0);
    ctl().clearSelection();
    EXPECT_TRUE(waitUntil([&] { return ctl().countTotal() == 1; }));
}

TEST_F(ChatInboxTest, BranchesFollowTheUsersAttachment)
{
    city(QStringLiteral("g"), QStringLiteral("Gombe"));
    city(QStringLiteral("l"), QStringLiteral("Limete"));
    storeMany(70);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().cities().size() == 2 && ctl().conversations().size() == 50; }));
    EXPECT_EQ(namesOf(ctl().cities()), QStringList({"Gombe", "Limete"}));
    await(ctl().loadMore());
    ASSERT_EQ(ctl().conversations().size(), 70);

    // A branch the user is not part of: the list goes on as it was.
    city(QStringLiteral("m"), QStringLiteral("Masina"), {QStringLiteral("u2")});
    ASSERT_TRUE(waitUntil([&] { return ctl().cities().size() == 3; }));
    pumpEvents(50);
    EXPECT_EQ(ctl().conversations().size(), 70);

    // The user joins a branch: only that branch is listed, and the list
    // starts again from the newest.
    city(QStringLiteral("l"), QStringLiteral("Limete"), {QStringLiteral("u3"), uid_});
    ASSERT_TRUE(waitUntil([&] { return ctl().cities().size() == 1; }));
    EXPECT_EQ(namesOf(ctl().cities()), QStringList({"Limete"}));
    EXPECT_TRUE(waitUntil([&] { return ctl().conversations().size() == 50; }));
    EXPECT_TRUE(ctl().hasMore());
}

TEST_F(ChatInboxTest, MediaUploadsResumeAtStartAndWhenTheNetworkReturns)
{
    start();
    EXPECT_EQ(remote_->resumed, 1);
    NetworkService::instance().setEnLigne(false);
    EXPECT_EQ(remote_->resumed, 1);
    NetworkService::instance().setEnLigne(true);
    EXPECT_EQ(remote_->resumed, 2);
    ctl().dispose();
    NetworkService::instance().setEnLigne(false);
    NetworkService::instance().setEnLigne(true);
    EXPECT_EQ(remote_->resumed, 2);
}

} // namespace
