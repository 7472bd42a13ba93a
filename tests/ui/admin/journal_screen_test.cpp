// The activity journal through its widgets, on the embedded backend whose
// functions host answers "journalLire" and "superListTenants" as a test
// scripts them (the real server keeps the journal): the first read, day
// titles and the count line, "Charger plus", the filters, the search's
// debounce on a hand-driven clock, the periods, failures, the detail, and
// the operator's choice of another workspace.
#include "ui/admin/comptes_fixture.h"

#include "support/horloge_manuelle.h"
#include "utils/async.h"

#include <QCoroSignal>
#include "ui/admin/journal_screen.h"
#include "ui/common/kovra_search_field.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

using Periode = JournalScreen::Periode;

QDateTime local(int a, int m, int j, int h = 0, int min = 0)
{
    return QDateTime(QDate(a, m, j), QTime(h, min));
}

QJsonObject entree(const QString &id, const QDateTime &at, const QString &nom, const QString &resultat = QStringLiteral("ok"))
{
    return QJsonObject{{"id", id},
                       {"at", QJsonValue(at.toMSecsSinceEpoch())},
                       {"action", QString(QStringLiteral("action.") + id)},
                       {"libelle", QString(QStringLiteral("Action ") + id)},
                       {"nom", nom},
                       {"resultat", resultat}};
}

TEST(JournalRulesTest, PeriodBoundsFollowTheLocalCalendar)
{
    struct Cas
    {
        const char *nom;
        Periode periode;
        std::optional<PlageDates> plage;
        QDateTime maintenant, de, a;
    };
    const QDateTime mercredi = local(2026, 12, 16, 15, 30);
    const QList<Cas> cas = {
        {"today", Periode::aujourdhui, {}, mercredi, local(2026, 12, 16), local(2026, 12, 17)},
        {"yesterday", Periode::hier, {}, mercredi, local(2026, 12, 15), local(2026, 12, 16)},
        {"this week from Monday", Periode::semaine, {}, mercredi, local(2026, 12, 14), local(2026, 12, 17)},
        {"a Sunday's week", Periode::semaine, {}, local(2026, 12, 20, 9), local(2026, 12, 14), local(2026, 12, 21)},
        {"a Monday's week", Periode::semaine, {}, local(2026, 12, 14, 9), local(2026, 12, 14), local(2026, 12, 15)},
        {"this month", Periode::mois, {}, mercredi, local(2026, 12, 1), local(2026, 12, 17)},
        {"last month", Periode::moisDernier, {}, mercredi, local(2026, 11, 1), local(2026, 12, 1)},
        {"last month in January", Periode::moisDernier, {}, local(2027, 1, 9, 8), local(2026, 12, 1), local(2027, 1, 1)},
        {"a range of one day", Periode::entre, PlageDates{QDate(2026, 3, 5), QDate(2026, 3, 5)}, mercredi,
         local(2026, 3, 5), local(2026, 3, 6)},
        {"a range", Periode::entre, PlageDates{QDate(2026, 2, 27), QDate(2026, 3, 2)}, mercredi, local(2026, 2, 27),
         local(2026, 3, 3)},
        {"no range: today", Periode::entre, {}, mercredi, local(2026, 12, 16), local(2026, 12, 17)},
    };
    for (const Cas &c : cas) {
        const auto [de, a] = JournalScreen::bornes(c.periode, c.plage, c.maintenant);
        EXPECT_EQ(de, c.de) << c.nom;
        EXPECT_EQ(a, c.a) << c.nom;
    }
}

TEST(JournalRulesTest, RowsAndDetailSayWhoDidWhatAndHowItEnded)
{
    const LigneJournal pleine = LigneJournal::fromMap(
        {{"at", local(2026, 12, 16, 9, 5).toMSecsSinceEpoch()}, {"action", "compte.motDePasse"},
         {"libelle", "Mot de passe réinitialisé"}, {"nom", "Jean"}, {"email", "jean@atelier.cd"}, {"role", "tenant_admin"},
         {"plateforme", true}, {"cible", "Grâce Mbuyi"}, {"resultat", "refus"}, {"erreur", "Droit manquant"},
         {"details", QVariantMap{{"champ", "password"}, {"essais", 2}}}, {"entrepriseVisee", QVariantMap{{"nom", "Atelier"}}}});
    EXPECT_EQ(JournalScreen::sousTitre(pleine), QStringLiteral("Jean (Groupe OVREL) · Grâce Mbuyi · Refusée"));
    EXPECT_EQ(JournalScreen::texteDetail(pleine),
              QStringLiteral("Le 16/12/2026 à 09:05\n"
                             "Par : Jean (jean@atelier.cd) - tenant_admin\n"
                             "Intervention de Groupe OVREL\n"
                             "Sur : Grâce Mbuyi\n"
                             "Entreprise : Atelier\n"
                             "Résultat : refusée\n"
                             "Motif : Droit manquant\n"
                             "\n"
                             "champ : password\n"
                             "essais : 2\n"
                             "\n"
                             "Action : compte.motDePasse"));

    const LigneJournal nue = LigneJournal::fromMap({{"action", "vente.creer"}, {"resultat", "inconnu"}});
    EXPECT_EQ(JournalScreen::sousTitre(nue), QString());
    EXPECT_EQ(JournalScreen::texteDetail(nue),
              QStringLiteral("Le ") + JournalScreen::date(QDateTime::fromMSecsSinceEpoch(0)) + QStringLiteral(" à ")
                  + JournalScreen::heure(QDateTime::fromMSecsSinceEpoch(0))
                  + QStringLiteral("\nPar : \nRésultat : aboutie\n\nAction : vente.creer"));

    struct Couleur
    {
        QString resultat;
        QColor attendue;
    };
    for (const Couleur &c : {Couleur{"ok", QColor()}, Couleur{"refus", JournalScreen::kOrange800},
                             Couleur{"echec", JournalScreen::kRouge700}, Couleur{"", JournalScreen::kRougeAutre},
                             Couleur{"bizarre", JournalScreen::kRougeAutre}})
        EXPECT_EQ(JournalScreen::couleurTitre(c.resultat), c.attendue) << c.resultat.toStdString();
    const LigneJournal echec = LigneJournal::fromMap({{"nom", "Awa"}, {"resultat", "echec"}});
    EXPECT_EQ(JournalScreen::sousTitre(echec), QStringLiteral("Awa · En échec"));
}

class JournalScreenTest : public ComptesFixture
{
protected:
    void SetUp() override
    {
        ComptesFixture::SetUp();
        backend_->functions().registerFunction(
            QStringLiteral("journalLire"),
            [this](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                requetes.append(data.toObject().toVariantMap());
                if (bloquer) {
                    bloquer = false;
                    co_await qCoro(&porte, &QObject::objectNameChanged);
                }
                if (pages.isEmpty())
                    throw backend::FunctionError(QStringLiteral("internal"), QStringLiteral("Journal illisible."));
                co_return pages.takeFirst();
            });
    }

    ServicesJournal services(const QString &role = QStringLiteral("tenant_admin"))
    {
        ServicesJournal s = ServicesJournal::session();
        const QString t = tenantId_;
        const QString uid = adminUid_;
        s.utilisateur = [t, uid, role]() -> std::optional<AppUser> {
            return AppUser::fromMap(uid, {{"role", role}, {"tenantId", t}, {"displayName", "Béatrice"}});
        };
        s.horloge = &horloge;
        s.choisirPlage = [this](QPointer<QWidget>, BornesCalendrier b,
                                std::optional<PlageDates> initiale) -> QCoro::Task<std::optional<PlageDates>> {
            bornesCalendrier = b;
            plageInitiale = initiale;
            co_return plageChoisie;
        };
        return s;
    }

    JournalScreen *ouvrir(const QString &role = QStringLiteral("tenant_admin"))
    {
        auto *e = new JournalScreen(services(role));
        pousser(e);
        EXPECT_TRUE(attendreLecture(e, 1));
        return e;
    }

    bool attendreLecture(JournalScreen *e, int n)
    {
        return waitUntil([&] { return requetes.size() >= n && !e->chargement(); });
    }

    static QStringList rangees(JournalScreen *e)
    {
        QStringList l;
        for (int i = 0; i < e->modele()->rowCount(); ++i) {
            const auto g = e->modele()->genre(i);
            const QString texte = e->modele()->index(i).data().toString();
            switch (g) {
            case ModeleJournal::Genre::Entete: l << "# " + texte; break;
            case ModeleJournal::Genre::Jour: l << "= " + texte; break;
            case ModeleJournal::Genre::Entree: l << e->modele()->entree(i)->id(); break;
            case ModeleJournal::Genre::Suite: l << QStringLiteral("[Charger plus]"); break;
            case ModeleJournal::Genre::Fin: l << QStringLiteral("."); break;
            }
        }
        return l;
    }

    // Today at the hand-driven clock, in local time.
    QDateTime aujourdhui(int h, int m) const
    {
        return QDateTime(QDateTime::fromMSecsSinceEpoch(horloge.maintenantMs()).date(), QTime(h, m));
    }

    HorlogeManuelle horloge{local(2026, 12, 16, 15, 30).toMSecsSinceEpoch()};
    QList<QJsonObject> pages;
    QList<QVariantMap> requetes;
    bool bloquer = false;
    QObject porte;
    std::optional<PlageDates> plageChoisie;
    std::optional<PlageDates> plageInitiale;
    BornesCalendrier bornesCalendrier;
};

TEST_F(JournalScreenTest, TheFirstReadShowsTheCountDayTitlesAndLoadsOlderPagesBelow)
{
    pages << QJsonObject{{"lignes", QJsonArray{entree("e1", local(2026, 12, 16, 14, 2), "Awa"),
                                               entree("e2", local(2026, 12, 16, 9, 0), "Awa", "refus"),
                                               entree("e3", local(2026, 12, 15, 18, 0), "")}},
                         {"suite", qint64(1765800000000)}};
    JournalScreen *e = ouvrir();
    ASSERT_EQ(requetes.size(), 1);
    EXPECT_EQ(requetes[0].value("de").toLongLong(), local(2026, 12, 16).toMSecsSinceEpoch());
    EXPECT_EQ(requetes[0].value("a").toLongLong(), local(2026, 12, 17).toMSecsSinceEpoch());
    EXPECT_EQ(requetes[0].value("limite").toInt(), 200);
    EXPECT_FALSE(requetes[0].contains("tenantId"));
    EXPECT_EQ(rangees(e), (QStringList{"# 3 action(s) · 2 personne(s)", "= 16/12/2026", "e1", "e2", "= 15/12/2026", "e3",
                                       "[Charger plus]"}));
    ASSERT_NE(e->boutonChargerPlus(), nullptr);

    // The next page continues yesterday, then goes a day further back.
    pages << QJsonObject{{"lignes", QJsonArray{entree("e4", local(2026, 12, 15, 8, 0), "Paul"),
                                               entree("e5", local(2026, 12, 14, 8, 0), "Paul")}},
                         {"suite", 0}};
    e->boutonChargerPlus()->click();
    ASSERT_TRUE(attendreLecture(e, 2));
    EXPECT_EQ(requetes[1].value("avant").toLongLong(), 1765800000000);
    EXPECT_EQ(rangees(e), (QStringList{"# 5 action(s) · 3 personne(s)", "= 16/12/2026", "e1", "e2", "= 15/12/2026", "e3",
                                       "e4", "= 14/12/2026", "e5", "."}));
    EXPECT_EQ(e->boutonChargerPlus(), nullptr) << "no more pages: a gap, no button";

    // A tap on an entry opens its detail.
    QListView *liste = e->liste();
    const QRect r = liste->visualRect(e->modele()->index(3));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
    QDialog *d = dialogue(QStringLiteral("Action e2"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->findChild<QPlainTextEdit *>(QStringLiteral("texteDetail"))->toPlainText().contains("Résultat : refusée"));
    d->findChild<QPushButton *>(QStringLiteral("fermerDetail"))->click();
}

TEST_F(JournalScreenTest, FiltersAndTheSearchReadAgainTheSearchAfterSixHundredMilliseconds)
{
    pages << QJsonObject{};
    JournalScreen *e = ouvrir();
    EXPECT_EQ(e->texteVide(), QStringLiteral("Aucune action"));

    pages << QJsonObject{};
    e->choixFamille()->setCurrentIndex(2);
    Q_EMIT e->choixFamille()->activated(2);
    ASSERT_TRUE(attendreLecture(e, 2));
    EXPECT_EQ(requetes[1].value("categorie"), QStringLiteral("ventes"));

    pages << QJsonObject{};
    Q_EMIT e->choixResultat()->activated(2);
    ASSERT_TRUE(attendreLecture(e, 3));
    EXPECT_EQ(requetes[2].value("resultat"), QStringLiteral("refus"));
    EXPECT_EQ(requetes[2].value("categorie"), QStringLiteral("ventes"));

    // Typing: nothing leaves before 600 ms of silence.
    e->champRecherche()->setTexte(QStringLiteral("mo"));
    horloge.avancer(400);
    e->champRecherche()->setTexte(QStringLiteral("mot de passe "));
    horloge.avancer(599);
    pumpEvents(20);
    EXPECT_EQ(requetes.size(), 3);
    pages << QJsonObject{};
    horloge.avancer(1);
    ASSERT_TRUE(attendreLecture(e, 4));
    EXPECT_EQ(requetes.size(), 4);
    EXPECT_EQ(requetes[3].value("recherche"), QStringLiteral("mot de passe"));

    // Only blanks: no "recherche".
    pages << QJsonObject{};
    e->champRecherche()->setTexte(QStringLiteral("   "));
    horloge.avancer(600);
    ASSERT_TRUE(attendreLecture(e, 5));
    EXPECT_FALSE(requetes[4].contains("recherche"));

    // Back to every family: the value is empty, not sent.
    pages << QJsonObject{};
    Q_EMIT e->choixFamille()->activated(0);
    ASSERT_TRUE(attendreLecture(e, 6));
    EXPECT_FALSE(requetes[5].contains("categorie"));
    EXPECT_TRUE(e->boutonActualiser()->isEnabled());
}

TEST_F(JournalScreenTest, ARangeOfDaysIsChosenInTheCalendarACancelKeepsThePeriod)
{
    pages << QJsonObject{};
    JournalScreen *e = ouvrir();

    // Cancelled: nothing read, the current chip stays.
    e->puce(Periode::entre)->click();
    pumpEvents(20);
    EXPECT_EQ(requetes.size(), 1);
    EXPECT_EQ(e->periode(), Periode::aujourdhui);
    EXPECT_TRUE(e->puce(Periode::aujourdhui)->isChecked());
    EXPECT_FALSE(e->puce(Periode::entre)->isChecked());
    EXPECT_EQ(bornesCalendrier.min, QDate(2026, 1, 1));
    EXPECT_EQ(bornesCalendrier.max, QDate(2026, 12, 16));

    // One day chosen: that whole day, shown on the chip.
    plageChoisie = PlageDates{QDate(2026, 3, 5), QDate(2026, 3, 5)};
    pages << QJsonObject{};
    e->puce(Periode::entre)->click();
    ASSERT_TRUE(attendreLecture(e, 2));
    EXPECT_EQ(requetes[1].value("de").toLongLong(), local(2026, 3, 5).toMSecsSinceEpoch());
    EXPECT_EQ(requetes[1].value("a").toLongLong(), local(2026, 3, 6).toMSecsSinceEpoch());
    EXPECT_EQ(e->puce(Periode::entre)->text(), QStringLiteral("05/03/2026 - 05/03/2026"));
    EXPECT_TRUE(e->puce(Periode::entre)->isChecked());

    // Another period: the range stays stored, the chip says its name again;
    // the calendar reopens on it.
    pages << QJsonObject{};
    e->puce(Periode::moisDernier)->click();
    ASSERT_TRUE(attendreLecture(e, 3));
    EXPECT_EQ(requetes[2].value("de").toLongLong(), local(2026, 11, 1).toMSecsSinceEpoch());
    EXPECT_EQ(e->puce(Periode::entre)->text(), QStringLiteral("Entre deux dates"));
    plageChoisie.reset();
    e->puce(Periode::entre)->click();
    pumpEvents(20);
    EXPECT_EQ(plageInitiale, (std::optional<PlageDates>(PlageDates{QDate(2026, 3, 5), QDate(2026, 3, 5)})));
    EXPECT_EQ(e->periode(), Periode::moisDernier);
}

TEST_F(JournalScreenTest, FailuresAreShownInRedAFailedLoadMoreKeepsTheEntries)
{
    pages << QJsonObject{{"lignes", QJsonArray{entree("e1", aujourdhui(10, 0), "Awa")}}, {"suite", 5}};
    JournalScreen *e = ouvrir();
    ASSERT_EQ(e->lignes().size(), 1);

    // No page scripted: the function fails.
    e->boutonChargerPlus()->click();
    ASSERT_TRUE(attendreLecture(e, 2));
    ASSERT_TRUE(e->erreur().has_value());
    EXPECT_EQ(*e->erreur(), QStringLiteral("Journal illisible."));
    EXPECT_TRUE(e->texteErreur()->isVisible());
    EXPECT_EQ(e->lignes().size(), 1) << "the loaded entries stay";

    // A fresh read that fails empties the list.
    e->boutonActualiser()->click();
    ASSERT_TRUE(attendreLecture(e, 3));
    EXPECT_TRUE(e->lignes().isEmpty());
    EXPECT_EQ(e->texteVide(), QStringLiteral("Aucune action"));
    EXPECT_EQ(e->texteErreur()->text(), QStringLiteral("Journal illisible."));

    // The next read clears the error.
    pages << QJsonObject{};
    e->boutonActualiser()->click();
    ASSERT_TRUE(attendreLecture(e, 4));
    EXPECT_FALSE(e->erreur().has_value());
    EXPECT_FALSE(e->texteErreur()->isVisible());
}

TEST_F(JournalScreenTest, WithoutAJournalServerTheScreenSaysTheFunctionIsUnavailable)
{
    backend_->functions().unregisterFunction(QStringLiteral("journalLire"));
    auto *e = new JournalScreen(services());
    pousser(e);
    ASSERT_TRUE(waitUntil([&] { return e->erreur().has_value() && !e->chargement(); }));
    EXPECT_TRUE(e->erreur()->contains(QStringLiteral("journalLire"))) << e->erreur()->toStdString();
    EXPECT_EQ(e->texteVide(), QStringLiteral("Aucune action"));
}

TEST_F(JournalScreenTest, OnlyTheNewestReadIsShown)
{
    pages << QJsonObject{};
    JournalScreen *e = ouvrir();
    // A read that the server keeps waiting, overtaken by a change of result.
    bloquer = true;
    // The held read takes its page once let go: the newer one answers first.
    pages << QJsonObject{{"lignes", QJsonArray{entree("nouvelle", aujourdhui(9, 0), "Awa")}}}
          << QJsonObject{{"lignes", QJsonArray{entree("ancienne", aujourdhui(9, 0), "Awa")}}};
    e->boutonActualiser()->click();
    ASSERT_TRUE(waitUntil([&] { return requetes.size() == 2; }));
    Q_EMIT e->choixResultat()->activated(3);
    ASSERT_TRUE(waitUntil([&] { return requetes.size() == 3 && !e->lignes().isEmpty(); }));
    EXPECT_EQ(e->lignes().first().id(), QStringLiteral("nouvelle"));
    EXPECT_FALSE(e->chargement()) << "the newest read has answered";
    porte.setObjectName(QStringLiteral("ouverte"));
    pumpEvents(100);
    ASSERT_TRUE(waitUntil([&] { return !e->chargement(); }));
    EXPECT_EQ(e->lignes().size(), 1);
    EXPECT_EQ(e->lignes().first().id(), QStringLiteral("nouvelle")) << "the late answer of the older read is dropped";
}

TEST_F(JournalScreenTest, TheOperatorReadsAnotherWorkspaceChosenInTheChooser)
{
    pages << QJsonObject{};
    JournalScreen *admin = ouvrir();
    EXPECT_EQ(admin->ligneEntreprise(), nullptr) << "a workspace administrator has no chooser";

    QList<QVariantMap> listes;
    backend_->functions().registerFunction(
        QStringLiteral("superListTenants"),
        [&listes](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            listes.append(data.toObject().toVariantMap());
            co_return QJsonObject{{"tenants", QJsonArray{QJsonObject{{"id", "atelier-kin"}, {"name", "Atelier Kin"}},
                                                         QJsonObject{{"id", "zz-sans-nom"}}}}};
        });
    pages << QJsonObject{};
    JournalScreen *e = ouvrir(QStringLiteral("super_admin"));
    ASSERT_NE(e->ligneEntreprise(), nullptr);
    EXPECT_EQ(e->titreEntreprise()->text(), QStringLiteral("Mon entreprise"));
    EXPECT_FALSE(e->boutonRevenir()->isVisible());

    e->boutonAutreEntreprise()->click();
    ChoixEntreprise *choix = trouver<ChoixEntreprise>();
    ASSERT_NE(choix, nullptr);
    horloge.avancer(399);
    pumpEvents(20);
    EXPECT_TRUE(listes.isEmpty()) << "400 ms after opening";
    horloge.avancer(1);
    ASSERT_TRUE(waitUntil([&] { return choix->modele()->rowCount() == 2 && !choix->chargement(); }));
    EXPECT_EQ(listes[0], QVariantMap()) << "empty at opening: not sent";
    EXPECT_EQ(choix->modele()->index(1, 0).data().toString(), QStringLiteral("zz-sans-nom")) << "no name: the identifier";
    choix->champ()->setText(QStringLiteral(" ATel "));
    horloge.avancer(400);
    ASSERT_TRUE(waitUntil([&] { return listes.size() == 2 && !choix->chargement(); }));
    EXPECT_EQ(listes[1].value("recherche"), QStringLiteral("atel"));

    pages << QJsonObject{};
    const QRect r = choix->liste()->visualRect(choix->modele()->index(0, 0));
    QTest::mouseClick(choix->liste()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(attendreLecture(e, 3));
    EXPECT_EQ(requetes[2].value("tenantId"), QStringLiteral("atelier-kin"));
    EXPECT_EQ(e->titreEntreprise()->text(), QStringLiteral("Atelier Kin"));
    EXPECT_TRUE(e->boutonRevenir()->isVisible());

    pages << QJsonObject{};
    e->boutonRevenir()->click();
    ASSERT_TRUE(attendreLecture(e, 4));
    EXPECT_FALSE(requetes[3].contains("tenantId"));
    EXPECT_EQ(e->titreEntreprise()->text(), QStringLiteral("Mon entreprise"));

    // Closed without a choice: nothing changes, nothing is read.
    e->boutonAutreEntreprise()->click();
    choix = trouver<ChoixEntreprise>();
    ASSERT_NE(choix, nullptr);
    choix->findChild<QPushButton *>(QStringLiteral("fermerChoix"))->click();
    pumpEvents(30);
    EXPECT_EQ(requetes.size(), 4);
    EXPECT_TRUE(e->tenantId().isEmpty());
}

TEST_F(JournalScreenTest, AFailedWorkspaceListShowsTheErrorDialog)
{
    pages << QJsonObject{};
    JournalScreen *e = ouvrir(QStringLiteral("super_admin"));
    e->boutonAutreEntreprise()->click();
    ChoixEntreprise *choix = trouver<ChoixEntreprise>();
    ASSERT_NE(choix, nullptr);
    horloge.avancer(400);
    QDialog *d = dialogue(QStringLiteral("Opération impossible"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(waitUntil([&] { return !choix->chargement(); }));
    d->accept();
}

} // namespace
