#include "models/periode_totaux.h"

namespace kovra {

namespace {

QDateTime minuit(const QDate &jour)
{
    return QDateTime(jour, QTime(0, 0));
}

QString jourMois(const QDate &jour)
{
    return jour.toString(QStringLiteral("dd/MM"));
}

} // namespace

BornesPeriode bornesPeriode(PeriodeTotaux periode, std::optional<QDate> premier, std::optional<QDate> dernier,
                            const QDateTime &maintenant)
{
    const QDate aujourdhui = maintenant.toLocalTime().date();
    const BornesPeriode duJour{minuit(aujourdhui), minuit(aujourdhui.addDays(1))};
    switch (periode) {
    case PeriodeTotaux::Aujourdhui: return duJour;
    case PeriodeTotaux::Hier: return {minuit(aujourdhui.addDays(-1)), minuit(aujourdhui)};
    case PeriodeTotaux::Semaine: {
        const QDate lundi = aujourdhui.addDays(1 - aujourdhui.dayOfWeek());
        return {minuit(lundi), minuit(lundi.addDays(7))};
    }
    case PeriodeTotaux::Mois: {
        const QDate premierDuMois(aujourdhui.year(), aujourdhui.month(), 1);
        return {minuit(premierDuMois), minuit(premierDuMois.addMonths(1))};
    }
    case PeriodeTotaux::Personnalisee: {
        const QDate debut = premier.value_or(aujourdhui);
        const QDate fin = dernier.value_or(debut);
        const BornesPeriode b{minuit(debut), minuit(fin.addDays(1))};
        return b.fin > b.debut ? b : duJour;
    }
    }
    return duJour;
}

QString libellePeriode(PeriodeTotaux periode, std::optional<QDate> premier, std::optional<QDate> dernier)
{
    switch (periode) {
    case PeriodeTotaux::Aujourdhui: return QStringLiteral("Aujourd'hui");
    case PeriodeTotaux::Hier: return QStringLiteral("Hier");
    case PeriodeTotaux::Semaine: return QStringLiteral("Cette semaine");
    case PeriodeTotaux::Mois: return QStringLiteral("Ce mois");
    case PeriodeTotaux::Personnalisee: break;
    }
    if (!premier)
        return QStringLiteral("Période choisie");
    const QDate fin = dernier.value_or(*premier);
    if (fin.day() == premier->day() && fin.month() == premier->month())
        return QStringLiteral("Le ") + jourMois(*premier);
    return QStringLiteral("Du ") + jourMois(*premier) + QStringLiteral(" au ") + jourMois(fin);
}

} // namespace kovra
