// The catalogue item: reading stored maps (defaults, lenient numbers,
// strict kinds), writing them back, and the price, unit and location rules
// every money screen shares.
#include "models/catalogue/catalog_item.h"
#include "models/map_fields.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

template <typename F>
CatalogItem::Changements changements(F &&f)
{
    CatalogItem::Changements c;
    f(c);
    return c;
}

CatalogItem depuis(const QVariantMap &m)
{
    return CatalogItem::fromMap(QStringLiteral("a1"), m);
}

TEST(CatalogItem, AnEmptyMapReadsAsTheDefaults)
{
    const CatalogItem it = depuis({});
    EXPECT_EQ(it.id, QStringLiteral("a1"));
    EXPECT_TRUE(it.isProduct());
    EXPECT_EQ(it.name, QString());
    EXPECT_EQ(it.devise, QStringLiteral("USD"));
    EXPECT_EQ(it.pa, 0);
    EXPECT_EQ(it.pv, 0);
    EXPECT_TRUE(it.pvByCity.isEmpty());
    EXPECT_EQ(it.contenu, 1);
    EXPECT_FALSE(it.detailActif);
    EXPECT_FALSE(it.tvaPercent.has_value());
    EXPECT_TRUE(it.active);
    EXPECT_EQ(it.qte, 0);
    EXPECT_EQ(it.seuilAlerte, 0);
    EXPECT_FALSE(it.dateExpiration.has_value());
    EXPECT_EQ(it.garantieMois, 1);
    const QVariantMap ecrit = it.toMap();
    for (const char *cle : {"tvaPercent", "compositionCout", "dateExpiration", "id", "createdAt"})
        EXPECT_FALSE(ecrit.contains(QLatin1String(cle))) << cle;
}

TEST(CatalogItem, StoredValuesAreReadLeniently)
{
    const CatalogItem it = depuis({{"contenu", 0},
                                   {"qte", 12.9},
                                   {"pv", 10},
                                   {"uniteBase", 7},
                                   {"uniteGros", QStringLiteral(" carton ")},
                                   {"pvByCity", QVariantMap{{"b1", QVariant()}, {"b2", 12}}},
                                   {"masqueDans", QVariantList{1, QStringLiteral("b3")}},
                                   {"active", QStringLiteral("false")},
                                   {"detailActif", QStringLiteral("true")},
                                   {"dateExpiration", qint64(1767225600000)},
                                   {"compositionCout", QVariantMap{{"total", 4.5}, {"devise", "USD"}}}});
    EXPECT_EQ(it.contenu, 1) << "0 or less reads as 1";
    EXPECT_EQ(depuis({{"contenu", -3}}).contenu, 1);
    EXPECT_EQ(it.qte, 12);
    EXPECT_EQ(it.uniteBase, QStringLiteral("7"));
    EXPECT_EQ(it.uniteGros, QStringLiteral("carton"));
    EXPECT_EQ(it.pvByCity.value(QStringLiteral("b1"), -1), 0);
    EXPECT_EQ(it.masqueDans, (QStringList{u"1"_qs, u"b3"_qs}));
    EXPECT_TRUE(it.active) << "only the boolean false switches it off";
    EXPECT_FALSE(it.detailActif) << "only the boolean true switches it on";
    ASSERT_TRUE(it.dateExpiration.has_value());
    EXPECT_EQ(it.dateExpiration->toMSecsSinceEpoch(), 1767225600000);
    ASSERT_TRUE(it.compositionCout.has_value());
    EXPECT_EQ(it.compositionCout->total, 4.5);

    // A round trip keeps everything.
    EXPECT_EQ(depuis(it.toMap()), it);
}

TEST(CatalogItem, AValueOfTheWrongKindFailsTheWholeItem)
{
    const QList<std::pair<const char *, QVariantMap>> cas = {
        {"text for a price", {{"pv", QStringLiteral("10")}}},
        {"list for a map", {{"pvByCity", QVariantList{1}}}},
        {"text for a list", {{"masqueDans", QStringLiteral("b1")}}},
        {"number for a name", {{"name", 12}}},
        {"text in the branch prices", {{"pvByCity", QVariantMap{{"b1", QStringLiteral("x")}}}}},
    };
    for (const auto &[nom, carte] : cas)
        EXPECT_THROW(depuis(carte), RecordTypeError) << nom;
}

TEST(CatalogItem, PricesPerBranchAndUnit)
{
    CatalogItem it;
    it.pv = 10;
    it.pvByCity = {{QStringLiteral("b0"), 0}, {QStringLiteral("b1"), 12}};
    EXPECT_EQ(it.pvPour(QStringLiteral("b0")), 10);
    EXPECT_EQ(it.pvPour(QStringLiteral("b1")), 12);
    EXPECT_EQ(it.pvPour(), 10);
    EXPECT_EQ(it.pvPour(QString()), 10);

    CatalogItem carton;
    carton.pv = 30000;
    carton.contenu = 12;
    carton.detailActif = true;
    carton.uniteBase = QStringLiteral("bouteille");
    EXPECT_EQ(carton.pvDetailPour(), 2500);
    EXPECT_EQ(carton.prixDe(UniteVente::base), 2500);
    EXPECT_EQ(carton.prixDe(UniteVente::gros), 30000);
    EXPECT_EQ(carton.enBase(UniteVente::gros, 2), 24);
    carton.pvDetail = 3000;
    EXPECT_EQ(carton.pvDetailPour(), 3000);
    EXPECT_EQ(carton.prixDe(UniteVente::base), 3000);

    // Retail switched on but not possible: a blank base unit, or one base unit a carton.
    for (CatalogItem pasAuDetail : {carton.copyWith(changements([](auto &c) { c.uniteBase = QStringLiteral(" "); })),
                                    carton.copyWith(changements([](auto &c) { c.contenu = 1.0; }))}) {
        EXPECT_FALSE(pasAuDetail.seVendAuDetail());
        EXPECT_EQ(pasAuDetail.prixDe(UniteVente::base), pasAuDetail.pvPour());
        EXPECT_EQ(pasAuDetail.enBase(UniteVente::gros, 2), 2);
        EXPECT_EQ(pasAuDetail.libelleDe(UniteVente::gros), pasAuDetail.libelleBase());
        EXPECT_EQ(pasAuDetail.enClair(29), QString());
    }
}

TEST(CatalogItem, QuantityInWords)
{
    CatalogItem it;
    it.detailActif = true;
    it.contenu = 12;
    it.uniteGros = QStringLiteral("carton");
    it.uniteBase = QStringLiteral("bouteille");
    const QList<std::pair<double, QString>> cas = {
        {29, u"2 cartons et 5 bouteilles"_qs}, {24, u"2 cartons"_qs}, {13, u"1 carton et 1 bouteille"_qs},
        {5, QString()},                        {-13, u"-1 carton et 1 bouteille"_qs},
        {12.5, u"1 carton et 0,5 bouteille"_qs},
    };
    for (const auto &[quantite, attendu] : cas)
        EXPECT_EQ(it.enClair(quantite), attendu) << quantite;

    EXPECT_EQ(plurielUnite(u"colis"_qs, 3), u"colis"_qs);
    EXPECT_EQ(plurielUnite(u"prix"_qs, 3), u"prix"_qs);
    EXPECT_EQ(plurielUnite(u"gaz"_qs, 3), u"gaz"_qs);
    EXPECT_EQ(plurielUnite(u"pièce"_qs, 3), u"pièces"_qs);
    EXPECT_EQ(plurielUnite(u"pièce"_qs, 1.5), u"pièce"_qs);
    EXPECT_EQ(quantiteFr(1234.5), u"1 234,5"_qs);
}

TEST(CatalogItem, LocationsAndSearchText)
{
    CatalogItem it;
    it.emplacements = {{QString(), QStringLiteral(" Rayon A ")}, {QStringLiteral("b1"), QStringLiteral("  ")},
                       {QStringLiteral("b2"), QStringLiteral("Réserve")}};
    EXPECT_EQ(it.emplacementPour(QStringLiteral("b1")), QStringLiteral("Rayon A"));
    EXPECT_EQ(it.emplacementPour(QStringLiteral("b2")), QStringLiteral("Réserve"));
    it.emplacements.remove(QString());
    EXPECT_EQ(it.emplacementPour(QStringLiteral("b1")), QString());

    it.name = QStringLiteral("Huile ÉCO");
    it.barcode = QStringLiteral("123");
    it.idProduit = QStringLiteral("REF-9");
    it.idCategorie = QStringLiteral("C1");
    EXPECT_EQ(it.searchIndex(), QStringLiteral("huile éco 123 ref-9 c1"));
}

TEST(CatalogItem, CopyWithClearsOnlyTheVatRate)
{
    CatalogItem it;
    it.tvaPercent = 16;
    it.crmId = QStringLiteral("crm-1");
    EXPECT_EQ(it.copyWith({}).tvaPercent, 16);
    EXPECT_FALSE(it.copyWith(changements([](auto &c) { c.tvaPercent = std::optional<double>(); })).tvaPercent.has_value());
    const CatalogItem autre = it.copyWith(changements([](auto &c) {
        c.name = QStringLiteral("Savon");
        c.pv = 2.5;
    }));
    EXPECT_EQ(autre.name, QStringLiteral("Savon"));
    EXPECT_EQ(autre.pv, 2.5);
    EXPECT_EQ(autre.crmId, QStringLiteral("crm-1"));
}

TEST(CatalogItem, NewCodesAreTwelveDigitsNeverStartingWithZero)
{
    QSet<QString> vus;
    for (int i = 0; i < 2000; ++i) {
        const QString code = CatalogItem::newCode();
        ASSERT_EQ(code.size(), 12);
        ASSERT_NE(code.front(), QLatin1Char('0'));
        for (QChar c : code)
            ASSERT_TRUE(c.isDigit());
        vus.insert(code);
    }
    EXPECT_GT(vus.size(), 1990);
}

} // namespace
} // namespace kovra::test
