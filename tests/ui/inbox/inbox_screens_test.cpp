// The screens around the conversation list: the discussions screen and the
// blocked contacts on a real chat state, message search with its answers
// read strictly, the template picker's choice and payload, and the contact
// registration sheet's saves.
#include "ui/inbox/inbox_fixture.h"

#include "ui/common/forms/champ_telephone.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/inbox/add_contacts_sheet.h"
#include "ui/inbox/blocked_contacts_screen.h"
#include "ui/inbox/crochets_discussions.h"
#include "ui/inbox/discussions_screen.h"
#include "ui/inbox/inbox_panel.h"
#include "ui/inbox/conversation_tile.h"
#include "ui/common/kovra_search_field.h"
#include "ui/inbox/message_search_screen.h"
#include "ui/inbox/send_template_picker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

class InboxScreensTest : public InboxFixture
{
};

TEST_F(InboxScreensTest, TheDiscussionsScreenShowsOnePaneAtATime)
{
    store({fiche(QStringLiteral("243810000001"), QStringLiteral("Awa"), kBase)});
    connecter();
    ChatController &c = demarrer();
    auto *ecran = montrer(new DiscussionsScreen);
    ASSERT_TRUE(ecran->panel());
    EXPECT_TRUE(ecran->panel()->appBar()->flecheVisible());
    c.setSearch(QStringLiteral("aw"));
    ASSERT_TRUE(waitUntil([&] { return ecran->panel()->model()->conversations().size() == 1; }));
    ecran->panel()->ouvrirLigne(QStringLiteral("243810000001"));
    ASSERT_TRUE(waitUntil([&] { return ecran->conversationAffichee() == QStringLiteral("243810000001"); }));
    pumpEvents(20);
    EXPECT_FALSE(ecran->panel());
    ASSERT_TRUE(ecran->ecranConversation());
    // Its back arrow closes the conversation: a new list, the search kept.
    auto *retour = ecran->ecranConversation()->findChild<QToolButton *>(QStringLiteral("boutonRetour"));
    ASSERT_TRUE(retour);
    retour->click();
    EXPECT_FALSE(c.selectedId().has_value());
    ASSERT_TRUE(waitUntil([&] { return ecran->panel() != nullptr; }));
    EXPECT_EQ(c.search(), QStringLiteral("aw"));
    EXPECT_TRUE(ecran->panel()->recherche()->texte().isEmpty());
    // The clear button shows once the chat state's search has ended.
    ASSERT_TRUE(waitUntil([&] { return !c.searching(); }));
    EXPECT_TRUE(ecran->panel()->recherche()->boutonEffacer()->isVisibleTo(ecran->panel()));
}

TEST_F(InboxScreensTest, BlockedContactsAreListedAndUnblocked)
{
    auto sansNom = fiche(QStringLiteral("243810000009"), QString(), kBase);
    sansNom.blocked = true;
    auto libre = fiche(QStringLiteral("243810000001"), QStringLiteral("Awa"), kBase + 10);
    store({sansNom, libre});
    connecter();
    ChatController &c = demarrer();
    auto *ecran = montrer(new BlockedContactsScreen(&c));
    ASSERT_TRUE(waitUntil([&] { return ecran->etat() == QStringLiteral("liste"); }));
    ASSERT_EQ(ecran->model()->rowCount(), 1);
    EXPECT_EQ(ecran->model()->index(0).data().toString(), QStringLiteral("243810000009"));
    EXPECT_EQ(ecran->appBar()->titre(), QStringLiteral("Contacts bloqués"));

    const QRect ligne = ecran->vue()->visualRect(ecran->model()->index(0));
    QTest::mouseClick(ecran->vue()->viewport(), Qt::LeftButton, {}, BlockedContactDelegate::zoneBouton(ligne).center());
    ASSERT_TRUE(waitUntil([&] { return ecran->etat() == QStringLiteral("vide"); }));
    EXPECT_EQ(localConversation(QStringLiteral("243810000009")).value(QStringLiteral("blocked")).toInt(), 0);
    EXPECT_TRUE(outboxKinds().contains(QStringLiteral("set_blocked")));
}

// ------------------------------------------------------------ Message search

TEST(MessageSearchRecords, AnswersAreReadStrictly)
{
    const QVariantMap hit{{QStringLiteral("conversationId"), QStringLiteral("c1")},
                          {QStringLiteral("phone"), QStringLiteral("243810000001")},
                          {QStringLiteral("direction"), QStringLiteral("outgoing")},
                          {QStringLiteral("agentName"), QStringLiteral("Paul")},
                          {QStringLiteral("city"), QStringLiteral("Gombe")},
                          {QStringLiteral("text"), QStringLiteral("Avenue du commerce")},
                          {QStringLiteral("at"), 1'700'000'000'000.0}};
    const MessageSearchResult r = MessageSearchResult::fromMap(
        {{QStringLiteral("hits"), QVariantList{hit, QStringLiteral("pas une carte")}},
         {QStringLiteral("truncated"), true},
         {QStringLiteral("partial"), QStringLiteral("true")},
         {QStringLiteral("scanned"), 812.7},
         {QStringLiteral("days"), 90}});
    ASSERT_EQ(r.hits.size(), 1);
    EXPECT_TRUE(r.truncated);
    EXPECT_FALSE(r.partial);
    EXPECT_EQ(r.scanned, 812);
    EXPECT_EQ(r.days, 90);
    EXPECT_EQ(r.conversations, 0);
    const MessageHit &h = r.hits.first();
    EXPECT_EQ(h.who(), QStringLiteral("+243810000001"));
    EXPECT_EQ(MessageHitDelegate::ligneDetails(h), QStringLiteral("Envoyé par Paul · Gombe · +243810000001"));
    EXPECT_EQ(MessageHit::fromMap({}).at, QDateTime::fromMSecsSinceEpoch(0).toLocalTime());
    EXPECT_EQ(MessageHitDelegate::ligneDetails(MessageHit::fromMap({{QStringLiteral("direction"), QStringLiteral("incoming")}})),
              QStringLiteral("Reçu · +"));

    const struct
    {
        const char *nom;
        QVariantMap reponse;
    } malformees[] = {
        {"hits not a list", {{QStringLiteral("hits"), QStringLiteral("x")}}},
        {"text not a text", {{QStringLiteral("hits"), QVariantList{QVariantMap{{QStringLiteral("text"), 3}}}}}},
        {"days not a number", {{QStringLiteral("days"), QStringLiteral("30")}}},
    };
    for (const auto &m : malformees)
        EXPECT_ANY_THROW(MessageSearchResult::fromMap(m.reponse)) << m.nom;
}

class MessageSearchScreenTest : public InboxFixture
{
};

TEST_F(MessageSearchScreenTest, SearchesWindowsAndKeepsOnlyTheNewestAnswer)
{
    struct Appel
    {
        int jours;
        QString texte;
    };
    QList<Appel> appels;
    QString recu;
    int retardPremier = 300;
    auto chercheur = [&](int jours, QString texte) -> QCoro::Task<MessageSearchResult> {
        appels.append({jours, texte});
        const int retard = appels.size() == 1 ? retardPremier : 0;
        MessageSearchResult r;
        r.days = jours;
        if (texte == QStringLiteral("prix")) {
            MessageHit h;
            h.conversationId = QStringLiteral("c-") + QString::number(appels.size());
            h.text = QStringLiteral("Le prix est de 650 USD");
            h.direction = QStringLiteral("incoming");
            r.hits.append(h);
            r.conversations = 1;
            r.scanned = 40;
        }
        return [](MessageSearchResult r, int retard) -> QCoro::Task<MessageSearchResult> {
            if (retard > 0)
                co_await async::sleep(retard);
            co_return r;
        }(r, retard);
    };
    // A one-letter query is put in the field and not sent.
    auto *ecran = montrer(new MessageSearchScreen(QStringLiteral("p"), [&](const QString &id) { recu = id; }, chercheur));
    pumpEvents(30);
    EXPECT_TRUE(appels.isEmpty());
    EXPECT_EQ(ecran->etat(), QStringLiteral("intro"));
    ecran->lancer();
    EXPECT_EQ(ecran->texteErreur()->text(), MessageSearchScreen::kTropCourt);

    // The window chip before any search only moves the selection.
    ecran->choisirJours(7);
    EXPECT_TRUE(appels.isEmpty());

    ecran->champ()->setText(QStringLiteral("rien"));
    ecran->lancer(); // slow
    ecran->champ()->setText(QStringLiteral("prix"));
    Q_EMIT ecran->champ()->returnPressed(); // the keyboard's action runs beside it
    ASSERT_TRUE(waitUntil([&] { return ecran->etat() == QStringLiteral("liste"); }));
    pumpEvents(400); // the first, older answer arrives and is dropped
    EXPECT_EQ(ecran->etat(), QStringLiteral("liste"));
    EXPECT_EQ(appels.size(), 2);
    EXPECT_EQ(ecran->resume()->text(),
              QStringLiteral("1 message(s) trouvé(s) dans 1 discussion(s) — 40 messages relus."));

    // A new window searches again; an emptied field says so.
    ecran->choisirJours(90);
    ASSERT_TRUE(waitUntil([&] { return appels.size() == 3 && !ecran->occupe(); }));
    EXPECT_EQ(appels.last().jours, 90);
    ecran->champ()->clear();
    ecran->choisirJours(365);
    EXPECT_EQ(ecran->etat(), QStringLiteral("erreur"));

    ecran->champ()->setText(QStringLiteral("rien du tout"));
    ecran->lancer();
    ASSERT_TRUE(waitUntil([&] { return ecran->etat() == QStringLiteral("aucun"); }));
    EXPECT_EQ(ecran->texteAucun()->text(),
              QStringLiteral("Aucun message ne contient « rien du tout » sur les 365 derniers jours."));
}

TEST_F(MessageSearchScreenTest, TheServersRefusalIsShownAsItsMessage)
{
    backend_->functions().registerFunction(
        MessageSearchRepository::kFonction,
        [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw backend::FunctionError(QStringLiteral("permission-denied"), QStringLiteral("Recherche réservée."));
            co_return QJsonValue();
        });
    auto *ecran = montrer(new MessageSearchScreen(QStringLiteral("avenue"), {}));
    ASSERT_TRUE(waitUntil([&] { return ecran->etat() == QStringLiteral("erreur"); }));
    EXPECT_EQ(ecran->texteErreur()->text(), QStringLiteral("Recherche réservée."));
}

// ------------------------------------------------------------ Templates

TEST(SendTemplatePickerRules, OnlyApprovedTemplatesWithTheirTexts)
{
    const auto modele = [](const char *nom, const char *statut, QVariantList composants) {
        return WhatsAppTemplate::fromMap({{QStringLiteral("name"), QString::fromUtf8(nom)},
                                          {QStringLiteral("language"), QStringLiteral("fr")},
                                          {QStringLiteral("status"), QString::fromUtf8(statut)},
                                          {QStringLiteral("components"), composants}});
    };
    const QVariantMap corps{{QStringLiteral("type"), QStringLiteral("BODY")},
                            {QStringLiteral("text"), QStringLiteral("Bonjour {{1}}, votre {{2}} est prêt.")}};
    const QList<ModeleAEnvoyer> gardes = SendTemplatePicker::approuves(
        {modele("relance", "approved", {corps}), modele("promo", "PENDING", {corps}),
         modele("sans_corps", "APPROVED", {}), modele("refus", "REJECTED", {corps})});
    ASSERT_EQ(gardes.size(), 2);
    EXPECT_EQ(gardes.at(0).name, QStringLiteral("relance"));
    EXPECT_EQ(gardes.at(0).variableCount, 2);
    EXPECT_EQ(gardes.at(1).bodyText, QString());
    EXPECT_EQ(gardes.at(1).variableCount, 0);
}

class TemplatePickerTest : public InboxFixture
{
};

TEST_F(TemplatePickerTest, APickedTemplateGoesToTheSendingSheetWithTheStage)
{
    SendTemplatePicker::setChargeur([](QString) -> QCoro::Task<QList<WhatsAppTemplate>> {
        co_return QList<WhatsAppTemplate>{WhatsAppTemplate::fromMap({{QStringLiteral("name"), QStringLiteral("relance")},
                                                                     {QStringLiteral("status"), QStringLiteral("APPROVED")},
                                                                     {QStringLiteral("language"), QStringLiteral("fr")}})};
    });
    std::optional<QString> etapeRecue;
    QString modeleRecu;
    const CrochetsDiscussions avant = CrochetsDiscussions::instance();
    CrochetsDiscussions::instance().envoyerModele = [&](QPointer<QWidget>, ModeleAEnvoyer m, QString,
                                                        std::optional<QString> etape) -> QCoro::Task<void> {
        modeleRecu = m.name;
        etapeRecue = etape;
        co_return;
    };
    auto *hote = montrer(new QWidget);
    async::fireAndForget(SendTemplatePicker::show(hote, QStringLiteral("Devis"), kT1), QStringLiteral("TEST"));
    QListWidget *liste = nullptr;
    ASSERT_TRUE(waitUntil([&] { liste = hote->window()->findChild<QListWidget *>(QStringLiteral("modelesApprouves")); return liste != nullptr; }));
    Q_EMIT liste->itemClicked(liste->item(0));
    ASSERT_TRUE(waitUntil([&] { return !modeleRecu.isEmpty(); }));
    EXPECT_EQ(modeleRecu, QStringLiteral("relance"));
    EXPECT_EQ(etapeRecue, QStringLiteral("Devis"));
    CrochetsDiscussions::instance() = avant;
    SendTemplatePicker::setChargeur({});
}

// ------------------------------------------------------------ Contacts

class AddContactsTest : public InboxFixture
{
protected:
    ServicesContacts services()
    {
        ServicesContacts s;
        s.appeler = [this](QString nom, QVariantMap donnees) -> QCoro::Task<QVariantMap> {
            appels.append({nom, donnees});
            co_return reponse;
        };
        s.enregistrer = [this](QString phone, FicheClient fiche, bool overwrite) -> QCoro::Task<ResultatEnregistrement> {
            enregistres.append({phone, fiche.name, overwrite});
            co_return ResultatEnregistrement{1, false, 0, 0};
        };
        s.existant = [this](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return existant; };
        s.confirmerMiseAJour = [this](QPointer<QWidget>, QString nom) -> QCoro::Task<bool> {
            questions.append(nom);
            co_return accepter;
        };
        s.choisirFichier = [this](QWidget *) -> QCoro::Task<std::optional<FichierChoisi>> { co_return fichier; };
        s.secteurs = [](QString) -> QCoro::Task<QStringList> { co_return QStringList{QStringLiteral("Pharmacie")}; };
        s.etapes = [](QString) -> QCoro::Task<QStringList> { co_return QStringList{QStringLiteral("Devis")}; };
        s.lireAutoRefresh = [](QString) -> QCoro::Task<bool> { co_return false; };
        s.ecrireAutoRefresh = [](QString, bool) -> QCoro::Task<void> { co_return; };
        return s;
    }

    struct Enregistre
    {
        QString phone;
        QString nom;
        bool overwrite;
    };
    QList<QPair<QString, QVariantMap>> appels;
    QVariantMap reponse;
    QList<Enregistre> enregistres;
    std::optional<QString> existant;
    QStringList questions;
    bool accepter = false;
    std::optional<FichierChoisi> fichier;
};

TEST_F(AddContactsTest, AManualSaveChecksTheNumberAndAsksBeforeUpdating)
{
    connecter(QStringLiteral("tenant_admin"));
    auto *feuille = montrer(new AddContactsSheet(nullptr, AddContactsSheet::kManuel, services()));
    EXPECT_EQ(feuille->modesOfferts(), (QStringList{"manual", "file"}));
    EXPECT_FALSE(feuille->sectionZomt());

    feuille->champWhatsapp()->setValeur(QStringLiteral("2438123"));
    await(feuille->enregistrer());
    EXPECT_TRUE(enregistres.isEmpty());

    feuille->champWhatsapp()->setValeur(QStringLiteral("243812345678"));
    feuille->champNom()->setText(QStringLiteral("  Awa  "));
    existant = QStringLiteral("Awa Mbuyi");
    await(feuille->enregistrer());
    EXPECT_EQ(questions, QStringList{QStringLiteral("Awa Mbuyi")});
    EXPECT_TRUE(enregistres.isEmpty());
    EXPECT_FALSE(feuille->overwrite());

    accepter = true;
    await(feuille->enregistrer());
    ASSERT_EQ(enregistres.size(), 1);
    EXPECT_EQ(enregistres.first().phone, QStringLiteral("243812345678"));
    EXPECT_EQ(enregistres.first().nom, QStringLiteral("Awa"));
    EXPECT_TRUE(enregistres.first().overwrite);
}

TEST_F(AddContactsTest, AFileImportSendsItsContactsAndTheChosenStage)
{
    connecter(QStringLiteral("tenant_admin"));
    auto *feuille = montrer(new AddContactsSheet(nullptr, AddContactsSheet::kFichier, services()));
    EXPECT_FALSE(feuille->boutonEnregistrer()->isEnabled());
    fichier = FichierChoisi{QStringLiteral("clients.csv"),
                            QByteArray("Numéro WhatsApp;Nom\n243812345678;Awa\n243899999999;Jean\n243812345678;Double\n")};
    await(feuille->choisirFichier());
    ASSERT_EQ(feuille->contactsFichier().size(), 2);
    EXPECT_EQ(feuille->detectes()->text(), QStringLiteral("2 contact(s) détecté(s)."));
    EXPECT_TRUE(feuille->boutonEnregistrer()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return feuille->choixEtapeImport()->count() == 2; }));
    feuille->choixEtapeImport()->setCurrentIndex(1);
    feuille->garderInvalides()->setChecked(false);
    reponse = {{QStringLiteral("created"), 2}, {QStringLiteral("invalid"), 3}};
    await(feuille->enregistrer());
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels.first().first, QStringLiteral("importContacts"));
    const QVariantMap charge = appels.first().second;
    EXPECT_EQ(charge.value(QStringLiteral("contacts")).toList().size(), 2);
    EXPECT_EQ(charge.value(QStringLiteral("assignStage")).toString(), QStringLiteral("Devis"));
    EXPECT_FALSE(charge.value(QStringLiteral("keepInvalid")).toBool());
    EXPECT_FALSE(charge.value(QStringLiteral("overwrite")).toBool());

    // An unreadable workbook keeps the previous file.
    fichier = FichierChoisi{QStringLiteral("ancien.xls"), QByteArray("pas un classeur")};
    await(feuille->choisirFichier());
    EXPECT_EQ(feuille->contactsFichier().size(), 2);
}

TEST(AddContactsTexts, InvalidNoticeAndImportMessage)
{
    EXPECT_EQ(AddContactsSheet::noticeInvalides(0), QString());
    EXPECT_EQ(AddContactsSheet::texteImport(2, 1, 0), QStringLiteral("2 ajouté(s), 1 mis à jour ✅"));
    EXPECT_EQ(AddContactsSheet::texteImport(0, 0, 3),
              QStringLiteral("0 ajouté(s), 0 mis à jour ✅ — 3 fiche(s) importée(s) sans numéro valide : corrigez leur "
                             "numéro WhatsApp dans la fiche (tuile rouge « Numéro invalide »)."));
}

} // namespace
