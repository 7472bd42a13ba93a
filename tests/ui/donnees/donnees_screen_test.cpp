// The personal-data and incident register driven through its widgets, the
// server's functions being the test's own handlers on the embedded backend.
#include "core/data/data_fixture.h"
#include "ui/donnees/donnees_screen.h"
#include "ui/donnees/fiche_registre.h"

#include <QApplication>
#include <QDialog>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

namespace kovra {
namespace {

using test::waitUntil;

QCoro::Task<QJsonValue> repondre(QJsonValue reponse)
{
    co_return reponse;
}

class DonneesScreenTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        reponse_ = QJsonObject{
            {"demandes",
             QJsonArray{QJsonObject{{"id", "d1"}, {"client", "Rose"}, {"natureLibelle", "Effacement"}, {"statut", "recue"},
                                    {"statutLibelle", "Reçue"}, {"joursRestants", 5}, {"recueLe", 1767225600000.0},
                                    {"details", "Tout effacer"}},
                        QJsonObject{{"id", "d2"}, {"client", "Paul"}, {"natureLibelle", "Accès"}, {"statut", "verifiee"},
                                    {"statutLibelle", "Vérifiée"}, {"joursRestants", 6}, {"recueLe", 1767225600000.0}},
                        QJsonObject{{"id", "d3"}, {"client", "Léa"}, {"natureLibelle", "Accès"}, {"statut", "executee"},
                                    {"statutLibelle", "Exécutée"}, {"recueLe", 1767225600000.0}}}},
            {"incidents",
             QJsonArray{QJsonObject{{"id", "i1"}, {"statut", "ouvert"}, {"natureLibelle", "Perte"}, {"parNom", "Awa"},
                                    {"le", 1767225600000.0}, {"description", "Téléphone perdu"}},
                        QJsonObject{{"id", "i2"}, {"statut", "clos"}, {"natureLibelle", "Autre"}, {"parNom", "Bob"},
                                    {"constatLe", 1767225600000.0}, {"mesures", "Mot de passe changé"}}}},
            {"instruit", true},
            {"direction", true}};
        // Not a coroutine body: g++ 12 destroys the temporary of a
        // "co_return member;" twice, which took a reference from the shared
        // answer at each call until it read empty.
        backend_->functions().registerFunction(
            "donneesLister", [this](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                ++listes_;
                return repondre(reponse_);
            });
        for (const char *nom : {"donneesDemandeCreer", "donneesDemandeStatut", "incidentSignaler", "incidentConsigner",
                                "donneesReferent"}) {
            const QString n = QLatin1String(nom);
            backend_->functions().registerFunction(
                n, [this, n](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                    appels_.append({n, data.toObject().toVariantMap()});
                    if (refuser_)
                        throw backend::FunctionError(QStringLiteral("failed-precondition"), QStringLiteral("Référent absent."));
                    co_return QJsonObject();
                });
        }
    }
    void TearDown() override
    {
        ecran_.reset();
        EmbeddedDataTest::TearDown();
    }

    DonneesScreen &ouvrir(DonneesScreen::Options options = {})
    {
        options.tenantId = QStringLiteral("t1");
        ecran_ = std::make_unique<DonneesScreen>(options);
        ecran_->resize(800, 700);
        ecran_->show();
        EXPECT_TRUE(waitUntil([&] { return ecran_->registres().has_value() || ecran_->erreurChargement().has_value(); }));
        return *ecran_;
    }
    FicheRegistre *ficheOuverte()
    {
        // A closed sheet may linger hidden until it is deleted.
        FicheRegistre *f = nullptr;
        waitUntil([&] {
            f = nullptr;
            for (FicheRegistre *candidate : ecran_->findChildren<FicheRegistre *>())
                if (candidate->isVisible())
                    f = candidate;
            return f != nullptr;
        });
        return f;
    }
    template <typename T>
    T *trouver(const QString &nom)
    {
        return ecran_->findChild<T *>(nom);
    }

    QJsonObject reponse_;
    int listes_ = 0;
    bool refuser_ = false;
    QList<std::pair<QString, QVariantMap>> appels_;
    std::unique_ptr<DonneesScreen> ecran_;
};

TEST_F(DonneesScreenTest, RequestsOfferTheirButtonsAndUrgentOnesShowRed)
{
    ouvrir();
    ASSERT_EQ(ecran_->onglets()->count(), 2);
    EXPECT_EQ(ecran_->onglets()->tabText(0), QStringLiteral("Demandes"));
    EXPECT_EQ(ecran_->onglets()->tabText(1), QStringLiteral("Incidents"));
    EXPECT_EQ(trouver<QPushButton>("designerReferent")->text(), QStringLiteral("Désigner le référent des données"));
    EXPECT_EQ(trouver<QLabel>("noteReferent"), nullptr) << "the referent needs no reminder";

    auto boutons = [&](const QString &id) {
        QStringList noms;
        for (QPushButton *b : trouver<QWidget>(QStringLiteral("demande_") + id)->findChildren<QPushButton *>())
            noms << b->text();
        return noms;
    };
    EXPECT_EQ(boutons("d1"), (QStringList{"Identité vérifiée", "Refusée", "Prolonger"}));
    EXPECT_EQ(boutons("d2"), (QStringList{"Exécutée", "Refusée", "Prolonger"}));
    EXPECT_TRUE(boutons("d3").isEmpty()) << "no longer to handle: no buttons";
    EXPECT_TRUE(trouver<QWidget>("demande_d1")->findChild<QLabel *>("iconeDemande")->property("urgente").toBool());
    EXPECT_FALSE(trouver<QWidget>("demande_d2")->findChild<QLabel *>("iconeDemande")->property("urgente").toBool());
    const QString sous = trouver<QWidget>("demande_d1")->findChild<QLabel *>("sousTitreDemande")->text();
    EXPECT_TRUE(sous.startsWith(QStringLiteral("Reçue · 5 j restants · reçue le "))) << sous.toStdString();
    EXPECT_FALSE(trouver<QWidget>("demande_d3")->findChild<QLabel *>("sousTitreDemande")->text().contains("restants"));

    EXPECT_NE(trouver<QPushButton>("consigner_i1"), nullptr);
    EXPECT_EQ(trouver<QPushButton>("consigner_i2"), nullptr) << "a closed incident is not recorded again";
}

TEST_F(DonneesScreenTest, AnAgentSeesTheNotesAndNoManagementEntries)
{
    reponse_["instruit"] = false;
    reponse_["direction"] = false;
    ouvrir();
    EXPECT_EQ(trouver<QPushButton>("designerReferent"), nullptr);
    EXPECT_NE(trouver<QLabel>("noteReferent"), nullptr);
    EXPECT_NE(trouver<QLabel>("noteDirection"), nullptr);
    EXPECT_EQ(trouver<QPushButton>("consigner_i1"), nullptr);
}

TEST_F(DonneesScreenTest, OpenedFromAConversationTheRequestFormOpensPrefilled)
{
    DonneesScreen::Options o;
    o.personne = QStringLiteral("Kin Services");
    o.telephone = QStringLiteral("+243810000000");
    o.conversationId = QStringLiteral("conv-7");
    ouvrir(o);
    FicheRegistre *fiche = ficheOuverte();
    ASSERT_NE(fiche, nullptr);
    EXPECT_EQ(fiche->texte("client"), QStringLiteral("Kin Services"));
    EXPECT_EQ(fiche->texte("telephone"), QStringLiteral("+243810000000"));
    fiche->choisir(QStringLiteral("suppression_compte"));
    fiche->setTexte(QStringLiteral("canal"), QStringLiteral(" WhatsApp "));
    fiche->setTexte(QStringLiteral("details"), QStringLiteral("Supprimer le compte"));
    fiche->valider();
    ASSERT_TRUE(waitUntil([&] { return appels_.size() == 1 && listes_ == 2; }));
    EXPECT_EQ(appels_[0].first, QStringLiteral("donneesDemandeCreer"));
    EXPECT_EQ(appels_[0].second,
              (QVariantMap{{"client", "Kin Services"}, {"telephone", "+243810000000"}, {"canal", "WhatsApp"},
                           {"details", "Supprimer le compte"}, {"nature", "suppression_compte"}, {"conversationId", "conv-7"}}));
}

TEST_F(DonneesScreenTest, FromTheSettingsNoFormOpensAndItsFieldsStartEmpty)
{
    ouvrir();
    test::pumpEvents(100);
    EXPECT_EQ(ecran_->findChild<FicheRegistre *>(), nullptr);
    FicheRegistre *fiche = ecran_->nouvelleDemande();
    EXPECT_EQ(fiche->texte("client"), QString());
    EXPECT_EQ(fiche->valeurs().value("_choix"), QStringLiteral("acces"));
    fiche->annuler();
    test::pumpEvents(100);
    EXPECT_TRUE(appels_.isEmpty()) << "Annuler sends nothing";
}

TEST_F(DonneesScreenTest, AStatusAndAnIncidentRecordGoToTheServer)
{
    ouvrir();
    trouver<QWidget>("demande_d1")->findChild<QPushButton *>("action_prolongee")->click();
    FicheRegistre *fiche = ficheOuverte();
    ASSERT_NE(fiche, nullptr);
    EXPECT_EQ(fiche->titre(), QStringLiteral("Prolonger le délai"));
    fiche->setTexte(QStringLiteral("motif"), QStringLiteral("Pièces manquantes"));
    fiche->valider();
    ASSERT_TRUE(waitUntil([&] { return appels_.size() == 1 && listes_ == 2; }));
    EXPECT_FALSE(fiche->isVisible()) << "the sheet closes with its form";
    EXPECT_EQ(appels_[0].second, (QVariantMap{{"id", "d1"}, {"statut", "prolongee"}, {"motif", "Pièces manquantes"}}));
    // The reloaded registers are the server's whole answer again.
    ASSERT_TRUE(ecran_->registres().has_value());
    EXPECT_EQ(ecran_->registres()->demandes.size(), 3);
    ASSERT_TRUE(waitUntil([&] { return trouver<QPushButton>("consigner_i1") != nullptr; }));
    trouver<QPushButton>("consigner_i1")->click();
    fiche = ficheOuverte();
    ASSERT_NE(fiche, nullptr);
    fiche->choisir(QStringLiteral("autorite"));
    fiche->setTexte(QStringLiteral("mesures"), QStringLiteral("Compte bloqué"));
    fiche->valider();
    ASSERT_TRUE(waitUntil([&] { return appels_.size() == 2; }));
    EXPECT_EQ(appels_[1].first, QStringLiteral("incidentConsigner"));
    EXPECT_EQ(appels_[1].second.value("autoriteInformee"), true);
    EXPECT_EQ(appels_[1].second.value("personnesInformees"), false);
    EXPECT_EQ(appels_[1].second.value("mesures"), QStringLiteral("Compte bloqué"));
}

TEST_F(DonneesScreenTest, ARefusedEntryShowsTheSharedErrorDialogAndReloadsNothing)
{
    ouvrir();
    // The screen's help is the app bar's one action.
    EXPECT_NE(ecran_->findChild<QToolButton *>(QStringLiteral("menuAide")), nullptr);
    refuser_ = true;
    FicheRegistre *fiche = ecran_->signaler();
    ASSERT_NE(fiche, nullptr);
    fiche->choisir(QStringLiteral("mot_de_passe"));
    fiche->setTexte(QStringLiteral("description"), QStringLiteral("  Code affiché en réunion  "));
    fiche->valider();
    QDialog *dialogue = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialogue = ecran_->findChild<QDialog *>(QStringLiteral("dialogueErreur"))) != nullptr; }));
    EXPECT_EQ(dialogue->findChild<QLabel *>(QStringLiteral("titreErreur"))->text(), QStringLiteral("Incident non signalé"));
    EXPECT_EQ(dialogue->findChild<QLabel *>(QStringLiteral("texteErreur"))->text(), QStringLiteral("Référent absent."));
    ASSERT_EQ(appels_.size(), 1);
    EXPECT_EQ(appels_[0].second, (QVariantMap{{"nature", "mot_de_passe"}, {"description", "Code affiché en réunion"}}));
    test::pumpEvents(50);
    EXPECT_EQ(listes_, 1) << "a refused entry reloads nothing";
    dialogue->accept();
}

TEST_F(DonneesScreenTest, TheReferentIsChosenAmongEnabledUsers)
{
    serverSet("tenants/t1/users/a", backend::mapFromVariant({{"displayName", "Zoé"}}));
    serverSet("tenants/t1/users/b", backend::mapFromVariant({{"displayName", "Carl"}, {"disabled", true}}));
    serverSet("tenants/t1/users/c", backend::mapFromVariant({{"email", "awa@exemple.com"}}));
    ouvrir();
    trouver<QPushButton>("designerReferent")->click();
    QListWidget *liste = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (liste = trouver<QListWidget>("listeReferents")) != nullptr; }));
    ASSERT_EQ(liste->count(), 2);
    EXPECT_EQ(liste->item(0)->text(), QStringLiteral("awa@exemple.com"));
    EXPECT_EQ(liste->item(1)->text(), QStringLiteral("Zoé"));
    Q_EMIT liste->itemClicked(liste->item(1));
    ASSERT_TRUE(waitUntil([&] { return appels_.size() == 1; }));
    EXPECT_EQ(appels_[0].second, (QVariantMap{{"uid", "a"}}));
}

TEST_F(DonneesScreenTest, WithoutTheServerFunctionsTheScreenSaysSo)
{
    backend_->functions().unregisterFunction("donneesLister");
    ouvrir();
    ASSERT_TRUE(ecran_->erreurChargement().has_value());
    EXPECT_TRUE(trouver<QLabel>("donneesErreur")->isVisible());
    EXPECT_TRUE(trouver<QLabel>("donneesErreur")->text().contains(QStringLiteral("n'est pas disponible")))
        << trouver<QLabel>("donneesErreur")->text().toStdString();
    EXPECT_FALSE(ecran_->onglets()->isVisible());
}

} // namespace
} // namespace kovra
