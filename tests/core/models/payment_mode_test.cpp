// Payment modes: reading and writing a stored mode, equality by code, the
// built-in modes and the process-wide usable list.
#include "models/map_fields.h"
#include "models/payment_mode.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(PaymentModeTest, FromMapReadsCodeLabelAndZomtLabel)
{
    const struct
    {
        const char *label;
        QVariantMap map;
        int code;
        const char *modeLabel;
        std::optional<QString> zomt;
    } cases[] = {
        {"sans code, libellé blanc", {{"label", "   "}}, 1, "Cash", std::nullopt},
        {"vide", {}, 1, "Cash", std::nullopt},
        {"nuls", {{"code", QVariant::fromValue(nullptr)}, {"label", QVariant::fromValue(nullptr)}}, 1, "Cash",
         std::nullopt},
        {"entier", {{"code", qlonglong(7)}, {"label", " Wave "}}, 7, "Wave", std::nullopt},
        {"décimal", {{"code", 2.0}, {"label", "Carte"}}, 2, "Carte", std::nullopt},
        {"partie entière", {{"code", 7.9}, {"label", "Wave"}}, 7, "Wave", std::nullopt},
        {"zomt", {{"code", 3}, {"label", "M-Pesa"}, {"zomtLabel", " MPESA "}}, 3, "M-Pesa", QString("MPESA")},
        {"zomt blanc", {{"code", 3}, {"label", "M-Pesa"}, {"zomtLabel", "  "}}, 3, "M-Pesa", QString()},
        {"zomt nombre", {{"code", 3}, {"label", "M-Pesa"}, {"zomtLabel", 5}}, 3, "M-Pesa", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const PaymentMode mode = PaymentMode::fromMap(c.map);
        EXPECT_EQ(mode.code(), c.code);
        EXPECT_EQ(mode.label(), QString::fromUtf8(c.modeLabel));
        EXPECT_EQ(mode.zomtLabel(), c.zomt);
    }
}

TEST(PaymentModeTest, FromMapFailsOnACodeThatIsNotANumberOrALabelThatIsNotText)
{
    EXPECT_THROW(PaymentMode::fromMap({{"code", "2"}, {"label", "Carte"}}), RecordTypeError);
    EXPECT_THROW(PaymentMode::fromMap({{"code", true}}), RecordTypeError);
    EXPECT_THROW(PaymentMode::fromMap({{"code", 2}, {"label", 12}}), RecordTypeError);
}

TEST(PaymentModeTest, ToMapWritesTheLabelWhereThereIsNoZomtName)
{
    const struct
    {
        PaymentMode mode;
        const char *zomt;
    } cases[] = {
        {PaymentMode::byCode(4), "Orange Money"},
        {PaymentMode::byCode(2), "Carte Bancaire"},
        {PaymentMode(8, "Wave", QString()), "Wave"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zomt);
        const QVariantMap map = c.mode.toMap();
        EXPECT_EQ(map.keys(), QStringList({"code", "label", "zomtLabel"}));
        EXPECT_EQ(map.value("code").toInt(), c.mode.code());
        EXPECT_EQ(map.value("label").toString(), c.mode.label());
        EXPECT_EQ(map.value("zomtLabel").toString(), QString::fromUtf8(c.zomt));
        const PaymentMode back = PaymentMode::fromMap(map);
        EXPECT_EQ(back.code(), c.mode.code());
        EXPECT_EQ(back.label(), c.mode.label());
    }
}

TEST(PaymentModeTest, ModesAreEqualByCodeOnly)
{
    EXPECT_EQ(PaymentMode(3, "Autre nom"), PaymentMode::byCode(3));
    EXPECT_FALSE(PaymentMode(3, "M-Pesa") == PaymentMode(4, "M-Pesa"));
}

TEST(PaymentModeTest, SixBuiltInModesAndLookUpByCode)
{
    const struct
    {
        int code;
        const char *label;
        std::optional<QString> zomt;
    } expected[] = {
        {1, "Cash", std::nullopt},
        {2, "Carte bancaire", QString("Carte Bancaire")},
        {3, "M-Pesa", QString("MPESA")},
        {4, "Orange Money", std::nullopt},
        {5, "Airtel Money", std::nullopt},
        {6, "Afrimoney", QString("AfriMoney")},
    };
    const QList<PaymentMode> &builtIns = PaymentMode::builtIns();
    ASSERT_EQ(builtIns.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(builtIns[i].code(), expected[i].code);
        EXPECT_EQ(builtIns[i].label(), QString::fromUtf8(expected[i].label));
        EXPECT_EQ(builtIns[i].zomtLabel(), expected[i].zomt);
        EXPECT_EQ(PaymentMode::byCode(expected[i].code).label(), QString::fromUtf8(expected[i].label));
    }
    for (int code : {0, 7, -1, 99}) {
        EXPECT_EQ(PaymentMode::byCode(code).code(), 1) << code;
        EXPECT_EQ(PaymentMode::byCode(code).label(), "Cash") << code;
    }
}

class PaymentModeListTest : public ::testing::Test
{
protected:
    void TearDown() override { PaymentMode::setAll(PaymentMode::builtIns()); }
};

TEST_F(PaymentModeListTest, OnlyANonEmptyListReplacesTheUsableList)
{
    const QList<PaymentMode> builtIns = PaymentMode::builtIns();
    EXPECT_EQ(PaymentMode::all(), builtIns);

    const QList<PaymentMode> workspace{PaymentMode::cash(), PaymentMode(7, "Wave")};
    EXPECT_TRUE(PaymentMode::setAll(workspace));
    ASSERT_EQ(PaymentMode::all().size(), 2);
    EXPECT_EQ(PaymentMode::all()[1].label(), "Wave");

    EXPECT_FALSE(PaymentMode::setAll({}));
    ASSERT_EQ(PaymentMode::all().size(), 2);
    EXPECT_EQ(PaymentMode::all()[1].code(), 7);

    // The built-in look-up ignores the workspace's list.
    EXPECT_EQ(PaymentMode::byCode(7).label(), "Cash");
}

} // namespace
