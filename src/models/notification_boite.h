#pragma once
// One notification of a user's in-app inbox
// (tenants/<t>/users/<uid>/notifications/<id>), written by server functions;
// this application only ever changes its "lue". Read by BoiteNotifications
// and shown by the notifications screen.
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct NotificationBoite
{
    QString id;
    QString titre;
    QString texte;
    QString type;
    // Read only when the stored value is exactly true: a notice without the
    // field shows as unread here (the unread count, which asks for false,
    // does not count it).
    bool lue = false;
    std::optional<QDateTime> le; // none when the stored value is not a time
    QVariantMap data;            // the routing data; empty when missing

    // The label of its open button ("Ouvrir" when data has no "bouton").
    QString libelleBouton() const;

    static NotificationBoite fromMap(const QString &id, const QVariantMap &map);
    bool operator==(const NotificationBoite &) const = default;
};

} // namespace kovra
