#include "data/product_campaign_repository.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "models/number_fields.h"
#include "models/template_analytics.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

#include <QRegularExpression>

namespace kovra {

using namespace backend;

namespace {

const QString kRecord = QStringLiteral("ProductBuyer");

// Committed on the device at once; waits for the server at most as long as
// any local write does (offline, the batch stands and goes up later).
QCoro::Task<void> validerLot(WriteBatch lot)
{
    auto envoi = ecritureLocale(lot.commit(), QStringLiteral("campagne par produit"));
    co_await std::move(envoi);
}

} // namespace

ProductCampaignException::ProductCampaignException(QString message)
    : message_(std::move(message)), what_(message_.toUtf8())
{
}

ProductBuyer ProductBuyer::fromMap(const QVariantMap &m)
{
    ProductBuyer b;
    b.conversationId = fields::text(m, QStringLiteral("conversationId"), kRecord);
    b.name = fields::text(m, QStringLiteral("name"), kRecord);
    b.phone = fields::text(m, QStringLiteral("phone"), kRecord);
    b.email = fields::text(m, QStringLiteral("email"), kRecord);
    const QVariant q = m.value(QStringLiteral("qte"));
    if (!fields::isNull(q)) {
        if (!fields::isNumber(q))
            throw RecordTypeError(kRecord, QStringLiteral("qte"), QStringLiteral("un nombre"));
        b.qte = q.toDouble();
    }
    return b;
}

QCoro::Task<QVariantMap> ProductCampaignRepository::appeler(QString nom, QVariantMap data) const
{
    QString message = kEchec;
    try {
        auto appel = CallableClient().call(nom, data);
        co_return co_await std::move(appel);
    } catch (const CallableException &e) {
        message = e.message();
    } catch (...) {
    }
    throw ProductCampaignException(message);
}

QCoro::Task<ProductBuyersResult> ProductCampaignRepository::buyers(int days, QString productId, bool sinceMode,
                                                                   QString tenantId) const
{
    auto appel = appeler(QStringLiteral("productBuyers"), {{QStringLiteral("tenantId"), tenantId},
                                                            {QStringLiteral("productId"), productId},
                                                            {QStringLiteral("days"), qMax(0, days)},
                                                            {QStringLiteral("sinceMode"), sinceMode}});
    const QVariantMap reponse = co_await std::move(appel);
    ProductBuyersResult r;
    const QVariant liste = reponse.value(QStringLiteral("buyers"));
    if (!fields::isNull(liste)) {
        if (!fields::isList(liste))
            throw RecordTypeError(QStringLiteral("ProductBuyersResult"), QStringLiteral("buyers"), QStringLiteral("une liste"));
        for (const QVariant &e : liste.toList())
            if (fields::isMap(e))
                r.buyers.append(ProductBuyer::fromMap(e.toMap()));
    }
    r.truncated = fields::isTrue(reponse.value(QStringLiteral("truncated")));
    co_return r;
}

QCoro::Task<ResultatEmails> ProductCampaignRepository::sendEmail(QStringList conversationIds, QString subject,
                                                                 QString tenantId, QString text) const
{
    auto appel = appeler(QStringLiteral("sendProductCampaignEmail"), {{QStringLiteral("tenantId"), tenantId},
                                                                      {QStringLiteral("subject"), subject},
                                                                      {QStringLiteral("text"), text},
                                                                      {QStringLiteral("conversationIds"), conversationIds}});
    const QVariantMap reponse = co_await std::move(appel);
    const QString record = QStringLiteral("ResultatEmails");
    co_return ResultatEmails{analytics_fields::integer(reponse, QStringLiteral("sent"), record),
                             analytics_fields::integer(reponse, QStringLiteral("skipped"), record)};
}

QVariantMap ProductCampaignRepository::messageDocument(const QString &conversationId, const QString &message,
                                                       const QString &authorName,
                                                       const std::optional<WhatsAppTemplate> &modele)
{
    QVariantMap d{{QStringLiteral("conversationId"), conversationId},
                  {QStringLiteral("direction"), QStringLiteral("outgoing")},
                  {QStringLiteral("text"), message},
                  {QStringLiteral("status"), QStringLiteral("pending")},
                  {QStringLiteral("agentName"), authorName}};
    if (!modele) {
        d.insert(QStringLiteral("type"), QStringLiteral("text"));
        return d;
    }
    d.insert(QStringLiteral("type"), QStringLiteral("template"));
    d.insert(QStringLiteral("templateName"), modele->name);
    d.insert(QStringLiteral("templateLang"), modele->language.isEmpty() ? QStringLiteral("fr") : modele->language);
    if (modele->variableCount() == 1) {
        static const QRegularExpression blancs(QStringLiteral("\\s+"));
        QString parametre = message;
        parametre.replace(blancs, QStringLiteral(" "));
        d.insert(QStringLiteral("templateComponents"),
                 QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("body")},
                                          {QStringLiteral("parameters"),
                                           QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("text")},
                                                                    {QStringLiteral("text"), parametre}}}}}});
    }
    return d;
}

QCoro::Task<void> ProductCampaignRepository::queueWhatsapp(QString tenantId, QStringList conversationIds, QString message,
                                                           QString authorName, std::optional<WhatsAppTemplate> modele,
                                                           std::function<void(int)> surLot)
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        throw ProductCampaignException(kEchec);
    const QString racine = QStringLiteral("tenants/%1/conversations/").arg(tenantId);
    std::optional<WriteBatch> lot;
    int ecritures = 0;
    for (int i = 0; i < conversationIds.size(); ++i) {
        const QString &id = conversationIds.at(i);
        if (!lot)
            lot.emplace(db->batch());
        Map doc = mapFromVariant(messageDocument(id, message, authorName, modele));
        doc[QStringLiteral("timestamp")] = Value::serverTimestamp();
        lot->set(db->collection(racine + id + QStringLiteral("/messages")).doc(), std::move(doc));
        lot->merge(db->doc(racine + id), Map{{QStringLiteral("lastMessagePreview"), Value(QStringLiteral("Vous : ") + message)},
                                             {QStringLiteral("lastMessageTime"), Value::serverTimestamp()},
                                             {QStringLiteral("lastFromMe"), Value(true)}});
        ecritures += 2;
        if (ecritures >= kEcrituresParLot || i == conversationIds.size() - 1) {
            auto commit = validerLot(std::move(*lot));
            lot.reset();
            co_await std::move(commit);
            if (surLot)
                surLot(ecritures);
            ecritures = 0;
        }
    }
}

} // namespace kovra
