// The update banner, its dialogs and the settings section, driven through
// their widgets against the loopback stand-in of the update site.
#include "core/services/update/update_fixture.h"
#include "ui/common/texte_limite.h"
#include "ui/update/bandeau_maj.h"
#include "ui/update/dialogues_maj.h"
#include "ui/common/kovra_sheet.h"
#include "ui/update/mise_a_jour_section.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace kovra {
namespace {

using test::await;
using test::ServeurBrut;
using test::SiteMaj;
using test::waitUntil;

QPushButton *boutonNomme(QWidget *racine, const QString &texte)
{
    for (QPushButton *b : racine->findChildren<QPushButton *>())
        if (b->text() == texte)
            return b;
    return nullptr;
}

QStringList textes(QWidget *racine)
{
    QStringList out;
    for (QLabel *l : racine->findChildren<QLabel *>())
        if (l->isVisibleTo(racine) && !l->text().isEmpty())
            out.append(l->text());
    // Texts cut to a few lines, as drawn.
    for (TexteLimite *t : racine->findChildren<TexteLimite *>())
        if (t->isVisibleTo(racine) && !t->texte().isEmpty())
            out.append(t->lignesAffichees().join(QLatin1Char('\n')));
    return out;
}

class UpdateViewsTest : public test::UpdateServiceTest
{
protected:
    void SetUp() override
    {
        UpdateServiceTest::SetUp();
        site.paquet = QByteArray(8808038, 'p');
        fenetre.resize(1000, 700);
        fenetre.show();
    }

    VersionDistante servie(int build = 41) { return VersionDistante::fromJson(versionServie(build)); }

    QWidget fenetre;
};

TEST_F(UpdateViewsTest, CardPlacementFollowsTheWindowAndItsEdges)
{
    const struct
    {
        const char *nom;
        QSize ecran;
        std::optional<QPoint> position;
        QRect attendu;
    } cas[] = {
        {"default: centred, 172 above the bottom", {1000, 700}, std::nullopt, {340, 528, 320, 120}},
        {"narrow window: its width minus 16", {300, 700}, std::nullopt, {8, 528, 284, 120}},
        {"336 wide: 320 exactly", {336, 700}, std::nullopt, {8, 528, 320, 120}},
        {"dragged past the left edge", {1000, 700}, QPoint(-50, 300), {4, 300, 320, 120}},
        {"dragged past the right edge", {1000, 700}, QPoint(900, 300), {676, 300, 320, 120}},
        {"dragged above the top", {1000, 700}, QPoint(100, -20), {100, 4, 320, 120}},
        {"dragged below the bottom", {1000, 700}, QPoint(100, 690), {100, 640, 320, 120}},
    };
    for (const auto &c : cas)
        EXPECT_EQ(BandeauMaj::placement(c.ecran, 120, c.position), c.attendu) << c.nom;
}

TEST_F(UpdateViewsTest, ProposalShowsTheVersionNotesAndAnswersLaterOrUpdate)
{
    BandeauMaj bandeau(&fenetre, svc());
    CarteMaj *carte = bandeau.carte();
    EXPECT_FALSE(bandeau.visible());

    VersionDistante v = servie();
    v.notes = QStringLiteral("  ") + QString(400, QLatin1Char('n')) + QStringLiteral("  ");
    svc().proposer(v, true);
    ASSERT_TRUE(bandeau.visible());
    EXPECT_EQ(carte->titre(), QStringLiteral("Nouvelle version 2.5.0 disponible · 8.4 Mo"));
    const QStringList vus = textes(carte);
    EXPECT_TRUE(vus.contains(QStringLiteral("Mise à jour requise.")));
    // The notes are cut to two lines.
    const auto notes = std::find_if(vus.begin(), vus.end(), [](const QString &t) { return t.startsWith('n'); });
    ASSERT_NE(notes, vus.end());
    EXPECT_LE(notes->count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(notes->endsWith(QStringLiteral("…")));
    EXPECT_EQ(carte->geometry(), BandeauMaj::placement(fenetre.size(), carte->height(), std::nullopt));
    EXPECT_FALSE(carte->boutonMagasin()->isVisible());
    EXPECT_FALSE(carte->boutonFermer()->isVisible());

    carte->boutonMettreAJour()->click();
    ASSERT_TRUE(waitUntil([this] { return dialogues.fermetures == 1; }));
    EXPECT_EQ(dialogues.demandees.first(), v);

    svc().cacherBandeau();
    svc().proposer(servie(), false);
    EXPECT_FALSE(textes(carte).contains(QStringLiteral("Mise à jour requise.")));
    carte->boutonPlusTard()->click();
    EXPECT_FALSE(bandeau.visible());
    EXPECT_EQ(prefs().getInt(AppUpdateService::kCleReporteeBuild), 41);
}

TEST_F(UpdateViewsTest, DownloadShowsProgressAndItsCrossCancels)
{
    BandeauMaj bandeau(&fenetre, svc());
    CarteMaj *carte = bandeau.carte();
    ServeurBrut brut;
    brut.fermer = false;
    brut.reponse = "HTTP/1.1 200 OK\r\nContent-Length: 4194304\r\n\r\n" + QByteArray(1048576, 'a');
    QJsonObject json = versionServie(41);
    json[QStringLiteral("url")] = brut.adresse();
    carte->show();
    svc().proposer(VersionDistante::fromJson(json), false);
    carte->boutonMettreAJour()->click();
    ASSERT_TRUE(waitUntil([&] { return carte->texte().startsWith(QStringLiteral("25 % ·")); }));
    EXPECT_EQ(carte->titre(), QStringLiteral("Téléchargement de la version 2.5.0"));
    EXPECT_EQ(carte->texte(), QStringLiteral("25 % · 1.0 Mo / 4.0 Mo"));
    EXPECT_EQ(carte->barre()->value(), 250);
    EXPECT_TRUE(textes(carte).contains(QStringLiteral("Vous pouvez continuer à travailler.")));
    EXPECT_FALSE(carte->boutonMettreAJour()->isVisible());
    ASSERT_TRUE(carte->boutonFermer()->isVisible());
    EXPECT_EQ(carte->boutonFermer()->toolTip(), QStringLiteral("Annuler"));

    carte->boutonFermer()->click();
    ASSERT_TRUE(waitUntil([&] { return carte->titre() == QStringLiteral("Téléchargement annulé."); }));
    EXPECT_FALSE(carte->barre()->isVisible());
    carte->boutonFermer()->click();
    EXPECT_FALSE(bandeau.visible());
}

TEST_F(UpdateViewsTest, DraggingMovesTheCardWithinTheWindowUntilItIsShownAgain)
{
    BandeauMaj bandeau(&fenetre, svc());
    CarteMaj *carte = bandeau.carte();
    svc().infoBandeau(QStringLiteral("Un message"), 60000);
    ASSERT_TRUE(bandeau.visible());
    const QPoint depart = carte->pos();

    const QPoint prise(20, 10);
    QMouseEvent appui(QEvent::MouseButtonPress, prise, carte->mapToGlobal(prise), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(carte, &appui);
    const QPoint loin = prise + QPoint(-2000, -2000);
    QMouseEvent mouvement(QEvent::MouseMove, loin, carte->mapToGlobal(prise) + QPoint(-2000, -2000), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(carte, &mouvement);
    QMouseEvent relache(QEvent::MouseButtonRelease, loin, carte->mapToGlobal(loin), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(carte, &relache);
    EXPECT_EQ(carte->pos(), QPoint(4, 4));

    // A new message keeps the place; shown again after hiding, the card is
    // back at its usual place.
    svc().infoBandeau(QStringLiteral("Un autre"), 60000);
    EXPECT_EQ(carte->pos(), QPoint(4, 4));
    svc().cacherBandeau();
    svc().infoBandeau(QStringLiteral("Encore"), 60000);
    EXPECT_EQ(carte->pos(), depart);

    // The window shrinks: the card follows.
    fenetre.resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(carte->width(), 284);
    EXPECT_EQ(carte->y(), 400 - 172);
}

TEST_F(UpdateViewsTest, InstallConfirmationAcceptsOnlyItsInstallButton)
{
    const struct
    {
        const char *bouton;
        bool attendu;
    } cas[] = {{"Télécharger et installer", true}, {"Plus tard", false}, {nullptr, false}};
    for (const auto &c : cas) {
        QDialog *d = dialogueInstallation(&fenetre, servie());
        const QStringList vus = textes(d);
        EXPECT_TRUE(vus.contains(QStringLiteral("Version 2.5.0 (build 41) · 8.4 Mo")));
        EXPECT_TRUE(vus.contains(QStringLiteral("Vos données restent en place : discussions, contacts, caisse et "
                                                "réglages ne sont pas touchés.")));
        std::optional<bool> resultat;
        auto attendre = [](QDialog *dlg, std::optional<bool> &r) -> QCoro::Task<void> {
            r = co_await attendreDialogue(dlg);
        };
        auto tache = attendre(d, resultat);
        if (c.bouton)
            boutonNomme(d, QString::fromUtf8(c.bouton))->click();
        else
            d->reject();
        ASSERT_TRUE(waitUntil([&] { return resultat.has_value(); }));
        EXPECT_EQ(*resultat, c.attendu) << (c.bouton ? c.bouton : "dismissed");
    }

    // The screen that asked goes while the dialog is open: no.
    auto *ecran = new QWidget(&fenetre);
    QDialog *d = dialogueInstallation(ecran, servie());
    std::optional<bool> resultat;
    auto attendre = [](QDialog *dlg, std::optional<bool> &r) -> QCoro::Task<void> { r = co_await attendreDialogue(dlg); };
    auto tache = attendre(d, resultat);
    delete ecran;
    ASSERT_TRUE(waitUntil([&] { return resultat.has_value(); }));
    EXPECT_FALSE(*resultat);
}

TEST_F(UpdateViewsTest, AfterUpdateDialogNamesTheRunningVersion)
{
    QDialog *d = dialogueApresMaj(&fenetre, QStringLiteral("2.5.0"), QStringLiteral("41"));
    EXPECT_TRUE(textes(d).contains(QStringLiteral(
        "Kovra est maintenant en version 2.5.0 (build 41).\n\nVos discussions, contacts et réglages ont été conservés.")));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Mise à jour installée"));
    ASSERT_TRUE(boutonNomme(d, QStringLiteral("Compris")));
    delete d;

    DialoguesMaj dialoguesUi(&fenetre, svc());
    EXPECT_TRUE(dialoguesUi.montrerApresMaj(QStringLiteral("2.5.0"), QStringLiteral("41")));
    DialoguesMaj sansFenetre(nullptr, svc());
    EXPECT_FALSE(sansFenetre.montrerApresMaj(QStringLiteral("2.5.0"), QStringLiteral("41")));
}

TEST_F(UpdateViewsTest, SwitchWarningEnablesDownloadOnlyWhileTheBoxIsTicked)
{
    const struct
    {
        int enAttente;
        QString ligne;
    } cas[] = {
        {0, QStringLiteral("Rien n'attend d'être envoyé depuis ce téléphone.")},
        {-1, QStringLiteral("Impossible de lire la file d'attente : vérifiez dans l'application que tout est envoyé.")},
        {3, QStringLiteral("3 élément(s) attendent encore d'être envoyés. Connectez-vous à internet et attendez que la "
                           "file soit vide AVANT de continuer.")},
    };
    for (const auto &c : cas) {
        bool magasin = false;
        std::unique_ptr<QDialog> d(dialoguePassageHorsPlay(&fenetre, servie(), c.enAttente, [&] { magasin = true; }));
        EXPECT_TRUE(textes(d.get()).contains(c.ligne)) << c.enAttente;
        QPushButton *telecharger = boutonNomme(d.get(), QStringLiteral("Télécharger"));
        auto *coche = d->findChild<QCheckBox *>();
        ASSERT_TRUE(telecharger && coche);
        EXPECT_FALSE(telecharger->isEnabled());
        coche->setChecked(true);
        EXPECT_TRUE(telecharger->isEnabled());
        coche->setChecked(false);
        EXPECT_FALSE(telecharger->isEnabled());
        boutonNomme(d.get(), QStringLiteral("Play Store"))->click();
        EXPECT_TRUE(magasin);
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
}

TEST_F(UpdateViewsTest, SectionChecksOnDemandAndOffersTheNewerBuild)
{
    MiseAJourSection section(svc());
    section.show();
    EXPECT_EQ(section.ligneVersion(), QStringLiteral("Version installée : 2.4.0 (build 40)"));
    EXPECT_EQ(section.ligneEtat(), QStringLiteral("Appuyez sur « Vérifier » pour interroger le serveur."));
    EXPECT_EQ(section.pied(), QStringLiteral("contrôle automatique en arrière-plan toutes les 6 h avec internet."));
    EXPECT_FALSE(section.boutonMettreAJour()->isVisible());
    EXPECT_FALSE(section.boutonMagasin()->isVisible()) << "no store on the desktop";

    // Busy while the site answers: the button cannot be pressed twice.
    QJsonObject v = versionServie(41);
    v[QStringLiteral("date")] = QStringLiteral("2026-12-10");
    publier(v);
    site.retenirApi = true;
    section.boutonVerifier()->click();
    EXPECT_TRUE(section.occupe());
    EXPECT_EQ(section.ligneEtat(), QStringLiteral("Interrogation du serveur…"));
    EXPECT_FALSE(section.boutonVerifier()->isEnabled());
    section.verifier();
    ASSERT_TRUE(waitUntil([this] { return site.enAttente.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(site.api.size(), 1);
    site.enAttente.first().respond(SiteMaj::ok(v));

    ASSERT_TRUE(waitUntil([&] { return !section.occupe(); }));
    EXPECT_EQ(section.etat(), EtatMaj::disponible);
    EXPECT_EQ(section.ligneEtat(), QStringLiteral("Nouvelle version 2.5.0 (build 41) · 8.4 Mo · 2026-12-10"));
    EXPECT_EQ(section.notes(), QStringLiteral("Corrections de la caisse."));
    EXPECT_TRUE(section.boutonMettreAJour()->isVisible());
    EXPECT_EQ(section.boutonMettreAJour()->text(), QStringLiteral("Mettre à jour"));
    EXPECT_EQ(section.pied(),
              QStringLiteral("Dernière vérification : ") + MiseAJourSection::formatDate(QDateTime::fromMSecsSinceEpoch(maintenant))
                  + QStringLiteral(" · contrôle automatique en arrière-plan toutes les 6 h avec internet."));

    section.boutonMettreAJour()->click();
    ASSERT_TRUE(waitUntil([this] { return dialogues.fermetures == 1; }));
}

TEST_F(UpdateViewsTest, SectionSaysUpToDateOrUnreachable)
{
    MiseAJourSection section(svc());
    publier(versionServie(40));
    section.verifier();
    ASSERT_TRUE(waitUntil([&] { return section.etat().has_value(); }));
    EXPECT_EQ(section.ligneEtat(), QStringLiteral("Votre application est à jour."));
    EXPECT_FALSE(section.boutonMettreAJour()->isVisibleTo(&section));

    site.reponseApi = {};
    section.verifier();
    ASSERT_TRUE(waitUntil([&] { return !section.occupe(); }));
    EXPECT_EQ(section.etat(), EtatMaj::injoignable);
    EXPECT_EQ(section.ligneEtat(), QStringLiteral("Serveur injoignable. Vérifiez la connexion internet et réessayez."));
}

TEST_F(UpdateViewsTest, DatesAreWrittenDayMonthYearHourMinute)
{
    EXPECT_EQ(MiseAJourSection::formatDate(QDateTime(QDate(2026, 12, 16), QTime(9, 5))),
              QStringLiteral("16/12/2026 09:05"));
}

TEST_F(UpdateViewsTest, HistoryMarksTheInstalledBuildAndShowsTheEmptyText)
{
    QList<VersionDistante> versions;
    VersionDistante beta = servie(42);
    beta.version = QStringLiteral("2.6.0");
    beta.canal = QStringLiteral("beta");
    beta.date = QStringLiteral("2026-12-12");
    VersionDistante installee = servie(40);
    installee.version = QStringLiteral("2.4.0");
    installee.taille = 0;
    installee.notes = QStringLiteral("  ");
    versions << beta << installee;
    std::unique_ptr<QWidget> vue(MiseAJourSection::vueHistorique(versions, 40));
    const QStringList vus = textes(vue.get());
    EXPECT_TRUE(vus.contains(QStringLiteral("2.6.0 (build 42) · beta")));
    EXPECT_TRUE(vus.contains(QStringLiteral("2026-12-12 · 8.4 Mo · Corrections de la caisse.")));
    EXPECT_TRUE(vus.contains(QStringLiteral("2.4.0 (build 40) · installée")));
    EXPECT_EQ(vue->findChildren<QWidget *>(QStringLiteral("versionHistorique")).size(), 2);

    std::unique_ptr<QWidget> vide(MiseAJourSection::vueHistorique({}, 40));
    EXPECT_EQ(textes(vide.get()), QStringList{QStringLiteral("Aucune version publiée (ou serveur injoignable).")});
}

TEST_F(UpdateViewsTest, HistoryButtonOpensTheSheetAfterLoading)
{
    MiseAJourSection section(svc());
    site.reponseApi = [](auto &) { return backend::HttpResponse::json(200, QJsonObject{{"versions", QJsonArray{}}}); };
    QWidget *feuille = nullptr;
    QObject::connect(&section, &MiseAJourSection::historiqueOuvert, &section, [&](QWidget *f) { feuille = f; });
    section.boutonHistorique()->click();
    ASSERT_TRUE(waitUntil([&] { return feuille != nullptr; }));
    EXPECT_TRUE(qobject_cast<KovraSheet *>(feuille)) << "the shared sheet";
    EXPECT_TRUE(textes(feuille).contains(QStringLiteral("Historique des versions")));
    EXPECT_TRUE(textes(feuille).contains(QStringLiteral("Aucune version publiée (ou serveur injoignable).")));
    EXPECT_EQ(site.api.first().queryItem(QStringLiteral("action")), QStringLiteral("historique"));
}

} // namespace
} // namespace kovra
