#include "platform/backend/embedded/embedded_push.h"

#include "platform/backend/auth.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "utils/log.h"

#include <QPointer>

namespace kovra::backend {

namespace {
const QString kTag = QStringLiteral("PUSH");
}

EmbeddedPush::EmbeddedPush(EmbeddedAuthServer &server, Auth &deviceAuth, QObject *parent)
    : QObject(parent), server_(server), auth_(deviceAuth)
{
}

bool EmbeddedPush::envoyer(const QString &tenantId, const QString &uid, const QVariantMap &data)
{
    const std::optional<AuthUser> user = auth_.currentUser();
    if (tenantId.isEmpty() || !user || (!uid.isEmpty() && uid != user->uid)) {
        log::line(kTag, QStringLiteral("push pour l'espace %1 non remis : aucun appareil de ce destinataire")
                            .arg(tenantId));
        return false;
    }
    const Result<AuthUserRecord> record = server_.getUser(user->uid);
    const QString espace = record.ok() ? record->customClaims.value(QStringLiteral("tenantId")).toString() : QString();
    if (espace != tenantId || (record.ok() && record->disabled)) {
        log::line(kTag, QStringLiteral("push pour l'espace %1 non remis : l'appareil est connecté à un autre espace")
                            .arg(tenantId));
        return false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, espace, data] {
            if (!handler_) {
                log::line(kTag, QStringLiteral("push reçu sans gestionnaire : ignoré"));
                return;
            }
            handler_(espace, data);
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace kovra::backend
