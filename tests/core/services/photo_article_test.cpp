// Article photos before upload (size, orientation, transparency, the
// shrinking loop) and the removal of a plain background.
#include "services/photo_article.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

QByteArray encoder(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return out;
}

QImage bruit(int l, int h)
{
    QImage image(l, h, QImage::Format_RGB32);
    QRandomGenerator alea(42);
    for (int y = 0; y < h; ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < l; ++x)
            ligne[x] = alea.generate() | 0xFF000000u;
    }
    return image;
}

TEST(PhotoArticle, SizesBeforeTheFirstEncoding)
{
    QImage paysage(4000, 3000, QImage::Format_RGB32);
    paysage.fill(QColor(40, 90, 160));
    const auto grande = preparerPhotoArticleMaintenant(encoder(paysage, "PNG"));
    ASSERT_TRUE(grande.has_value());
    EXPECT_EQ(grande->largeur, 1280);
    EXPECT_EQ(grande->hauteur, 960);
    EXPECT_EQ(grande->qualite, 85);
    EXPECT_LE(grande->jpeg.size(), kPhotoOctetsMax);

    QImage portrait(600, 800, QImage::Format_RGB32);
    portrait.fill(Qt::gray);
    const auto petite = preparerPhotoArticleMaintenant(encoder(portrait, "PNG"));
    ASSERT_TRUE(petite.has_value());
    EXPECT_EQ(QSize(petite->largeur, petite->hauteur), QSize(600, 800));

    EXPECT_EQ(reduireA(QImage(1000, 3000, QImage::Format_RGB32), 1280).size(), QSize(427, 1280));
}

TEST(PhotoArticle, TransparencyBecomesWhite)
{
    QImage logo(200, 100, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.fillRect(80, 30, 40, 40, Qt::black);
    p.end();
    const auto prete = preparerPhotoArticleMaintenant(encoder(logo, "PNG"));
    ASSERT_TRUE(prete.has_value());
    const QImage relue = QImage::fromData(prete->jpeg, "JPEG");
    ASSERT_FALSE(relue.isNull());
    EXPECT_FALSE(relue.hasAlphaChannel());
    EXPECT_GT(qGray(relue.pixel(5, 5)), 245);
    EXPECT_LT(qGray(relue.pixel(100, 50)), 10);
}

TEST(PhotoArticle, APhotoThatNeverFitsShrinksTo335AtQuality60)
{
    const auto prete = preparerPhotoArticleMaintenant(encoder(bruit(1600, 1200), "PNG"), 1);
    ASSERT_TRUE(prete.has_value());
    EXPECT_EQ(prete->largeur, 335);
    EXPECT_EQ(prete->qualite, 60);
}

TEST(PhotoArticle, NotAPictureGivesNothingAndTheWorkerFormAgrees)
{
    EXPECT_FALSE(preparerPhotoArticleMaintenant(QByteArray("pas une image")).has_value());
    EXPECT_FALSE(await(preparerPhotoArticle(QByteArray("pas une image"))).has_value());
    QImage petite(40, 30, QImage::Format_RGB32);
    petite.fill(Qt::red);
    const auto jpeg = await(preparerPhotoArticle(encoder(petite, "PNG")));
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(QImage::fromData(*jpeg, "JPEG").size(), QSize(40, 30));
}

TEST(DetourerLeFond, SmallOrUnreadablePicturesComeBackUnchanged)
{
    QImage etroite(11, 300, QImage::Format_RGB32);
    etroite.fill(Qt::white);
    const QByteArray octets = encoder(etroite, "PNG");
    EXPECT_EQ(detourerLeFond(octets), octets);
    EXPECT_EQ(detourerLeFond(QByteArray("rien")), QByteArray("rien"));
}

TEST(DetourerLeFond, PaperBecomesTransparentAndInkStays)
{
    QImage signature(100, 60, QImage::Format_RGB32);
    signature.fill(QColor(250, 250, 250));
    for (int x = 20; x < 80; ++x) {
        signature.setPixelColor(x, 30, QColor(10, 10, 60));     // ink
        signature.setPixelColor(x, 40, QColor(235, 235, 235));  // 26 away: gone
        signature.setPixelColor(x, 45, QColor(224, 224, 224));  // 45 away: partly
    }
    const QImage resultat = QImage::fromData(detourerLeFond(encoder(signature, "PNG")), "PNG")
                                .convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(resultat.isNull());
    EXPECT_EQ(resultat.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(resultat.pixelColor(50, 30).alpha(), 255);
    EXPECT_EQ(resultat.pixelColor(50, 40).alpha(), 0);
    const int partiel = resultat.pixelColor(50, 45).alpha();
    EXPECT_GT(partiel, 0);
    EXPECT_LT(partiel, 255);
}

} // namespace
} // namespace kovra::test
