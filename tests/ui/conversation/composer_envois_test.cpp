// The composer's other sends, driven through its widgets: templates from the
// closed-window bar and the "/" panel with their guards and variables, voice
// notes (and a machine without a microphone), and the attachments sheet
// with the WhatsApp size rules.
#include "ui/conversation/composer_fixture.h"

#include <QJsonArray>
#include <QLineEdit>

using namespace kovra;
using namespace kovra::test;

namespace {

using backend::Value;

class ComposerEnvoisTest : public ComposerTest
{
protected:
    void SetUp() override
    {
        ComposerTest::SetUp();
        backend_->functions().registerFunction(
            QStringLiteral("listTemplates"),
            [this](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                if (aucunModele)
                    co_return QJsonValue(QJsonObject{{"templates", QJsonArray()}});
                const QJsonArray composants{
                    QJsonObject{{"type", "HEADER"}, {"text", "Pour {{1}}"}},
                    QJsonObject{{"type", "BODY"}, {"text", "Bonjour {{1}}, votre {{2}} est prête."}},
                    QJsonObject{{"type", "FOOTER"}, {"text", "Atelier Kin"}},
                    QJsonObject{{"type", "BUTTONS"}, {"buttons", QJsonArray{QJsonObject{{"text", "Merci"}}}}}};
                co_return QJsonValue(QJsonObject{
                    {"templates",
                     QJsonArray{QJsonObject{{"name", "commande_prete"}, {"language", "fr"}, {"status", "APPROVED"},
                                            {"components", composants}},
                                QJsonObject{{"name", "bonjour"}, {"language", "fr"}, {"status", "APPROVED"},
                                            {"components", QJsonArray{QJsonObject{{"type", "BODY"},
                                                                                  {"text", "Bonjour !"}}}}}}}});
            });
        QuickReplyCache::instance().warm(kT1);
        ASSERT_TRUE(waitUntil([] { return QuickReplyCache::instance().templates().size() == 2; }));
    }

    bool aucunModele = false;

    QList<RemoteCall> modeles() const { return remote_->callsNamed(QStringLiteral("sendTemplate")); }
    QList<RemoteCall> fichiers() const { return remote_->callsNamed(QStringLiteral("sendMediaFile")); }

    void choisirModeleDansLaFeuille(int ligne)
    {
        QTest::mouseClick(bar().boutonModele(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return feuille(QStringLiteral("feuilleChoixModele")) != nullptr; }));
        auto *liste = feuille(QStringLiteral("feuilleChoixModele"))->findChild<QListView *>();
        ASSERT_NE(liste, nullptr);
        cliquerLigne(liste, ligne);
    }
    void repondre(const QString &nomDialogue, const QString &bouton)
    {
        ASSERT_TRUE(waitUntil([&] { return dialogue(nomDialogue) != nullptr; }));
        QDialog *d = dialogue(nomDialogue);
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == bouton) {
                b->click();
                return;
            }
        FAIL() << "pas de bouton " << bouton.toStdString();
    }
};

TEST_F(ComposerEnvoisTest, ATemplateWithVariablesFromTheClosedWindowBar)
{
    composer(false);
    choisirModeleDansLaFeuille(0);
    ASSERT_TRUE(waitUntil([&] { return dialogue(QStringLiteral("dialogueVariables")) != nullptr; }));
    QDialog *d = dialogue(QStringLiteral("dialogueVariables"));
    d->findChild<QLineEdit *>(QStringLiteral("variable1"))->setText(QStringLiteral("  Awa "));
    d->findChild<QLineEdit *>(QStringLiteral("variable2"))->setText(QStringLiteral("commande"));
    repondre(QStringLiteral("dialogueVariables"), QStringLiteral("Envoyer"));
    ASSERT_TRUE(waitUntil([&] { return modeles().size() == 1; }));
    EXPECT_EQ(modeles().at(0).args,
              (QVariantList{kConv, QStringList{"Merci"}, QStringLiteral("Atelier Kin"), QStringLiteral("Pour Awa"),
                            QStringList{"Awa", "commande"}, QStringLiteral("Bonjour Awa, votre commande est prête."),
                            QStringLiteral("fr"), QStringLiteral("commande_prete")}));
}

TEST_F(ComposerEnvoisTest, TheSameTemplateAgainWithinTwoMinutesAsksFirst)
{
    composer(false);
    choisirModeleDansLaFeuille(1);
    ASSERT_TRUE(waitUntil([&] { return modeles().size() == 1; }));

    horloge.avancer(30'000);
    choisirModeleDansLaFeuille(1);
    ASSERT_TRUE(waitUntil([&] { return dialogue(QStringLiteral("dialogueConfirmer")) != nullptr; }));
    EXPECT_EQ(dialogue(QStringLiteral("dialogueConfirmer"))->findChild<QLabel *>(QStringLiteral("message"))->text(),
              QStringLiteral("Le modèle « bonjour » est parti vers ce client il y a 30 s. Le renvoyer ?"));
    repondre(QStringLiteral("dialogueConfirmer"), QStringLiteral("Ne pas envoyer"));
    pumpEvents(50);
    EXPECT_EQ(modeles().size(), 1);

    horloge.avancer(10'000);
    choisirModeleDansLaFeuille(1);
    repondre(QStringLiteral("dialogueConfirmer"), QStringLiteral("Renvoyer"));
    ASSERT_TRUE(waitUntil([&] { return modeles().size() == 2; }));

    // Two minutes after the last send: nothing asked.
    horloge.avancer(120'000);
    choisirModeleDansLaFeuille(1);
    ASSERT_TRUE(waitUntil([&] { return modeles().size() == 3; }));
}

TEST_F(ComposerEnvoisTest, CancellingTheVariablesSendsAndRecordsNothingAndKeepsTheText)
{
    composer();
    taper(QStringLiteral("/commande"));
    ASSERT_EQ(bar().entreesAffichees().size(), 1);
    cliquerLigne(bar().listeSlash(), 0);
    repondre(QStringLiteral("dialogueVariables"), QStringLiteral("Annuler"));
    pumpEvents(50);
    EXPECT_TRUE(modeles().isEmpty());
    EXPECT_FALSE(DerniersModeles::dernier(kConv, QStringLiteral("commande_prete")));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("/commande"));

    // Sent: the field is emptied and the panel closed.
    cliquerLigne(bar().listeSlash(), 0);
    repondre(QStringLiteral("dialogueVariables"), QStringLiteral("Envoyer"));
    ASSERT_TRUE(waitUntil([&] { return modeles().size() == 1; }));
    EXPECT_EQ(modeles().at(0).args.at(4).toStringList(), (QStringList{QString(), QString()}));
    EXPECT_EQ(bar().champ()->toPlainText(), QString());
    EXPECT_FALSE(bar().panneauSlashOuvert());
}

TEST_F(ComposerEnvoisTest, ASalesTemplateToAnEquippedCustomerAsksFirst)
{
    auto equipe = fiche(kConv, QStringLiteral("Awa"), kBase);
    equipe.voravodaJson = QStringLiteral(R"({"hasTrukelPos":true,"trukelPosSince":"2025-01-10"})");
    store({equipe});
    ASSERT_TRUE(waitUntil([&] { return ctl().selected() && ctl().selected()->voravoda.hasTrukelPos; }));
    composer(false);
    choisirModeleDansLaFeuille(0);
    ASSERT_TRUE(waitUntil([&] { return dialogue(QStringLiteral("dialogueConfirmer")) != nullptr; }));
    EXPECT_EQ(dialogue(QStringLiteral("dialogueConfirmer"))->findChild<QLabel *>(QStringLiteral("message"))->text(),
              QStringLiteral("Ce client possède déjà TrukelPOS (depuis le 10/01/2025). Ce modèle propose un achat ou "
                             "une démonstration."));
    repondre(QStringLiteral("dialogueConfirmer"), QStringLiteral("Ne pas envoyer"));
    pumpEvents(50);
    EXPECT_TRUE(modeles().isEmpty());
    EXPECT_FALSE(dialogue(QStringLiteral("dialogueVariables")));
}

TEST_F(ComposerEnvoisTest, WithoutTheRightATemplateRowIsRefused)
{
    composer();
    taper(QStringLiteral("/bonjour"));
    ASSERT_EQ(bar().entreesAffichees().size(), 1);
    droitModele = false;
    cliquerLigne(bar().listeSlash(), 0);
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.last(), QStringLiteral("L'envoi d'un modèle est réservé à l'administration et aux comptes qui "
                                              "ont accès aux modèles ou aux campagnes."));
    EXPECT_FALSE(bar().panneauSlashOuvert());
    EXPECT_TRUE(modeles().isEmpty());
}

TEST_F(ComposerEnvoisTest, NoTemplateToChooseIsSaid)
{
    aucunModele = true;
    QuickReplyCache::instance().reinitialiser();
    composer(false);
    ASSERT_TRUE(waitUntil([] { return !QuickReplyCache::instance().loadingTemplates(); }));
    QTest::mouseClick(bar().boutonModele(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return feuille(QStringLiteral("feuilleChoixModele")) != nullptr; }));
    const auto textes = feuille(QStringLiteral("feuilleChoixModele"))->findChildren<QLabel *>();
    ASSERT_FALSE(textes.isEmpty());
    EXPECT_EQ(textes.first()->text(), QStringLiteral("Aucun modèle approuvé disponible."));
}

// ---------------------------------------------------------------------------
// Voice notes

TEST_F(ComposerEnvoisTest, AVoiceNoteIsRecordedTimedAndSentAsAudio)
{
    composer();
    EXPECT_FALSE(boutonEnvoi());
    QTest::mouseClick(bar().boutonEnvoi(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar().enregistrement(); }));
    EXPECT_TRUE(bar().barreEnregistrement()->isVisible());
    EXPECT_FALSE(bar().champ()->isVisible());
    EXPECT_EQ(bar().texteEnregistrement()->text(), QStringLiteral("Enregistrement…  00:00"));
    EXPECT_TRUE(micro->chemin.endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(QFileInfo(micro->chemin).fileName().startsWith(QStringLiteral("kovra_")));

    horloge.avancer(2400);
    EXPECT_EQ(bar().texteEnregistrement()->text(), QStringLiteral("Enregistrement…  00:02"));
    QTest::mouseClick(bar().boutonEnvoyerEnregistrement(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fichiers().size() == 1; }));
    EXPECT_EQ(fichiers().at(0).args, (QVariantList{kConv, qint64(2000), QVariant(), micro->chemin,
                                                   QStringLiteral("audio/mp4"), int(MessageType::audio)}));
    EXPECT_FALSE(bar().enregistrement());
    EXPECT_TRUE(bar().champ()->isVisible());
    // The ticker stopped with the recording.
    horloge.avancer(5000);
    EXPECT_EQ(bar().secondesEnregistrees(), 2);
    QFile::remove(micro->chemin);
}

TEST_F(ComposerEnvoisTest, ACancelledRecordingSendsNothing)
{
    composer();
    QTest::mouseClick(bar().boutonEnvoi(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar().enregistrement(); }));
    horloge.avancer(3000);
    EXPECT_EQ(bar().boutonAnnulerEnregistrement()->toolTip(), QStringLiteral("Annuler"));
    QTest::mouseClick(bar().boutonAnnulerEnregistrement(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar().enregistrement(); }));
    pumpEvents(50);
    EXPECT_TRUE(fichiers().isEmpty());
    EXPECT_EQ(micro->arrets, 1);
    QFile::remove(micro->chemin);
}

TEST_F(ComposerEnvoisTest, WithoutAMicrophoneOrItsPermissionNothingIsQueued)
{
    const struct
    {
        const char *nom;
        bool present;
        bool permis;
        bool demarre;
        QString erreur;
    } cases[] = {
        {"no microphone", false, true, true,
         QStringLiteral("Aucun micro n'est branché sur cet ordinateur : impossible d'enregistrer un message vocal.")},
        {"permission refused", true, false, true, QStringLiteral("Accès au micro refusé.")},
        {"recorder cannot start", true, true, false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        microPresent = c.present;
        microPermis = c.permis;
        microDemarre = c.demarre;
        delete composer_;
        composer();
        QTest::mouseClick(bar().boutonEnvoi(), Qt::LeftButton);
        if (!c.erreur.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return texteErreur() == c.erreur; }));
            dialogue(QStringLiteral("dialogueErreur"))->reject();
        }
        pumpEvents(50);
        EXPECT_FALSE(bar().enregistrement());
        EXPECT_FALSE(bar().barreEnregistrement()->isVisible());
        EXPECT_TRUE(bar().champ()->isVisible());
        EXPECT_TRUE(fichiers().isEmpty());
        EXPECT_TRUE(outboxKinds().isEmpty());
    }
}

TEST_F(ComposerEnvoisTest, TheSystemRecorderOfThisMachine)
{
    ServicesComposer s = services();
    s.enregistreur = creerEnregistreurVocal;
    auto recorder = creerEnregistreurVocal();
    composer_ = new ChatInputBar(ctl(), true, false, kConv, s, ecran_);
    ecran_->layout()->addWidget(composer_);
    pumpEvents(30);
    QTest::mouseClick(bar().boutonEnvoi(), Qt::LeftButton);
    if (!recorder->microPresent()) {
        // This machine has no audio input: the agent is told, nothing recorded.
        ASSERT_TRUE(waitUntil([&] { return texteErreur().startsWith(QStringLiteral("Aucun micro")); }));
        EXPECT_FALSE(bar().enregistrement());
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return bar().enregistrement(); }));
    pumpEvents(1200);
    horloge.avancer(1000);
    QTest::mouseClick(bar().boutonEnvoyerEnregistrement(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fichiers().size() == 1; }, 10000));
    const QString chemin = fichiers().at(0).args.at(3).toString();
    EXPECT_GT(QFileInfo(chemin).size(), 0);
    QFile::remove(chemin);
}

// ---------------------------------------------------------------------------
// Attachments

TEST_F(ComposerEnvoisTest, TheAttachmentsSheetOffersSevenWaysAndSendsADocument)
{
    composer();
    fichierChoisi = fichierDeTaille(QStringLiteral("devis mai.pdf"), 4096);
    QTest::mouseClick(bar().boutonJoindre(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return feuille(QStringLiteral("feuillePiecesJointes")) != nullptr; }));
    QWidget *f = feuille(QStringLiteral("feuillePiecesJointes"));
    QStringList titres;
    for (int i = 0; i < 7; ++i) {
        auto *ligne = f->findChild<QPushButton *>(QStringLiteral("pieceJointe%1").arg(i));
        ASSERT_NE(ligne, nullptr);
        titres.append(ligne->findChildren<QLabel *>().at(1)->text());
    }
    EXPECT_EQ(titres, (QStringList{"Photo (galerie)", "Vidéo", "Document", "Bibliothèque multimédia",
                                   "Menu / boutons interactifs", "Position", "Carte de visite"}));
    f->findChild<QPushButton *>(QStringLiteral("pieceJointe2"))->click();
    ASSERT_TRUE(waitUntil([&] { return fichiers().size() == 1; }));
    EXPECT_EQ(choix_, ChoixFichier::Document);
    EXPECT_EQ(fichiers().at(0).args, (QVariantList{kConv, QVariant(), QStringLiteral("devis mai.pdf"), *fichierChoisi,
                                                   QStringLiteral("application/pdf"), int(MessageType::document)}));
}

TEST_F(ComposerEnvoisTest, SizeRulesOfPhotosVideosAndDocuments)
{
    composer();
    constexpr qint64 kMo = 1024 * 1024;
    fichierChoisi = fichierDeTaille(QStringLiteral("photo.jpg"), 6 * kMo);
    await(bar().choisirImage());
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messages.last().contains(QStringLiteral("DOCUMENT"))) << messages.last().toStdString();
    EXPECT_TRUE(fichiers().isEmpty());

    // The same file as a document goes, with its image type.
    await(bar().choisirDocument());
    ASSERT_TRUE(waitUntil([&] { return fichiers().size() == 1; }));
    EXPECT_EQ(fichiers().at(0).args.at(4).toString(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(fichiers().at(0).args.at(5).toInt(), int(MessageType::document));

    // A photo of no known extension is held to 100 MiB and sent as a stream of bytes.
    fichierChoisi = fichierDeTaille(QStringLiteral("scan.heic"), 6 * kMo);
    await(bar().choisirImage());
    ASSERT_TRUE(waitUntil([&] { return fichiers().size() == 2; }));
    EXPECT_EQ(fichiers().at(1).args.at(4).toString(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(fichiers().at(1).args.at(5).toInt(), int(MessageType::image));

    fichierChoisi = fichierDeTaille(QStringLiteral("film.mov"), 17 * kMo);
    const int avant = int(messages.size());
    await(bar().choisirVideo());
    ASSERT_TRUE(waitUntil([&] { return messages.size() > avant; }));
    EXPECT_EQ(fichiers().size(), 2);

    fichierChoisi = fichierDeTaille(QStringLiteral("archive.zip"), 120 * kMo);
    const int avant2 = int(messages.size());
    await(bar().choisirDocument());
    ASSERT_TRUE(waitUntil([&] { return messages.size() > avant2; }));
    EXPECT_TRUE(messages.last().contains(QStringLiteral("quel que soit le type"))) << messages.last().toStdString();
    EXPECT_EQ(fichiers().size(), 2);
}

TEST_F(ComposerEnvoisTest, APickerFailureAndAnUnreadableFileAreSaid)
{
    composer();
    selecteurEnPanne = true;
    // The pick waits for the dialog to close.
    QCoro::Task<void> image = bar().choisirImage();
    ASSERT_TRUE(waitUntil([&] { return texteErreur() == QStringLiteral("La galerie indisponible sur cet appareil."); }));
    dialogue(QStringLiteral("dialogueErreur"))->reject();
    await(std::move(image));

    selecteurEnPanne = false;
    fichierChoisi = dir_.filePath(QStringLiteral("parti.pdf"));
    QCoro::Task<void> document = bar().choisirDocument();
    ASSERT_TRUE(waitUntil(
        [&] { return texteErreur() == QStringLiteral("Le choix d'un document indisponible sur cet appareil."); }));
    dialogue(QStringLiteral("dialogueErreur"))->reject();
    await(std::move(document));
    EXPECT_TRUE(fichiers().isEmpty());
}

TEST_F(ComposerEnvoisTest, LibraryItemsGoByTheirAddress)
{
    composer();
    const struct
    {
        MediaBibliotheque item;
        QVariantList attendu;
    } cases[] = {
        {{QStringLiteral("document"), QStringLiteral("https://x.cd/f/tarifs.pdf?alt=media"), QStringLiteral("Tarifs")},
         {kConv, QStringLiteral("document"), QStringLiteral("https://x.cd/f/tarifs.pdf?alt=media"),
          QStringLiteral("application/pdf"), QVariant(), QStringLiteral("Tarifs")}},
        {{QStringLiteral("document"), QStringLiteral("https://x.cd/f/fiche"), QString()},
         {kConv, QStringLiteral("document"), QStringLiteral("https://x.cd/f/fiche"),
          QStringLiteral("application/octet-stream"), QVariant(), QStringLiteral("Document")}},
        {{QStringLiteral("autre"), QStringLiteral("https://x.cd/f/vitrine.png"), QStringLiteral("Vitrine")},
         {kConv, QStringLiteral("image"), QStringLiteral("https://x.cd/f/vitrine.png"), QStringLiteral("image/png"),
          QVariant(), QString()}},
    };
    int n = 0;
    for (const auto &c : cases) {
        itemBibliotheque = c.item;
        await(bar().depuisLaBibliotheque());
        ++n;
        ASSERT_TRUE(waitUntil([&] { return remote_->callsNamed(QStringLiteral("sendMediaUrl")).size() == n; }));
        EXPECT_EQ(remote_->callsNamed(QStringLiteral("sendMediaUrl")).last().args, c.attendu);
    }
}

TEST_F(ComposerEnvoisTest, PositionCardAndInteractiveSheets)
{
    composer();
    // A position pasted as a map link.
    QCoro::Task<void> position = bar().envoyerUnePosition();
    ASSERT_TRUE(waitUntil([&] { return feuille(QStringLiteral("feuillePosition")) != nullptr; }));
    QWidget *f = feuille(QStringLiteral("feuillePosition"));
    auto *envoyerPosition = f->findChild<QPushButton *>(QStringLiteral("envoyerPosition"));
    f->findChild<QLineEdit *>(QStringLiteral("lienCarte"))->setText(QStringLiteral("pas une position"));
    EXPECT_FALSE(envoyerPosition->isEnabled());
    f->findChild<QLineEdit *>(QStringLiteral("lienCarte"))
        ->setText(QStringLiteral("https://maps.example/?q=-4.3217,15.3125"));
    f->findChild<QLineEdit *>(QStringLiteral("nomLieu"))->setText(QStringLiteral(" Atelier "));
    envoyerPosition->click();
    await(std::move(position));
    ASSERT_TRUE(waitUntil([&] { return remote_->callsNamed(QStringLiteral("sendLocation")).size() == 1; }));
    EXPECT_EQ(remote_->callsNamed(QStringLiteral("sendLocation")).at(0).args,
              (QVariantList{kConv, QString(), QStringLiteral("Atelier"), -4.3217, 15.3125}));

    // A free contact card.
    QCoro::Task<void> carte = bar().envoyerUneCarte();
    ASSERT_TRUE(waitUntil([&] { return feuille(QStringLiteral("feuilleContacts")) != nullptr; }));
    f = feuille(QStringLiteral("feuilleContacts"));
    f->findChild<QLineEdit *>(QStringLiteral("nomCarte"))->setText(QStringLiteral("Service client"));
    f->findChild<QLineEdit *>(QStringLiteral("numerosCarte"))->setText(QStringLiteral("+243810000000"));
    f->findChild<QPushButton *>(QStringLiteral("envoyerCartes"))->click();
    await(std::move(carte));
    ASSERT_TRUE(waitUntil([&] { return remote_->callsNamed(QStringLiteral("sendContacts")).size() == 1; }));
    const QVariantList cartes = remote_->callsNamed(QStringLiteral("sendContacts")).at(0).args.at(1).toList();
    ASSERT_EQ(cartes.size(), 1);
    EXPECT_EQ(cartes.at(0).toMap().value(QStringLiteral("nom")).toString(), QStringLiteral("Service client"));

    // Buttons: the sheet sends by itself and closes.
    QCoro::Task<void> menu = bar().envoyerUnMenu();
    ASSERT_TRUE(waitUntil([&] { return feuille(QStringLiteral("composeurInteractif")) != nullptr; }));
    f = feuille(QStringLiteral("composeurInteractif"));
    f->findChild<QPlainTextEdit *>(QStringLiteral("corpsInteractif"))->setPlainText(QStringLiteral("Quand passez-vous ?"));
    const QList<QLineEdit *> titres = f->findChildren<QLineEdit *>(QStringLiteral("titreOption"));
    ASSERT_EQ(titres.size(), 2);
    titres.at(0)->setText(QStringLiteral("Matin"));
    titres.at(1)->setText(QStringLiteral("Soir"));
    f->findChild<QPushButton *>(QStringLiteral("envoyerInteractif"))->click();
    await(std::move(menu));
    ASSERT_EQ(remote_->callsNamed(QStringLiteral("sendInteractive")).size(), 1);
    const QVariantList args = remote_->callsNamed(QStringLiteral("sendInteractive")).at(0).args;
    EXPECT_EQ(args.at(1).toString(), QStringLiteral("Quand passez-vous ?"));
    EXPECT_EQ(args.at(2).toString(), QStringLiteral("button"));
    EXPECT_EQ(args.at(4).toList().size(), 2);
}

} // namespace

namespace {

// The rich sends on the real remote repository: offline, a template and a
// quick reply chosen in the composer are written on the device at once,
// "pending", and reach the server when the link comes back.
TEST_F(ComposerEnvoisTest, OfflineRichSendsArePendingOnTheDeviceAndLeaveWithTheLink)
{
    auto reel = std::make_shared<FirestoreChatRepository>(kT1, QStringLiteral("Agent Awa"));
    auto depot = std::make_shared<DriftChatRepository>(
        kT1, QStringLiteral("Agent Awa"), SyncCoordinator::instance().db(), [](QString, int) {}, [] {},
        [](QDateTime, int, std::optional<QStringList>) -> QCoro::Task<int> { co_return 0; }, reel);
    ChatController chat(depot, {}, false, uid_, shortTimings());
    ASSERT_TRUE(waitUntil([&] { return chat.conversations().size() == 1; }));
    chat.select(kConv);
    ASSERT_TRUE(waitUntil([&] { return chat.messagesLoaded(); }));
    auto *c = new ChatInputBar(chat, true, false, kConv, services(), ecran_);
    ecran_->layout()->addWidget(c);
    pumpEvents(30);

    link().setState(backend::NetworkLink::State::Offline);
    QTest::keyClicks(c->champ(), QStringLiteral("/bonjour"));
    ASSERT_EQ(c->entreesAffichees().size(), 1);
    cliquerLigne(c->listeSlash(), 0);
    const QString messages = QStringLiteral("tenants/t1/conversations/") + kConv + QStringLiteral("/messages");
    auto enAttente = [&] {
        const backend::QuerySnapshot s = await(db().collection(messages).get(backend::Source::Cache));
        QStringList out;
        for (const backend::DocumentSnapshot &d : s.docs()) {
            const QVariantMap m = backend::mapToVariant(d.data());
            if (m.value(QStringLiteral("status")).toString() == QLatin1String("pending"))
                out.append(m.value(QStringLiteral("text")).toString());
        }
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return enAttente() == QStringList{QStringLiteral("Bonjour !")}; }));
    EXPECT_EQ(c->champ()->toPlainText(), QString());

    link().setState(backend::NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] {
        backend::QuerySpec q;
        q.collection = backend::ResourcePath::parse(messages).take();
        return await(backend_->documentServer().adminQuery(q)).size() == 1;
    }, 10000));
    delete c;
}

} // namespace
