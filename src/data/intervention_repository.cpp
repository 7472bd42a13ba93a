#include "data/intervention_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

#include <QSet>
#include <algorithm>

namespace kovra {

using namespace backend;

namespace {

Firestore &base()
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        throw BackendException(
            firestoreError(code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return *db;
}

QCoro::Task<QList<Intervention>> lire(Query q, bool renverser)
{
    auto lecture = safeGet(std::move(q));
    const QuerySnapshot snap = co_await std::move(lecture);
    QList<Intervention> out;
    for (const DocumentSnapshot &d : snap.docs())
        out.append(Intervention::fromMap(d.id(), mapToVariant(d.data())));
    if (renverser)
        std::reverse(out.begin(), out.end());
    co_return out;
}

QCoro::Task<QStringList> descriptions(Query q)
{
    auto lecture = lire(std::move(q), false);
    const QList<Intervention> liste = co_await std::move(lecture);
    QStringList out;
    QSet<QString> vues;
    for (const Intervention &i : liste) {
        const QString d = i.description.trimmed();
        if (d.isEmpty() || vues.contains(d.toLower()))
            continue;
        vues.insert(d.toLower());
        out.append(d);
    }
    co_return out;
}

QCoro::Task<void> ajouter(CollectionReference col, Map donnees)
{
    auto ajout = col.add(std::move(donnees));
    co_await std::move(ajout);
}

QCoro::Task<ReglagesInterventions> reglages(DocumentRef doc)
{
    auto lecture = safeGetDoc(std::move(doc));
    const DocumentSnapshot snap = co_await std::move(lecture);
    co_return ReglagesInterventions::fromMap(snap.exists() ? mapToVariant(snap.data()) : QVariantMap{});
}

} // namespace

InterventionRepository::InterventionRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

QString InterventionRepository::collectionPath() const
{
    return QStringLiteral("tenants/%1/interventions").arg(tenantId_);
}

QString InterventionRepository::settingsPath() const
{
    return QStringLiteral("tenants/%1/automations/interventions").arg(tenantId_);
}

QCoro::Task<QList<Intervention>> InterventionRepository::fetchMine(QString uid, QDateTime from, QDateTime to) const
{
    const Query q = base()
                        .collection(collectionPath())
                        .whereEqualTo(QStringLiteral("byUid"), Value(uid))
                        .whereGreaterThanOrEqualTo(QStringLiteral("at"), Value(Timestamp::fromDateTime(from)))
                        .whereLessThanOrEqualTo(QStringLiteral("at"), Value(Timestamp::fromDateTime(to)))
                        .orderBy(QStringLiteral("at"), true)
                        .limit(kLimite);
    return lire(q, false);
}

QCoro::Task<QList<Intervention>> InterventionRepository::fetchAll(QString uid, QDateTime from, QDateTime to) const
{
    Query q = base()
                  .collection(collectionPath())
                  .whereGreaterThanOrEqualTo(QStringLiteral("at"), Value(Timestamp::fromDateTime(from)))
                  .whereLessThanOrEqualTo(QStringLiteral("at"), Value(Timestamp::fromDateTime(to)));
    if (!uid.isEmpty())
        q = q.whereEqualTo(QStringLiteral("byUid"), Value(uid));
    return lire(q.orderBy(QStringLiteral("at")).limit(kLimite), true);
}

QCoro::Task<QStringList> InterventionRepository::myDescriptions(QString uid) const
{
    const Query q = base()
                        .collection(collectionPath())
                        .whereEqualTo(QStringLiteral("byUid"), Value(uid))
                        .orderBy(QStringLiteral("at"), true)
                        .limit(kSuggestions);
    return descriptions(q);
}

QCoro::Task<void> InterventionRepository::add(Intervention intervention) const
{
    Map donnees = mapFromVariant(intervention.toMap());
    donnees.insert_or_assign(QStringLiteral("at"), Value::serverTimestamp());
    return ajouter(base().collection(collectionPath()), std::move(donnees));
}

QCoro::Task<void> InterventionRepository::remove(QString id) const
{
    return base().collection(collectionPath()).doc(id).remove();
}

QCoro::Task<ReglagesInterventions> InterventionRepository::fetchSettings() const
{
    return reglages(base().doc(settingsPath()));
}

QCoro::Task<void> InterventionRepository::saveSettings(std::optional<bool> notify, std::optional<QString> templateName,
                                                       std::optional<QString> templateLang) const
{
    Map champs;
    if (notify)
        champs.insert_or_assign(QStringLiteral("notifyClient"), Value(*notify));
    if (templateName)
        champs.insert_or_assign(QStringLiteral("templateName"), Value(*templateName));
    if (templateLang)
        champs.insert_or_assign(QStringLiteral("templateLang"), Value(*templateLang));
    return base().doc(settingsPath()).set(std::move(champs), true);
}

} // namespace kovra
