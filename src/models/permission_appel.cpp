#include "models/permission_appel.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

#include <QDateTime>
#include <QLocale>

namespace kovra {

namespace {

QString statutDe(const std::optional<QVariantMap> &permission)
{
    if (!permission)
        return QString();
    const QVariant s = permission->value(QStringLiteral("statut"));
    return fields::isText(s) ? s.toString() : QString();
}

qint64 msDe(const std::optional<QVariantMap> &permission, const char *cle)
{
    if (!permission)
        return 0;
    const QVariant v = permission->value(QString::fromLatin1(cle));
    return fields::isNumber(v) ? qint64(v.toDouble()) : 0;
}

QString dateDe(qint64 ms)
{
    if (ms <= 0)
        return QString();
    return QLocale(QLocale::French, QLocale::France)
        .toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("d MMM yyyy"));
}

} // namespace

EtatPermissionAppel etatPermissionAppel(const std::optional<QVariantMap> &permission, qint64 maintenantMs)
{
    const QString s = statutDe(permission);
    if (s == QLatin1String("permanente"))
        return EtatPermissionAppel::Ok;
    if (s == QLatin1String("temporaire"))
        return maintenantMs < msDe(permission, "expire") ? EtatPermissionAppel::Ok : EtatPermissionAppel::Expiree;
    if (s == QLatin1String("refusee"))
        return EtatPermissionAppel::Refusee;
    if (s == QLatin1String("demandee"))
        return EtatPermissionAppel::Demandee;
    return EtatPermissionAppel::Aucune;
}

QString libellePermissionAppel(const std::optional<QVariantMap> &permission, qint64 maintenantMs)
{
    switch (etatPermissionAppel(permission, maintenantMs)) {
    case EtatPermissionAppel::Ok:
        if (statutDe(permission) == QLatin1String("permanente"))
            return QStringLiteral("Oui, autorisé pour toujours");
        return QStringLiteral("Oui, autorisé jusqu'au ") + dateDe(msDe(permission, "expire"));
    case EtatPermissionAppel::Expiree:
        return QStringLiteral("Non : l'autorisation a expiré le ") + dateDe(msDe(permission, "expire"));
    case EtatPermissionAppel::Refusee: {
        const QString le = dateDe(msDe(permission, "le"));
        return QStringLiteral("Non : le client a refusé") + (le.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(le));
    }
    case EtatPermissionAppel::Demandee: {
        const QString le = dateDe(msDe(permission, "le"));
        return QStringLiteral("Non : demande envoyée") + (le.isEmpty() ? QString() : QStringLiteral(" le ") + le) +
               QStringLiteral(", sans réponse");
    }
    case EtatPermissionAppel::Aucune:
        break;
    }
    return QStringLiteral("Non : autorisation jamais demandée");
}

} // namespace kovra
