#include "data/ticket_badge.h"

#include "data/resilient_reads.h"
#include "models/house_workspace.h"
#include "platform/backend/backend_services.h"

namespace kovra {

using namespace backend;

QStringList ticket_badge::statutsTotal()
{
    return kStatutsOuverts + QStringList{QStringLiteral("a_confirmer")};
}

bool badgeTicketsTotal(const AppUser &user)
{
    if (user.isAdmin() || user.canTicketsOperations() || user.canTicketsTechnique())
        return true;
    return user.canTicketsRelationClient();
}

int compteBadgeTickets(const QVariantList &tickets, bool total, const QString &uid)
{
    const QStringList statuts = total ? ticket_badge::statutsTotal() : ticket_badge::kStatutsOuverts;
    int n = 0;
    for (const QVariant &t : tickets) {
        const QVariantMap ticket = t.toMap();
        const QVariant statut = ticket.value(QStringLiteral("statut"));
        if (!statuts.contains(statut.isValid() && !statut.isNull() ? statut.toString() : QString()))
            continue;
        if (!total) {
            const QVariant assigne = ticket.value(QStringLiteral("assigneA"));
            if (assigne.typeId() != QMetaType::QVariantMap
                || assigne.toMap().value(QStringLiteral("uid")).toString() != uid)
                continue;
        }
        ++n;
    }
    return n;
}

Subscription watchBadgeTickets(const QString &tenantId, const AppUser &user, std::function<void(int)> onCount,
                               StreamErrorCallback onError)
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId.isEmpty())
        return {};
    const bool total = badgeTicketsTotal(user);
    Array statuts;
    for (const QString &s : total ? ticket_badge::statutsTotal() : ticket_badge::kStatutsOuverts)
        statuts.emplace_back(s);
    Query q = db->collection(QStringLiteral("tenants/%1/tickets").arg(tenantId));
    if (total)
        q = q.whereIn(QStringLiteral("statut"), statuts);
    else
        q = q.whereEqualTo(QStringLiteral("assigneA.uid"), Value(user.uid())).whereIn(QStringLiteral("statut"), statuts);
    const QString uid = user.uid();
    return safeSnapshots(q).listen(
        [onCount = std::move(onCount), total, uid](const QuerySnapshot &snap) {
            QVariantList maps;
            maps.reserve(snap.size());
            for (const DocumentSnapshot &d : snap.docs())
                maps.append(mapToVariant(d.data()));
            onCount(compteBadgeTickets(maps, total, uid));
        },
        std::move(onError));
}

} // namespace kovra
