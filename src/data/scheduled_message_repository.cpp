#include "data/scheduled_message_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

namespace kovra {

namespace {

backend::Value liste(const QStringList &textes)
{
    backend::Array a;
    for (const QString &t : textes)
        a.push_back(backend::Value(t));
    return backend::Value(std::move(a));
}

} // namespace

QCoro::Task<QString> ScheduledMessageRepository::scheduleTemplate(EnvoiProgramme e) const
{
    backend::Firestore *db = firestore_ ? firestore_ : backend::BackendServices::current().firestore;
    if (!db)
        throw backend::BackendException(backend::BackendError{backend::ErrorDomain::Firestore,
                                                              QStringLiteral("unavailable"),
                                                              QStringLiteral("La base de données n'est pas disponible.")});
    using backend::Value;
    backend::Map cible{{QStringLiteral("mode"), Value(e.targetMode)}};
    if (e.targetStage)
        cible[QStringLiteral("stage")] = Value(*e.targetStage);
    if (!e.targetPhones.isEmpty())
        cible[QStringLiteral("phones")] = liste(e.targetPhones);
    backend::Map doc{{QStringLiteral("tenantId"), Value(tenantId_)},
                     {QStringLiteral("type"), Value(QStringLiteral("template"))},
                     {QStringLiteral("templateName"), Value(e.templateName)},
                     {QStringLiteral("templateLang"), Value(e.templateLang)},
                     {QStringLiteral("renderedBody"), Value(e.renderedBody)},
                     {QStringLiteral("target"), Value(std::move(cible))},
                     {QStringLiteral("sendAt"), Value(backend::Timestamp::fromDateTime(e.sendAt))},
                     {QStringLiteral("repeat"), Value(e.repeat)},
                     {QStringLiteral("status"), Value(QStringLiteral("pending"))},
                     {QStringLiteral("createdByUid"), Value(e.createdByUid)},
                     {QStringLiteral("createdByName"), Value(e.createdByName)},
                     {QStringLiteral("createdAt"), Value::serverTimestamp()}};
    if (!e.templateParams.isEmpty())
        doc[QStringLiteral("templateParams")] = liste(e.templateParams);
    if (!e.header.isEmpty())
        doc[QStringLiteral("header")] = Value(e.header);
    if (!e.footer.isEmpty())
        doc[QStringLiteral("footer")] = Value(e.footer);
    if (!e.buttons.isEmpty())
        doc[QStringLiteral("buttons")] = liste(e.buttons);
    const backend::DocumentRef ref = db->collection(collectionPath()).doc();
    auto ecriture = ref.set(std::move(doc));
    auto garde = ecritureLocale(std::move(ecriture), QStringLiteral("envoi programmé ") + ref.id());
    co_await std::move(garde);
    co_return ref.id();
}

} // namespace kovra
