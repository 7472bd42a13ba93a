// The campaign composer against server functions that answer as the server
// does: one batch per call, the same request repeated with the campaign's
// identifier until nobody remains. Each batch is sent once, a failure
// mid-way is told and retried on the same campaign, an audience changed
// between batches starts a new campaign, and only the newest count shows.
#include "campaigns_fixture.h"
#include "support/horloge_manuelle.h"
#include "ui/campaigns/campaign_composer_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kovra::test {

namespace {

using namespace composer_campagne;

TEST(ComposerRules, BatchSizeAgesAndWording)
{
    const std::pair<const char *, int> lots[] = {{"abc", 300}, {"0", 1}, {"1000", 500}, {" 42 ", 42}, {"", 300}, {"-5", 1}};
    for (const auto &[texte, attendu] : lots)
        EXPECT_EQ(tailleLot(QString::fromUtf8(texte)), attendu) << texte;
    EXPECT_EQ(jours(QStringLiteral(" 15 ")), std::optional<int>(15));
    EXPECT_EQ(jours(QStringLiteral("0")), std::optional<int>(0));
    EXPECT_FALSE(jours(QStringLiteral("-1")).has_value());
    EXPECT_FALSE(jours(QStringLiteral("quinze")).has_value());
    EXPECT_FALSE(jours(QString()).has_value());

    EXPECT_EQ(ligneAudience(820, 12, 8, 3, false, 800),
              QStringLiteral("Total : 820 · dont perdus : 12 · travailleurs exclus : 8 → envoi à 800"));
    EXPECT_EQ(ligneAudience(820, 0, 0, 3, true, 817),
              QStringLiteral("Total : 820 · sans date d'arrivée : 3 (exclus) → envoi à 817"));
    EXPECT_EQ(ligneAudience(0, 0, 0, 0, true, 0), QStringLiteral("Total : 0 → envoi à 0"));

    EXPECT_EQ(libelleBouton(true, true, 500, 300), QStringLiteral("Envoi en cours…"));
    EXPECT_EQ(libelleBouton(false, false, 0, 300), QStringLiteral("Choisissez une audience"));
    EXPECT_EQ(libelleBouton(false, true, 0, 300), QStringLiteral("Lancer la campagne"));
    EXPECT_EQ(libelleBouton(false, true, 500, 300), QStringLiteral("Envoyer les 300 suivants (500 restants)"));
    EXPECT_EQ(libelleBouton(false, true, 200, 300), QStringLiteral("Envoyer les 200 suivants (200 restants)"));
}

class ComposerCampagneTest : public CampagnesTest
{
protected:
    void SetUp() override
    {
        CampagnesTest::SetUp();
        etape("s1", "Nouveau", 1);
        etape("s2", "Démo programmée", 2);
        etape("s3", "Gagné", 3, true);
        fonction(QStringLiteral("countConversations"), [](const QJsonObject &, int) -> QJsonValue {
            return QJsonObject{{"filtered", 820}, {"lost", 12}, {"workers", 8}, {"total", 900}, {"noDate", 0}, {"net", 800}};
        });
        fonction(QStringLiteral("listTemplates"), [](const QJsonObject &, int) -> QJsonValue {
            return QJsonObject{
                {"templates",
                 QJsonArray{QJsonObject{{"name", "relance_demo"}, {"status", "approved"}, {"language", "fr"},
                                        {"components", QJsonArray{QJsonObject{{"type", "BODY"}, {"text", "Bonjour {{1}}"}}}}},
                            QJsonObject{{"name", "en_attente"}, {"status", "PENDING"}, {"language", "fr"}}}}};
        });
    }

    CampaignComposerScreen *ouvrir(EntreesComposer e = {})
    {
        auto *ecran = pousser(new CampaignComposerScreen(e));
        EXPECT_TRUE(waitUntil([&] { return !ecran->chargement(); }));
        return ecran;
    }
    bool libelle(CampaignComposerScreen *e, const QString &texte)
    {
        return waitUntil([&] { return e->boutonPrincipal()->text() == texte && e->boutonPrincipal()->isEnabled(); });
    }
    void appuyer(CampaignComposerScreen *e) { QTest::mouseClick(e->boutonPrincipal(), Qt::LeftButton); }
};

TEST_F(ComposerCampagneTest, AnEmailCampaignIsServedBatchByBatchThenThePageCloses)
{
    canaux(true, false);
    fonction(QStringLiteral("sendEmailCampaign"), [](const QJsonObject &, int n) -> QJsonValue {
        const int envoyes[] = {300, 300, 200};
        const int restants[] = {500, 200, 0};
        QJsonObject r{{"sent", envoyes[n]}, {"remaining", restants[n]}, {"id", "camp1"}};
        if (n == 2)
            r.insert("noEmail", 5);
        return r;
    });
    EntreesComposer entrees;
    entrees.sujet = QStringLiteral("  Votre démo  ");
    entrees.message = QStringLiteral("Bonjour {nom}, votre démonstration vous attend. ");
    CampaignComposerScreen *e = ouvrir(entrees);
    QPointer<CampaignComposerScreen> garde(e);
    EXPECT_EQ(e->canal(), QStringLiteral("email"));
    EXPECT_EQ(e->boutonPrincipal()->text(), QStringLiteral("Choisissez une audience"));
    EXPECT_FALSE(e->boutonPrincipal()->isEnabled());
    EXPECT_FALSE(e->boutonApercu()->isEnabled());
    ASSERT_TRUE(e->puceEtape(QStringLiteral("Démo programmée")));

    QTest::mouseClick(e->puceEtape(QStringLiteral("Démo programmée")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return e->ligneAudience()->isVisibleTo(e)
               && e->ligneAudience()->text() == QStringLiteral("Total : 820 · dont perdus : 12 · travailleurs exclus : 8 → envoi à 800");
    }));
    EXPECT_EQ(appels["countConversations"].last().value("stages"), QJsonArray{"Démo programmée"});
    EXPECT_TRUE(e->boutonApercu()->isEnabled());

    ASSERT_TRUE(libelle(e, QStringLiteral("Lancer la campagne")));
    appuyer(e);
    ASSERT_TRUE(libelle(e, QStringLiteral("Envoyer les 300 suivants (500 restants)")));
    ASSERT_EQ(appels["sendEmailCampaign"].size(), 1);
    EXPECT_EQ(appels["sendEmailCampaign"][0],
              (QJsonObject{{"subject", "Votre démo"}, {"body", "Bonjour {nom}, votre démonstration vous attend."},
                           {"all", false}, {"stages", QJsonArray{"Démo programmée"}}, {"batchSize", 300}}))
        << "no campaign yet, no age window: no tzOffset";
    EXPECT_TRUE(e->ligneProgression()->isVisibleTo(e));
    EXPECT_EQ(e->ligneProgression()->text(), QStringLiteral("300 envoyé(s) — 500 restant(s)"));

    appuyer(e);
    ASSERT_TRUE(libelle(e, QStringLiteral("Envoyer les 200 suivants (200 restants)")));
    EXPECT_EQ(appels["sendEmailCampaign"][1].value("campaignId").toString(), QStringLiteral("camp1"));
    EXPECT_EQ(e->ligneProgression()->text(), QStringLiteral("600 envoyé(s) — 200 restant(s)"));

    appuyer(e);
    EXPECT_TRUE(ditMessage(QStringLiteral("Campagne envoyée à 800 destinataire(s). 5 contact(s) sans adresse e-mail.")));
    EXPECT_TRUE(waitUntil([&] { return garde.isNull(); })) << "the page closed";
    EXPECT_EQ(appels["sendEmailCampaign"].size(), 3);
}

TEST_F(ComposerCampagneTest, AFailedBatchIsToldAndRetriedOnTheSameCampaignNeverTwice)
{
    canaux(false, true);
    int appelsDiffusion = 0;
    QList<QJsonObject> recus;
    bool tenir = false;
    backend_->functions().registerFunction(
        QStringLiteral("broadcastTemplate"),
        [&](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            const int n = appelsDiffusion++;
            recus.append(data.toObject());
            while (tenir)
                co_await async::sleep(5);
            if (n == 1)
                throw backend::FunctionError(QStringLiteral("unavailable"), QStringLiteral("Meta ne répond pas."));
            co_return QJsonValue(n == 0 ? QJsonObject{{"campaignId", "w1"}, {"queued", 300}, {"remaining", 100}}
                                        : QJsonObject{{"campaignId", "w1"}, {"sent", 100}, {"remaining", 0}});
        });
    CampaignComposerScreen *e = ouvrir();
    QPointer<CampaignComposerScreen> garde(e);
    EXPECT_EQ(e->canauxOuverts(), QStringList{"whatsapp"});
    ASSERT_EQ(e->modeles().size(), 1) << "approved only";
    QTest::mouseClick(e->puceTous(), Qt::LeftButton);

    // Without a template nothing leaves.
    ASSERT_TRUE(libelle(e, QStringLiteral("Lancer la campagne")));
    appuyer(e);
    EXPECT_EQ(e->texteErreur()->text(), QStringLiteral("Choisissez un modèle approuvé."));
    EXPECT_TRUE(e->texteErreur()->isVisibleTo(e));
    pumpEvents(30);
    EXPECT_EQ(appelsDiffusion, 0);

    e->choisirModele(0);
    tenir = true;
    appuyer(e);
    ASSERT_TRUE(waitUntil([&] { return appelsDiffusion == 1; }));
    EXPECT_FALSE(e->boutonPrincipal()->isEnabled());
    EXPECT_EQ(e->boutonPrincipal()->text(), QStringLiteral("Envoi en cours…"));
    // Pressing again while the batch is out sends nothing.
    appuyer(e);
    e->envoyer();
    pumpEvents(50);
    EXPECT_EQ(appelsDiffusion, 1);
    tenir = false;
    ASSERT_TRUE(libelle(e, QStringLiteral("Envoyer les 100 suivants (100 restants)")));
    const QJsonObject premier = recus[0];
    EXPECT_EQ(premier.value("templateName").toString(), QStringLiteral("relance_demo"));
    EXPECT_EQ(premier.value("templateLang").toString(), QStringLiteral("fr"));
    EXPECT_EQ(premier.value("renderedBody").toString(), QStringLiteral("Bonjour {{1}}"));
    EXPECT_EQ(premier.value("batchSize").toInt(), 300);
    EXPECT_FALSE(premier.contains("stages")) << "all contacts";
    EXPECT_FALSE(premier.contains("city"));
    EXPECT_FALSE(premier.contains("campaignId"));
    EXPECT_FALSE(premier.contains("tzOffset"));

    // The second batch fails: told in red, the campaign kept as it was.
    appuyer(e);
    ASSERT_TRUE(waitUntil([&] { return e->texteErreur()->text() == QStringLiteral("Meta ne répond pas."); }));
    ASSERT_TRUE(libelle(e, QStringLiteral("Envoyer les 100 suivants (100 restants)")));
    EXPECT_EQ(e->ligneProgression()->text(), QStringLiteral("300 envoyé(s) — 100 restant(s)"));
    EXPECT_TRUE(messages.isEmpty()) << "no success said";
    EXPECT_TRUE(garde) << "the page stays";

    // The retry continues the same campaign.
    appuyer(e);
    EXPECT_TRUE(ditMessage(QStringLiteral("Modèle envoyé à 400 contact(s).")));
    ASSERT_EQ(recus.size(), 3);
    EXPECT_EQ(recus[1].value("campaignId").toString(), QStringLiteral("w1"));
    EXPECT_EQ(recus[2].value("campaignId").toString(), QStringLiteral("w1"));
    EXPECT_TRUE(waitUntil([&] { return garde.isNull(); }));
}

TEST_F(ComposerCampagneTest, AChangedAudienceStartsANewCampaign)
{
    canaux(true, true);
    fonction(QStringLiteral("sendEmailCampaign"), [](const QJsonObject &, int) -> QJsonValue {
        return QJsonObject{{"sent", 300}, {"remaining", 500}, {"id", "camp1"}};
    });
    CampaignComposerScreen *e = ouvrir();
    EXPECT_EQ(e->canauxOuverts(), (QStringList{"email", "whatsapp"}));
    e->choisirSuccursale(QStringLiteral("Lubumbashi"));
    EXPECT_TRUE(e->hasAudience()) << "a branch alone is an audience";
    ASSERT_TRUE(libelle(e, QStringLiteral("Lancer la campagne")));
    EXPECT_TRUE(e->boutonApercu()->isEnabled());
    appuyer(e);
    ASSERT_TRUE(libelle(e, QStringLiteral("Envoyer les 300 suivants (500 restants)")));
    EXPECT_EQ(appels["sendEmailCampaign"][0].value("city").toString(), QStringLiteral("Lubumbashi"));
    EXPECT_EQ(appels["sendEmailCampaign"][0].value("stages"), QJsonArray());

    // The preview asks for the same audience as the send.
    fonction(QStringLiteral("previewAudience"), [](const QJsonObject &, int) -> QJsonValue {
        return QJsonObject{{"rows", QJsonArray{}}, {"total", 800}};
    });
    QTest::mouseClick(e->boutonApercu(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return appels["previewAudience"].size() == 1; }));
    const QJsonObject apercu = appels["previewAudience"][0];
    EXPECT_EQ(apercu.value("channel").toString(), QStringLiteral("email"));
    EXPECT_EQ(apercu.value("city").toString(), QStringLiteral("Lubumbashi"));
    EXPECT_FALSE(apercu.contains("stages"));
    EXPECT_FALSE(apercu.contains("all"));
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();

    QTest::mouseClick(e->puceEtape(QStringLiteral("Nouveau")), Qt::LeftButton);
    EXPECT_FALSE(e->campagneEnCours().has_value());
    EXPECT_FALSE(e->ligneProgression()->isVisibleTo(e));
    ASSERT_TRUE(libelle(e, QStringLiteral("Lancer la campagne")));
    appuyer(e);
    ASSERT_TRUE(waitUntil([&] { return appels["sendEmailCampaign"].size() == 2; }));
    EXPECT_FALSE(appels["sendEmailCampaign"][1].contains("campaignId"));

    // Ages: a wrong value counts as empty; a good one sends its window.
    e->champAgeMin()->setText(QStringLiteral("-3"));
    e->champAgeMax()->setText(QStringLiteral("30"));
    ASSERT_TRUE(waitUntil([&] { return appels["countConversations"].last().contains("maxDaysOld"); }));
    EXPECT_FALSE(appels["countConversations"].last().contains("minDaysOld"));
    EXPECT_FALSE(e->campagneEnCours().has_value());
    ASSERT_TRUE(libelle(e, QStringLiteral("Lancer la campagne")));
    e->champLot()->setText(QStringLiteral("1000"));
    appuyer(e);
    ASSERT_TRUE(waitUntil([&] { return appels["sendEmailCampaign"].size() == 3; }));
    const QJsonObject troisieme = appels["sendEmailCampaign"][2];
    EXPECT_EQ(troisieme.value("maxDaysOld").toInt(), 30);
    EXPECT_FALSE(troisieme.contains("minDaysOld"));
    EXPECT_TRUE(troisieme.contains("tzOffset"));
    EXPECT_EQ(troisieme.value("batchSize").toInt(), 500);
}

TEST_F(ComposerCampagneTest, OnlyTheNewestCountIsShown)
{
    canaux(true, false);
    bool lacher = false;
    backend_->functions().registerFunction(
        QStringLiteral("countConversations"),
        [&](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            const bool ancien = data.toObject().value("stages") == QJsonArray{"Nouveau"};
            while (ancien && !lacher)
                co_await async::sleep(5);
            co_return QJsonValue(QJsonObject{{"filtered", ancien ? 111 : 222}, {"net", ancien ? 111 : 222}});
        });
    CampaignComposerScreen *e = ouvrir();
    e->basculerEtape(QStringLiteral("Nouveau"), true);
    e->basculerEtape(QStringLiteral("Nouveau"), false);
    e->basculerEtape(QStringLiteral("Gagné"), true);
    ASSERT_TRUE(waitUntil([&] { return e->ligneAudience()->text() == QStringLiteral("Total : 222 → envoi à 222"); }));
    lacher = true;
    pumpEvents(80);
    EXPECT_EQ(e->ligneAudience()->text(), QStringLiteral("Total : 222 → envoi à 222"));
}

TEST_F(ComposerCampagneTest, ChannelsFollowTheWorkspace)
{
    canaux(true, false);
    EntreesComposer entrees;
    entrees.canal = QStringLiteral("whatsapp");
    CampaignComposerScreen *e = ouvrir(entrees);
    EXPECT_EQ(e->canal(), QStringLiteral("email")) << "WhatsApp closed: the first open channel";
    EXPECT_FALSE(e->boutonCanal(QStringLiteral("whatsapp"))->isVisibleTo(e));
    EXPECT_TRUE(appels["listTemplates"].isEmpty()) << "no templates read for a closed WhatsApp";

    canaux(false, false);
    ASSERT_TRUE(waitUntil([&] { return e->aucunCanal()->isVisibleTo(e); }));
    EXPECT_EQ(e->aucunCanal()->text(), QStringLiteral("Aucun canal ouvert — activez WhatsApp ou l'e-mail dans les Réglages."));
}

TEST_F(ComposerCampagneTest, RemainingContactsWithoutACampaignIdAreNeverSentAgain)
{
    canaux(true, false);
    fonction(QStringLiteral("sendEmailCampaign"), [](const QJsonObject &, int) -> QJsonValue {
        return QJsonObject{{"sent", 300}, {"remaining", 500}};
    });
    CampaignComposerScreen *e = ouvrir();
    QTest::mouseClick(e->puceTous(), Qt::LeftButton);
    ASSERT_TRUE(libelle(e, QStringLiteral("Lancer la campagne")));
    appuyer(e);
    ASSERT_TRUE(waitUntil([&] { return e->texteErreur()->isVisibleTo(e); }));
    EXPECT_TRUE(e->texteErreur()->text().contains(QStringLiteral("double envoi")));
    EXPECT_FALSE(e->boutonPrincipal()->isEnabled());
    e->envoyer();
    pumpEvents(50);
    EXPECT_EQ(appels["sendEmailCampaign"].size(), 1);
    EXPECT_EQ(appels["sendEmailCampaign"][0].value("all").toBool(), true);
    // A new audience is a new campaign: the page can send again.
    QTest::mouseClick(e->puceTous(), Qt::LeftButton);
    QTest::mouseClick(e->puceEtape(QStringLiteral("Nouveau")), Qt::LeftButton);
    EXPECT_TRUE(libelle(e, QStringLiteral("Lancer la campagne")));
}

TEST_F(ComposerCampagneTest, TypingAnAgeCountsOnceAfterThePauseAndNoAudienceAsksNothing)
{
    canaux(true, false);
    HorlogeManuelle horloge;
    auto *e = pousser(new CampaignComposerScreen({}, &horloge));
    ASSERT_TRUE(waitUntil([&] { return !e->chargement(); }));
    e->basculerTous(true);
    ASSERT_TRUE(waitUntil([&] { return appels["countConversations"].size() == 1 && !e->comptageEnCours(); }));

    QTest::keyClicks(e->champAgeMin(), QStringLiteral("120"));
    EXPECT_EQ(e->minDays(), std::optional<int>(120));
    EXPECT_TRUE(e->ageActive());
    EXPECT_EQ(horloge.enAttente(), 1u) << "each key restarts the one timer";
    horloge.avancer(CampaignComposerScreen::kDelaiAgeMs - 1);
    pumpEvents(30);
    EXPECT_EQ(appels["countConversations"].size(), 1) << "nothing before the pause";
    horloge.avancer(1);
    ASSERT_TRUE(waitUntil([&] { return appels["countConversations"].size() == 2 && !e->comptageEnCours(); }));
    EXPECT_EQ(appels["countConversations"].last().value("minDaysOld").toInt(), 120);
    EXPECT_FALSE(appels["countConversations"].last().contains("maxDaysOld"));
    pumpEvents(30);
    EXPECT_EQ(appels["countConversations"].size(), 2) << "a single count for three keys";

    // A negative or non-numeric bound filters nothing.
    e->champAgeMax()->setText(QStringLiteral("-3"));
    EXPECT_EQ(e->maxDays(), std::nullopt);
    e->champAgeMin()->setText(QStringLiteral("abc"));
    EXPECT_FALSE(e->ageActive());

    // Without an audience the count is cleared and the server is not asked.
    e->basculerTous(false);
    horloge.avancer(CampaignComposerScreen::kDelaiAgeMs);
    pumpEvents(30);
    EXPECT_FALSE(e->hasAudience());
    EXPECT_FALSE(e->total().has_value());
    EXPECT_FALSE(e->ligneAudience()->isVisible());
    EXPECT_EQ(appels["countConversations"].size(), 2);
}

} // namespace

} // namespace kovra::test
