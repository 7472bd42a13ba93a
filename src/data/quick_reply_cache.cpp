#include "data/quick_reply_cache.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "utils/async.h"

#include <QPointer>

namespace kovra {

namespace {

QCoro::Task<void> lire(QString tenantId, std::function<void(const QString &, QList<QVariantMap>)> fin)
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        co_return;
    try {
        const backend::QuerySnapshot snap =
            co_await safeGet(db->collection(QStringLiteral("tenants/%1/quickReplies").arg(tenantId)));
        QList<QVariantMap> reponses;
        for (const backend::DocumentSnapshot &d : snap.docs()) {
            QVariantMap m = backend::mapToVariant(d.data());
            m.insert(QStringLiteral("id"), d.id());
            reponses.append(m);
        }
        fin(tenantId, std::move(reponses));
    } catch (...) {
        // Kept as it was; the next warm() tries again.
    }
}

} // namespace

QuickReplyCache &QuickReplyCache::instance()
{
    static QuickReplyCache *cache = new QuickReplyCache();
    return *cache;
}

void QuickReplyCache::warm(const QString &tenantId)
{
    if (tenantId.isEmpty())
        return;
    if (tenantId != tenantId_) {
        tenantId_ = tenantId;
        reponses_.clear();
        charge_ = false;
        Q_EMIT changed();
    }
    if (charge_)
        return;
    QPointer<QuickReplyCache> moi(this);
    async::fireAndForget(lire(tenantId,
                              [moi](const QString &t, QList<QVariantMap> r) {
                                  if (moi)
                                      moi->recevoir(t, std::move(r));
                              }),
                         QStringLiteral("REPONSES"));
}

void QuickReplyCache::recevoir(const QString &tenantId, QList<QVariantMap> reponses)
{
    if (tenantId != tenantId_)
        return;
    reponses_ = std::move(reponses);
    charge_ = true;
    Q_EMIT changed();
}

void QuickReplyCache::reinitialiser()
{
    tenantId_.clear();
    reponses_.clear();
    charge_ = false;
}

} // namespace kovra
