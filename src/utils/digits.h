#pragma once
// The digits 0 to 9 of a text, in order: a phone number as it is dialled.
// Other scripts' digits do not count.
#include <QString>

namespace kovra {

inline QString asciiDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

} // namespace kovra
