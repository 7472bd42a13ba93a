// The campaigns tab on a real embedded backend: what a card says and where
// its chips go, the 50 newest campaigns as cards kept live, the empty,
// error and no-workspace texts, and a card opening the detail with what it
// already knows.
#include "campaigns_fixture.h"
#include "ui/campaigns/campaign_cards.h"
#include "ui/campaigns/campaign_composer_screen.h"
#include "ui/campaigns/campaign_detail_screen.h"
#include "ui/campaigns/campaigns_history_screen.h"
#include "ui/common/kovra_app_bar.h"

#include <QLineEdit>
#include <QPushButton>

namespace kovra::test {

namespace {

class HistoriqueTest : public CampagnesTest
{
protected:
    CampaignsHistoryScreen *ouvrir() { return pousser(new CampaignScreen(true))->historique(); }
    static QStringList ids(const CampaignsHistoryScreen *e)
    {
        QStringList out;
        for (const Campaign &c : e->liste()->modele()->campagnes())
            out.append(c.id);
        return out;
    }
};

// "Libellé=nombre" for each chip of a card, in order.
QStringList puces(const TexteCarteCampagne &t)
{
    QStringList out;
    for (const PuceCampagne &p : t.puces)
        out.append(p.libelle + QStringLiteral("=") + p.nombre);
    return out;
}

TEST(CarteCampagne, WhatACardSays)
{
    struct Cas
    {
        const char *nom;
        QVariantMap champs;
        QStringList puces;
        QString audience;
        QString enCours;
    };
    const QList<Cas> cas{
        {"a WhatsApp campaign without deliveries has no read rate",
         {{"channel", "whatsapp"}, {"templateName", "relance"}, {"recipients", 10}, {"sent", 10}},
         {"Ciblés=10", "Envoyés=10", "Délivrés=0", "Lus=0"},
         "Audience : —",
         ""},
        {"3 read out of 8 delivered read 38 %",
         {{"channel", "whatsapp"}, {"recipients", 8}, {"sent", 8}, {"delivered", 8}, {"read", 3}, {"audience", "Clients"}},
         {"Ciblés=8", "Envoyés=8", "Délivrés=8", "Lus=3", "Taux de lecture=38 %"},
         "Audience : Clients",
         ""},
        {"a half rounds away from zero",
         {{"channel", "whatsapp"}, {"delivered", 8}, {"read", 1}, {"reactions", 2}, {"failed", 1}, {"byName", "Awa"}},
         {"Ciblés=0", "Envoyés=0", "Délivrés=8", "Lus=1", "Réactions=2", "Échecs=1", "Taux de lecture=13 %"},
         "Audience : — · par Awa",
         ""},
        {"an e-mail campaign without missing addresses",
         {{"channel", "email"}, {"subject", "Promo"}, {"recipients", 40}, {"sent", 40}, {"reactions", 5}, {"read", 3}},
         {"Ciblés=40", "Envoyés=40"},
         "Audience : —",
         ""},
        {"an e-mail campaign tells the contacts without an address, its failures and what is left",
         {{"channel", "email"}, {"recipients", 300}, {"sent", 170}, {"noEmail", 8}, {"failed", 2}, {"remaining", 120},
          {"audience", "Tout le carnet"}, {"byName", "Ben"}},
         {"Ciblés=300", "Envoyés=170", "Sans e-mail=8", "Échecs=2"},
         "Audience : Tout le carnet · par Ben",
         "En cours — 120 destinataire(s) restant(s)."},
        {"a read rate is shown whatever the channel once something was delivered",
         {{"channel", "email"}, {"delivered", 4}, {"read", 1}},
         {"Ciblés=0", "Envoyés=0", "Taux de lecture=25 %"},
         "Audience : —",
         ""},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        const TexteCarteCampagne t = texteCarte(Campaign::fromMap(QStringLiteral("c"), k.champs));
        EXPECT_EQ(puces(t), k.puces);
        EXPECT_EQ(t.audience, k.audience);
        EXPECT_EQ(t.enCours, k.enCours);
        EXPECT_TRUE(t.date.isEmpty()) << "no launch time, no date";
    }

    const TexteCarteCampagne sansTitre = texteCarte(Campaign::fromMap(QStringLiteral("c"), {{"channel", "whatsapp"}}));
    EXPECT_EQ(sansTitre.titre, QStringLiteral("Campagne"));
    EXPECT_TRUE(sansTitre.whatsapp);
    const QDateTime cinqMars(QDate(2026, 3, 5), QTime(9, 7));
    const TexteCarteCampagne date =
        texteCarte(Campaign::fromMap(QStringLiteral("c"), {{"at", cinqMars.toSecsSinceEpoch()}, {"subject", "Promo"}}));
    EXPECT_EQ(date.date, QStringLiteral("05/03 09h07"));
    EXPECT_EQ(date.titre, QStringLiteral("Promo"));
    EXPECT_FALSE(date.whatsapp);
}

TEST(CarteCampagne, ChipsWrapAndTheCardGrowsWithThem)
{
    const TexteCarteCampagne t = texteCarte(Campaign::fromMap(
        QStringLiteral("c"), {{"channel", "whatsapp"}, {"recipients", 1800}, {"sent", 1790}, {"delivered", 1760},
                              {"read", 1456}, {"reactions", 38}, {"failed", 10}, {"remaining", 3},
                              {"subject", "Une campagne au titre assez long pour tenir sur deux lignes au moins, voire trois "
                                          "lignes quand la carte est étroite"}}));
    const QFont base;
    const DelegueCampagne::Plan large = DelegueCampagne::plan(t, QRect(0, 0, 900, 0), base);
    const DelegueCampagne::Plan etroit = DelegueCampagne::plan(t, QRect(0, 0, 320, 0), base);
    ASSERT_EQ(large.puces.size(), 7);
    ASSERT_EQ(etroit.puces.size(), 7);
    EXPECT_EQ(large.puces.first().top(), large.puces.last().top()) << "one row when wide";
    EXPECT_GT(etroit.puces.last().top(), etroit.puces.first().top()) << "wrapped when narrow";
    EXPECT_GT(etroit.hauteurRangee, large.hauteurRangee);
    for (const DelegueCampagne::Plan &p : {large, etroit}) {
        EXPECT_LE(p.lignesTitre.size(), 2);
        for (const QRect &r : p.puces)
            EXPECT_TRUE(p.carte.contains(r)) << "every chip inside its card";
        EXPECT_TRUE(p.carte.contains(p.enCours));
        EXPECT_TRUE(p.carte.contains(p.chevron));
        EXPECT_FALSE(p.titre.intersects(p.chevron));
    }
    EXPECT_EQ(etroit.lignesTitre.size(), 2);
    EXPECT_TRUE(etroit.lignesTitre.last().endsWith(QChar(0x2026))) << "the second line is cut with an ellipsis";
    EXPECT_LE(DelegueCampagne::plan(t, QRect(0, 0, 2000, 0), base).carte.width(), DelegueCampagne::kLargeurMax);
}

TEST_F(HistoriqueTest, NoCampaignYetSaysHowToPrepareOne)
{
    CampaignsHistoryScreen *e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("vide"); }));
    EXPECT_EQ(e->texteVide()->text(), QStringLiteral("Aucune campagne pour le moment.\nAppuyez sur « Nouvelle » pour en "
                                                     "préparer une : chaque diffusion apparaîtra ici avec ses statistiques."));
    EXPECT_EQ(e->appBar()->titre(), QStringLiteral("Campagnes"));
    EXPECT_EQ(e->retour(), std::optional<bool>(true));
    ASSERT_TRUE(e->bouton());
    EXPECT_EQ(e->bouton()->text(), QStringLiteral("Nouvelle"));
    EXPECT_TRUE(e->bouton()->isVisible());
    QTest::mouseClick(e->bouton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CampaignComposerScreen *>(navigateur_->pageCourante()); }));
    auto *composer = qobject_cast<CampaignComposerScreen *>(navigateur_->pageCourante());
    EXPECT_TRUE(composer->champSujet()->text().isEmpty()) << "nothing preset";
}

TEST_F(HistoriqueTest, TheTabHasNoBackArrow)
{
    auto *onglet = new CampaignScreen(false);
    pousser(onglet);
    EXPECT_FALSE(onglet->retour());
    EXPECT_EQ(onglet->historique()->retour(), std::optional<bool>(false));
}

TEST_F(HistoriqueTest, TheStreamStartsWithTheFirstWorkspaceAndIsKept)
{
    campagne(QStringLiteral("c1"), {{"at", 1741132800}, {"channel", "whatsapp"}, {"sent", 3}});
    await(c().signOut());
    ASSERT_TRUE(waitUntil([&] { return !c().user().has_value(); }));
    CampaignsHistoryScreen *e = ouvrir();
    EXPECT_EQ(e->etat(), QStringLiteral("aucune"));
    EXPECT_FALSE(e->suit());
    EXPECT_TRUE(e->texteAucune()->isVisible());
    EXPECT_EQ(e->texteAucune()->text(), QStringLiteral("Aucune entreprise."));
    EXPECT_FALSE(e->bouton()->isVisible());

    signInAndWait(kAdminEmail, kMotDePasse, adminUid_);
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("liste"); }));
    EXPECT_TRUE(e->bouton()->isVisible());
    EXPECT_EQ(ids(e), QStringList{"c1"});

    // Later changes of the session do not make a second stream: the one listening still follows.
    Q_EMIT c().changed();
    campagne(QStringLiteral("c2"), {{"at", 1741132900}, {"channel", "email"}});
    ASSERT_TRUE(waitUntil([&] { return ids(e) == QStringList({"c2", "c1"}); }));
}

TEST_F(HistoriqueTest, TheFiftyNewestAreShownAndFollowTheServer)
{
    plusieurs(QStringLiteral("campaigns"), 51, [](int i) {
        return QVariantMap{{"at", 1741132800 + i * 60}, {"channel", "whatsapp"}, {"recipients", 800}, {"remaining", 100}};
    });
    CampaignsHistoryScreen *e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("liste"); }));
    const QStringList l = ids(e);
    ASSERT_EQ(l.size(), 50);
    EXPECT_EQ(l.first(), QStringLiteral("d00050"));
    EXPECT_FALSE(l.contains(QStringLiteral("d00000")));

    campagne(QStringLiteral("d00050"), {{"at", 1741132800 + 50 * 60}, {"channel", "whatsapp"}, {"recipients", 800}, {"remaining", 0}});
    ASSERT_TRUE(waitUntil([&] { return e->liste()->modele()->campagnes().first().remaining == 0; }));

    // A tap anywhere on a card opens the detail with the record it holds.
    e->liste()->scrollToTop();
    const QRect carte = e->liste()->rectDe(0);
    QTest::mouseClick(e->liste()->viewport(), Qt::LeftButton, {}, carte.bottomLeft() + QPoint(4, -4));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CampaignDetailScreen *>(navigateur_->pageCourante()); }));
    auto *detail = qobject_cast<CampaignDetailScreen *>(navigateur_->pageCourante());
    ASSERT_TRUE(detail->campagne().has_value());
    EXPECT_EQ(detail->campagne()->id, QStringLiteral("d00050"));
}

TEST_F(HistoriqueTest, AnUnreadableCampaignShowsTheReadingError)
{
    campagne(QStringLiteral("c1"), {{"at", 1741132800}, {"sent", "trois"}});
    CampaignsHistoryScreen *e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("erreur"); }));
    EXPECT_TRUE(e->texteErreur()->text().startsWith(QStringLiteral("Suivi illisible : "))) << e->texteErreur()->text().toStdString();
    campagne(QStringLiteral("c1"), {{"at", 1741132800}, {"sent", 3}});
    EXPECT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("liste"); }));
}

} // namespace

} // namespace kovra::test
