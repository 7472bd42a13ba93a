#pragma once
// The workspace's incoming-message sound, field "notifySound" {"url",
// "name", "enabled"} of the workspace document tenants/<t>: the watch the
// home shell hands to NotificationService.configureSound. Without the field
// the default sound plays (on); with it, "url" when it is a non-empty text
// (else the default), "enabled" when present (else off). The settings screen
// that writes it comes later.
#include "data/resilient_stream.h"
#include "utils/subscription.h"

#include <QString>
#include <QVariantMap>
#include <functional>

namespace kovra {

struct SonNotification
{
    bool enabled = true;
    QString name;
    QString url; // empty: the standard sound of this device

    static SonNotification fromWorkspace(const QVariantMap &workspace);
    bool operator==(const SonNotification &) const = default;
};

class NotificationSoundRepository
{
public:
    static inline const QString kDefaultSoundName = QStringLiteral("Son Kovra (par défaut)");
    explicit NotificationSoundRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    Subscription watch(std::function<void(SonNotification)> onValue, StreamErrorCallback onError = {}) const;

private:
    QString tenantId_;
};

} // namespace kovra
