#include "ui/common/forms/avatar_photo.h"

#include "platform/backend/embedded/http_server.h"
#include "support/test_support.h"
#include "ui/conversation/image_viewer_screen.h"

#include <QApplication>
#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(AvatarPhoto, Initials)
{
    const std::pair<const char *, const char *> cas[] = {
        {"Jean Mukendi Kabeya", "JK"}, {"  marie  ", "M"},  {"", "?"},          {"   ", "?"},
        {"éloïse", "É"},              {"Ngoy\tTshala", "NT"}, {"e\u0301lodie Kasa", "E\u0301K"},
    };
    for (const auto &[nom, attendu] : cas)
        EXPECT_EQ(AvatarPhoto::initiales(QString::fromUtf8(nom)), QString::fromUtf8(attendu)) << nom;
}

TEST(AvatarPhoto, TheSameNameAlwaysGetsTheSameColour)
{
    const QList<QColor> palette = {QColor(0xE4322B), QColor(0x1E88E5), QColor(0x43A047), QColor(0x8E24AA),
                                   QColor(0xFB8C00), QColor(0x00897B), QColor(0x5E35B1), QColor(0x6D4C41)};
    // h = "ab": (97 * 31 + 98) = 3105, 3105 mod 8 = 1.
    EXPECT_EQ(AvatarPhoto::couleur(QStringLiteral("ab")), palette.at(1));
    EXPECT_EQ(AvatarPhoto::couleur(QString()), palette.at(0));
    EXPECT_EQ(AvatarPhoto::couleur(QStringLiteral("Mukendi")), AvatarPhoto::couleur(QStringLiteral("Mukendi")));
    QSet<QRgb> vues;
    for (const char *n : {"Amani", "Bora", "Chantal", "Dieudonné", "Esther", "Fiston", "Grâce", "Héritier", "Ilunga"}) {
        const QColor c = AvatarPhoto::couleur(QString::fromUtf8(n));
        EXPECT_TRUE(palette.contains(c)) << n;
        vues.insert(c.rgb());
    }
    EXPECT_GT(vues.size(), 3);
}

TEST(AvatarPhoto, WithoutPhotoADiscOfTheNamesColour)
{
    AvatarPhoto a({.photo = QStringLiteral("  "), .nom = QStringLiteral("Ngoy Tshala"), .rayon = 24});
    EXPECT_EQ(a.size(), QSize(48, 48));
    const QImage image = a.grab().toImage();
    EXPECT_EQ(image.pixelColor(8, 24).rgb(), AvatarPhoto::couleur(QStringLiteral("Ngoy Tshala")).rgb());
    EXPECT_FALSE(a.affichePhoto());
    // Nothing to open.
    QSignalSpy ouverte(&a, &AvatarPhoto::photoOuverte);
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(ouverte.isEmpty());
}

TEST(AvatarPhoto, APhotoIsLoadedOnceAndOpensFullScreen)
{
    QImage bleu(64, 64, QImage::Format_RGB32);
    bleu.fill(QColor(0, 0, 255));
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    bleu.save(&tampon, "PNG");
    backend::HttpServer serveur;
    ASSERT_TRUE(serveur.listen(0).ok());
    int demandes = 0;
    serveur.route("GET", QStringLiteral("/photo.png"), [&](const backend::HttpRequest &, backend::HttpResponder &r) {
        ++demandes;
        r.respond(200, png, "image/png");
    });
    const QString adresse = serveur.baseUrl() + QStringLiteral("/photo.png");

    QWidget fenetre;
    auto *a = new AvatarPhoto({.photo = adresse, .nom = QStringLiteral("Amani"), .rayon = 20}, &fenetre);
    fenetre.show();
    ASSERT_TRUE(test::waitUntil([&] { return a->affichePhoto(); }));
    EXPECT_EQ(a->grab().toImage().pixelColor(20, 20).blue(), 255);
    EXPECT_EQ(a->accessibleName(), QStringLiteral("Photo de Amani"));

    AvatarPhoto deuxieme({.photo = adresse, .nom = QStringLiteral("Amani"), .rayon = 20});
    ASSERT_TRUE(test::waitUntil([&] { return deuxieme.affichePhoto(); }));
    EXPECT_EQ(demandes, 1);

    QSignalSpy ouverte(a, &AvatarPhoto::photoOuverte);
    QTest::mouseClick(a, Qt::LeftButton);
    ASSERT_EQ(ouverte.size(), 1);
    ImageViewerScreen *vue = fenetre.findChild<ImageViewerScreen *>();
    ASSERT_NE(vue, nullptr);
    EXPECT_EQ(vue->adresse(), adresse);
    ASSERT_TRUE(test::waitUntil([&] { return vue->imageChargee(); }));
}

} // namespace
