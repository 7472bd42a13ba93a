#include "data/campaign_repository.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/log.h"

namespace kovra {

using namespace backend;

namespace {

const QString kTag = QStringLiteral("CAMPAGNES");

} // namespace

CampaignException::CampaignException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

CampaignRepository::CampaignRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

QList<Campaign> CampaignRepository::campaignsOf(const QList<std::pair<QString, QVariantMap>> &documents)
{
    QList<Campaign> out;
    out.reserve(documents.size());
    for (const auto &[id, data] : documents)
        out.append(Campaign::fromMap(id, data));
    return out;
}

Subscription CampaignRepository::watchRecent(std::function<void(QList<Campaign>)> onValue,
                                             std::function<void(QString)> onError) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    try {
        const Query query = db->collection(collectionPath()).orderBy(QStringLiteral("at"), true).limit(kRecent);
        auto deliver = [onValue, onError](const QuerySnapshot &snapshot) {
            QList<std::pair<QString, QVariantMap>> documents;
            for (const DocumentSnapshot &d : snapshot.docs())
                documents.append({d.id(), mapToVariant(d.data())});
            QString echec;
            try {
                QList<Campaign> campagnes = campaignsOf(documents);
                if (onValue)
                    onValue(std::move(campagnes));
                return;
            } catch (const RecordTypeError &e) {
                echec = QString::fromUtf8(e.what());
            }
            log::failure(kTag, QStringLiteral("campagne illisible"), echec);
            if (onError)
                onError(echec);
        };
        auto erreur = [onError](const BackendError &e) {
            if (onError)
                onError(e.toString());
        };
        return safeSnapshots(query).listen(std::move(deliver), std::move(erreur));
    } catch (const BackendException &e) {
        log::failure(kTag, QStringLiteral("campagnes de %1 illisibles").arg(tenantId_), QString::fromUtf8(e.what()));
        if (onError)
            onError(e.error().toString());
        return {};
    }
}

QCoro::Task<CampaignDetail> CampaignRepository::detail(QString campaignId) const
{
    QString message = kDetailIllisible;
    try {
        auto appel = CallableClient().call(QStringLiteral("campaignDetail"), {{QStringLiteral("campaignId"), campaignId}});
        const QVariantMap reponse = co_await std::move(appel);
        co_return CampaignDetail::fromMap(reponse);
    } catch (const CallableException &e) {
        message = e.message();
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("détail de %1 illisible").arg(campaignId), QString::fromUtf8(e.what()));
    } catch (...) {
    }
    throw CampaignException(message);
}

QCoro::Task<void> CampaignRepository::enableInsights() const
{
    QString message;
    try {
        auto appel = CallableClient().call(QStringLiteral("enableTemplateInsights"), {});
        co_await std::move(appel);
        co_return;
    } catch (const CallableException &e) {
        message = e.message();
    }
    throw CampaignException(message);
}

} // namespace kovra
