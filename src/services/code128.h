#pragma once
// Code 128 barcodes of the application's own: a text of ASCII characters
// turned into the symbol values (start, data with the code-set changes that
// keep it short, check symbol, stop) and the bar and space widths, in
// modules, that a label preview or a PDF draws. Digit runs go in code set C
// (two digits a symbol), control characters in set A, the rest in set B.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace kovra {

struct Code128
{
    QList<int> symboles; // start ... check, stop
    // Alternating bar, space, bar... widths in modules, from the first bar of
    // the start symbol to the last bar of the stop symbol.
    QList<int> largeurs;
    int modules = 0; // sum of the widths

    // Recommended quiet zone on each side, in modules.
    static constexpr int kMargeModules = 10;
};

// Nothing for an empty text or one with a character outside ASCII (0 to 127).
std::optional<Code128> encoderCode128(const QString &texte);

// Draws the bars (vector rectangles, no quiet zone) stretched over `zone`.
void peindreCode128(QPainter &painter, const QRectF &zone, const Code128 &code, const QColor &encre = Qt::black);

} // namespace kovra
