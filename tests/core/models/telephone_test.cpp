#include "models/telephone.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

struct CasDecoupe
{
    const char *nom;
    const char *texte;
    const char *iso;
    const char *national;
};

class Decoupe : public testing::TestWithParam<CasDecoupe>
{
};

TEST_P(Decoupe, DonneLePaysEtLaPartieNationale)
{
    const CasDecoupe &c = GetParam();
    const NumeroDecoupe d = decouperTelephone(QString::fromUtf8(c.texte));
    EXPECT_EQ(d.pays.iso, QString::fromLatin1(c.iso));
    EXPECT_EQ(d.national, QString::fromLatin1(c.national));
}

const CasDecoupe kDecoupes[] = {
    {"vide", "", "CD", ""},
    {"blanc", "   ", "CD", ""},
    {"plus_et_double_zero_identiques_plus", "+33 6 12 34 56 78", "FR", "612345678"},
    {"plus_et_double_zero_identiques_00", "0033612345678", "FR", "612345678"},
    {"plus_un_donne_etats_unis", "+1 202 555 0147", "US", "2025550147"},
    {"sept_donne_russie", "+7 912 345 6789", "RU", "9123456789"},
    {"deux_cent_soixante_deux_donne_la_reunion", "+262 692 12 34 56", "RE", "692123456"},
    {"deux_cent_douze_donne_le_maroc", "+212 612345678", "MA", "612345678"},
    {"indicatif_a_quatre_chiffres_gagne", "+1 868 555 1234", "TT", "5551234"},
    {"indicatif_seul_ne_trouve_aucun_pays", "+33", "CD", "33"},
    {"deux_cent_quarante_trois_seul", "+243", "CD", ""},
    {"neuf_chiffres_commencant_par_243_restent_nationaux", "243812345", "CD", "243812345"},
    {"dix_chiffres_commencant_par_243_perdent_243", "2438123456", "CD", "8123456"},
    {"international_rd_congo", "+243 812 345 678", "CD", "812345678"},
    {"national_avec_zero_de_tete", "0812345678", "CD", "0812345678"},
    {"numero_long_sans_plus_avec_indicatif", "33612345678", "FR", "612345678"},
    {"court_sans_indicatif", "812345678", "CD", "812345678"},
    {"international_commencant_par_zero", "+0812", "CD", "0812"},
    {"caracteres_autres_ignores", "(+44) 20-7946-0958", "GB", "2079460958"},
};

INSTANTIATE_TEST_SUITE_P(Telephone, Decoupe, testing::ValuesIn(kDecoupes),
                         [](const auto &info) { return std::string(info.param.nom); });

TEST(Telephone, ComposeAvecOuSansPlus)
{
    const Pays &rdc = paysParDefaut();
    EXPECT_EQ(composerTelephone(rdc, QStringLiteral("0812345678")), QStringLiteral("243812345678"));
    EXPECT_EQ(composerTelephone(rdc, QStringLiteral("812 345 678"), FormatTelephone::Plus),
              QStringLiteral("+243812345678"));
    // No digit: nothing, never the bare code.
    EXPECT_EQ(composerTelephone(rdc, QString()), QString());
    EXPECT_EQ(composerTelephone(rdc, QStringLiteral("000")), QString());
    EXPECT_EQ(composerTelephone(rdc, QStringLiteral("abc"), FormatTelephone::Plus), QString());
}

TEST(Telephone, LesPaysQuiGardentLeZeroLeGardentPartout)
{
    for (const char *iso : {"IT", "CI", "CG", "SM", "VA"}) {
        const Pays *p = paysParIso(QString::fromLatin1(iso));
        ASSERT_NE(p, nullptr) << iso;
        EXPECT_TRUE(p->gardeZero) << iso;
        EXPECT_EQ(sansZeroInitial(QStringLiteral("0612"), *p), QStringLiteral("0612")) << iso;
    }
    const Pays &ci = *paysParIso(QStringLiteral("ci"));
    EXPECT_EQ(composerTelephone(ci, QStringLiteral("0701020304")), QStringLiteral("2250701020304"));
    EXPECT_EQ(erreurLongueur(ci, QStringLiteral("0701020304")), QString());
    // Every other country strips every leading zero.
    EXPECT_EQ(sansZeroInitial(QStringLiteral("00812"), paysParDefaut()), QStringLiteral("812"));
    int gardent = 0;
    for (const Pays &p : tousLesPays())
        gardent += p.gardeZero ? 1 : 0;
    EXPECT_EQ(gardent, 5);
}

struct CasLongueur
{
    const char *nom;
    const char *iso;
    const char *national;
    const char *message;
};

class Longueur : public testing::TestWithParam<CasLongueur>
{
};

TEST_P(Longueur, DonneLeMessageDuChamp)
{
    const CasLongueur &c = GetParam();
    const Pays *p = paysParIso(QString::fromLatin1(c.iso));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(erreurLongueur(*p, QString::fromLatin1(c.national)), QString::fromUtf8(c.message));
}

const CasLongueur kLongueurs[] = {
    {"vide_sans_message", "CD", "", ""},
    {"juste", "CD", "812345678", ""},
    {"zero_de_tete_non_compte", "CD", "0812345678", ""},
    {"court_longueur_unique", "CD", "81234", "Numéro trop court : 9 chiffres attendus après +243"},
    {"long_longueur_unique", "CD", "8123456789", "Numéro trop long : 9 chiffres attendus après +243"},
    {"court_plage_nomme_le_pays", "DE", "12345", "Numéro trop court pour Allemagne"},
    {"long_plage_nomme_le_pays", "BJ", "12345678901", "Numéro trop long pour Bénin"},
    {"dans_la_plage", "BJ", "123456789", ""},
};

INSTANTIATE_TEST_SUITE_P(Telephone, Longueur, testing::ValuesIn(kLongueurs),
                         [](const auto &info) { return std::string(info.param.nom); });

QStringList isos(const QList<Pays> &pays)
{
    QStringList r;
    for (const Pays &p : pays)
        r.append(p.iso);
    return r;
}

TEST(Telephone, RechercheDePays)
{
    EXPECT_EQ(chercherPays(QStringLiteral("  ")).size(), 212);
    EXPECT_EQ(isos(chercherPays(QStringLiteral("cd"))), QStringList{QStringLiteral("CD")});
    EXPECT_TRUE(isos(chercherPays(QStringLiteral("cote"))).contains(QStringLiteral("CI")));
    EXPECT_TRUE(isos(chercherPays(QStringLiteral("ÉGYPTE"))).contains(QStringLiteral("EG")));
    EXPECT_TRUE(chercherPays(QStringLiteral("zzz")).isEmpty());

    const QStringList par24 = isos(chercherPays(QStringLiteral("+24")));
    EXPECT_EQ(par24, isos(chercherPays(QStringLiteral("24"))));
    EXPECT_EQ(par24.front(), QStringLiteral("CD")); // table order
    for (const QString &iso : par24)
        EXPECT_TRUE(paysParIso(iso)->indicatif.startsWith(QStringLiteral("24"))) << iso.toStdString();
    EXPECT_TRUE(par24.contains(QStringLiteral("CG")));
    EXPECT_TRUE(par24.contains(QStringLiteral("GA")));
}

TEST(Telephone, TableEtDrapeaux)
{
    const QList<Pays> &table = tousLesPays();
    ASSERT_EQ(table.size(), 212);
    EXPECT_EQ(table.front().nom, QStringLiteral("RD Congo"));
    EXPECT_EQ(table.back().iso, QStringLiteral("YE"));
    EXPECT_EQ(table.front().texte(), QStringLiteral("CD +243"));
    EXPECT_EQ(table.front().drapeau(), QStringLiteral("\U0001F1E8\U0001F1E9"));
    EXPECT_EQ(decouperTelephone(QStringLiteral("+33612345678")).texte(), QStringLiteral("+33 612345678"));
    for (const Pays &p : table) {
        EXPECT_EQ(p.iso.size(), 2);
        EXPECT_LE(p.minChiffres, p.maxChiffres) << p.iso.toStdString();
        EXPECT_FALSE(p.indicatif.isEmpty());
    }
}

} // namespace
