// The send-template sheet over the embedded backend and a fake functions
// host: numbers read from files, the count and its breakdown, the local
// preview, the batch loop with its failures (a failed batch is an error and
// the next press retries it under the same campaign, never a success), one
// send per press however fast the presses, the scheduled send, and the
// inbox picker opening it.
#include "core/services/import/zip_stocke.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "sync/sync_coordinator.h"
#include "ui/inbox/send_template_picker.h"
#include "ui/templates/envoi_commun.h"
#include "ui/templates/send_template_rules.h"
#include "ui/templates/send_template_stage_dropdown.h"
#include "ui/templates/templates_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

namespace rules = envoi_modele;

TEST(SendTemplateRules, NumbersAreTheFirstLongCellOfEachLine)
{
    const struct
    {
        const char *cas;
        QByteArray csv;
        QStringList attendu;
    } cas[] = {
        {"semicolons", "Awa;+12 345 67 89;x\n", {"123456789"}},
        {"a short cell skipped, the leading 0 kept", "A,1234567,0123456789\n", {"0123456789"}},
        {"only the first number of a line", "243810000001;243810000002\n", {"243810000001"}},
        {"a duplicate imported once", "243810000001\nBis;243810000001\n", {"243810000001"}},
        {"nothing long enough", "1234567;abc\n", {}},
        {"carriage returns alone", "243810000001\r243810000002\r\n243810000003", {"243810000001", "243810000002",
                                                                                  "243810000003"}},
        {"tabs", "Nom\t243810000009\n", {"243810000009"}},
        {"malformed UTF-8", "Nom\xff;243810000004\n", {"243810000004"}},
    };
    for (const auto &c : cas)
        EXPECT_EQ(rules::numerosDuFichier(QStringLiteral("liste.CSV"), c.csv), c.attendu) << c.cas;

    const QByteArray xlsx = classeur({"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Awa</t></is></c>"
                                      "<c r=\"B1\"><v>243810000001</v></c></row>",
                                      "<row r=\"1\"><c r=\"A1\"><v>243810000002</v></c></row>"
                                      "<row r=\"2\"><c r=\"A2\"><v>243810000001</v></c></row>"});
    EXPECT_EQ(rules::numerosDuFichier(QStringLiteral("contacts.xlsx"), xlsx),
              (QStringList{"243810000001", "243810000002"}));
    // Anything but "csv" goes to the workbook reader, which refuses a text.
    EXPECT_THROW(rules::numerosDuFichier(QStringLiteral("contacts.xls"), "243810000001\n"), import::FichierIlisible);
    EXPECT_THROW(rules::numerosDuFichier(QStringLiteral("contacts.xlsx"), "pas un classeur"), import::FichierIlisible);
}

TEST(SendTemplateRules, BatchSizeAgesAndTexts)
{
    const struct
    {
        const char *texte;
        int taille;
    } lots[] = {{"0", 1}, {"900", 500}, {"", 300}, {" 120 ", 120}, {"abc", 300}, {"-4", 1}, {"12.5", 300}};
    for (const auto &l : lots)
        EXPECT_EQ(rules::tailleLot(QString::fromUtf8(l.texte)), l.taille) << l.texte;
    EXPECT_EQ(rules::jours(QStringLiteral(" 7 ")), 7);
    EXPECT_EQ(rules::jours(QStringLiteral("0")), 0);
    EXPECT_FALSE(rules::jours(QStringLiteral("-1")));
    EXPECT_FALSE(rules::jours(QStringLiteral("sept")));
    EXPECT_FALSE(rules::jours(QString()));

    EXPECT_EQ(rules::ligneDetail(40, 0, 0, 0, false, 40), "Total : 40 → envoi à 40");
    EXPECT_EQ(rules::ligneDetail(40, 2, 1, 5, false, 37),
              "Total : 40 · dont perdus : 2 · travailleurs exclus : 1 → envoi à 37");
    EXPECT_EQ(rules::ligneDetail(40, 0, 0, 5, true, 35), "Total : 40 · sans date d'arrivée : 5 (exclus) → envoi à 35");

    rules::EtatBouton e;
    e.net = 800;
    e.affiches = 810;
    EXPECT_EQ(rules::libelleBouton(e), "Envoyer à 800 contact(s)");
    e.restants = 500;
    EXPECT_EQ(rules::libelleBouton(e), "Envoyer les 300 suivants (500 restants)");
    e.restants = 200;
    EXPECT_EQ(rules::libelleBouton(e), "Envoyer les 200 suivants (200 restants)");
    e.envoi = true;
    EXPECT_EQ(rules::libelleBouton(e), "En cours…");
    EXPECT_FALSE(rules::boutonActif(e));
    e = {};
    e.programmation = true;
    e.affiches = 3;
    EXPECT_EQ(rules::libelleBouton(e), "Programmer pour 3 contact(s)");
    EXPECT_FALSE(rules::boutonActif(e)) << "no moment chosen";
    e.momentChoisi = true;
    EXPECT_TRUE(rules::boutonActif(e));
    e = {};
    e.modeFichier = true;
    EXPECT_FALSE(rules::boutonActif(e)) << "no number imported";
}

TEST(StageDropdownTest, AValueShowsOnlyOnceTheOptionsHoldIt)
{
    QList<std::optional<QString>> choix;
    StageDropdown d({}, QStringLiteral("Client"), QStringLiteral("Tous les contacts"), std::nullopt,
                    [&choix](const std::optional<QString> &v) { choix.append(v); });
    EXPECT_FALSE(d.findChild<QLabel *>(QStringLiteral("libelleListe"))) << "no label";
    EXPECT_EQ(d.combo()->placeholderText(), "Tous les contacts");
    EXPECT_EQ(d.combo()->currentText(), "Tous les contacts") << "the stages are not read yet";
    EXPECT_EQ(d.value(), "Client");

    d.setOptions({QStringLiteral("Devis"), QStringLiteral("Client")});
    EXPECT_EQ(d.combo()->count(), 3);
    EXPECT_EQ(d.combo()->currentText(), "Client");
    EXPECT_FALSE(d.combo()->itemData(0).isValid()) << "the first entry has no value";
    EXPECT_TRUE(choix.isEmpty()) << "reading the options is no choice";

    d.choose(1);
    d.choose(0);
    EXPECT_EQ(choix, (QList<std::optional<QString>>{QStringLiteral("Devis"), std::nullopt}));
    EXPECT_EQ(d.combo()->currentText(), "Tous les contacts");
    d.combo()->activated(2); // the user's own pick
    EXPECT_EQ(choix.last(), "Client");

    StageDropdown e({QStringLiteral("Gombe")}, std::nullopt, QStringLiteral("Toutes les succursales"),
                    QStringLiteral("Succursale (optionnel)"), {});
    ASSERT_TRUE(e.findChild<QLabel *>(QStringLiteral("libelleListe")));
    EXPECT_EQ(e.findChild<QLabel *>(QStringLiteral("libelleListe"))->text(), "Succursale (optionnel)");
    EXPECT_EQ(e.combo()->currentText(), "Toutes les succursales");
}

// The server side of a campaign to `taille` recipients: batches of the size
// asked, continued under "camp-1"; the batches listed in `echecs` (1-based)
// fail once.
struct CampagneServeur
{
    int reste = 0;
    int appels = 0;
    QSet<int> echecs{};

    QJsonObject lot(const QVariantMap &d)
    {
        ++appels;
        if (echecs.remove(appels))
            return QJsonObject{{"_echec", "Lien avec Meta interrompu."}};
        const int n = std::min(std::clamp(d.value("batchSize", 300).toInt(), 1, 500), reste);
        reste -= n;
        return QJsonObject{{"campaignId", "camp-1"}, {"queued", n}, {"remaining", reste}};
    }
};

class SendTemplateSheetTest : public TemplatesFixture
{
protected:
    void SetUp() override
    {
        TemplatesFixture::SetUp();
        connecter(QStringLiteral("tenant_admin"));
        serverSet("tenants/t1/stages/s1", {{"name", backend::Value("Devis")}, {"order", backend::Value(1)}});
        serverSet("tenants/t1/stages/s2", {{"name", backend::Value("Client")}, {"order", backend::Value(2)}});
        fonction(TemplateRepository::kCountConversations,
                 QJsonObject{{"total", 810}, {"filtered", 805}, {"lost", 6}, {"workers", 4}, {"net", 800}});
        fonction(TemplateRepository::kBroadcastTemplate, [this](const QVariantMap &d) { return serveur.lot(d); });
    }

    SendTemplateSheet *ouvrir(int variables = 2, std::optional<QString> etape = std::nullopt)
    {
        ModeleAEnvoyerFeuille m;
        m.tenantId = kT1;
        m.name = QStringLiteral("relance_mai");
        m.language = QStringLiteral("fr");
        m.variableCount = variables;
        m.initialStage = std::move(etape);
        m.bodyText = variables ? QStringLiteral("Bonjour {{1}}, votre {{ 2 }} est prêt.") : QStringLiteral("Bonjour");
        m.headerText = QStringLiteral("Offre {{1}}");
        m.footerText = QStringLiteral("Kovra");
        m.buttonLabels = {QStringLiteral("Oui")};
        feuille_ = SendTemplateSheet::ouvrir(ecran(), m);
        auto *s = feuille_->findChild<SendTemplateSheet *>();
        EXPECT_TRUE(waitUntil([s] { return !s->counting(); }));
        return s;
    }

    void appuyer(SendTemplateSheet *s)
    {
        const int avant = int(recus.value(TemplateRepository::kBroadcastTemplate).size());
        s->boutonEnvoyer()->click();
        EXPECT_TRUE(waitUntil([&] { return recus.value(TemplateRepository::kBroadcastTemplate).size() > avant && !s->sending(); }));
    }

    // The user's choice of `option` in a drop-down, once its options hold it.
    static void choisir(StageDropdown *liste, const QString &option)
    {
        ASSERT_TRUE(waitUntil([&] { return liste->options().contains(option); }));
        liste->choose(int(liste->options().indexOf(option)) + 1);
    }

    QVariantMap dernierLot() const { return recus.value(TemplateRepository::kBroadcastTemplate).last(); }

    CampagneServeur serveur{800};
    QPointer<KovraSheet> feuille_;
};

TEST_F(SendTemplateSheetTest, StartsFromItsDefaultsAndTheStageItWasGiven)
{
    SendTemplateSheet *s = ouvrir(0, QStringLiteral("Client"));
    EXPECT_EQ(s->stage(), "Client");
    EXPECT_EQ(recus.value(TemplateRepository::kCountConversations).first().value("stage"), "Client");
    ASSERT_TRUE(waitUntil([s] { return s->stages() == QStringList{"Devis", "Client"}; }));
    EXPECT_TRUE(s->cities().isEmpty());
    EXPECT_FALSE(s->fromFile());
    EXPECT_FALSE(s->city());
    EXPECT_FALSE(s->tagStage());
    EXPECT_EQ(s->total(), 810);
    EXPECT_EQ(s->filtered(), 805) << "a stage is set";
    EXPECT_EQ(s->lost(), 6);
    EXPECT_EQ(s->workers(), 4);
    EXPECT_EQ(s->noDate(), 0);
    EXPECT_EQ(s->net(), 800);
    EXPECT_FALSE(s->sending());
    EXPECT_TRUE(s->minDaysCtrl()->text().isEmpty());
    EXPECT_TRUE(s->maxDaysCtrl()->text().isEmpty());
    EXPECT_TRUE(s->importedPhones().isEmpty());
    EXPECT_EQ(s->page(), 0);
    EXPECT_FALSE(s->schedule());
    EXPECT_FALSE(s->sendAt());
    EXPECT_EQ(s->repeat(), "none");
    EXPECT_EQ(s->batchCtrl()->text(), "300");
    EXPECT_FALSE(s->campaignId());
    EXPECT_EQ(s->remaining(), 0);
    EXPECT_EQ(s->sent(), 0);
    EXPECT_TRUE(s->vars().isEmpty()) << "a template without variables";

    // The three drop-downs: what each offers, says when nothing is chosen, and is labelled.
    const struct
    {
        StageDropdown *liste;
        QStringList options;
        const char *aucun;
        std::optional<QString> libelle;
    } listes[] = {
        {s->listeEtapes(), {"Devis", "Client"}, "Tous les contacts", std::nullopt},
        {s->listeSuccursales(), {}, "Toutes les succursales", QStringLiteral("Succursale (optionnel)")},
        {s->listeEtiquette(), {"Devis", "Client"}, "Ne pas changer d'étape",
         QStringLiteral("Placer les destinataires à l'étape… (optionnel)")},
    };
    for (const auto &l : listes) {
        SCOPED_TRACE(l.aucun);
        EXPECT_EQ(l.liste->options(), l.options);
        EXPECT_EQ(l.liste->noneLabel(), QString::fromUtf8(l.aucun));
        EXPECT_EQ(l.liste->label(), l.libelle);
    }
    EXPECT_EQ(s->listeEtapes()->combo()->currentText(), "Client");
    EXPECT_FALSE(s->listeSuccursales()->isVisible()) << "no branch in the workspace";
}

TEST_F(SendTemplateSheetTest, ClosingTheSheetCancelsAPendingRecount)
{
    SendTemplateSheet *s = ouvrir(2);
    EXPECT_EQ(s->vars().size(), 2);
    const std::size_t avant = horloge->enAttente();
    s->minDaysCtrl()->setText(QStringLiteral("7"));
    Q_EMIT s->minDaysCtrl()->textEdited(QStringLiteral("7"));
    ASSERT_EQ(horloge->enAttente(), avant + 1);
    const int comptes = int(recus.value(TemplateRepository::kCountConversations).size());
    feuille_->fermer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(feuille_.isNull());
    EXPECT_EQ(horloge->enAttente(), avant);
    horloge->avancer(1000);
    pumpEvents(20);
    EXPECT_EQ(recus.value(TemplateRepository::kCountConversations).size(), comptes);
}

TEST_F(SendTemplateSheetTest, TheCountShowsTotalNetAndTheReasonsLeftOut)
{
    SendTemplateSheet *s = ouvrir();
    EXPECT_EQ(s->texteCompte()->text(), "Total : 810 · Recevront : 800");
    // No filter: the line's total is the whole total.
    EXPECT_EQ(s->texteDetail()->text(), "Total : 810 · dont perdus : 6 · travailleurs exclus : 4 → envoi à 800");
    EXPECT_EQ(recus.value(TemplateRepository::kCountConversations).last(), (QVariantMap{{"breakdown", true}}));
    EXPECT_EQ(s->boutonEnvoyer()->text(), "Envoyer à 800 contact(s)");
    ASSERT_TRUE(waitUntil([s] { return s->listeEtapes()->options() == QStringList{"Devis", "Client"}; }));
    EXPECT_TRUE(s->findChild<QLabel *>(QStringLiteral("aucuneSuccursale"))->isVisibleTo(s))
        << "an administrator is told";

    // A stage: the filtered count is the line's total.
    choisir(s->listeEtapes(), QStringLiteral("Devis"));
    ASSERT_TRUE(waitUntil([&] { return recus.value(TemplateRepository::kCountConversations).size() == 2 && !s->counting(); }));
    EXPECT_EQ(recus.value(TemplateRepository::kCountConversations).last().value("stage"), "Devis");
    EXPECT_TRUE(s->texteDetail()->text().startsWith("Total : 805"));
}

TEST_F(SendTemplateSheetTest, AnAgeLimitIsCountedAfterTypingAndHidesThePreview)
{
    await(SyncCoordinator::instance().db().conversationDao().upsertBatch(
        kT1, {fiche("243810000001", "Awa", kBase), fiche("243810000002", QString(), kBase + 1)}));
    SendTemplateSheet *s = ouvrir();
    ASSERT_TRUE(waitUntil([s] { return s->lignesApercu()->count() == 2; }));
    EXPECT_EQ(s->lignesApercu()->item(0)->text(), "243810000002\n+243810000002") << "no name: the id";
    EXPECT_TRUE(s->noteApercu()->isVisible());
    EXPECT_EQ(s->noteApercu()->text(), "Aperçu des 2 premiers sur 810 — l'envoi part à tous.");

    s->minDaysCtrl()->setText(QStringLiteral("7"));
    Q_EMIT s->minDaysCtrl()->textEdited(QStringLiteral("7"));
    horloge->avancer(449);
    pumpEvents(20);
    EXPECT_EQ(recus.value(TemplateRepository::kCountConversations).size(), 1) << "still typing";
    horloge->avancer(1);
    ASSERT_TRUE(waitUntil([&] { return recus.value(TemplateRepository::kCountConversations).size() == 2 && !s->counting(); }));
    const QVariantMap d = recus.value(TemplateRepository::kCountConversations).last();
    EXPECT_EQ(d.value("minDaysOld").toInt(), 7);
    EXPECT_FALSE(d.contains("maxDaysOld"));
    EXPECT_TRUE(d.contains("tzOffset"));
    EXPECT_EQ(s->lignesApercu()->count(), 0);
    EXPECT_FALSE(s->lignesApercu()->isVisible());
}

TEST_F(SendTemplateSheetTest, BatchesContinueTheCampaignAndAFailedBatchIsRetriedNeverReportedAsSent)
{
    serveur.echecs = {2};
    SendTemplateSheet *s = ouvrir();
    s->vars().at(0)->setText(QStringLiteral("  Awa "));
    s->vars().at(1)->setText(QStringLiteral("colis"));

    appuyer(s);
    QVariantMap d = dernierLot();
    EXPECT_FALSE(d.contains("campaignId"));
    EXPECT_EQ(d.value("params").toStringList(), (QStringList{"Awa", "colis"}));
    EXPECT_EQ(d.value("renderedBody"), "Bonjour Awa, votre colis est prêt.");
    EXPECT_EQ(d.value("header"), "Offre Awa");
    EXPECT_EQ(d.value("batchSize").toInt(), 300);
    EXPECT_FALSE(d.contains("stage")) << "no stage filter";
    EXPECT_TRUE(ditMessage("300 envoyé(s) — 500 restant(s) 📣"));
    EXPECT_EQ(s->boutonEnvoyer()->text(), "Envoyer les 300 suivants (500 restants)");
    EXPECT_EQ(s->texteProgression()->text(), "300 envoyé(s) — 500 restant(s)");

    // The second batch fails: the error dialog, no success, the progress kept.
    fermerDialogues();
    const int messagesAvant = int(messages.size());
    appuyer(s);
    EXPECT_EQ(dernierLot().value("campaignId"), "camp-1");
    ASSERT_TRUE(waitUntil([&] { return !dialogueErreur().isEmpty(); }));
    EXPECT_EQ(dialogueErreur(), "Lien avec Meta interrompu.");
    EXPECT_EQ(messages.size(), messagesAvant);
    EXPECT_EQ(s->campaignId(), "camp-1");
    EXPECT_EQ(s->remaining(), 500);
    EXPECT_EQ(s->sent(), 300);
    EXPECT_TRUE(s->boutonEnvoyer()->isEnabled());
    fermerDialogues();

    // The same batch again, then the last one.
    appuyer(s);
    EXPECT_EQ(dernierLot().value("campaignId"), "camp-1");
    EXPECT_EQ(s->boutonEnvoyer()->text(), "Envoyer les 200 suivants (200 restants)");
    fermerDialogues();
    appuyer(s);
    EXPECT_TRUE(ditMessage("Modèle envoyé à 800 contact(s) 📣"));
    EXPECT_TRUE(waitUntil([&] { return feuille_.isNull(); })) << "the last batch closes the sheet";
    EXPECT_EQ(serveur.reste, 0);
}

TEST_F(SendTemplateSheetTest, APressWhileSendingSendsNothingMore)
{
    SendTemplateSheet *s = ouvrir(0);
    // Three presses in one turn of the loop: one request.
    async::fireAndForget(s->envoyer(), "TEST");
    async::fireAndForget(s->envoyer(), "TEST");
    s->boutonEnvoyer()->click();
    EXPECT_FALSE(s->boutonEnvoyer()->isEnabled());
    EXPECT_EQ(s->boutonEnvoyer()->text(), "En cours…");
    ASSERT_TRUE(waitUntil([s] { return !s->sending(); }));
    pumpEvents(30);
    EXPECT_EQ(recus.value(TemplateRepository::kBroadcastTemplate).size(), 1);
    EXPECT_FALSE(dernierLot().contains("params")) << "a template without variables";
}

TEST_F(SendTemplateSheetTest, AChangedAudienceStartsANewCampaign)
{
    SendTemplateSheet *s = ouvrir(0);
    appuyer(s);
    ASSERT_EQ(s->campaignId(), "camp-1");
    choisir(s->listeEtapes(), QStringLiteral("Devis"));
    ASSERT_TRUE(waitUntil([s] { return !s->counting(); }));
    EXPECT_FALSE(s->campaignId());
    appuyer(s);
    EXPECT_FALSE(dernierLot().contains("campaignId"));
    EXPECT_EQ(dernierLot().value("stage"), "Devis");

    // Placing the recipients in a stage also forgets the progress, without a recount.
    const int comptes = int(recus.value(TemplateRepository::kCountConversations).size());
    choisir(s->listeEtiquette(), QStringLiteral("Client"));
    EXPECT_FALSE(s->campaignId());
    appuyer(s);
    EXPECT_EQ(dernierLot().value("tagWithStage"), "Client");
    EXPECT_EQ(recus.value(TemplateRepository::kCountConversations).size(), comptes);
}

TEST_F(SendTemplateSheetTest, AnAnswerWithoutItsCampaignStopsTheBatchesInsteadOfStartingAgain)
{
    fonction(TemplateRepository::kBroadcastTemplate, QJsonObject{{"queued", 300}, {"remaining", 500}});
    SendTemplateSheet *s = ouvrir(0);
    appuyer(s);
    ASSERT_TRUE(waitUntil([&] { return !dialogueErreur().isEmpty(); }));
    EXPECT_TRUE(dialogueErreur().contains("les 500 restants ne peuvent pas être envoyés d'ici"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(s->campaignId());
    EXPECT_EQ(s->boutonEnvoyer()->text(), "Envoyer à 800 contact(s)");
}

TEST_F(SendTemplateSheetTest, NumbersFromAFileAreTheAudience)
{
    SendTemplateSheet *s = ouvrir(0);
    await(s->importer({QStringLiteral("liste.csv"), QByteArray("Awa;243810000001\nPaul;+243 810 000 002\n")}));
    EXPECT_TRUE(s->fromFile());
    EXPECT_EQ(s->texteCompte()->text(), "2 contact(s) recevront le modèle.");
    EXPECT_EQ(s->boutonFichier()->text(), "2 numéro(s) importé(s)");
    EXPECT_EQ(s->lignesApercu()->count(), 2);
    appuyer(s);
    EXPECT_EQ(dernierLot().value("phones").toStringList(), (QStringList{"243810000001", "243810000002"}));
    EXPECT_FALSE(dernierLot().contains("stage"));

    // An unreadable file changes nothing (the import waits for the dialog).
    fermerDialogues();
    async::fireAndForget(s->importer({QStringLiteral("liste.xlsx"), QByteArray("pas un classeur")}), "TEST");
    ASSERT_TRUE(waitUntil([&] { return dialogueErreur() == "Fichier illisible."; }));
    fermerDialogues();
    EXPECT_TRUE(s->fromFile());
    EXPECT_EQ(s->boutonFichier()->text(), "2 numéro(s) importé(s)");

    // A file without a usable number: file mode with 0, nothing to send.
    await(s->importer({QStringLiteral("vide.csv"), QByteArray("Nom;Tel\n")}));
    EXPECT_EQ(s->texteCompte()->text(), "0 contact(s) recevront le modèle.");
    EXPECT_FALSE(s->boutonEnvoyer()->isEnabled());
}

TEST_F(SendTemplateSheetTest, AScheduledSendIsRecordedForTheWholeStage)
{
    serverSet("tenants/t1/cities/c1", {{"name", backend::Value("Gombe")}});
    SendTemplateSheet *s = ouvrir(2, QStringLiteral("Devis"));
    ASSERT_TRUE(waitUntil([s] { return s->listeSuccursales()->options() == QStringList{"Gombe"}; }));
    choisir(s->listeSuccursales(), QStringLiteral("Gombe"));
    ASSERT_TRUE(waitUntil([s] { return !s->counting(); }));
    s->interrupteurProgramme()->setChecked(true);
    EXPECT_TRUE(s->avertissementProgramme()->isVisible());
    EXPECT_FALSE(s->boutonEnvoyer()->isEnabled()) << "no moment yet";
    const QDateTime moment(QDate(2026, 12, 24), QTime(9, 30));
    s->setMoment(moment);
    s->listeRepetition()->setCurrentIndex(2);
    Q_EMIT s->listeRepetition()->activated(2);
    EXPECT_EQ(s->boutonEnvoyer()->text(), "Programmer pour 805 contact(s)");
    s->vars().at(0)->setText(QStringLiteral("Awa"));
    s->boutonEnvoyer()->click();
    EXPECT_TRUE(ditMessage("Envoi programmé pour 805 contact(s) ⏰"));
    EXPECT_TRUE(recus.value(TemplateRepository::kBroadcastTemplate).isEmpty());
    const auto docs = await(db().collection(QStringLiteral("tenants/t1/scheduledMessages")).get());
    ASSERT_EQ(docs.docs().size(), 1);
    const QVariantMap doc = backend::mapToVariant(docs.docs().first().data());
    EXPECT_EQ(doc.value("target").toMap(), (QVariantMap{{"mode", "stage"}, {"stage", "Devis"}}));
    EXPECT_EQ(doc.value("templateParams").toList(), (QVariantList{"Awa", ""}));
    EXPECT_EQ(doc.value("renderedBody"), "Bonjour Awa, votre  est prêt.") << "empty values fill their markers";
    EXPECT_EQ(doc.value("repeat"), "weekly");
    EXPECT_EQ(doc.value("status"), "pending");
    EXPECT_EQ(doc.value("createdByName"), "Awa Mbuyi");
    EXPECT_EQ(doc.value("createdByUid"), uid_);
    EXPECT_EQ(doc.value("sendAt").toDateTime(), moment);
}

TEST_F(SendTemplateSheetTest, ThePickerOpensThisSheetWithTheInboxStage)
{
    SendTemplatePicker::setChargeur([](QString) -> QCoro::Task<QList<WhatsAppTemplate>> {
        co_return QList<WhatsAppTemplate>{WhatsAppTemplate::fromMap(
            {{"name", "relance"},
             {"status", "APPROVED"},
             {"language", "fr"},
             {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}"}}}}})};
    });
    async::fireAndForget(SendTemplatePicker::show(ecran(), QStringLiteral("Client"), kT1), "TEST");
    QListWidget *liste = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        liste = ecran()->window()->findChild<QListWidget *>(QStringLiteral("modelesApprouves"));
        return liste != nullptr;
    }));
    Q_EMIT liste->itemClicked(liste->item(0));
    SendTemplateSheet *s = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        s = ecran()->window()->findChild<SendTemplateSheet *>();
        return s != nullptr;
    }));
    EXPECT_EQ(s->stage(), "Client");
    ASSERT_TRUE(waitUntil([s] { return s->listeEtapes()->options().contains("Client"); }));
    EXPECT_EQ(s->listeEtapes()->combo()->currentText(), "Client");
    EXPECT_EQ(s->vars().size(), 1);
    SendTemplatePicker::setChargeur({});
}

} // namespace
