#include "support/test_support.h"
#include "ui/common/bandeau_plafond.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kovra {
namespace {

using test::waitUntil;

const QChar kFine(0x202F);

TEST(BandeauPlafondTexte, GroupsDigitsAndAddsTheTotalOnlyWhenLarger)
{
    struct Cas
    {
        qint64 affiches;
        std::optional<qint64> total;
        QString attendu;
    };
    const QString m = QStringLiteral("Les totaux portent sur ces lignes.");
    const Cas cas[] = {
        {500, 1234, QStringLiteral("500 premiers affichés sur 1") + kFine + QStringLiteral("234. ") + m},
        {500, 500, QStringLiteral("500 premiers affichés. ") + m},
        {500, 120, QStringLiteral("500 premiers affichés. ") + m},
        {500, std::nullopt, QStringLiteral("500 premiers affichés. ") + m},
        {1000, 1234567, QStringLiteral("1") + kFine + QStringLiteral("000 premiers affichés sur 1") + kFine +
                            QStringLiteral("234") + kFine + QStringLiteral("567. ") + m},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(BandeauPlafond::texte(c.affiches, c.total, m), c.attendu);
    EXPECT_EQ(BandeauPlafond::nombre(0), QStringLiteral("0"));
    EXPECT_EQ(BandeauPlafond::nombre(999), QStringLiteral("999"));
    EXPECT_EQ(BandeauPlafond::nombre(-1234), QStringLiteral("-1") + kFine + QStringLiteral("234"));
}

BandeauPlafond::Donnees donnees(qint64 affiches, QString cle,
                                std::function<QCoro::Task<std::optional<qint64>>()> total, QString message,
                                std::function<void()> chargerPlus = {})
{
    BandeauPlafond::Donnees d;
    d.affiches = affiches;
    d.cle = std::move(cle);
    d.total = std::move(total);
    d.message = std::move(message);
    d.chargerPlus = std::move(chargerPlus);
    return d;
}

class BandeauPlafondTest : public ::testing::Test
{
protected:

    std::function<QCoro::Task<std::optional<qint64>>()> total(std::optional<qint64> valeur, bool echoue = false)
    {
        return [this, valeur, echoue]() -> QCoro::Task<std::optional<qint64>> {
            ++comptages_;
            if (echoue)
                throw std::runtime_error("compte impossible");
            co_return valeur;
        };
    }

    int comptages_ = 0;
};

TEST_F(BandeauPlafondTest, CountsOncePerKey)
{
    BandeauPlafond b;
    b.configurer(donnees(500, QStringLiteral("mars"), total(1234), QStringLiteral("M")));
    ASSERT_TRUE(waitUntil([&] { return b.total().has_value(); }));
    EXPECT_EQ(b.texte(), QStringLiteral("500 premiers affichés sur 1") + kFine + QStringLiteral("234. M"));
    b.configurer(donnees(500, QStringLiteral("mars"), total(9999), QStringLiteral("M")));
    test::pumpEvents(20);
    EXPECT_EQ(comptages_, 1);
    EXPECT_EQ(b.total(), 1234);
    b.configurer(donnees(500, QStringLiteral("avril"), total(800), QStringLiteral("M")));
    ASSERT_TRUE(waitUntil([&] { return b.total() == 800; }));
    EXPECT_EQ(comptages_, 2);
}

TEST_F(BandeauPlafondTest, AFailedOrEmptyTotalLeavesTheTotalOut)
{
    BandeauPlafond b;
    b.configurer(donnees(50, QStringLiteral("k1"), total(std::nullopt, true), {}));
    ASSERT_TRUE(waitUntil([&] { return comptages_ == 1 && !b.comptageEnCours(); }));
    EXPECT_EQ(b.texte(), QStringLiteral("50 premiers affichés. "));
    b.configurer(donnees(50, QStringLiteral("k2"), total(std::nullopt), {}));
    ASSERT_TRUE(waitUntil([&] { return comptages_ == 2 && !b.comptageEnCours(); }));
    EXPECT_EQ(b.texte(), QStringLiteral("50 premiers affichés. "));
    b.configurer(donnees(50, QStringLiteral("k3"), {}, {}));
    EXPECT_EQ(comptages_, 2);
}

TEST_F(BandeauPlafondTest, LoadMoreButtonOnlyWithACallbackAndARingWhileLoading)
{
    BandeauPlafond b;
    b.resize(600, 40);
    b.show();
    b.configurer(donnees(500, QStringLiteral("k"), {}, QStringLiteral("M")));
    EXPECT_FALSE(b.boutonChargerPlus()->isVisible());
    EXPECT_FALSE(b.indicateurChargement()->isVisible());
    int charges = 0;
    b.configurer(donnees(500, QStringLiteral("k"), {}, QStringLiteral("M"), [&] { ++charges; }));
    ASSERT_TRUE(b.boutonChargerPlus()->isVisible());
    EXPECT_EQ(b.boutonChargerPlus()->text(), QStringLiteral("Charger plus"));
    b.boutonChargerPlus()->click();
    EXPECT_EQ(charges, 1);
    b.setChargement(true);
    EXPECT_FALSE(b.boutonChargerPlus()->isVisible());
    EXPECT_TRUE(b.indicateurChargement()->isVisible());
    b.setChargement(false);
    EXPECT_TRUE(b.boutonChargerPlus()->isVisible());
}

} // namespace
} // namespace kovra

