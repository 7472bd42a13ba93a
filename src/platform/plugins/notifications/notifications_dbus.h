#pragma once
// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). The service gives its
// own numbers to notifications: the caller's identifier is mapped to the
// number of its last notification, which the next one with that identifier
// replaces (replaces_id). A notification with a payload offers the
// "default" action, which is the click on the notification itself (no
// button); ActionInvoked then hands its payload to the activation callback.
// Without a bus or a service, each show is dropped with a log line.
#include "platform/plugins/notifications/notifications_bureau.h"

#include <QDBusConnection>
#include <QHash>

namespace kovra {

class NotificationsDBus : public NotificationsBureau
{
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kChemin = QStringLiteral("/org/freedesktop/Notifications");

    explicit NotificationsDBus(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~NotificationsDBus() override;

    void initialiser(const Reglages &reglages) override;
    void afficher(int id, const QString &titre, const QString &corps, const std::optional<QString> &payload) override;
    void retirer(int id) override;
    std::optional<LancementParNotification> detailsLancement() override { return std::nullopt; }

private Q_SLOTS:
    void actionInvoquee(uint numero, const QString &action);
    void notificationFermee(uint numero, uint raison);

private:
    QDBusConnection bus_;
    Reglages reglages_;
    bool signauxBranches_ = false;
    QHash<int, uint> numeros_;        // identifier -> the service's number
    QHash<uint, QString> payloads_;   // the service's number -> payload
};

} // namespace kovra
