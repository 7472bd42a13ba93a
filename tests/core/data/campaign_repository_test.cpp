// The campaigns repository on a real embedded backend: the live history of
// the 50 newest campaigns (written by the server only), a document that
// cannot be read, the detail and the insights switch through the functions
// host, each failure in the words the screens show.
#include "data/campaign_repository.h"
#include "data/courrier_repositories.h"
#include "data_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovra::test {

namespace {

class CampaignRepositoryTest : public EmbeddedDataTest
{
protected:
    void campagne(const QString &id, const QVariantMap &champs)
    {
        serverSet(QStringLiteral("tenants/t1/campaigns/") + id, backend::mapFromVariant(champs));
    }
    void fonction(const QString &nom, std::function<QJsonValue(const QJsonObject &)> reponse)
    {
        backend_->functions().registerFunction(
            nom, [this, reponse](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                recus.append(data.toObject());
                co_return reponse(data.toObject());
            });
    }
    QList<QJsonObject> recus;
};

TEST_F(CampaignRepositoryTest, TheHistoryFollowsTheFiftyNewestCampaigns)
{
    QList<backend::WriteOp> ops;
    for (int i = 0; i < 51; ++i)
        ops.append(backend::WriteOp::set(backend::ResourcePath::parse(QStringLiteral("tenants/t1/campaigns/c%1").arg(i)).take(),
                                         backend::mapFromVariant({{"at", 1000 + i}, {"remaining", 10}, {"sent", i}})));
    await(backend_->documentServer().adminCommit(ops));

    CampaignRepository depot(QStringLiteral("t1"));
    QList<Campaign> derniere;
    int listes = 0;
    Subscription s = depot.watchRecent([&](QList<Campaign> l) {
        derniere = std::move(l);
        ++listes;
    });
    ASSERT_TRUE(waitUntil([&] { return derniere.size() == 50; }));
    EXPECT_EQ(derniere.first().id, QStringLiteral("c50"));
    EXPECT_EQ(derniere.last().id, QStringLiteral("c1")) << "the oldest is left out";

    // The server serves the last batch: the list follows without asking.
    campagne(QStringLiteral("c50"), {{"at", 1050}, {"remaining", 0}, {"sent", 50}});
    ASSERT_TRUE(waitUntil([&] { return !derniere.isEmpty() && derniere.first().remaining == 0; }));
}

TEST_F(CampaignRepositoryTest, AnUnreadableDocumentMakesThatSnapshotAnError)
{
    campagne(QStringLiteral("ok"), {{"at", 2000}, {"sent", 3}});
    CampaignRepository depot(QStringLiteral("t1"));
    QList<Campaign> derniere;
    QStringList erreurs;
    Subscription s = depot.watchRecent([&](QList<Campaign> l) { derniere = std::move(l); },
                                       [&](const QString &e) { erreurs.append(e); });
    ASSERT_TRUE(waitUntil([&] { return derniere.size() == 1; }));
    campagne(QStringLiteral("mauvaise"), {{"at", 3000}, {"recipients", "douze"}});
    ASSERT_TRUE(waitUntil([&] { return !erreurs.isEmpty(); }));
    EXPECT_TRUE(erreurs.last().contains(QStringLiteral("recipients"))) << erreurs.last().toStdString();
    EXPECT_EQ(derniere.size(), 1) << "no list in place of the error";
    campagne(QStringLiteral("mauvaise"), {{"at", 3000}, {"recipients", 12}});
    ASSERT_TRUE(waitUntil([&] { return derniere.size() == 2; }));
    EXPECT_EQ(derniere.first().recipients, 12);
}

TEST_F(CampaignRepositoryTest, NoDeviceWritesACampaign)
{
    bool refuse = false;
    try {
        await(db().doc(QStringLiteral("tenants/t1/campaigns/fausse")).set(backend::mapFromVariant({{"sent", 1000}})));
    } catch (const backend::BackendException &e) {
        refuse = e.code() == QLatin1String("permission-denied");
    }
    EXPECT_TRUE(refuse);
    const auto stocke = await(backend_->documentServer().adminGet(
        backend::ResourcePath::parse(QStringLiteral("tenants/t1/campaigns/fausse")).take()));
    EXPECT_FALSE(stocke.has_value());
}

TEST_F(CampaignRepositoryTest, TheDetailIsAskedByIdAndItsFailuresAreWorded)
{
    CampaignRepository depot(QStringLiteral("t1"));
    // The embedded host does not serve it: its "unavailable" message, as is.
    try {
        await(depot.detail(QStringLiteral("c1")));
        FAIL() << "unavailable";
    } catch (const CampaignException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("campaignDetail"))) << e.message().toStdString();
    }

    fonction(QStringLiteral("campaignDetail"), [](const QJsonObject &d) -> QJsonValue {
        if (d.value("campaignId").toString() == "illisible")
            return QJsonObject{{"campaign", QJsonObject{{"sent", "beaucoup"}}}};
        return QJsonObject{{"campaign", QJsonObject{{"id", d.value("campaignId")}, {"channel", "whatsapp"}, {"sent", 790}}},
                           {"metaAvailable", true},
                           {"meta", QJsonObject{{"sent", 800}, {"clicked", 4},
                                                {"series", QJsonArray{QJsonObject{{"start", 86400}, {"sent", 800}}}}}}};
    });
    const CampaignDetail d = await(depot.detail(QStringLiteral("c1")));
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0], (QJsonObject{{"campaignId", "c1"}}));
    EXPECT_EQ(d.campaign.id, QStringLiteral("c1"));
    EXPECT_EQ(d.campaign.sent, 790);
    ASSERT_TRUE(d.meta.has_value());
    EXPECT_EQ(d.meta->series.size(), 1);

    try {
        await(depot.detail(QStringLiteral("illisible")));
        FAIL() << "unreadable";
    } catch (const CampaignException &e) {
        EXPECT_EQ(e.message(), CampaignRepository::kDetailIllisible);
    }

    backend_->functions().registerFunction(
        QStringLiteral("campaignDetail"), [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw backend::FunctionError(QStringLiteral("not-found"), QStringLiteral("Campagne introuvable."));
            co_return QJsonValue();
        });
    try {
        await(depot.detail(QStringLiteral("c2")));
        FAIL() << "refused";
    } catch (const CampaignException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Campagne introuvable."));
    }
}

TEST_F(CampaignRepositoryTest, InsightsAreSwitchedOnWithAnEmptyRequest)
{
    CampaignRepository depot(QStringLiteral("t1"));
    fonction(QStringLiteral("enableTemplateInsights"), [](const QJsonObject &) -> QJsonValue { return QJsonObject{}; });
    await(depot.enableInsights());
    ASSERT_EQ(recus.size(), 1);
    EXPECT_TRUE(recus[0].isEmpty());
    backend_->functions().registerFunction(
        QStringLiteral("enableTemplateInsights"),
        [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw backend::FunctionError(QStringLiteral("permission-denied"), QStringLiteral("Réservé à l'administrateur."));
            co_return QJsonValue();
        });
    try {
        await(depot.enableInsights());
        FAIL() << "refused";
    } catch (const CampaignException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Réservé à l'administrateur."));
    }
}

TEST_F(CampaignRepositoryTest, SenderAddressesAreTheDeclaredOnesCleaned)
{
    EmailInboxRepository boite(QStringLiteral("t1"));
    EXPECT_TRUE(await(boite.senderAddresses()).isEmpty()) << "no document";
    serverSet(QStringLiteral("tenants/t1/automations/email"),
              backend::mapFromVariant({{"addresses", QVariantList{" Ventes@Atelier.cd ", "", "  ", 12, "contact@atelier.cd"}}}));
    EXPECT_EQ(await(boite.senderAddresses()), (QStringList{"ventes@atelier.cd", "contact@atelier.cd"}));
    serverSet(QStringLiteral("tenants/t1/automations/email"), backend::mapFromVariant({{"addresses", "ventes@atelier.cd"}}));
    EXPECT_TRUE(await(boite.senderAddresses()).isEmpty()) << "not a list";
}

} // namespace

} // namespace kovra::test
