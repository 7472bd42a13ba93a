// Texts of results as UTF-8 std::string.
#define ZX_USE_UTF8
#include "platform/plugins/barcodes/barcode_decoder.h"

#include <ZXing/ReadBarcode.h>

namespace kovra {

namespace {

ZXing::BarcodeFormat versZxing(FormatCode format)
{
    switch (format) {
    case FormatCode::Ean13:
        return ZXing::BarcodeFormat::EAN13;
    case FormatCode::Ean8:
        return ZXing::BarcodeFormat::EAN8;
    case FormatCode::UpcA:
        return ZXing::BarcodeFormat::UPCA;
    case FormatCode::UpcE:
        return ZXing::BarcodeFormat::UPCE;
    case FormatCode::Code128:
        return ZXing::BarcodeFormat::Code128;
    case FormatCode::Code39:
        return ZXing::BarcodeFormat::Code39;
    case FormatCode::Code93:
        return ZXing::BarcodeFormat::Code93;
    case FormatCode::Itf14:
        return ZXing::BarcodeFormat::ITF;
    case FormatCode::Codabar:
        return ZXing::BarcodeFormat::Codabar;
    case FormatCode::QrCode:
        return ZXing::BarcodeFormat::QRCode;
    case FormatCode::DataMatrix:
        return ZXing::BarcodeFormat::DataMatrix;
    }
    return ZXing::BarcodeFormat::None;
}

std::optional<FormatCode> depuisZxing(ZXing::BarcodeFormat format)
{
    for (const FormatCode f : formatsLus()) {
        if (versZxing(f) == format)
            return f;
    }
    return std::nullopt;
}

} // namespace

const QList<FormatCode> &formatsLus()
{
    static const QList<FormatCode> formats = {
        FormatCode::Ean13,  FormatCode::Ean8,  FormatCode::UpcA,    FormatCode::UpcE,
        FormatCode::Code128, FormatCode::Code39, FormatCode::Code93, FormatCode::Itf14,
        FormatCode::Codabar, FormatCode::QrCode, FormatCode::DataMatrix,
    };
    return formats;
}

QString nomDuFormat(FormatCode format)
{
    switch (format) {
    case FormatCode::Ean13:
        return QStringLiteral("EAN-13");
    case FormatCode::Ean8:
        return QStringLiteral("EAN-8");
    case FormatCode::UpcA:
        return QStringLiteral("UPC-A");
    case FormatCode::UpcE:
        return QStringLiteral("UPC-E");
    case FormatCode::Code128:
        return QStringLiteral("Code 128");
    case FormatCode::Code39:
        return QStringLiteral("Code 39");
    case FormatCode::Code93:
        return QStringLiteral("Code 93");
    case FormatCode::Itf14:
        return QStringLiteral("ITF-14");
    case FormatCode::Codabar:
        return QStringLiteral("Codabar");
    case FormatCode::QrCode:
        return QStringLiteral("QR Code");
    case FormatCode::DataMatrix:
        return QStringLiteral("Data Matrix");
    }
    return QString();
}

LectureImage lireCodes(const QImage &image, const QList<FormatCode> &formats)
{
    LectureImage lecture;
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        lecture.erreur = QStringLiteral("Image illisible : elle est vide ou endommagée.");
        return lecture;
    }
    const QImage gris = image.convertToFormat(QImage::Format_Grayscale8);
    if (gris.isNull()) {
        lecture.erreur = QStringLiteral("Image illisible : son format n'est pas reconnu.");
        return lecture;
    }
    ZXing::BarcodeFormats voulus;
    for (const FormatCode f : formats)
        voulus |= versZxing(f);
    ZXing::DecodeHints hints;
    hints.setFormats(voulus);
    hints.setTryHarder(true);
    hints.setTryRotate(true);

    const ZXing::ImageView vue(gris.constBits(), gris.width(), gris.height(), ZXing::ImageFormat::Lum,
                               int(gris.bytesPerLine()));
    try {
        for (const ZXing::Result &r : ZXing::ReadBarcodes(vue, hints)) {
            if (!r.isValid())
                continue;
            if (const std::optional<FormatCode> f = depuisZxing(r.format()))
                lecture.codes.append({QString::fromStdString(r.text()), *f});
        }
    } catch (const std::exception &) {
        lecture.erreur = QStringLiteral("Image illisible : le décodage a échoué.");
        return lecture;
    }
    if (lecture.codes.isEmpty())
        lecture.erreur = QStringLiteral("Aucun code-barres ni code QR lisible dans l'image.");
    return lecture;
}

} // namespace kovra
