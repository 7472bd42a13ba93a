// Writing to a product's buyers on a real embedded backend: the two server
// functions' data and answers, and the WhatsApp messages queued straight
// into the conversations, 400 writes per batch at most.
#include "data/product_campaign_repository.h"
#include "data_fixture.h"
#include "models/map_fields.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovra::test {

namespace {

class ProductCampaignRepositoryTest : public EmbeddedDataTest
{
protected:
    void fonction(const QString &nom, QJsonValue reponse)
    {
        backend_->functions().registerFunction(
            nom, [this, reponse](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                recus.append(data.toObject());
                co_return reponse;
            });
    }
    QVariantMap serveur(const QString &chemin)
    {
        auto d = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(chemin).take()));
        return d ? backend::mapToVariant(d->fields) : QVariantMap();
    }
    QList<QVariantMap> messages(const QString &conversation)
    {
        backend::QuerySpec q;
        q.collection = backend::ResourcePath::parse(QStringLiteral("tenants/t1/conversations/%1/messages").arg(conversation)).take();
        auto docs = await(backend_->documentServer().adminQuery(q));
        QList<QVariantMap> out;
        for (const backend::Document &d : docs)
            out.append(backend::mapToVariant(d.fields));
        return out;
    }
    QList<QJsonObject> recus;
};

WhatsAppTemplate modele(const QString &corps)
{
    return WhatsAppTemplate::fromMap({{"name", "suivi_achat"},
                                      {"status", "APPROVED"},
                                      {"language", ""},
                                      {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", corps}}}}});
}

TEST_F(ProductCampaignRepositoryTest, BuyersAreAskedWithTheirFiltersAndReadAsGiven)
{
    fonction(QStringLiteral("productBuyers"),
             QJsonObject{{"buyers", QJsonArray{QJsonObject{{"conversationId", "243810000001"}, {"name", "Rose"},
                                                           {"phone", "+243 810 000 001"}, {"qte", 2.5}},
                                               "pas une fiche", QJsonObject{{"conversationId", "243810000002"}}}},
                         {"truncated", true}});
    ProductCampaignRepository depot;
    const ProductBuyersResult r = await(depot.buyers(7, QStringLiteral("p1"), true, QStringLiteral("t1")));
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0], (QJsonObject{{"tenantId", "t1"}, {"productId", "p1"}, {"days", 7}, {"sinceMode", true}}));
    ASSERT_EQ(r.buyers.size(), 2);
    EXPECT_EQ(r.buyers[0].name, QStringLiteral("Rose"));
    EXPECT_DOUBLE_EQ(r.buyers[0].qte, 2.5);
    EXPECT_TRUE(r.buyers[1].email.isEmpty());
    EXPECT_DOUBLE_EQ(r.buyers[1].qte, 0);
    EXPECT_TRUE(r.truncated);

    fonction(QStringLiteral("productBuyers"), QJsonObject{{"truncated", "true"}});
    const ProductBuyersResult vide = await(depot.buyers(0, QStringLiteral("p1"), false, QStringLiteral("t1")));
    EXPECT_TRUE(vide.buyers.isEmpty());
    EXPECT_FALSE(vide.truncated) << "only the boolean true";

    fonction(QStringLiteral("productBuyers"), QJsonObject{{"buyers", "Rose"}});
    EXPECT_THROW(await(depot.buyers(7, QStringLiteral("p1"), false, QStringLiteral("t1"))), RecordTypeError);
    fonction(QStringLiteral("productBuyers"), QJsonObject{{"buyers", QJsonArray{QJsonObject{{"qte", "2"}}}}});
    EXPECT_THROW(await(depot.buyers(7, QStringLiteral("p1"), false, QStringLiteral("t1"))), RecordTypeError);
}

TEST_F(ProductCampaignRepositoryTest, EmailsGiveTheirCountsAndRefusalsTheirWords)
{
    ProductCampaignRepository depot;
    try {
        await(depot.sendEmail({"a"}, QString(), QStringLiteral("t1"), QStringLiteral("Bonjour")));
        FAIL() << "not served here";
    } catch (const ProductCampaignException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("sendProductCampaignEmail"))) << e.message().toStdString();
    }
    fonction(QStringLiteral("sendProductCampaignEmail"), QJsonObject{{"sent", 3}});
    const ResultatEmails r = await(depot.sendEmail({"a", "b", "c", "d"}, QString(), QStringLiteral("t1"), QStringLiteral("Bonjour")));
    EXPECT_EQ(r.sent, 3);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(recus.last(), (QJsonObject{{"tenantId", "t1"}, {"subject", ""}, {"text", "Bonjour"},
                                         {"conversationIds", QJsonArray{"a", "b", "c", "d"}}}));
}

TEST_F(ProductCampaignRepositoryTest, WhatsappMessagesGoInBatchesOfFourHundredWrites)
{
    QStringList cibles;
    for (int i = 0; i < 450; ++i)
        cibles.append(QStringLiteral("2438100%1").arg(i, 5, 10, QLatin1Char('0')));
    QList<int> lots;
    await(ProductCampaignRepository::queueWhatsapp(QStringLiteral("t1"), cibles, QStringLiteral("Bonjour, tout va bien ?"),
                                                   QStringLiteral("Awa"), std::nullopt, [&](int n) { lots.append(n); }));
    EXPECT_EQ(lots, (QList<int>{400, 400, 100}));
    ASSERT_TRUE(waitUntil([&] { return !serveur(QStringLiteral("tenants/t1/conversations/") + cibles.last()).isEmpty(); }));
    const QVariantMap conv = serveur(QStringLiteral("tenants/t1/conversations/") + cibles.last());
    EXPECT_EQ(conv.value("lastMessagePreview").toString(), QStringLiteral("Vous : Bonjour, tout va bien ?"));
    EXPECT_TRUE(conv.value("lastFromMe").toBool());
    const QList<QVariantMap> m = messages(cibles.first());
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].value("type").toString(), QStringLiteral("text"));
    EXPECT_EQ(m[0].value("status").toString(), QStringLiteral("pending"));
    EXPECT_EQ(m[0].value("direction").toString(), QStringLiteral("outgoing"));
    EXPECT_EQ(m[0].value("agentName").toString(), QStringLiteral("Awa"));
    EXPECT_EQ(m[0].value("conversationId").toString(), cibles.first());
    EXPECT_TRUE(m[0].value("timestamp").isValid());
}

TEST_F(ProductCampaignRepositoryTest, TemplateMessagesFillTheirOneVariableOnOneLine)
{
    const QString texte = QStringLiteral("Bonjour,\n  votre   imprimante\tva bien ?");
    QVariantMap d = ProductCampaignRepository::messageDocument("c1", texte, "Awa", modele("Bonjour {{1}}"));
    EXPECT_EQ(d.value("type").toString(), QStringLiteral("template"));
    EXPECT_EQ(d.value("templateName").toString(), QStringLiteral("suivi_achat"));
    EXPECT_EQ(d.value("templateLang").toString(), QStringLiteral("fr")) << "an empty language";
    EXPECT_EQ(d.value("text").toString(), texte) << "as typed";
    const QVariantMap corps = d.value("templateComponents").toList().value(0).toMap();
    EXPECT_EQ(corps.value("type").toString(), QStringLiteral("body"));
    EXPECT_EQ(corps.value("parameters").toList().value(0).toMap().value("text").toString(),
              QStringLiteral("Bonjour, votre imprimante va bien ?"));

    d = ProductCampaignRepository::messageDocument("c1", texte, "Awa", modele("Bonjour, merci !"));
    EXPECT_FALSE(d.contains("templateComponents")) << "no variable";
    EXPECT_EQ(d.value("text").toString(), texte);
    d = ProductCampaignRepository::messageDocument("c1", texte, "Awa", modele("{{1}} et {{2}}"));
    EXPECT_FALSE(d.contains("templateComponents"));
}

} // namespace

} // namespace kovra::test
