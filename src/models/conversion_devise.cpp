#include "models/conversion_devise.h"

namespace kovra {

bool ConversionDevise::utilisable() const
{
    const QString origine = deviseOrigine.trimmed();
    const QString affichage = deviseAffichage.trimmed();
    return active && taux > 0 && !origine.isEmpty() && !affichage.isEmpty() &&
           origine.compare(affichage, Qt::CaseInsensitive) != 0;
}

ConversionDevise ConversionDevise::fromMap(const QVariantMap &map)
{
    ConversionDevise c;
    c.active = map.value(QStringLiteral("active")).toBool();
    const QString origine = map.value(QStringLiteral("deviseOrigine")).toString();
    const QString affichage = map.value(QStringLiteral("deviseAffichage")).toString();
    if (!origine.isEmpty())
        c.deviseOrigine = origine;
    if (!affichage.isEmpty())
        c.deviseAffichage = affichage;
    bool ok = false;
    const double taux = map.value(QStringLiteral("taux")).toDouble(&ok);
    c.taux = ok && taux > 0 ? taux : 0;
    const QVariant pose = map.value(QStringLiteral("poseA"));
    if (pose.canConvert<QDateTime>())
        c.poseA = pose.toDateTime();
    return c;
}

QVariantMap ConversionDevise::toMap() const
{
    QVariantMap m{{QStringLiteral("active"), active},
                  {QStringLiteral("deviseOrigine"), deviseOrigine},
                  {QStringLiteral("deviseAffichage"), deviseAffichage},
                  {QStringLiteral("taux"), taux}};
    if (poseA.isValid())
        m.insert(QStringLiteral("poseA"), poseA);
    return m;
}

} // namespace kovra
