#pragma once
// Attributing a client's account to a member of the field staff, so that
// its re-subscriptions count for that member ("staffAttribuerCompte"), and
// the staff the attribution offers: the workspace's users whose role is
// "agent", "technicien" or "commercial".
#include "data/callable_client.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kovra {

struct MembreTerrain
{
    QString nom; // display name, else e-mail, else "—"
    QString role;
    QString uid;
    bool operator==(const MembreTerrain &) const = default;
};

class CommissionsStaffRepository
{
public:
    CommissionsStaffRepository() = default;
    explicit CommissionsStaffRepository(CallableClient client) : client_(std::move(client)) {}

    // Fails with the call's CallableException.
    QCoro::Task<void> attribuerCompte(QString conversationId, QString uid) const;

    // tenants/<tenantId>/users read once (the cache when offline), sorted by
    // name ignoring case.
    static QCoro::Task<QList<MembreTerrain>> equipeTerrain(QString tenantId);

private:
    CallableClient client_;
};

} // namespace kovra
