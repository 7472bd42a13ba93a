#include "data/commissions_staff_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/backend_services.h"

#include <algorithm>

namespace kovra {

namespace {

QCoro::Task<void> attribuer(CallableClient client, QString conversationId, QString uid)
{
    QVariantMap donnees;
    donnees.insert(QStringLiteral("conversationId"), conversationId);
    donnees.insert(QStringLiteral("uid"), uid);
    auto appel = client.call(QStringLiteral("staffAttribuerCompte"), donnees);
    co_await std::move(appel);
}

QCoro::Task<QList<MembreTerrain>> lireEquipe(backend::Query users)
{
    static const QStringList kRoles{QStringLiteral("agent"), QStringLiteral("technicien"), QStringLiteral("commercial")};
    auto lecture = safeGet(std::move(users));
    const backend::QuerySnapshot snap = co_await std::move(lecture);
    QList<MembreTerrain> out;
    for (const backend::DocumentSnapshot &d : snap.docs()) {
        const QString role = d.get(QStringLiteral("role")).toString();
        if (!kRoles.contains(role))
            continue;
        QString nom = d.get(QStringLiteral("displayName")).toString().trimmed();
        if (nom.isEmpty())
            nom = d.get(QStringLiteral("email")).toString().trimmed();
        if (nom.isEmpty())
            nom = QStringLiteral("—");
        out.append({nom, role, d.id()});
    }
    std::stable_sort(out.begin(), out.end(), [](const MembreTerrain &a, const MembreTerrain &b) {
        return a.nom.compare(b.nom, Qt::CaseInsensitive) < 0;
    });
    co_return out;
}

} // namespace

QCoro::Task<void> CommissionsStaffRepository::attribuerCompte(QString conversationId, QString uid) const
{
    return attribuer(client_, std::move(conversationId), std::move(uid));
}

QCoro::Task<QList<MembreTerrain>> CommissionsStaffRepository::equipeTerrain(QString tenantId)
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return lireEquipe(db->collection(QStringLiteral("tenants/%1/users").arg(tenantId)));
}

} // namespace kovra
