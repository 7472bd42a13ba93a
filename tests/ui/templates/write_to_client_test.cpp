// Writing to one client and to a list from screens that are not
// conversations: the channels offered by module and coordinate, the
// template list read once per opening, a free message through the outbox, a
// template to the number, an e-mail; the list's duplicates removed, its
// WhatsApp campaign carried batch after batch under its id (a failed batch
// is said, never counted as sent, and the next press continues it), and the
// e-mail campaign's partial failure in orange.
#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "state/tenant_controller.h"
#include "sync/sync_coordinator.h"
#include "ui/common/write_to_client_sheet.h"
#include "ui/templates/envoi_commun.h"
#include "ui/templates/templates_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

TEST(WriteTargetRules, LabelsAndDuplicates)
{
    EXPECT_EQ((WriteTarget{" Ets Awa ", "243810000001", "", ""}).label(), "Ets Awa");
    EXPECT_EQ((WriteTarget{"", "243810000001", " awa@k.cd ", ""}).label(), "awa@k.cd");
    EXPECT_EQ((WriteTarget{"  ", " 243810000001 ", "pas une adresse", ""}).label(), "+243810000001");
    EXPECT_FALSE((WriteTarget{"", " ", "x", ""}).canWrite());

    const QList<WriteTarget> liste{{"A", "243810000001", " Awa@K.cd ", ""},
                                   {"B", " 243810000001", "sans arobase", ""},
                                   {"C", "", "", ""},
                                   {"D", "243 810000001", "awa@k.cd", ""},
                                   {"E", "243810000002", "paul@k.cd", ""}};
    EXPECT_EQ(WriteToClient::numeros(liste), (QStringList{"243810000001", "243 810000001", "243810000002"}));
    const QList<QPair<QString, QString>> adresses{{"awa@k.cd", "D"}, {"paul@k.cd", "E"}};
    EXPECT_EQ(WriteToClient::adresses(liste), adresses);
}

class WriteToClientTest : public TemplatesFixture
{
protected:
    void SetUp() override
    {
        TemplatesFixture::SetUp();
        connecter();
        fonction(TemplateRepository::kListTemplates,
                 QJsonObject{{"templates", QJsonArray{modele("suivi", "APPROVED", "Bonjour {{1}}, {{2}}"),
                                                      modele("brouillon", "PENDING", "x"),
                                                      modele("merci", "approved", "Merci")}}});
    }
    void TearDown() override
    {
        ContexteSession::instance().setTenant(nullptr);
        if (tenant_)
            tenant_->dispose();
        tenant_.reset();
        TemplatesFixture::TearDown();
    }

    void modules(bool whatsapp, bool email)
    {
        serverSet("tenants/t1", {{"modules", backend::Value(backend::Map{{"whatsapp", backend::Value(whatsapp)},
                                                                          {"email", backend::Value(email)}})}});
        tenant_ = std::make_unique<TenantController>();
        tenant_->load(kT1);
        ASSERT_TRUE(waitUntil([this] { return tenant_->tenant().has_value(); }));
        ContexteSession::instance().setTenant(tenant_.get());
    }

    template <typename T>
    T *ouvrir(std::function<QCoro::Task<void>()> ouverture)
    {
        async::fireAndForget(ouverture(), "TEST");
        T *s = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            s = ecran()->window()->findChild<T *>();
            return s != nullptr;
        }));
        return s;
    }

    WriteSheet *ecrire(WriteTarget cible)
    {
        auto *s = ouvrir<WriteSheet>([this, cible] { return WriteToClient::show(ecran(), cible); });
        return s;
    }

    std::unique_ptr<TenantController> tenant_;
};

TEST_F(WriteToClientTest, WithoutAConversationOnlyATemplateCanLeave)
{
    fonction(TemplateRepository::kBroadcastTemplate, QJsonObject{{"queued", 1}, {"remaining", 0}});
    WriteSheet *s = ecrire({"Ets Awa", "243810000001", "", ""});
    ASSERT_TRUE(waitUntil([s] { return s->approuves().size() == 2; }));
    EXPECT_FALSE(s->segments()->isVisible()) << "no workspace record: WhatsApp only";
    EXPECT_EQ(s->indication()->text(), "Aucune discussion ouverte avec ce numéro : seul un modèle peut partir.");
    EXPECT_EQ(s->listeModeles()->combo()->count(), 2) << "no free message entry";
    EXPECT_FALSE(s->message()->isVisible());
    EXPECT_FALSE(s->bouton()->isEnabled());

    s->listeModeles()->combo()->setCurrentIndex(0);
    Q_EMIT s->listeModeles()->change(s->listeModeles()->choix());
    ASSERT_EQ(s->variables().size(), 2);
    EXPECT_TRUE(s->bouton()->isEnabled()) << "variables may stay empty";
    s->variables().at(0)->setText(QStringLiteral(" Awa "));
    s->bouton()->click();
    EXPECT_TRUE(ditMessage("Message envoyé à Ets Awa ✅"));
    const QVariantMap d = recus.value(TemplateRepository::kBroadcastTemplate).value(0);
    EXPECT_EQ(d.value("phones").toStringList(), QStringList{"243810000001"});
    EXPECT_EQ(d.value("params").toStringList(), (QStringList{"Awa", ""}));
    EXPECT_EQ(d.value("renderedBody"), "Bonjour Awa, ");
    EXPECT_EQ(d.value("batchSize").toInt(), 300);
    EXPECT_FALSE(d.contains("campaignId"));
}

TEST_F(WriteToClientTest, AnotherTemplateReplacesTheVariableFieldsWithTheirLabels)
{
    WriteSheet *s = ecrire({"Ets Awa", "243810000001", "", ""});
    ASSERT_TRUE(waitUntil([s] { return s->approuves().size() == 2; }));
    const auto libelles = [s] {
        QStringList out;
        for (const QLabel *l : s->findChildren<QLabel *>(QStringLiteral("labelChamp")))
            if (l->text().startsWith(QStringLiteral("Variable")))
                out.append(l->text());
        return out;
    };
    s->choisirModele(0);
    EXPECT_EQ(libelles(), (QStringList{"Variable {{1}}", "Variable {{2}}"}));
    s->variables().at(0)->setText(QStringLiteral("Awa"));
    s->choisirModele(1);
    EXPECT_TRUE(s->variables().isEmpty());
    EXPECT_TRUE(libelles().isEmpty()) << "no label nor empty box left from the previous template";
    s->choisirModele(0);
    ASSERT_EQ(s->variables().size(), 2);
    EXPECT_TRUE(s->variables().at(0)->text().isEmpty()) << "new fields start empty";
    s->choisirModele(std::nullopt);
    EXPECT_TRUE(libelles().isEmpty());
}

TEST_F(WriteToClientTest, AFailedSendStaysWithEverythingTyped)
{
    fonction(TemplateRepository::kBroadcastTemplate, QJsonObject{{"_echec", "Numéro refusé par Meta."}});
    WriteSheet *s = ecrire({"Ets Awa", "243810000001", "", ""});
    ASSERT_TRUE(waitUntil([s] { return s->approuves().size() == 2; }));
    s->listeModeles()->combo()->setCurrentIndex(1);
    Q_EMIT s->listeModeles()->change(s->listeModeles()->choix());
    async::fireAndForget(s->envoyer(), "TEST");
    async::fireAndForget(s->envoyer(), "TEST");
    ASSERT_TRUE(waitUntil([s] { return s->erreur()->isVisible(); }));
    EXPECT_EQ(s->erreur()->text(), "Numéro refusé par Meta.");
    EXPECT_EQ(recus.value(TemplateRepository::kBroadcastTemplate).size(), 1) << "one send for two presses";
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(s->bouton()->isEnabled());
    EXPECT_EQ(s->listeModeles()->choix(), "merci");
}

TEST_F(WriteToClientTest, AFreeMessageGoesThroughTheOutbox)
{
    demarrer();
    WriteSheet *s = ecrire({"Ets Awa", "243810000001", "", "243810000001"});
    ASSERT_TRUE(waitUntil([s] { return !s->chargement() && s->chargements() == 1; }));
    EXPECT_EQ(s->listeModeles()->combo()->itemText(0), "Message libre");
    EXPECT_EQ(s->indication()->text(), "Obligatoire hors de la fenêtre de 24 h.");
    EXPECT_FALSE(s->bouton()->isEnabled());
    s->message()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(s->bouton()->isEnabled()) << "spaces only";
    s->message()->setPlainText(QStringLiteral(" Votre commande est prête. "));
    ASSERT_TRUE(s->bouton()->isEnabled());
    s->bouton()->click();
    EXPECT_TRUE(ditMessage("Message envoyé à Ets Awa ✅"));
    const QList<db::OutboxRow> file = await(SyncCoordinator::instance().db().outboxDao().nextPending(kT1));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(file.first().conversationId, "243810000001");
    EXPECT_TRUE(file.first().payloadJson.contains("Votre commande est prête."));
    EXPECT_TRUE(recus.value(TemplateRepository::kBroadcastTemplate).isEmpty());
}

TEST_F(WriteToClientTest, ChannelsFollowTheModulesAndTheCoordinates)
{
    modules(false, true);
    WriteSheet *s = ecrire({"Ets Awa", "243810000001", "awa@k.cd", ""});
    EXPECT_EQ(s->canal(), "email");
    EXPECT_FALSE(s->segments()->isVisible());
    EXPECT_FALSE(s->bouton()->isEnabled());
    s->objet()->setText(QStringLiteral("   "));
    s->message()->setPlainText(QStringLiteral("Bonjour"));
    EXPECT_FALSE(s->bouton()->isEnabled()) << "a subject of spaces";
    fonction(QStringLiteral("sendEmailMessage"), QJsonObject{});
    s->objet()->setText(QStringLiteral(" Facture "));
    s->bouton()->click();
    EXPECT_TRUE(ditMessage("Message envoyé à Ets Awa ✅"));
    EXPECT_EQ(recus.value("sendEmailMessage").value(0),
              (QVariantMap{{"to", "awa@k.cd"}, {"subject", "Facture"}, {"body", "Bonjour"}, {"contactName", "Ets Awa"}}));
    EXPECT_EQ(recus.value(TemplateRepository::kListTemplates).size(), 0) << "no WhatsApp, no template list";
}

TEST_F(WriteToClientTest, NoChannelAndNowhereToWrite)
{
    modules(true, false);
    WriteSheet *sansCanal = ecrire({"Ets Awa", "", "awa@k.cd", ""});
    EXPECT_TRUE(sansCanal->refus()->isVisible());
    EXPECT_EQ(sansCanal->refus()->text(),
              "Aucun canal ouvert pour ce client. Activez WhatsApp ou l'e-mail dans les Réglages.");
    QPointer<WriteSheet> premiere(sansCanal);
    // Closed from the test's own level, outside any event loop: the wait
    // carries out the sheet's deferred deletion.
    EXPECT_TRUE(KovraSheet::fermerDepuis(sansCanal));
    ASSERT_TRUE(waitUntilDeleted(QPointer<QObject>(premiere.data())));
    WriteSheet *nulle = ecrire({"", "", "pas-une-adresse", ""});
    EXPECT_EQ(nulle->refus()->text(), "Ce client n'a ni numéro WhatsApp ni adresse e-mail sur sa fiche : il n'y a nulle "
                                      "part où écrire.");
}

TEST_F(WriteToClientTest, BothChannelsShareTheMessageAndTheListIsAskedOnce)
{
    modules(true, true);
    fonction(TemplateRepository::kListTemplates, QJsonObject{{"templates", QJsonArray{modele("x", "PENDING", "x")}}});
    WriteSheet *s = ecrire({"Ets Awa", "243810000001", "awa@k.cd", "243810000001"});
    ASSERT_TRUE(waitUntil([s] { return s->chargements() == 1 && !s->chargement(); }));
    EXPECT_TRUE(s->segments()->isVisible());
    s->message()->setPlainText(QStringLiteral("Bonjour"));
    s->choisirCanal(QStringLiteral("email"));
    s->choisirCanal(QStringLiteral("wa"));
    pumpEvents(50);
    EXPECT_EQ(s->message()->toPlainText(), "Bonjour");
    EXPECT_EQ(s->chargements(), 1);
    EXPECT_EQ(recus.value(TemplateRepository::kListTemplates).size(), 1);
}

// ------------------------------------------------------------ A list

TEST_F(WriteToClientTest, ACampaignToALongListGoesOnBatchAfterBatchAndResumesAfterAFailure)
{
    QList<WriteTarget> liste;
    for (int i = 0; i < 700; ++i)
        liste.append({QStringLiteral("Client %1").arg(i), QStringLiteral("2438100%1").arg(i, 5, 10, QLatin1Char('0')), {}, {}});
    liste.append(liste.first()); // a duplicate
    int reste = 700;
    int appels = 0;
    fonction(TemplateRepository::kBroadcastTemplate, [&](const QVariantMap &d) {
        if (++appels == 2)
            return QJsonObject{{"_echec", "Quota de Meta atteint."}};
        const int n = std::min(d.value("batchSize").toInt(), reste);
        reste -= n;
        return QJsonObject{{"campaignId", "camp-9"}, {"queued", n}, {"remaining", reste}};
    });
    auto *s = ouvrir<CampaignSheet>([this, liste] { return WriteToClient::campaign(ecran(), "Ventes de mai", liste); });
    ASSERT_TRUE(waitUntil([s] { return s->listeModeles()->options().size() == 2; }));
    EXPECT_EQ(s->compte()->text(), "700 destinataire(s) — doublons retirés.");
    EXPECT_FALSE(s->bouton()->isEnabled()) << "no template chosen";
    s->listeModeles()->combo()->setCurrentIndex(0);
    Q_EMIT s->listeModeles()->change(s->listeModeles()->choix());
    EXPECT_EQ(s->corps()->text(), "Bonjour {{1}}, {{2}}");
    s->bouton()->click();
    ASSERT_TRUE(waitUntil([s] { return s->erreur()->isVisible(); }));
    EXPECT_EQ(s->erreur()->text(), "300 contact(s) ont déjà reçu le modèle ; l'envoi s'est arrêté : Quota de Meta "
                                   "atteint. Appuyez de nouveau pour envoyer la suite.");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(s->campagne(), "camp-9");

    s->bouton()->click();
    EXPECT_TRUE(ditMessage("Modèle envoyé à 700 contact(s)."));
    const QList<QVariantMap> lots = recus.value(TemplateRepository::kBroadcastTemplate);
    ASSERT_EQ(lots.size(), 4);
    EXPECT_FALSE(lots.at(0).contains("campaignId"));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(lots.at(i).value("campaignId"), "camp-9") << i;
    EXPECT_EQ(lots.at(0).value("phones").toStringList().size(), 700);
    EXPECT_EQ(lots.at(0).value("renderedBody"), "Bonjour {{1}}, {{2}}");
    EXPECT_FALSE(lots.at(0).contains("params"));
    EXPECT_EQ(reste, 0);
}

TEST_F(WriteToClientTest, AnEmailCampaignWithFailuresIsToldInOrange)
{
    modules(true, true);
    fonction(QStringLiteral("sendEmailCampaign"), QJsonObject{{"sent", 10}, {"failed", 2.0}});
    const QList<WriteTarget> liste{{"Awa", "", " Awa@K.cd", ""}, {"Awa bis", "", "awa@k.cd ", ""}, {"Paul", "", "x", ""}};
    auto *s = ouvrir<CampaignSheet>([this, liste] { return WriteToClient::campaign(ecran(), "Abonnés", liste); });
    s->choisirCanal(QStringLiteral("email"));
    EXPECT_EQ(s->compte()->text(), "1 destinataire(s) — doublons retirés.");
    s->objet()->setText(QStringLiteral("Nouveautés"));
    s->message()->setPlainText(QStringLiteral("Bonjour {nom}"));
    s->bouton()->click();
    EXPECT_TRUE(ditMessage("Campagne envoyée à 10 destinataire(s). 2 échec(s)."));
    const QVariantMap d = recus.value("sendEmailCampaign").value(0);
    EXPECT_EQ(d.value("audienceLabel"), "Abonnés");
    EXPECT_EQ(d.value("body"), "Bonjour {nom}");
    EXPECT_EQ(d.value("recipients").toList(), (QVariantList{QVariantMap{{"email", "awa@k.cd"}, {"name", "Awa bis"}}}));
}

TEST_F(WriteToClientTest, ACampaignWithoutAnyOpenChannel)
{
    modules(false, false);
    auto *s = ouvrir<CampaignSheet>([this] { return WriteToClient::campaign(ecran(), "Liste", {}); });
    EXPECT_TRUE(s->refus()->isVisible());
    EXPECT_TRUE(recus.value(TemplateRepository::kListTemplates).isEmpty());
}

} // namespace
