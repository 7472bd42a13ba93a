#include "models/condition_en_clair.h"

namespace kovra {

QString conditionEnClair(const QString &condition, const QString &unite, bool deborde)
{
    if (condition == QLatin1String("aumoins1"))
        return QStringLiteral("entier dès une seule des %1 du jour").arg(unite);
    if (condition == QLatin1String("moitie"))
        return QStringLiteral("entier dès la moitié de l'objectif, rien en dessous");
    if (condition == QLatin1String("total"))
        return QStringLiteral("entier seulement si l'objectif est atteint");
    if (condition == QLatin1String("prorata"))
        return deborde ? QStringLiteral("au prorata des %1 du jour, dépassement compris").arg(unite)
                       : QStringLiteral("au prorata des %1 du jour, plafonné à l'objectif").arg(unite);
    if (condition == QLatin1String("aucune"))
        return QStringLiteral("sans condition");
    return QStringLiteral("selon la règle fixée par la direction");
}

} // namespace kovra
