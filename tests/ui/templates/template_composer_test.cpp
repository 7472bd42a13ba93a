// The template composer's page on a real embedded backend (documents,
// storage and the application's rules) whose "createTemplate" and
// "editTemplate" answer as the messaging server would: how it opens (a
// copy, an edit), wide and narrow, the preview following the form, what a
// submission sends, uploads and stores, and every failure, which keeps the
// page open with what was typed.
#include "services/regles_documents.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/templates/ouverture_composeur.h"
#include "ui/templates/template_composer.h"
#include "ui/templates/templates_fixture.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

QVariantMap composant(const char *type, QVariantMap champs)
{
    champs.insert(QStringLiteral("type"), QString::fromLatin1(type));
    return champs;
}

WhatsAppTemplate approuve(std::optional<QString> id = QStringLiteral("991"))
{
    QVariantMap m{{"name", "suivi_commande"},
                  {"status", "APPROVED"},
                  {"category", "MARKETING"},
                  {"language", "fr"},
                  {"components",
                   QVariantList{composant("HEADER", {{"format", "IMAGE"}}),
                                composant("BODY", {{"text", "Bonjour {{1}}, votre commande est partie."},
                                                   {"example", QVariantMap{{"body_text", QVariantList{QVariantList{"Awa"}}}}}}),
                                composant("BUTTONS", {{"buttons", QVariantList{QVariantMap{{"type", "QUICK_REPLY"},
                                                                                           {"text", "Merci"}}}}})}}};
    if (id)
        m.insert("id", *id);
    return WhatsAppTemplate::fromMap(m);
}

WhatsAppTemplate texte()
{
    return WhatsAppTemplate::fromMap(
        {{"name", "facture_prete"},
         {"category", "UTILITY"},
         {"language", "en"},
         {"components", QVariantList{composant("HEADER", {{"format", "TEXT"}, {"text", "Votre facture"}}),
                                     composant("BODY", {{"text", "Bonjour, votre facture est prête."}}),
                                     composant("BUTTONS", {{"buttons", QVariantList{QVariantMap{{"type", "QUICK_REPLY"},
                                                                                                {"text", "Payer"}}}}})}}});
}

class TemplateComposerTest : public TemplatesFixture
{
protected:
    void SetUp() override
    {
        TemplatesFixture::SetUp();
        connecter(QStringLiteral("tenant_admin"));
        backend_->documentServer().setRuleHook(reglesDocuments());
        ASSERT_TRUE(dossier_.isValid());
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(QColor(0x38, 0x8E, 0x3C));
        photo_ = dossier_.filePath(QStringLiteral("vitrine.png"));
        ASSERT_TRUE(image.save(photo_));
        services.formulaire.choisirFichier = [this](QWidget *, QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(photo_);
        };
    }

    void TearDown() override
    {
        page_.clear();
        TemplatesFixture::TearDown();
    }

    TemplateComposerScreen *ouvrir(std::optional<WhatsAppTemplate> existant, std::optional<WhatsAppTemplate> copie)
    {
        resultat.reset();
        async::fireAndForget(
            [](QWidget *w, std::optional<WhatsAppTemplate> e, std::optional<WhatsAppTemplate> c,
               ServicesTemplateComposer s, std::optional<bool> *r) -> QCoro::Task<void> {
                QCoro::Task<bool> t = TemplateComposerScreen::open(w, std::move(e), std::move(c), std::move(s));
                *r = co_await std::move(t);
            }(ecran(), std::move(existant), std::move(copie), services, &resultat),
            QStringLiteral("TEST"));
        EXPECT_TRUE(waitUntil([this] {
            page_ = qobject_cast<TemplateComposerScreen *>(Navigateur::racine()->pageCourante());
            return page_ != nullptr;
        }));
        pumpEvents(10);
        return page_;
    }

    template <typename T>
    T *champ(const char *nom) const
    {
        return page_->findChild<T *>(QString::fromLatin1(nom));
    }
    void ecrire(const char *nom, const QString &texte)
    {
        if (auto *l = champ<QLineEdit>(nom))
            l->setText(texte);
        else
            champ<QPlainTextEdit>(nom)->setPlainText(texte);
    }
    QAbstractButton *soumettre() const { return champ<QAbstractButton>("boutonSoumettre"); }
    // The window, then the pages inside it, take the size (the fixture's
    // window lays out nothing).
    void redimensionner(int largeur, int hauteur)
    {
        QList<QWidget *> chaine;
        for (QWidget *w = page_; w; w = w->parentWidget())
            chaine.prepend(w);
        for (QWidget *w : chaine)
            w->resize(largeur, hauteur);
    }
    void choisirImage()
    {
        champ<QPushButton>("puce_image")->click();
        await(page_->form()->choisirEchantillon());
        ASSERT_TRUE(page_->form()->contenu().echantillon);
    }
    // Presses submit and waits for the page to close with its answer.
    void reussir()
    {
        soumettre()->click();
        ASSERT_TRUE(waitUntil([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed page goes
            return resultat.has_value() || !dialogueErreur().isEmpty();
        }));
        ASSERT_TRUE(resultat.has_value()) << dialogueErreur().toStdString();
    }
    // Presses submit and waits for a message or an error dialog.
    void echouer()
    {
        soumettre()->click();
        ASSERT_TRUE(waitUntil([this] { return !messages.isEmpty() || !dialogueErreur().isEmpty(); }));
        EXPECT_FALSE(resultat.has_value());
    }
    void fermerPage()
    {
        fermerDialogues();
        page_->close();
        ASSERT_TRUE(waitUntil([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return resultat.has_value();
        }));
    }
    QString titreDialogue() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                if (auto *t = d->findChild<QLabel *>(QStringLiteral("titreErreur")))
                    return t->text();
        return {};
    }
    Map document(const QString &chemin)
    {
        const auto d = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(chemin).take()));
        return d ? d->fields : Map{};
    }
    int appels(const QString &nom) const { return int(recus.value(nom).size()); }

    ServicesTemplateComposer services;
    std::optional<bool> resultat;
    QPointer<TemplateComposerScreen> page_;
    QTemporaryDir dossier_;
    QString photo_;
};

TEST_F(TemplateComposerTest, ACopyOpensAsACreationWideOrInTabsAndThePreviewFollowsTheForm)
{
    ouvrir(std::nullopt, texte());
    EXPECT_EQ(page_->barre()->titre(), QStringLiteral("Nouveau modèle"));
    EXPECT_EQ(soumettre()->text(), QStringLiteral("Soumettre"));
    EXPECT_TRUE(champ<QLineEdit>("champNom")->text().isEmpty());
    EXPECT_TRUE(champ<QLineEdit>("champNom")->isEnabled());
    EXPECT_TRUE(champ<QCheckBox>("interrupteurCategorie"));
    EXPECT_EQ(page_->apercu()->texteEntete(), QStringLiteral("Votre facture"));
    EXPECT_EQ(page_->apercu()->texteCorps(), QStringLiteral("Bonjour, votre facture est prête."));
    EXPECT_EQ(page_->apercu()->libellesBoutons(), QStringList{"Payer"});

    // Wide: side by side, the preview 360 wide, no tabs.
    redimensionner(1400, 900);
    ASSERT_TRUE(waitUntil([this] { return page_->cote(); }));
    auto *panneau = champ<QScrollArea>("panneauApercu");
    ASSERT_TRUE(waitUntil([panneau] { return panneau->width() == TemplateComposerScreen::kLargeurApercu; }));
    EXPECT_TRUE(panneau->isVisible());
    EXPECT_EQ(panneau->width(), TemplateComposerScreen::kLargeurApercu);
    EXPECT_FALSE(champ<QTabBar>("ongletsComposeur")->isVisible());
    EXPECT_TRUE(page_->form()->isVisible());

    // Narrow: "Création" then "Aperçu".
    redimensionner(800, 900);
    ASSERT_TRUE(waitUntil([this] { return !page_->cote(); }));
    auto *onglets = champ<QTabBar>("ongletsComposeur");
    EXPECT_TRUE(onglets->isVisible());
    EXPECT_EQ(onglets->tabText(0), QStringLiteral("Création"));
    EXPECT_EQ(onglets->tabText(1), QStringLiteral("Aperçu"));
    EXPECT_TRUE(page_->form()->isVisible());
    EXPECT_FALSE(panneau->isVisible());
    onglets->setCurrentIndex(1);
    EXPECT_TRUE(panneau->isVisible());
    EXPECT_FALSE(page_->form()->isVisible());
    onglets->setCurrentIndex(0);

    // Each keystroke reaches the bubble.
    ecrire("champCorps", QStringLiteral("  Bonjour {{1}}  "));
    EXPECT_EQ(page_->apercu()->texteCorps(), QStringLiteral("Bonjour {{1}}"));
    ecrire("champCorps", QStringLiteral("   "));
    EXPECT_TRUE(page_->apercu()->corpsVide());
    EXPECT_EQ(page_->apercu()->texteCorps(), TemplatePreview::kPlaceholder);
    champ<QPushButton>("puce_video")->click();
    EXPECT_EQ(page_->apercu()->media(), QStringLiteral("VIDÉO"));
    EXPECT_TRUE(page_->apercu()->texteEntete().isEmpty());
    champ<QPushButton>("categorie_AUTHENTICATION")->click();
    EXPECT_EQ(page_->apercu()->texteCorps(), QStringLiteral("123456 est votre code de vérification."));
    EXPECT_EQ(page_->apercu()->libellesBoutons(), QStringList{"Copier le code"});

    // Left without saving: no result, nothing sent.
    Navigateur::racine()->demanderRetour();
    ASSERT_TRUE(waitUntil([this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return resultat.has_value();
    }));
    EXPECT_FALSE(*resultat);
}

TEST_F(TemplateComposerTest, ANewTemplateUploadsItsSampleIsSubmittedAndKeepsItsShortcut)
{
    fonction(QStringLiteral("createTemplate"), QJsonObject{{"id", "5501"}});
    ouvrir(std::nullopt, std::nullopt);
    ecrire("champNom", QStringLiteral("offre_mai"));
    ecrire("champRaccourci", QStringLiteral(" Promo "));
    choisirImage();
    EXPECT_EQ(page_->apercu()->media(), QStringLiteral("photo"));
    ecrire("champCorps", QStringLiteral("Bonjour {{1}}, -20 % ce mois-ci."));
    ecrire("champExemplesCorps", QStringLiteral("Awa"));
    champ<QPushButton>("categorie_MARKETING")->click();
    champ<QCheckBox>("interrupteurCategorie")->setChecked(false);

    reussir();
    EXPECT_TRUE(*resultat);
    EXPECT_TRUE(ditMessage(QStringLiteral("Modèle soumis à Meta ✅")));

    ASSERT_EQ(appels("createTemplate"), 1);
    const QVariantMap envoye = recus.value("createTemplate").first();
    EXPECT_EQ(envoye.keys(), (QStringList{"allowCategoryChange", "category", "components", "language", "mediaHeader",
                                          "name"}));
    EXPECT_EQ(envoye.value("name"), "offre_mai");
    EXPECT_EQ(envoye.value("category"), "MARKETING");
    EXPECT_EQ(envoye.value("language"), "fr");
    EXPECT_EQ(envoye.value("allowCategoryChange"), false);
    EXPECT_EQ(QJsonArray::fromVariantList(envoye.value("components").toList()),
              QJsonDocument::fromJson(R"([{"type":"BODY","text":"Bonjour {{1}}, -20 % ce mois-ci.",
                                           "example":{"body_text":[["Awa"]]}}])")
                  .array());
    const QVariantMap media = envoye.value("mediaHeader").toMap();
    EXPECT_EQ(media.value("format"), "IMAGE");
    EXPECT_EQ(media.value("mime"), "image/png");

    // The sample is stored under the workspace with its type.
    auto ref = backend_->storage().refFromUrl(media.value("sampleUrl").toString());
    ASSERT_TRUE(ref.ok());
    EXPECT_TRUE(ref->fullPath().startsWith("tenants/t1/template-samples/"));
    EXPECT_TRUE(ref->fullPath().endsWith(".png"));
    const backend::StorageMetadata meta = await(ref->getMetadata());
    EXPECT_EQ(meta.contentType, "image/png");
    QFile fichier(photo_);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    EXPECT_EQ(meta.size, fichier.size());

    EXPECT_EQ(document("tenants/t1/templateMeta/offre_mai"), (Map{{"shortcut", Value("promo")}}));
}

TEST_F(TemplateComposerTest, AnEditSendsOnlyItsIdCategoryAndComponentsAndAClearedShortcutGoes)
{
    const Value cree(backend::Timestamp::fromMicros(1'700'000'000'000'000));
    serverSet("tenants/t1/templateMeta/suivi_commande", {{"shortcut", Value("suivi")}, {"creeA", cree}});
    fonction(QStringLiteral("editTemplate"), QJsonObject{});
    ouvrir(approuve(), std::nullopt);
    EXPECT_EQ(page_->barre()->titre(), QStringLiteral("Modifier le modèle"));
    EXPECT_EQ(soumettre()->text(), QStringLiteral("Enregistrer"));
    EXPECT_FALSE(champ<QLineEdit>("champNom")->isEnabled());
    EXPECT_FALSE(champ<QLineEdit>("champLangue")->isEnabled());
    EXPECT_FALSE(champ<QCheckBox>("interrupteurCategorie"));
    // The saved shortcut comes after the first frame.
    ASSERT_TRUE(waitUntil([this] { return champ<QLineEdit>("champRaccourci")->text() == "suivi"; }));
    ecrire("champRaccourci", QString());
    ecrire("champCorps", QStringLiteral("Bonjour {{1}}, votre commande arrive demain."));

    reussir();
    EXPECT_TRUE(*resultat);
    EXPECT_TRUE(ditMessage(QStringLiteral("Modèle modifié ✅")));
    ASSERT_EQ(appels("editTemplate"), 1);
    const QVariantMap envoye = recus.value("editTemplate").first();
    EXPECT_EQ(envoye.keys(), (QStringList{"category", "components", "id"}));
    EXPECT_EQ(envoye.value("id"), "991");
    EXPECT_EQ(envoye.value("category"), "MARKETING");
    // The image header stays as it is at Meta: nothing is sent about it.
    EXPECT_EQ(QJsonArray::fromVariantList(envoye.value("components").toList()),
              QJsonDocument::fromJson(R"([{"type":"BODY","text":"Bonjour {{1}}, votre commande arrive demain.",
                                           "example":{"body_text":[["Awa"]]}},
                                          {"type":"BUTTONS","buttons":[{"type":"QUICK_REPLY","text":"Merci"}]}])")
                  .array());
    // The shortcut is gone; the server's creation time stays.
    EXPECT_EQ(document("tenants/t1/templateMeta/suivi_commande"), (Map{{"creeA", cree}}));
}

TEST_F(TemplateComposerTest, WhatStopsASubmissionBeforeAnythingIsSent)
{
    fonction(QStringLiteral("createTemplate"), QJsonObject{});
    fonction(QStringLiteral("editTemplate"), QJsonObject{});
    ouvrir(std::nullopt, std::nullopt);
    echouer();
    EXPECT_EQ(messages, QStringList{"Nom requis."});

    messages.clear();
    fermerDialogues();
    ecrire("champNom", QStringLiteral("offre"));
    echouer();
    EXPECT_EQ(messages, QStringList{"Corps requis."});

    messages.clear();
    fermerDialogues();
    ecrire("champCorps", QStringLiteral("Bonjour"));
    ecrire("champPied", QStringLiteral("Réf. {{1}}"));
    QString bloquant;
    for (const ProblemeModele &p : page_->form()->contenu().problemes())
        if (p.bloquant && bloquant.isEmpty())
            bloquant = p.toString();
    ASSERT_FALSE(bloquant.isEmpty());
    echouer();
    EXPECT_EQ(dialogueErreur(), bloquant);
    EXPECT_EQ(titreDialogue(), QStringLiteral("Opération impossible"));
    fermerDialogues();

    // An authentication template needs no body.
    champ<QPushButton>("categorie_AUTHENTICATION")->click();
    ecrire("champCorps", QString());
    ecrire("champNom", QStringLiteral("code_connexion"));
    reussir();
    EXPECT_EQ(appels("createTemplate"), 1);
    EXPECT_EQ(recus.value("createTemplate").first().value("category"), "AUTHENTICATION");

    // An edited template without its identifier at Meta.
    messages.clear();
    ouvrir(approuve(std::nullopt), std::nullopt);
    echouer();
    EXPECT_EQ(dialogueErreur(), QStringLiteral("Ce modèle n'a pas encore d'identifiant chez Meta : attendez sa "
                                               "synchronisation avant de le modifier."));
    EXPECT_FALSE(page_->busy());
    EXPECT_EQ(appels("editTemplate"), 0);
}

TEST_F(TemplateComposerTest, FailuresAreToldAndThePageKeepsWhatWasTyped)
{
    const QString refusHote = QStringLiteral("La fonction serveur « createTemplate » n'est pas disponible sur ce serveur.");
    const struct
    {
        const char *nom;
        std::function<void()> preparer;
        QString attendu;
    } cas[] = {
        {"the embedded host does not serve createTemplate", [] {}, refusHote},
        {"a refusal of the server",
         [this] {
             fonction(QStringLiteral("createTemplate"), QJsonObject{{"_echec", "Ce nom existe déjà chez Meta."}});
         },
         QStringLiteral("Ce nom existe déjà chez Meta.")},
        {"no workspace at upload time",
         [this] { services.tenantId = [] { return std::optional<QString>(); }; },
         QStringLiteral("Session expirée : reconnectez-vous avant d'envoyer le modèle.")},
        {"the storage refuses the sample",
         [this] { services.tenantId = [] { return std::optional<QString>("t2"); }; },
         QStringLiteral("L'échantillon n'a pas pu être déposé. Vérifiez le fichier et votre connexion, puis "
                        "réessayez.")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        services = {};
        services.formulaire.choisirFichier = [this](QWidget *, QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(photo_);
        };
        c.preparer();
        ouvrir(std::nullopt, std::nullopt);
        ecrire("champNom", QStringLiteral("offre_mai"));
        choisirImage();
        ecrire("champCorps", QStringLiteral("Nos prix baissent ce mois-ci."));
        echouer();
        EXPECT_EQ(dialogueErreur(), c.attendu);
        EXPECT_FALSE(resultat.has_value());
        EXPECT_FALSE(page_->busy());
        EXPECT_TRUE(soumettre()->isVisible());
        EXPECT_FALSE(champ<QFrame>("bandeauEnvoi")->isVisible());
        EXPECT_EQ(champ<QLineEdit>("champNom")->text(), QStringLiteral("offre_mai"));
        EXPECT_TRUE(page_->form()->contenu().echantillon);
        fermerPage();
    }
}

TEST_F(TemplateComposerTest, TheOperatorsOfferIsWrittenOrItsFailureToldBeforeTheSaveGoesOn)
{
    fonction(QStringLiteral("createTemplate"), QJsonObject{});
    services.formulaire.superAdmin = true;
    std::optional<std::tuple<WhatsAppTemplate, QString, QString, QString>> offre;
    services.proposer = [&offre](WhatsAppTemplate m, QString famille, QString titre, QString usage) -> QCoro::Task<void> {
        offre = std::make_tuple(m, famille, titre, usage);
        co_return;
    };
    ouvrir(std::nullopt, texte());
    ecrire("champNom", QStringLiteral("facture_prete"));
    champ<QCheckBox>("interrupteurPartage")->setChecked(true);
    ecrire("champTitrePartage", QStringLiteral("Facture prête"));
    reussir();
    ASSERT_TRUE(offre);
    const auto &[modele, famille, titre, usage] = *offre;
    EXPECT_EQ(modele.name, QStringLiteral("facture_prete"));
    EXPECT_EQ(modele.status, QStringLiteral("PENDING"));
    EXPECT_EQ(modele.language, QStringLiteral("en"));
    EXPECT_EQ(QJsonArray::fromVariantList(QVariantList(modele.components.begin(), modele.components.end())),
              QJsonArray::fromVariantList(recus.value("createTemplate").first().value("components").toList()));
    EXPECT_EQ(famille, QStringLiteral("autre"));
    EXPECT_EQ(titre, QStringLiteral("Facture prête"));

    // The library refuses a workspace that is not the operator's: the
    // template is created all the same, and the user told so first.
    services.proposer = {};
    messages.clear();
    ouvrir(std::nullopt, texte());
    ecrire("champNom", QStringLiteral("facture_prete"));
    champ<QCheckBox>("interrupteurPartage")->setChecked(true);
    soumettre()->click();
    ASSERT_TRUE(waitUntil([this] { return !dialogueErreur().isEmpty(); }));
    EXPECT_EQ(titreDialogue(), QStringLiteral("Modèle créé, mais non proposé au parc"));
    EXPECT_FALSE(resultat.has_value());
    fermerDialogues();
    ASSERT_TRUE(waitUntil([this] { return resultat.has_value(); }));
    EXPECT_TRUE(*resultat);
    EXPECT_TRUE(ditMessage(QStringLiteral("Modèle soumis à Meta ✅")));
}

TEST_F(TemplateComposerTest, WhileSubmittingNothingElseStartsAndThePageStays)
{
    QTimer porte;
    porte.setSingleShot(true);
    int appelsCreation = 0;
    backend_->functions().registerFunction(
        QStringLiteral("createTemplate"),
        [&](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            ++appelsCreation;
            co_await qCoro(&porte, &QTimer::timeout);
            co_return QJsonValue(QJsonObject{});
        });
    ouvrir(std::nullopt, texte());
    ecrire("champNom", QStringLiteral("facture_prete"));
    soumettre()->click();
    ASSERT_TRUE(waitUntil([&] { return appelsCreation == 1; }));
    EXPECT_TRUE(page_->busy());
    EXPECT_FALSE(soumettre()->isVisible());
    EXPECT_TRUE(champ<QWidget>("attenteSoumission")->isVisible());
    await(page_->submit());
    EXPECT_FALSE(Navigateur::racine()->demanderRetour());
    EXPECT_EQ(Navigateur::racine()->pageCourante(), page_.data());

    porte.start(0);
    ASSERT_TRUE(waitUntil([this] { return resultat.has_value(); }));
    EXPECT_TRUE(*resultat);
    EXPECT_EQ(appelsCreation, 1);
}

TEST_F(TemplateComposerTest, WithTheLinkDownAfterTheCreationTheShortcutStandsOnTheDevice)
{
    fonction(QStringLiteral("createTemplate"), [this](const QVariantMap &) {
        link().setState(backend::NetworkLink::State::Offline);
        NetworkService::instance().setEnLigne(false);
        return QJsonObject{};
    });
    ouvrir(std::nullopt, texte());
    ecrire("champNom", QStringLiteral("facture_prete"));
    ecrire("champRaccourci", QStringLiteral("facture"));
    reussir();
    EXPECT_TRUE(*resultat);
    EXPECT_EQ(await(TemplateRepository().shortcuts(kT1)).value("facture_prete"), QStringLiteral("facture"));
    EXPECT_TRUE(document("tenants/t1/templateMeta/facture_prete").empty());

    link().setState(backend::NetworkLink::State::Online);
    NetworkService::instance().setEnLigne(true);
    ASSERT_TRUE(waitUntil([this] { return !document("tenants/t1/templateMeta/facture_prete").empty(); }));
    EXPECT_EQ(document("tenants/t1/templateMeta/facture_prete"), (Map{{"shortcut", Value("facture")}}));
}

TEST_F(TemplateComposerTest, ScreensOpenThePageThroughTheOpener)
{
    std::optional<bool> r;
    async::fireAndForget(
        [](QWidget *w, std::optional<bool> *r) -> QCoro::Task<void> {
            QCoro::Task<bool> t = OuvertureComposeur::ouvrir(w, std::nullopt, texte());
            *r = co_await std::move(t);
        }(ecran(), &r),
        QStringLiteral("TEST"));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<TemplateComposerScreen *>(Navigateur::racine()->pageCourante()); }));
    auto *page = qobject_cast<TemplateComposerScreen *>(Navigateur::racine()->pageCourante());
    EXPECT_FALSE(page->editing());
    EXPECT_EQ(page->form()->contenu().corps, QStringLiteral("Bonjour, votre facture est prête."));
    Navigateur::racine()->demanderRetour();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return r.has_value();
    }));
    EXPECT_FALSE(*r);
}

} // namespace
