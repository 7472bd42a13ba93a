#include "data/fiche_client_repository.h"

#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

namespace kovra {

using namespace backend;

namespace {

QCoro::Task<std::optional<QVariantMap>> lirePermission(DocumentRef conversation)
{
    auto lecture = safeGetDoc(std::move(conversation));
    const DocumentSnapshot snap = co_await std::move(lecture);
    if (!snap.exists())
        co_return std::nullopt;
    const QVariant permission = mapToVariant(snap.data()).value(QStringLiteral("permissionAppel"));
    if (!fields::isMap(permission))
        co_return std::nullopt;
    co_return permission.toMap();
}

} // namespace

FicheClientRepository::FicheClientRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

QCoro::Task<std::optional<QVariantMap>> FicheClientRepository::permissionAppel(QString conversationId) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        throw BackendException(
            firestoreError(code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return lirePermission(db->collection(QStringLiteral("tenants/%1/conversations").arg(tenantId_)).doc(conversationId));
}

} // namespace kovra
