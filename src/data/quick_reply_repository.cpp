#include "data/quick_reply_repository.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "utils/log.h"

namespace kovra {

namespace {
const QString kTag = QStringLiteral("REPONSES");
}

Subscription QuickReplyRepository::watch(std::function<void(QList<QuickReply>)> onValue,
                                         StreamErrorCallback onError) const
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    try {
        const backend::Query query = db->collection(collectionPath()).orderBy(QStringLiteral("shortcut"));
        auto deliver = [onValue = std::move(onValue)](const backend::QuerySnapshot &snapshot) {
            if (!onValue)
                return;
            QList<QuickReply> out;
            for (const backend::DocumentSnapshot &d : snapshot.docs())
                out.append(QuickReply::fromMap(d.id(), backend::mapToVariant(d.data())));
            onValue(std::move(out));
        };
        return safeSnapshots(query).listen(std::move(deliver), std::move(onError));
    } catch (const backend::BackendException &e) {
        log::failure(kTag, QStringLiteral("réponses rapides de %1 illisibles").arg(tenantId_),
                     QString::fromUtf8(e.what()));
        return {};
    }
}

QCoro::Task<QList<QVariantMap>> TemplateRepository::list() const
{
    const CallableClient client;
    const QVariantMap reponse = co_await client.call(kFonctionListe, {});
    QVariant liste = reponse.value(QStringLiteral("templates"));
    if (!fields::isList(liste))
        liste = reponse.value(QStringLiteral("data"));
    QList<QVariantMap> out;
    if (fields::isList(liste))
        for (const QVariant &v : liste.toList())
            if (fields::isMap(v))
                out.append(v.toMap());
    co_return out;
}

QCoro::Task<QHash<QString, QString>> TemplateRepository::shortcuts() const
{
    QHash<QString, QString> out;
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        co_return out;
    const backend::QuerySnapshot snap =
        co_await safeGet(db->collection(QStringLiteral("tenants/%1/templateMeta").arg(tenantId_)));
    for (const backend::DocumentSnapshot &d : snap.docs()) {
        const QVariantMap m = backend::mapToVariant(d.data());
        const QVariant s = m.value(QStringLiteral("shortcut"));
        const QString raccourci = fields::isText(s) ? s.toString().trimmed().toLower() : QString();
        if (!raccourci.isEmpty())
            out.insert(d.id(), raccourci);
    }
    co_return out;
}

} // namespace kovra
