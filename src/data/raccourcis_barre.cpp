#include "data/raccourcis_barre.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/log.h"

namespace kovra {

namespace {

const QString kTag = QStringLiteral("FLUX");
const QString kCles = QStringLiteral("cles");
const QString kMajLe = QStringLiteral("majLe");

QCoro::Task<void> sansBase()
{
    throw backend::BackendException(
        backend::firestoreError(backend::code::Unavailable, QStringLiteral("aucune base de documents installée")));
    co_return;
}

} // namespace

RaccourcisBarre::RaccourcisBarre(QString tenantId, QString uid) : tenantId_(std::move(tenantId)), uid_(std::move(uid)) {}

QString RaccourcisBarre::documentPath() const
{
    return QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/raccourcisBarre/") + uid_;
}

QStringList RaccourcisBarre::lire(const std::optional<QVariantMap> &data)
{
    if (!data)
        return {};
    const QVariant cles = data->value(kCles);
    if (cles.typeId() != QMetaType::QVariantList && cles.typeId() != QMetaType::QStringList)
        return {};
    QStringList out;
    for (const QVariant &element : cles.toList()) {
        const QString cle = element.toString().trimmed();
        if (!cle.isEmpty() && !out.contains(cle))
            out.append(cle);
    }
    return out;
}

Subscription RaccourcisBarre::watch(std::function<void(QStringList)> onValue, StreamErrorCallback onError) const
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty() || uid_.isEmpty())
        return {};
    try {
        auto deliver = [onValue = std::move(onValue)](const backend::DocumentSnapshot &snapshot) {
            if (!onValue)
                return;
            onValue(snapshot.exists() ? lire(backend::mapToVariant(snapshot.data())) : QStringList());
        };
        return safeSnapshots(db->doc(documentPath())).listen(std::move(deliver), std::move(onError));
    } catch (const backend::BackendException &e) {
        log::failure(kTag, QStringLiteral("raccourcis de %1 illisibles").arg(uid_), QString::fromUtf8(e.what()));
        return {};
    }
}

QCoro::Task<void> RaccourcisBarre::enregistrer(QStringList cles) const
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        return ecritureLocale(sansBase(), kQuoi);
    backend::Array valeurs;
    for (qsizetype i = 0; i < cles.size() && i < kMaxCles; ++i)
        valeurs.emplace_back(cles.at(i));
    backend::Map champs;
    champs[kCles] = backend::Value(std::move(valeurs));
    champs[kMajLe] = backend::Value::serverTimestamp();
    return ecritureLocale(db->doc(documentPath()).set(std::move(champs)), kQuoi);
}

} // namespace kovra
