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

void NotificationService::notifyDesktopOperation(const QString &body, const QString &id, const QString &title)
{
    if (!systemeInitialise_)
        return;
    DesktopNotification n;
    n.id = identifiantPour(QStringLiteral("op_") + id);
    n.title = title;
    n.body = body;
    Q_EMIT notificationDemandee(n);
}

void NotificationService::notifyDesktopCourrier(const QString &body, const QString &itemId, const QString &title)
{
    if (!systemeInitialise_)
        return;
    DesktopNotification n;
    n.id = identifiantPour(QStringLiteral("courrier_") + itemId);
    n.title = title;
    n.body = body;
    n.payload = QStringLiteral("courrier:") + itemId;
    Q_EMIT notificationDemandee(n);
}

void NotificationService::configureSound(bool enabled, const std::optional<QString> &adresse)
{
    if (enabled && adresse && !adresse->trimmed().isEmpty())
        sonPersonnalise_ = adresse->trimmed();
    else
        sonPersonnalise_.reset();
}

void NotificationService::choisirNotification(const QString &payload)
{
    static const QString kCourrier = QStringLiteral("courrier:");
    if (payload.startsWith(kCourrier)) {
        if (payload.size() > kCourrier.size())
            setElementEnAttente(payload.mid(kCourrier.size()));
        return;
    }
    if (!payload.isEmpty())
        setConversationEnAttente(payload);
}

void NotificationService::setConversationEnAttente(const QString &conversationId)
{
    conversationEnAttente_ = conversationId;
    Q_EMIT conversationEnAttenteChangee();
}

void NotificationService::setElementEnAttente(const QString &element)
{
    elementEnAttente_ = element;
    Q_EMIT elementEnAttenteChangee();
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
    sonPersonnalise_.reset();
    conversationEnAttente_.reset();
    elementEnAttente_.reset();
    nowMs_ = {};
}

} // namespace kovra
