#include "ui/common/forms/pave_numerique.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

// Options are given with designated initializers: the fields left out keep
// their defaults, which is the point.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace kovra;

namespace {

TEST(PaveNumeriqueVue, KeysComputeAndValidateTheResult)
{
    PaveNumeriqueVue vue(QStringLiteral("Quantité"), QStringLiteral("Savon"), {.valeur = 12.5, .suffixe = QStringLiteral("USD")});
    EXPECT_EQ(vue.texteResultat(), QStringLiteral("12.5"));
    QSignalSpy valide(&vue, &PaveNumeriqueVue::valide);
    for (const QString &t : {QStringLiteral("5"), QStringLiteral("+"), QStringLiteral("3"), CalculPave::kMoins,
                             QStringLiteral("2")})
        vue.touche(t)->click();
    EXPECT_EQ(vue.lignePendante(), QStringLiteral("8 − 2"));
    EXPECT_EQ(vue.texteResultat(), QStringLiteral("6"));
    vue.boutonValider()->click();
    ASSERT_EQ(valide.size(), 1);
    EXPECT_EQ(valide.front().at(0).toDouble(), 6.0);
}

TEST(PaveNumeriqueVue, GoingOverTheStockWarnsButValidates)
{
    PaveNumeriqueVue vue(QStringLiteral("Quantité"), QStringLiteral("Savon"), {.valeur = 0, .max = 4});
    EXPECT_EQ(vue.ligneStock(), QStringLiteral("4 en stock"));
    EXPECT_FALSE(vue.boutonTout()->isHidden());
    vue.touche(QStringLiteral("5"))->click();
    EXPECT_TRUE(vue.depasse());
    EXPECT_EQ(vue.ligneStock(), QStringLiteral("Il n'en reste que 4 en stock."));
    QSignalSpy valide(&vue, &PaveNumeriqueVue::valide);
    vue.boutonValider()->click();
    EXPECT_EQ(valide.front().at(0).toDouble(), 5.0);

    vue.tout();
    EXPECT_EQ(vue.texteResultat(), QStringLiteral("4"));
    EXPECT_FALSE(vue.depasse());
}

TEST(PaveNumeriqueVue, NoToutWithoutStockAndNoStockLineWithoutMax)
{
    PaveNumeriqueVue zero(QString(), QStringLiteral("Savon"), {.max = 0});
    EXPECT_TRUE(zero.boutonTout()->isHidden());
    PaveNumeriqueVue sansMax(QString(), QStringLiteral("Savon"), {});
    EXPECT_TRUE(sansMax.ligneStock().isEmpty());
}

TEST(PaveNumeriqueVue, ThePreviewFollowsTheResult)
{
    PaveNumeriqueVue vue(QStringLiteral("Remise en %"), QStringLiteral("Savon"),
                         {.apercu = [](double r) {
                              return r > 0 ? QStringLiteral("Prix après remise : %1").arg(100 - r) : QString();
                          }});
    EXPECT_TRUE(vue.texteApercu().isEmpty());
    vue.appuyer(QStringLiteral("1"));
    vue.appuyer(QStringLiteral("5"));
    EXPECT_EQ(vue.texteApercu(), QStringLiteral("Prix après remise : 85"));
}

TEST(PaveNumeriqueVue, CancelSaysSo)
{
    PaveNumeriqueVue vue(QString(), QStringLiteral("Savon"), {});
    QSignalSpy annule(&vue, &PaveNumeriqueVue::annule);
    vue.boutonAnnuler()->click();
    EXPECT_EQ(annule.size(), 1);
}

} // namespace
