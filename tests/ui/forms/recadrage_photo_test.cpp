#include "ui/common/forms/recadrage_photo.h"

#include "support/test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

// A picture whose pixels tell where they come from: red grows with x,
// green with y.
QByteArray photo(int largeur, int hauteur, const char *format = "PNG")
{
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    for (int y = 0; y < hauteur; ++y)
        for (int x = 0; x < largeur; ++x)
            image.setPixel(x, y, qRgb(x * 255 / largeur, y * 255 / hauteur, 128));
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, format);
    return octets;
}

TEST(Recadrage, AtRestAPortraitIsCutAQuarterOfTheWayDown)
{
    const QTransform t = transformationCentree(QSizeF(1000, 1500), 300);
    const DemandeDeCoupe d = demandeDeCoupe({}, QSize(1000, 1500), 300, t);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 125); // a quarter of the 500 spare pixels
    EXPECT_EQ(d.cote, 1000);

    const DemandeDeCoupe paysage = demandeDeCoupe({}, QSize(1600, 900), 300, transformationCentree(QSizeF(1600, 900), 300));
    EXPECT_EQ(paysage.x, 350);
    EXPECT_EQ(paysage.y, 0);
    EXPECT_EQ(paysage.cote, 900);
}

TEST(Recadrage, ZoomedTwiceTheSquareIsHalfAsLarge)
{
    const DemandeDeCoupe d = demandeDeCoupe({}, QSize(1000, 1500), 300, QTransform::fromScale(2, 2));
    EXPECT_EQ(d.cote, 500);
    const DemandeDeCoupe deplace =
        demandeDeCoupe({}, QSize(1000, 1500), 300, QTransform(2, 0, 0, 2, -150, -300));
    EXPECT_EQ(deplace.x, 250);
    EXPECT_EQ(deplace.y, 500);
}

TEST(Recadrage, ASquareOutsideTheImageIsPulledBackInside)
{
    const QByteArray octets = photo(400, 600);
    const std::optional<QByteArray> jpeg = couper({octets, 350, -80, 300});
    ASSERT_TRUE(jpeg.has_value());
    const QImage image = QImage::fromData(*jpeg, "JPEG");
    ASSERT_EQ(image.size(), QSize(300, 300));
    // Its left edge is x = 100, its top y = 0.
    EXPECT_NEAR(qRed(image.pixel(0, 150)), 100 * 255 / 400, 6);
    EXPECT_NEAR(qGreen(image.pixel(150, 0)), 0, 6);

    const std::optional<QByteArray> trop = couper({octets, 0, 0, 5000});
    ASSERT_TRUE(trop.has_value());
    EXPECT_EQ(QImage::fromData(*trop).size(), QSize(400, 400));
    EXPECT_FALSE(couper({QByteArrayLiteral("pas une image"), 0, 0, 10}).has_value());
}

TEST(Recadrage, TheWorkerGivesTheSameSquare)
{
    const QByteArray octets = photo(300, 200);
    const DemandeDeCoupe d{octets, 20, 10, 150};
    const std::optional<QByteArray> arrierePlan = test::await(couperEnArrierePlan(d));
    ASSERT_TRUE(arrierePlan.has_value());
    EXPECT_EQ(QImage::fromData(*arrierePlan).size(), QSize(150, 150));
    EXPECT_EQ(*arrierePlan, *couper(d));
}

TEST(Recadrage, BytesThatAreNotAnImageComeBackWithoutThePage)
{
    QWidget parent;
    const QByteArray octets = QByteArrayLiteral("%PDF-1.4 pas une photo");
    const std::optional<QByteArray> r = test::await(recadrerPhoto(&parent, octets));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, octets);
    EXPECT_EQ(parent.findChild<PageRecadrage *>(), nullptr);
}

PageRecadrage *pageOuverte()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<PageRecadrage *>(w); p && p->isVisible())
            return p;
    return nullptr;
}

TEST(Recadrage, ValidatingUntouchedCropsTheCentredSquare)
{
    QWidget parent;
    parent.resize(500, 700);
    parent.show();
    auto tache = recadrerPhoto(&parent, photo(600, 900));
    PageRecadrage *page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (page = pageOuverte()) && page->coteCadre() > 0; }));
    page->boutonValider()->click();
    EXPECT_FALSE(page->boutonAnnuler()->isEnabled());
    const std::optional<QByteArray> r = test::await(std::move(tache));
    ASSERT_TRUE(r.has_value());
    const QImage image = QImage::fromData(*r, "JPEG");
    ASSERT_EQ(image.size(), QSize(600, 600));
    // 75 image pixels down (a quarter of the 300 spare).
    EXPECT_NEAR(qGreen(image.pixel(300, 0)), 75 * 255 / 900, 6);
}

TEST(Recadrage, ZoomIsHeldBetweenOneAndSix)
{
    PageRecadrage page(photo(200, 200), QImage(200, 200, QImage::Format_RGB32));
    page.resize(400, 500);
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return page.coteCadre() > 0; }));
    page.zoomer(0.5);
    EXPECT_DOUBLE_EQ(page.transformation().m11(), 1.0);
    page.zoomer(100);
    EXPECT_DOUBLE_EQ(page.transformation().m11(), PageRecadrage::kZoomMax);
}

TEST(Recadrage, CancelGivesNothing)
{
    QWidget parent;
    parent.show();
    auto tache = recadrerPhoto(&parent, photo(100, 100));
    PageRecadrage *page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (page = pageOuverte()) != nullptr; }));
    page->boutonAnnuler()->click();
    EXPECT_FALSE(test::await(std::move(tache)).has_value());
}

} // namespace

namespace {

TEST(Recadrage, ThePageClosesWithTheCroppedSquare)
{
    const QByteArray octets = photo(600, 900);
    PageRecadrage page(octets, QImage::fromData(octets));
    page.resize(500, 700);
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return page.coteCadre() > 0; }));
    page.boutonValider()->click();
    ASSERT_TRUE(test::waitUntil([&] { return page.resultat().has_value(); }));
    EXPECT_EQ(QImage::fromData(*page.resultat(), "JPEG").size(), QSize(600, 600));
}

} // namespace
