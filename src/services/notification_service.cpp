#include "services/notification_service.h"

#include "services/marque_app.h"

#include <QDateTime>
#include <QHash>

namespace kovra {

NotificationService &NotificationService::instance()
{
    static NotificationService *service = new NotificationService();
    return *service;
}

NotificationService::NotificationService(QObject *parent) : QObject(parent) {}

void NotificationService::setConversationOuverte(std::optional<QString> conversationId)
{
    conversationOuverte_ = std::move(conversationId);
}

qint64 NotificationService::now() const
{
    return nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
}

int NotificationService::identifiantPour(const QString &key)
{
    // A fixed seed: the identifier of a conversation must not change
    // between two alerts of one run. Halving a 32-bit hash keeps it a
    // positive int, which the system's notification ids must be.
    return int(quint32(qHash(key, 0)) / 2);
}

bool NotificationService::peutNotifier(const QString &conversationId) const
{
    return systemeInitialise_ && conversationOuverte_ != conversationId;
}

void NotificationService::notifyDesktopMessage(const QString &body, const QString &title,
                                               const QString &conversationId)
{
    if (!peutNotifier(conversationId))
        return;
    DesktopNotification n;
    n.id = identifiantPour(conversationId);
    n.title = title.isEmpty() ? MarqueApp::instance().nom() : title;
    n.body = body;
    n.payload = conversationId;
    Q_EMIT notificationDemandee(n);
}

void NotificationService::notifyDesktopAssignment(const QString &contactName, const QString &conversationId)
{
    if (!peutNotifier(conversationId))
        return;
    DesktopNotification n;
    n.id = identifiantPour(kPrefixeAssignation + conversationId);
    n.title = kTitreAssignation;
    n.body = contactName + QStringLiteral(" vous a été assigné.");
    n.payload = conversationId;
    Q_EMIT notificationDemandee(n);
}

void NotificationService::playIncomingSound()
{
    if (!sonsActives_)
        return;
    const qint64 t = now();
    if (dernierSon_ && t - *dernierSon_ < kIntervalleSonMs)
        return;
    dernierSon_ = t;
    Q_EMIT sonEntrantDemande();
}

void NotificationService::reinitialiser()
{
    systemeInitialise_ = false;
    sonsActives_ = true;
    conversationOuverte_.reset();
    dernierSon_.reset();
    nowMs_ = {};
}

} // namespace kovra
