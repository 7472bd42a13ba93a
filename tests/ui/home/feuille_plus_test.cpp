// The "Plus" sheet and the shortcut picker: accent-free search, the grid,
// the answers of a click and of a long press, the picker's limit; and what
// the shell does with their answers, on the shell of a signed-in
// administrator.
#include "ui/home/feuille_plus.h"
#include "ui/home/shell_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace {

QList<FeuillePlus::Tuile> tuiles(int n)
{
    QList<FeuillePlus::Tuile> out;
    const QList<OngletApp> &c = kOngletsApp();
    for (int i = 0; i < n; ++i) {
        const OngletApp &o = c.at(i);
        FeuillePlus::Tuile t;
        t.index = indexDeCle(o.cle);
        t.icone = o.icone;
        t.iconeChoisie = o.icone;
        t.libelle = o.libelle;
        t.nomComplet = o.libelleListe();
        t.raccourci = i > 0;
        out.append(t);
    }
    return out;
}

TEST(SansAccent, FoldsTheFrenchAccentsAndCase)
{
    EXPECT_EQ(sansAccent(QStringLiteral("Élève Ça À Île Où Noël Hôte")), QStringLiteral("eleve ca a ile ou noel hote"));
    EXPECT_EQ(sansAccent(QStringLiteral("ñ")), QStringLiteral("ñ"));
    EXPECT_TRUE(correspondSansAccent(QStringLiteral("Présence de l'équipe"), QStringLiteral("  PRESENCE ")));
    EXPECT_TRUE(correspondSansAccent(QStringLiteral("Évaluations"), QStringLiteral("évaluat")));
    EXPECT_FALSE(correspondSansAccent(QStringLiteral("Stock"), QStringLiteral("caisse")));
}

TEST(FeuillePlusSheet, SearchesWithAndWithoutAccentsAlike)
{
    FeuillePlus feuille(tuiles(20));
    feuille.resize(500, 600);
    ASSERT_TRUE(feuille.recherche());
    EXPECT_EQ(feuille.recherche()->placeholderText(), QStringLiteral("Rechercher un écran"));
    EXPECT_EQ(feuille.listes().size(), 20);
    feuille.setRecherche(QStringLiteral("REGLAGES"));
    const QList<int> sans = feuille.listes();
    feuille.setRecherche(QStringLiteral("réglages"));
    // "reglages" is beyond the first 20 tabs: no match either way.
    EXPECT_EQ(feuille.listes(), sans);
    feuille.setRecherche(QStringLiteral("activité"));
    const QList<int> accent = feuille.listes();
    feuille.setRecherche(QStringLiteral("ACTIVITE"));
    EXPECT_EQ(feuille.listes(), accent);
    ASSERT_EQ(accent.size(), 1);
    EXPECT_EQ(accent.first(), indexDeCle(QStringLiteral("activite")));
    // The long name is searched too.
    feuille.setRecherche(QStringLiteral("inventaire"));
    EXPECT_EQ(feuille.listes(), QList<int>{indexDeCle(QStringLiteral("stock"))});
    feuille.setRecherche(QStringLiteral("zzz"));
    EXPECT_TRUE(feuille.listes().isEmpty());
    EXPECT_FALSE(feuille.findChild<QLabel *>(QStringLiteral("aucun"))->isHidden());
}

TEST(FeuillePlusSheet, TenTabsOrFewerHaveNoSearchField)
{
    FeuillePlus feuille(tuiles(10));
    EXPECT_FALSE(feuille.recherche());
    EXPECT_EQ(FeuillePlus::colonnes(600), 6);
    EXPECT_EQ(FeuillePlus::colonnes(599), 5);
    EXPECT_EQ(FeuillePlus::colonnes(440), 5);
    EXPECT_EQ(FeuillePlus::colonnes(439), 4);
}

TEST(FeuillePlusSheet, AClickOpensALongPressRemovesOnlyAShortcut)
{
    FeuillePlus feuille(tuiles(3));
    feuille.resize(500, 400);
    feuille.show();
    QTest::qWait(20);
    QSignalSpy reponses(&feuille, &FeuillePlus::choisi);
    QListView *grille = feuille.grille();
    const QRect premier = grille->visualRect(grille->model()->index(0, 0));
    const QRect second = grille->visualRect(grille->model()->index(1, 0));

    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, premier.center());
    ASSERT_EQ(reponses.size(), 1);
    EXPECT_EQ(reponses.takeFirst().at(0).toInt(), tuiles(3).at(0).index);

    // A long press on a bar tab that fell into the overflow: nothing.
    QTest::mousePress(grille->viewport(), Qt::LeftButton, {}, premier.center());
    QTest::qWait(650);
    QTest::mouseRelease(grille->viewport(), Qt::LeftButton, {}, premier.center());
    EXPECT_TRUE(reponses.isEmpty() || reponses.last().at(0).toInt() >= 0);
    reponses.clear();

    // On a shortcut: -index - 2.
    QTest::mousePress(grille->viewport(), Qt::LeftButton, {}, second.center());
    QTest::qWait(650);
    QTest::mouseRelease(grille->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_FALSE(reponses.isEmpty());
    EXPECT_EQ(reponses.first().at(0).toInt(), -tuiles(3).at(1).index - 2);
    reponses.clear();

    feuille.findChild<QPushButton *>(QStringLiteral("raccourcisBarre"))->click();
    ASSERT_EQ(reponses.size(), 1);
    EXPECT_EQ(reponses.first().at(0).toInt(), -1);
}

QList<SelecteurRaccourcis::Candidat> candidats(int n)
{
    QList<SelecteurRaccourcis::Candidat> out;
    const QList<OngletApp> &c = kOngletsApp();
    for (int i = 0; i < n; ++i)
        out.append({c.at(i).cle, c.at(i).icone, c.at(i).libelle, c.at(i).libelleLong, c.at(i).description});
    return out;
}

TEST(SelecteurRaccourcisSheet, TheLimitDisablesUnselectedRowsOnly)
{
    SelecteurRaccourcis s(candidats(12), {QStringLiteral("vente")}, 2);
    EXPECT_EQ(s.sousTitre(), QStringLiteral("1 / 2 — ils se placent après vos onglets"));
    EXPECT_TRUE(s.modifiable(QStringLiteral("caisse")));
    s.basculer(QStringLiteral("caisse"));
    EXPECT_EQ(s.selection(), (QStringList{QStringLiteral("vente"), QStringLiteral("caisse")}));
    EXPECT_FALSE(s.modifiable(QStringLiteral("stock")));
    EXPECT_TRUE(s.modifiable(QStringLiteral("vente")));
    s.basculer(QStringLiteral("stock"));
    EXPECT_EQ(s.selection().size(), 2);
    // A row's flags follow.
    const QAbstractItemModel *m = s.liste()->model();
    for (int i = 0; i < m->rowCount(); ++i) {
        const QString cle = m->index(i, 0).data(Qt::UserRole).toString();
        EXPECT_EQ(bool(m->flags(m->index(i, 0)) & Qt::ItemIsEnabled), s.modifiable(cle)) << cle.toStdString();
    }
    s.basculer(QStringLiteral("vente"));
    EXPECT_EQ(s.selection(), QStringList{QStringLiteral("caisse")});

    QSignalSpy fin(&s, &SelecteurRaccourcis::termine);
    s.findChild<QPushButton *>(QStringLiteral("enregistrer"))->click();
    ASSERT_EQ(fin.size(), 1);
    EXPECT_EQ(fin.first().at(0).value<std::optional<QStringList>>(), std::optional<QStringList>(QStringList{QStringLiteral("caisse")}));
}

TEST(SelecteurRaccourcisSheet, SelectedCandidatesStayListedWhateverTheQuery)
{
    SelecteurRaccourcis s(candidats(12), {QStringLiteral("vente")}, 20);
    ASSERT_TRUE(s.recherche());
    s.setRecherche(QStringLiteral("TENDANCE"));
    EXPECT_EQ(s.listes(), (QStringList{QStringLiteral("vente"), QStringLiteral("tendance")}));
    // The description is searched as well.
    s.setRecherche(QStringLiteral("comptoir"));
    EXPECT_EQ(s.listes(), QStringList{QStringLiteral("vente")});
    SelecteurRaccourcis vide({}, {}, 20);
    EXPECT_TRUE(vide.findChild<QLabel *>(QStringLiteral("aucun")));
}

TEST_F(ShellTest, ThePickerOffersTheOtherVisibleTabsAndSavesTheChoice)
{
    connecter(kAdminEmail, adminUid_);
    HomeShell &s = shell(600);
    std::unique_ptr<SelecteurRaccourcis> picker(s.construireSelecteur());
    ASSERT_TRUE(picker);
    // A bar of five keys leaves room for twenty.
    EXPECT_EQ(picker->sousTitre(), QStringLiteral("0 / 20 — ils se placent après vos onglets"));
    picker->setRecherche(QString());
    const QStringList offerts = picker->listes();
    EXPECT_FALSE(offerts.contains(QStringLiteral("chat")));
    EXPECT_FALSE(offerts.contains(QStringLiteral("immo_biens")));
    EXPECT_FALSE(offerts.contains(QStringLiteral("partenaire")));
    EXPECT_TRUE(offerts.contains(QStringLiteral("stock")));
    EXPECT_LT(offerts.indexOf(QStringLiteral("vente")), offerts.indexOf(QStringLiteral("stock")));

    const QStringList choix{QStringLiteral("stock"),        QStringLiteral("vente"),    QStringLiteral("dettes"),
                            QStringLiteral("caisse"),       QStringLiteral("rh"),       QStringLiteral("banque"),
                            QStringLiteral("fournisseurs"), QStringLiteral("compta"),   QStringLiteral("fidelite"),
                            QStringLiteral("utilisateurs")};
    s.surChoixRaccourcis(choix);
    EXPECT_EQ(s.clesRaccourcis(), choix);
    // Saved for the user.
    ASSERT_TRUE(waitUntil([&] {
        auto doc = serverGet(QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/raccourcisBarre/") + adminUid_);
        return doc && doc->fields.count(QStringLiteral("cles")) && doc->fields.at(QStringLiteral("cles")).toArray().size() == 10;
    }));

    // The "Plus" sheet: eleven tabs beyond the fourth, so a search field; the
    // settings tab fell in but is no shortcut.
    std::unique_ptr<FeuillePlus> plus(s.construireFeuillePlus());
    EXPECT_TRUE(plus->recherche());
    EXPECT_EQ(plus->listes().first(), indexDeCle(QStringLiteral("reglages")));
    s.surResultatPlus(indexDeCle(QStringLiteral("dettes")));
    EXPECT_EQ(s.onglet(), indexDeCle(QStringLiteral("dettes")));
    EXPECT_EQ(s.destinationPlus()->libelle(), QStringLiteral("Dettes"));

    // Removing one shortcut keeps the others, in their order.
    s.retirerSansDemander(QStringLiteral("vente"));
    QStringList reste = choix;
    reste.removeAll(QStringLiteral("vente"));
    EXPECT_EQ(s.clesRaccourcis(), reste);
}

} // namespace
