#include "core/services/update/update_fixture.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace kovra {
namespace {

using test::await;
using test::LogRecorder;
using test::SiteMaj;
using test::waitUntil;

class UpdateChecksTest : public test::UpdateServiceTest
{
protected:
    void SetUp() override
    {
        UpdateServiceTest::SetUp();
        site.paquet = QByteArray(1000, 'k');
    }
};

constexpr qint64 kHeure = 3600LL * 1000;

TEST_F(UpdateChecksTest, QuerySendsTheDeviceParametersInOrderAndRemembersTheAnswer)
{
    publier(versionServie());
    svc().identifier(QStringLiteral("t1"), QStringLiteral("awa+caisse@demo.cd"), QStringLiteral("kin"));
    prefs().setString(AppUpdateService::kCleCanal, QStringLiteral("beta"));

    const std::optional<VersionDistante> v = await(svc().interroger());

    ASSERT_TRUE(v);
    EXPECT_EQ(v->build, 41);
    EXPECT_EQ(v->version, QStringLiteral("2.5.0"));
    ASSERT_EQ(site.api.size(), 1);
    EXPECT_EQ(site.cles(),
              (QStringList{"action", "plateforme", "canal", "build", "version", "device", "idm", "idsuc", "username",
                           "secteur", "modele", "os", "source", "build_type", "t"}));
    const backend::HttpRequest &r = site.api.first();
    EXPECT_EQ(r.queryItem(QStringLiteral("action")), QStringLiteral("derniere"));
    EXPECT_EQ(r.queryItem(QStringLiteral("plateforme")), QStringLiteral("windows"));
    EXPECT_EQ(r.queryItem(QStringLiteral("canal")), QStringLiteral("beta"));
    EXPECT_EQ(r.queryItem(QStringLiteral("build")), QStringLiteral("40"));
    EXPECT_EQ(r.queryItem(QStringLiteral("version")), QStringLiteral("2.4.0"));
    EXPECT_EQ(r.queryItem(QStringLiteral("idm")), QStringLiteral("t1"));
    EXPECT_EQ(r.queryItem(QStringLiteral("idsuc")), QStringLiteral("kin"));
    // A "+" in the address reaches the site as it was typed.
    EXPECT_EQ(r.queryItem(QStringLiteral("username")), QStringLiteral("awa+caisse@demo.cd"));
    EXPECT_EQ(r.queryItem(QStringLiteral("secteur")), QString());
    EXPECT_EQ(r.queryItem(QStringLiteral("build_type")), QStringLiteral("play"));
    EXPECT_EQ(r.queryItem(QStringLiteral("t")), QString::number(maintenant));
    EXPECT_TRUE(r.queryItem(QStringLiteral("os")).startsWith(QStringLiteral("windows")));
    EXPECT_LE(r.queryItem(QStringLiteral("os")).size(), 60);
    EXPECT_EQ(r.header("cache-control"), QByteArray("no-cache"));

    const QString device = r.queryItem(QStringLiteral("device"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(device).hasMatch()) << device.toStdString();
    EXPECT_EQ(prefs().getString(QStringLiteral("maj_device_id")), device);
    EXPECT_EQ(prefs().getInt64(AppUpdateService::kCleDerniereVerif), maintenant);
    EXPECT_EQ(svc().derniereVersion(), v);
    ASSERT_TRUE(svc().derniereVerification());
    EXPECT_EQ(svc().derniereVerification()->toMSecsSinceEpoch(), maintenant);
    EXPECT_TRUE(site.secours.isEmpty());
}

TEST_F(UpdateChecksTest, DeviceIdentifierIsKeptAcrossRestartsAndSharedThroughItsKey)
{
    publier(versionServie());
    prefs().setString(QStringLiteral("maj_device_id"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    await(svc().interroger());
    EXPECT_EQ(site.api.first().queryItem(QStringLiteral("device")), QStringLiteral("0123456789abcdef0123456789abcdef"));
}

TEST_F(UpdateChecksTest, ManualCheckTellsAvailableUpToDateOrUnreachable)
{
    const struct
    {
        const char *nom;
        std::function<void(SiteMaj &)> preparer;
        EtatMaj attendu;
        int secours;
    } cas[] = {
        {"newer build", [](SiteMaj &s) { s.reponseApi = [v = QJsonObject{{"version", "2.5.0"}, {"build", 41}, {"url", "https://x/k.exe"}}](auto &) { return SiteMaj::ok(v); }; },
         EtatMaj::disponible, 0},
        {"same build", [](SiteMaj &s) { s.reponseApi = [](auto &) { return SiteMaj::ok(QJsonObject{{"version", "9.0"}, {"build", 40}, {"url", "https://x/k.exe"}}); }; },
         EtatMaj::aJour, 0},
        {"ok without a version: up to date, fallback not asked",
         [](SiteMaj &s) {
             s.reponseApi = [](auto &) { return backend::HttpResponse::json(200, QJsonObject{{"status", "ok"}}); };
             s.reponseSecours = [](auto &) { return backend::HttpResponse::json(200, QJsonObject{{"windows", QJsonObject{{"build", 99}, {"url", "https://x"}}}}); };
         },
         EtatMaj::aJour, 0},
        {"API build 0: the fallback's newer build",
         [](SiteMaj &s) {
             s.reponseApi = [](auto &) { return SiteMaj::ok(QJsonObject{{"build", 0}, {"url", "https://x/k.exe"}}); };
             s.reponseSecours = [](auto &) { return backend::HttpResponse::json(200, QJsonObject{{"windows", QJsonObject{{"version", "2.6"}, {"build", 45}, {"url", "https://x/k.exe"}}}}); };
         },
         EtatMaj::disponible, 1},
        {"API empty address: the fallback",
         [](SiteMaj &s) {
             s.reponseApi = [](auto &) { return SiteMaj::ok(QJsonObject{{"build", 50}, {"url", ""}}); };
             s.reponseSecours = [](auto &) { return backend::HttpResponse::json(200, QJsonObject{{"windows", QJsonObject{{"version", "2.4.0"}, {"build", 40}, {"url", "https://x/k.exe"}}}}); };
         },
         EtatMaj::aJour, 1},
        {"API error status, fallback missing",
         [](SiteMaj &s) { s.reponseApi = [](auto &) { return backend::HttpResponse::text(500, QStringLiteral("panne")); }; },
         EtatMaj::injoignable, 1},
        {"API not JSON, fallback not JSON",
         [](SiteMaj &s) {
             s.reponseApi = [](auto &) { return backend::HttpResponse::text(200, QStringLiteral("<html>")); };
             s.reponseSecours = [](auto &) { return backend::HttpResponse::text(200, QStringLiteral("<html>")); };
         },
         EtatMaj::injoignable, 1},
        {"API status not ok, fallback without windows",
         [](SiteMaj &s) {
             s.reponseApi = [](auto &) { return backend::HttpResponse::json(200, QJsonObject{{"status", "erreur"}}); };
             s.reponseSecours = [](auto &) { return backend::HttpResponse::json(200, QJsonObject{{"android", QJsonObject{}}}); };
         },
         EtatMaj::injoignable, 1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        site.reponseApi = {};
        site.reponseSecours = {};
        prefs().remove(AppUpdateService::kCleDerniereVerif);
        c.preparer(site);
        site.api.clear();
        site.secours.clear();
        EXPECT_EQ(await(svc().verifierManuel()), c.attendu);
        EXPECT_EQ(site.secours.size(), c.secours);
        EXPECT_EQ(prefs().contains(AppUpdateService::kCleDerniereVerif), c.attendu != EtatMaj::injoignable);
        EXPECT_FALSE(svc().bandeau());
        TearDown();
    }
}

TEST_F(UpdateChecksTest, FailuresOfBothSourcesAreLoggedAndTheQueryGivesNone)
{
    LogRecorder journal;
    site.reponseApi = [](auto &) { return backend::HttpResponse::text(503, QStringLiteral("maintenance")); };
    EXPECT_FALSE(await(svc().interroger()));
    EXPECT_FALSE(journal.withPrefix(QStringLiteral("[AppUpdate] API indisponible : HTTP 503")).isEmpty());
    EXPECT_FALSE(journal.withPrefix(QStringLiteral("[AppUpdate] secours version.json : ")).isEmpty());
    EXPECT_FALSE(svc().derniereVersion());
}

TEST_F(UpdateChecksTest, WithoutAGivenConfigurationTheSiteIsTheOperatorsOne)
{
    // The one setting of the operator's site, which the help pages read too.
    qputenv("KOVRA_SITE_OPERATEUR", site.base().toUtf8());
    svc().reinitialiser();
    EXPECT_EQ(svc().config().site, site.base());
    qunsetenv("KOVRA_SITE_OPERATEUR");
}

TEST_F(UpdateChecksTest, WithoutAConfiguredSiteNothingIsAskedAndTheCheckIsCalm)
{
    const struct
    {
        QString site;
        QString ligne;
    } cas[] = {{QString(), QStringLiteral("[AppUpdate] aucun site de mise à jour configuré")},
               {QStringLiteral("ftp://site.example"),
                QStringLiteral("[AppUpdate] adresse du site de mise à jour non valide : ftp://site.example")}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.site.toStdString());
        LogRecorder journal;
        svc().setConfig({c.site, QString()});
        EXPECT_EQ(await(svc().verifierManuel()), EtatMaj::injoignable);
        await(svc().surNotificationMaj(false));
        await(svc().verifierAuto());
        EXPECT_FALSE(svc().bandeau());
        EXPECT_TRUE(site.api.isEmpty());
        EXPECT_FALSE(journal.withPrefix(c.ligne).isEmpty());

        // Asked for by the user: said, in French.
        await(svc().surNotificationMaj(true));
        EXPECT_EQ(texteBandeau(), AppUpdateService::kTexteInjoignable);
        svc().cacherBandeau();
    }
}

TEST_F(UpdateChecksTest, ASecondQueryWhileOneRunsGetsTheLastKnownVersionAtOnce)
{
    publier(versionServie(41));
    const std::optional<VersionDistante> premiere = await(svc().interroger());
    ASSERT_TRUE(premiere);

    publier(versionServie(42));
    site.retenirApi = true;
    std::optional<std::optional<VersionDistante>> longue;
    auto lancer = [](std::optional<std::optional<VersionDistante>> &out) -> QCoro::Task<void> {
        out = co_await AppUpdateService::instance().interroger();
    };
    auto tache = lancer(longue);
    ASSERT_TRUE(waitUntil([&] { return site.enAttente.size() == 1; }));

    const std::optional<VersionDistante> immediate = await(svc().interroger());
    EXPECT_EQ(immediate, premiere);
    EXPECT_EQ(site.api.size(), 2);

    site.enAttente.first().respond(SiteMaj::ok(versionServie(42)));
    ASSERT_TRUE(waitUntil([&] { return longue.has_value(); }));
    ASSERT_TRUE(*longue);
    EXPECT_EQ((*longue)->build, 42);
}

TEST_F(UpdateChecksTest, NewerIsDecidedByBuildWhenTheSiteGivesOne)
{
    const struct
    {
        const char *version;
        int build;
        bool plusRecente;
    } cas[] = {{"1.0", 41, true},  {"9.9", 40, false}, {"9.9", 39, false},
               {"2.4.1", 0, true}, {"2.4.0", 0, false}, {"2.3.99", 0, false}};
    for (const auto &c : cas) {
        VersionDistante v;
        v.version = QString::fromUtf8(c.version);
        v.build = c.build;
        EXPECT_EQ(svc().estPlusRecente(v), c.plusRecente) << c.version << " / " << c.build;
    }
}

TEST_F(UpdateChecksTest, AutomaticCheckWaitsSixHoursAfterTheLastAnswer)
{
    publier(versionServie());
    const struct
    {
        const char *nom;
        qint64 depuis;
        bool demande;
    } cas[] = {{"never asked", -1, true},
               {"5 h 59 ago", 6 * kHeure - 60000, false},
               {"one millisecond short", 6 * kHeure - 1, false},
               {"6 h ago", 6 * kHeure, true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        svc().cacherBandeau();
        site.api.clear();
        if (c.depuis < 0)
            prefs().remove(AppUpdateService::kCleDerniereVerif);
        else
            prefs().setInt64(AppUpdateService::kCleDerniereVerif, maintenant - c.depuis);
        await(svc().verifierAuto());
        EXPECT_EQ(site.api.size(), c.demande ? 1 : 0);
        EXPECT_EQ(svc().bandeau().has_value(), c.demande);
    }
}

TEST_F(UpdateChecksTest, AutomaticProposalRespectsAPostponementOfTheSameBuildForADay)
{
    const struct
    {
        const char *nom;
        int reporte;
        qint64 depuis;
        bool obligatoire;
        bool propose;
    } cas[] = {{"same build postponed an hour ago", 41, kHeure, false, false},
               {"same build postponed 23 h 59 ago", 41, 24 * kHeure - 60000, false, false},
               {"same build postponed a day ago", 41, 24 * kHeure, false, true},
               {"other build postponed", 39, kHeure, false, true},
               {"required build ignores it", 41, kHeure, true, true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        svc().cacherBandeau();
        prefs().remove(AppUpdateService::kCleDerniereVerif);
        QJsonObject v = versionServie(41);
        v.insert(QStringLiteral("obligatoire"), c.obligatoire);
        publier(v);
        prefs().setInt(AppUpdateService::kCleReporteeBuild, c.reporte);
        prefs().setInt64(AppUpdateService::kCleReporteeA, maintenant - c.depuis);
        await(svc().verifierAuto());
        ASSERT_EQ(svc().bandeau().has_value(), c.propose);
        if (c.propose) {
            EXPECT_EQ(svc().bandeau()->phase, MajPhase::proposition);
            EXPECT_EQ(svc().bandeau()->requise, c.obligatoire);
        }
    }
}

TEST_F(UpdateChecksTest, AutomaticCheckStaysSilentWhileABannerShows)
{
    publier(versionServie());
    svc().infoBandeau(QStringLiteral("Un message"));
    await(svc().verifierAuto());
    EXPECT_TRUE(site.api.isEmpty());
    EXPECT_EQ(texteBandeau(), QStringLiteral("Un message"));
}

TEST_F(UpdateChecksTest, LaterPostponesTheProposedBuild)
{
    publier(versionServie(41));
    await(svc().surNotificationMaj(true));
    ASSERT_TRUE(svc().bandeau());
    maintenant += 5000;
    svc().reporter();
    EXPECT_FALSE(svc().bandeau());
    EXPECT_EQ(prefs().getInt(AppUpdateService::kCleReporteeBuild), 41);
    EXPECT_EQ(prefs().getInt64(AppUpdateService::kCleReporteeA), maintenant);

    // A message banner has no build to postpone.
    prefs().remove(AppUpdateService::kCleReporteeBuild);
    svc().infoBandeau(QStringLiteral("x"));
    svc().reporter();
    EXPECT_FALSE(prefs().contains(AppUpdateService::kCleReporteeBuild));
}

TEST_F(UpdateChecksTest, NotifiedAndForcedChecksIgnoreSpacingAndPostponement)
{
    publier(versionServie(41));
    prefs().setInt64(AppUpdateService::kCleDerniereVerif, maintenant - 1000);
    prefs().setInt(AppUpdateService::kCleReporteeBuild, 41);
    prefs().setInt64(AppUpdateService::kCleReporteeA, maintenant - 1000);
    int attentes = 0;
    MajTimings t = svc().timings();
    t.attenteNotification = [&attentes] {
        ++attentes;
        return 1;
    };
    svc().setTimings(t);

    await(svc().surNotificationMaj(false));
    EXPECT_EQ(attentes, 1);
    ASSERT_TRUE(svc().bandeau());
    EXPECT_EQ(svc().bandeau()->phase, MajPhase::proposition);
    EXPECT_EQ(svc().bandeau()->version->build, 41);

    svc().cacherBandeau();
    await(svc().surNotificationMaj(true));
    EXPECT_EQ(attentes, 1) << "a forced check does not wait";
    EXPECT_TRUE(svc().bandeau());
}

TEST_F(UpdateChecksTest, ForcedCheckSaysUpToDateOrUnreachableWhileANotifiedOneSaysNothing)
{
    publier(versionServie(40));
    await(svc().surNotificationMaj(false));
    EXPECT_FALSE(svc().bandeau());
    await(svc().surNotificationMaj(true));
    EXPECT_EQ(texteBandeau(), QStringLiteral("Votre application est déjà à jour (version 2.4.0)."));

    site.reponseApi = {};
    svc().cacherBandeau();
    await(svc().surNotificationMaj(false));
    EXPECT_FALSE(svc().bandeau());
    await(svc().surNotificationMaj(true));
    EXPECT_EQ(texteBandeau(), QStringLiteral("Serveur injoignable : réessayez avec une connexion."));
}

TEST_F(UpdateChecksTest, MessageBannerHidesAfterItsTimeAndANewOneRestartsIt)
{
    MajTimings t = svc().timings();
    t.infoMs = 40;
    svc().setTimings(t);
    svc().infoBandeau(QStringLiteral("premier"), 60000);
    svc().infoBandeau(QStringLiteral("second"));
    EXPECT_EQ(texteBandeau(), QStringLiteral("second"));
    EXPECT_TRUE(waitUntil([] { return !AppUpdateService::instance().bandeau(); }, 2000));

    // A proposal stops a pending message's timer: it stays.
    svc().infoBandeau(QStringLiteral("message"), 30);
    VersionDistante v;
    v.version = QStringLiteral("2.5.0");
    v.build = 41;
    v.url = QStringLiteral("https://x/k.exe");
    svc().proposer(v, false);
    EXPECT_FALSE(svc().minuterieInfoActive());
    ASSERT_TRUE(svc().bandeau());
    EXPECT_EQ(svc().bandeau()->phase, MajPhase::proposition);
}

TEST_F(UpdateChecksTest, ArgumentsWithAKovraMajLinkScheduleAForcedCheck)
{
    const struct
    {
        QStringList arguments;
        bool verifie;
    } cas[] = {{{QStringLiteral("KOVRA:MAJ")}, true},
               {{QStringLiteral("--x"), QStringLiteral("kovra://maj-now")}, true},
               {{QStringLiteral("kovra:ouvrir")}, false},
               {{QStringLiteral("maj")}, false},
               {{}, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        SetUp();
        site.api.clear();
        publier(versionServie(40));
        MajTimings t = svc().timings();
        t.lienMs = 0;
        t.premiereVerificationMs = 3'600'000;
        t.confirmationMs = 3'600'000;
        svc().setTimings(t);
        svc().demarrer(c.arguments);
        if (c.verifie) {
            // The forced check says the copy is up to date.
            EXPECT_TRUE(waitUntil([] { return AppUpdateService::instance().bandeau().has_value(); }));
            EXPECT_EQ(site.api.size(), 1);
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(site.api.isEmpty());
            EXPECT_FALSE(svc().bandeau());
        }
        TearDown();
    }
}

TEST_F(UpdateChecksTest, StartRunsOnceAndItsTimersFollowTheirDelays)
{
    publier(versionServie(41));
    MajTimings t = svc().timings();
    t.premiereVerificationMs = 0;
    t.periodeMs = 3'600'000;
    t.confirmationMs = 3'600'000;
    svc().setTimings(t);
    svc().demarrer({});
    svc().demarrer({QStringLiteral("kovra:maj")});
    EXPECT_TRUE(svc().demarre());
    ASSERT_TRUE(waitUntil([] { return AppUpdateService::instance().bandeau().has_value(); }));
    EXPECT_EQ(site.api.size(), 1) << "the second start scheduled nothing";
    EXPECT_EQ(svc().bandeau()->phase, MajPhase::proposition);
}

TEST_F(UpdateChecksTest, WithoutNetworkEveryHourlyTickAsksAgain)
{
    site.reponseApi = [](auto &) { return backend::HttpResponse::text(502, QStringLiteral("")); };
    await(svc().verifierAuto());
    maintenant += kHeure;
    await(svc().verifierAuto());
    EXPECT_EQ(site.api.size(), 2);
    EXPECT_FALSE(prefs().contains(AppUpdateService::kCleDerniereVerif));
    EXPECT_FALSE(svc().bandeau());
}

TEST_F(UpdateChecksTest, HistoryKeepsEveryObjectInTheOrderReceived)
{
    site.reponseApi = [](const backend::HttpRequest &r) {
        if (r.queryItem(QStringLiteral("action")) != QLatin1String("historique"))
            return backend::HttpResponse::text(400, QString());
        QJsonArray versions{QJsonObject{{"version", "2.5.0"}, {"build", 41}, {"canal", "beta"}},
                            QStringLiteral("pas un objet"), QJsonObject{{"version", "2.4.0"}, {"build", 40}},
                            QJsonObject{{"version", "2.3.0"}}};
        return backend::HttpResponse::json(200, QJsonObject{{"versions", versions}});
    };
    const QList<VersionDistante> versions = await(svc().historique());
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(versions[0].build, 41);
    EXPECT_EQ(versions[0].canal, QStringLiteral("beta"));
    EXPECT_EQ(versions[1].build, 40);
    EXPECT_EQ(versions[2].build, 0) << "no usability filter";
    const backend::HttpRequest &r = site.api.first();
    EXPECT_EQ(r.queryItem(QStringLiteral("plateforme")), QStringLiteral("windows"));
    EXPECT_EQ(r.queryItem(QStringLiteral("limite")), QStringLiteral("20"));
    EXPECT_EQ(r.queryItem(QStringLiteral("t")), QString::number(maintenant));

    LogRecorder journal;
    site.reponseApi = [](auto &) { return backend::HttpResponse::text(500, QString()); };
    EXPECT_TRUE(await(svc().historique()).isEmpty());
    EXPECT_FALSE(journal.withPrefix(QStringLiteral("[AppUpdate] historique : ")).isEmpty());
}

TEST_F(UpdateChecksTest, PendingCountIsUnknownWithoutAWorkspace)
{
    EXPECT_EQ(await(svc().elementsEnAttente()), -1);
}

} // namespace
} // namespace kovra
