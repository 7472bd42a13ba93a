#pragma once
// What the customer record reads of a conversation document beside the
// local store: the call permission the server keeps there
// ("permissionAppel"). One resilient read (the device cache when the
// server does not answer); a read failure reaches the caller.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

class FicheClientRepository
{
public:
    explicit FicheClientRepository(QString tenantId);

    // The map, or none when the document has none (or is missing).
    QCoro::Task<std::optional<QVariantMap>> permissionAppel(QString conversationId) const;

private:
    QString tenantId_;
};

} // namespace kovra
