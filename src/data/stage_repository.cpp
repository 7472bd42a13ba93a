#include "data/stage_repository.h"

#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"

namespace kovra {

using namespace backend;

SaleStage SaleStage::fromMap(const QString &id, const QVariantMap &m)
{
    SaleStage s;
    s.id = id;
    const QVariant nom = m.value(QStringLiteral("name"));
    s.name = nom.typeId() == QMetaType::QString ? nom.toString() : QString();
    bool ok = false;
    const double ordre = m.value(QStringLiteral("order")).toDouble(&ok);
    s.order = ok ? int(ordre) : 0;
    s.isWon = fields::isTrue(m.value(QStringLiteral("isWon")));
    s.isLost = fields::isTrue(m.value(QStringLiteral("isLost")));
    const QVariant description = m.value(QStringLiteral("description"));
    s.description = description.typeId() == QMetaType::QString ? description.toString() : QString();
    return s;
}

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
    const Query q = db->collection(QStringLiteral("tenants/%1/stages").arg(tenantId_)).orderBy(QStringLiteral("order"));
    return safeSnapshots(q).listen(
        [onValue = std::move(onValue)](const QuerySnapshot &s) {
            QList<SaleStage> etapes;
            for (const DocumentSnapshot &d : s.docs())
                etapes.append(SaleStage::fromMap(d.id(), mapToVariant(d.data())));
            if (onValue)
                onValue(std::move(etapes));
        },
        std::move(onError));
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

} // namespace kovra
