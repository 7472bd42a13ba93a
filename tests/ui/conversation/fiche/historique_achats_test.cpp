// The purchase history screen: its summary and total per currency, the
// period and the search, amounts hidden when the server says so, and a
// failed load told with "Réessayer".
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/conversation/fiche/fiche_fixture.h"
#include "ui/conversation/fiche/historique_achats_screen.h"

#include <QListView>
#include <QPushButton>
#include <QToolButton>

namespace kovra::test {
namespace {

class HistoriqueAchatsTest : public FicheFixture
{
protected:
    HistoriqueAchatsScreen *ecran(QVariantMap reponse, const QString &nom = QStringLiteral("Rose"))
    {
        reponse_ = std::move(reponse);
        ServicesHistorique s;
        s.appeler = [this](QString nom, QVariantMap donnees, std::optional<int> delai) -> QCoro::Task<QVariantMap> {
            appels.append({nom, donnees});
            delais.append(delai);
            if (echecServeur)
                throw CallableException(*echecServeur, QStringLiteral("unavailable"));
            co_return QVariantMap(reponse_);
        };
        auto *h = HistoriqueAchatsScreen::ouvrir(ecran_, kId, nom, s);
        waitUntil([&] { return !h->enChargement(); });
        return h;
    }
    static QVariantMap achat(const QString &numero, const QDateTime &le, QVariantMap totaux, QVariantList lignes = {},
                             QVariantMap reste = {})
    {
        return QVariantMap{{"numero", numero}, {"nature", "Facture"}, {"le", le.toMSecsSinceEpoch()},
                           {"agent", "Jonas"}, {"totaux", totaux}, {"reste", reste}, {"lignes", lignes},
                           {"provenance", QVariantMap{{"publicite", false}, {"libelle", "Sans publicité"}}}};
    }
    QVariantMap reponse_;
    QList<std::optional<int>> delais;
};

TEST_F(HistoriqueAchatsTest, SummaryAndTotalPerCurrency)
{
    const QDateTime t(QDate(2026, 9, 30), QTime(23, 59));
    HistoriqueAchatsScreen *h = ecran({{"achats", QVariantList{achat("F1", t, {{"USD", 10.005}}),
                                                               achat("F2", t.addDays(-1), {{"CDF", 2000}, {"USD", 5}})}},
                                       {"cles", QVariantMap{{"fiches", 3}}}});
    EXPECT_EQ(appels.first().nom, "historiqueAchats");
    EXPECT_EQ(appels.first().donnees, (QVariantMap{{"conversationId", kId}}));
    EXPECT_EQ(delais.first(), std::optional<int>(45000));
    EXPECT_EQ(h->appBar()->titre(), "Achats · Rose");
    EXPECT_EQ(h->etat(), "liste");
    EXPECT_EQ(h->resume()->text(), "2 achats · 3 fiches de la même entreprise");
    EXPECT_EQ(h->total()->text(), "Total : " + montantsEnClair({{"USD", 15.01}, {"CDF", 2000}}));
    EXPECT_TRUE(h->total()->text().contains("15,01 USD + ")) << h->total()->text().toStdString();
    EXPECT_EQ(h->modele()->rowCount(), 2);

    h->recherche()->setTexte(QStringLiteral("  f2 "));
    EXPECT_EQ(h->resume()->text(), "1 achat · 3 fiches de la même entreprise");
    h->recherche()->setTexte(QStringLiteral("introuvable"));
    EXPECT_EQ(h->resume()->text(), "0 achat · 3 fiches de la même entreprise");
    EXPECT_EQ(h->total()->text(), "Total : 0");
    EXPECT_EQ(h->etat(), "vide");
}

TEST_F(HistoriqueAchatsTest, PeriodKeepsItsLastDayAndItsChipRemovesIt)
{
    HistoriqueAchatsScreen *h =
        ecran({{"achats", QVariantList{achat("F1", QDateTime(QDate(2026, 9, 30), QTime(23, 59)), {{"USD", 1}}),
                                       achat("F2", QDate(2026, 10, 1).startOfDay(), {{"USD", 2}})}}});
    EXPECT_TRUE(h->pucePeriode()->isHidden());
    h->setPeriode(PlageDates{QDate(2026, 9, 1), QDate(2026, 9, 30)});
    EXPECT_FALSE(h->pucePeriode()->isHidden());
    EXPECT_EQ(h->modele()->rowCount(), 1);
    EXPECT_EQ(h->modele()->achats().first().numero, "F1");
    EXPECT_EQ(h->total()->text(), "Total : " + montantsEnClair({{"USD", 1}}));
    h->pucePeriode()->findChild<QToolButton *>(QStringLiteral("retirerPeriode"))->click();
    EXPECT_TRUE(h->pucePeriode()->isHidden());
    EXPECT_EQ(h->modele()->rowCount(), 2);
}

TEST_F(HistoriqueAchatsTest, AmountsHiddenWhenTheServerSaysSo)
{
    const QVariantList achats{achat("F1", QDateTime::currentDateTime(), {{"USD", 12}},
                                    {QVariantMap{{"nom", "Rouleau"}, {"qte", 0.5}, {"pv", 3}, {"devise", "USD"},
                                                 {"total", 1.5}, {"series", QVariantList{"S1", "S2"}}}},
                                    {{"USD", 4}})};
    HistoriqueAchatsScreen *cache = ecran({{"achats", achats}, {"montants", false}});
    EXPECT_FALSE(cache->montants());
    EXPECT_TRUE(cache->total()->isHidden());
    cache->ouvrirDetail(cache->achatsListes().first());
    QWidget *detail = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (detail = racine_->findChild<QWidget *>(QStringLiteral("detailAchat"))); }));
    EXPECT_EQ(detail->findChild<QLabel *>(QStringLiteral("detailLigne"))->text(), "0.5\nN° de série : S1, S2");
    EXPECT_EQ(detail->findChild<QLabel *>(QStringLiteral("totalLigne")), nullptr);
    for (LigneFiche *l : detail->findChildren<LigneFiche *>())
        EXPECT_NE(l->libelle(), "Total");
    KovraSheet::fermerDepuis(detail);
    pumpEvents(50);

    HistoriqueAchatsScreen *montre = ecran({{"achats", achats}});
    EXPECT_TRUE(montre->montants()) << "missing means shown";
    montre->ouvrirDetail(montre->achatsListes().first());
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : racine_->findChildren<QWidget *>(QStringLiteral("detailAchat")))
            if (w->isVisible() && w != detail)
                detail = w;
        return detail && detail->findChild<QLabel *>(QStringLiteral("totalLigne"));
    }));
    EXPECT_EQ(detail->findChild<QLabel *>(QStringLiteral("detailLigne"))->text(),
              "0.5 × " + montantsEnClair({{"USD", 3}}) + "\nN° de série : S1, S2");
    QStringList lignes;
    for (LigneFiche *l : detail->findChildren<LigneFiche *>())
        lignes << l->libelle() + " : " + l->valeur();
    EXPECT_TRUE(lignes.contains("Reste à payer : " + montantsEnClair({{"USD", 4}})));
}

TEST_F(HistoriqueAchatsTest, AFailedLoadShowsItsTextAndRetries)
{
    echecServeur = QStringLiteral("La fonction serveur « historiqueAchats » n'est pas disponible sur ce serveur.");
    HistoriqueAchatsScreen *h = ecran({});
    EXPECT_EQ(h->etat(), "erreur");
    EXPECT_EQ(h->texteErreur()->text(), *echecServeur);
    echecServeur.reset();
    reponse_ = {{"achats", QVariantList{achat("F1", QDateTime::currentDateTime(), {{"USD", 1}})}}};
    h->findChild<QPushButton *>(QStringLiteral("reessayer"))->click();
    ASSERT_TRUE(waitUntil([&] { return h->etat() == "liste"; }));

    // A malformed answer fails the load the same way.
    reponse_ = {{"achats", "pas une liste"}};
    h->charger();
    ASSERT_TRUE(waitUntil([&] { return h->etat() == "erreur"; }));
    EXPECT_TRUE(h->texteErreur()->text().startsWith("Historique d'achat illisible"));
}

TEST_F(HistoriqueAchatsTest, CardsSummariseTheirLines)
{
    Achat a;
    for (const char *n : {"A", "B", "C", "D", "E"})
        a.lignes << QVariantMap{{"nom", n}};
    EXPECT_EQ(DelegueAchat::resumeLignes(a), "A · B · C …");
    a.lignes.removeLast();
    a.lignes.removeLast();
    EXPECT_EQ(DelegueAchat::resumeLignes(a), "A · B · C");
}

} // namespace
} // namespace kovra::test
