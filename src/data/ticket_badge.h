#pragma once
// The count behind the "rappels" tab's badge when tickets are on: open
// tickets of the workspace (tenants/<t>/tickets). A user who sees every
// ticket (administrator, operations or technical ticket right, or the
// customer-relation ticket right) counts every ticket whose "statut" is in
// the total set (the open statuses plus "a_confirmer"); any other user counts
// the open tickets assigned to him ("assigneA.uid").
#include "data/resilient_stream.h"
#include "models/app_user.h"
#include "models/special_workspaces.h"
#include "utils/subscription.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace kovra {

namespace ticket_badge {
inline const QStringList kStatutsOuverts = {QStringLiteral("nouveau"), QStringLiteral("pris_en_charge"),
                                            QStringLiteral("en_cours"), QStringLiteral("attente_client")};
// The open statuses plus "a_confirmer".
QStringList statutsTotal();
} // namespace ticket_badge

bool badgeTicketsTotal(const AppUser &user);

// Repeats the query's conditions on the maps, so the count is right whatever
// the query returned. A missing "statut" reads as "", another kind as its text.
int compteBadgeTickets(const QVariantList &tickets, bool total, const QString &uid);

// The live count; resubscribes by itself after errors (only repeated errors
// reach onError).
Subscription watchBadgeTickets(const QString &tenantId, const AppUser &user, std::function<void(int)> onCount,
                               StreamErrorCallback onError = {});

} // namespace kovra
