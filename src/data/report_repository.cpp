#include "data/report_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

namespace kovra {

using backend::Map;
using backend::Value;

namespace {

QCoro::Task<void> ecrire(backend::DocumentRef doc, Map champs)
{
    auto ecriture = ecritureLocale(doc.set(std::move(champs)), QStringLiteral("signalement ") + doc.id());
    co_await std::move(ecriture);
}

} // namespace

ReportRepository::ReportRepository(QString tenantId, backend::Firestore *firestore)
    : tenantId_(std::move(tenantId)), firestore_(firestore)
{
}

QCoro::Task<void> ReportRepository::signaler(QString contactName, QString conversationId, QString motif, QString note,
                                             QString reporterName, QString reporterUid) const
{
    backend::Firestore *db = firestore_ ? firestore_ : backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    Map m;
    m[QStringLiteral("conversationId")] = Value(conversationId);
    m[QStringLiteral("contactName")] = Value(contactName);
    m[QStringLiteral("motif")] = Value(motif);
    m[QStringLiteral("note")] = Value(note.trimmed());
    m[QStringLiteral("reporterUid")] = Value(reporterUid);
    m[QStringLiteral("reporterName")] = Value(reporterName);
    m[QStringLiteral("status")] = Value(QStringLiteral("open"));
    m[QStringLiteral("createdAt")] = Value::serverTimestamp();
    return ecrire(db->collection(QStringLiteral("tenants/%1/reports").arg(tenantId_)).doc(), std::move(m));
}

} // namespace kovra
