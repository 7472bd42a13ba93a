#include "utils/nombre_fr.h"

#include <QLocale>
#include <cmath>

namespace kovra {

std::optional<double> nombreDeFr(const QString &texte)
{
    QString nettoye;
    nettoye.reserve(texte.size());
    for (const QChar c : texte) {
        // White space, no-break (U+00A0), narrow no-break (U+202F), thin
        // (U+2009) and figure (U+2007) spaces.
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009) || c == QChar(0x2007))
            continue;
        nettoye.append(c == QLatin1Char(',') ? QLatin1Char('.') : c);
    }
    if (nettoye.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double valeur = QLocale::c().toDouble(nettoye, &ok);
    if (!ok || !std::isfinite(valeur))
        return std::nullopt;
    return valeur;
}

} // namespace kovra
