#include "models/notification_boite.h"

#include "models/map_fields.h"

namespace kovra {

namespace {

QString enTexte(const QVariant &v)
{
    return fields::isNull(v) ? QString() : v.toString();
}

} // namespace

QString NotificationBoite::libelleBouton() const
{
    const QString bouton = enTexte(data.value(QStringLiteral("bouton")));
    return bouton.isEmpty() ? QStringLiteral("Ouvrir") : bouton;
}

NotificationBoite NotificationBoite::fromMap(const QString &id, const QVariantMap &map)
{
    NotificationBoite n;
    n.id = id;
    n.titre = enTexte(map.value(QStringLiteral("titre")));
    n.texte = enTexte(map.value(QStringLiteral("texte")));
    n.type = enTexte(map.value(QStringLiteral("type")));
    n.lue = fields::isTrue(map.value(QStringLiteral("lue")));
    if (const QVariant le = map.value(QStringLiteral("le")); le.typeId() == QMetaType::QDateTime)
        n.le = le.toDateTime();
    if (const QVariant data = map.value(QStringLiteral("data")); fields::isMap(data))
        n.data = data.toMap();
    return n;
}

} // namespace kovra
