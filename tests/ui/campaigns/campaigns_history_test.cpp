// The campaigns tab on a real embedded backend: the 50 newest campaigns as
// cards kept live, the empty and error texts, and a card opening the detail
// with what it already knows.
#include "campaigns_fixture.h"
#include "ui/campaigns/campaign_cards.h"
#include "ui/campaigns/campaign_composer_screen.h"
#include "ui/campaigns/campaign_detail_screen.h"
#include "ui/campaigns/campaigns_history_screen.h"
#include "ui/common/kovra_app_bar.h"

#include <QPushButton>

namespace kovra::test {

namespace {

class HistoriqueTest : public CampagnesTest
{
protected:
    CampaignScreen *ouvrir() { return pousser(new CampaignScreen(true)); }
    static QStringList ids(const CampaignsHistoryScreen *e)
    {
        QStringList out;
        for (const Campaign &c : e->liste()->modele()->campagnes())
            out.append(c.id);
        return out;
    }
};

TEST(CarteCampagne, WhatACardSays)
{
    Campaign c = Campaign::fromMap("c1", {{"channel", "whatsapp"}, {"templateName", "relance_demo"}, {"audience", "Démo programmée"},
                                          {"city", "Lubumbashi"}, {"byName", "Awa"}, {"recipients", 1800}, {"sent", 790},
                                          {"delivered", 760}, {"read", 456}, {"failed", 10}, {"remaining", 1}});
    TexteCarteCampagne t = texteCarte(c);
    EXPECT_EQ(t.titre, QStringLiteral("relance_demo"));
    EXPECT_EQ(t.audience, QStringLiteral("Démo programmée · Lubumbashi · par Awa"));
    EXPECT_EQ(t.compteurs, QStringLiteral("Ciblés 1\u202f800 · Envoyés 790 · Délivrés 760 · Lus 456 · Échecs 10"));
    EXPECT_EQ(t.lecture, QStringLiteral("Lecture 60.0 %"));
    EXPECT_EQ(t.restants, QStringLiteral("1 restant"));
    EXPECT_EQ(t.date, QStringLiteral("—"));

    c = Campaign::fromMap("c2", {{"channel", "email"}, {"subject", "Promo"}, {"sent", 4}, {"remaining", 2}, {"delivered", 3}});
    t = texteCarte(c);
    EXPECT_EQ(t.compteurs, QStringLiteral("Ciblés 0 · Envoyés 4 · Échecs 0"));
    EXPECT_TRUE(t.lecture.isEmpty()) << "no read receipts by e-mail";
    EXPECT_EQ(t.restants, QStringLiteral("2 restants"));
    EXPECT_TRUE(t.audience.isEmpty());
}

TEST_F(HistoriqueTest, NoCampaignYetSaysHowToPrepareOne)
{
    CampaignScreen *e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("vide"); }));
    EXPECT_EQ(e->texteVide()->text(), QStringLiteral("Aucune campagne pour le moment.\nAppuyez sur « Nouvelle » pour en "
                                                     "préparer une : chaque diffusion apparaîtra ici avec ses statistiques."));
    EXPECT_EQ(e->appBar()->titre(), QStringLiteral("Campagnes"));
    ASSERT_TRUE(e->bouton());
    EXPECT_TRUE(e->bouton()->isVisible());
    QTest::mouseClick(e->bouton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<CampaignComposerScreen *>(navigateur_->pageCourante()); }));
}

TEST_F(HistoriqueTest, TheFiftyNewestAreShownAndFollowTheServer)
{
    plusieurs(QStringLiteral("campaigns"), 51, [](int i) {
        return QVariantMap{{"at", 1741132800 + i * 60}, {"channel", "whatsapp"}, {"recipients", 800}, {"remaining", 100}};
    });
    CampaignScreen *e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("liste"); }));
    const QStringList l = ids(e);
    ASSERT_EQ(l.size(), 50);
    EXPECT_EQ(l.first(), QStringLiteral("d00050"));
    EXPECT_FALSE(l.contains(QStringLiteral("d00000")));

    campagne(QStringLiteral("d00050"), {{"at", 1741132800 + 50 * 60}, {"channel", "whatsapp"}, {"recipients", 800}, {"remaining", 0}});
    ASSERT_TRUE(waitUntil([&] { return e->liste()->modele()->campagnes().first().remaining == 0; }));

    // A card opens the detail with the record it holds.
    e->liste()->scrollToTop();
    const QRect carte = e->liste()->rectDe(0);
    QTest::mouseClick(e->liste()->viewport(), Qt::LeftButton, {}, carte.center());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CampaignDetailScreen *>(navigateur_->pageCourante()); }));
    auto *detail = qobject_cast<CampaignDetailScreen *>(navigateur_->pageCourante());
    ASSERT_TRUE(detail->campagne().has_value());
    EXPECT_EQ(detail->campagne()->id, QStringLiteral("d00050"));
}

TEST_F(HistoriqueTest, AnUnreadableCampaignShowsTheReadingError)
{
    campagne(QStringLiteral("c1"), {{"at", 1741132800}, {"sent", "trois"}});
    CampaignScreen *e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("erreur"); }));
    EXPECT_TRUE(e->texteErreur()->text().startsWith(QStringLiteral("Suivi illisible : "))) << e->texteErreur()->text().toStdString();
    campagne(QStringLiteral("c1"), {{"at", 1741132800}, {"sent", 3}});
    EXPECT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("liste"); }));
}

} // namespace

} // namespace kovra::test
