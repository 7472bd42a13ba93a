#include "models/tenant.h"

#include "models/map_fields.h"
#include "platform/backend/model/value.h"
#include "house_scope.h"

#include <gtest/gtest.h>

using namespace kovra;
using kovra::test::HouseScope;

namespace {

const QString kHouse = QStringLiteral("maison");

class TenantTest : public ::testing::Test
{
protected:
    HouseScope house_{kHouse};
};

TEST_F(TenantTest, BrandColourParsing)
{
    const QRgb red = 0xFFE4322B;
    const struct
    {
        const char *text;
        QRgb expected;
    } cases[] = {
        {"#1A73E8", 0xFF1A73E8},
        {"1a73e8", 0xFF1A73E8},
        {"  #1A73E8  ", 0xFF1A73E8},
        {"##1A73E8", 0xFF1A73E8},
        {"801A73E8", 0x801A73E8}, // eight digits keep their alpha
        {"#00000000", 0x00000000},
        {"", red},
        {"#", red},
        {"rouge", red},
        {"#12345G", red},
        {"1A 73E8", red},
        {"FFF", 0x00000FFF}, // a short number: its bytes, alpha 0
        {"1FF1A73E8", 0xFF1A73E8}, // longer than eight digits: the low four bytes
        {"11112222333344445", red}, // too long to be a number
    };
    for (const auto &c : cases) {
        const QColor colour = Tenant::parseBrandColor(QString::fromUtf8(c.text));
        EXPECT_EQ(colour.rgba(), c.expected) << c.text;
    }
    EXPECT_EQ(Tenant::defaultBrandColor().rgba(), red);
    EXPECT_EQ(Tenant::parseBrandColor(QStringLiteral("801A73E8")).alpha(), 0x80);
}

TEST_F(TenantTest, ReadsTheWorkspaceDocument)
{
    const QVariantMap doc{
        {QStringLiteral("displayName"), QStringLiteral("Boutique Lumière")},
        {QStringLiteral("name"), QStringLiteral("boutique")},
        {QStringLiteral("logoUrl"), QStringLiteral("https://logos/l.png")},
        {QStringLiteral("brandColor"), QStringLiteral("#1A73E8")},
        {QStringLiteral("sectorId"), QStringLiteral("  commerce ")},
        {QStringLiteral("status"), QStringLiteral("actif")},
        {QStringLiteral("whatsapp"),
         QVariantMap{{QStringLiteral("verifiedName"), QStringLiteral("Lumière SARL")},
                     {QStringLiteral("displayPhoneNumber"), QStringLiteral("+243 810 000 000")}}},
        {QStringLiteral("email"), QVariantMap{{QStringLiteral("senderEmail"), QStringLiteral("info@lumiere.cd")}}},
        {QStringLiteral("modules"), QVariantMap{{QStringLiteral("whatsapp"), true}, {QStringLiteral("email"), true}}},
        {QStringLiteral("defaultTabs"), QVariantList{QStringLiteral(" chat "), qlonglong(4), QStringLiteral("ventes")}},
    };
    const Tenant t = Tenant::fromMap(QStringLiteral("t1"), doc);
    EXPECT_EQ(t.id(), QStringLiteral("t1"));
    EXPECT_EQ(t.displayName(), QStringLiteral("Boutique Lumière"));
    EXPECT_EQ(t.logoUrl(), std::optional<QString>(QStringLiteral("https://logos/l.png")));
    EXPECT_EQ(t.brandColor().rgba(), 0xFF1A73E8);
    EXPECT_EQ(t.sectorId(), QStringLiteral("commerce"));
    EXPECT_EQ(t.verifiedName(), QStringLiteral("Lumière SARL"));
    EXPECT_EQ(t.displayPhoneNumber(), QStringLiteral("+243 810 000 000"));
    EXPECT_TRUE(t.modules().whatsapp());
    EXPECT_TRUE(t.modules().email());
    EXPECT_EQ(t.defaultTabs(), (QStringList{QStringLiteral("chat"), QStringLiteral("ventes")}));
}

TEST_F(TenantTest, MissingFieldsGiveTheDefaults)
{
    const Tenant t = Tenant::fromMap(QStringLiteral("t1"), {});
    EXPECT_TRUE(t.displayName().isEmpty());
    EXPECT_FALSE(t.logoUrl().has_value());
    EXPECT_EQ(t.brandColor().rgba(), 0xFFE4322B);
    EXPECT_TRUE(t.sectorId().isEmpty());
    EXPECT_TRUE(t.verifiedName().isEmpty());
    EXPECT_TRUE(t.displayPhoneNumber().isEmpty());
    EXPECT_FALSE(t.modules().whatsapp());
    EXPECT_FALSE(t.modules().email());
    EXPECT_TRUE(t.defaultTabs().isEmpty());
    EXPECT_EQ(Tenant(), Tenant::fromMap(QString(), {}));
}

TEST_F(TenantTest, DisplayNameFallsBackToNameThenHeaderToVerifiedNameThenBrand)
{
    const QString brand = QStringLiteral("Kovra Voravoda");
    const struct
    {
        QVariantMap doc;
        const char *displayName;
        const char *header;
    } cases[] = {
        {{{QStringLiteral("name"), QStringLiteral("Boutique")}}, "Boutique", "Boutique"},
        {{{QStringLiteral("displayName"), QStringLiteral("  Lumière ")}, {QStringLiteral("name"), QStringLiteral("x")}},
         "  Lumière ", "Lumière"},
        {{{QStringLiteral("displayName"), QVariant()}, {QStringLiteral("name"), QStringLiteral("Boutique")}},
         "Boutique", "Boutique"},
        {{{QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("verifiedName"), QStringLiteral(" Lumière SARL ")}}}},
         "", "Lumière SARL"},
        {{{QStringLiteral("displayName"), QStringLiteral("   ")}}, "   ", "Kovra Voravoda"},
        {{}, "", "Kovra Voravoda"},
    };
    for (const auto &c : cases) {
        const Tenant t = Tenant::fromMap(QStringLiteral("t1"), c.doc);
        EXPECT_EQ(t.displayName(), QString::fromUtf8(c.displayName));
        EXPECT_EQ(t.headerName(brand), QString::fromUtf8(c.header));
    }
}

TEST_F(TenantTest, SectorIdentifierIsTheTrimmedTextForm)
{
    const struct
    {
        QVariant stored;
        const char *expected;
    } cases[] = {{QVariant(qlonglong(12)), "12"},
                 {QVariant(QStringLiteral(" btp ")), "btp"},
                 {QVariant(), ""},
                 {QVariant(true), "true"}};
    for (const auto &c : cases)
        EXPECT_EQ(Tenant::fromMap(QStringLiteral("t"), {{QStringLiteral("sectorId"), c.stored}}).sectorId(),
                  QString::fromUtf8(c.expected));
}

TEST_F(TenantTest, WhatsappModuleDefaultsOnOnlyForTheHouseWorkspace)
{
    const struct
    {
        const char *tenant;
        std::optional<QVariant> whatsapp; // nullopt: key missing
        bool expected;
    } cases[] = {
        {"t1", std::nullopt, false},
        {"maison", std::nullopt, true},
        {"maison", QVariant(), true},
        {"maison", QVariant(false), false},
        {"maison", QVariant(QStringLiteral("true")), false},
        {"t1", QVariant(true), true},
        {"t1", QVariant(qlonglong(1)), false},
        {"", std::nullopt, false},
    };
    for (const auto &c : cases) {
        QVariantMap modules;
        if (c.whatsapp)
            modules.insert(QStringLiteral("whatsapp"), *c.whatsapp);
        EXPECT_EQ(TenantModules::fromMap(QString::fromLatin1(c.tenant), modules).whatsapp(), c.expected) << c.tenant;
        // And through a whole workspace document.
        const Tenant t = Tenant::fromMap(QString::fromLatin1(c.tenant), {{QStringLiteral("modules"), modules}});
        EXPECT_EQ(t.modules().whatsapp(), c.expected) << c.tenant;
    }
    // A "modules" value that is not a map counts as empty.
    EXPECT_TRUE(Tenant::fromMap(kHouse, {{QStringLiteral("modules"), QStringLiteral("whatsapp")}}).modules().whatsapp());
    EXPECT_FALSE(TenantModules::fromMap(kHouse, {{QStringLiteral("email"), QStringLiteral("true")}}).email());
    EXPECT_TRUE(TenantModules::fromMap(kHouse, {{QStringLiteral("email"), true}}).email());
}

TEST_F(TenantTest, MalformedTextsRefuseTheDocument)
{
    const QVariant number(qlonglong(3));
    const QVariantMap refused[] = {
        {{QStringLiteral("displayName"), number}},
        {{QStringLiteral("name"), QVariantList{}}},
        {{QStringLiteral("logoUrl"), true}},
        {{QStringLiteral("brandColor"), qlonglong(0xFF0000)}},
        {{QStringLiteral("status"), QVariantMap{}}},
        {{QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("verifiedName"), number}}}},
        {{QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("displayPhoneNumber"), qlonglong(243810000000)}}}},
        {{QStringLiteral("email"), QVariantMap{{QStringLiteral("senderEmail"), false}}}},
    };
    for (const QVariantMap &doc : refused)
        EXPECT_THROW(Tenant::fromMap(QStringLiteral("t"), doc), RecordTypeError) << doc.firstKey().toStdString();

    const QVariantMap tolerated[] = {
        {{QStringLiteral("whatsapp"), QStringLiteral("oui")}},
        {{QStringLiteral("email"), qlonglong(1)}},
        {{QStringLiteral("modules"), QVariantList{}}},
        {{QStringLiteral("defaultTabs"), QStringLiteral("chat")}},
        {{QStringLiteral("status"), QVariant()}, {QStringLiteral("logoUrl"), QVariant()}},
        {{QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("verifiedName"), QVariant()}}}},
    };
    for (const QVariantMap &doc : tolerated)
        EXPECT_NO_THROW(Tenant::fromMap(QStringLiteral("t"), doc)) << doc.firstKey().toStdString();
}

TEST_F(TenantTest, ToMapReadsBackIntoAnEqualRecord)
{
    const Tenant rich = Tenant::fromMap(
        QStringLiteral("t1"),
        {{QStringLiteral("displayName"), QStringLiteral("Lumière")},
         {QStringLiteral("logoUrl"), QStringLiteral("https://logos/l.png")},
         {QStringLiteral("brandColor"), QStringLiteral("801A73E8")},
         {QStringLiteral("sectorId"), qlonglong(12)},
         {QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("verifiedName"), QStringLiteral("L")},
                                                  {QStringLiteral("displayPhoneNumber"), QStringLiteral("+243")}}},
         {QStringLiteral("modules"), QVariantMap{{QStringLiteral("email"), true}}},
         {QStringLiteral("defaultTabs"), QVariantList{QStringLiteral("chat")}}});
    const Tenant house = Tenant::fromMap(kHouse, {}); // WhatsApp on by default
    const Tenant plain = Tenant::fromMap(QStringLiteral("t2"), {{QStringLiteral("brandColor"), QStringLiteral("#1A73E8")}});
    for (const Tenant &t : {rich, house, plain}) {
        EXPECT_EQ(Tenant::fromMap(t.id(), t.toMap()), t) << t.id().toStdString();
        const QVariantMap stored = backend::mapToVariant(backend::mapFromVariant(t.toMap()));
        EXPECT_EQ(Tenant::fromMap(t.id(), stored), t) << t.id().toStdString();
    }
    EXPECT_EQ(plain.toMap().value(QStringLiteral("brandColor")).toString(), QStringLiteral("#1A73E8"));
    EXPECT_EQ(rich.toMap().value(QStringLiteral("brandColor")).toString(), QStringLiteral("#801A73E8"));
    // The module switch is written explicitly, so it reads back the same in any workspace.
    EXPECT_TRUE(TenantModules::fromMap(QStringLiteral("t9"), house.modules().toMap()).whatsapp());
}

TEST_F(TenantTest, CrmConfiguration)
{
    const TenantCrmConfig empty = TenantCrmConfig::fromMap({});
    EXPECT_FALSE(empty.enabled());
    EXPECT_TRUE(empty.endpoint().isEmpty());
    EXPECT_TRUE(empty.label().isEmpty());
    EXPECT_FALSE(empty.hasToken());
    EXPECT_FALSE(empty.legacy());
    EXPECT_FALSE(empty.configured());
    EXPECT_FALSE(empty.updatedByEmail().has_value());

    const TenantCrmConfig full = TenantCrmConfig::fromMap({{QStringLiteral("enabled"), true},
                                                           {QStringLiteral("endpoint"), QStringLiteral("https://crm/api")},
                                                           {QStringLiteral("label"), QStringLiteral("CRM maison")},
                                                           {QStringLiteral("hasToken"), true},
                                                           {QStringLiteral("legacy"), QStringLiteral("true")},
                                                           {QStringLiteral("configured"), qlonglong(1)},
                                                           {QStringLiteral("updatedByEmail"), QStringLiteral("op@kovra.cd")},
                                                           {QStringLiteral("updatedAt"), qlonglong(1700000000000)}});
    EXPECT_TRUE(full.enabled());
    EXPECT_EQ(full.endpoint(), QStringLiteral("https://crm/api"));
    EXPECT_EQ(full.label(), QStringLiteral("CRM maison"));
    EXPECT_TRUE(full.hasToken());
    EXPECT_FALSE(full.legacy());
    EXPECT_FALSE(full.configured());
    EXPECT_EQ(full.updatedByEmail(), std::optional<QString>(QStringLiteral("op@kovra.cd")));
    for (const TenantCrmConfig &c : {empty, full})
        EXPECT_EQ(TenantCrmConfig::fromMap(c.toMap()), c);

    for (const char *key : {"endpoint", "label", "updatedByEmail"})
        EXPECT_THROW(TenantCrmConfig::fromMap({{QString::fromLatin1(key), qlonglong(1)}}), RecordTypeError) << key;
}

TEST_F(TenantTest, WorkspaceListPage)
{
    const TenantSummary s = TenantSummary::fromMap({{QStringLiteral("id"), QStringLiteral("t1")},
                                                    {QStringLiteral("name"), QStringLiteral("lumiere")},
                                                    {QStringLiteral("displayName"), QVariant()}});
    EXPECT_EQ(s.id(), QStringLiteral("t1"));
    EXPECT_EQ(s.name(), QStringLiteral("lumiere"));
    EXPECT_TRUE(s.displayName().isEmpty());
    EXPECT_EQ(TenantSummary::fromMap(s.toMap()), s);

    const TenantParc last({s}, QStringLiteral("https://crm/defaut"), std::nullopt);
    EXPECT_EQ(last.tenants().size(), 1);
    EXPECT_EQ(last.defaultEndpoint(), QStringLiteral("https://crm/defaut"));
    EXPECT_FALSE(last.suivant().has_value());
    EXPECT_TRUE(TenantParc().tenants().isEmpty());
    EXPECT_TRUE(TenantParc().defaultEndpoint().isEmpty());
}

} // namespace
