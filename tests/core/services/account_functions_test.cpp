// The account administration service against the embedded backend's account
// functions: what a created, changed, cut, restored, signed-out, switched or
// deleted account becomes on the server, who may ask, the French messages of
// the refusals, the requests' keys and defaults, and the document rules that
// keep account documents and catalogue writes out of clients' reach.
#include "core/data/data_fixture.h"
#include "data/admin_repository.h"
#include "models/app_user.h"
#include "models/droits_equipe.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "services/account_functions.h"
#include "services/regles_documents.h"

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

const QString kMotDePasse = QStringLiteral("Motdepasse-9");

class AccountFunctionsTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        backend_->documentServer().setRuleHook(reglesDocuments());
        registerAccountFunctions(*backend_);
        devenir(uid_, QStringLiteral("tenant_admin"), QStringLiteral("agent@kovra.test"), QStringLiteral("motdepasse1"));
    }

    // The signed-in device becomes this member of t1, with this role.
    void devenir(const QString &uid, const QString &role, const QString &email, const QString &mdp)
    {
        ASSERT_TRUE(backend_->authServer()
                        .setCustomClaims(uid, QVariantMap{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                                                          {QStringLiteral("role"), role}})
                        .ok());
        if (!await(membre(uid)).has_value())
            serverSet(QStringLiteral("tenants/t1/users/") + uid,
                      Map{{"displayName", Value("Béatrice")}, {"role", Value(role)}, {"tenantId", Value("t1")}});
        await(backend_->auth().signOut());
        await(backend_->auth().signInWithEmailAndPassword(email, mdp));
    }

    QCoro::Task<std::optional<backend::Document>> membre(QString uid)
    {
        return backend_->documentServer().adminGet(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/users/") + uid).take());
    }

    std::optional<Map> doc(const QString &path)
    {
        const auto d = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(path).take()));
        return d ? std::optional<Map>(d->fields) : std::nullopt;
    }

    QString creer(const QString &email, const QString &role = QStringLiteral("agent"), QHash<QString, bool> droits = {})
    {
        NouveauCompte n;
        n.displayName = QStringLiteral("  Jean Kabeya ");
        n.email = email;
        n.password = kMotDePasse;
        n.role = role;
        n.droits = std::move(droits);
        return await(AdminRepository().createUser(n));
    }

    static NouveauCompte nouveau(const QString &nom, const QString &email, const QString &role)
    {
        NouveauCompte n;
        n.displayName = nom;
        n.email = email;
        n.password = kMotDePasse;
        n.role = role;
        return n;
    }

    template <typename T>
    QString echecDe(QCoro::Task<T> t)
    {
        try {
            await(std::move(t));
        } catch (const AdminException &e) {
            return e.message();
        }
        return QStringLiteral("(aucun échec)");
    }

    QString motifRevocation(const QString &uid)
    {
        const Map m = *doc(QStringLiteral("tenants/t1/users/") + uid);
        auto it = m.find(QStringLiteral("sessionsRevoquees"));
        if (it == m.end())
            return {};
        return it->second.toMap().at(QStringLiteral("motif")).toString();
    }
};

TEST(AdminRequests, CreationWithTheFourValuesCarriesEveryKeyWithItsDefault)
{
    NouveauCompte n;
    n.displayName = QStringLiteral("Jean");
    n.email = QStringLiteral("jean@exemple.cd");
    n.password = QStringLiteral("secret");
    n.role = QStringLiteral("technicien");
    const QVariantMap r = AdminRepository::requeteCreation(n);
    EXPECT_EQ(clesCreation().size(), 88);
    EXPECT_EQ(r.size(), 88);
    for (const QString &cle : clesCreation())
        EXPECT_TRUE(r.contains(cle)) << cle.toStdString();
    for (const char *on : {"canCreateContact", "canEditContact", "canSeeCashTotals", "canSetStage"})
        EXPECT_TRUE(r.value(QString::fromLatin1(on)).toBool()) << on;
    EXPECT_FALSE(r.value(QStringLiteral("canRegisterSale")).toBool());
    EXPECT_FALSE(r.value(QStringLiteral("isCashier")).toBool());
    EXPECT_EQ(r.value(QStringLiteral("civility")).toString(), QString());
    EXPECT_EQ(r.value(QStringLiteral("cityId")).toString(), QString());
    EXPECT_TRUE(r.value(QStringLiteral("tabs")).toStringList().isEmpty());
}

TEST(AdminRequests, UpdateLeavesEmptyTextsOutAndAlwaysSendsTheContactRights)
{
    ChangementsCompte c;
    c.uid = QStringLiteral("u9");
    c.canCreateContact = false;
    const QVariantMap r = AdminRepository::requeteMiseAJour(c);
    EXPECT_EQ(r.keys(), (QStringList{"canCreateContact", "canEditContact", "canSetStage", "uid"}));
    EXPECT_FALSE(r.value(QStringLiteral("canCreateContact")).toBool());

    c.password = QStringLiteral("nouveau1");
    c.droits.insert(QStringLiteral("canHr"), true);
    c.droits.insert(QStringLiteral("inconnu"), true);
    c.notifDiscussions = false;
    const QVariantMap r2 = AdminRepository::requeteMiseAJour(c);
    EXPECT_EQ(r2.value(QStringLiteral("password")).toString(), "nouveau1");
    EXPECT_TRUE(r2.value(QStringLiteral("canHr")).toBool());
    EXPECT_FALSE(r2.contains(QStringLiteral("inconnu")));
    EXPECT_FALSE(r2.contains(QStringLiteral("displayName")));
    EXPECT_FALSE(r2.value(QStringLiteral("notifDiscussions")).toBool());
}

TEST(AdminRequests, TracesAreTextsInTheServersOrder)
{
    EXPECT_TRUE(AdminRepository::tracesDe({}).isEmpty());
    EXPECT_TRUE(AdminRepository::tracesDe({{QStringLiteral("traces"), QVariant()}}).isEmpty());
    const QVariantMap r{{QStringLiteral("traces"), QVariantList{QStringLiteral("ventes"), 3.0, QStringLiteral("tickets")}}};
    EXPECT_EQ(AdminRepository::tracesDe(r), (QStringList{"ventes", "3", "tickets"}));
}

TEST_F(AccountFunctionsTest, CreatedAccountSignsInWithItsRoleRightsAndTabs)
{
    QHash<QString, bool> droits{{QStringLiteral("canCatalogue"), true}, {QStringLiteral("canEditContact"), false}};
    NouveauCompte n;
    n.displayName = QStringLiteral("  Jean Kabeya ");
    n.email = QStringLiteral("Jean@Exemple.cd");
    n.password = kMotDePasse;
    n.role = QStringLiteral("comptable");
    n.civility = QStringLiteral("m");
    n.tabs = {QStringLiteral("produits"), QStringLiteral(" chat ")};
    n.droits = droits;
    const QString uid = await(AdminRepository().createUser(n));
    ASSERT_FALSE(uid.isEmpty());

    const Map m = *doc(QStringLiteral("tenants/t1/users/") + uid);
    EXPECT_EQ(m.at("displayName").toString(), "Jean Kabeya");
    EXPECT_EQ(m.at("email").toString(), "jean@exemple.cd");
    EXPECT_EQ(m.at("role").toString(), "comptable");
    EXPECT_EQ(m.at("civility").toString(), "m");
    EXPECT_TRUE(m.at("actif").toBool());
    EXPECT_TRUE(m.at("canCatalogue").toBool());
    EXPECT_FALSE(m.at("canEditContact").toBool());
    EXPECT_TRUE(m.at("canSeeCashTotals").toBool());
    EXPECT_FALSE(m.at("canHr").toBool());
    const AppUser lu = AppUser::fromMap(uid, backend::mapToVariant(m));
    EXPECT_EQ(lu.tabs(), (QStringList{"produits", "chat"}));
    EXPECT_EQ(doc(QStringLiteral("users/") + uid)->at("tenantId").toString(), "t1");

    const auto compte = backend_->authServer().getUser(uid);
    ASSERT_TRUE(compte.ok());
    EXPECT_EQ(compte->customClaims.value(QStringLiteral("role")).toString(), "comptable");
    EXPECT_EQ(compte->customClaims.value(QStringLiteral("tenantId")).toString(), "t1");
    EXPECT_TRUE(backend_->authServer().signInWithPassword(QStringLiteral("jean@exemple.cd"), kMotDePasse).ok());
}

TEST_F(AccountFunctionsTest, RefusalsReachTheFormInFrench)
{
    creer(QStringLiteral("jean@exemple.cd"));
    EXPECT_EQ(echecDe(AdminRepository().createUser(nouveau(QStringLiteral("Autre"), QStringLiteral("jean@exemple.cd"), QStringLiteral("agent")))),
              "Cette adresse e-mail est déjà utilisée par un autre compte.");
    EXPECT_EQ(echecDe(AdminRepository().createUser(
                  nouveau(QStringLiteral("Chef"), QStringLiteral("chef@exemple.cd"), QStringLiteral("super_admin")))),
              "Seul un super administrateur peut donner ce rôle.");
    EXPECT_EQ(echecDe(AdminRepository().changerAcces(false, QStringLiteral("personne"))),
              "Compte introuvable dans l'entreprise.");
    EXPECT_EQ(echecDe(AdminRepository().changerAcces(false, uid_)), "Vous ne pouvez pas couper votre propre accès.");
    // "provisionTenant" belongs to a hosted server.
    const QString indisponible = echecDe(AdminRepository().provisionTenant(DemandeEspace{}));
    EXPECT_NE(indisponible, "(aucun échec)");
    EXPECT_NE(indisponible, AdminRepository::kEchec);
}

TEST_F(AccountFunctionsTest, OnlyAnAdministratorOfTheWorkspaceMayAsk)
{
    const QString agent = creer(QStringLiteral("agent2@exemple.cd"));
    devenir(agent, QStringLiteral("agent"), QStringLiteral("agent2@exemple.cd"), kMotDePasse);
    EXPECT_EQ(echecDe(AdminRepository().createUser(nouveau(QStringLiteral("X"), QStringLiteral("x@exemple.cd"), QStringLiteral("tenant_admin")))),
              "Réservé aux administrateurs de l'entreprise.");
    EXPECT_EQ(echecDe(AdminRepository().changerAcces(true, agent)), "Réservé aux administrateurs de l'entreprise.");
    EXPECT_FALSE(backend_->authServer().getUserByEmail(QStringLiteral("x@exemple.cd")).ok());
}

TEST_F(AccountFunctionsTest, UpdateChangesWhatItCarriesAndSignsOutOnANewPassword)
{
    const QString uid = creer(QStringLiteral("jean@exemple.cd"));
    ChangementsCompte c;
    c.uid = uid;
    c.password = QStringLiteral("nouveau-mdp");
    c.role = QStringLiteral("technicien");
    c.tabs = QStringList{QStringLiteral("chat")};
    c.notifDiscussions = false;
    c.canSetStage = false;
    c.droits.insert(QStringLiteral("canHr"), true);
    await(AdminRepository().updateUser(c));
    const Map m = *doc(QStringLiteral("tenants/t1/users/") + uid);
    EXPECT_EQ(m.at("role").toString(), "technicien");
    EXPECT_TRUE(m.at("canHr").toBool());
    EXPECT_FALSE(m.at("canSetStage").toBool());
    EXPECT_FALSE(m.at("notifDiscussions").toBool());
    EXPECT_EQ(m.at("displayName").toString(), "Jean Kabeya");
    EXPECT_EQ(motifRevocation(uid), "mot_de_passe");
    EXPECT_EQ(backend_->authServer().getUser(uid)->customClaims.value(QStringLiteral("role")).toString(), "technicien");
    EXPECT_FALSE(backend_->authServer().signInWithPassword(QStringLiteral("jean@exemple.cd"), kMotDePasse).ok());
    EXPECT_TRUE(backend_->authServer().signInWithPassword(QStringLiteral("jean@exemple.cd"), QStringLiteral("nouveau-mdp")).ok());

    ChangementsCompte e;
    e.uid = uid;
    e.email = QStringLiteral("jean.k@exemple.cd");
    await(AdminRepository().updateUser(e));
    EXPECT_EQ(motifRevocation(uid), "email");
    EXPECT_EQ(doc(QStringLiteral("users/") + uid)->at("email").toString(), "jean.k@exemple.cd");
    EXPECT_TRUE(backend_->authServer().signInWithPassword(QStringLiteral("jean.k@exemple.cd"), QStringLiteral("nouveau-mdp")).ok());
}

TEST_F(AccountFunctionsTest, CutAccessSignsOutAndKeepsOutUntilRestored)
{
    const QString uid = creer(QStringLiteral("jean@exemple.cd"));
    await(AdminRepository().changerAcces(false, uid));
    EXPECT_FALSE(doc(QStringLiteral("tenants/t1/users/") + uid)->at("actif").toBool());
    EXPECT_EQ(motifRevocation(uid), "desactive");
    EXPECT_TRUE(backend_->authServer().getUser(uid)->disabled);
    EXPECT_FALSE(backend_->authServer().signInWithPassword(QStringLiteral("jean@exemple.cd"), kMotDePasse).ok());

    await(AdminRepository().changerAcces(true, uid));
    EXPECT_TRUE(doc(QStringLiteral("tenants/t1/users/") + uid)->at("actif").toBool());
    EXPECT_TRUE(backend_->authServer().signInWithPassword(QStringLiteral("jean@exemple.cd"), kMotDePasse).ok());

    await(AdminRepository().deconnecterPartout(uid));
    EXPECT_EQ(motifRevocation(uid), "deconnecte");
    EXPECT_TRUE(backend_->authServer().signInWithPassword(QStringLiteral("jean@exemple.cd"), kMotDePasse).ok());
}

TEST_F(AccountFunctionsTest, AnAccountWithoutTraceIsDeletedAndItsAddressFreed)
{
    const QString uid = creer(QStringLiteral("jean@exemple.cd"));
    EXPECT_TRUE(await(AdminRepository().tracesDuCompte(uid)).isEmpty());
    await(AdminRepository().supprimerCompte(uid));
    EXPECT_FALSE(doc(QStringLiteral("tenants/t1/users/") + uid).has_value());
    EXPECT_FALSE(doc(QStringLiteral("users/") + uid).has_value());
    const Map s = *doc(QStringLiteral("tenants/t1/comptesSupprimes/") + uid);
    EXPECT_EQ(s.at("displayName").toString(), "Jean Kabeya");
    EXPECT_EQ(s.at("email").toString(), "jean@exemple.cd");
    EXPECT_EQ(s.at("parNom").toString(), "Béatrice");
    EXPECT_EQ(s.at("supprimeLe").type(), backend::ValueType::Timestamp);
    EXPECT_FALSE(backend_->authServer().getUser(uid).ok());
    EXPECT_FALSE(creer(QStringLiteral("jean@exemple.cd")).isEmpty());
}

TEST_F(AccountFunctionsTest, AnAccountWithTracesIsNamedAndKept)
{
    const QString uid = creer(QStringLiteral("jean@exemple.cd"));
    serverSet(QStringLiteral("tenants/t1/reminders/r1"), Map{{"createdBy", Value(uid)}});
    serverSet(QStringLiteral("tenants/t1/operations/o1"), Map{{"userUid", Value(uid)}});
    EXPECT_EQ(await(AdminRepository().tracesDuCompte(uid)), (QStringList{"ventes et encaissements", "relances"}));
    EXPECT_EQ(echecDe(AdminRepository().supprimerCompte(uid)),
              "Ce compte a déjà servi : ventes et encaissements, relances. Coupez plutôt son accès.");
    EXPECT_TRUE(doc(QStringLiteral("tenants/t1/users/") + uid).has_value());
    EXPECT_TRUE(backend_->authServer().getUser(uid).ok());
}

TEST_F(AccountFunctionsTest, SwitchMovesACommercialToAdviserAndBack)
{
    const QString uid = creer(QStringLiteral("jean@exemple.cd"), QStringLiteral("commercial"));
    const CallableClient client;
    const auto basculer = [&](const char *vers) {
        return client.call(QStringLiteral("zlmoBasculer"),
                           QVariantMap{{QStringLiteral("uid"), uid}, {QStringLiteral("vers"), QString::fromLatin1(vers)}});
    };
    await(basculer("conseiller"));
    EXPECT_EQ(doc(QStringLiteral("tenants/t1/users/") + uid)->at("role").toString(), "conseiller");
    EXPECT_EQ(backend_->authServer().getUser(uid)->customClaims.value(QStringLiteral("role")).toString(), "conseiller");
    EXPECT_EQ(motifRevocation(uid), "role");
    try {
        await(basculer("conseiller"));
        ADD_FAILURE() << "second switch accepted";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.message(), "Seul un commercial peut devenir Conseiller Voravoda.");
    }
    await(basculer("commercial"));
    EXPECT_EQ(doc(QStringLiteral("tenants/t1/users/") + uid)->at("role").toString(), "commercial");
}

TEST_F(AccountFunctionsTest, ASuperAdministratorsAccountIsOutOfATenantAdministratorsReach)
{
    serverSet(QStringLiteral("tenants/t1/users/chef"), Map{{"role", Value("super_admin")}, {"displayName", Value("Chef")}});
    EXPECT_EQ(echecDe(AdminRepository().changerAcces(false, QStringLiteral("chef"))),
              "Ce compte ne peut être changé que par un super administrateur.");
    EXPECT_EQ(echecDe(AdminRepository().supprimerCompte(QStringLiteral("chef"))),
              "Ce compte ne peut être changé que par un super administrateur.");
}

TEST_F(AccountFunctionsTest, OwnBarIsSavedByItsFunctionOnly)
{
    const CallableClient client;
    await(client.call(QStringLiteral("maBarreEnregistrer"),
                      QVariantMap{{QStringLiteral("tabs"), QStringList{QStringLiteral("chat"), QStringLiteral(" "), QStringLiteral("caisse")}}}));
    const AppUser lu = AppUser::fromMap(uid_, backend::mapToVariant(*doc(QStringLiteral("tenants/t1/users/") + uid_)));
    EXPECT_EQ(lu.tabs(), (QStringList{"chat", "caisse"}));
}

TEST_F(AccountFunctionsTest, RulesKeepAccountDocumentsAndTheCatalogueOutOfReach)
{
    const QString agent = creer(QStringLiteral("agent2@exemple.cd"));
    const auto ecrire = [&](const QString &chemin, Map champs) -> QString {
        try {
            await(db().doc(chemin).set(std::move(champs), true));
        } catch (const backend::BackendException &e) {
            return e.error().code;
        }
        return QStringLiteral("ok");
    };
    // The administrator's client: the branch mirrors yes, a role no.
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/users/") + agent, Map{{"cashCities", Value(backend::Array{Value("Gombe")})}}), "ok");
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/users/") + agent, Map{{"role", Value("tenant_admin")}}), "permission-denied");
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/comptesSupprimes/x"), Map{{"email", Value("a@b.cd")}}), "permission-denied");
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/catalog/a1"), Map{{"name", Value("Clavier")}}), "ok");

    devenir(agent, QStringLiteral("agent"), QStringLiteral("agent2@exemple.cd"), kMotDePasse);
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/users/") + agent, Map{{"canCatalogue", Value(true)}}), "permission-denied");
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/users/") + agent, Map{{"tabs", Value(backend::Array{Value("caisse")})}}),
              "permission-denied");
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/catalog/a1"), Map{{"pv", Value(1.0)}}), "permission-denied");
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/categories/c1"), Map{{"name", Value("Écrans")}}), "permission-denied");

    // The right given by the server opens the catalogue at once, and its withdrawal closes it.
    serverSet(QStringLiteral("tenants/t1/users/") + agent,
              Map{{"role", Value("agent")}, {"tenantId", Value("t1")}, {"canCatalogue", Value(true)}});
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/catalog/a1"), Map{{"pv", Value(2.0)}}), "ok");
    serverSet(QStringLiteral("tenants/t1/users/") + agent,
              Map{{"role", Value("agent")}, {"tenantId", Value("t1")}, {"canCatalogue", Value(false)}});
    EXPECT_EQ(ecrire(QStringLiteral("tenants/t1/catalog/a1"), Map{{"pv", Value(3.0)}}), "permission-denied");
}

} // namespace
