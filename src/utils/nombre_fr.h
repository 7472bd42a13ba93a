#pragma once
// Reading a number as French users type it: spaces of any kind (thousands
// separators, no-break and narrow no-break spaces) ignored, "," or "." as
// the decimal point.
#include <QString>
#include <optional>

namespace kovra {

// Nothing for an empty text or one that is not a finite decimal number.
std::optional<double> nombreDeFr(const QString &texte);

} // namespace kovra
