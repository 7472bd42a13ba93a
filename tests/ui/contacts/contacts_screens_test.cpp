// The contact directories on a real chat state and the embedded backend:
// the contacts tab (pages from the local store, scroll paging, local then
// widened search, record edits, table or cards by width), the clients
// directory (pages and searches of "listDirectoryContacts" served by test
// handlers, the local index first, taking an unassigned customer, the record
// sheet of a commercial user) and the records without a branch
// ("clientsSansVille" and "affecterVilleEnMasse" served by test handlers).
#include "ui/inbox/inbox_fixture.h"

#include "platform/backend/embedded/functions_host.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "ui/contacts/clients_directory_screen.h"
#include "ui/contacts/contacts_screen.h"
#include "ui/contacts/crochets_contacts.h"
#include "ui/contacts/liste_contacts.h"
#include "ui/contacts/villes_sans_affectation_screen.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/home/ecrans_onglets.h"
#include "ui/inbox/crochets_discussions.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

QString nomNumero(int i)
{
    return QStringLiteral("Client %1").arg(i, 3, 10, QLatin1Char('0'));
}

class ContactsScreensTest : public InboxFixture
{
protected:
    void SetUp() override
    {
        InboxFixture::SetUp();
        sauvegarde_ = CrochetsContacts::instance();
    }
    void TearDown() override
    {
        CrochetsContacts::instance() = sauvegarde_;
        for (const QString &nom : enregistrees_)
            backend_->functions().unregisterFunction(nom);
        InboxFixture::TearDown();
    }

    // `n` contacts named "Client 000"... of workspace t1.
    void contacts(int n, int debut = 0)
    {
        QList<db::ConversationsCompanion> rows;
        for (int i = debut; i < debut + n; ++i)
            rows << fiche(QStringLiteral("2438100%1").arg(i, 5, 10, QLatin1Char('0')), nomNumero(i), kBase + i);
        store(rows);
    }

    // Signed in, once the session holds the role (checked after the profile).
    AuthController &session(const QString &role = QStringLiteral("agent"), backend::Map champs = {},
                            const QString &nom = QStringLiteral("Awa Mbuyi"))
    {
        AuthController &auth = connecter(role, std::move(champs), nom);
        EXPECT_TRUE(waitUntil([&] { return auth.user() && auth.user()->role() == role; }));
        return auth;
    }

    void fonction(const QString &nom, backend::FunctionHandler handler)
    {
        backend_->functions().registerFunction(nom, std::move(handler));
        enregistrees_ << nom;
    }

    QPointer<QDialog> confirmation()
    {
        QDialog *d = nullptr;
        waitUntil([&] {
            for (QDialog *q : fenetre_->findChildren<QDialog *>(QStringLiteral("dialogueConfirmation")))
                if (q->isVisible())
                    d = q;
            return d != nullptr;
        });
        return QPointer<QDialog>(d);
    }

    void repondre(bool oui)
    {
        QPointer<QDialog> d = confirmation();
        ASSERT_TRUE(d);
        d->findChild<QPushButton *>(oui ? QStringLiteral("boutonAction") : QStringLiteral("boutonAnnuler"))->click();
    }

    CrochetsContacts sauvegarde_;
    QStringList enregistrees_;
};

// ---------------------------------------------------------------- Contacts tab

TEST_F(ContactsScreensTest, TheTabPagesThroughTheLocalStoreAsTheUserScrolls)
{
    contacts(120);
    session();
    demarrer();
    QList<Conversation> ouverts;
    auto *e = montrer(new ContactsScreen([&](const Conversation &c) { ouverts << c; }), 420, 700);
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 50 && !e->chargementPage(); }));
    EXPECT_EQ(e->forme(), QStringLiteral("cartes"));
    EXPECT_EQ(e->etat(), QStringLiteral("liste"));
    EXPECT_EQ(e->ligneCompte(), QStringLiteral("50 contact(s) chargé(s) — faites défiler pour la suite"));
    EXPECT_EQ(e->charges().first().contactName, nomNumero(0));
    EXPECT_TRUE(e->modele()->aUnPied());
    EXPECT_EQ(e->pagesDemandees(), 1) << "a first page that fills the window asks no second one";

    // Two requests never overlap.
    auto a = e->chargerPageSuivante();
    auto b = e->chargerPageSuivante();
    EXPECT_EQ(e->pagesDemandees(), 2);
    await(std::move(a));
    await(std::move(b));
    EXPECT_EQ(e->charges().size(), 100);

    // Scrolling to within 400 px of the end asks the last page.
    QScrollBar *barre = e->cartes()->verticalScrollBar();
    barre->setValue(barre->maximum());
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 120 && !e->aEncore(); }));
    EXPECT_EQ(e->ligneCompte(), QStringLiteral("120 contact(s) chargé(s)"));
    EXPECT_FALSE(e->modele()->aUnPied());

    // A tap on a card opens its conversation.
    e->cartes()->scrollToTop();
    pumpEvents(10);
    const QRect carte = e->cartes()->visualRect(e->modele()->index(0, 0));
    QTest::mouseClick(e->cartes()->viewport(), Qt::LeftButton, {}, carte.topLeft() + QPoint(30, 10));
    ASSERT_EQ(ouverts.size(), 1);
    EXPECT_EQ(ouverts.first().contactName, nomNumero(0));
}

TEST_F(ContactsScreensTest, TheWidthChoosesTableOrCards)
{
    contacts(3);
    session(QStringLiteral("tenant_admin"));
    demarrer();
    auto *e = montrer(new ContactsScreen({}), 820, 600);
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 3; }));
    EXPECT_EQ(e->forme(), QStringLiteral("table"));
    EXPECT_EQ(e->modele()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Étape de vente"));
    EXPECT_EQ(e->modele()->index(0, ModeleContacts::Entreprise).data().toString(), QStringLiteral("—"));
    EXPECT_EQ(e->modele()->index(0, ModeleContacts::WhatsApp).data().toString(), QStringLiteral("+243810000000"));
    EXPECT_EQ(e->modele()->index(0, ModeleContacts::Action).data().toString(), QStringLiteral("Modifier la fiche"));
    fenetre_->resize(819, 600);
    pumpEvents(20);
    EXPECT_EQ(e->forme(), QStringLiteral("cartes"));
}

TEST_F(ContactsScreensTest, SearchShowsLocalMatchesAtOnceThenTheWidenedAnswer)
{
    contacts(60);
    auto awa = fiche(QStringLiteral("243899000001"), QStringLiteral("Awa Éloïse"), kBase - 10);
    awa.voravodaJson = QStringLiteral("{\"entreprise\":\"Boulangerie\"}");
    store({awa});
    session();
    demarrer();
    auto *e = montrer(new ContactsScreen({}, ContactsTimings{.rechercheMs = 30}));
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 50; }));

    // One character: nothing searched, an empty list.
    e->recherche()->setTexte(QStringLiteral("c"));
    EXPECT_EQ(e->etat(), QStringLiteral("vide"));
    EXPECT_EQ(e->messageVide(), QStringLiteral("Aucun contact trouvé."));
    EXPECT_EQ(e->ligneCompte(), QStringLiteral("0 résultat(s)"));

    // "client 04": the loaded contacts at once, without waiting.
    e->recherche()->setTexte(QStringLiteral("client 04"));
    ASSERT_TRUE(e->resultats().has_value());
    EXPECT_EQ(e->resultats()->size(), 10) << "004 and 040 to 048: the 50 loaded are Awa and 000 to 048";
    EXPECT_TRUE(e->enRecherche());
    EXPECT_EQ(e->ligneCompte(), QStringLiteral("Recherche…"));
    ASSERT_TRUE(waitUntil([&] { return !e->enRecherche(); }));
    EXPECT_EQ(e->ligneCompte(), QStringLiteral("11 résultat(s)")) << "the store adds 049";

    // A contact not loaded yet comes with the widened search, accents folded.
    e->recherche()->setTexte(QStringLiteral("eloise boul"));
    ASSERT_TRUE(waitUntil([&] { return !e->enRecherche(); }));
    ASSERT_EQ(e->resultats()->size(), 1);
    EXPECT_EQ(e->resultats()->first().id, QStringLiteral("243899000001"));
    EXPECT_EQ(e->etat(), QStringLiteral("liste"));
}

TEST_F(ContactsScreensTest, AnOvertakenSearchAnswerIsDropped)
{
    contacts(5);
    Conversation lent;
    lent.id = QStringLiteral("243800000001");
    lent.contactName = QStringLiteral("Réponse lente");
    remote_->searchAnswers.insert(QStringLiteral("zzlent"), {{lent}, 400});
    Conversation vite;
    vite.id = QStringLiteral("243800000002");
    vite.contactName = QStringLiteral("Réponse rapide");
    remote_->searchAnswers.insert(QStringLiteral("zzvite"), {{vite}, 0});
    session();
    demarrer();
    auto *e = montrer(new ContactsScreen({}, ContactsTimings{.rechercheMs = 1}));
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 5; }));
    e->recherche()->setTexte(QStringLiteral("zzlent"));
    ASSERT_TRUE(waitUntil([&] { return remote_->searches.contains(QStringLiteral("zzlent")); }));
    e->recherche()->setTexte(QStringLiteral("zzvite"));
    ASSERT_TRUE(waitUntil([&] { return !e->enRecherche(); }));
    ASSERT_EQ(e->resultats()->size(), 1);
    EXPECT_EQ(e->resultats()->first().contactName, QStringLiteral("Réponse rapide"));
    pumpEvents(600);
    ASSERT_EQ(e->resultats()->size(), 1);
    EXPECT_EQ(e->resultats()->first().contactName, QStringLiteral("Réponse rapide"));
}

TEST_F(ContactsScreensTest, AnEditedRecordReplacesTheContactInTheListAndTheResults)
{
    contacts(3);
    session();
    demarrer();
    QList<Conversation> ouvertes;
    CrochetsContacts::instance().ficheClient = [&](QPointer<QWidget>, Conversation c) -> QCoro::Task<std::optional<Conversation>> {
        ouvertes << c;
        co_return c.withContact(c.voravoda, QStringLiteral("Client renommé"));
    };
    auto *e = montrer(new ContactsScreen({}, ContactsTimings{.rechercheMs = 1}));
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 3; }));
    ASSERT_TRUE(e->peutModifier());
    e->recherche()->setTexte(QStringLiteral("client 001"));
    ASSERT_TRUE(waitUntil([&] { return !e->enRecherche(); }));
    ASSERT_EQ(e->resultats()->size(), 1);
    await(e->modifier(e->resultats()->first()));
    ASSERT_EQ(ouvertes.size(), 1);
    EXPECT_EQ(e->charges().at(1).contactName, QStringLiteral("Client renommé"));
    EXPECT_EQ(e->resultats()->first().contactName, QStringLiteral("Client renommé"));

    // A form closed without a change leaves everything as it was.
    CrochetsContacts::instance().ficheClient = [](QPointer<QWidget>, Conversation) -> QCoro::Task<std::optional<Conversation>> {
        co_return std::nullopt;
    };
    await(e->modifier(e->charges().first()));
    EXPECT_EQ(e->charges().first().contactName, nomNumero(0));
}

TEST_F(ContactsScreensTest, RightsDecideTheMenuThePencilAndAdding)
{
    contacts(2);
    session(QStringLiteral("agent"), {{QStringLiteral("canEditContact"), backend::Value(false)},
                                        {QStringLiteral("canCreateContact"), backend::Value(false)}});
    demarrer();
    auto *e = montrer(new ContactsScreen({}));
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 2; }));
    EXPECT_FALSE(e->peutModifier());
    EXPECT_FALSE(e->boutonAjouter());
    EXPECT_FALSE(e->findChild<QToolButton *>(QStringLiteral("menuClients")));
    EXPECT_TRUE(e->findChild<QToolButton *>(QStringLiteral("menuAide")));
    EXPECT_EQ(e->modele()->index(0, ModeleContacts::Action).data().toString(), QStringLiteral("—"));
}

TEST_F(ContactsScreensTest, AddingRestartsTheListFromTheFirstPage)
{
    contacts(2);
    session(QStringLiteral("tenant_admin"));
    demarrer();
    CrochetsContacts::instance().ajouterContacts = [this](QPointer<QWidget>) -> QCoro::Task<void> {
        contacts(1, 7);
        co_return;
    };
    auto *e = montrer(new ContactsScreen({}));
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 2; }));
    ASSERT_TRUE(e->boutonAjouter());
    e->boutonAjouter()->click();
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 3; }));
    EXPECT_EQ(e->pagesDemandees(), 2);
}

TEST_F(ContactsScreensTest, WithoutAChatSessionTheErrorViewSaysSo)
{
    session();
    auto *e = montrer(new ContactsScreen({}));
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("erreur"); }));
    EXPECT_FALSE(e->erreur().isEmpty());
    EXPECT_TRUE(e->aEncore()) << "a failed page stays to be asked again";
    e->boutonReessayer()->click();
    ASSERT_TRUE(waitUntil([&] { return e->pagesDemandees() == 2 && !e->chargementPage(); }));
}

// ---------------------------------------------------------------- Clients directory

QJsonObject contactJson(int i, const QString &assigne = {})
{
    QJsonObject o{{"id", QStringLiteral("2438200%1").arg(i, 5, 10, QLatin1Char('0'))},
                  {"contactName", nomNumero(i)},
                  {"contactNameLower", nomNumero(i).toLower()},
                  {"phone", QStringLiteral("2438200%1").arg(i, 5, 10, QLatin1Char('0'))}};
    if (!assigne.isEmpty())
        o.insert("assignedTo", assigne);
    return o;
}

TEST_F(ContactsScreensTest, TheDirectoryPagesThroughTheServerFunction)
{
    session();
    demarrer();
    QList<QJsonObject> recus;
    fonction(QStringLiteral("listDirectoryContacts"),
             [&](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                 const QJsonObject o = data.toObject();
                 recus << o;
                 const int debut = recus.size() == 1 ? 0 : 50;
                 const int n = recus.size() == 1 ? 50 : 49;
                 QJsonArray contacts;
                 for (int i = debut; i < debut + n; ++i)
                     contacts.append(contactJson(i));
                 contacts.append(QStringLiteral("pas une fiche"));
                 co_return QJsonObject{{"contacts", contacts}, {"scoped", "oui"}};
             });
    auto *e = montrer(new ClientsDirectoryScreen(QStringLiteral("t1"), QStringLiteral("Clients"), true, {}), 420, 700);
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 50; }));
    EXPECT_EQ(recus.first(), (QJsonObject{{"tenantId", "t1"}, {"limit", 50}}));
    EXPECT_TRUE(e->aEncore()) << "a page of exactly 50 leaves more to ask; a non-boolean scoped is false";
    EXPECT_FALSE(e->portefeuille());
    QScrollBar *barre = e->vue()->verticalScrollBar();
    barre->setValue(barre->maximum());
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 99; }));
    EXPECT_EQ(recus.at(1).value("afterNameLower").toString(), QStringLiteral("client 049"));
    EXPECT_FALSE(e->aEncore()) << "49 ends the list";
    EXPECT_EQ(e->ligneCompte(), QStringLiteral("99 contact(s) chargé(s)"));
}

TEST_F(ContactsScreensTest, APortfolioAnswerEndsTheListAndSaysSo)
{
    session(QStringLiteral("commercial"));
    demarrer();
    fonction(QStringLiteral("listDirectoryContacts"),
             [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                 QJsonArray contacts;
                 for (int i = 0; i < 50; ++i)
                     contacts.append(contactJson(i));
                 co_return QJsonObject{{"contacts", contacts}, {"scoped", true}};
             });
    auto *e = montrer(new ClientsDirectoryScreen(QStringLiteral("t1"), QStringLiteral("Mes clients"), true, {}));
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 50; }));
    EXPECT_TRUE(e->portefeuille());
    EXPECT_FALSE(e->aEncore());
    EXPECT_FALSE(e->modele()->aUnPied());
    EXPECT_EQ(e->ligneCompte(), QStringLiteral("50 client(s) de votre portefeuille"));
}

TEST_F(ContactsScreensTest, WithoutTheServerFunctionTheDirectoryShowsItsErrorAndStillSearchesTheDevice)
{
    auto awa = fiche(QStringLiteral("243810000001"), QStringLiteral("Awa Diallo"), kBase);
    awa.voravodaJson = QStringLiteral("{\"entreprise\":\"Fleuve SARL\",\"email\":\"awa@fleuve.cd\"}");
    store({awa});
    session();
    demarrer();
    auto *e = montrer(new ClientsDirectoryScreen(QStringLiteral("t1"), QStringLiteral("Clients"), false, {},
                                                 AnnuaireTimings{.rechercheMs = 1}));
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("erreur"); }));
    EXPECT_TRUE(e->erreur().contains(QStringLiteral("listDirectoryContacts"))) << e->erreur().toStdString();
    EXPECT_EQ(e->appelsServeur(), 1);

    // The device's index answers without the server.
    e->recherche()->setTexte(QStringLiteral("fleuve"));
    ASSERT_TRUE(waitUntil([&] { return e->resultats().has_value() && !e->enRecherche(); }));
    ASSERT_EQ(e->resultats()->size(), 1);
    EXPECT_EQ(e->resultats()->first().entreprise, QStringLiteral("Fleuve SARL"));
    EXPECT_EQ(e->appelsServeur(), 1) << "found on the device: the server is not asked";
    EXPECT_EQ(e->etat(), QStringLiteral("liste"));

    // Nothing on the device: the server is asked, and its failure shows
    // rather than the matches of the previous query.
    e->recherche()->setTexte(QStringLiteral("inconnu"));
    ASSERT_TRUE(waitUntil([&] { return !e->enRecherche() && e->appelsServeur() == 2; }));
    EXPECT_EQ(e->etat(), QStringLiteral("erreur"));
    EXPECT_TRUE(e->resultats()->isEmpty());
}

TEST_F(ContactsScreensTest, ACommercialUsersLocalSearchKeepsHisOwnCustomers)
{
    auto sien = fiche(QStringLiteral("243810000001"), QStringLiteral("Patrick Sien"), kBase);
    sien.assignedTo = uid_;
    auto autre = fiche(QStringLiteral("243810000002"), QStringLiteral("Patrick Autre"), kBase + 1);
    autre.assignedTo = QStringLiteral("quelquun");
    store({sien, autre});
    session(QStringLiteral("commercial"));
    demarrer(true);
    QList<QJsonObject> recherches;
    fonction(QStringLiteral("listDirectoryContacts"),
             [&](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                 if (data.toObject().contains("query"))
                     recherches << data.toObject();
                 co_return QJsonObject{{"contacts", QJsonArray{contactJson(7)}}, {"scoped", true}};
             });
    auto *e = montrer(new ClientsDirectoryScreen(QStringLiteral("t1"), QStringLiteral("Mes clients"), true, {},
                                                 AnnuaireTimings{.rechercheMs = 1}));
    ASSERT_TRUE(waitUntil([&] { return e->charges().size() == 1; }));
    e->recherche()->setTexte(QStringLiteral("patrick"));
    ASSERT_TRUE(waitUntil([&] { return !e->enRecherche(); }));
    ASSERT_EQ(e->resultats()->size(), 1);
    EXPECT_EQ(e->resultats()->first().id, QStringLiteral("243810000001"));
    EXPECT_TRUE(recherches.isEmpty());

    // Only other agents' customers locally: the server is asked, limit 80.
    e->recherche()->setTexte(QStringLiteral("patrick autre"));
    ASSERT_TRUE(waitUntil([&] { return !e->enRecherche() && recherches.size() == 1; }));
    EXPECT_EQ(recherches.first().value("query").toString(), QStringLiteral("patrick autre"));
    EXPECT_EQ(recherches.first().value("limit").toInt(), 80);
    ASSERT_EQ(e->resultats()->size(), 1);
    EXPECT_EQ(e->resultats()->first().nom, nomNumero(7));
}

TEST_F(ContactsScreensTest, OpeningTakesAnUnassignedCustomerAndShowsTheSheetForAnotherAgentsOne)
{
    store({fiche(QStringLiteral("243820000001"), QStringLiteral("Client 001"), kBase)});
    session(QStringLiteral("commercial"), {}, QStringLiteral("Awa Mbuyi"));
    demarrer(true);
    QStringList ouverts;
    auto *e = montrer(new ClientsDirectoryScreen(QStringLiteral("t1"), QStringLiteral("Mes clients"), true,
                                                 [&](const QString &id) { ouverts << id; }));
    ContactAnnuaire libre = ContactAnnuaire::fromMap(contactJson(1).toVariantMap());
    await(e->ouvrirContact(libre));
    EXPECT_EQ(ouverts, QStringList{QStringLiteral("243820000001")});
    const auto lignes = select(QStringLiteral("SELECT assigned_to, assigned_to_name FROM conversations WHERE id = ?"),
                               {QStringLiteral("243820000001")});
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().value("assigned_to").toString(), uid_) << "assigned before the conversation opens";
    EXPECT_EQ(lignes.first().value("assigned_to_name").toString(), QStringLiteral("Awa Mbuyi"));

    // Followed by another agent: the record sheet, not the conversation.
    ContactAnnuaire pris = ContactAnnuaire::fromMap(contactJson(2, QStringLiteral("collegue")).toVariantMap());
    pris.nomAssigne = QStringLiteral("Jean");
    auto feuille = e->ouvrirContact(pris);
    QWidget *contenu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (contenu = fenetre_->findChild<QWidget *>(QStringLiteral("ficheAnnuaire"))); }));
    EXPECT_TRUE(contenu->findChild<QLabel *>(QStringLiteral("texteSuivi"))->text().startsWith(
        QStringLiteral("Ce client est suivi par Jean.")));
    EXPECT_TRUE(contenu->findChild<QToolButton *>(QStringLiteral("action_intervention")));
    EXPECT_FALSE(contenu->findChild<QToolButton *>(QStringLiteral("action_contrat")));
    KovraSheet::fermerDepuis(contenu);
    await(std::move(feuille));
    EXPECT_EQ(ouverts.size(), 1);
}

TEST_F(ContactsScreensTest, AnAdministratorOpensWithoutTakingTheCustomer)
{
    store({fiche(QStringLiteral("243820000001"), QStringLiteral("Client 001"), kBase)});
    session(QStringLiteral("tenant_admin"));
    demarrer();
    QStringList ouverts;
    auto *e = montrer(new ClientsDirectoryScreen(QStringLiteral("t1"), QStringLiteral("Clients"), true,
                                                 [&](const QString &id) { ouverts << id; }));
    await(e->ouvrirContact(ContactAnnuaire::fromMap(contactJson(1, QStringLiteral("collegue")).toVariantMap())));
    await(e->ouvrirContact(ContactAnnuaire::fromMap(contactJson(1).toVariantMap())));
    EXPECT_EQ(ouverts.size(), 2);
    const auto lignes = select(QStringLiteral("SELECT assigned_to FROM conversations WHERE id = ?"),
                               {QStringLiteral("243820000001")});
    EXPECT_TRUE(lignes.first().value("assigned_to").toString().isEmpty()) << "an administrator takes nobody";
}

// ---------------------------------------------------------------- Records without a branch

TEST_F(ContactsScreensTest, EmptyPagesAreFollowedUntilRecordsComeAndTheOnlyBranchIsChosen)
{
    serverSet(QStringLiteral("tenants/t1/cities/gombe"), {{"name", backend::Value("Gombe")}});
    session(QStringLiteral("tenant_admin"));
    QList<QJsonObject> recus;
    fonction(QStringLiteral("clientsSansVille"),
             [&](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                 recus << data.toObject();
                 if (recus.size() < 3)
                     co_return QJsonObject{{"fiches", QJsonArray{}}, {"vues", 200}, {"suite", QStringLiteral("p%1").arg(recus.size())}};
                 co_return QJsonObject{{"fiches", QJsonArray{QJsonObject{{"id", "a"}, {"nom", " "}, {"entreprise", "Fleuve"}, {"numero", "2438"}},
                                                             QJsonObject{{"id", "b"}, {"nom", "Awa"}, {"numero", "2439"}}}},
                                       {"vues", 120},
                                       {"suite", QJsonValue::Null}};
             });
    auto *e = montrer(new VillesSansAffectationScreen);
    ASSERT_TRUE(waitUntil([&] { return e->termine() && !e->chargement(); }));
    ASSERT_EQ(recus.size(), 3);
    EXPECT_EQ(recus.at(0), QJsonObject{});
    EXPECT_EQ(recus.at(1), (QJsonObject{{"apres", "p1"}}));
    EXPECT_EQ(recus.at(2), (QJsonObject{{"apres", "p2"}}));
    EXPECT_EQ(e->parcourues(), 520);
    EXPECT_EQ(e->ligneEtat(), QStringLiteral("2 fiche(s) sans succursale"));
    EXPECT_EQ(e->fiches().first().titre(), QStringLiteral("Fleuve"));
    ASSERT_TRUE(waitUntil([&] { return e->succursale().has_value(); }));
    EXPECT_EQ(*e->succursale(), QStringLiteral("gombe"));
    EXPECT_EQ(e->texteToutRien(), QStringLiteral("Tout"));
    e->boutonToutRien()->click();
    EXPECT_EQ(e->texteToutRien(), QStringLiteral("Rien"));
    EXPECT_EQ(e->texteBoutonCoches(), QStringLiteral("Affecter les 2 cochées"));
    EXPECT_EQ(e->ligneEtat(), QStringLiteral("2 fiche(s) sans succursale · 2 cochée(s)"));
    e->boutonToutRien()->click();
    EXPECT_TRUE(e->cochees().isEmpty());
    EXPECT_FALSE(e->boutonCoches()->isEnabled());
}

TEST_F(ContactsScreensTest, AssigningTickedRecordsRemovesExactlyThose)
{
    serverSet(QStringLiteral("tenants/t1/cities/gombe"), {{"name", backend::Value("Gombe")}});
    serverSet(QStringLiteral("tenants/t1/cities/lemba"), {{"name", backend::Value("Lemba")}});
    session(QStringLiteral("tenant_admin"));
    fonction(QStringLiteral("clientsSansVille"), [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
        QJsonArray fiches;
        for (const char *id : {"a", "b", "c", "d"})
            fiches.append(QJsonObject{{"id", id}, {"nom", QStringLiteral("Fiche %1").arg(id)}});
        co_return QJsonObject{{"fiches", fiches}, {"vues", 4}};
    });
    QList<QJsonObject> affectations;
    fonction(QStringLiteral("affecterVilleEnMasse"),
             [&](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                 affectations << data.toObject();
                 co_return QJsonObject{{"faits", 2}};
             });
    auto *e = montrer(new VillesSansAffectationScreen);
    ASSERT_TRUE(waitUntil([&] { return e->fiches().size() == 4 && e->succursales().size() == 2; }));
    EXPECT_FALSE(e->succursale().has_value()) << "two branches: none chosen";
    EXPECT_FALSE(e->boutonTout()->isEnabled());
    e->choisirSuccursale(QStringLiteral("lemba"));
    for (const char *id : {"d", "a", "c"})
        e->basculer(QString::fromLatin1(id));
    auto affectation = e->affecterCoches();
    repondre(true);
    await(std::move(affectation));
    ASSERT_EQ(affectations.size(), 1);
    EXPECT_EQ(affectations.first(), (QJsonObject{{"city", "lemba"}, {"ids", QJsonArray{"a", "c", "d"}}}));
    ASSERT_EQ(e->fiches().size(), 1);
    EXPECT_EQ(e->fiches().first().id, QStringLiteral("b"));
    EXPECT_TRUE(e->cochees().isEmpty());
}

TEST_F(ContactsScreensTest, AnInterruptedAssignmentOfAllReportsWhatWasAttached)
{
    serverSet(QStringLiteral("tenants/t1/cities/gombe"), {{"name", backend::Value("Gombe")}});
    session(QStringLiteral("tenant_admin"));
    fonction(QStringLiteral("clientsSansVille"), [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
        co_return QJsonObject{{"fiches", QJsonArray{QJsonObject{{"id", "a"}, {"nom", "Awa"}}}}, {"vues", 1}};
    });
    QList<QJsonObject> appels;
    bool echouer = true;
    fonction(QStringLiteral("affecterVilleEnMasse"),
             [&](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                 appels << data.toObject();
                 if (appels.size() == 3 && echouer)
                     throw backend::FunctionError(QStringLiteral("internal"), QStringLiteral("Le serveur a calé."));
                 if (appels.size() >= 4)
                     co_return QJsonObject{{"faits", 5}};
                 co_return QJsonObject{{"faits", 100}, {"suite", QStringLiteral("s%1").arg(appels.size())}};
             });
    auto *e = montrer(new VillesSansAffectationScreen);
    ASSERT_TRUE(waitUntil([&] { return e->fiches().size() == 1 && e->succursale().has_value(); }));
    auto tout = e->affecterTout();
    repondre(true);
    await(std::move(tout));
    ASSERT_EQ(appels.size(), 3);
    EXPECT_EQ(appels.at(0), (QJsonObject{{"city", "gombe"}, {"tous", true}}));
    EXPECT_EQ(appels.at(1).value("apres").toString(), QStringLiteral("s1"));
    EXPECT_EQ(e->message(), QStringLiteral("Interrompu après 200 fiche(s) : Le serveur a calé."));
    EXPECT_EQ(e->fiches().size(), 1) << "the list stays";
    EXPECT_FALSE(e->affectation());

    // Started again, it runs to its end and leaves the finished, empty state.
    echouer = false;
    appels.clear();
    auto encore = e->affecterTout();
    repondre(true);
    await(std::move(encore));
    EXPECT_EQ(e->rattachees(), 305);
    EXPECT_TRUE(e->fiches().isEmpty());
    EXPECT_TRUE(e->termine());
    EXPECT_EQ(e->ligneEtat(), QStringLiteral("Aucune fiche sans succursale."));
    EXPECT_TRUE(e->vide()->isVisibleTo(e));
}

} // namespace

namespace {

TEST_F(ContactsScreensTest, TheShellsTabAndTheInboxMenuOpenTheDirectories)
{
    contacts(2);
    AuthController &auth = session(QStringLiteral("commercial"));
    demarrer(true);
    std::unique_ptr<QWidget> onglet(ecranPourOnglet(indexDeCle(QStringLiteral("clients")), &*auth.user()));
    EXPECT_TRUE(qobject_cast<ContactsScreen *>(onglet.get()));

    auto *base = montrer(new QWidget);
    CrochetsDiscussions::parDefaut().repertoireClients(base, QStringLiteral("t1"), QStringLiteral("Mes clients"), true,
                                                      [](const QString &) {});
    auto *annuaire = qobject_cast<ClientsDirectoryScreen *>(fenetre_->pageCourante());
    ASSERT_TRUE(annuaire);
    EXPECT_EQ(annuaire->appBar()->titre(), QStringLiteral("Mes clients"));
    EXPECT_TRUE(annuaire->boutonEnregistrer());
}

} // namespace
