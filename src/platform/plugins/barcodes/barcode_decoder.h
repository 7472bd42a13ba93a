#pragma once
// Reading barcodes and QR codes in a still image (a camera frame, a picture):
// the formats the application reads, in the order it prefers them, decoded by
// ZXing-C++. Pure and thread-safe: the camera scanner calls it from its
// worker thread.
#include <QImage>
#include <QList>
#include <QString>

namespace kovra {

enum class FormatCode {
    Ean13,
    Ean8,
    UpcA,
    UpcE,
    Code128,
    Code39,
    Code93,
    Itf14,
    Codabar,
    QrCode,
    DataMatrix,
};

// EAN-13, EAN-8, UPC-A, UPC-E, Code 128, Code 39, Code 93, ITF-14, Codabar,
// QR Code, Data Matrix.
const QList<FormatCode> &formatsLus();
// "EAN-13", "QR Code"...
QString nomDuFormat(FormatCode format);

struct CodeLu
{
    QString valeur; // as encoded; may be empty or blank
    FormatCode format = FormatCode::QrCode;

    bool operator==(const CodeLu &autre) const { return valeur == autre.valeur && format == autre.format; }
};

struct LectureImage
{
    QList<CodeLu> codes;
    // Empty when codes were found; otherwise why none, in French.
    QString erreur;
};

// Every code of the given formats found in the image, in the decoder's order.
LectureImage lireCodes(const QImage &image, const QList<FormatCode> &formats = formatsLus());

} // namespace kovra
