// The probe, the health and the connectivity against a real embedded backend
// whose simulated link the tests cut, freeze and restore.
#include "core/services/network_watch_fixture.h"
#include "platform/backend/firestore.h"
#include "utils/app_config.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using backend::NetworkLink;
using test::await;
using test::FakeConnectivity;
using test::pumpEvents;
using test::waitUntil;

class NetworkProbeTest : public test::NetworkWatchFixture<test::EmbeddedDataTest>
{
protected:
    static QString instant(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }
    QString sonde(const QString &suite) const { return QStringLiteral("[SONDE] ") + instant(horloge) + suite; }
    int compte(const QString &prefixe) const { return int(journal.withPrefix(prefixe).size()); }

    // A server read started now whose failure code is kept ("" while it waits, "ok" on success).
    std::shared_ptr<QString> lectureEnAttente(const QString &path)
    {
        auto resultat = std::make_shared<QString>();
        auto lire = [](backend::DocumentRef doc, std::shared_ptr<QString> resultat) -> QCoro::Task<void> {
            try {
                co_await doc.get(backend::Source::Server);
                *resultat = QStringLiteral("ok");
            } catch (const backend::BackendException &e) {
                *resultat = e.code();
            }
        };
        async::fireAndForget(lire(db().doc(path), resultat), QStringLiteral("TEST"));
        return resultat;
    }

    // The facility of the application in embedded mode: the system's list
    // (here a fake one) joined to the simulated link.
    FakeConnectivity *connectiviteLiee()
    {
        auto *systeme = new FakeConnectivity();
        auto *liee = new LinkedConnectivity(systeme, &link());
        systeme->setParent(liee);
        net().setConnectivite(liee);
        return systeme;
    }
};

TEST_F(NetworkProbeTest, AnAnsweredProbeLogsOk)
{
    net().watchTenant(QString::fromLatin1(kTenant));
    await(net().sonder());
    EXPECT_TRUE(journal.contains(sonde(QStringLiteral(" ok (0ms)"))));
    EXPECT_EQ(net().silencesConsecutifs(), 0);
}

TEST_F(NetworkProbeTest, AFrozenLinkWithTheInternetAnsweringIsRecycledAtOnce)
{
    net().watchTenant(QString::fromLatin1(kTenant));
    link().setState(NetworkLink::State::Frozen);
    auto attente = lectureEnAttente(QStringLiteral("tenants/t1/conversations/c1"));
    pumpEvents(20);
    ASSERT_TRUE(attente->isEmpty()); // held by the frozen link

    // Real HEAD to the loopback server (plain HTTPS still goes through), real database switch.
    await(net().sonder());
    EXPECT_TRUE(journal.contains(
        sonde(QStringLiteral(" base muette mais Internet répond en 0ms → liaison figée, recyclage immédiat"))));
    EXPECT_TRUE(journal.contains(QStringLiteral("[RESEAU] base rouverte en 0 ms")));
    EXPECT_EQ(net().silencesConsecutifs(), 0);
    EXPECT_FALSE(net().recyclageEnCours());
    // Turning the network off dropped the stalled connection and what it held.
    ASSERT_TRUE(waitUntil([&] { return !attente->isEmpty(); }));
    EXPECT_EQ(*attente, QStringLiteral("unavailable"));
    EXPECT_TRUE(net().enLigne());

    link().setState(NetworkLink::State::Online);
    avancer(15000);
    await(net().sonder());
    EXPECT_TRUE(journal.contains(sonde(QStringLiteral(" ok (0ms)"))));
}

TEST_F(NetworkProbeTest, TwoSilencesWithSilentServersTurnTheDeviceOfflineAfterTheRegainFails)
{
    connectiviteFactice();
    compterBascules();
    serveurs(false);
    networkTimings().intervalleContreVerificationMs = 60000;
    net().watchTenant(QString::fromLatin1(kTenant));
    link().setState(NetworkLink::State::Frozen);

    await(net().sonder());
    EXPECT_TRUE(journal.contains(
        sonde(QStringLiteral(" sans réponse en 0:00:00.150000 (1/2) — on attend la sonde suivante"))));
    EXPECT_EQ(net().silencesConsecutifs(), 1);
    EXPECT_EQ(verifications, 1);
    EXPECT_TRUE(bascules.isEmpty());

    avancer(15000);
    await(net().sonder());
    EXPECT_TRUE(journal.contains(sonde(QStringLiteral(" 2 silences consécutifs → canal jugé mort, recyclage"))));
    EXPECT_TRUE(journal.contains(QStringLiteral(
        "[SONDE] les serveurs ne répondent pas non plus : réseau coupé pour Kovra, on guette son retour")));
    EXPECT_EQ(net().silencesConsecutifs(), 0);
    ASSERT_TRUE(waitUntil([&] { return !net().enLigne() && !net().regainEnCours(); }));
    EXPECT_EQ(verifications, 2 + 25);
    EXPECT_TRUE(net().sansLien());
    EXPECT_TRUE(bascules.isEmpty());
}

TEST_F(NetworkProbeTest, ASlowInternetAtTheFirstSilenceWaitsThenTheSecondRecycles)
{
    compterBascules();
    serveurs(true, 2000); // answers, but in 2 s
    net().watchTenant(QString::fromLatin1(kTenant));
    link().setState(NetworkLink::State::Frozen);

    await(net().sonder());
    const qint64 premier = horloge - 2000;
    EXPECT_TRUE(journal.contains(QStringLiteral("[SONDE] ") + instant(premier)
                                 + QStringLiteral(" sans réponse en 0:00:00.150000 (1/2) — on attend la sonde suivante")));
    EXPECT_TRUE(bascules.isEmpty());

    avancer(15000);
    await(net().sonder());
    EXPECT_EQ(compte(QStringLiteral("[SONDE] ") + instant(horloge - 2000)
                     + QStringLiteral(" 2 silences consécutifs → canal jugé mort, recyclage")),
              1);
    EXPECT_EQ(bascules, (QStringList{QStringLiteral("off"), QStringLiteral("on")}));
    EXPECT_TRUE(net().enLigne());
}

TEST_F(NetworkProbeTest, ARefusedProbeIsALiveChannelAndResetsTheCount)
{
    serveurs(false);
    net().watchTenant(QString::fromLatin1(kTenant));
    link().setState(NetworkLink::State::Frozen);
    await(net().sonder());
    ASSERT_EQ(net().silencesConsecutifs(), 1);

    link().setState(NetworkLink::State::Online);
    net().watchTenant(QStringLiteral("autre")); // not this user's workspace: refused
    avancer(15000);
    await(net().sonder());
    EXPECT_EQ(net().silencesConsecutifs(), 0);
    const QStringList lignes = journal.withPrefix(sonde(QStringLiteral(" réponse en 0ms (")));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_TRUE(lignes.first().contains(QStringLiteral("permission-denied")));
    EXPECT_TRUE(lignes.first().endsWith(QStringLiteral(") — canal vivant")));
}

TEST_F(NetworkProbeTest, AnIdleUserIsProbedAboutOnceAMinute)
{
    net().watchTenant(QString::fromLatin1(kTenant));
    struct Pas
    {
        qint64 avance;
        bool interaction;
        bool sonde;
    };
    const Pas pas[] = {
        {0, false, true},       // the creation counts as an interaction
        {15000, false, true},   // active: every tick
        {121000, false, true},  // idle now, but the last probe is 121 s old
        {15000, false, false},  // idle, last probe 15 s ago
        {30000, false, false},  // 45 s
        {15000, false, true},   // 60 s
        {15000, true, true},    // active again
    };
    int attendues = 0;
    for (const Pas &p : pas) {
        avancer(p.avance);
        if (p.interaction)
            net().signalerInteraction();
        await(net().sonder());
        attendues += p.sonde ? 1 : 0;
        EXPECT_EQ(compte(QStringLiteral("[SONDE]")), attendues) << p.avance;
    }
}

TEST_F(NetworkProbeTest, AStuckRecyclingIsReleasedByTheProbeAfter25Seconds)
{
    net().setInterrupteurBase([this](bool actif) -> QCoro::Task<void> {
        if (!actif)
            co_await porte; // released at the end of the test
    });
    networkTimings().limiteBasculeBaseMs = 3600 * 1000;
    net().watchTenant(QString::fromLatin1(kTenant));
    async::fireAndForget(net().recycle(true), QStringLiteral("TEST"));
    ASSERT_TRUE(net().recyclageEnCours());

    avancer(24999);
    await(net().sonder());
    EXPECT_EQ(compte(QStringLiteral("[SONDE]")), 0);
    EXPECT_TRUE(net().recyclageEnCours());

    avancer(1);
    await(net().sonder());
    EXPECT_TRUE(journal.contains(QStringLiteral("[SONDE] réouverture calée depuis plus de 25 s : on la libère")));
    EXPECT_TRUE(journal.contains(sonde(QStringLiteral(" ok (0ms)"))));
    EXPECT_FALSE(net().recyclageEnCours());
}

TEST_F(NetworkProbeTest, TheProbeTimerProbesOnItsOwn)
{
    networkTimings().intervalleSondeMs = 20;
    net().watchTenant(QString::fromLatin1(kTenant));
    ASSERT_TRUE(waitUntil([&] { return compte(QStringLiteral("[SONDE]")) >= 2; }));
    EXPECT_EQ(compte(QStringLiteral("[SONDE]")), compte(sonde(QStringLiteral(" ok ("))));
}

TEST_F(NetworkProbeTest, ACutLinkTurnsTheDeviceOfflineAndItsReturnRecyclesTheDatabase)
{
    connectiviteLiee();
    networkTimings().intervalleContreVerificationMs = 60000;
    await(net().start());
    ASSERT_TRUE(net().enLigne());

    link().setState(NetworkLink::State::Offline);
    ASSERT_TRUE(waitUntil([&] { return !net().enLigne(); }));
    EXPECT_TRUE(net().sansLien());
    EXPECT_TRUE(net().connectivite().isEmpty());

    link().setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return net().enLigne() && !net().sansLien(); }));
    ASSERT_TRUE(waitUntil([&] { return journal.contains(QStringLiteral("[RESEAU] base rouverte en 0 ms")); }));
    EXPECT_EQ(net().connectivite(), QStringList{QStringLiteral("eth0")});
    // The database answers again.
    net().watchTenant(QString::fromLatin1(kTenant));
    await(net().sonder());
    EXPECT_TRUE(journal.contains(sonde(QStringLiteral(" ok (0ms)"))));
}

TEST_F(NetworkProbeTest, TheDefaultFacilityFollowsTheEmbeddedLink)
{
    networkTimings().intervalleContreVerificationMs = 60000;
    await(net().start());
    link().setState(NetworkLink::State::Offline);
    ASSERT_TRUE(waitUntil([&] { return !net().enLigne(); }));
    EXPECT_TRUE(net().connectivite().isEmpty());
}

TEST_F(NetworkProbeTest, TheProbeAddressIsTheLoopbackServerWithTheEmbeddedBackend)
{
    EXPECT_EQ(net().adresseSonde(), QUrl(backend::BackendServices::current().functionsBaseUrl + QStringLiteral("/")));
    EXPECT_EQ(net().adresseSonde().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(adresseSondeParDefaut(BackendConfig{}), net().adresseSonde());
}

// ---------------------------------------------------------------------------
// Backend health

class FirestoreHealthTest : public NetworkProbeTest
{
protected:
    void SetUp() override
    {
        NetworkProbeTest::SetUp();
        QObject::connect(&health(), &FirestoreHealth::joignableChanged, &contexte,
                         [this] { vus.append(health().joignable()); });
    }

    bool attendreJoignable(std::optional<bool> valeur, int ms = 3000)
    {
        return waitUntil([&] { return health().joignable() == valeur; }, ms);
    }

    QObject contexte;
    QList<std::optional<bool>> vus;
};

TEST_F(FirestoreHealthTest, UnknownUntilTheServerAnswers)
{
    EXPECT_EQ(health().joignable(), std::nullopt);
    EXPECT_FALSE(health().derniereReponseServeur().has_value());
    health().watch(QString::fromLatin1(kTenant));
    ASSERT_TRUE(attendreJoignable(true));
    EXPECT_EQ(health().derniereReponseServeur(), horloge);
    EXPECT_FALSE(health().injoignable());
}

TEST_F(FirestoreHealthTest, OnlyTheCacheForTheDelayMakesTheServerUnreachableAndTheServerBringsItBack)
{
    networkTimings().delaiCacheSeulMs = 300;
    health().watch(QString::fromLatin1(kTenant));
    ASSERT_TRUE(attendreJoignable(true));

    link().setState(NetworkLink::State::Offline);
    ASSERT_TRUE(waitUntil([&] { return health().attenteEnCours(); }));
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_EQ(health().joignable(), true);
    ASSERT_TRUE(attendreJoignable(false));
    EXPECT_GE(chrono.elapsed(), 250);
    EXPECT_TRUE(health().injoignable());

    avancer(5000);
    link().setState(NetworkLink::State::Online);
    ASSERT_TRUE(attendreJoignable(true));
    EXPECT_EQ(health().derniereReponseServeur(), horloge);
    EXPECT_EQ(vus, (QList<std::optional<bool>>{true, false, true}));
}

TEST_F(FirestoreHealthTest, NeverUnreachableInTheBackgroundAndAFreshWaitOnResume)
{
    health().watch(QString::fromLatin1(kTenant));
    ASSERT_TRUE(attendreJoignable(true));
    net().appPaused();
    EXPECT_TRUE(health().suspendu());
    link().setState(NetworkLink::State::Offline);
    pumpEvents(400);
    EXPECT_EQ(health().joignable(), true);
    EXPECT_FALSE(health().attenteEnCours());

    health().reprendre();
    EXPECT_TRUE(health().attenteEnCours());
    ASSERT_TRUE(attendreJoignable(false));
}

TEST_F(FirestoreHealthTest, AResumeTurnsUnreachableIntoUnknownThenWaitsAgain)
{
    health().watch(QString::fromLatin1(kTenant));
    ASSERT_TRUE(attendreJoignable(true));
    link().setState(NetworkLink::State::Offline);
    ASSERT_TRUE(attendreJoignable(false));

    health().suspendre();
    health().reprendre();
    EXPECT_EQ(health().joignable(), std::nullopt);
    EXPECT_TRUE(health().attenteEnCours()); // the cache was serving: a fresh wait
    ASSERT_TRUE(attendreJoignable(false));
    EXPECT_EQ(vus, (QList<std::optional<bool>>{true, false, std::nullopt, false}));
}

TEST_F(FirestoreHealthTest, WatchIgnoresAnEmptyOrTheSameWorkspace)
{
    health().watch(QString());
    EXPECT_TRUE(health().tenantSurveille().isEmpty());
    health().watch(QString::fromLatin1(kTenant));
    ASSERT_TRUE(attendreJoignable(true));
    health().watch(QString::fromLatin1(kTenant));
    health().watch(QString());
    EXPECT_EQ(health().tenantSurveille(), QString::fromLatin1(kTenant));
    EXPECT_EQ(vus.size(), 1);
}

} // namespace
} // namespace kovra
