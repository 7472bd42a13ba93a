#include "ui/campaigns/campaign_format.h"

#include <QLocale>

namespace kovra::campagne_format {

namespace {
const QLocale &francais()
{
    static const QLocale fr(QLocale::French, QLocale::France);
    return fr;
}
} // namespace

QString entier(qint64 n)
{
    return francais().toString(n);
}

double taux(qint64 numerateur, qint64 denominateur)
{
    return denominateur == 0 ? 0.0 : double(numerateur) / double(denominateur);
}

QString pourcent(double taux)
{
    return QString::number(taux * 100.0, 'f', 1) + QStringLiteral(" %");
}

QString moment(const QDateTime &t)
{
    return francais().toString(t.toLocalTime(), QStringLiteral("d MMM yyyy · HH:mm"));
}

QString momentLong(const QDateTime &t)
{
    return francais().toString(t.toLocalTime(), QStringLiteral("d MMMM yyyy 'à' HH:mm"));
}

} // namespace kovra::campagne_format
