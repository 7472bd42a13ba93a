#include "data/reminder_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"

namespace kovra {

using namespace backend;

ReminderRepository::ReminderRepository(QString tenantId, CallableClient client, std::function<QDateTime()> maintenant)
    : tenantId_(std::move(tenantId)), client_(std::move(client)), maintenant_(std::move(maintenant))
{
}

Subscription ReminderRepository::suivre(const QStringList &statuts, bool descendant, const QString &assignedTo,
                                        int limit, Liste onValue, StreamErrorCallback onError) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    Query q = db->collection(QStringLiteral("tenants/%1/reminders").arg(tenantId_));
    if (statuts.size() == 1) {
        q = q.whereEqualTo(QStringLiteral("status"), Value(statuts.first()));
    } else {
        Array mots;
        for (const QString &s : statuts)
            mots.push_back(Value(s));
        q = q.whereIn(QStringLiteral("status"), std::move(mots));
    }
    if (!assignedTo.isEmpty())
        q = q.whereEqualTo(QStringLiteral("assignedTo"), Value(assignedTo));
    q = q.orderBy(QStringLiteral("dueAt"), descendant).limit(qMax(1, limit));
    auto horloge = maintenant_;
    return safeSnapshots(q).listen(
        [onValue = std::move(onValue), horloge](const QuerySnapshot &s) {
            const QDateTime maintenant = horloge ? horloge() : QDateTime::currentDateTime();
            QList<Reminder> liste;
            liste.reserve(s.docs().size());
            for (const DocumentSnapshot &d : s.docs())
                liste.append(Reminder::fromDoc(d.id(), mapToVariant(d.data()), maintenant));
            if (onValue)
                onValue(std::move(liste));
        },
        std::move(onError));
}

Subscription ReminderRepository::watchOpen(const QString &assignedTo, int limit, Liste onValue,
                                           StreamErrorCallback onError) const
{
    return suivre({QStringLiteral("pending")}, false, assignedTo, limit, std::move(onValue), std::move(onError));
}

Subscription ReminderRepository::watchSent(const QString &assignedTo, int limit, Liste onValue,
                                           StreamErrorCallback onError) const
{
    return suivre({QStringLiteral("done")}, true, assignedTo, limit, std::move(onValue), std::move(onError));
}

Subscription ReminderRepository::watchUnsent(const QString &assignedTo, int limit, Liste onValue,
                                             StreamErrorCallback onError) const
{
    return suivre({QStringLiteral("failed"), QStringLiteral("canceled"), QStringLiteral("skipped")}, true, assignedTo,
                  limit, std::move(onValue), std::move(onError));
}

QVariantMap ReminderRepository::chargeSauvegarde(const RelanceAProgrammer &r)
{
    QVariantMap m;
    m.insert(QStringLiteral("conversationId"), r.conversationId);
    m.insert(QStringLiteral("channel"), motCanal(r.channel));
    m.insert(QStringLiteral("dueAtMs"), r.dueAt.toMSecsSinceEpoch());
    m.insert(QStringLiteral("subject"), r.subject);
    m.insert(QStringLiteral("body"), r.body);
    m.insert(QStringLiteral("note"), r.note);
    if (!r.assignedTo.isEmpty())
        m.insert(QStringLiteral("assignedTo"), r.assignedTo);
    if (!r.templateName.isEmpty()) {
        m.insert(QStringLiteral("templateName"), r.templateName);
        if (!r.templateLang.isEmpty())
            m.insert(QStringLiteral("templateLang"), r.templateLang);
        if (!r.templateParams.isEmpty())
            m.insert(QStringLiteral("templateParams"), r.templateParams);
    }
    return m;
}

QVariantMap ReminderRepository::chargeCloture(const QString &id, bool done, const std::optional<QDateTime> &nextDueAt,
                                              const QString &outcome)
{
    QVariantMap m{{QStringLiteral("id"), id}, {QStringLiteral("done"), done}, {QStringLiteral("outcome"), outcome}};
    if (nextDueAt)
        m.insert(QStringLiteral("nextDueAtMs"), nextDueAt->toMSecsSinceEpoch());
    return m;
}

QCoro::Task<QVariantMap> ReminderRepository::appeler(QString nom, QVariantMap charge) const
{
    QString echec;
    try {
        auto appel = client_.call(nom, std::move(charge));
        QVariantMap reponse = co_await std::move(appel);
        co_return reponse;
    } catch (const CallableException &e) {
        echec = e.message();
    } catch (...) {
        echec = kEchecGenerique;
    }
    throw ReminderException(echec);
}

QCoro::Task<QString> ReminderRepository::save(RelanceAProgrammer relance) const
{
    auto appel = appeler(kFonctionSauver, chargeSauvegarde(relance));
    const QVariantMap reponse = co_await std::move(appel);
    const QVariant id = reponse.value(QStringLiteral("id"));
    co_return id.typeId() == QMetaType::QString ? id.toString() : QString();
}

QCoro::Task<void> ReminderRepository::remove(QString id) const
{
    auto appel = appeler(kFonctionSupprimer, QVariantMap{{QStringLiteral("id"), id}});
    co_await std::move(appel);
}

QCoro::Task<void> ReminderRepository::cancel(QString id, QString reason) const
{
    auto appel = appeler(kFonctionAnnuler, QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("reason"), reason}});
    co_await std::move(appel);
}

QCoro::Task<void> ReminderRepository::close(QString id, bool done, std::optional<QDateTime> nextDueAt,
                                            QString outcome) const
{
    auto appel = appeler(kFonctionClore, chargeCloture(id, done, nextDueAt, outcome));
    co_await std::move(appel);
}

} // namespace kovra
