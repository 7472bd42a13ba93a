// The product campaign against "productBuyers" and
// "sendProductCampaignEmail" answering as the server does: the checks
// before a search, the message written for the user, the ticked buyers, and
// the three ways of writing to them.
#include "campaigns_fixture.h"
#include "ui/campaigns/product_campaign_screen.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kovra::test {

namespace {

WhatsAppTemplate modele(const QString &nom, const QString &corps, bool document = false)
{
    QVariantList composants{QVariantMap{{"type", "BODY"}, {"text", corps}}};
    if (document)
        composants.append(QVariantMap{{"type", "header"}, {"format", "document"}});
    return WhatsAppTemplate::fromMap({{"name", nom}, {"status", "APPROVED"}, {"language", "fr"}, {"components", composants}});
}

TEST(ProductCampaignRules, WordsOfTheScreen)
{
    EXPECT_EQ(ProductCampaignScreen::messageParDefaut("Imprimante T80", 1, false),
              QStringLiteral("Bonjour, il y a 1 jour vous avez acheté Imprimante T80. Comment se passe son utilisation ? "
                             "Nous restons à votre écoute."));
    EXPECT_EQ(ProductCampaignScreen::messageParDefaut("Imprimante T80", 7, false),
              QStringLiteral("Bonjour, il y a 7 jours vous avez acheté Imprimante T80. Comment se passe son utilisation ? "
                             "Nous restons à votre écoute."));
    EXPECT_EQ(ProductCampaignScreen::messageParDefaut("Imprimante T80", 7, true),
              QStringLiteral("Bonjour, merci pour votre achat de Imprimante T80. Comment se passe son utilisation ? Nous "
                             "restons à votre écoute."));
    EXPECT_EQ(ProductCampaignScreen::quantite(3), QStringLiteral("3"));
    EXPECT_EQ(ProductCampaignScreen::quantite(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(ProductCampaignScreen::ligneModele(modele("a", "Merci !")), QStringLiteral("fr · sans variable — part tel quel"));
    EXPECT_EQ(ProductCampaignScreen::ligneModele(modele("b", "Bonjour {{1}}", true)),
              QStringLiteral("fr · votre message remplit {{1}} · en-tête document"));
    EXPECT_EQ(ProductCampaignScreen::ligneModele(modele("c", "{{1}} {{2}}")),
              QStringLiteral("fr · 2 variables — non pris en charge ici"));

    QList<CatalogItem> produits;
    for (int i = 0; i < 40; ++i) {
        CatalogItem p;
        p.id = QString::number(i);
        p.name = i == 39 ? QStringLiteral("Rouleau thermique") : QStringLiteral("Article %1").arg(i);
        produits.append(p);
    }
    EXPECT_EQ(ProductCampaignScreen::suggestions(produits, QString()).size(), 30);
    const QList<CatalogItem> rouleau = ProductCampaignScreen::suggestions(produits, QStringLiteral("  ROULEAU "));
    ASSERT_EQ(rouleau.size(), 1);
    EXPECT_EQ(rouleau[0].id, QStringLiteral("39"));
}

class ProduitTest : public CampagnesTest
{
protected:
    void SetUp() override
    {
        CampagnesTest::SetUp();
        ecrire("/catalog/p1", {{"name", "Imprimante T80"}, {"active", true}, {"nature", "produit"}});
        fonction(QStringLiteral("productBuyers"), [](const QJsonObject &, int) -> QJsonValue {
            return QJsonObject{{"buyers", QJsonArray{QJsonObject{{"conversationId", "243810000001"}, {"name", "Rose"},
                                                                 {"phone", "+243810000001"}, {"email", "rose@exemple.cd"},
                                                                 {"qte", 2}},
                                                     QJsonObject{{"conversationId", "243810000002"}, {"name", "Jean"},
                                                                 {"phone", "+243810000002"}, {"qte", 2.5}}}},
                               {"truncated", true}};
        });
    }
    ProductCampaignScreen *ouvrir(ProductCampaignScreen::Options o = {})
    {
        auto *e = pousser(new ProductCampaignScreen(o));
        EXPECT_TRUE(waitUntil([&] { return !e->produits().isEmpty(); }));
        return e;
    }
    QList<QVariantMap> messagesDe(const QString &conversation)
    {
        backend::QuerySpec q;
        q.collection = backend::ResourcePath::parse(QStringLiteral("tenants/%1/conversations/%2/messages").arg(tenantId_, conversation)).take();
        QList<QVariantMap> out;
        for (const backend::Document &d : await(backend_->documentServer().adminQuery(q)))
            out.append(backend::mapToVariant(d.fields));
        return out;
    }
};

TEST_F(ProduitTest, ASearchNeedsAProductAndAValidNumberOfDays)
{
    ProductCampaignScreen *e = ouvrir();
    QTest::mouseClick(e->boutonChercher(), Qt::LeftButton);
    EXPECT_TRUE(ditMessage(QStringLiteral("Choisissez le produit ou le service.")));
    e->choisirProduit(e->produits().first());
    for (const char *jours : {"abc", "-1", ""}) {
        messages.clear();
        e->champJours()->setText(QString::fromUtf8(jours));
        e->chercher();
        EXPECT_TRUE(ditMessage(QStringLiteral("Nombre de jours invalide."))) << jours;
    }
    EXPECT_TRUE(appels["productBuyers"].isEmpty());
    e->champJours()->setText(QStringLiteral("0"));
    e->chercher();
    ASSERT_TRUE(waitUntil([&] { return e->cherche(); }));
    EXPECT_EQ(appels["productBuyers"][0].value("days").toInt(), 0) << "0 is accepted";
}

TEST_F(ProduitTest, FoundBuyersAreTickedAndWrittenTo)
{
    ProductCampaignScreen *e = ouvrir();
    e->choisirProduit(e->produits().first());
    QTest::mouseClick(e->boutonChercher(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return e->cherche() && !e->occupe(); }));
    EXPECT_EQ(appels["productBuyers"][0], (QJsonObject{{"tenantId", tenantId_}, {"productId", "p1"}, {"days", 7}, {"sinceMode", false}}));
    EXPECT_EQ(e->resume()->text(), QStringLiteral("2 client(s) trouvé(s) · 2 sélectionné(s)"));
    EXPECT_EQ(e->boutonToutCocher()->text(), QStringLiteral("Tout décocher"));
    EXPECT_TRUE(e->avertissement()->isVisibleTo(e));
    EXPECT_EQ(e->champSujet()->text(), QStringLiteral("Votre Imprimante T80"));
    EXPECT_EQ(e->champMessage()->toPlainText(), ProductCampaignScreen::messageParDefaut("Imprimante T80", 7, false));
    const QString jean = e->listeAcheteurs()->model()->index(1, 0).data().toString();
    EXPECT_EQ(jean, QStringLiteral("Jean\n+243810000002 · sans e-mail · 2.5 acheté(s)"));

    // Unticking everyone disables the three ways; "Tout cocher" brings them back.
    QTest::mouseClick(e->boutonToutCocher(), Qt::LeftButton);
    EXPECT_TRUE(e->selection().isEmpty());
    EXPECT_FALSE(e->actionTexte()->isEnabled());
    EXPECT_FALSE(e->actionEmail()->isEnabled());
    EXPECT_EQ(e->boutonToutCocher()->text(), QStringLiteral("Tout cocher"));
    QTest::mouseClick(e->boutonToutCocher(), Qt::LeftButton);
    e->cocher(QStringLiteral("243810000002"), false);
    EXPECT_EQ(e->resume()->text(), QStringLiteral("2 client(s) trouvé(s) · 1 sélectionné(s)"));

    // A free WhatsApp text for the ticked buyer only.
    e->champMessage()->setPlainText(QStringLiteral("Bonjour Rose, tout va bien ?"));
    QTest::mouseClick(e->actionTexte(), Qt::LeftButton);
    EXPECT_TRUE(e->occupe()) << "busy while the messages are written";
    QTest::mouseClick(e->actionTexte(), Qt::LeftButton);
    EXPECT_TRUE(ditMessage(QStringLiteral("WhatsApp : 1 message(s) mis en file. Chaque conversation montre son statut d'envoi.")));
    ASSERT_TRUE(waitUntil([&] { return messagesDe(QStringLiteral("243810000001")).size() == 1; }));
    EXPECT_EQ(messagesDe(QStringLiteral("243810000001"))[0].value("text").toString(), QStringLiteral("Bonjour Rose, tout va bien ?"));
    EXPECT_EQ(messagesDe(QStringLiteral("243810000001"))[0].value("agentName").toString(), c().user()->displayName());
    EXPECT_TRUE(messagesDe(QStringLiteral("243810000002")).isEmpty());

    // By e-mail: the server's counts as they come.
    fonction(QStringLiteral("sendProductCampaignEmail"),
             [](const QJsonObject &, int) -> QJsonValue { return QJsonObject{{"sent", 0}, {"skipped", 1}}; });
    QTest::mouseClick(e->actionEmail(), Qt::LeftButton);
    EXPECT_TRUE(ditMessage(QStringLiteral("E-mails : 0 envoyé(s), 1 sans adresse ou en échec.")));
    EXPECT_EQ(appels["sendProductCampaignEmail"][0].value("conversationIds"), QJsonArray{"243810000001"});
}

TEST_F(ProduitTest, ATemplateIsChosenAmongTheApprovedOnes)
{
    QList<QStringList> proposes;
    ProductCampaignScreen::Options o;
    o.modeles = []() -> QCoro::Task<QList<WhatsAppTemplate>> {
        QList<WhatsAppTemplate> l{modele("z_suivi", "Bonjour {{1}}"), modele("a_deux", "{{1}} {{2}}")};
        l.append(WhatsAppTemplate::fromMap({{"name", "b_attente"}, {"status", "PENDING"}}));
        co_return l;
    };
    o.choisirModele = [&proposes](QPointer<QWidget>, QList<WhatsAppTemplate> l) -> QCoro::Task<std::optional<WhatsAppTemplate>> {
        QStringList noms;
        for (const WhatsAppTemplate &m : l)
            noms.append(m.name);
        proposes.append(noms);
        co_return l.last();
    };
    ProductCampaignScreen *e = ouvrir(o);
    e->choisirProduit(e->produits().first());
    e->chercher();
    ASSERT_TRUE(waitUntil([&] { return e->cherche() && !e->occupe(); }));
    e->champMessage()->setPlainText(QStringLiteral("Votre\nimprimante"));
    QTest::mouseClick(e->actionModele(), Qt::LeftButton);
    EXPECT_TRUE(ditMessage(QStringLiteral("WhatsApp : 2 message(s) mis en file. Chaque conversation montre son statut d'envoi.")));
    ASSERT_EQ(proposes.size(), 1);
    EXPECT_EQ(proposes[0], (QStringList{"a_deux", "z_suivi"})) << "approved only, by name";
    ASSERT_TRUE(waitUntil([&] { return messagesDe(QStringLiteral("243810000002")).size() == 1; }));
    const QVariantMap m = messagesDe(QStringLiteral("243810000002"))[0];
    EXPECT_EQ(m.value("templateName").toString(), QStringLiteral("z_suivi"));
    EXPECT_EQ(m.value("templateComponents").toList().value(0).toMap().value("parameters").toList().value(0).toMap().value("text"),
              QStringLiteral("Votre imprimante"));
}

} // namespace

} // namespace kovra::test
