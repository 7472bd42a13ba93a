#include "services/code128.h"

#include "platform/plugins/barcodes/barcode_decoder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

// The code as a label would draw it: `module` pixels a module, quiet zones.
QImage dessiner(const Code128 &code, int module = 3, int hauteur = 90)
{
    const int marge = Code128::kMargeModules * module;
    QImage image(code.modules * module + 2 * marge, hauteur + 2 * marge, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    peindreCode128(p, QRectF(marge, marge, code.modules * module, hauteur), code);
    return image;
}

struct CasAllerRetour
{
    const char *nom;
    QString texte;
    int symbolesDeDonnees; // between start and check
};

class Code128AllerRetour : public testing::TestWithParam<CasAllerRetour>
{
};

TEST_P(Code128AllerRetour, LeLecteurRetrouveLeTexte)
{
    const CasAllerRetour &c = GetParam();
    const std::optional<Code128> code = encoderCode128(c.texte);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->symboles.size(), c.symbolesDeDonnees + 3);
    // Every symbol is 11 modules wide; the stop symbol 13.
    EXPECT_EQ(code->modules, 11 * (code->symboles.size() - 1) + 13);
    EXPECT_EQ(code->largeurs.size(), 6 * (code->symboles.size() - 1) + 7);

    const LectureImage lecture = lireCodes(dessiner(*code), {FormatCode::Code128});
    ASSERT_EQ(lecture.codes.size(), 1) << lecture.erreur.toStdString();
    EXPECT_EQ(lecture.codes.front().valeur, c.texte);
}

const CasAllerRetour kAllersRetours[] = {
    {"lettres", QStringLiteral("Kovra"), 5},
    {"chiffres_pairs_en_jeu_c", QStringLiteral("12345678"), 4},
    {"deux_chiffres_seuls", QStringLiteral("42"), 1},
    {"chiffres_impairs", QStringLiteral("1234567"), 5},        // C: 12 34 56, B: 7
    {"serie_au_milieu", QStringLiteral("SN-00482137-KIN"), 13}, // SN- | 00 48 21 37 | -KIN
    {"serie_impaire_au_milieu", QStringLiteral("A12345B"), 7},  // A 1 | C 23 45 | B B
    {"minuscules_et_ponctuation", QStringLiteral("ref. a/b?"), 9},
    {"caractere_de_controle", QStringLiteral("AB\tCD"), 5},    // set A from the start
    {"controle_puis_minuscules", QStringLiteral("ab\tcd"), 7}, // B, to A for the tab, back to B
};

INSTANTIATE_TEST_SUITE_P(Code128, Code128AllerRetour, testing::ValuesIn(kAllersRetours),
                         [](const auto &info) { return std::string(info.param.nom); });

TEST(Code128, RefuseLeVideEtCeQuiSortDeLAscii)
{
    EXPECT_FALSE(encoderCode128(QString()).has_value());
    EXPECT_FALSE(encoderCode128(QStringLiteral("Café")).has_value());
    EXPECT_FALSE(encoderCode128(QStringLiteral("№ 12")).has_value());
}

TEST(Code128, SymbolesEtCleDeControle)
{
    // Start B, "A" (33), check (104 + 33) mod 103 = 34, stop.
    EXPECT_EQ(encoderCode128(QStringLiteral("A"))->symboles, (QList<int>{104, 33, 34, 106}));
    // Start C, 12, 34: check (105 + 12 + 2 * 34) mod 103 = 82.
    EXPECT_EQ(encoderCode128(QStringLiteral("1234"))->symboles, (QList<int>{105, 12, 34, 82, 106}));
}

} // namespace
