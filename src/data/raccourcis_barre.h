#pragma once
// The extra shortcuts one user places after the tabs of the bar, kept in
// tenants/<tenantId>/raccourcisBarre/<uid> as {"cles": [...], "majLe"}. The
// home shell follows them live and its shortcut picker saves them; a
// short-lived value made with the signed-in user's workspace and identifier.
#include "data/resilient_stream.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

class RaccourcisBarre
{
public:
    // At most this many keys are written.
    static constexpr int kMaxCles = 25;
    static inline const QString kQuoi = QStringLiteral("raccourcis de la barre");

    RaccourcisBarre(QString tenantId, QString uid);

    QString documentPath() const;

    // The keys of each snapshot of the document (none while it is absent),
    // through the resilient listener. Without a document database on this
    // device, nothing is delivered.
    Subscription watch(std::function<void(QStringList)> onValue, StreamErrorCallback onError = {}) const;

    // Replaces the document with the first 25 keys and the server time. Online
    // it waits at most 10 s for the server, then returns with the write kept
    // locally; offline it returns at once; a refusal is logged and, online,
    // reaches the caller.
    QCoro::Task<void> enregistrer(QStringList cles) const;

    // The keys a document's data holds: "cles" as texts (other values in
    // their text form), trimmed, empty and repeated ones dropped, in their
    // first order; an absent or malformed document gives none.
    static QStringList lire(const std::optional<QVariantMap> &data);

private:
    QString tenantId_;
    QString uid_;
};

} // namespace kovra
