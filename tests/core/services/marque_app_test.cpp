#include "services/marque_app.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(MarqueAppColour, HexTextsGiveTheSameOpaqueColour)
{
    const QColor expected = QColor::fromRgb(0xE4, 0x32, 0x2B);
    for (const QString &text : {QStringLiteral("#e4322b"), QStringLiteral("  E4322B \t"), QStringLiteral("##E4322B"),
                                QStringLiteral("e4322B"), QStringLiteral(" #E4322B ")}) {
        const auto colour = MarqueApp::lireCouleur(text);
        ASSERT_TRUE(colour.has_value()) << text.toStdString();
        EXPECT_EQ(*colour, expected) << text.toStdString();
        EXPECT_EQ(colour->alpha(), 255);
    }
}

TEST(MarqueAppColour, AnythingElseGivesNone)
{
    for (const QString &text :
         {QStringLiteral("E4322"), QStringLiteral("GG0000"), QStringLiteral(""), QStringLiteral("#"),
          QStringLiteral("E4322B00"), QStringLiteral("E43 22B"), QStringLiteral("0xE4322B"), QStringLiteral("red")}) {
        EXPECT_FALSE(MarqueApp::lireCouleur(text).has_value()) << text.toStdString();
    }
}

TEST(MarqueAppColour, BlackAndWhiteAreColoursLikeAnyOther)
{
    EXPECT_EQ(MarqueApp::lireCouleur(QStringLiteral("000000")), QColor(Qt::black));
    EXPECT_EQ(MarqueApp::lireCouleur(QStringLiteral("FFFFFF")), QColor(Qt::white));
}

TEST(MarqueAppInstance, BuiltInBrandAndChangeNotifications)
{
    MarqueApp &marque = MarqueApp::instance();
    EXPECT_EQ(&marque, &MarqueApp::instance());
    EXPECT_EQ(marque.nom(), QStringLiteral("Kovra Voravoda"));
    EXPECT_FALSE(marque.couleur().has_value());

    int notified = 0;
    const auto connection = QObject::connect(&marque, &MarqueApp::changed, [&] { ++notified; });
    marque.setCouleur(QColor(Qt::blue));
    marque.setCouleur(QColor(Qt::blue));
    EXPECT_EQ(notified, 1);
    marque.setNom(QStringLiteral("Autre"));
    marque.setNom(QStringLiteral("Autre"));
    EXPECT_EQ(notified, 2);

    marque.setCouleur(std::nullopt);
    marque.setNom(MarqueApp::kNomIntegre);
    EXPECT_EQ(notified, 4);
    QObject::disconnect(connection);
    EXPECT_EQ(marque.nom(), QStringLiteral("Kovra Voravoda"));
    EXPECT_FALSE(marque.couleur().has_value());
}

} // namespace
