#pragma once
// How the campaign screens write their figures: counts with French digit
// grouping, rates as a percentage with one decimal and a point ("60.0 %"),
// moments in French ("5 mars 2025 · 14:07", "5 mars 2025 à 14:07").
#include <QDateTime>
#include <QString>

namespace kovra::campagne_format {

// 12 345 (the French grouping of QLocale).
QString entier(qint64 n);
// numerator / denominator, 0 when the denominator is 0.
double taux(qint64 numerateur, qint64 denominateur);
// 0.6 -> "60.0 %" (a point, never the French comma).
QString pourcent(double taux);
// "d MMM yyyy · HH:mm" in local time.
QString moment(const QDateTime &t);
// "d MMMM yyyy à HH:mm" in local time.
QString momentLong(const QDateTime &t);

} // namespace kovra::campagne_format
