#include "core/services/update/update_fixture.h"
#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "sync/sync_coordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace kovra {
namespace {

using test::await;
using test::LogRecorder;
using test::ServeurBrut;
using test::waitUntil;

class UpdateInstallationTest : public test::UpdateServiceTest
{
protected:
    void SetUp() override
    {
        UpdateServiceTest::SetUp();
        // Large enough to arrive in many chunks.
        site.paquet.resize(3 * 1024 * 1024 + 123);
        QRandomGenerator generateur(7);
        for (qsizetype i = 0; i < site.paquet.size(); ++i)
            site.paquet[i] = static_cast<char>(generateur.bounded(256));
        QObject::connect(&svc(), &AppUpdateService::bandeauChange, &contexte, [this] {
            if (const std::optional<MajBandeau> &b = svc().bandeau())
                bandeaux.append(*b);
        });
    }

    VersionDistante version(const QJsonObject &json) { return VersionDistante::fromJson(json); }

    void installer(const VersionDistante &v) { await(svc().telechargerEtInstaller(v, QPointer<QObject>(&contexte))); }

    QString cheminPaquet(int build = 41) const
    {
        return AppUpdateService::dossierPaquets() + QLatin1Char('/') + AppUpdateService::nomPaquet(build);
    }

    // The script that stands in for the installer: it writes its arguments
    // and whether the store's write-ahead log was empty into a marker file.
    QString script(const QString &marqueur, const QString &base)
    {
        const QString chemin = dir_.filePath(QStringLiteral("installateur.sh"));
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\n"
                               "if [ -s '%2-wal' ]; then wal=plein; else wal=vide; fi\n"
                               "printf '%s\\n' \"$@\" \"$wal\" > '%1.tmp'\n"
                               "mv '%1.tmp' '%1'\n")
                    .arg(marqueur, base)
                    .toUtf8());
        f.close();
        return chemin;
    }

    QObject contexte;
    QList<MajBandeau> bandeaux;
};

TEST_F(UpdateInstallationTest, DownloadsWithProgressChecksAndStartsTheInstallerAfterClosingTheStore)
{
    // The package comes in two parts, a pause between them.
    ServeurBrut brut;
    const qsizetype moitie = site.paquet.size() / 2;
    brut.reponse = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                   + QByteArray::number(site.paquet.size()) + "\r\nConnection: close\r\n\r\n"
                   + site.paquet.left(moitie);
    brut.suite = site.paquet.mid(moitie);
    QJsonObject json = versionServie(41);
    json[QStringLiteral("url")] = brut.adresse();
    const VersionDistante v = version(json);
    svc().setConfig({site.base(), QStringLiteral("/bin/true --quiet")});
    bool baseFermeeAuDemarrage = false;
    processus.avantDemarrage = [this, &baseFermeeAuDemarrage] { baseFermeeAuDemarrage = fermetures == 1; };

    installer(v);

    EXPECT_EQ(dialogues.fermetures, 1);
    EXPECT_TRUE(brut.repondu);
    ASSERT_GE(bandeaux.size(), 3);
    EXPECT_EQ(bandeaux.first().phase, MajPhase::telechargement);
    EXPECT_EQ(bandeaux.first().texte, QStringLiteral("Connexion…"));
    EXPECT_FALSE(bandeaux.first().progression);
    // Progress climbs to the end and says how much came of how much.
    QList<double> progres;
    for (const MajBandeau &b : bandeaux)
        if (b.phase == MajPhase::telechargement && b.progression)
            progres.append(*b.progression);
    ASSERT_GE(progres.size(), 2);
    EXPECT_TRUE(std::is_sorted(progres.begin(), progres.end()));
    EXPECT_DOUBLE_EQ(progres.last(), 1.0);
    const auto fin = std::find_if(bandeaux.rbegin(), bandeaux.rend(),
                                  [](const MajBandeau &b) { return b.phase == MajPhase::telechargement; });
    EXPECT_EQ(fin->texte, QStringLiteral("100 % · 3.0 Mo / 3.0 Mo"));
    EXPECT_EQ(bandeaux.last().phase, MajPhase::verification);
    EXPECT_EQ(bandeaux.last().texte, QStringLiteral("Vérification du fichier…"));
    EXPECT_FALSE(svc().bandeau()) << "hidden before the installer starts";

    EXPECT_TRUE(baseFermeeAuDemarrage);
    ASSERT_EQ(processus.demarres.size(), 1);
    EXPECT_EQ(processus.demarres.first(),
              (QStringList{QStringLiteral("/bin/true"), QStringLiteral("--quiet"), cheminPaquet(), "/SILENT",
                           "/CLOSEAPPLICATIONS", "/NORESTART", "/MAJAUTO"}));
    QFile paquet(cheminPaquet());
    ASSERT_TRUE(paquet.open(QIODevice::ReadOnly));
    EXPECT_EQ(paquet.readAll(), site.paquet);
    EXPECT_EQ(prefs().getInt(AppUpdateService::kCleBuildAttendu), 41);
    EXPECT_EQ(prefs().getString(AppUpdateService::kCleVersionAttendue), QStringLiteral("2.5.0"));
    EXPECT_EQ(prefs().getInt(AppUpdateService::kCleBuildPrecedent), 40);
    EXPECT_TRUE(waitUntil([this] { return !processus.fins.isEmpty(); }));
    EXPECT_EQ(processus.fins, QList<int>{0});
    EXPECT_FALSE(svc().installationEnCours());
}

TEST_F(UpdateInstallationTest, RefusesAWrongSizeOrDigestWithAFrenchMessageAndStartsNothing)
{
    const struct
    {
        const char *nom;
        std::function<void(QJsonObject &)> changer;
        QString message;
    } cas[] = {
        {"size", [](QJsonObject &j) { j[QStringLiteral("taille")] = j[QStringLiteral("taille")].toInteger() + 1; },
         QStringLiteral("Mise à jour impossible : taille inattendue (3145851 ≠ 3145852)")},
        {"digest", [](QJsonObject &j) { j[QStringLiteral("sha256")] = QString(64, QLatin1Char('0')); },
         QStringLiteral("Mise à jour impossible : empreinte SHA-256 différente")},
        {"digest of 63 characters counts as none",
         [](QJsonObject &j) { j[QStringLiteral("sha256")] = j[QStringLiteral("sha256")].toString().left(63); },
         QStringLiteral("Mise à jour impossible : empreinte SHA-256 différente")},
        {"no digest", [](QJsonObject &j) { j.remove(QStringLiteral("sha256")); },
         QStringLiteral("Mise à jour impossible : empreinte SHA-256 différente")},
        {"address that is not a web address",
         [](QJsonObject &j) { j[QStringLiteral("url")] = QStringLiteral("file:///etc/passwd"); },
         QStringLiteral("Mise à jour impossible : adresse du fichier non valide")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        svc().cacherBandeau();
        QJsonObject json = versionServie(41);
        c.changer(json);
        installer(version(json));
        EXPECT_EQ(texteBandeau(), c.message);
        EXPECT_EQ(svc().bandeau()->phase, MajPhase::info);
        EXPECT_TRUE(processus.demarres.isEmpty());
        EXPECT_EQ(fermetures, 0);
        EXPECT_FALSE(QFileInfo::exists(cheminPaquet())) << "the refused file is deleted";
        EXPECT_FALSE(prefs().contains(AppUpdateService::kCleBuildAttendu));
        EXPECT_FALSE(svc().installationEnCours());
    }
}

TEST_F(UpdateInstallationTest, ASizeOfZeroSkipsTheSizeCheckOnly)
{
    svc().setConfig({site.base(), QStringLiteral("/bin/true")});
    QJsonObject json = versionServie(41);
    json[QStringLiteral("taille")] = 0;
    installer(version(json));
    EXPECT_EQ(processus.demarres.size(), 1);
}

TEST_F(UpdateInstallationTest, StatusOtherThan200FailsWithTheConnectionMessage)
{
    for (int statut : {404, 206, 500}) {
        SCOPED_TRACE(statut);
        svc().cacherBandeau();
        site.statutPaquet = statut;
        installer(version(versionServie(41)));
        EXPECT_EQ(texteBandeau(), AppUpdateService::kTexteEchecReseau);
        EXPECT_TRUE(processus.demarres.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(cheminPaquet()));
    }
}

TEST_F(UpdateInstallationTest, WithoutALengthTheProgressIsIndeterminateAndCountsMegabytes)
{
    ServeurBrut brut;
    const QByteArray corps(2 * 1048576 + 1000, 'z');
    brut.reponse = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + corps;
    QJsonObject json = versionServie(41);
    json[QStringLiteral("url")] = brut.adresse();
    json[QStringLiteral("taille")] = 0;
    json[QStringLiteral("sha256")] = empreinte(corps);
    svc().setConfig({site.base(), QStringLiteral("/bin/true")});
    installer(version(json));

    QList<MajBandeau> progres;
    for (const MajBandeau &b : bandeaux)
        if (b.phase == MajPhase::telechargement && b.texte != QStringLiteral("Connexion…"))
            progres.append(b);
    ASSERT_FALSE(progres.isEmpty());
    for (const MajBandeau &b : progres) {
        EXPECT_FALSE(b.progression);
        EXPECT_TRUE(b.texte.endsWith(QStringLiteral(" Mo téléchargés"))) << b.texte.toStdString();
    }
    EXPECT_EQ(progres.last().texte, QStringLiteral("2.0 Mo téléchargés"));
    EXPECT_EQ(processus.demarres.size(), 1);
}

TEST_F(UpdateInstallationTest, ATransferThatStallsFailsAfterItsSilence)
{
    ServeurBrut brut;
    brut.fermer = false;
    brut.reponse = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(1000, 'a');
    MajTimings t = svc().timings();
    t.silenceMs = 150;
    svc().setTimings(t);
    QJsonObject json = versionServie(41);
    json[QStringLiteral("url")] = brut.adresse();
    LogRecorder journal;
    installer(version(json));
    EXPECT_EQ(texteBandeau(), AppUpdateService::kTexteEchecReseau);
    EXPECT_FALSE(journal.withPrefix(QStringLiteral("[AppUpdate] installation : aucune donnée reçue")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cheminPaquet()));
}

TEST_F(UpdateInstallationTest, ServerThatNeverAnswersFailsAfterTheHeadersLimit)
{
    ServeurBrut brut;
    brut.fermer = false;
    MajTimings t = svc().timings();
    t.entetesMs = 150;
    svc().setTimings(t);
    QJsonObject json = versionServie(41);
    json[QStringLiteral("url")] = brut.adresse();
    installer(version(json));
    EXPECT_EQ(texteBandeau(), AppUpdateService::kTexteEchecReseau);
}

TEST_F(UpdateInstallationTest, CancellingEndsAStalledTransferAtOnceAndDeletesThePartialFile)
{
    ServeurBrut brut;
    brut.fermer = false;
    brut.reponse = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(5000, 'a');
    QJsonObject json = versionServie(41);
    json[QStringLiteral("url")] = brut.adresse();
    bool fini = false;
    auto lancer = [](VersionDistante v, QObject *c, bool &f) -> QCoro::Task<void> {
        co_await AppUpdateService::instance().telechargerEtInstaller(v, QPointer<QObject>(c));
        f = true;
    };
    auto tache = lancer(version(json), &contexte, fini);
    ASSERT_TRUE(waitUntil([this] {
        const std::optional<MajBandeau> &b = svc().bandeau();
        return b && b->progression.has_value();
    }));
    EXPECT_TRUE(QFileInfo::exists(cheminPaquet()));
    svc().annulerTelechargement();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    EXPECT_EQ(texteBandeau(), QStringLiteral("Téléchargement annulé."));
    EXPECT_FALSE(QFileInfo::exists(cheminPaquet()));
    EXPECT_TRUE(processus.demarres.isEmpty());
    EXPECT_FALSE(svc().installationEnCours());
}

TEST_F(UpdateInstallationTest, ASecondRequestWhileInstallingIsIgnored)
{
    ServeurBrut brut;
    brut.fermer = false;
    brut.reponse = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100, 'a');
    QJsonObject json = versionServie(41);
    json[QStringLiteral("url")] = brut.adresse();
    bool fini = false;
    auto lancer = [](VersionDistante v, QObject *c, bool &f) -> QCoro::Task<void> {
        co_await AppUpdateService::instance().telechargerEtInstaller(v, QPointer<QObject>(c));
        f = true;
    };
    auto tache = lancer(version(json), &contexte, fini);
    ASSERT_TRUE(waitUntil([] { return AppUpdateService::instance().installationEnCours(); }));
    installer(version(json));
    EXPECT_EQ(dialogues.fermetures, 1);
    // Nothing newer is proposed over a running download either.
    publier(versionServie(42));
    await(svc().surNotificationMaj(true));
    EXPECT_EQ(svc().bandeau()->phase, MajPhase::telechargement);
    svc().annulerTelechargement();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
}

TEST_F(UpdateInstallationTest, NothingHappensWhenTheUserSaysLaterOrTheScreenIsGone)
{
    dialogues.accepter = false;
    installer(version(versionServie(41)));
    EXPECT_EQ(dialogues.fermetures, 1);
    EXPECT_EQ(site.telechargements, 0);
    EXPECT_TRUE(bandeaux.isEmpty());

    dialogues.accepter = true;
    await(svc().telechargerEtInstaller(version(versionServie(41)), QPointer<QObject>()));
    EXPECT_EQ(dialogues.fermetures, 1);
    EXPECT_EQ(site.telechargements, 0);
}

TEST_F(UpdateInstallationTest, OldPackagesAreDeletedAtStartAndBeforeADownload)
{
    const QString dossier = AppUpdateService::dossierPaquets();
    ASSERT_TRUE(QDir().mkpath(dossier + QStringLiteral("/ancien/profond")));
    QFile(dossier + QStringLiteral("/Kovra_Setup_12.exe")).open(QIODevice::WriteOnly);
    QFile(dossier + QStringLiteral("/ancien/profond/x.tmp")).open(QIODevice::WriteOnly);
    MajTimings t = svc().timings();
    t.premiereVerificationMs = t.confirmationMs = 3'600'000;
    svc().setTimings(t);
    svc().demarrer({});
    EXPECT_TRUE(QDir(dossier).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(QFileInfo(dossier).isDir());

    QFile(dossier + QStringLiteral("/Kovra_Setup_13.exe")).open(QIODevice::WriteOnly);
    installer(version(versionServie(41)));
    EXPECT_EQ(QDir(dossier).entryList(QDir::Files), QStringList{AppUpdateService::nomPaquet(41)});
}

TEST_F(UpdateInstallationTest, WithoutAnInstallerCommandTheStoreStaysOpenAndTheFileIsNamed)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the package starts by itself on Windows";
#endif
    qunsetenv("KOVRA_UPDATE_INSTALLER");
    installer(version(versionServie(41)));
    EXPECT_EQ(texteBandeau(), QStringLiteral("Installation impossible : aucune commande d'installation n'est configurée "
                                             "sur ce système. Ouvrez le fichier ")
                                  + QDir::toNativeSeparators(cheminPaquet()) + QStringLiteral(" manuellement."));
    EXPECT_EQ(fermetures, 0);
    EXPECT_TRUE(processus.demarres.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(cheminPaquet())) << "kept for a manual installation";
}

TEST_F(UpdateInstallationTest, AStartThatFailsSaysSoAndTheApplicationKeepsRunning)
{
    svc().setConfig({site.base(), QStringLiteral("/bin/true")});
    processus.refus = QStringLiteral("le programme n'a pas pu démarrer");
    installer(version(versionServie(41)));
    EXPECT_TRUE(texteBandeau().startsWith(QStringLiteral("Installation impossible : le programme n'a pas pu démarrer. "
                                                         "Ouvrez le fichier ")));
    test::pumpEvents(20);
    EXPECT_TRUE(processus.fins.isEmpty());
    EXPECT_FALSE(svc().installationEnCours());

    svc().cacherBandeau();
    svc().setConfig({site.base(), dir_.filePath(QStringLiteral("absent.sh"))});
    installer(version(versionServie(41)));
    EXPECT_TRUE(texteBandeau().startsWith(QStringLiteral("Installation impossible : programme d'installation "
                                                         "introuvable")));
}

TEST_F(UpdateInstallationTest, TheConfiguredInstallerRunsDetachedAfterTheStoreIsCheckpointedAndClosed)
{
    // A real local store with a write in its log, used the way the
    // application uses it.
    const QString base = dir_.filePath(QStringLiteral("kovra.sqlite"));
    auto store = std::make_unique<db::AppDatabase>(base);
    await(store->outboxDao().enqueue(db::OutboxCompanion::insert(QStringLiteral("l1"), QStringLiteral("t1"),
                                                                  QStringLiteral("ticket_creer"), QStringLiteral("{}"),
                                                                  1, 1)));
    ASSERT_GT(QFileInfo(base + QStringLiteral("-wal")).size(), 0);
    SyncCoordinator::instance().useDatabase(store.get());
    svc().setFermerBase({});
    svc().identifier(QStringLiteral("t1"), QString(), QString());
    EXPECT_EQ(await(svc().elementsEnAttente()), 1);

    const QString marqueur = dir_.filePath(QStringLiteral("installe.txt"));
    svc().setConfig({site.base(), QStringLiteral("/bin/sh \"") + script(marqueur, base) + QLatin1Char('"')});
    processus.reel = true;
    installer(version(versionServie(41)));

    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(marqueur); }, 10000));
    QFile f(marqueur);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lignes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lignes, (QStringList{cheminPaquet(), "/SILENT", "/CLOSEAPPLICATIONS", "/NORESTART", "/MAJAUTO", "vide"}));
    EXPECT_TRUE(store->db().isClosed());
    EXPECT_TRUE(waitUntil([this] { return !processus.fins.isEmpty(); }));
    SyncCoordinator::instance().useDatabase(nullptr);
}

TEST_F(UpdateInstallationTest, ConfirmationAfterTheUpdateComesOnceTheExpectedBuildRuns)
{
    site.reponseApi = [](auto &) { return backend::HttpResponse::text(200, QStringLiteral("merci")); };
    const struct
    {
        const char *nom;
        int attendu;
        bool confirme;
    } cas[] = {{"nothing expected", 0, false}, {"running build below", 41, false},
               {"expected build runs", 40, true}, {"a later one runs", 39, true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        site.api.clear();
        if (c.attendu > 0)
            prefs().setInt(AppUpdateService::kCleBuildAttendu, c.attendu);
        prefs().setString(AppUpdateService::kCleVersionAttendue, QStringLiteral("2.5.0"));
        prefs().setInt(AppUpdateService::kCleBuildPrecedent, 38);
        prefs().setInt(AppUpdateService::kCleReporteeBuild, 40);
        prefs().setInt64(AppUpdateService::kCleReporteeA, 5);
        MajTimings t = svc().timings();
        t.confirmationMs = 0;
        t.premiereVerificationMs = 3'600'000;
        svc().setTimings(t);
        svc().demarrer({});
        if (c.confirme) {
            ASSERT_TRUE(waitUntil([this] { return !site.api.isEmpty(); }));
            const backend::HttpRequest &r = site.api.first();
            EXPECT_EQ(r.queryItem(QStringLiteral("action")), QStringLiteral("installee"));
            EXPECT_EQ(r.queryItem(QStringLiteral("build_precedent")), QStringLiteral("38"));
            EXPECT_EQ(site.cles().last(), QStringLiteral("build_precedent"));
            EXPECT_EQ(dialogues.apresMaj, QStringList{QStringLiteral("2.4.0/40")});
            for (const QString &cle : {AppUpdateService::kCleBuildAttendu, AppUpdateService::kCleVersionAttendue,
                                       AppUpdateService::kCleBuildPrecedent, AppUpdateService::kCleReporteeBuild})
                EXPECT_FALSE(prefs().contains(cle)) << cle.toStdString();
            EXPECT_TRUE(prefs().contains(AppUpdateService::kCleReporteeA));
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(site.api.isEmpty());
            EXPECT_TRUE(dialogues.apresMaj.isEmpty());
            EXPECT_EQ(prefs().contains(AppUpdateService::kCleBuildAttendu), c.attendu > 0) << "kept for later";
        }
        dialogues.apresMaj.clear();
        TearDown();
    }
}

TEST_F(UpdateInstallationTest, StoreCopyGoesToTheDirectBuildOrThroughTheBrowserAfterTheWarning)
{
    QList<QUrl> ouvertes;
    svc().setOuvrirUrl([&ouvertes](const QUrl &u) {
        ouvertes.append(u);
        return true;
    });
    FaitsMagasin faits;
    faits.installeeParPlay = true;
    faits.estBuildPlay = true;
    svc().setFaitsMagasin(faits);
    svc().setConfig({site.base(), QStringLiteral("/bin/true")});

    // Direct installation possible: the direct build installs as usual.
    await(svc().installerHorsPlayEnConnaissance(version(versionServie(41)), QPointer<QObject>(&contexte)));
    EXPECT_EQ(dialogues.versionsDirectes, 1);
    EXPECT_EQ(processus.demarres.size(), 1);

    // Not possible: the warning (pending count unknown without a
    // workspace), then the browser.
    faits.installationDirectePossible = false;
    svc().setFaitsMagasin(faits);
    await(svc().installerHorsPlayEnConnaissance(version(versionServie(42)), QPointer<QObject>(&contexte)));
    EXPECT_EQ(dialogues.passages, QList<int>{-1});
    ASSERT_EQ(ouvertes.size(), 1);
    EXPECT_EQ(ouvertes.first(), QUrl(site.adressePaquet()));
    EXPECT_EQ(prefs().getInt(AppUpdateService::kCleBuildAttendu), 42);
    EXPECT_EQ(texteBandeau(), QStringLiteral("Téléchargement lancé. Une fois le fichier Kovra_Setup_42.exe reçu : "
                                             "désinstallez Kovra, puis ouvrez le fichier pour installer la nouvelle "
                                             "version."));

    // The store: its application link first, its web page when that fails.
    ouvertes.clear();
    svc().setOuvrirUrl([&ouvertes](const QUrl &u) {
        ouvertes.append(u);
        return u.scheme() == QLatin1String("https");
    });
    svc().ouvrirStore();
    EXPECT_EQ(ouvertes, (QList<QUrl>{QUrl(QStringLiteral("market://details?id=org.quorvanex.kovra")),
                                     QUrl(QStringLiteral("https://play.google.com/store/apps/details?id=org.quorvanex.kovra"))}));
}

TEST_F(UpdateInstallationTest, DesktopCopiesHaveNoStoreFacts)
{
    EXPECT_FALSE(svc().installeeParPlay());
    EXPECT_FALSE(svc().estBuildPlay());
    EXPECT_TRUE(svc().installationDirectePossible());
    VersionDistante v = version(versionServie(41));
    svc().proposer(v, false);
    EXPECT_FALSE(svc().bandeau()->magasin);
}

} // namespace
} // namespace kovra
