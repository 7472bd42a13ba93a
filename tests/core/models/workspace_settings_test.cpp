// Records read beside the workspace: staff-bonus settings, business sector,
// the default of discussion alerts and the shared field-reading rules.
#include "models/map_fields.h"
#include "models/primes_personnel.h"
#include "models/notif_discussions.h"
#include "models/voravoda_sector.h"
#include "house_scope.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(PrimesPersonnelTest, ReadsCutAndStartMonth)
{
    const struct
    {
        const char *label;
        std::optional<QVariantMap> data;
        bool coupees;
        const char *depuis;
    } cases[] = {
        {"absent", std::nullopt, false, ""},
        {"vide", QVariantMap{}, false, ""},
        {"coupées", QVariantMap{{QStringLiteral("coupees"), true}, {QStringLiteral("depuis"), QStringLiteral("2026-03")}},
         true, "2026-03"},
        {"texte true", QVariantMap{{QStringLiteral("coupees"), QStringLiteral("true")}}, false, ""},
        {"mois mal formé", QVariantMap{{QStringLiteral("coupees"), true}, {QStringLiteral("depuis"), QStringLiteral("2026-3")}},
         true, ""},
        {"mois avec jour", QVariantMap{{QStringLiteral("depuis"), QStringLiteral("2026-03-01")}}, false, ""},
        {"mois nombre", QVariantMap{{QStringLiteral("depuis"), qlonglong(202603)}}, false, ""},
    };
    for (const auto &c : cases) {
        const PrimesPersonnel p = PrimesPersonnel::fromMap(c.data);
        EXPECT_EQ(p.coupees(), c.coupees) << c.label;
        EXPECT_EQ(p.depuis(), QString::fromLatin1(c.depuis)) << c.label;
        EXPECT_EQ(PrimesPersonnel::fromMap(p.toMap()), p) << c.label;
    }
    EXPECT_EQ(PrimesPersonnel::fromMap(std::nullopt), PrimesPersonnel());
}

TEST(PrimesPersonnelTest, CutForRoleAndMonth)
{
    const PrimesPersonnel notCut;
    const PrimesPersonnel cutAlways(true, QString());
    const PrimesPersonnel cutFromMarch(true, QStringLiteral("2026-03"));
    const struct
    {
        const PrimesPersonnel *p;
        const char *role;
        const char *month;
        bool cut;
    } cases[] = {
        {&notCut, "agent", "2026-05", false},
        {&cutAlways, "agent", "2020-01", true},
        {&cutAlways, "commercial", "2026-05", false},
        {&cutAlways, "conseiller", "2026-05", false},
        {&cutAlways, "tenant_admin", "2026-05", true},
        {&cutFromMarch, "agent", "2026-02", false},
        {&cutFromMarch, "agent", "2026-03", true},
        {&cutFromMarch, "agent", "2027-01", true},
        {&cutFromMarch, "commercial", "2027-01", false},
    };
    for (const auto &c : cases) {
        const QString role = QString::fromLatin1(c.role);
        const QString month = QString::fromLatin1(c.month);
        EXPECT_EQ(c.p->coupeesPour(role, month), c.cut) << c.role << " " << c.month;
        EXPECT_EQ(c.p->visiblesPour(role, month), !c.cut) << c.role << " " << c.month;
    }
}

TEST(PrimesPersonnelTest, BonusMonthIsUtcPlusOneHour)
{
    const auto at = [](const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); };
    EXPECT_EQ(PrimesPersonnel::bonusMonth(at("2026-03-31T22:59:59Z")), QStringLiteral("2026-03"));
    EXPECT_EQ(PrimesPersonnel::bonusMonth(at("2026-03-31T23:00:00Z")), QStringLiteral("2026-04"));
    EXPECT_EQ(PrimesPersonnel::bonusMonth(at("2026-12-31T23:30:00Z")), QStringLiteral("2027-01"));
    // Without a month the current bonus month is used: a cut from a far
    // future month is not in force yet, one from the past is.
    EXPECT_FALSE(PrimesPersonnel(true, QStringLiteral("9999-12")).coupeesPour(QStringLiteral("agent")));
    EXPECT_TRUE(PrimesPersonnel(true, QStringLiteral("2000-01")).coupeesPour(QStringLiteral("agent")));
}

TEST(VoravodaSectorTest, ReadsTheSectorDocument)
{
    const VoravodaSector s = VoravodaSector::fromMap(
        QStringLiteral("commerce"),
        {{QStringLiteral("name"), QStringLiteral("  Commerce de détail ")},
         {QStringLiteral("order"), qlonglong(3)},
         {QStringLiteral("modules"), QVariantList{QStringLiteral("caisse"), QStringLiteral("stock"), qlonglong(7)}}});
    EXPECT_EQ(s.id(), QStringLiteral("commerce"));
    EXPECT_EQ(s.name(), QStringLiteral("Commerce de détail"));
    EXPECT_TRUE(s.active());
    EXPECT_EQ(s.order(), 3);
    EXPECT_TRUE(s.ouvre(QStringLiteral("caisse")));
    EXPECT_TRUE(s.ouvre(QStringLiteral("7")));
    EXPECT_FALSE(s.ouvre(QStringLiteral("immobilier")));
    EXPECT_EQ(VoravodaSector::fromMap(s.id(), s.toMap()), s);

    const VoravodaSector empty = VoravodaSector::fromMap(QStringLiteral("x"), {});
    EXPECT_TRUE(empty.name().isEmpty());
    EXPECT_TRUE(empty.active());
    EXPECT_EQ(empty.order(), 0);
    EXPECT_TRUE(empty.modules().isEmpty());

    const struct
    {
        QVariant active;
        bool expected;
    } actives[] = {{QVariant(false), false}, {QVariant(true), true}, {QVariant(QStringLiteral("false")), true},
                   {QVariant(), true}};
    for (const auto &a : actives)
        EXPECT_EQ(VoravodaSector::fromMap(QStringLiteral("x"), {{QStringLiteral("active"), a.active}}).active(),
                  a.expected);
    EXPECT_EQ(VoravodaSector::fromMap(QStringLiteral("x"), {{QStringLiteral("order"), 2.9}}).order(), 2);
    EXPECT_EQ(VoravodaSector::fromMap(QStringLiteral("x"), {{QStringLiteral("order"), QStringLiteral("4")}}).order(), 0);
    EXPECT_TRUE(VoravodaSector::fromMap(QStringLiteral("x"), {{QStringLiteral("modules"), QStringLiteral("caisse")}})
                    .modules()
                    .isEmpty());
}

TEST(TeamRightsTest, DefaultOfDiscussionAlerts)
{
    test::HouseScope house{QStringLiteral("maison")};
    const struct
    {
        bool operations, relation;
        const char *role;
        const char *tenant;
        bool expected;
    } cases[] = {
        {false, false, "tenant_admin", "maison", true},
        {false, false, "super_admin", "t1", true},
        {true, false, "technicien", "t1", true},
        {false, true, "conseiller", "maison", true},
        {false, false, "commercial", "maison", true},
        {false, false, "technicien", "t1", false},
        {false, false, "comptable", "t1", false},
        {false, false, "presence", "t1", false},
        {false, false, "conseiller", "t1", false},
        {false, false, "agent", "t1", true},
        {false, false, "agent", "maison", false},
        {false, false, "vendeur", "maison", false},
        {false, false, "vendeur", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recoitDiscussionsParDefaut(c.operations, c.relation, QString::fromLatin1(c.role),
                                             QString::fromLatin1(c.tenant)),
                  c.expected)
            << c.role << " " << c.tenant;
}

TEST(MapFieldsTest, TextFormOfStoredValues)
{
    const struct
    {
        QVariant v;
        const char *expected;
    } cases[] = {
        {QVariant(QStringLiteral("kin")), "kin"},
        {QVariant(qlonglong(12)), "12"},
        {QVariant(int(-3)), "-3"},
        {QVariant(12.0), "12.0"},
        {QVariant(2.5), "2.5"},
        {QVariant(true), "true"},
        {QVariant(), "null"},
        {QVariant(QVariantList{qlonglong(1), QStringLiteral("a")}), "[1, a]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fields::textForm(c.v), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(MapFieldsTest, TypeErrorNamesTheRecordAndTheKey)
{
    try {
        fields::text({{QStringLiteral("email"), qlonglong(1)}}, QStringLiteral("email"), QStringLiteral("Profil"));
        FAIL() << "accepté";
    } catch (const RecordTypeError &e) {
        EXPECT_EQ(e.record(), QStringLiteral("Profil"));
        EXPECT_EQ(e.key(), QStringLiteral("email"));
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("email")), -1);
    }
}

} // namespace
