// The links screen through its widgets on the embedded backend: what an
// administrator and an agent see, the access lines, the form's checks and
// saves, and opening a link when the system browser does not answer.
#include "core/data/data_fixture.h"
#include "platform/plugins/external_links.h"
#include "services/regles_documents.h"
#include "ui/liens/fiche_lien.h"
#include "ui/liens/liens_internes_screen.h"

#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/common/sheet_header.h"
#include "ui/common/texte_limite.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QToolButton>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra {
namespace {

using test::await;
using test::waitUntil;

class LiensScreenTest : public test::EmbeddedDataTest
{
protected:
    virtual QString role() const { return QStringLiteral("tenant_admin"); }
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        ASSERT_TRUE(backend_->authServer().setCustomClaims(uid_, {{"tenantId", "t1"}, {"role", role()}}).ok());
        await(backend_->auth().getIdToken(true));
        backend_->documentServer().setRuleHook(reglesDocuments());
    }
    void TearDown() override
    {
        ecran_.reset();
        ExternalLinks::setHandler({});
        EmbeddedDataTest::TearDown();
    }

    void lien(const QString &id, const QString &titre, const QStringList &agents, int ordre = 0,
              const QString &ouverture = QStringLiteral("ici"))
    {
        serverSet(QStringLiteral("tenants/t1/liensInternes/") + id,
                  backend::mapFromVariant({{"titre", titre}, {"url", QStringLiteral("https://%1.exemple.com").arg(id)},
                                           {"agents", agents}, {"ordre", ordre}, {"ouverture", ouverture}}));
    }
    void compte(const QString &uid, const QString &nom, const QString &role = QStringLiteral("agent"))
    {
        serverSet(QStringLiteral("tenants/t1/users/") + uid, backend::mapFromVariant({{"displayName", nom}, {"role", role}}));
    }
    LiensInternesScreen &ouvrir(bool admin)
    {
        ecran_ = std::make_unique<LiensInternesScreen>(
            LiensInternesScreen::Options{QStringLiteral("t1"), uid_, QStringLiteral("Awa"), admin, true});
        ecran_->resize(700, 800);
        ecran_->show();
        return *ecran_;
    }
    QStringList titres() const
    {
        QStringList t;
        for (const LienInterne &l : ecran_->liens())
            t << l.titre;
        return t;
    }

    std::unique_ptr<LiensInternesScreen> ecran_;
};

TEST_F(LiensScreenTest, AnAdministratorSeesEveryLinkWithItsAccessLine)
{
    compte(QStringLiteral("a1"), QStringLiteral("Marie"));
    compte(QStringLiteral("a2"), QStringLiteral("Paul"));
    lien(QStringLiteral("deux"), QStringLiteral("banque"), {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("inconnu")});
    lien(QStringLiteral("un"), QStringLiteral("Console"), {QStringLiteral("a1")});
    lien(QStringLiteral("zero"), QStringLiteral("Admin"), {});
    lien(QStringLiteral("rang"), QStringLiteral("Aaa"), {}, 1);
    ouvrir(true);
    ASSERT_TRUE(waitUntil([&] { return ecran_->liens().size() == 4; }));
    EXPECT_EQ(titres(), (QStringList{"Admin", "banque", "Console", "Aaa"}));
    ASSERT_TRUE(waitUntil([&] {
        return ecran_->ligneAcces(ecran_->liens()[1]) == QStringLiteral("3 personnes : Marie, Paul");
    }));
    EXPECT_EQ(ecran_->ligneAcces(ecran_->liens()[2]), QStringLiteral("1 personne : Marie"));
    EXPECT_EQ(ecran_->ligneAcces(ecran_->liens()[0]), QStringLiteral("Administrateurs seulement"));
    EXPECT_NE(ecran_->findChild<QPushButton *>("nouveauLien"), nullptr);
    EXPECT_NE(ecran_->carte("un")->findChild<QWidget *>("modifierLien"), nullptr);
}

TEST_F(LiensScreenTest, DeletingAsksFirstAndTheFormOpensInASheet)
{
    lien(QStringLiteral("l1"), QStringLiteral("Console"), {});
    ouvrir(true);
    ASSERT_TRUE(waitUntil([&] { return ecran_->liens().size() == 1; }));
    EXPECT_NE(ecran_->findChild<QToolButton *>(QStringLiteral("menuAide")), nullptr) << "the screen's help";

    auto confirmation = [&] {
        QDialog *d = nullptr;
        waitUntil([&] { return (d = ecran_->findChild<QDialog *>(QStringLiteral("dialogueConfirmation"))) != nullptr; });
        return d;
    };
    ecran_->supprimer(ecran_->liens().first());
    QPointer<QDialog> d = confirmation();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("texteConfirmation"))->text(),
              QStringLiteral("« Console » disparaîtra pour toutes les personnes qui y ont accès."));
    d->findChild<QPushButton *>(QStringLiteral("boutonAnnuler"))->click();
    ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
    test::pumpEvents(50);
    EXPECT_EQ(ecran_->liens().size(), 1) << "Annuler keeps the link";

    ecran_->supprimer(ecran_->liens().first());
    d = confirmation();
    ASSERT_TRUE(d);
    d->findChild<QPushButton *>(QStringLiteral("boutonAction"))->click();
    ASSERT_TRUE(waitUntil([&] { return ecran_->liens().isEmpty(); }));

    // The form: in the shared sheet, under its header.
    ecran_->fiche(std::nullopt);
    FicheLien *fiche = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (fiche = ecran_->findChild<FicheLien *>()) != nullptr; }));
    KovraSheet *feuille = KovraSheet::de(fiche);
    ASSERT_TRUE(feuille);
    EXPECT_EQ(feuille->findChild<SheetHeader *>()->titre()->texte(), QStringLiteral("Nouveau lien"));
}

TEST_F(LiensScreenTest, MessagesGoThroughTheApplicationsMessenger)
{
    lien(QStringLiteral("l1"), QStringLiteral("Console"), {});
    QWidget racine;
    racine.resize(700, 800);
    auto *ecran = new LiensInternesScreen(
        LiensInternesScreen::Options{QStringLiteral("t1"), uid_, QStringLiteral("Awa"), true, true});
    auto *navigateur = new Navigateur(ecran);
    auto *messager = new MessagerAuPremierPlan(navigateur, &racine);
    racine.show();
    Navigateur::setRacine(navigateur);
    QStringList messages;
    QObject::connect(messager, &MessagerAuPremierPlan::fenetreOuverteChanged, messager, [&](QDialog *f) {
        if (f)
            messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
    });
    ASSERT_TRUE(waitUntil([&] { return ecran->liens().size() == 1; }));
    ecran->copier(ecran->liens().first());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://l1.exemple.com"));
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages.first(), QStringLiteral("Lien copié."));
    ExternalLinks::setHandler([](const QUrl &) { return false; });
    ecran->navigateur(ecran->liens().first());
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages.last(), QStringLiteral("Le navigateur n'a pas répondu. Le lien est copié."));
    Navigateur::setRacine(nullptr);
}

class LiensAgentScreenTest : public LiensScreenTest
{
protected:
    QString role() const override { return QStringLiteral("agent"); }
};

TEST_F(LiensAgentScreenTest, AnAgentSeesOnlyHisLinksAndNoAdministration)
{
    lien(QStringLiteral("moi"), QStringLiteral("Console"), {uid_}, 0, QStringLiteral("systeme"));
    lien(QStringLiteral("autre"), QStringLiteral("Banque"), {QStringLiteral("x")});
    lien(QStringLiteral("personne"), QStringLiteral("Admin"), {});
    ouvrir(false);
    ASSERT_TRUE(waitUntil([&] { return ecran_->liens().size() == 1; }));
    test::pumpEvents(100);
    EXPECT_EQ(titres(), QStringList{"Console"});
    QWidget *carte = ecran_->carte("moi");
    ASSERT_NE(carte, nullptr);
    EXPECT_EQ(carte->findChild<QWidget *>("modifierLien"), nullptr);
    EXPECT_EQ(carte->findChild<QLabel *>("accesLien"), nullptr);
    EXPECT_EQ(ecran_->findChild<QPushButton *>("nouveauLien"), nullptr);
    EXPECT_EQ(carte->findChild<QPushButton *>("ouvrirLien")->text(), QStringLiteral("Ouvrir"));

    // The system browser does not answer, twice: the link is copied.
    int tentatives = 0;
    ExternalLinks::setHandler([&](const QUrl &) {
        ++tentatives;
        return false;
    });
    QApplication::clipboard()->clear();
    carte->findChild<QPushButton *>("ouvrirLien")->click();
    EXPECT_EQ(tentatives, 2);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://moi.exemple.com"));

    lien(QStringLiteral("moi"), QStringLiteral("Console"), {});
    ASSERT_TRUE(waitUntil([&] { return ecran_->liens().isEmpty(); })) << "unticked, the link vanishes at once";
    EXPECT_TRUE(ecran_->findChild<QLabel *>("liensVides")->isVisible());
    EXPECT_EQ(ecran_->findChild<QLabel *>("liensVides")->text(), QStringLiteral("Aucun lien."));
}

TEST_F(LiensScreenTest, TheFormChecksThenSavesTheTickedAgents)
{
    for (int i = 0; i < 8; ++i)
        compte(QStringLiteral("a%1").arg(i), QStringLiteral("Agent %1").arg(i));
    compte(QStringLiteral("chef"), QStringLiteral("Chef"), QStringLiteral("tenant_admin"));
    LiensInternesRepository depot(QStringLiteral("t1"));
    const QList<CompteEspace> comptes = await(depot.comptes());
    LienInterne existant;
    existant.id = QStringLiteral("l1");
    existant.titre = QStringLiteral("Ancien");
    existant.url = QStringLiteral("https://a.exemple.com");
    existant.agents = {QStringLiteral("a3"), QStringLiteral("parti")};
    existant.ordre = 7;

    FicheLien fiche(depot, existant, comptes, QStringLiteral("Awa"));
    EXPECT_EQ(fiche.champRecherche(), nullptr) << "eight agent accounts: no search field";
    EXPECT_EQ(fiche.comptesAffiches().size(), 8) << "administrators are not listed";
    EXPECT_EQ(fiche.compteurCoches(), QStringLiteral("2 cochés"));

    fiche.champTitre()->setText(QStringLiteral("   "));
    fiche.enregistrerMaintenant();
    EXPECT_EQ(fiche.erreur(), QStringLiteral("Indiquez un titre."));
    fiche.champTitre()->setText(QStringLiteral(" Console "));
    fiche.champLien()->setText(QStringLiteral("ftp://a.exemple.com"));
    fiche.enregistrerMaintenant();
    EXPECT_EQ(fiche.erreur(), QStringLiteral("Lien invalide : il doit commencer par https:// et viser un site."));

    fiche.champLien()->setText(QStringLiteral("console.exemple.com"));
    fiche.cocher(QStringLiteral("a5"), true);
    fiche.setOuverture(LienInterne::kSysteme);
    bool fini = false;
    QObject::connect(&fiche, &FicheLien::enregistre, [&] { fini = true; });
    fiche.enregistrerMaintenant();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    const backend::DocumentSnapshot doc =
        await(db().doc(QStringLiteral("tenants/t1/liensInternes/l1")).get(backend::Source::Server));
    EXPECT_EQ(doc.get("titre").toString(), QStringLiteral("Console"));
    EXPECT_EQ(doc.get("url").toString(), QStringLiteral("https://console.exemple.com"));
    EXPECT_EQ(doc.get("ordre").toInt(), 7);
    EXPECT_EQ(doc.get("ouverture").toString(), QStringLiteral("systeme"));
    QStringList agents;
    const backend::Value stockes = doc.get("agents");
    for (const backend::Value &v : stockes.toArray())
        agents << v.toString();
    EXPECT_EQ(agents, (QStringList{"a3", "parti", "a5"})) << "stored ones first, then those ticked since";
}

TEST_F(LiensScreenTest, NineAgentAccountsBringTheSearchField)
{
    QList<CompteEspace> comptes;
    for (int i = 0; i < 9; ++i)
        comptes.append({QStringLiteral("Agent %1").arg(i), QStringLiteral("agent"), QStringLiteral("a%1").arg(i)});
    comptes.append({QStringLiteral("Éloïse"), QStringLiteral("commercial"), QStringLiteral("e")});
    FicheLien fiche(LiensInternesRepository(QStringLiteral("t1")), std::nullopt, comptes, QStringLiteral("Awa"));
    ASSERT_NE(fiche.champRecherche(), nullptr);
    fiche.champRecherche()->setText(QStringLiteral(" ÉLO "));
    EXPECT_EQ(fiche.comptesAffiches(), QStringList{"Éloïse"});
    EXPECT_EQ(fiche.compteurCoches(), QStringLiteral("0 coché"));
    EXPECT_EQ(fiche.ouverture(), LienInterne::kIci);
}

} // namespace
} // namespace kovra
