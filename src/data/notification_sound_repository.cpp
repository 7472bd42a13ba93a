#include "data/notification_sound_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"

namespace kovra {

SonNotification SonNotification::fromWorkspace(const QVariantMap &workspace)
{
    SonNotification son;
    son.name = NotificationSoundRepository::kDefaultSoundName;
    const QVariant champ = workspace.value(QStringLiteral("notifySound"));
    if (champ.typeId() != QMetaType::QVariantMap)
        return son;
    const QVariantMap m = champ.toMap();
    const QVariant url = m.value(QStringLiteral("url"));
    if (url.typeId() == QMetaType::QString)
        son.url = url.toString();
    if (m.contains(QStringLiteral("name")))
        son.name = m.value(QStringLiteral("name")).toString();
    son.enabled = m.contains(QStringLiteral("enabled")) && m.value(QStringLiteral("enabled")).toBool();
    return son;
}

Subscription NotificationSoundRepository::watch(std::function<void(SonNotification)> onValue,
                                                StreamErrorCallback onError) const
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    return safeSnapshots(db->doc(QStringLiteral("tenants/%1").arg(tenantId_)))
        .listen([onValue = std::move(onValue)](
                    const backend::DocumentSnapshot &s) { onValue(SonNotification::fromWorkspace(backend::mapToVariant(s.data()))); },
                std::move(onError));
}

} // namespace kovra
