#include "ui/utils/time_format.h"

#include <QLocale>

namespace kovra {

namespace {

const QLocale &francais()
{
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

QString jourDeSemaine(const QDateTime &t)
{
    return francais().toString(t.date(), QStringLiteral("dddd"));
}

} // namespace

qint64 TimeFormat::joursEntre(const QDateTime &t, const QDateTime &maintenant)
{
    return t.toLocalTime().date().daysTo(maintenant.toLocalTime().date());
}

QString TimeFormat::hm(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString TimeFormat::daySeparator(const QDateTime &t, const QDateTime &maintenant)
{
    const qint64 d = joursEntre(t, maintenant);
    if (d == 0)
        return QStringLiteral("Aujourd'hui");
    if (d == 1)
        return QStringLiteral("Hier");
    if (d > 6)
        return francais().toString(t.toLocalTime().date(), QStringLiteral("dd MMMM yyyy"));
    return jourDeSemaine(t.toLocalTime());
}

QString TimeFormat::noteStamp(const QDateTime &t, const QDateTime &maintenant)
{
    const QString h = hm(t);
    const qint64 d = joursEntre(t, maintenant);
    if (d == 0)
        return QStringLiteral("Aujourd'hui à ") + h;
    if (d == 1)
        return QStringLiteral("Hier à ") + h;
    if (d > 6)
        return t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") + h;
    return jourDeSemaine(t.toLocalTime()) + QStringLiteral(" à ") + h;
}

QString TimeFormat::dayHour(const QDateTime &t)
{
    return francais().toString(t.toLocalTime(), QStringLiteral("ddd d MMM 'à' HH:mm"));
}

QString TimeFormat::conversationStamp(const QDateTime &t, const QDateTime &maintenant)
{
    const qint64 d = joursEntre(t, maintenant);
    if (d == 0)
        return hm(t);
    if (d == 1)
        return QStringLiteral("Hier");
    if (d > 6)
        return t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    return jourDeSemaine(t.toLocalTime());
}

Periode plageDuJour(const QDateTime &maintenant)
{
    const QDateTime minuit(maintenant.toLocalTime().date(), QTime(0, 0));
    return {minuit, minuit};
}

} // namespace kovra
