#include "platform/plugins/barcodes/barcode_decoder.h"
#include "platform/plugins/barcodes/camera_scanner.h"

#include <QBuffer>
#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <functional>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

// A code drawn by the library itself, `echelle` pixels a module, on a white
// page with a margin.
QImage imageZxing(ZXing::BarcodeFormat format, const std::string &texte, int largeur, int hauteur)
{
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(10);
    const ZXing::BitMatrix matrice = writer.encode(texte, largeur, hauteur);
    QImage image(matrice.width(), matrice.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrice.height(); ++y) {
        uchar *ligne = image.scanLine(y);
        for (int x = 0; x < matrice.width(); ++x)
            ligne[x] = matrice.get(x, y) ? 0 : 255;
    }
    return image;
}

struct CasGenere
{
    const char *nom;
    ZXing::BarcodeFormat zxing;
    const char *texte;
    FormatCode attendu;
    const char *valeurLue; // EAN/UPC add their check digit
    int largeur;
    int hauteur;
};

class LectureGeneree : public testing::TestWithParam<CasGenere>
{
};

TEST_P(LectureGeneree, RetrouveLaValeurEtLeFormat)
{
    const CasGenere &c = GetParam();
    const QImage image = imageZxing(c.zxing, c.texte, c.largeur, c.hauteur);
    ASSERT_FALSE(image.isNull());
    const LectureImage lecture = lireCodes(image);
    ASSERT_EQ(lecture.codes.size(), 1) << lecture.erreur.toStdString();
    EXPECT_TRUE(lecture.erreur.isEmpty());
    EXPECT_EQ(lecture.codes.front().format, c.attendu);
    EXPECT_EQ(lecture.codes.front().valeur, QString::fromUtf8(c.valeurLue));
}

const CasGenere kGeneres[] = {
    {"ean13", ZXing::BarcodeFormat::EAN13, "590123412345", FormatCode::Ean13, "5901234123457", 300, 120},
    {"ean8", ZXing::BarcodeFormat::EAN8, "9638507", FormatCode::Ean8, "96385074", 240, 100},
    {"code39", ZXing::BarcodeFormat::Code39, "SN-48213", FormatCode::Code39, "SN-48213", 400, 100},
    {"code93", ZXing::BarcodeFormat::Code93, "IMEI 35", FormatCode::Code93, "IMEI 35", 400, 100},
    {"code128", ZXing::BarcodeFormat::Code128, "KV-2026-0042", FormatCode::Code128, "KV-2026-0042", 400, 100},
    {"itf14", ZXing::BarcodeFormat::ITF, "15400141288763", FormatCode::Itf14, "15400141288763", 400, 100},
    {"qr_utf8", ZXing::BarcodeFormat::QRCode, "Numéro de série : 4821", FormatCode::QrCode, "Numéro de série : 4821",
     240, 240},
    {"data_matrix", ZXing::BarcodeFormat::DataMatrix, "SN4821-KIN", FormatCode::DataMatrix, "SN4821-KIN", 200, 200},
};

INSTANTIATE_TEST_SUITE_P(Codes, LectureGeneree, testing::ValuesIn(kGeneres),
                         [](const auto &info) { return std::string(info.param.nom); });

TEST(LectureCodes, OnlyTheAskedFormatsAreRead)
{
    const QImage qr = imageZxing(ZXing::BarcodeFormat::QRCode, "bonjour", 200, 200);
    EXPECT_EQ(lireCodes(qr, {FormatCode::QrCode}).codes.size(), 1);
    const LectureImage autre = lireCodes(qr, {FormatCode::Ean13, FormatCode::Code128});
    EXPECT_TRUE(autre.codes.isEmpty());
    EXPECT_FALSE(autre.erreur.isEmpty());
}

TEST(LectureCodes, TwoCodesInOneImageAreBothRead)
{
    const QImage qr = imageZxing(ZXing::BarcodeFormat::QRCode, "QR-1", 200, 200);
    const QImage ean = imageZxing(ZXing::BarcodeFormat::EAN13, "590123412345", 300, 120);
    QImage page(560, 260, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.drawImage(10, 30, qr);
        p.drawImage(240, 70, ean);
    }
    QStringList valeurs;
    for (const CodeLu &c : lireCodes(page).codes)
        valeurs.append(c.valeur);
    valeurs.sort();
    EXPECT_EQ(valeurs, (QStringList{QStringLiteral("5901234123457"), QStringLiteral("QR-1")}));
}

struct CasIllisible
{
    const char *nom;
    std::function<QImage()> image;
    const char *debutMessage;
};

class ImageIllisible : public testing::TestWithParam<CasIllisible>
{
};

TEST_P(ImageIllisible, DonneUnMessageEnFrancais)
{
    const LectureImage lecture = lireCodes(GetParam().image());
    EXPECT_TRUE(lecture.codes.isEmpty());
    EXPECT_TRUE(lecture.erreur.startsWith(QString::fromUtf8(GetParam().debutMessage))) << lecture.erreur.toStdString();
}

const CasIllisible kIllisibles[] = {
    {"vide", [] { return QImage(); }, "Image illisible"},
    {"fichier_png_tronque",
     [] {
         QByteArray png;
         QBuffer tampon(&png);
         tampon.open(QIODevice::WriteOnly);
         imageZxing(ZXing::BarcodeFormat::QRCode, "tronqué", 200, 200).save(&tampon, "PNG");
         return QImage::fromData(png.left(png.size() / 3), "PNG");
     },
     "Image illisible"},
    {"page_blanche",
     [] {
         QImage i(300, 200, QImage::Format_RGB32);
         i.fill(Qt::white);
         return i;
     },
     "Aucun code-barres"},
    {"code_a_moitie_efface",
     [] {
         QImage i = imageZxing(ZXing::BarcodeFormat::EAN13, "590123412345", 300, 120);
         QPainter p(&i);
         p.fillRect(QRect(0, 0, i.width() / 2, i.height()), Qt::white);
         return i;
     },
     "Aucun code-barres"},
};

INSTANTIATE_TEST_SUITE_P(Codes, ImageIllisible, testing::ValuesIn(kIllisibles),
                         [](const auto &info) { return std::string(info.param.nom); });

TEST(NouveauxCodes, ACodeIsReportedOnceWhileItStaysInView)
{
    NouveauxCodes filtre;
    const CodeLu qr{QStringLiteral("A"), FormatCode::QrCode};
    const CodeLu ean{QStringLiteral("4006381333931"), FormatCode::Ean13};
    EXPECT_EQ(filtre.filtrer({qr}), QList<CodeLu>{qr});
    EXPECT_TRUE(filtre.filtrer({qr}).isEmpty());
    EXPECT_EQ(filtre.filtrer({qr, ean}), QList<CodeLu>{ean});
    EXPECT_TRUE(filtre.filtrer({}).isEmpty());
    // Back in view after leaving it: reported again.
    EXPECT_EQ(filtre.filtrer({ean, qr}), (QList<CodeLu>{ean, qr}));
}

} // namespace
