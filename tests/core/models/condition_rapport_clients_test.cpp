// The wording of an allowance condition and the clients report record.
#include "models/condition_en_clair.h"
#include "models/rapport_clients.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(ConditionEnClair, EachCodeHasItsWording)
{
    const QString u = QStringLiteral("ventes");
    const struct
    {
        QString code;
        bool deborde;
        QString texte;
    } cas[] = {
        {"aumoins1", false, "entier dès une seule des ventes du jour"},
        {"moitie", false, "entier dès la moitié de l'objectif, rien en dessous"},
        {"total", true, "entier seulement si l'objectif est atteint"},
        {"prorata", true, "au prorata des ventes du jour, dépassement compris"},
        {"prorata", false, "au prorata des ventes du jour, plafonné à l'objectif"},
        {"aucune", false, "sans condition"},
        {"Prorata", false, "selon la règle fixée par la direction"},
        {"", false, "selon la règle fixée par la direction"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(conditionEnClair(c.code, u, c.deborde), c.texte) << c.code.toStdString();
}

TEST(RapportClients, CategoriesHighestFirstAndLineTurnover)
{
    const LigneClient ligne{QStringLiteral("243812345678"), QStringLiteral("Awa"), QStringLiteral("USD"),
                            {{QStringLiteral("c1"), 120.5}, {QStringLiteral("c2"), 30}}, 3};
    EXPECT_DOUBLE_EQ(ligne.ca(), 150.5);
    const RapportClients r({ligne},
                           {{10, QStringLiteral("a"), QStringLiteral("Accessoires")},
                            {300, QStringLiteral("b"), QStringLiteral("Téléphones")},
                            {10, QStringLiteral("c"), QStringLiteral("Services")}},
                           {{QStringLiteral("USD"), 150.5}}, 3);
    ASSERT_EQ(r.categories().size(), 3);
    EXPECT_EQ(r.categories()[0].id, QStringLiteral("b"));
    EXPECT_EQ(r.categories()[1].id, QStringLiteral("a"));
    EXPECT_EQ(r.categories()[2].id, QStringLiteral("c"));
    EXPECT_EQ(r.lignes().first(), ligne);
    EXPECT_EQ(r.pieces(), 3);
    EXPECT_DOUBLE_EQ(r.totauxParDevise().value(QStringLiteral("USD")), 150.5);
}

} // namespace
