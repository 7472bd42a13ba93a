#include "core/models/house_scope.h"
#include "models/app_tab.h"
#include "models/special_workspaces.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

const QString kMaison = QStringLiteral("maison");

AppUser utilisateur(const QString &role, QVariantMap champs = {}, const QString &tenantId = QStringLiteral("t1"))
{
    champs.insert(QStringLiteral("role"), role);
    champs.insert(QStringLiteral("tenantId"), tenantId);
    return AppUser::fromMap(QStringLiteral("u1"), champs);
}

QStringList cles(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *c : l)
        out.append(QString::fromLatin1(c));
    return out;
}

TEST(AppTabCatalogue, HoldsSixtyUniqueKeysWithLabelsIconsAndDescriptions)
{
    const QList<OngletApp> &c = kOngletsApp();
    ASSERT_EQ(c.size(), 60);
    QSet<QString> vues;
    for (const OngletApp &o : c) {
        SCOPED_TRACE(o.cle.toStdString());
        EXPECT_FALSE(vues.contains(o.cle));
        vues.insert(o.cle);
        EXPECT_FALSE(o.libelle.isEmpty());
        EXPECT_FALSE(o.icone.isEmpty());
        EXPECT_FALSE(o.description.isEmpty());
        EXPECT_TRUE(o.visible);
        EXPECT_EQ(ongletParCle(o.cle), &o);
    }
    EXPECT_EQ(c.first().cle, QStringLiteral("chat"));
    EXPECT_EQ(c.last().cle, QStringLiteral("reglages"));
    EXPECT_EQ(ongletParCle(QStringLiteral("inconnu")), nullptr);
    // Short labels repeat; long labels tell them apart.
    EXPECT_EQ(ongletParCle(QStringLiteral("documents"))->libelle, ongletParCle(QStringLiteral("documents_entreprise"))->libelle);
    EXPECT_NE(ongletParCle(QStringLiteral("documents"))->libelleListe(),
              ongletParCle(QStringLiteral("documents_entreprise"))->libelleListe());
    EXPECT_EQ(ongletParCle(QStringLiteral("chat"))->libelleListe(), QStringLiteral("Discussions"));
    int immobilier = 0;
    for (const OngletApp &o : c)
        immobilier += o.module == kModuleImmobilier;
    EXPECT_EQ(immobilier, 4);
}

TEST(AppTabCatalogue, VisibilityRulesFollowRolesRightsAndWorkspace)
{
    test::HouseScope maison(kMaison);
    const AppUser agent = utilisateur(QStringLiteral("agent"));
    const AppUser admin = utilisateur(QStringLiteral("tenant_admin"));
    const AppUser presence = utilisateur(QStringLiteral("presence"));
    const AppUser commercial = utilisateur(QStringLiteral("commercial"));
    const AppUser caissier = utilisateur(QStringLiteral("agent"), {{QStringLiteral("cashCities"), QStringList{QStringLiteral("Gombe")}}});
    const AppUser adminMaison = utilisateur(QStringLiteral("tenant_admin"), {}, kMaison);
    const AppUser agentCourtage = utilisateur(QStringLiteral("agent"), {}, kEspaceQlnd);
    const AppUser presenceCourtage = utilisateur(QStringLiteral("presence"), {}, kEspaceQlnd);
    const AppUser relation = utilisateur(QStringLiteral("agent"), {{QStringLiteral("relationCities"), QStringList{QStringLiteral("Gombe")}}});
    const AppUser technicien = utilisateur(QStringLiteral("agent"), {{QStringLiteral("canTicketsTechnique"), true}});

    const struct
    {
        const char *nom;
        const char *cle;
        const AppUser *user;
        bool visible;
    } cas[] = {
        {"chat for nobody", "chat", nullptr, true},
        {"reglages for nobody", "reglages", nullptr, true},
        {"vente needs the sale right", "vente", &agent, false},
        {"vente for an admin", "vente", &admin, true},
        {"caisse for a branch cashier", "caisse", &caissier, true},
        {"abonnements follows caisse", "abonnements", &caissier, true},
        {"campagnes for a relation agent", "campagnes", &relation, true},
        {"campagnes not for a plain agent", "campagnes", &agent, false},
        {"poste for presence", "poste", &presence, true},
        {"poste not for an agent", "poste", &agent, false},
        {"messagerie not for presence", "messagerie", &presence, false},
        {"guide for an agent", "guide", &agent, true},
        {"mrr only in the house", "mrr", &admin, false},
        {"mrr for the house admin", "mrr", &adminMaison, true},
        {"objectifs only in the house", "objectifs", &agent, false},
        {"stats_sites for the house admin", "stats_sites", &adminMaison, true},
        {"partenaire for commercial", "partenaire", &commercial, true},
        {"partenaire not for admin", "partenaire", &admin, false},
        {"qlnd tabs in the brokerage workspace", "qlnd_prospects", &agentCourtage, true},
        {"qlnd tabs not for its presence role", "qlnd", &presenceCourtage, false},
        {"qlnd tabs not elsewhere", "qlnd_annonces", &admin, false},
        {"rapports_jour for technical tickets", "rapports_jour", &technicien, true},
        {"mes_comptes for an admin", "mes_comptes", &admin, true},
        {"mes_comptes not for an agent without accounts", "mes_comptes", &agent, false},
        {"a rule needs a user", "vente", nullptr, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const OngletApp *o = ongletParCle(QString::fromLatin1(c.cle));
        ASSERT_TRUE(o);
        EXPECT_EQ(o->visiblePour(c.user), c.visible);
    }
}

TEST(AppTabBar, DefaultBarsPerRoleAndWorkspace)
{
    const AppUser agent = utilisateur(QStringLiteral("agent"));
    const AppUser admin = utilisateur(QStringLiteral("tenant_admin"));
    const AppUser tech = utilisateur(QStringLiteral("technicien"));
    const AppUser techComptes = utilisateur(QStringLiteral("technicien"), {{QStringLiteral("canComptes"), true}});
    const AppUser presence = utilisateur(QStringLiteral("presence"));
    const AppUser commercial = utilisateur(QStringLiteral("commercial"));
    const AppUser relation = utilisateur(QStringLiteral("agent"), {{QStringLiteral("relationCities"), QStringList{QStringLiteral("Gombe")}}});
    const AppUser courtage = utilisateur(QStringLiteral("tenant_admin"), {}, kEspaceQlnd);
    const struct
    {
        const char *nom;
        const AppUser *user;
        bool modeleE;
        bool whatsapp;
        QStringList attendu;
    } cas[] = {
        {"agent", &agent, false, true, cles({"chat", "clients", "relances", "activite", "reglages"})},
        {"nobody", nullptr, false, true, cles({"chat", "clients", "relances", "activite", "reglages"})},
        {"admin", &admin, false, true, cles({"chat", "clients", "tendance", "assistant", "reglages"})},
        {"relation agent", &relation, false, true, cles({"chat", "clients", "tendance", "assistant", "reglages"})},
        {"technician with accounts", &techComptes, false, true, cles({"rappels", "comptes", "activite", "reglages"})},
        {"technician", &tech, false, true, cles({"chat", "activite", "reglages"})},
        {"presence", &presence, false, false, cles({"poste", "reglages"})},
        {"commercial under the partner model", &commercial, true, true,
         cles({"partenaire", "rappels", "messages", "guide", "reglages"})},
        {"commercial", &commercial, false, true, cles({"chat", "relances", "activite", "guide", "reglages"})},
        {"brokerage", &courtage, false, true, cles({"qlnd_prospects", "qlnd_annonces", "qlnd_pravolt", "caisse", "reglages"})},
        {"admin without WhatsApp", &admin, false, false, cles({"tendance", "produits", "vente", "caisse", "reglages"})},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ongletsParDefaut(c.user, c.modeleE, c.whatsapp), c.attendu);
    }
}

TEST(AppTabBar, ChoiceOfTheStoredList)
{
    const AppUser agent = utilisateur(QStringLiteral("agent"));
    const AppUser presence = utilisateur(QStringLiteral("presence"));
    const AppUser commercial = utilisateur(QStringLiteral("commercial"));
    const QStringList propres = cles({"vente", "chat"});
    const QStringList espace = cles({"stock", "produits"});
    EXPECT_EQ(choixDesOnglets(&agent, propres, espace, false), propres);
    EXPECT_EQ(choixDesOnglets(&agent, {}, espace, false), espace);
    EXPECT_EQ(choixDesOnglets(&presence, {}, espace, false), QStringList());
    EXPECT_EQ(choixDesOnglets(&presence, propres, espace, false), propres);
    EXPECT_EQ(choixDesOnglets(&commercial, propres, espace, true), QStringList());
    EXPECT_EQ(choixDesOnglets(&commercial, propres, espace, false), propres);
    EXPECT_EQ(choixDesOnglets(nullptr, {}, espace, false), espace);
}

TEST(AppTabBar, EffectiveBar)
{
    const AppUser admin = utilisateur(QStringLiteral("tenant_admin"));
    const AppUser agent = utilisateur(QStringLiteral("agent"));
    const AppUser tech = utilisateur(QStringLiteral("technicien"), {{QStringLiteral("canComptes"), true}});
    const AppUser techSans = utilisateur(QStringLiteral("technicien"));
    const AppUser presence = utilisateur(QStringLiteral("presence"));
    const AppUser commercial = utilisateur(QStringLiteral("commercial"));
    const QSet<QString> aucun;
    const QSet<QString> immo{kModuleImmobilier};
    const struct
    {
        const char *nom;
        const AppUser *user;
        QStringList liste;
        QSet<QString> modules;
        bool whatsapp;
        bool modeleE;
        QStringList attendu;
    } cas[] = {
        {"no list: the role's default", &agent, {}, aucun, true, false,
         cles({"chat", "clients", "relances", "activite", "reglages"})},
        {"technician with accounts", &tech, {}, aucun, true, false, cles({"rappels", "comptes", "activite", "reglages"})},
        {"comptes drops without the right", &techSans, cles({"rappels", "comptes", "activite"}), aucun, true, false,
         cles({"rappels", "activite", "reglages"})},
        {"presence", &presence, {}, aucun, true, false, cles({"poste", "reglages"})},
        {"commercial under the partner model", &commercial, choixDesOnglets(&commercial, cles({"chat"}), {}, true),
         aucun, true, true, cles({"partenaire", "rappels", "messages", "guide", "reglages"})},
        {"no WhatsApp, admin", &admin, {}, aucun, false, false,
         cles({"tendance", "produits", "vente", "caisse", "reglages"})},
        {"no WhatsApp, agent without rights keeps the visible defaults", &agent, {}, aucun, false, false,
         cles({"produits", "reglages"})},
        {"reglages moves last", &admin, cles({"caisse", "reglages", "chat", "clients", "stock", "produits"}), aucun, true,
         false, cles({"caisse", "chat", "clients", "stock", "reglages"})},
        {"six screens: four then reglages", &admin, cles({"chat", "clients", "vente", "caisse", "stock", "produits"}),
         aucun, true, false, cles({"chat", "clients", "vente", "caisse", "reglages"})},
        {"only reglages", &admin, cles({"reglages"}), aucun, true, false, cles({"reglages"})},
        {"duplicates and foreign keys count for nothing", &admin,
         cles({"chat", "chat", "zzz", "clients", "old", "vente", "chat", "caisse", "stock"}), aucun, true, false,
         cles({"chat", "clients", "vente", "caisse", "reglages"})},
        {"immobilier off drops its tab", &admin, cles({"immo_biens", "chat"}), aucun, true, false,
         cles({"chat", "reglages"})},
        {"immobilier on keeps it", &admin, cles({"immo_biens", "chat"}), immo, true, false,
         cles({"immo_biens", "chat", "reglages"})},
        {"invisible keys are skipped", &agent, cles({"vente", "caisse", "chat"}), aucun, true, false,
         cles({"chat", "reglages"})},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ongletsEffectifs(c.user, c.liste, c.modules, c.whatsapp, c.modeleE), c.attendu);
    }
}

TEST(AppTabBar, ShortcutsBesideTheBar)
{
    const AppUser admin = utilisateur(QStringLiteral("tenant_admin"));
    const AppUser agent = utilisateur(QStringLiteral("agent"));
    const QStringList barre = cles({"chat", "clients", "tendance", "assistant", "reglages"});
    QStringList tous;
    for (const OngletApp &o : kOngletsApp())
        tous.append(o.cle);
    const QSet<QString> ouvrables(tous.begin(), tous.end());

    // At most 20 beside a bar of 5, even with every tab saved.
    const QStringList r = raccourcisEffectifs(&admin, barre, tous, ouvrables, {kModuleImmobilier});
    EXPECT_EQ(r.size(), 20);
    for (const QString &cle : barre)
        EXPECT_FALSE(r.contains(cle));

    const struct
    {
        const char *nom;
        const AppUser *user;
        QStringList raccourcis;
        QSet<QString> ouvrables;
        QSet<QString> modules;
        QStringList attendu;
    } cas[] = {
        {"order kept, bar keys dropped", &admin, cles({"stock", "chat", "vente"}), ouvrables, {}, cles({"stock", "vente"})},
        {"duplicates and unknown keys dropped", &admin, cles({"stock", "stock", "zzz"}), ouvrables, {}, cles({"stock"})},
        {"what the caller cannot open is dropped", &admin, cles({"stock", "vente"}), {QStringLiteral("vente")}, {},
         cles({"vente"})},
        {"an empty set of openable keys opens all", &admin, cles({"stock"}), {}, {}, cles({"stock"})},
        {"tabs the user may not see are dropped", &agent, cles({"stock", "guide"}), ouvrables, {}, cles({"guide"})},
        {"a module that is off drops its tabs", &admin, cles({"immo_biens", "guide"}), ouvrables, {}, cles({"guide"})},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(raccourcisEffectifs(c.user, barre, c.raccourcis, c.ouvrables, c.modules), c.attendu);
    }
}

TEST(AppTabBar, EnabledModulesAndTheTicketsTab)
{
    EXPECT_EQ(modulesDesOnglets([](const QString &) { return false; }), QSet<QString>());
    EXPECT_EQ(modulesDesOnglets([](const QString &m) { return m == kModuleImmobilier; }), QSet<QString>{kModuleImmobilier});
    EXPECT_TRUE(modulesDesOnglets({}).isEmpty());

    test::HouseScope maison(kMaison);
    const OngletApp &rappels = *ongletParCle(kCleRappels);
    const OngletApp tickets = ongletDansLaMaison(rappels, kMaison);
    EXPECT_EQ(tickets.cle, kCleRappels);
    EXPECT_EQ(tickets.libelle, QStringLiteral("Tickets"));
    EXPECT_EQ(tickets.libelleLong, QStringLiteral("Tickets"));
    EXPECT_EQ(tickets.icone, QStringLiteral("confirmation_number"));
    EXPECT_TRUE(tickets.description.startsWith(QStringLiteral("Commercial, assistance, mes tickets")));
    EXPECT_TRUE(tickets.visiblePour(nullptr));
    EXPECT_EQ(ongletDansLaMaison(rappels, QStringLiteral("t1")).libelle, QStringLiteral("À rappeler"));
    EXPECT_EQ(ongletDansLaMaison(*ongletParCle(QStringLiteral("chat")), kMaison).libelle, QStringLiteral("Discussions"));
    EXPECT_TRUE(ticketsActifs(kMaison));
    EXPECT_FALSE(ticketsActifs(QString()));
    EXPECT_TRUE(estQlnd(kEspaceQlnd));
    EXPECT_FALSE(estQlnd(QString()));
}

} // namespace
} // namespace kovra
