#include "core/services/network_watch_fixture.h"
#include "utils/app_config.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::await;
using test::FakeConnectivity;
using test::pumpEvents;
using test::waitUntil;

class NetworkWatchTest : public test::NetworkWatchFixture<test::DataLayerTest>
{
protected:
    // The line "[tag] message" was logged.
    bool journalise(const QString &ligne) const { return journal.contains(ligne); }
    int compte(const QString &prefixe) const { return int(journal.withPrefix(prefixe).size()); }

    static QString instant(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }

    // A database switch whose "off" hangs until the test ends.
    void extinctionBloquee()
    {
        net().setInterrupteurBase([this](bool actif) -> QCoro::Task<void> {
            bascules.append(actif ? QStringLiteral("on") : QStringLiteral("off"));
            if (!actif)
                co_await porte;
        });
    }
};

// ---------------------------------------------------------------------------
// Start and the system's connectivity

TEST_F(NetworkWatchTest, StartWithAnActiveInterfaceStaysOnlineAndRunsOnce)
{
    FakeConnectivity *c = connectiviteFactice();
    serveurs(false);
    await(net().start());
    EXPECT_TRUE(net().demarre());
    EXPECT_TRUE(net().enLigne());
    EXPECT_FALSE(net().sansLien());
    EXPECT_EQ(net().connectivite(), QStringList{QStringLiteral("eth0")});
    await(net().start());
    EXPECT_EQ(c->lectures, 1);
    EXPECT_EQ(verifications, 0);
}

TEST_F(NetworkWatchTest, StartWithoutInterfaceAsksTheServers)
{
    struct Cas
    {
        bool repondent;
        bool enLigneAttendu;
    };
    for (const Cas &cas : {Cas{false, false}, Cas{true, true}}) {
        SCOPED_TRACE(cas.repondent);
        test::resetNetworkWatch();
        networkTimings().nowMs = [this] { return horloge; };
        networkTimings().intervalleContreVerificationMs = 60000;
        FakeConnectivity *c = connectiviteFactice();
        c->interfaces = {};
        compterBascules();
        serveurs(cas.repondent);
        verifications = 0;
        await(net().start());
        ASSERT_TRUE(waitUntil([&] { return verifications == 1 && net().contreVerificationArmee(); }));
        EXPECT_EQ(net().enLigne(), cas.enLigneAttendu);
        EXPECT_TRUE(net().sansLien());
        EXPECT_EQ(journalise(QStringLiteral("[RESEAU] le système annonce « aucun réseau », mais les serveurs "
                                            "répondent : on reste en ligne")),
                  cas.repondent);
    }
}

TEST_F(NetworkWatchTest, AFailedConnectivityQueryAtStartLeavesTheServiceOnline)
{
    FakeConnectivity *c = connectiviteFactice();
    c->echoue = true;
    net().setEnLigne(false);
    await(net().start());
    EXPECT_TRUE(net().enLigne());
    EXPECT_EQ(compte(QStringLiteral("[RESEAU] connectivité du système illisible : ")), 1);
}

TEST_F(NetworkWatchTest, AChangeOfInterfacesRecyclesTheLinkAndRepeatsAreDropped)
{
    FakeConnectivity *c = connectiviteFactice();
    compterBascules();
    await(net().start());

    c->signaler({QStringLiteral("eth0")}); // same set as at start: no recycling
    pumpEvents(20);
    EXPECT_TRUE(bascules.isEmpty());

    c->signaler({QStringLiteral("wlan0")});
    ASSERT_TRUE(waitUntil([&] { return bascules.size() == 2; }));
    EXPECT_EQ(bascules, (QStringList{QStringLiteral("off"), QStringLiteral("on")}));
    EXPECT_EQ(net().connectivite(), QStringList{QStringLiteral("wlan0")});

    // The same list again is dropped; a new set within 45 s meets the respite.
    c->signaler({QStringLiteral("wlan0")});
    avancer(10000);
    c->signaler({QStringLiteral("wlan0"), QStringLiteral("eth0")});
    ASSERT_TRUE(waitUntil([&] { return compte(QStringLiteral("[RESEAU] recyclage automatique ignoré")) == 1; }));
    EXPECT_EQ(bascules.size(), 2);
}

TEST_F(NetworkWatchTest, WithoutInterfaceButServersAnsweringStaysOnlineAndRechecksUntilAnInterfaceComes)
{
    FakeConnectivity *c = connectiviteFactice();
    compterBascules();
    serveurs(true);
    await(net().start());

    QList<bool> vus;
    QObject contexte;
    QObject::connect(&net(), &NetworkService::enLigneChanged, &contexte, [&](bool v) { vus.append(v); });
    c->signaler({});
    ASSERT_TRUE(waitUntil([&] { return verifications >= 3; }, 3000)); // rechecks every 20 ms here
    EXPECT_TRUE(net().enLigne());
    EXPECT_TRUE(vus.isEmpty());
    EXPECT_TRUE(net().sansLien());
    EXPECT_GE(compte(QStringLiteral("[RESEAU] le système annonce « aucun réseau »")), 3);

    c->signaler({QStringLiteral("eth0")});
    ASSERT_TRUE(waitUntil([&] { return !net().sansLien(); }));
    EXPECT_FALSE(net().contreVerificationArmee());
    const int apres = verifications;
    pumpEvents(100);
    EXPECT_EQ(verifications, apres);
}

TEST_F(NetworkWatchTest, WithoutInterfaceAndSilentServersGoesOfflineThenBackOnline)
{
    FakeConnectivity *c = connectiviteFactice();
    compterBascules();
    serveurs(false);
    await(net().start());
    c->signaler({});
    ASSERT_TRUE(waitUntil([&] { return !net().enLigne(); }));
    EXPECT_TRUE(net().contreVerificationArmee());

    c->signaler({QStringLiteral("eth0")});
    ASSERT_TRUE(waitUntil([&] { return net().enLigne(); }));
    EXPECT_FALSE(net().sansLien());
    // From no interface to one: a different link, hence a recycling.
    ASSERT_TRUE(waitUntil([&] { return bascules.size() == 2; }));
}

TEST_F(NetworkWatchTest, RechecksStopInTheBackground)
{
    FakeConnectivity *c = connectiviteFactice();
    serveurs(false);
    await(net().start());
    c->signaler({});
    ASSERT_TRUE(waitUntil([&] { return net().contreVerificationArmee(); }));
    net().appPaused();
    EXPECT_FALSE(net().contreVerificationArmee());
    const int avant = verifications;
    pumpEvents(100);
    EXPECT_EQ(verifications, avant);
}

// ---------------------------------------------------------------------------
// verifierMaintenant

TEST_F(NetworkWatchTest, AQuickCheckThatFindsTheServersEndsTheWithoutLinkStateAndForcesARecycling)
{
    FakeConnectivity *c = connectiviteFactice();
    c->interfaces = {};
    compterBascules();
    serveurs(false);
    await(net().start());
    ASSERT_TRUE(waitUntil([&] { return net().contreVerificationArmee() && !net().enLigne(); }));

    // A forced recycling ignores the respite of a recent automatic one.
    await(net().recycle());
    bascules.clear();
    serveurs(true);
    int retours = 0;
    QObject contexte;
    QObject::connect(&net(), &NetworkService::retourVerifie, &contexte, [&] { ++retours; });
    EXPECT_TRUE(await(net().verifierMaintenant()));
    EXPECT_TRUE(net().enLigne());
    EXPECT_FALSE(net().sansLien());
    EXPECT_FALSE(net().contreVerificationArmee());
    EXPECT_EQ(retours, 1);
    ASSERT_TRUE(waitUntil([&] { return bascules.size() == 2 && !net().recyclageEnCours(); }));
    EXPECT_EQ(compte(QStringLiteral("[RESEAU] recyclage automatique ignoré")), 0);
}

// ---------------------------------------------------------------------------
// Recycling

TEST_F(NetworkWatchTest, AutomaticRecyclingsAreSpacedBy45SecondsForcedOnesAreNot)
{
    compterBascules();
    QList<bool> etats;
    QObject contexte;
    QObject::connect(&net(), &NetworkService::recyclageEnCoursChanged, &contexte, [&](bool v) { etats.append(v); });

    await(net().recycle());
    EXPECT_EQ(bascules, (QStringList{QStringLiteral("off"), QStringLiteral("on")}));
    EXPECT_EQ(etats, (QList<bool>{true, false}));
    EXPECT_TRUE(journalise(QStringLiteral("[RESEAU] base rouverte en 0 ms")));

    avancer(30000);
    await(net().recycle());
    EXPECT_EQ(bascules.size(), 2);
    EXPECT_TRUE(journalise(
        QStringLiteral("[RESEAU] recyclage automatique ignoré (répit de 0:00:45.000000 après le précédent)")));

    avancer(30000); // 60 s after the first, 30 s after the skipped one
    await(net().recycle(true));
    EXPECT_EQ(bascules.size(), 4);
    // The forced one did not count: the respite still runs from the first.
    await(net().recycle());
    EXPECT_EQ(bascules.size(), 6);
    avancer(44999);
    await(net().recycle());
    EXPECT_EQ(bascules.size(), 6);
}

TEST_F(NetworkWatchTest, RecyclingFailuresAreLoggedAndTheFlagAlwaysDrops)
{
    struct Cas
    {
        const char *nom;
        bool extinctionEchoue;
        bool rallumageEchoue;
        bool extinctionBloque;
        QStringList lignes;
    };
    const QString extinction = QStringLiteral("[RESEAU] extinction de la base calée (%1) : on la rallume quand même");
    const QString rallumage =
        QStringLiteral("[RESEAU] rallumage de la base calé (%1) : la sonde suivante réessaiera");
    const Cas cas[] = {
        {"extinction refusée", true, false, false,
         {extinction.arg(QStringLiteral("refus d'extinction")), QStringLiteral("[RESEAU] base rouverte en 0 ms")}},
        {"rallumage refusé", false, true, false, {rallumage.arg(QStringLiteral("refus de rallumage"))}},
        {"extinction bloquée", false, false, true,
         {extinction.arg(QStringLiteral("délai de 0:00:00.050000 dépassé")),
          QStringLiteral("[RESEAU] base rouverte en 0 ms")}},
    };
    networkTimings().limiteBasculeBaseMs = 50;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        QStringList appels;
        net().setInterrupteurBase([&appels, &c, this](bool actif) -> QCoro::Task<void> {
            appels.append(actif ? QStringLiteral("on") : QStringLiteral("off"));
            if (!actif && c.extinctionBloque) {
                co_await porte; // released at the end of the test: touches nothing after
                co_return;
            }
            if (!actif && c.extinctionEchoue)
                throw std::runtime_error("refus d'extinction");
            if (actif && c.rallumageEchoue)
                throw std::runtime_error("refus de rallumage");
        });
        test::LogRecorder lignes;
        await(net().recycle(true));
        EXPECT_EQ(appels, (QStringList{QStringLiteral("off"), QStringLiteral("on")}));
        EXPECT_FALSE(net().recyclageEnCours());
        EXPECT_EQ(lignes.withPrefix(QStringLiteral("[RESEAU]")), c.lignes);
    }
}

TEST_F(NetworkWatchTest, AStuckRecyclingIsReleasedAfter25SecondsByTheNextRequest)
{
    extinctionBloquee();
    networkTimings().limiteBasculeBaseMs = 3600 * 1000;
    async::fireAndForget(net().recycle(true), QStringLiteral("TEST"));
    ASSERT_TRUE(waitUntil([&] { return net().recyclageEnCours(); }));

    avancer(25000); // not yet "more than 25 s"
    await(net().recycle(true));
    EXPECT_EQ(bascules, QStringList{QStringLiteral("off")});
    EXPECT_TRUE(net().recyclageEnCours());

    avancer(1);
    net().setInterrupteurBase({});
    compterBascules();
    bascules.clear();
    await(net().recycle(true));
    EXPECT_TRUE(journalise(QStringLiteral("[RESEAU] réouverture calée depuis plus de 25 s : libérée")));
    EXPECT_EQ(bascules, (QStringList{QStringLiteral("off"), QStringLiteral("on")}));
    EXPECT_FALSE(net().recyclageEnCours());
}

// ---------------------------------------------------------------------------
// Foreground and regain

TEST_F(NetworkWatchTest, PausingStopsEveryTimerAndSuspendsTheHealthResumingRearmsTheProbe)
{
    connectiviteFactice();
    net().watchTenant(QStringLiteral("t1"));
    EXPECT_TRUE(net().sondeProgrammee());
    net().appPaused();
    EXPECT_FALSE(net().auPremierPlan());
    EXPECT_FALSE(net().sondeProgrammee());
    EXPECT_FALSE(net().repriseProgrammee());
    EXPECT_TRUE(health().suspendu());
    // A workspace set in the background is probed only after the return.
    net().watchTenant(QStringLiteral("t2"));
    EXPECT_FALSE(net().sondeProgrammee());

    serveurs(true);
    compterBascules();
    net().appResumed();
    EXPECT_TRUE(net().auPremierPlan());
    EXPECT_FALSE(health().suspendu());
    EXPECT_TRUE(net().sondeProgrammee());
    EXPECT_TRUE(net().repriseProgrammee());
    // The regain after 10 ms here: the servers answer, a forced recycling follows.
    ASSERT_TRUE(waitUntil([&] { return bascules.size() == 2 && !net().regainEnCours(); }));
    EXPECT_EQ(verifications, 1);
}

TEST_F(NetworkWatchTest, LeavingTheScreenBeforeTheResumeDelayCancelsTheRegain)
{
    serveurs(true);
    net().appResumed();
    net().appPaused();
    pumpEvents(60);
    EXPECT_EQ(verifications, 0);
}

TEST_F(NetworkWatchTest, RegainGoesBackOnlineWhenTheServersAnswerAgain)
{
    FakeConnectivity *c = connectiviteFactice();
    compterBascules();
    int reponses = 0;
    net().setVerification([&]() -> QCoro::Task<bool> { co_return ++reponses >= 3; });
    net().setEnLigne(false);
    await(net().reprendreLeReseau());
    EXPECT_EQ(reponses, 3);
    EXPECT_EQ(c->lectures, 3);
    EXPECT_TRUE(net().enLigne());
    EXPECT_FALSE(net().regainEnCours());
    EXPECT_EQ(bascules.size(), 2);
    EXPECT_EQ(compte(QStringLiteral("[RESEAU] retour à l'écran : les serveurs répondent, on repasse en ligne")), 1);

    // Already online: the same success says nothing.
    await(net().reprendreLeReseau());
    EXPECT_EQ(compte(QStringLiteral("[RESEAU] retour à l'écran")), 1);
}

TEST_F(NetworkWatchTest, RegainThatFailsEveryAttemptGoesOfflineWithoutLink)
{
    connectiviteFactice();
    networkTimings().intervalleContreVerificationMs = 60000;
    NetworkTimings &t = networkTimings();
    t.attenteRegainCourteMs = 1;
    t.attenteRegainLongueMs = 30;
    serveurs(false);
    QElapsedTimer chrono;
    chrono.start();
    await(net().reprendreLeReseau());
    EXPECT_EQ(verifications, 25);
    // 8 short waits, then 17 long ones.
    EXPECT_GE(chrono.elapsed(), 17 * 30);
    EXPECT_FALSE(net().enLigne());
    EXPECT_TRUE(net().sansLien());
    EXPECT_TRUE(net().contreVerificationArmee());
    EXPECT_FALSE(net().regainEnCours());
}

TEST_F(NetworkWatchTest, OneRegainAtATimeAndItStopsWhenTheApplicationLeavesTheScreen)
{
    connectiviteFactice();
    networkTimings().attenteRegainCourteMs = 20;
    networkTimings().attenteRegainLongueMs = 20;
    serveurs(false);
    async::fireAndForget(net().reprendreLeReseau(), QStringLiteral("TEST"));
    EXPECT_TRUE(net().regainEnCours());
    await(net().reprendreLeReseau()); // returns at once
    EXPECT_EQ(verifications, 1);
    ASSERT_TRUE(waitUntil([&] { return verifications >= 2; }));
    net().appPaused();
    ASSERT_TRUE(waitUntil([&] { return !net().regainEnCours(); }));
    EXPECT_LT(verifications, 25);
    EXPECT_FALSE(net().enLigne());
    EXPECT_TRUE(net().sansLien());
    EXPECT_FALSE(net().contreVerificationArmee()); // not armed in the background
}

// ---------------------------------------------------------------------------
// Interaction and probe scheduling

TEST_F(NetworkWatchTest, AttentionIsRecentFor120SecondsAfterAnInteraction)
{
    EXPECT_TRUE(net().attentionRecente()); // the creation counts as one
    avancer(120000);
    EXPECT_TRUE(net().attentionRecente());
    avancer(1);
    EXPECT_FALSE(net().attentionRecente());
    net().signalerInteraction();
    EXPECT_TRUE(net().attentionRecente());
}

TEST_F(NetworkWatchTest, TheProbeTimerRunsOnlyInTheForegroundWithAWorkspace)
{
    EXPECT_FALSE(net().sondeProgrammee());
    net().watchTenant(QStringLiteral("t1"));
    EXPECT_TRUE(net().sondeProgrammee());
    net().watchTenant(QString());
    EXPECT_FALSE(net().sondeProgrammee());
}

TEST_F(NetworkWatchTest, AProbeWithoutWorkspaceOrOfflineReadsNothing)
{
    serveurs(true);
    test::LogRecorder lignes;
    await(net().sonder());
    net().watchTenant(QStringLiteral("t1"));
    net().setEnLigne(false);
    await(net().sonder());
    EXPECT_TRUE(lignes.withPrefix(QStringLiteral("[SONDE]")).isEmpty());
    EXPECT_EQ(verifications, 0);
}

TEST_F(NetworkWatchTest, TheHealthKeepsNoWorkspaceBeforeABackendIsInstalled)
{
    health().watch(QStringLiteral("t1"));
    EXPECT_TRUE(health().tenantSurveille().isEmpty());
    EXPECT_EQ(health().joignable(), std::nullopt);
}

// ---------------------------------------------------------------------------

TEST(AdresseSondeParDefaut, EndpointThenFunctionsAddressWhenHosted)
{
    backend::BackendServices::clear();
    BackendConfig config;
    config.mode = QString::fromLatin1(BackendConfig::HostedMode);
    config.projectId = QStringLiteral("projet");
    EXPECT_EQ(adresseSondeParDefaut(config), QUrl(QStringLiteral("https://europe-west1-projet.cloudfunctions.net/")));
    config.databaseEndpoint = QStringLiteral("https://base.example.com");
    EXPECT_EQ(adresseSondeParDefaut(config), QUrl(QStringLiteral("https://base.example.com/")));
}

} // namespace
} // namespace kovra
