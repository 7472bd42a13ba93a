#pragma once
// The periods of the reports (today, yesterday, this week, this month, or a
// range of chosen days), their bounds in local time and their French labels.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace kovra {

enum class PeriodeTotaux { Aujourdhui, Hier, Semaine, Mois, Personnalisee };

inline constexpr PeriodeTotaux kPeriodesTotaux[] = {PeriodeTotaux::Aujourdhui, PeriodeTotaux::Hier,
                                                    PeriodeTotaux::Semaine, PeriodeTotaux::Mois,
                                                    PeriodeTotaux::Personnalisee};

struct BornesPeriode
{
    QDateTime debut; // inclusive
    QDateTime fin;   // exclusive
    bool operator==(const BornesPeriode &) const = default;
};

// Days run from local midnight to the next: today; yesterday; Monday of the
// current week to the Monday after; the first of the month to the first of
// the next; the first chosen day (today when none) to the day after the
// last one (the first when none), today's bounds when that is not after
// the start.
BornesPeriode bornesPeriode(PeriodeTotaux periode, std::optional<QDate> premier, std::optional<QDate> dernier,
                            const QDateTime &maintenant);

// "Aujourd'hui", "Hier", "Cette semaine", "Ce mois"; for a chosen range
// "Période choisie" before a first day, "Le 03/03" for one day, else
// "Du 01/03 au 15/03".
QString libellePeriode(PeriodeTotaux periode, std::optional<QDate> premier, std::optional<QDate> dernier);

} // namespace kovra
