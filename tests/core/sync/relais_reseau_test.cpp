// The network relay against a real embedded backend: the backend health is
// driven through the simulated link (offline long enough to be judged
// unreachable, then frozen so that server functions still answer), the two
// relay functions are fakes that record what they receive, and the answers
// land in a real local store.
#include "core/services/network_watch_fixture.h"
#include "data/callable_client.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "platform/backend/auth.h"
#include "sync/relais_reseau.h"
#include "utils/async.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

namespace kovra {
namespace {

using backend::NetworkLink;
using test::await;
using test::pumpEvents;
using test::waitUntil;

QJsonObject objetJson(const char *texte)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(texte));
    EXPECT_TRUE(doc.isObject()) << texte;
    return doc.object();
}

// The answer as the server-function client hands it over.
QVariantMap reponseDe(const char *texte) { return objetJson(texte).toVariantMap(); }

class RelaisReseauTest : public test::NetworkWatchFixture<test::EmbeddedDataTest>
{
protected:
    void SetUp() override
    {
        NetworkWatchFixture::SetUp();
        relais().reinitialiser();
        RelaisTimings t;
        t.tickMs = 3'600'000; // passes come only from what a test does
        t.apresEnvoiMs = 30;
        relais().setTimings(t);
        store = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));

        backend_->functions().registerFunction(
            QStringLiteral("relaisNouveautes"),
            [this](const backend::CallContext &ctx, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                const int index = int(demandes.size());
                demandes.append(data.toObject());
                appelants.append(ctx.uid);
                while (retenir) {
                    auto pause = async::sleep(5);
                    co_await std::move(pause);
                }
                ++reponsesEnvoyees;
                if (echecs > 0) {
                    --echecs;
                    throw backend::FunctionError(QStringLiteral("failed-precondition"),
                                                 QStringLiteral("Relais indisponible."));
                }
                QJsonObject reponse = reponses.value(index);
                co_return reponse;
            });
        backend_->functions().registerFunction(
            QStringLiteral("relaisEnvoyerTexte"),
            [this](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                envois.append(data.toObject());
                if (envoiRefuse)
                    throw backend::FunctionError(QStringLiteral("invalid-argument"), QStringLiteral("Texte refusé."));
                co_return QJsonObject();
            });
    }

    void TearDown() override
    {
        relais().reinitialiser();
        retenir = false;
        waitUntil([&] { return reponsesEnvoyees == demandes.size(); }, 2000);
        pumpEvents(20);
        await(store->close());
        store.reset();
        NetworkWatchFixture::TearDown();
    }

    static RelaisReseau &relais() { return RelaisReseau::instance(); }

    void brancher()
    {
        relais().brancher([this] { return store.get(); }, [this] { return suivies; }, [this] { return tenant; });
    }

    // The server answers (at the test clock's time), then only the cache
    // does for the health's delay, then the link freezes: documents hang
    // while server functions answer.
    bool rendreInjoignable()
    {
        health().watch(QString::fromLatin1(kTenant));
        if (!waitUntil([&] { return health().joignable() == true; }))
            return false;
        derniereReponse = horloge;
        link().setState(NetworkLink::State::Offline);
        if (!waitUntil([&] { return health().joignable() == false; }))
            return false;
        link().setState(NetworkLink::State::Frozen);
        return true;
    }

    void repondre(int demande, const char *json) { reponses.insert(demande, objetJson(json)); }

    bool attendreDemandes(int n) { return waitUntil([&] { return demandes.size() >= n; }); }
    bool attendreReponses(int n) { return waitUntil([&] { return reponsesEnvoyees >= n; }); }
    // The pass that got the n-th answer has had time to write it.
    void laisserVerser(int n)
    {
        ASSERT_TRUE(attendreReponses(n));
        pumpEvents(100);
    }

    static qint64 depuis(const QJsonObject &demande) { return demande.value(QStringLiteral("depuisMs")).toInteger(-1); }
    static QStringList liste(const QJsonObject &demande, const char *cle)
    {
        QStringList out;
        for (const QJsonValue &v : demande.value(QLatin1String(cle)).toArray())
            out.append(v.toString());
        return out;
    }

    int compter(const QString &sql, const QVariantList &args = {})
    {
        const auto rows = await(store->db().customSelect(sql, args));
        return rows.isEmpty() ? -1 : rows.first().first().toInt();
    }
    int conversations() { return compter(QStringLiteral("SELECT COUNT(*) FROM conversations")); }

    void ecrireMessage(const QString &conversationId, const QString &id, const QString &direction,
                       const QString &status)
    {
        auto m = db::MessagesCompanion::insert(id, QString::fromLatin1(kTenant), conversationId, direction,
                                               QStringLiteral("text"), 1000);
        m.status = status;
        await(store->messageDao().upsertBatch({m}));
    }

    QCoro::Task<void> envoyer(const QString &conversationId)
    {
        return relais().envoyerTexte(QStringLiteral("Awa"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'000),
                                     conversationId, QStringLiteral("local-1"), std::nullopt, std::nullopt,
                                     std::nullopt, QStringLiteral("Bonjour"));
    }

    std::unique_ptr<db::AppDatabase> store;
    QStringList suivies;
    QString tenant = QString::fromLatin1(kTenant);
    qint64 derniereReponse = 0;

    QList<QJsonObject> demandes;
    QStringList appelants;
    QMap<int, QJsonObject> reponses; // by the request's rank; none: an empty answer
    int reponsesEnvoyees = 0;
    int echecs = 0;
    bool retenir = false;
    QList<QJsonObject> envois;
    bool envoiRefuse = false;
};

// ---------------------------------------------------------------------------
// Entering and leaving service

TEST_F(RelaisReseauTest, OnlineButUnreachableStartsTheRelayWithAForcedPassBackFromTheLastServerAnswer)
{
    QList<bool> changements;
    QObject contexte;
    QObject::connect(&relais(), &RelaisReseau::actifChanged, &contexte, [&](bool a) { changements.append(a); });
    ASSERT_TRUE(rendreInjoignable());
    avancer(90'000); // the cursor follows the last answer, not the present time
    suivies = QStringList{QStringLiteral("c1"), QStringLiteral("c0")};
    repondre(0, R"({"conversations": [{"id": "c1", "data": {"contactName": "Awa"}}], "a": 1700000050000})");

    brancher();
    EXPECT_TRUE(relais().actif());
    EXPECT_EQ(changements, QList<bool>{true});
    EXPECT_EQ(journal.withPrefix(QStringLiteral("[RELAIS]")),
              QStringList{QStringLiteral("[RELAIS] liaison permanente coupée : relais en service")});
    ASSERT_TRUE(attendreDemandes(1));
    EXPECT_EQ(depuis(demandes[0]), derniereReponse - 120'000);
    EXPECT_EQ(liste(demandes[0], "suivies"), QStringList{QStringLiteral("c1")});
    EXPECT_EQ(liste(demandes[0], "forcer"), QStringList{QStringLiteral("c1")});
    EXPECT_EQ(appelants, QStringList{uid_});

    ASSERT_TRUE(waitUntil([&] { return relais().curseur() == 1'700'000'050'000; }));
    EXPECT_EQ(compter(QStringLiteral("SELECT COUNT(*) FROM conversations WHERE tenant_id = 't1' AND id = 'c1'")), 1);
    EXPECT_TRUE(journal.contains(QStringLiteral("[RELAIS] 1 conversation(s) versée(s)")));
}

TEST_F(RelaisReseauTest, NobodySignedInKeepsTheRelayOutOfService)
{
    ASSERT_TRUE(rendreInjoignable());
    await(backend_->auth().signOut());
    brancher();
    EXPECT_FALSE(relais().actif());
    // A later change of the watched flags does not start it either.
    net().setEnLigne(false);
    net().setEnLigne(true);
    EXPECT_FALSE(relais().actif());
    pumpEvents(50);
    EXPECT_TRUE(demandes.isEmpty());
    EXPECT_TRUE(journal.withPrefix(QStringLiteral("[RELAIS]")).isEmpty());
}

TEST_F(RelaisReseauTest, WhileTheServerStillAnswersOrUnknownTheRelayStaysOut)
{
    brancher();
    EXPECT_FALSE(relais().actif()); // unknown
    health().watch(QString::fromLatin1(kTenant));
    ASSERT_TRUE(waitUntil([&] { return health().joignable() == true; }));
    EXPECT_FALSE(relais().actif());
    EXPECT_TRUE(demandes.isEmpty());
}

TEST_F(RelaisReseauTest, OfflineStopsTheRelayAndBackOnlineRestartsItWithAFreshCursor)
{
    ASSERT_TRUE(rendreInjoignable());
    suivies = QStringList{QStringLiteral("c1")};
    brancher();
    brancher(); // the listeners are attached once
    repondre(0, R"({"a": 1700000099000})");
    ASSERT_TRUE(attendreDemandes(1));
    ASSERT_TRUE(waitUntil([&] { return relais().curseur() == 1'700'000'099'000; }));

    net().setEnLigne(false);
    EXPECT_FALSE(relais().actif());
    EXPECT_EQ(journal.withPrefix(QStringLiteral("[RELAIS] relais arrêté")).size(), 1);

    net().setEnLigne(true);
    EXPECT_TRUE(relais().actif());
    ASSERT_TRUE(attendreDemandes(2));
    EXPECT_EQ(depuis(demandes[1]), derniereReponse - 120'000);
    // A new service forgets the followed conversation: it is widened again.
    EXPECT_EQ(liste(demandes[1], "forcer"), QStringList{QStringLiteral("c1")});
    EXPECT_EQ(journal.withPrefix(QStringLiteral("[RELAIS] liaison permanente coupée")).size(), 2);
}

// How a pass in flight loses its answer.
enum class Sortie { ServeurJoignable, SanteInconnue, HorsLigne, AutreEspace };

class RelaisReponseTardiveTest : public RelaisReseauTest, public ::testing::WithParamInterface<Sortie>
{
};

TEST_P(RelaisReponseTardiveTest, AnAnswerArrivingAfterTheRelayLeftOrTheWorkspaceChangedIsDropped)
{
    ASSERT_TRUE(rendreInjoignable());
    retenir = true;
    repondre(0, R"({"conversations": [{"id": "tard", "data": {"contactName": "Tardif"}}],
                    "messages": {"tard": [{"id": "m1", "data": {"text": "x"}}]},
                    "a": 1800000000000})");
    brancher();
    ASSERT_TRUE(attendreDemandes(1));
    const qint64 curseur = relais().curseur();

    switch (GetParam()) {
    case Sortie::ServeurJoignable:
        link().setState(NetworkLink::State::Online);
        ASSERT_TRUE(waitUntil([&] { return health().joignable() == true; }));
        break;
    case Sortie::SanteInconnue:
        health().suspendre();
        health().reprendre();
        ASSERT_EQ(health().joignable(), std::nullopt);
        break;
    case Sortie::HorsLigne:
        net().setEnLigne(false);
        break;
    case Sortie::AutreEspace:
        tenant = QStringLiteral("t2");
        break;
    }
    const bool enService = GetParam() == Sortie::AutreEspace;
    EXPECT_EQ(relais().actif(), enService);
    EXPECT_EQ(journal.contains(QStringLiteral("[RELAIS] relais arrêté")), !enService);

    retenir = false;
    laisserVerser(1);
    EXPECT_EQ(conversations(), 0);
    EXPECT_EQ(compter(QStringLiteral("SELECT COUNT(*) FROM messages")), 0);
    EXPECT_EQ(relais().curseur(), curseur);
    EXPECT_TRUE(journal.withPrefix(QStringLiteral("[RELAIS] passage manqué")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sorties, RelaisReponseTardiveTest,
                         ::testing::Values(Sortie::ServeurJoignable, Sortie::SanteInconnue, Sortie::HorsLigne,
                                           Sortie::AutreEspace));

TEST_F(RelaisReseauTest, ARelayRestartedWhileAnOldPassHangsPassesAtOnceAndKeepsItsOwnCursor)
{
    ASSERT_TRUE(rendreInjoignable());
    retenir = true;
    repondre(0, R"({"conversations": [{"id": "vieux", "data": {}}], "a": 1800000000000})");
    repondre(1, R"({"a": 1700000111000})");
    brancher();
    ASSERT_TRUE(attendreDemandes(1));

    net().setEnLigne(false);
    net().setEnLigne(true);
    ASSERT_TRUE(attendreDemandes(2)); // not held back by the pass of the earlier service
    retenir = false;
    laisserVerser(2);
    EXPECT_EQ(relais().curseur(), 1'700'000'111'000);
    EXPECT_EQ(conversations(), 0);
}

// ---------------------------------------------------------------------------
// Passes

TEST_F(RelaisReseauTest, OnlyANumberAbove0MovesTheCursor)
{
    struct Case
    {
        const char *reponse;
        qint64 curseurApres;
    };
    const Case cases[] = {
        {R"({"a": 1700000005000})", 1'700'000'005'000},
        {R"({"a": 0})", 1'700'000'005'000},
        {R"({"a": "1700000009999"})", 1'700'000'005'000},
        {R"({"a": -3})", 1'700'000'005'000},
        {R"({"a": null})", 1'700'000'005'000},
        {R"({})", 1'700'000'005'000},
        {R"({"a": 1700000007000.8})", 1'700'000'007'000},
        {R"({"a": 0.5})", 1'700'000'007'000},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        repondre(i, cases[i].reponse);
    RelaisTimings t;
    t.tickMs = 10;
    relais().setTimings(t);
    ASSERT_TRUE(rendreInjoignable());
    brancher();
    const int n = int(std::size(cases));
    ASSERT_TRUE(attendreDemandes(n + 1));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].reponse);
        EXPECT_EQ(depuis(demandes[i + 1]), cases[i].curseurApres);
    }
}

TEST_F(RelaisReseauTest, AFailedPassIsLoggedAndAsksAgainFromTheSameCursor)
{
    RelaisTimings t;
    t.tickMs = 10;
    relais().setTimings(t);
    echecs = 1;
    repondre(1, R"({"a": 1700000005000})");
    ASSERT_TRUE(rendreInjoignable());
    brancher();
    ASSERT_TRUE(attendreDemandes(3));
    EXPECT_TRUE(journal.contains(QStringLiteral("[RELAIS] passage manqué : failed-precondition : Relais indisponible.")));
    EXPECT_EQ(depuis(demandes[1]), depuis(demandes[0]));
    EXPECT_EQ(depuis(demandes[2]), 1'700'000'005'000);
}

TEST_F(RelaisReseauTest, AnActiveUserIsPolledEveryTickAnIdleOneAboutOnceAMinute)
{
    RelaisTimings t;
    t.tickMs = 10;
    relais().setTimings(t);
    ASSERT_TRUE(rendreInjoignable());
    avancer(200'000); // no interaction for more than 120 s
    brancher();
    ASSERT_TRUE(attendreDemandes(1)); // the forced pass at start
    pumpEvents(100);
    EXPECT_EQ(demandes.size(), 1);

    avancer(60'000);
    ASSERT_TRUE(attendreDemandes(2));
    pumpEvents(100);
    EXPECT_EQ(demandes.size(), 2);

    net().signalerInteraction();
    ASSERT_TRUE(attendreDemandes(4));
}

TEST_F(RelaisReseauTest, NoPassWithoutAStoreOrAWorkspaceNorInTheBackground)
{
    RelaisTimings t;
    t.tickMs = 10;
    relais().setTimings(t);
    ASSERT_TRUE(rendreInjoignable());
    tenant.clear(); // the synchronisation is stopped
    brancher();
    EXPECT_TRUE(relais().actif());
    pumpEvents(100);
    EXPECT_TRUE(demandes.isEmpty());

    relais().brancher([] { return static_cast<db::AppDatabase *>(nullptr); }, [] { return QStringList(); },
                      [] { return QString::fromLatin1(kTenant); });
    pumpEvents(100);
    EXPECT_TRUE(demandes.isEmpty());

    tenant = QString::fromLatin1(kTenant);
    brancher();
    ASSERT_TRUE(attendreDemandes(1));
    net().appPaused();
    // A pass begun just before the pause still reaches the server (its call
    // is on its way): it lands first, then no other pass starts.
    pumpEvents(150);
    ASSERT_TRUE(waitUntil([&] { return reponsesEnvoyees == demandes.size(); }));
    const auto avant = demandes.size();
    pumpEvents(150);
    EXPECT_EQ(demandes.size(), avant);
    EXPECT_TRUE(relais().actif());
}

TEST_F(RelaisReseauTest, TheFollowedConversationIsWidenedWhenFirstOpenedThenOnlyWhileATextAwaitsItsStatus)
{
    ASSERT_TRUE(rendreInjoignable());
    suivies = QStringList{QStringLiteral("c1"), QStringLiteral("c0")};
    brancher();
    ASSERT_TRUE(attendreDemandes(1));
    EXPECT_EQ(liste(demandes[0], "forcer"), QStringList{QStringLiteral("c1")});
    laisserVerser(1);

    struct Etape
    {
        const char *nom;
        std::function<void()> avant;
        QStringList suivies;
        QStringList forcer;
    };
    const QString c1 = QStringLiteral("c1");
    const QString c2 = QStringLiteral("c2");
    const QList<Etape> etapes = {
        {"rien en attente", [] {}, {c1}, {}},
        {"texte entrant en attente",
         [&] { ecrireMessage(c1, QStringLiteral("e1"), QStringLiteral("incoming"), QStringLiteral("pending")); },
         {c1},
         {}},
        {"texte sortant d'une autre conversation",
         [&] { ecrireMessage(QStringLiteral("c0"), QStringLiteral("s0"), QStringLiteral("outgoing"),
                             QStringLiteral("pending")); },
         {c1},
         {}},
        {"texte sortant en attente",
         [&] {
             ecrireMessage(c1, QStringLiteral("s1"), QStringLiteral("outgoing"), QStringLiteral("pending"));
             // Its status comes back with this pass.
             repondre(int(demandes.size()), R"({"messages": {"c1": [{"id": "s1", "data": {"direction": "outgoing",
                                                "status": "delivered", "text": "Bonjour"}}]}})");
         },
         {c1},
         {c1}},
        {"statut revenu", [] {}, {c1}, {}},
        {"texte sortant en file",
         [&] { ecrireMessage(c1, QStringLiteral("s2"), QStringLiteral("outgoing"), QStringLiteral("queued")); },
         {c1},
         {c1}},
        {"autre conversation ouverte", [&] { suivies = QStringList{c2, c1}; }, {c2}, {c2}},
        {"la même ensuite", [] {}, {c2}, {}},
        {"plus aucune suivie", [&] { suivies.clear(); }, {}, {}},
    };
    int n = 1;
    for (const Etape &e : etapes) {
        SCOPED_TRACE(e.nom);
        e.avant();
        await(envoyer(QStringLiteral("c1")));
        ++n;
        ASSERT_TRUE(attendreDemandes(n));
        EXPECT_EQ(liste(demandes[n - 1], "suivies"), e.suivies);
        EXPECT_EQ(liste(demandes[n - 1], "forcer"), e.forcer);
        laisserVerser(n);
    }
}

// ---------------------------------------------------------------------------
// Relayed texts

TEST_F(RelaisReseauTest, ARelayedTextCarriesItsReplyOnlyWhenGiven)
{
    struct Case
    {
        const char *nom;
        std::optional<bool> fromMe;
        std::optional<QString> texte;
        std::optional<QString> wamid;
        const char *attendu;
    };
    const Case cases[] = {
        {"sans réponse", std::nullopt, std::nullopt, std::nullopt,
         R"({"conversationId": "c1", "messageId": "m-1", "text": "Bonjour", "clientAtMs": 1700000000123,
             "agentName": "Awa"})"},
        {"réponse complète", false, QStringLiteral("Votre commande ?"), QStringLiteral("wamid.42"),
         R"({"conversationId": "c1", "messageId": "m-1", "text": "Bonjour", "clientAtMs": 1700000000123,
             "agentName": "Awa", "replyToFromMe": false, "replyToText": "Votre commande ?",
             "replyToWamid": "wamid.42"})"},
        {"identifiant seul", std::nullopt, std::nullopt, QStringLiteral("wamid.7"),
         R"({"conversationId": "c1", "messageId": "m-1", "text": "Bonjour", "clientAtMs": 1700000000123,
             "agentName": "Awa", "replyToWamid": "wamid.7"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nom);
        envois.clear();
        await(relais().envoyerTexte(QStringLiteral("Awa"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'123),
                                    QStringLiteral("c1"), QStringLiteral("m-1"), c.fromMe, c.texte, c.wamid,
                                    QStringLiteral("Bonjour")));
        ASSERT_EQ(envois.size(), 1);
        EXPECT_EQ(envois[0], objetJson(c.attendu));
    }
}

TEST_F(RelaisReseauTest, ASentTextIsFollowedByAForcedPassAndARefusedOneReachesTheSender)
{
    RelaisTimings t = RelaisTimings{};
    t.tickMs = 3'600'000;
    t.apresEnvoiMs = 150;
    relais().setTimings(t);
    ASSERT_TRUE(rendreInjoignable());
    avancer(200'000); // an idle user, and the pass at start is recent: only a forced pass goes
    brancher();
    ASSERT_TRUE(attendreDemandes(1));
    laisserVerser(1);

    QElapsedTimer chrono;
    chrono.start();
    await(envoyer(QStringLiteral("c1")));
    ASSERT_TRUE(attendreDemandes(2));
    EXPECT_GE(chrono.elapsed(), 140);

    envoiRefuse = true;
    try {
        await(envoyer(QStringLiteral("c1")));
        ADD_FAILURE() << "refus non transmis";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("invalid-argument"));
        EXPECT_EQ(e.message(), QStringLiteral("Texte refusé."));
    }
    pumpEvents(400);
    EXPECT_EQ(demandes.size(), 2);
}

// ---------------------------------------------------------------------------
// Writing an answer

TEST_F(RelaisReseauTest, AnAnswerWritesItsConversationsWithVisibilityAndItsMessagesSkippingMalformedItems)
{
    // Tokens the answer replaces.
    await(store->conversationDao().upsertBatch(QStringLiteral("t1"),
                                               {db::ConversationsCompanion::insert(QStringLiteral("42"),
                                                                                   QStringLiteral("t1"), 1)},
                                               db::VisibilityMap{qMakePair(QStringLiteral("42"),
                                                                           QStringList{QStringLiteral("vieux")})}));
    const QVariantMap reponse = reponseDe(R"({
        "conversations": [
            {"id": "c1", "data": {"contactName": "Awa", "unreadCount": 3, "followUpStage": 2.7,
                                  "lastMessageTime": {"__ts": 1700000000000}, "visibleTo": ["u1", "*"]}},
            {"id": 42, "data": {"contactName": "Numéro"}},
            "pas un objet",
            {"id": "", "data": {"contactName": "vide"}},
            {"data": {"contactName": "sans identifiant"}},
            {"id": "c3", "data": [1, 2]},
            {"id": "c4", "data": {"__ts": 5}},
            {"id": "c5", "data": {"contactName": 7}}
        ],
        "messages": {
            "c1": [
                {"id": "m1", "data": {"direction": "outgoing", "text": "Bonjour", "status": "delivered",
                                      "timestamp": {"__ts": 1700000000500}}},
                "x",
                {"id": "m2", "data": "texte"},
                {"id": "", "data": {"text": "sans identifiant"}},
                {"id": "m5", "data": {"text": 5}}
            ],
            "c9": [{"id": "m3", "data": {"text": "ailleurs"}}],
            "c8": "pas une liste"
        }
    })");
    await(RelaisReseau::verser(*store, QStringLiteral("t1"), reponse));

    const auto convs = await(store->db().customSelect(
        QStringLiteral("SELECT id, contact_name, unread_count, last_message_time, follow_up_stage FROM conversations "
                       "WHERE tenant_id = 't1' ORDER BY id")));
    ASSERT_EQ(convs.size(), 2);
    EXPECT_EQ(convs[0].value("id").toString(), QStringLiteral("42"));
    EXPECT_EQ(convs[0].value("contact_name").toString(), QStringLiteral("Numéro"));
    EXPECT_EQ(convs[1].value("id").toString(), QStringLiteral("c1"));
    EXPECT_EQ(convs[1].value("unread_count").toInt(), 3);
    EXPECT_EQ(convs[1].value("follow_up_stage").toInt(), 2);
    EXPECT_EQ(convs[1].value("last_message_time").toLongLong(), 1'700'000'000'000);

    const auto jetons = await(store->db().customSelect(
        QStringLiteral("SELECT conversation_id, token FROM conversation_visibility ORDER BY conversation_id, token")));
    ASSERT_EQ(jetons.size(), 2);
    EXPECT_EQ(jetons[0].value("conversation_id").toString(), QStringLiteral("c1"));
    EXPECT_EQ(jetons[0].value("token").toString(), QStringLiteral("*"));
    EXPECT_EQ(jetons[1].value("token").toString(), QStringLiteral("u1"));

    const auto messages = await(store->db().customSelect(QStringLiteral(
        "SELECT id, conversation_id, direction, status, message_text, timestamp FROM messages ORDER BY id")));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].value("id").toString(), QStringLiteral("m1"));
    EXPECT_EQ(messages[0].value("conversation_id").toString(), QStringLiteral("c1"));
    EXPECT_EQ(messages[0].value("direction").toString(), QStringLiteral("outgoing"));
    EXPECT_EQ(messages[0].value("status").toString(), QStringLiteral("delivered"));
    EXPECT_EQ(messages[0].value("timestamp").toLongLong(), 1'700'000'000'500);
    EXPECT_EQ(messages[1].value("id").toString(), QStringLiteral("m3"));
    EXPECT_EQ(messages[1].value("conversation_id").toString(), QStringLiteral("c9"));

    EXPECT_TRUE(journal.contains(QStringLiteral("[RELAIS] 2 conversation(s) versée(s)")));
    EXPECT_EQ(journal.withPrefix(QStringLiteral("[RELAIS] conversation c5 ignorée : ")).size(), 1);
    EXPECT_EQ(journal.withPrefix(QStringLiteral("[RELAIS] message c1/m5 ignoré : ")).size(), 1);
}

TEST_F(RelaisReseauTest, TheWrittenLineCountsConversationsAndAppearsOnlyWhenSomethingCame)
{
    struct Case
    {
        const char *reponse;
        const char *ligne; // nullptr: none
    };
    const Case cases[] = {
        {R"({"messages": {"c1": [{"id": "m1", "data": {"text": "x"}}]}})", "[RELAIS] 0 conversation(s) versée(s)"},
        {R"({"messages": {"c1": []}})", "[RELAIS] 0 conversation(s) versée(s)"},
        {R"({"messages": {}})", nullptr},
        {R"({"conversations": [], "a": 5})", nullptr},
        {R"({"conversations": "rien", "messages": [1]})", nullptr},
        {R"({"conversations": [{"id": "x", "data": {}}, {"id": "y", "data": {}}, {"id": "z", "data": {}}]})",
         "[RELAIS] 3 conversation(s) versée(s)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reponse);
        test::LogRecorder lignes;
        await(RelaisReseau::verser(*store, QStringLiteral("t1"), reponseDe(c.reponse)));
        const QStringList attendu = c.ligne ? QStringList{QString::fromUtf8(c.ligne)} : QStringList();
        EXPECT_EQ(lignes.withPrefix(QStringLiteral("[RELAIS]")), attendu);
    }
}

// ---------------------------------------------------------------------------
// Pure parts

TEST(RelaisDepuisJson, TaggedFormsNeedExactlyOneMemberAndEverythingElseIsConvertedMemberByMember)
{
    using backend::Array;
    using backend::Map;
    using backend::Value;
    struct Case
    {
        const char *json;
        Value attendu;
    };
    const Case cases[] = {
        {R"({"__ts": 1700000000123})", Value(backend::Timestamp::fromMillis(1'700'000'000'123))},
        {R"({"__ts": 1500.5})", Value(backend::Timestamp::fromMicros(1'500'500))},
        {R"({"__ts": 5, "x": 1})", Value(Map{{"__ts", Value(5)}, {"x", Value(1)}})},
        {R"({"__ts": "hier"})", Value(Map{{"__ts", Value("hier")}})},
        {R"({"__geo": [48.85, 2.35]})", Value(backend::GeoPoint{48.85, 2.35})},
        {R"({"__geo": [1]})", Value(Map{{"__geo", Value(Array{Value(1)})}})},
        {R"({"__ref": "tenants/t1/users/u1"})", Value("tenants/t1/users/u1")},
        {R"({"__ref": 3})", Value(Map{{"__ref", Value(3)}})},
        {R"({"a": [1, {"__ts": 1000}, [true, null, "x"]], "b": {"c": 2.5, "d": {}}})",
         Value(Map{{"a", Value(Array{Value(1), Value(backend::Timestamp::fromMillis(1000)),
                                      Value(Array{Value(true), Value(), Value("x")})})},
                   {"b", Value(Map{{"c", Value(2.5)}, {"d", Value(Map{})}})}})},
        {R"([3, 2.5, "texte", false, null])",
         Value(Array{Value(3), Value(2.5), Value("texte"), Value(false), Value()})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(c.json));
        const QJsonValue entree = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        EXPECT_EQ(RelaisReseau::depuisJson(entree), c.attendu);
        // The same through the map form the server-function client gives.
        EXPECT_EQ(RelaisReseau::depuisJson(QJsonValue::fromVariant(entree.toVariant())), c.attendu);
    }
}

TEST(RelaisDoitPasser, ForcedOrAnActiveUserOrAMinuteSinceTheLastPass)
{
    struct Case
    {
        bool attention;
        qint64 depuisMs;
        bool force;
        bool attendu;
    };
    const Case cases[] = {
        {false, 0, true, true},
        {true, 0, false, true},
        {false, 0, false, false},
        {false, 59'999, false, false},
        {false, 60'000, false, true},
        {false, 1'700'000'000'000, false, true}, // never passed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attention << " " << c.depuisMs << " " << c.force);
        EXPECT_EQ(RelaisReseau::doitPasser(c.attention, c.depuisMs, c.force), c.attendu);
    }
    RelaisTimings court;
    court.passageMaxMs = 10;
    EXPECT_FALSE(RelaisReseau::doitPasser(false, 9, false, court));
    EXPECT_TRUE(RelaisReseau::doitPasser(false, 10, false, court));
}

} // namespace
} // namespace kovra
