#include "models/convertisseur_rapport.h"
#include "models/periode_totaux.h"
#include "support/test_support.h"
#include "ui/common/selecteur_monnaie.h"
#include "ui/common/selecteur_periode.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::waitUntil;

QDateTime le(int a, int m, int j, int h = 0)
{
    return QDateTime(QDate(a, m, j), QTime(h, 0));
}

// Thursday 12 March 2026, 15:00.
const QDateTime kMaintenant = le(2026, 3, 12, 15);

TEST(PeriodeTotaux, BoundsOfEachPeriod)
{
    struct Cas
    {
        PeriodeTotaux periode;
        std::optional<QDate> premier;
        std::optional<QDate> dernier;
        QDateTime debut;
        QDateTime fin;
    };
    const Cas cas[] = {
        {PeriodeTotaux::Aujourdhui, {}, {}, le(2026, 3, 12), le(2026, 3, 13)},
        {PeriodeTotaux::Hier, {}, {}, le(2026, 3, 11), le(2026, 3, 12)},
        {PeriodeTotaux::Semaine, {}, {}, le(2026, 3, 9), le(2026, 3, 16)},
        {PeriodeTotaux::Mois, {}, {}, le(2026, 3, 1), le(2026, 4, 1)},
        {PeriodeTotaux::Personnalisee, QDate(2026, 3, 1), QDate(2026, 3, 15), le(2026, 3, 1), le(2026, 3, 16)},
        {PeriodeTotaux::Personnalisee, QDate(2026, 3, 4), {}, le(2026, 3, 4), le(2026, 3, 5)},
        {PeriodeTotaux::Personnalisee, {}, {}, le(2026, 3, 12), le(2026, 3, 13)},
        {PeriodeTotaux::Personnalisee, QDate(2026, 3, 5), QDate(2026, 3, 2), le(2026, 3, 12), le(2026, 3, 13)},
    };
    for (const Cas &c : cas) {
        const BornesPeriode b = bornesPeriode(c.periode, c.premier, c.dernier, kMaintenant);
        EXPECT_EQ(b.debut, c.debut) << int(c.periode);
        EXPECT_EQ(b.fin, c.fin) << int(c.periode);
    }
    // A week seen on its Sunday still starts on the Monday before.
    EXPECT_EQ(bornesPeriode(PeriodeTotaux::Semaine, {}, {}, le(2026, 3, 15, 9)).debut, le(2026, 3, 9));
    EXPECT_EQ(bornesPeriode(PeriodeTotaux::Mois, {}, {}, le(2026, 12, 31, 9)).fin, le(2027, 1, 1));
}

TEST(PeriodeTotaux, Labels)
{
    EXPECT_EQ(libellePeriode(PeriodeTotaux::Aujourdhui, {}, {}), QStringLiteral("Aujourd'hui"));
    EXPECT_EQ(libellePeriode(PeriodeTotaux::Hier, {}, {}), QStringLiteral("Hier"));
    EXPECT_EQ(libellePeriode(PeriodeTotaux::Semaine, {}, {}), QStringLiteral("Cette semaine"));
    EXPECT_EQ(libellePeriode(PeriodeTotaux::Mois, {}, {}), QStringLiteral("Ce mois"));
    EXPECT_EQ(libellePeriode(PeriodeTotaux::Personnalisee, {}, {}), QStringLiteral("Période choisie"));
    EXPECT_EQ(libellePeriode(PeriodeTotaux::Personnalisee, QDate(2026, 3, 4), QDate(2026, 3, 4)),
              QStringLiteral("Le 04/03"));
    EXPECT_EQ(libellePeriode(PeriodeTotaux::Personnalisee, QDate(2026, 3, 1), QDate(2026, 3, 15)),
              QStringLiteral("Du 01/03 au 15/03"));
}

TEST(ConvertisseurRapport, Mention)
{
    ConversionDevise c;
    c.active = true;
    c.taux = 2850;
    const QString base =
        QStringLiteral("Montants affichés en CDF. Chaque vente est convertie au taux porté par sa propre facture.");
    EXPECT_EQ(ConvertisseurRapport::depuis(c, QString()).mention(3, 10), QString());
    EXPECT_EQ(ConvertisseurRapport::depuis(c, QStringLiteral(" CDF ")).mention(0, 10), base);
    EXPECT_EQ(ConvertisseurRapport::depuis(c, QStringLiteral("CDF")).mention(3, 10),
              base + QStringLiteral("\n⚠️ 3 vente(s) sur 10 ne portent pas de taux et ont été converties au taux "
                                    "ACTUEL (1 USD = 2850 CDF) : ces lignes-là sont une approximation."));
    c.taux = 0;
    EXPECT_EQ(ConvertisseurRapport::depuis(c, QStringLiteral("CDF")).mention(2, 0),
              base + QStringLiteral("\n⚠️ 2 vente(s) ne portent pas de taux et ont été converties au taux ACTUEL : "
                                    "ces lignes-là sont une approximation."));
}

TEST(ConversionDevise, Usable)
{
    ConversionDevise c;
    c.active = true;
    c.taux = 2800;
    EXPECT_TRUE(c.utilisable());
    ConversionDevise inactive = c;
    inactive.active = false;
    EXPECT_FALSE(inactive.utilisable());
    ConversionDevise sansTaux = c;
    sansTaux.taux = 0;
    EXPECT_FALSE(sansTaux.utilisable());
    ConversionDevise meme = c;
    meme.deviseAffichage = QStringLiteral(" usd ");
    EXPECT_FALSE(meme.utilisable());
    ConversionDevise vide = c;
    vide.deviseOrigine = QStringLiteral("  ");
    EXPECT_FALSE(vide.utilisable());
}

// The period chips with a given clock and calendar.
class SelecteurPeriodeTest : public ::testing::Test
{
protected:
    std::unique_ptr<SelecteurPeriode> selecteur(PeriodeTotaux initiale = PeriodeTotaux::Mois)
    {
        SelecteurPeriode::Options o;
        o.initiale = initiale;
        o.maintenant = [] { return kMaintenant; };
        o.choisirPlage = [this](QPointer<QWidget>, BornesCalendrier bornes,
                                std::optional<PlageDates> initiale) -> QCoro::Task<std::optional<PlageDates>> {
            bornes_ = bornes;
            initiale_ = initiale;
            ++calendriers_;
            co_return plage_;
        };
        auto s = std::make_unique<SelecteurPeriode>(
            [this](const QDateTime &d, const QDateTime &f, const QString &l) { publications_.append({d, f, l}); }, o);
        s->resize(700, 50);
        return s;
    }

    struct Publication
    {
        QDateTime debut;
        QDateTime fin;
        QString libelle;
    };
    QList<Publication> publications_;
    std::optional<PlageDates> plage_;
    std::optional<BornesCalendrier> bornes_;
    std::optional<PlageDates> initiale_;
    int calendriers_ = 0;
};

TEST_F(SelecteurPeriodeTest, PublishesTheInitialPeriodOnceLaidOut)
{
    auto s = selecteur();
    EXPECT_TRUE(publications_.isEmpty());
    s->show();
    ASSERT_TRUE(waitUntil([&] { return !publications_.isEmpty(); }));
    test::pumpEvents(10);
    ASSERT_EQ(publications_.size(), 1);
    EXPECT_EQ(publications_[0].debut, le(2026, 3, 1));
    EXPECT_EQ(publications_[0].fin, le(2026, 4, 1));
    EXPECT_EQ(publications_[0].libelle, QStringLiteral("Ce mois"));
    const QStringList attendus{QStringLiteral("Aujourd'hui"), QStringLiteral("Hier"), QStringLiteral("Cette semaine"),
                               QStringLiteral("Ce mois"), QStringLiteral("Période choisie")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s->puce(kPeriodesTotaux[i])->text(), attendus[i]);
    EXPECT_TRUE(s->puce(PeriodeTotaux::Mois)->isChecked());
}

TEST_F(SelecteurPeriodeTest, AChipMakesItsPeriodCurrentAndPublishes)
{
    auto s = selecteur(PeriodeTotaux::Aujourdhui);
    s->show();
    ASSERT_TRUE(waitUntil([&] { return publications_.size() == 1; }));
    s->puce(PeriodeTotaux::Hier)->click();
    ASSERT_EQ(publications_.size(), 2);
    EXPECT_EQ(publications_[1].debut, le(2026, 3, 11));
    EXPECT_EQ(publications_[1].libelle, QStringLiteral("Hier"));
    EXPECT_TRUE(s->puce(PeriodeTotaux::Hier)->isChecked());
    EXPECT_FALSE(s->puce(PeriodeTotaux::Aujourdhui)->isChecked());
}

TEST_F(SelecteurPeriodeTest, ARangeFromTheCalendarAndACancelledCalendar)
{
    auto s = selecteur();
    s->show();
    ASSERT_TRUE(waitUntil([&] { return publications_.size() == 1; }));

    plage_ = PlageDates{QDate(2026, 3, 1), QDate(2026, 3, 15)};
    s->puce(PeriodeTotaux::Personnalisee)->click();
    ASSERT_TRUE(waitUntil([&] { return publications_.size() == 2; }));
    EXPECT_EQ(bornes_->min, QDate(2024, 1, 1));
    EXPECT_EQ(bornes_->max, QDate(2026, 3, 12));
    EXPECT_FALSE(initiale_.has_value());
    EXPECT_EQ(publications_[1].debut, le(2026, 3, 1));
    EXPECT_EQ(publications_[1].fin, le(2026, 3, 16));
    EXPECT_EQ(publications_[1].libelle, QStringLiteral("Du 01/03 au 15/03"));
    EXPECT_EQ(s->puce(PeriodeTotaux::Personnalisee)->text(), QStringLiteral("Du 01/03 au 15/03"));
    EXPECT_TRUE(s->puce(PeriodeTotaux::Personnalisee)->isChecked());

    // Cancelled: nothing changes and nothing is published; the previous range was offered.
    plage_.reset();
    s->puce(PeriodeTotaux::Personnalisee)->click();
    ASSERT_TRUE(waitUntil([&] { return calendriers_ == 2; }));
    test::pumpEvents(10);
    EXPECT_EQ(publications_.size(), 2);
    EXPECT_EQ(initiale_, (PlageDates{QDate(2026, 3, 1), QDate(2026, 3, 15)}));
    EXPECT_EQ(s->periode(), PeriodeTotaux::Personnalisee);

    // A single day.
    plage_ = PlageDates{QDate(2026, 3, 4), QDate(2026, 3, 4)};
    s->puce(PeriodeTotaux::Personnalisee)->click();
    ASSERT_TRUE(waitUntil([&] { return publications_.size() == 3; }));
    EXPECT_EQ(publications_[2].debut, le(2026, 3, 4));
    EXPECT_EQ(publications_[2].fin, le(2026, 3, 5));
    EXPECT_EQ(publications_[2].libelle, QStringLiteral("Le 04/03"));

    // Another chip, then the range chip shows "Période choisie" again.
    s->puce(PeriodeTotaux::Semaine)->click();
    EXPECT_EQ(s->puce(PeriodeTotaux::Personnalisee)->text(), QStringLiteral("Période choisie"));
}

TEST_F(SelecteurPeriodeTest, ACancelledCalendarBeforeAnyRangeKeepsThePeriod)
{
    auto s = selecteur();
    s->show();
    ASSERT_TRUE(waitUntil([&] { return publications_.size() == 1; }));
    s->puce(PeriodeTotaux::Personnalisee)->click();
    ASSERT_TRUE(waitUntil([&] { return calendriers_ == 1; }));
    test::pumpEvents(10);
    EXPECT_EQ(publications_.size(), 1);
    EXPECT_EQ(s->periode(), PeriodeTotaux::Mois);
    EXPECT_TRUE(s->puce(PeriodeTotaux::Mois)->isChecked());
    EXPECT_FALSE(s->puce(PeriodeTotaux::Personnalisee)->isChecked());
}

TEST(SelecteurMonnaie, HiddenWithoutUsableConversion)
{
    ConversionDevise inactive;
    SelecteurMonnaie s(inactive, QString(), {});
    s.show();
    EXPECT_FALSE(s.segmentChaqueMonnaie()->isVisible());
    ConversionDevise meme;
    meme.active = true;
    meme.taux = 1;
    meme.deviseAffichage = QStringLiteral("usd");
    s.setConversion(meme);
    EXPECT_FALSE(s.segmentChaqueMonnaie()->isVisible());
    EXPECT_TRUE(s.note().isEmpty());
}

TEST(SelecteurMonnaie, SegmentsNoteAndWarning)
{
    ConversionDevise c;
    c.active = true;
    c.taux = 2850;
    QStringList choix;
    SelecteurMonnaie s(c, QString(), [&](const QString &v) { choix << v; });
    s.show();
    EXPECT_EQ(s.segmentChaqueMonnaie()->text(), QStringLiteral("Chaque monnaie"));
    EXPECT_EQ(s.segmentAffichage()->text(), QStringLiteral("CDF"));
    EXPECT_TRUE(s.segmentChaqueMonnaie()->isChecked());
    EXPECT_TRUE(s.note().isEmpty());
    s.segmentAffichage()->click();
    EXPECT_EQ(choix, QStringList{QStringLiteral("CDF")});
    EXPECT_TRUE(s.segmentAffichage()->isChecked());
    EXPECT_TRUE(s.note().startsWith(QStringLiteral("Montants affichés en CDF.")));
    EXPECT_FALSE(s.avertissement());
    s.setComptes(2, 40);
    EXPECT_TRUE(s.avertissement());
    EXPECT_TRUE(s.note().contains(QStringLiteral("2 vente(s) sur 40")));
    s.segmentChaqueMonnaie()->click();
    EXPECT_EQ(choix.last(), QString());
    EXPECT_TRUE(s.note().isEmpty());
}

} // namespace
} // namespace kovra
