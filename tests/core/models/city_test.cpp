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

TEST(CityRecord, WritesTheStoredForm)
{
    City c;
    c.name = QStringLiteral(" Gombe ");
    c.agents = {CityAgent{"u1", "Awa", 8, std::nullopt}};
    c.relations = {CityAgent{"u2", "Bob", std::nullopt, std::nullopt}, CityAgent{"u2", "Bob", 9, 12}};
    c.cashiers = {CityAgent{"u3", "Chantal", std::nullopt, std::nullopt}};
    c.keywords = {QStringLiteral("  Gombe "), QStringLiteral("GOMBE"), QStringLiteral("   ")};
    c.idSuc = QStringLiteral(" S-01 ");
    c.sectorName = QStringLiteral(" Pharmacie ");
    const QVariantMap m = c.toMap();
    EXPECT_EQ(m.value("name").toString(), QStringLiteral(" Gombe ")) << "the name is written as given";
    // An agent with only a start writes no end.
    EXPECT_EQ(m.value("agents").toList(), (QVariantList{QVariantMap{{"uid", "u1"}, {"name", "Awa"}, {"start", 8}}}));
    EXPECT_EQ(m.value("relationUids").toStringList(), QStringList({"u2", "u2"}));
    EXPECT_EQ(m.value("cashierUids").toStringList(), QStringList({"u3"}));
    EXPECT_EQ(m.value("keywords").toStringList(), QStringList({"gombe", "gombe", ""}));
    EXPECT_EQ(m.value("idSuc").toString(), QStringLiteral("S-01"));
    EXPECT_EQ(m.value("sectorName").toString(), QStringLiteral("Pharmacie"));
    EXPECT_EQ(m.value("utcOffsetHours").toInt(), 1);
    EXPECT_FALSE(m.contains("rr"));
    // Read back, the record is the same but for what writing normalises.
    City relu = City::fromMap(QString(), m);
    EXPECT_EQ(relu.relations, c.relations);
    EXPECT_EQ(relu.agents, c.agents);
}
