#include "data/report_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/log.h"

namespace kovra {

using backend::Map;
using backend::Value;

namespace {

const QString kTag = QStringLiteral("SIGNALEMENTS");

QCoro::Task<void> ecrire(backend::DocumentRef doc, Map champs, bool fusion)
{
    auto ecriture = ecritureLocale(doc.set(std::move(champs), fusion), QStringLiteral("signalement ") + doc.id());
    co_await std::move(ecriture);
}

QString texte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

AppReport AppReport::fromDoc(const QString &id, const QVariantMap &map)
{
    AppReport r;
    r.id = id;
    r.conversationId = texte(map, QStringLiteral("conversationId"));
    r.contactName = texte(map, QStringLiteral("contactName"));
    r.motif = texte(map, QStringLiteral("motif"));
    r.note = texte(map, QStringLiteral("note"));
    r.reporterName = texte(map, QStringLiteral("reporterName"));
    const QString statut = texte(map, QStringLiteral("status"));
    r.status = statut.isEmpty() ? kOuvert : statut;
    const QVariant cree = map.value(QStringLiteral("createdAt"));
    if (cree.typeId() == QMetaType::QDateTime && cree.toDateTime().isValid())
        r.createdAt = cree.toDateTime().toLocalTime();
    const QVariant message = map.value(QStringLiteral("messageId"));
    if (message.typeId() == QMetaType::QString)
        r.messageId = message.toString();
    r.handledBy = texte(map, QStringLiteral("handledBy"));
    return r;
}

ReportRepository::ReportRepository(QString tenantId, backend::Firestore *firestore)
    : tenantId_(std::move(tenantId)), firestore_(firestore)
{
}

backend::Firestore *ReportRepository::base() const
{
    backend::Firestore *db = firestore_ ? firestore_ : backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return db;
}

QCoro::Task<void> ReportRepository::signaler(QString contactName, QString conversationId, QString motif, QString note,
                                             QString reporterName, QString reporterUid) const
{
    backend::Firestore *db = base();
    Map m;
    m[QStringLiteral("conversationId")] = Value(conversationId);
    m[QStringLiteral("contactName")] = Value(contactName);
    m[QStringLiteral("motif")] = Value(motif);
    m[QStringLiteral("note")] = Value(note.trimmed());
    m[QStringLiteral("reporterUid")] = Value(reporterUid);
    m[QStringLiteral("reporterName")] = Value(reporterName);
    m[QStringLiteral("status")] = Value(AppReport::kOuvert);
    m[QStringLiteral("createdAt")] = Value::serverTimestamp();
    return ecrire(db->collection(collectionPath()).doc(), std::move(m), false);
}

QCoro::Task<void> ReportRepository::setTraite(QString id, bool traite, std::optional<QString> handledBy) const
{
    backend::Firestore *db = base();
    Map m;
    m[QStringLiteral("status")] = Value(traite ? AppReport::kTraite : AppReport::kOuvert);
    if (traite) {
        m[QStringLiteral("handledAt")] = Value::serverTimestamp();
        m[QStringLiteral("handledBy")] = Value(handledBy.value_or(QString()));
    }
    return ecrire(db->collection(collectionPath()).doc(id), std::move(m), true);
}

Subscription ReportRepository::watch(std::function<void(QList<AppReport>)> onValue, StreamErrorCallback onError) const
{
    backend::Firestore *db = firestore_ ? firestore_ : backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    try {
        const backend::Query requete =
            db->collection(collectionPath()).orderBy(QStringLiteral("createdAt"), true).limit(kLimite);
        return safeSnapshots(requete).listen(
            [onValue](const backend::QuerySnapshot &snap) {
                QList<AppReport> l;
                l.reserve(snap.docs().size());
                for (const backend::DocumentSnapshot &d : snap.docs())
                    l.append(AppReport::fromDoc(d.id(), backend::mapToVariant(d.data())));
                if (onValue)
                    onValue(std::move(l));
            },
            std::move(onError));
    } catch (const backend::BackendException &e) {
        log::failure(kTag, QStringLiteral("suivi des signalements"), e.error().toString());
        return {};
    }
}

} // namespace kovra
