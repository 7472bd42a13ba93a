// Discount rules, capped payments and the advertised product's records.
#include "models/catalogue/ad_product.h"
#include "models/catalogue/remise_regle.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

TotauxDevise totaux(double brut, double remise)
{
    TotauxDevise t;
    t.brut = brut;
    t.remise = remise;
    return t;
}

TEST(RemiseRegle, EffectivePercent)
{
    EXPECT_EQ(pourcentageRemiseEffectif({{u"USD"_qs, totaux(100, 10)},
                                         {u"CDF"_qs, totaux(50000, 7500)}}),
              15);
    EXPECT_EQ(pourcentageRemiseEffectif({{u"USD"_qs, totaux(100, 0)}}), 0);
    EXPECT_EQ(pourcentageRemiseEffectif({{u"USD"_qs, totaux(100, 12.3456)}}), 12.35);
}

TEST(RemiseRegle, MissingJustificationTable)
{
    const QString motifManquant = u"Indiquez le motif de la remise (Manuel des procédures, article 36.5)."_qs;
    const QString auDela5 = u"Au-delà de 5 %, la remise est accordée par la Direction, par écrit : indiquez le "
                            "nom de qui l'a autorisée (article 36)."_qs;
    struct Cas
    {
        const char *nom;
        RegleRemise regle;
        std::optional<QString> message;
        QString autorisant;
    };
    RegleRemise base;
    base.motif = u"fidélité"_qs;
    base.vendeur = u"Amani"_qs;
    base.plafond = 5;
    base.valeurRemise = 10;
    auto avec = [&](auto changer) {
        RegleRemise r = base;
        changer(r);
        return r;
    };
    const QList<Cas> cas = {
        {"within tolerance", avec([](RegleRemise &r) { r.pourcentage = 5.0005; }), std::nullopt, u"Amani"_qs},
        {"beyond the cap", avec([](RegleRemise &r) { r.pourcentage = 5.01; }), auDela5, QString()},
        {"own name in another case", avec([](RegleRemise &r) {
             r.pourcentage = 8;
             r.autorisePar = u" amani "_qs;
         }),
         auDela5, u"amani"_qs},
        {"someone else authorised", avec([](RegleRemise &r) {
             r.pourcentage = 8;
             r.autorisePar = u" Directrice "_qs;
         }),
         std::nullopt, u"Directrice"_qs},
        {"may exceed", avec([](RegleRemise &r) {
             r.pourcentage = 40;
             r.peutDepasser = true;
         }),
         std::nullopt, u"Amani"_qs},
        {"no motive", avec([](RegleRemise &r) { r.motif = u"  "_qs; }), motifManquant, u"Amani"_qs},
        {"no discount", avec([](RegleRemise &r) {
             r.valeurRemise = 0;
             r.motif.clear();
         }),
         std::nullopt, QString()},
    };
    for (const Cas &c : cas) {
        EXPECT_EQ(manqueRemise(c.regle), c.message) << c.nom;
        EXPECT_EQ(autorisantDeLaRemise(c.regle), c.autorisant) << c.nom;
    }
    EXPECT_TRUE(manqueRemise(avec([](RegleRemise &r) {
                    r.plafond = 7.5;
                    r.pourcentage = 9;
                }))->startsWith(u"Au-delà de 7.5 %"_qs));
}

TEST(RemiseRegle, CappedPayments)
{
    const MontantsParDevise dus = {{u"USD"_qs, 100}};
    const MontantsParDevise saisis = {{u"USD"_qs, 120}, {u"CDF"_qs, 5000}, {u"EUR"_qs, 0}};
    const VersementsPlafonnes plafonnes = versementsPlafonnes(dus, true, saisis);
    EXPECT_EQ(plafonnes.versements, (QList<Versement>{{100, u"USD"_qs}}));
    EXPECT_EQ(plafonnes.excedents, (MontantsParDevise{{u"USD"_qs, 20}, {u"CDF"_qs, 5000}}));

    const VersementsPlafonnes libres = versementsPlafonnes(dus, false, saisis);
    EXPECT_EQ(libres.versements, (QList<Versement>{{120, u"USD"_qs}, {5000, u"CDF"_qs}}));
    EXPECT_TRUE(libres.excedents.isEmpty());

    EXPECT_EQ(versementsPlafonnes(dus, true, {{u"USD"_qs, 100.005}}).versements,
              (QList<Versement>{{100.005, u"USD"_qs}}));
}

TEST(AdProduct, MissingMapsReadAsEmpty)
{
    EXPECT_FALSE(AdProduct::fromMap({}).isSet());
    EXPECT_FALSE(AdProduct::fromMap({}).since.has_value());
    const AdProduct p = AdProduct::fromMap(QVariantMap{{u"productId"_qs, u" a1 "_qs},
                                                       {u"since"_qs, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)}});
    EXPECT_TRUE(p.isSet());
    EXPECT_EQ(p.since->toMSecsSinceEpoch(), 1000);

    const AdProductStats vide = AdProductStats::fromMap({});
    EXPECT_EQ(vide.sales, 0);
    EXPECT_TRUE(vide.salesAmounts.isEmpty());
    const AdProductStats s = AdProductStats::fromMap(
        {{"sales", 3.9}, {"qte", QStringLiteral("x")}, {"salesAmounts", QVariantMap{{"USD", 12.5}, {"CDF", QVariant()}}}});
    EXPECT_EQ(s.sales, 3);
    EXPECT_EQ(s.qte, 0);
    EXPECT_EQ(s.salesAmounts.value(u"USD"_qs), 12.5);
    EXPECT_EQ(s.salesAmounts.value(u"CDF"_qs, -1), 0);
}

} // namespace
} // namespace kovra::test
