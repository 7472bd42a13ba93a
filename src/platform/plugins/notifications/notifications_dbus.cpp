#include "platform/plugins/notifications/notifications_dbus.h"

#include "utils/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("NOTIF");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kActionParDefaut = QStringLiteral("default");

} // namespace

std::unique_ptr<NotificationsBureau> NotificationsBureau::systeme()
{
    return std::make_unique<NotificationsDBus>();
}

NotificationsDBus::NotificationsDBus(QDBusConnection bus, QObject *parent) : NotificationsBureau(parent), bus_(bus) {}

NotificationsDBus::~NotificationsDBus() = default;

void NotificationsDBus::initialiser(const Reglages &reglages)
{
    reglages_ = reglages;
    if (!bus_.isConnected()) {
        log::line(kTag, QStringLiteral("pas de bus de session : les notifications du bureau ne s'afficheront pas"));
        return;
    }
    if (signauxBranches_)
        return;
    // Named by the service: the signals of whichever process owns the name,
    // also one that starts after this call.
    signauxBranches_ = bus_.connect(kService, kChemin, kInterface, QStringLiteral("ActionInvoked"), this,
                                    SLOT(actionInvoquee(uint, QString)));
    bus_.connect(kService, kChemin, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationFermee(uint, uint)));
}

void NotificationsDBus::afficher(int id, const QString &titre, const QString &corps,
                                 const std::optional<QString> &payload)
{
    if (!bus_.isConnected())
        return;
    QDBusMessage appel = QDBusMessage::createMethodCall(kService, kChemin, kInterface, QStringLiteral("Notify"));
    const QStringList actions =
        payload ? QStringList{kActionParDefaut, QString()} : QStringList{};
    QVariantMap indications;
    indications.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    appel << reglages_.nomApplication << numeros_.value(id, 0u) << QString() << titre << corps << actions
          << indications << qint32(-1);
    auto *attente = new QDBusPendingCallWatcher(bus_.asyncCall(appel), this);
    connect(attente, &QDBusPendingCallWatcher::finished, this, [this, id, payload](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reponse = *w;
        if (reponse.isError()) {
            log::failure(kTag, QStringLiteral("notification non affichée"), reponse.error().message());
            return;
        }
        const uint numero = reponse.value();
        if (const auto ancien = numeros_.constFind(id); ancien != numeros_.cend() && *ancien != numero)
            payloads_.remove(*ancien);
        numeros_.insert(id, numero);
        if (payload)
            payloads_.insert(numero, *payload);
        else
            payloads_.remove(numero);
    });
}

void NotificationsDBus::retirer(int id)
{
    const auto numero = numeros_.constFind(id);
    if (numero == numeros_.cend() || !bus_.isConnected())
        return;
    QDBusMessage appel =
        QDBusMessage::createMethodCall(kService, kChemin, kInterface, QStringLiteral("CloseNotification"));
    appel << *numero;
    bus_.asyncCall(appel);
}

void NotificationsDBus::actionInvoquee(uint numero, const QString &action)
{
    const auto payload = payloads_.constFind(numero);
    if (payload == payloads_.cend() || !reglages_.surActivation)
        return;
    reglages_.surActivation(*payload, action == kActionParDefaut ? QString() : action);
}

void NotificationsDBus::notificationFermee(uint numero, uint)
{
    payloads_.remove(numero);
    for (auto it = numeros_.begin(); it != numeros_.end();) {
        if (*it == numero)
            it = numeros_.erase(it);
        else
            ++it;
    }
}

} // namespace kovra
