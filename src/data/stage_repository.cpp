#include "data/stage_repository.h"

#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/log.h"

namespace kovra {

using namespace backend;

namespace {

const QString kTag = QStringLiteral("ETAPES");

QList<SaleStage> etapesDe(const QList<DocumentSnapshot> &docs)
{
    QList<SaleStage> out;
    out.reserve(docs.size());
    for (const DocumentSnapshot &d : docs)
        out.append(SaleStage::fromMap(d.id(), mapToVariant(d.data())));
    return out;
}

} // namespace

const QStringList &StageRepository::raisonsParDefaut()
{
    static const QStringList k{QStringLiteral("Prix trop élevé"), QStringLiteral("Parti chez un concurrent"),
                               QStringLiteral("Pas de budget"),   QStringLiteral("Injoignable"),
                               QStringLiteral("Hors cible"),      QStringLiteral("Reporté")};
    return k;
}

QStringList StageRepository::raisonsDepuis(const QVariant &lostReasons)
{
    QStringList out;
    if (fields::isList(lostReasons))
        for (const QVariant &v : lostReasons.toList()) {
            const QString t = v.isNull() || !v.isValid() ? QString() : fields::textForm(v);
            if (!t.isEmpty())
                out.append(t);
        }
    return out.isEmpty() ? raisonsParDefaut() : out;
}

Subscription StageRepository::watch(std::function<void(QList<SaleStage>)> onValue, StreamErrorCallback onError) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    try {
        const Query query = db->collection(collectionPath()).orderBy(QStringLiteral("order"));
        auto deliver = [onValue = std::move(onValue)](const QuerySnapshot &snapshot) {
            if (onValue)
                onValue(etapesDe(snapshot.docs()));
        };
        return safeSnapshots(query).listen(std::move(deliver), std::move(onError));
    } catch (const BackendException &e) {
        log::failure(kTag, QStringLiteral("étapes de %1 illisibles").arg(tenantId_), QString::fromUtf8(e.what()));
        return {};
    }
}

Subscription StageRepository::watchLostReasons(std::function<void(QStringList)> onValue,
                                               StreamErrorCallback onError) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    const DocumentRef doc = db->doc(QStringLiteral("tenants/%1/automations/pipeline").arg(tenantId_));
    return safeSnapshots(doc).listen(
        [onValue = std::move(onValue)](const DocumentSnapshot &d) {
            const QVariantMap m = mapToVariant(d.data());
            if (onValue)
                onValue(raisonsDepuis(m.value(QStringLiteral("lostReasons"))));
        },
        std::move(onError));
}

QCoro::Task<QList<SaleStage>> StageRepository::fetch() const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        co_return {};
    auto lecture = safeGet(db->collection(collectionPath()).orderBy(QStringLiteral("order")));
    const QuerySnapshot snap = co_await std::move(lecture);
    co_return etapesDe(snap.docs());
}

} // namespace kovra
