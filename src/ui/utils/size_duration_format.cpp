#include "ui/utils/size_duration_format.h"

namespace kovra {

QString formatBytes(std::optional<qint64> octets)
{
    if (!octets || *octets < 1)
        return {};
    static const char *const kUnites[] = {"o", "Ko", "Mo", "Go", "To"};
    double v = double(*octets);
    int u = 0;
    while (v >= 1024 && u < 4) {
        v /= 1024;
        ++u;
    }
    QString nombre = QString::number(v, 'f', (u == 0 || v >= 100) ? 0 : 1);
    nombre.replace(QLatin1Char('.'), QLatin1Char(','));
    return nombre + QLatin1Char(' ') + QLatin1String(kUnites[u]);
}

QString formatDuration(std::chrono::milliseconds duree)
{
    using namespace std::chrono;
    if (duree < milliseconds::zero())
        return QLatin1Char('-') + formatDuration(-duree);
    const qint64 secondesTotales = duration_cast<seconds>(duree).count();
    const qint64 h = secondesTotales / 3600;
    const qint64 m = secondesTotales / 60 % 60;
    const qint64 s = secondesTotales % 60;
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h < 1)
        return QString::number(m) + QLatin1Char(':') + ss;
    return QString::number(h) + QLatin1Char(':') + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) +
           QLatin1Char(':') + ss;
}

QString formatDurationMs(std::optional<qint64> ms)
{
    if (!ms || *ms <= 0)
        return {};
    return formatDuration(std::chrono::milliseconds(*ms));
}

} // namespace kovra
