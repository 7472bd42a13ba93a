// Reading a branch document: lenient about what a hand-edited document may
// hold.
#include "models/city.h"

#include <gtest/gtest.h>

using namespace kovra;

TEST(CityRecord, ReadsABranchLeniently)
{
    const QVariantMap data{
        {"name", "Gombe"},
        {"agents", QVariantList{QVariantMap{{"uid", "u1"}, {"name", "Awa"}, {"start", 8.0}, {"end", 17}},
                                "u2", QVariantMap{{"uid", "u3"}, {"start", 22}}}},
        {"cashiers", "pas une liste"},
        {"adIds", QVariantList{"120", 121}},
        {"keywords", QVariantList{"gombe"}},
        {"utcOffsetHours", 2.0},
        {"idSuc", "S-01"},
    };
    const City c = City::fromMap(QStringLiteral("g"), data);
    EXPECT_EQ(c.cityId, QStringLiteral("g"));
    EXPECT_EQ(c.name, QStringLiteral("Gombe"));
    // The text among the maps is no staff entry.
    ASSERT_EQ(c.agents.size(), 2);
    EXPECT_EQ(c.agents[0], (CityAgent{"u1", "Awa", 8, 17}));
    EXPECT_EQ(c.agents[1], (CityAgent{"u3", "", 22, std::nullopt}));
    EXPECT_EQ(c.agentUids(), QStringList({"u1", "u3"}));
    EXPECT_TRUE(c.cashiers.isEmpty());
    EXPECT_TRUE(c.relations.isEmpty());
    EXPECT_EQ(c.adIds, QStringList({"120", "121"}));
    EXPECT_EQ(c.utcOffsetHours, 2);
    EXPECT_EQ(c.idSuc, QStringLiteral("S-01"));
    EXPECT_TRUE(c.sectorId.isEmpty());

    // Without a time zone, one hour from UTC.
    EXPECT_EQ(City::fromMap(QStringLiteral("x"), {}).utcOffsetHours, 1);
    EXPECT_EQ(City::fromMap(QStringLiteral("x"), {{"utcOffsetHours", "3"}}).utcOffsetHours, 1);
}
