// The rights catalogue of team accounts and the account records of the users
// screen: the default of the conversation notifications, the create form's
// role rule, which rows are offered, how an account document is read
// (missing, mistyped and defaulted keys), the search, the state tiles and
// the deleted accounts' order and wording.
#include "core/models/house_scope.h"
#include "models/app_user.h"
#include "models/compte_equipe.h"
#include "models/droits_equipe.h"
#include "models/notif_discussions.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

struct CasNotif
{
    const char *nom;
    const char *role;
    bool operations;
    bool relationClient;
    bool maison;
    bool attendu;
};

TEST(DroitsEquipe, ConversationNotificationDefaultFollowsRoleTicketsAndWorkspace)
{
    const CasNotif cas[] = {
        {"administrateur", "tenant_admin", false, false, true, true},
        {"super administrateur", "super_admin", false, false, false, true},
        {"technicien responsable des opérations", "technicien", true, false, false, true},
        {"technicien relation client", "technicien", false, true, true, true},
        {"technicien sans ticket", "technicien", false, false, false, false},
        {"commercial", "commercial", false, false, true, true},
        {"comptable", "comptable", false, false, false, false},
        {"pointage", "presence", false, false, false, false},
        {"conseiller", "conseiller", false, false, false, false},
        {"agent ailleurs", "agent", false, false, false, true},
        {"agent de la maison", "agent", false, false, true, false},
        {"rôle inconnu dans la maison", "stagiaire", false, false, true, false},
    };
    test::HouseScope maison(QStringLiteral("groupe-ovrel"));
    for (const CasNotif &c : cas) {
        const QString espace = c.maison ? QStringLiteral("groupe-ovrel") : QStringLiteral("boutique-kin");
        EXPECT_EQ(recoitDiscussionsParDefaut(c.operations, c.relationClient, QString::fromLatin1(c.role), espace), c.attendu)
            << c.nom;
    }
    // A stored choice wins over every default, administrators included.
    const AppUser admin = AppUser::fromMap(
        QStringLiteral("u"), {{"role", "tenant_admin"}, {"tenantId", "boutique-kin"}, {"notifDiscussions", false}});
    EXPECT_FALSE(admin.recoitDiscussions());
}

TEST(DroitsEquipe, CatalogueHoldsBothPanelsInOrder)
{
    const QList<LigneDroit> &terrain = lignesDroits(PanneauDroits::Terrain);
    const QList<LigneDroit> &autorisations = lignesDroits(PanneauDroits::Autorisations);
    ASSERT_EQ(terrain.size(), 67);
    ASSERT_EQ(autorisations.size(), 16);
    EXPECT_EQ(terrain.first().cle, "idSuc");
    EXPECT_EQ(terrain.at(3).cle, "tabs");
    EXPECT_EQ(terrain.last().cle, "notifDiscussions");
    EXPECT_EQ(autorisations.first().libelle, "Modifier les fiches contact");
    EXPECT_EQ(ligneDroit(QStringLiteral("canCatalogue"))->libelle, "Catalogue : articles et prix");
    // Every boolean the forms send is a key of the creation request.
    for (const QString &cle : clesDroitsBooleens())
        EXPECT_TRUE(clesCreation().contains(cle)) << cle.toStdString();
    EXPECT_EQ(clesDroitsBooleens().size() + 9, clesCreation().size());
}

TEST(DroitsEquipe, RowsAreOfferedByTheirCondition)
{
    const LigneDroit &vitrine = *ligneDroit(QStringLiteral("canVitrine"));
    const LigneDroit &biens = *ligneDroit(QStringLiteral("canImmoBiens"));
    const LigneDroit &preparer = *ligneDroit(QStringLiteral("canPreparerAppareils"));
    const LigneDroit &succursale = *ligneDroit(QStringLiteral("cityId"));
    ConditionsDroits rien;
    EXPECT_FALSE(ligneOfferte(vitrine, rien, false));
    EXPECT_FALSE(ligneOfferte(biens, rien, false));
    EXPECT_FALSE(ligneOfferte(preparer, rien, false));
    EXPECT_TRUE(ligneOfferte(preparer, rien, true)); // already on: kept visible
    EXPECT_FALSE(ligneOfferte(succursale, rien, false));
    ConditionsDroits tout{true, true, true, true};
    for (const LigneDroit *l : {&vitrine, &biens, &preparer, &succursale})
        EXPECT_TRUE(ligneOfferte(*l, tout, false)) << l->cle.toStdString();
}

TEST(DroitsEquipe, RoleChoiceOfTheCreateFormSetsContactRightsAndSales)
{
    QHash<QString, bool> d = droitsNouveauCompte();
    EXPECT_TRUE(d.value("canSeeCashTotals"));
    EXPECT_TRUE(d.value("canEditContact"));
    EXPECT_FALSE(d.value("canRegisterSale"));
    appliquerRoleCreation(d, QStringLiteral("technicien"));
    EXPECT_TRUE(d.value("canRegisterSale"));
    EXPECT_FALSE(d.value("canEditContact") || d.value("canCreateContact") || d.value("canSetStage"));
    appliquerRoleCreation(d, QStringLiteral("agent"));
    EXPECT_TRUE(d.value("canRegisterSale"));
    EXPECT_TRUE(d.value("canEditContact") && d.value("canCreateContact") && d.value("canSetStage"));
    appliquerRoleCreation(d, QStringLiteral("commercial"));
    EXPECT_TRUE(d.value("canCreateContact"));
    EXPECT_FALSE(d.value("canEditContact") || d.value("canSetStage"));
    EXPECT_EQ(rolesCreation().size(), 6);
    EXPECT_EQ(rolesEdition().size(), 5);
    EXPECT_EQ(libelleRole(QStringLiteral("presence")), "Pointage");
    EXPECT_EQ(libelleRole(QStringLiteral("inconnu")), "Agent");
    EXPECT_EQ(apercuMessages(QStringLiteral("mme"), QStringLiteral("  ")), "Messages automatiques : « Mme Nom »");
    EXPECT_EQ(apercuMessages(QString(), QStringLiteral(" Jean ")), "Messages automatiques : « Jean »");
}

TEST(CompteEquipe, DocumentIsReadWithItsDefaults)
{
    const CompteEquipe vide = CompteEquipe::depuisDocument(QStringLiteral("u1"), {});
    EXPECT_EQ(vide.displayName, "—");
    EXPECT_TRUE(vide.actif);
    EXPECT_EQ(vide.role, "agent");
    EXPECT_TRUE(vide.droit("canSeeCashTotals"));
    EXPECT_TRUE(vide.droit("canEditContact"));
    EXPECT_FALSE(vide.droit("notifyOperations"));
    EXPECT_FALSE(vide.notifDiscussions.has_value());

    const CompteEquipe c = CompteEquipe::depuisDocument(
        QStringLiteral("u2"), {{"displayName", ""},
                               {"role", "technicien"},
                               {"actif", false},
                               {"canSeeCashTotals", "non"},
                               {"canHr", "true"},
                               {"canCatalogue", true},
                               {"notifDiscussions", 1},
                               {"tabs", QVariantList{"  chat ", "", 4, "caisse"}}});
    EXPECT_EQ(c.displayName, "");
    EXPECT_FALSE(c.actif);
    EXPECT_TRUE(c.droit("canSeeCashTotals"));
    EXPECT_FALSE(c.droit("canHr"));
    EXPECT_TRUE(c.droit("canCatalogue"));
    EXPECT_FALSE(c.droit("canEditContact"));
    EXPECT_FALSE(c.notifDiscussions.has_value());
    EXPECT_EQ(c.tabs, (QStringList{"chat", "caisse"}));

    const CompteEquipe admin = CompteEquipe::depuisDocument(QStringLiteral("u3"), {{"role", "tenant_admin"}});
    EXPECT_TRUE(admin.droit("notifyOperations"));
    const CompteEquipe commercial =
        CompteEquipe::depuisDocument(QStringLiteral("u4"), {{"role", "commercial"}, {"canSetStage", true}});
    EXPECT_TRUE(commercial.droit("canCreateContact"));
    EXPECT_FALSE(commercial.droit("canEditContact"));
    EXPECT_TRUE(commercial.droit("canSetStage"));
}

TEST(CompteEquipe, SearchAndTilesFollowTheTypedText)
{
    QList<CompteEquipe> comptes;
    for (const auto &[nom, role, actif] : {std::tuple{"Aline", "agent", true}, std::tuple{"Albert", "tenant_admin", true},
                                            std::tuple{"Alain", "agent", false}, std::tuple{"Zoé", "presence", true}}) {
        CompteEquipe c = CompteEquipe::minimal(QString::fromUtf8(nom), QString::fromUtf8(nom), QString(), QString::fromLatin1(role));
        c.actif = actif;
        comptes.append(c);
    }
    const QString q = requeteComptes(QStringLiteral("  AL "));
    const QList<CompteEquipe> trouves = chercherComptes(comptes, q);
    EXPECT_EQ(trouves.size(), 3);
    EXPECT_EQ(filtrerParTuile(trouves, kTuileActifs).size(), 2);
    EXPECT_EQ(filtrerParTuile(trouves, kTuileCoupes).size(), 1);
    EXPECT_EQ(filtrerParTuile(trouves, kTuileTous).size(), 3);
    EXPECT_EQ(chercherComptes(comptes, requeteComptes(QStringLiteral("ADMIN"))).size(), 1);
    EXPECT_TRUE(chercherComptes(comptes, requeteComptes(QStringLiteral("Pointage"))).isEmpty());
    EXPECT_EQ(texteListeVide(kTuileActifs, QStringLiteral("xyz")), "Aucun compte ne correspond à « xyz ».");
    EXPECT_EQ(texteListeVide(kTuileCoupes, {}), "Aucun compte à l'accès coupé.");
    EXPECT_EQ(texteListeVide(kTuileTous, {}), "Aucun compte pour le moment.");
    EXPECT_EQ(texteSupprimesVide({}), "Aucun compte supprimé.");
}

TEST(CompteEquipe, DeletedAccountsNewestFirstAndUndatedLast)
{
    QList<CompteSupprime> s{CompteSupprime::de({{"displayName", "Sans date"}}),
                            CompteSupprime::de({{"displayName", "Ancien"},
                                                {"supprimeLe", QDateTime(QDate(2026, 1, 2), QTime(8, 0))},
                                                {"parNom", "Béatrice"}}),
                            CompteSupprime::de({{"displayName", "Récent"}, {"supprimeLe", QDateTime(QDate(2026, 5, 6), QTime(8, 0))}})};
    trierSupprimes(s);
    EXPECT_EQ(s.at(0).displayName, "Récent");
    EXPECT_EQ(s.at(1).ligneSuppression(), "Supprimé le 02/01/2026 par Béatrice");
    EXPECT_EQ(s.at(2).ligneSuppression(), "Supprimé");
    EXPECT_EQ(s.at(0).ligneSuppression(), "Supprimé le 06/05/2026");
}

} // namespace
