#include "utils/graphemes.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(Graphemes, CutsWhereAReaderSeesACharacterEnd)
{
    const QString famille = QStringLiteral("👨‍👩‍👧"); // one character, eight UTF-16 units
    const QString drapeau = QStringLiteral("🇨🇩");     // two code points
    const QString eAccent = QStringLiteral("e\u0301"); // a letter and its combining accent
    struct Cas
    {
        QString texte;
        int n;
        QString attendu;
    };
    const std::vector<Cas> cas = {
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("abc"), -2, QString()},
        {QStringLiteral("ab") + famille + QStringLiteral("cd"), 3, QStringLiteral("ab") + famille},
        {QStringLiteral("ab") + famille + QStringLiteral("cd"), 2, QStringLiteral("ab")},
        {drapeau + drapeau + drapeau, 2, drapeau + drapeau},
        {eAccent + eAccent + QStringLiteral("x"), 2, eAccent + eAccent},
        // Fewer characters than asked, though more UTF-16 units.
        {famille + famille, 3, famille + famille},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(premiersCaracteres(c.texte, c.n), c.attendu) << c.texte.toStdString() << " / " << c.n;
}

} // namespace
} // namespace kovra
