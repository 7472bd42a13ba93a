#include "ui/common/forms/calcul_pave.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

struct CasPave
{
    const char *nom;
    double valeur;
    std::vector<const char *> touches;
    const char *saisie;
    double resultat;
    const char *pendante;
};

class Pave : public testing::TestWithParam<CasPave>
{
};

TEST_P(Pave, ComputesAsACashierExpects)
{
    const CasPave &c = GetParam();
    CalculPave pave(c.valeur);
    for (const char *t : c.touches)
        pave.touche(QString::fromUtf8(t));
    EXPECT_EQ(pave.saisie(), QString::fromUtf8(c.saisie));
    EXPECT_DOUBLE_EQ(pave.resultat(), c.resultat);
    EXPECT_EQ(pave.lignePendante(), QString::fromUtf8(c.pendante));
}

const CasPave kCas[] = {
    {"ouverture", 12.5, {}, "12.5", 12.5, ""},
    {"premier_chiffre_remplace", 12.5, {"7"}, "7", 7, ""},
    {"efface_d_abord_donne_zero", 12.5, {"⌫"}, "0", 0, ""},
    {"efface_le_dernier", 0, {"4", "5", "⌫"}, "4", 4, ""},
    {"efface_le_seul", 0, {"4", "⌫"}, "0", 0, ""},
    {"addition_puis_soustraction", 0, {"5", "+", "3", "−", "2"}, "2", 6, "8 − 2"},
    {"ligne_pendante_addition", 0, {"5", "+", "3"}, "3", 8, "5 + 3"},
    {"point_une_seule_fois", 0, {"1", ".", ".", "5"}, "1.5", 1.5, ""},
    {"point_sur_saisie_fraiche", 9, {"."}, "0.", 0, ""},
    {"neuf_caracteres_au_plus", 0, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "1"}, "123456789", 123456789, ""},
    {"double_zero_a_huit_caracteres", 0, {"1", "2", "3", "4", "5", "6", "7", "8", "00"}, "1234567800", 1234567800,
     ""},
    {"remise_a_zero", 0, {"5", "+", "3", "C"}, "0", 0, ""},
    {"resultat_negatif", 0, {"2", "−", "5"}, "5", -3, "2 − 5"},
    {"chiffre_apres_zero_remplace", 0, {"C", "0", "7"}, "7", 7, ""},
};

INSTANTIATE_TEST_SUITE_P(CalculPave, Pave, testing::ValuesIn(kCas),
                         [](const auto &info) { return std::string(info.param.nom); });

TEST(CalculPave, ToutTakesTheMaximum)
{
    CalculPave pave;
    pave.touche(QStringLiteral("5"));
    pave.touche(QStringLiteral("+"));
    pave.tout(4);
    EXPECT_EQ(pave.saisie(), QStringLiteral("4"));
    EXPECT_EQ(pave.resultat(), 4);
    EXPECT_TRUE(pave.lignePendante().isEmpty());
    pave.touche(QStringLiteral("2"));
    EXPECT_EQ(pave.saisie(), QStringLiteral("42"));
}

TEST(CalculPave, TextOfANumber)
{
    EXPECT_EQ(CalculPave::texteDe(0), QStringLiteral("0"));
    EXPECT_EQ(CalculPave::texteDe(18), QStringLiteral("18"));
    EXPECT_EQ(CalculPave::texteDe(-3), QStringLiteral("-3"));
    EXPECT_EQ(CalculPave::texteDe(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(CalculPave::texteDe(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
}

} // namespace
