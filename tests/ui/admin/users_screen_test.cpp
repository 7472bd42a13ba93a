// The team accounts through their screens: an administrator creates an agent
// with chosen rights and tabs in the widgets, the agent signs in on another
// device and gets exactly that bar and those menu entries, the administrator
// withdraws rights and the agent's open session follows at once, and the
// backend refuses what the withdrawn right no longer allows; the list's
// tiles, search and deleted accounts; the forms' validation and messages;
// the row actions.
#include "ui/admin/comptes_fixture.h"

#include "data/admin_repository.h"
#include "ui/admin/actions_compte.h"
#include "ui/admin/formulaires_compte.h"
#include "ui/admin/panneaux_droits.h"
#include "ui/admin/tab_layout_sheet.h"
#include "ui/admin/users_screen.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigation_menu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

const QString kAgentEmail = QStringLiteral("grace@atelier.cd");
const QString kAgentMdp = QStringLiteral("Grace-2026!");

class UsersScreenTest : public ComptesFixture
{
protected:
    UsersScreen *ecran()
    {
        if (!ecran_) {
            ecran_ = new UsersScreen;
            pousser(ecran_);
            EXPECT_TRUE(waitUntil([&] { return ecran_->modeleComptes()->rowCount() > 0; }));
        }
        return ecran_;
    }

    int ligneDe(const QString &email)
    {
        const QList<CompteEquipe> &c = ecran()->modeleComptes()->comptes();
        for (int i = 0; i < c.size(); ++i)
            if (c.at(i).email == email)
                return i;
        return -1;
    }

    void cliquerLigne(QListView *liste, int ligne, QPoint decalage = {})
    {
        liste->scrollTo(liste->model()->index(ligne, 0));
        pumpEvents(10);
        const QRect r = liste->visualRect(liste->model()->index(ligne, 0));
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, decalage.isNull() ? r.center() : r.topLeft() + decalage);
    }

    static void cocher(QWidget *dans, const QString &cle, bool valeur)
    {
        auto *c = dans->findChild<QCheckBox *>(QStringLiteral("droit_") + cle);
        ASSERT_NE(c, nullptr) << cle.toStdString();
        if (c->isChecked() != valeur)
            c->click();
    }

    // Checks screens in the tab chooser through its list, then saves.
    void choisirOnglets(FormulaireCompte *f, const QStringList &cles)
    {
        f->findChild<QPushButton *>(QStringLiteral("rangeeOnglets"))->click();
        TabLayoutSheet *feuille = trouver<TabLayoutSheet>();
        ASSERT_NE(feuille, nullptr);
        auto *liste = feuille->findChild<QListView *>(QStringLiteral("listeDisponibles"));
        for (const QString &cle : cles) {
            int ligne = -1;
            for (int i = 0; i < liste->model()->rowCount(); ++i)
                if (liste->model()->index(i, 0).data(Qt::UserRole).toString() == cle)
                    ligne = i;
            ASSERT_GE(ligne, 0) << cle.toStdString();
            cliquerLigne(liste, ligne);
        }
        EXPECT_EQ(feuille->choix(), cles);
        feuille->findChild<QPushButton *>(QStringLiteral("enregistrerBarre"))->click();
        ASSERT_TRUE(waitUntil([&] { return f->onglets() == cles; }));
    }

    UsersScreen *ecran_ = nullptr;
};

TEST_F(UsersScreenTest, AnAgentCreatedInTheWidgetsGetsItsBarAndMenuAndFollowsAWithdrawalLive)
{
    // The administrator creates the agent.
    ecran()->findChild<QPushButton *>(QStringLiteral("nouveauCompte"))->click();
    auto *f = trouver<FormulaireCreationCompte>();
    ASSERT_NE(f, nullptr);
    f->champNom()->setText(QStringLiteral(" Grâce Mbuyi "));
    f->champEmail()->setText(kAgentEmail);
    f->champMotDePasse()->setText(kAgentMdp);
    f->choixCivilite()->setCurrentIndex(2);
    cocher(f, QStringLiteral("canModelesWhatsapp"), true);
    cocher(f, QStringLiteral("canCatalogue"), true);
    cocher(f, QStringLiteral("canManageDebts"), true);
    choisirOnglets(f, {QStringLiteral("modeles"), QStringLiteral("chat")});
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("texteOnglets"))->text(), "Modèles WhatsApp · Discussions");
    f->boutonEnvoyer()->click();
    ASSERT_TRUE(ditMessage(QStringLiteral("Compte Grâce Mbuyi créé ✅")));
    ASSERT_TRUE(waitUntil([&] { return ligneDe(kAgentEmail) >= 0; }));
    const QString agentUid = ecran()->modeleComptes()->comptes().at(ligneDe(kAgentEmail)).uid;

    // The agent signs in on another device.
    std::unique_ptr<AutreAppareil> appareil = autreAppareil(QStringLiteral("agent"));
    const backend::BackendServices admin = backend::BackendServices::current();
    backend::BackendServices::install(appareil->services);
    // The preferences are the process's: the other device keeps no profile of its own there.
    AuthController::oublierLeProfilEnCache();
    auto agent = std::make_unique<AuthController>(fastTimings());
    await(agent->signIn(kAgentEmail, kAgentMdp));
    ASSERT_TRUE(waitUntil([&] {
        return agent->status() == AuthStatus::signedIn && agent->user() && agent->user()->uid() == agentUid
               && agent->user()->canCatalogue();
    }));
    auto espaceAgent = std::make_unique<TenantController>();
    espaceAgent->load(tenantId_);
    ASSERT_TRUE(waitUntil([&] { return espaceAgent->tenant().has_value(); }));
    backend::BackendServices::install(admin);

    EXPECT_EQ(agent->user()->displayName(), "Grâce Mbuyi");
    EXPECT_EQ(agent->user()->role(), "agent");
    auto *shell = new HomeShell(*agent, *espaceAgent);
    Navigateur fenetreAgent(shell);
    fenetreAgent.resize(1100, 760);
    fenetreAgent.show();
    pumpEvents(30);
    EXPECT_EQ(cles(*shell), (QStringList{"modeles", "chat", "reglages"}));
    const auto menu = [&] {
        QStringList out;
        for (const EntreeNav *e : entreesNav(&*agent->user(), espaceAgent.get()))
            out.append(e->cle);
        return out;
    };
    EXPECT_TRUE(menu().contains("catalog"));
    EXPECT_TRUE(menu().contains("debts"));
    EXPECT_FALSE(menu().contains("operations"));
    EXPECT_FALSE(menu().contains("dashboard"));
    EXPECT_FALSE(menu().contains("campaigns"));

    // With the right, the agent writes the catalogue.
    await(appareil->db->doc(QStringLiteral("tenants/%1/catalog/clavier").arg(tenantId_))
              .set(Map{{"name", Value("Clavier")}, {"active", Value(true)}}));

    // The administrator withdraws two rights in the edit form.
    cliquerLigne(ecran()->listeComptes(), ligneDe(kAgentEmail), QPoint(80, 20));
    auto *edition = trouver<FormulaireEditionCompte>();
    ASSERT_NE(edition, nullptr);
    cocher(edition, QStringLiteral("canModelesWhatsapp"), false);
    cocher(edition, QStringLiteral("canCatalogue"), false);
    edition->boutonEnvoyer()->click();
    ASSERT_TRUE(ditMessage(QStringLiteral("Mis à jour ✅  2 autorisation(s)")));

    // The agent's open session follows, without a restart.
    ASSERT_TRUE(waitUntil([&] { return agent->user() && !agent->user()->canCatalogue(); }));
    EXPECT_FALSE(agent->user()->mayModelesWhatsapp());
    EXPECT_TRUE(agent->user()->mayManageDebts());
    ASSERT_TRUE(waitUntil([&] { return cles(*shell) == QStringList{"chat", "reglages"}; }));
    EXPECT_FALSE(menu().contains("catalog"));
    EXPECT_TRUE(menu().contains("debts"));

    // Around the screens, the backend refuses what the right no longer allows.
    const auto refus = [&](const QString &chemin, Map champs) {
        try {
            await(appareil->db->doc(chemin).set(std::move(champs), true));
        } catch (const backend::BackendException &e) {
            return e.error().is(backend::code::PermissionDenied);
        }
        return false;
    };
    EXPECT_TRUE(refus(QStringLiteral("tenants/%1/catalog/clavier").arg(tenantId_), Map{{"pv", Value(25.0)}}));
    EXPECT_TRUE(refus(memberPath(tenantId_, agentUid), Map{{"canCatalogue", Value(true)}}));
    EXPECT_TRUE(refus(memberPath(tenantId_, agentUid), Map{{"tabs", Value(backend::Array{Value("produits")})}}));
    EXPECT_FALSE(doc(memberPath(tenantId_, agentUid))->at("canCatalogue").toBool());

    fenetreAgent.close();
    agent->dispose();
    espaceAgent->dispose();
    pumpEvents(20);
}

TEST_F(UsersScreenTest, TilesCountTheSearchAndTheDeletedAccountsAreListed)
{
    compte(QStringLiteral("a1@atelier.cd"), QStringLiteral("agent"), QStringLiteral("Aline"));
    compte(QStringLiteral("a2@atelier.cd"), QStringLiteral("technicien"), QStringLiteral("Albert"));
    compte(QStringLiteral("a3@atelier.cd"), QStringLiteral("agent"), QStringLiteral("Alain"), {{"actif", Value(false)}});
    serverSet(QStringLiteral("tenants/%1/comptesSupprimes/x1").arg(tenantId_),
              {{"displayName", Value("")}, {"email", Value("parti@atelier.cd")}, {"parNom", Value("")}});
    serverSet(QStringLiteral("tenants/%1/comptesSupprimes/x2").arg(tenantId_),
              {{"displayName", Value("Paul")}, {"email", Value("paul@atelier.cd")}, {"parNom", Value("Béatrice Admin")},
               {"supprimeLe", Value(backend::Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 0))))}});
    UsersScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return e->libellesTuiles().value(0) == "Actifs (3)"; }));
    EXPECT_TRUE(waitUntil([&] { return e->libellesTuiles() == QStringList{"Actifs (3)", "Accès coupé (1)", "Supprimés (2)", "Tous (4)"}; }));
    EXPECT_TRUE(e->suitLesSupprimes());

    e->chercher(QStringLiteral("  AL "));
    EXPECT_EQ(e->libellesTuiles(), (QStringList{"Actifs (2)", "Accès coupé (1)", "Supprimés (0)", "Tous (3)"}));
    e->chercher(QStringLiteral("ADMIN"));
    EXPECT_EQ(e->modeleComptes()->rowCount(), 1);
    e->chercher(QStringLiteral("Pointage"));
    EXPECT_EQ(e->texteVide(), "Aucun compte ne correspond à « pointage ».");
    e->chercher(QStringLiteral("alain"));
    EXPECT_EQ(e->texteVide(), "Aucun compte ne correspond à « alain ».");
    EXPECT_EQ(e->libellesTuiles().value(1), "Accès coupé (1)");

    e->chercher(QString());
    // A tap on a card opens its account's edit form.
    e->choisirTuile(kTuileTous);
    cliquerLigne(e->listeComptes(), ligneDe(QStringLiteral("a2@atelier.cd")), QPoint(80, 20));
    auto *edition = trouver<FormulaireEditionCompte>();
    ASSERT_NE(edition, nullptr);
    EXPECT_EQ(edition->champNom()->text(), "Albert");
    KovraSheet::fermerDepuis(edition);
    pumpEvents(20);
    e->findChild<QPushButton *>(QStringLiteral("tuile_supprimes"))->click();
    ASSERT_EQ(e->modeleSupprimes()->rowCount(), 2);
    EXPECT_EQ(e->modeleSupprimes()->supprimes().at(0).ligneSuppression(), "Supprimé le 04/03/2026 par Béatrice Admin");
    EXPECT_EQ(e->modeleSupprimes()->supprimes().at(1).ligneSuppression(), "Supprimé");
    EXPECT_EQ(e->modeleSupprimes()->index(1, 0).data().toString(), "parti@atelier.cd");
}

TEST_F(UsersScreenTest, CreateFormRefusesBadFieldsAndAppliesTheRoleRule)
{
    ecran()->findChild<QPushButton *>(QStringLiteral("nouveauCompte"))->click();
    auto *f = trouver<FormulaireCreationCompte>();
    ASSERT_NE(f, nullptr);
    f->champNom()->setText(QStringLiteral("   "));
    f->champEmail()->setText(QStringLiteral("sans-arobase"));
    f->champMotDePasse()->setText(QStringLiteral("12345"));
    f->boutonEnvoyer()->click();
    const auto visibles = [f] {
        QStringList out;
        for (QLabel *l : f->findChildren<QLabel *>())
            if (l->isVisible())
                out.append(l->text());
        return out;
    };
    EXPECT_TRUE(visibles().contains("Champ requis"));
    EXPECT_TRUE(visibles().contains("Email invalide"));
    EXPECT_TRUE(visibles().contains("6 caractères minimum"));
    EXPECT_FALSE(f->envoiEnCours());

    f->choixCivilite()->setCurrentIndex(2);
    EXPECT_TRUE(visibles().contains("Messages automatiques : « Mme Nom »"));

    QComboBox *role = f->choixRole();
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->count(), 6);
    const auto choisir = [role](const char *valeur) {
        role->setCurrentIndex(role->findData(QString::fromLatin1(valeur)));
        Q_EMIT role->activated(role->currentIndex());
    };
    PanneauxDroits *p = f->panneaux();
    choisir("technicien");
    EXPECT_TRUE(p->valeur(QStringLiteral("canRegisterSale")));
    EXPECT_FALSE(p->valeur(QStringLiteral("canEditContact")));
    EXPECT_FALSE(p->valeur(QStringLiteral("canCreateContact")));
    choisir("agent");
    EXPECT_TRUE(p->valeur(QStringLiteral("canRegisterSale")));
    EXPECT_TRUE(p->valeur(QStringLiteral("canEditContact")));
    choisir("commercial");
    EXPECT_TRUE(p->valeur(QStringLiteral("canCreateContact")));
    EXPECT_FALSE(p->valeur(QStringLiteral("canSetStage")));

    cocher(f, QStringLiteral("isCashier"), true);
    cocher(f, QStringLiteral("canRegisterSale"), false);
    EXPECT_FALSE(p->valeur(QStringLiteral("isCashier")));
    EXPECT_FALSE(f->findChild<QCheckBox *>(QStringLiteral("droit_isCashier"))->isEnabled());
    // Outside the house workspace, no house-only switch is offered.
    EXPECT_FALSE(f->findChild<QCheckBox *>(QStringLiteral("droit_canVitrine"))->isVisibleTo(f));
    EXPECT_FALSE(f->findChild<QCheckBox *>(QStringLiteral("droit_notifDiscussions"))->isVisibleTo(f));

    // A refusal of the server keeps the form as it was.
    membre(QStringLiteral("pris@atelier.cd"), QStringLiteral("agent"));
    f->champNom()->setText(QStringLiteral("Jean"));
    f->champEmail()->setText(QStringLiteral("pris@atelier.cd"));
    f->champMotDePasse()->setText(QStringLiteral("      "));
    f->boutonEnvoyer()->click();
    ASSERT_NE(dialogue(QStringLiteral("Opération impossible")), nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->boutonEnvoyer()->isEnabled());
    EXPECT_EQ(f->champNom()->text(), "Jean");
}

TEST_F(UsersScreenTest, EditFormSendsOnlyWhatChangedAndSaysWhat)
{
    const QString uid = compte(QStringLiteral("tech@atelier.cd"), QStringLiteral("tenant_admin"), QStringLiteral("Technicien Kaba"));
    ASSERT_TRUE(waitUntil([&] { return ligneDe(QStringLiteral("tech@atelier.cd")) >= 0; }));
    ecran()->modifier(ligneDe(QStringLiteral("tech@atelier.cd")));
    auto *f = trouver<FormulaireEditionCompte>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->rienAEnregistrer());
    EXPECT_TRUE(f->notification());
    f->champEmail()->setText(QStringLiteral("  TECH@atelier.cd "));
    EXPECT_TRUE(f->rienAEnregistrer());
    EXPECT_FALSE(f->findChild<QLabel *>(QStringLiteral("aideEmail"))->isVisible());

    // The role moves the notification default with it; it counts, it is not sent.
    f->choixRole()->setCurrentIndex(f->choixRole()->findData(QStringLiteral("technicien")));
    Q_EMIT f->choixRole()->activated(f->choixRole()->currentIndex());
    EXPECT_FALSE(f->notification());
    cocher(f, QStringLiteral("canHr"), true);
    const ChangementsCompte c = f->changements();
    EXPECT_EQ(c.role, "technicien");
    EXPECT_FALSE(c.notifDiscussions.has_value());
    EXPECT_TRUE(c.email.isEmpty());
    EXPECT_EQ(c.droits.keys(), QStringList{"canHr"});
    EXPECT_EQ(f->messageSucces(), "Mis à jour ✅  2 autorisation(s) · rôle");
    f->boutonEnvoyer()->click();
    ASSERT_TRUE(ditMessage(QStringLiteral("Mis à jour ✅  2 autorisation(s) · rôle")));
    ASSERT_TRUE(waitUntil([&] { return doc(memberPath(tenantId_, uid))->at("role").toString() == "technicien"; }));
    EXPECT_TRUE(doc(memberPath(tenantId_, uid))->at("canHr").toBool());
    EXPECT_EQ(doc(memberPath(tenantId_, uid))->count("notifDiscussions"), 0u);
}

TEST_F(UsersScreenTest, EditFormWithNothingChangedSendsNothing)
{
    membre(QStringLiteral("calme@atelier.cd"), QStringLiteral("agent"));
    ASSERT_TRUE(waitUntil([&] { return ligneDe(QStringLiteral("calme@atelier.cd")) >= 0; }));
    ecran()->modifier(ligneDe(QStringLiteral("calme@atelier.cd")));
    auto *f = trouver<FormulaireEditionCompte>();
    ASSERT_NE(f, nullptr);
    cocher(f, QStringLiteral("canHr"), true);
    cocher(f, QStringLiteral("canHr"), false);
    f->boutonEnvoyer()->click();
    QPointer<FormulaireEditionCompte> forme(f);
    ASSERT_TRUE(ditMessage(QStringLiteral("Aucune modification à enregistrer.")));
    EXPECT_TRUE(waitUntil([&] { return !forme || !forme->isVisible(); }));
}

TEST_F(UsersScreenTest, RowMenuFollowsTheAccountAndCutsAccessAfterConfirmation)
{
    const QString uid = compte(QStringLiteral("com@atelier.cd"), QStringLiteral("commercial"), QStringLiteral("Commercial Kin"));
    auto cles = [](const CompteEquipe &c) {
        QStringList out;
        for (const EntreeCompte &e : entreesCompte(c))
            out.append(e.cle);
        return out;
    };
    CompteEquipe c = CompteEquipe::minimal(uid, QStringLiteral("X"), QString(), QStringLiteral("commercial"));
    EXPECT_EQ(cles(c), (QStringList{"deconnecter", "couper", "vers_conseiller", "supprimer"}));
    c.actif = false;
    c.role = QStringLiteral("conseiller");
    EXPECT_EQ(cles(c), (QStringList{"deconnecter", "retablir", "vers_commercial", "supprimer"}));
    c.role = QStringLiteral("tenant_admin");
    EXPECT_EQ(cles(c), (QStringList{"deconnecter", "retablir", "supprimer"}));

    ASSERT_TRUE(waitUntil([&] { return ligneDe(QStringLiteral("com@atelier.cd")) >= 0; }));
    const CompteEquipe ligne = ecran()->modeleComptes()->comptes().at(ligneDe(QStringLiteral("com@atelier.cd")));
    async::fireAndForget(agirSurCompte(ecran(), ligne, QStringLiteral("couper")), QStringLiteral("TEST"));
    QDialog *d = dialogue(QStringLiteral("Couper l'accès de Commercial Kin ?"));
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton *>(QStringLiteral("boutonAction"))->click();
    ASSERT_TRUE(ditMessage(QStringLiteral("Accès de Commercial Kin coupé. Ses appareils sont déconnectés.")));
    ASSERT_TRUE(waitUntil([&] { return ecran()->libellesTuiles().value(1) == "Accès coupé (1)"; }));
    EXPECT_FALSE(doc(memberPath(tenantId_, uid))->at("actif").toBool());

    // Deleting an account without trace.
    const CompteEquipe coupe = CompteEquipe::depuisDocument(uid, backend::mapToVariant(*doc(memberPath(tenantId_, uid))));
    async::fireAndForget(agirSurCompte(ecran(), coupe, QStringLiteral("supprimer")), QStringLiteral("TEST"));
    QDialog *s = dialogue(QStringLiteral("Supprimer le compte de Commercial Kin ?"));
    ASSERT_NE(s, nullptr);
    s->findChild<QPushButton *>(QStringLiteral("boutonAction"))->click();
    ASSERT_TRUE(ditMessage(QStringLiteral("Compte de Commercial Kin supprimé.")));
    ASSERT_TRUE(waitUntil([&] { return ecran()->libellesTuiles().value(2) == "Supprimés (1)"; }));
}

} // namespace
