// The home shell driven through its widgets for an administrator, an agent
// with few rights and workspaces with and without the optional module: which
// tabs each one gets in the rail and the bottom bar, the navigation menu's
// entries, the shortcuts, selection, the back action and the switch between
// the wide and narrow layouts.
#include "ui/common/ecran_a_venir.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/navigation_menu.h"
#include "ui/inbox/inbox_panel.h"
#include "ui/home/home_shell_vues.h"
#include "ui/home/shell_fixture.h"

#include "utils/preferences.h"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

QStringList liste(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *c : l)
        out.append(QString::fromUtf8(c));
    return out;
}

QStringList libellesMenu(const QList<const EntreeNav *> &entrees)
{
    QStringList out;
    for (const EntreeNav *e : entrees)
        out.append(e->libelle);
    return out;
}

// The stand-in shown for the current tab, if that is one.
EcranAVenir *aVenir(const HomeShell &s)
{
    QWidget *ecran = s.ecranOnglet();
    if (!ecran)
        return nullptr;
    if (auto *direct = qobject_cast<EcranAVenir *>(ecran))
        return direct;
    return ecran->findChild<EcranAVenir *>();
}

TEST_F(ShellTest, TheAdministratorGetsHisBarInTheRailAndTheChatSplitView)
{
    connecter(kAdminEmail, adminUid_);
    HomeShell &s = shell(1280);
    ASSERT_TRUE(s.large());
    EXPECT_EQ(cles(s), liste({"chat", "clients", "tendance", "assistant", "reglages"}));
    EXPECT_EQ(libelles(s), liste({"Discussions", "Clients", "Tendance", "Assistant IA", "Réglages"}));
    EXPECT_EQ(s.nbBase(), 5);
    EXPECT_TRUE(s.destinationsAffichees().first()->choisi());
    ASSERT_TRUE(s.boutonRaccourcis());
    EXPECT_EQ(s.boutonRaccourcis()->toolTip(), QStringLiteral("Raccourcis de la barre"));

    // The confirmed session remembers its bar on the device.
    EXPECT_TRUE(waitUntil([&] {
        return Preferences::instance().getStringList(AuthController::kCleBarre) ==
               liste({"chat", "clients", "tendance", "assistant", "reglages"});
    }));

    // The chat tab: the list beside the empty conversation area.
    QWidget *chat = s.ecranOnglet();
    ASSERT_TRUE(chat);
    auto *liste = chat->findChild<InboxPanel *>();
    ASSERT_TRUE(liste);
    EXPECT_TRUE(EcranDeBarre::dans(liste));
    EXPECT_EQ(liste->width(), HomeShell::kLargeurPanneau);
    EXPECT_TRUE(chat->findChild<ConversationVide *>());
    EXPECT_FALSE(liste->appBar()->flecheVisible());

    // Another tab: its stand-in under the marker, with the navigation menu.
    destination(s, QStringLiteral("tendance"))->click();
    EXPECT_EQ(s.onglet(), indexDeCle(QStringLiteral("tendance")));
    EcranAVenir *tendance = aVenir(s);
    ASSERT_TRUE(tendance);
    EXPECT_TRUE(EcranDeBarre::dans(tendance));
    EXPECT_EQ(tendance->appBar()->titre(), QStringLiteral("Tendance des ventes"));
    EXPECT_EQ(tendance->note(),
              QStringLiteral("Le module « Tableau de bord et analyses d'activité » arrive dans une prochaine version "
                             "de Kovra Voravoda."));
    EXPECT_FALSE(tendance->appBar()->flecheVisible());
    EXPECT_EQ(tendance->appBar()->nomEspace(), QStringLiteral("Atelier Kin"));
    auto *menu = qobject_cast<AppNavMenu *>(tendance->appBar()->actionsAffichees().value(0));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(s.destinationsAffichees().at(2)->choisi());
    EXPECT_FALSE(s.destinationsAffichees().first()->choisi());

    // The administrator's menu: everything his rights allow but the tabs of
    // his bar ("Discussions" and "Tendance des ventes" are there).
    const QStringList entrees = libellesMenu(entreesNav());
    EXPECT_FALSE(entrees.contains(QStringLiteral("Discussions")));
    EXPECT_FALSE(entrees.contains(QStringLiteral("Tendance des ventes")));
    EXPECT_FALSE(entrees.contains(QStringLiteral("Tickets")));
    EXPECT_FALSE(entrees.contains(QStringLiteral("Boîte e-mail")));
    for (const char *attendu : {"Modèles", "Relances", "Caisse", "Stock & inventaire", "Campagnes", "Clients à rappeler",
                                "Tableau de bord", "Facturation", "Interventions de l'équipe"})
        EXPECT_TRUE(entrees.contains(QString::fromUtf8(attendu))) << attendu;
    EXPECT_EQ(menu->cles().size(), entrees.size());

    // "activite" is the dashboard for an administrator.
    EXPECT_EQ(ecranPrevu(indexDeCle(QStringLiteral("activite")), c().user() ? &*c().user() : nullptr).titre,
              QStringLiteral("Tableau de bord"));
}

TEST_F(ShellTest, AnAgentWithFewRightsGetsTheDefaultBarAtTheBottomAndAShortMenu)
{
    const QString uid = membre(QStringLiteral("awa@atelier.cd"), QStringLiteral("agent"));
    connecter(QStringLiteral("awa@atelier.cd"), uid);
    HomeShell &s = shell(600);
    ASSERT_FALSE(s.large());
    EXPECT_EQ(cles(s), liste({"chat", "clients", "relances", "activite", "reglages"}));
    // Five tabs: five destinations and the "add" button, no "Plus".
    EXPECT_EQ(libelles(s), liste({"Discussions", "Clients", "Relances", "Activité", "Réglages"}));
    EXPECT_FALSE(s.destinationPlus());
    ASSERT_TRUE(s.boutonRaccourcis());
    EXPECT_EQ(s.boutonRaccourcis()->width(), 36);

    EXPECT_EQ(libellesMenu(entreesNav()),
              liste({"Modèles", "Pointer", "Appareil (n° de série)", "Messagerie interne", "Documents"}));

    // "activite" shows the agent's own figures; the narrow layout builds the
    // bar tabs and keeps them.
    destination(s, QStringLiteral("activite"))->click();
    ASSERT_TRUE(aVenir(s));
    EXPECT_EQ(aVenir(s)->appBar()->titre(), QStringLiteral("Mes performances"));
    EXPECT_TRUE(aVenir(s)->appBar()->logoVisible());
    QWidget *activite = s.ecranOnglet();
    destination(s, QStringLiteral("clients"))->click();
    destination(s, QStringLiteral("activite"))->click();
    EXPECT_EQ(s.ecranOnglet(), activite);

    // The back action goes home to the chat tab, then finds nothing more.
    EXPECT_TRUE(s.reculer());
    EXPECT_EQ(s.onglet(), 0);
    EXPECT_FALSE(s.reculer());
}

TEST_F(ShellTest, APresenceUserSeesNeitherMailNorDocuments)
{
    const QString uid = membre(QStringLiteral("poste@atelier.cd"), QStringLiteral("presence"));
    connecter(QStringLiteral("poste@atelier.cd"), uid);
    HomeShell &s = shell(1280);
    EXPECT_EQ(cles(s), liste({"poste", "reglages"}));
    // Chat is not visible: the first frame moves the selection to the bar.
    EXPECT_TRUE(waitUntil([&] { return s.onglet() == indexDeCle(QStringLiteral("poste")); }));
    const QStringList menu = libellesMenu(entreesNav());
    EXPECT_FALSE(menu.contains(QStringLiteral("Messagerie interne")));
    EXPECT_FALSE(menu.contains(QStringLiteral("Documents")));
    EXPECT_TRUE(menu.contains(QStringLiteral("Discussions")));
}

TEST_F(ShellTest, TheOptionalModuleDecidesTheRealEstateTabs)
{
    const QString uid = membre(QStringLiteral("immo@atelier.cd"), QStringLiteral("agent"),
                               {{QStringLiteral("canImmoBiens"), backend::Value(true)},
                                {QStringLiteral("tabs"), backend::Value(backend::Array{backend::Value("immo_biens"),
                                                                                        backend::Value("chat")})}});
    // Without a sector that opens it, the tab is dropped.
    connecter(QStringLiteral("immo@atelier.cd"), uid);
    HomeShell &s = shell(1280);
    EXPECT_EQ(cles(s), liste({"chat", "reglages"}));

    // A sector that opens "immobilier": the tab comes back at once.
    serverSet(QStringLiteral("voravodaSectors/agence"),
              {{QStringLiteral("name"), backend::Value("Agence")},
               {QStringLiteral("modules"), backend::Value(backend::Array{backend::Value("immobilier")})}});
    serverUpdate(QStringLiteral("tenants/") + tenantId_, {{QStringLiteral("sectorId"), backend::Value("agence")}});
    ASSERT_TRUE(waitUntil([&] { return cles(s) == liste({"immo_biens", "chat", "reglages"}); }));
    EXPECT_EQ(libelles(s), liste({"Biens", "Discussions", "Réglages"}));
}

TEST_F(ShellTest, ShortcutsFollowTheStoreAndOverflowIntoPlus)
{
    connecter(kAdminEmail, adminUid_);
    serverSet(QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/raccourcisBarre/") + adminUid_,
              {{QStringLiteral("cles"),
                backend::Value(backend::Array{backend::Value("stock"), backend::Value("chat"), backend::Value("vente"),
                                              backend::Value("inconnu"), backend::Value("immo_biens")})}});
    HomeShell &s = shell(600);
    ASSERT_TRUE(waitUntil([&] { return s.raccourcis().size() == 5; }));
    // Bar keys, foreign keys and tabs of a module that is off are dropped.
    EXPECT_EQ(s.clesRaccourcis(), liste({"stock", "vente"}));
    EXPECT_EQ(cles(s), liste({"chat", "clients", "tendance", "assistant", "reglages", "stock", "vente"}));
    // Seven tabs: four destinations and "Plus".
    EXPECT_EQ(libelles(s), liste({"Discussions", "Clients", "Tendance", "Assistant IA"}));
    BoutonOnglet *plus = s.destinationPlus();
    ASSERT_TRUE(plus);
    EXPECT_EQ(plus->libelle(), QStringLiteral("Plus"));
    EXPECT_FALSE(s.boutonRaccourcis());
    const QList<int> debord = s.debordement();
    ASSERT_EQ(debord.size(), 3);
    EXPECT_EQ(ordreDesCles().at(debord.first()), QStringLiteral("reglages"));

    // A shortcut chosen from the overflow marks "Plus" with its label; its
    // screen is built once opened.
    s.select(indexDeCle(QStringLiteral("stock")), true);
    EXPECT_TRUE(plus->choisi());
    EXPECT_EQ(plus->libelle(), QStringLiteral("Stock"));
    ASSERT_TRUE(aVenir(s));
    EXPECT_EQ(aVenir(s)->appBar()->titre(), QStringLiteral("Stock"));
    for (BoutonOnglet *b : s.destinationsAffichees())
        EXPECT_FALSE(b->choisi());

    // The badge of "Plus" adds up the overflow's counts.
    s.setBadge(QStringLiteral("stock"), 3);
    s.setBadge(QStringLiteral("vente"), 120);
    s.setBadge(QStringLiteral("chat"), 7);
    EXPECT_EQ(plus->badge(), 123);
    EXPECT_EQ(s.destinationsAffichees().first()->badge(), 7);
    EXPECT_EQ(texteBadge(plus->badge()), QStringLiteral("99+"));
    EXPECT_EQ(texteBadge(0), QString());
    EXPECT_EQ(texteBadge(99), QStringLiteral("99"));

    // Wide: the rail lists the bar and the shortcuts, the selection kept.
    redimensionner(1280);
    ASSERT_TRUE(s.large());
    EXPECT_EQ(libelles(s), liste({"Discussions", "Clients", "Tendance", "Assistant IA", "Réglages", "Stock", "Vente"}));
    EXPECT_EQ(s.onglet(), indexDeCle(QStringLiteral("stock")));
    EXPECT_TRUE(destination(s, QStringLiteral("stock"))->choisi());

    // A new save through the store reaches the shell live.
    await(RaccourcisBarre(tenantId_, adminUid_).enregistrer({QStringLiteral("dettes")}));
    ASSERT_TRUE(waitUntil([&] { return s.clesRaccourcis() == liste({"dettes"}); }));
    EXPECT_EQ(libelles(s).last(), QStringLiteral("Dettes"));
}

TEST_F(ShellTest, TheBackActionOnAnotherTabGoesToChatEvenWhenChatIsNotInTheBar)
{
    const QString uid = membre(QStringLiteral("poste2@atelier.cd"), QStringLiteral("presence"));
    connecter(QStringLiteral("poste2@atelier.cd"), uid);
    HomeShell &s = shell(1280);
    ASSERT_TRUE(waitUntil([&] { return s.onglet() == indexDeCle(QStringLiteral("poste")); }));
    EXPECT_TRUE(s.reculer());
    EXPECT_EQ(s.onglet(), 0);
    // Wide: the chat split view, and the rail marks its first destination.
    EXPECT_TRUE(s.ecranOnglet()->findChild<InboxPanel *>());
    EXPECT_TRUE(s.destinationsAffichees().first()->choisi());
    // Narrow: the first visible tab is shown and marked.
    redimensionner(600);
    EXPECT_EQ(s.onglet(), 0);
    EXPECT_TRUE(s.destinationsAffichees().first()->choisi());
    ASSERT_TRUE(aVenir(s));
    EXPECT_EQ(aVenir(s)->appBar()->titre(), QStringLiteral("Poste de pointage"));
}

TEST_F(ShellTest, TheSettingsTabSignsOut)
{
    connecter(kAdminEmail, adminUid_);
    HomeShell &s = shell(1280);
    destination(s, QStringLiteral("reglages"))->click();
    auto *sortir = s.ecranOnglet()->findChild<QPushButton *>(QStringLiteral("signOutButton"));
    ASSERT_TRUE(sortir);
    sortir->click();
    EXPECT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));
}

TEST_F(ShellTest, TheMenuPushesAPageWithItsBackArrow)
{
    connecter(kAdminEmail, adminUid_);
    HomeShell &s = shell(1280);
    Navigateur *nav = Navigateur::de(&s);
    ASSERT_TRUE(nav);
    EXPECT_TRUE(ouvrirNav(&s, QStringLiteral("cash")));
    pumpEvents(10);
    ASSERT_EQ(nav->profondeur(), 2);
    auto *page = qobject_cast<EcranAVenir *>(nav->pageCourante());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->appBar()->titre(), QStringLiteral("Caisse"));
    EXPECT_TRUE(page->appBar()->flecheVisible());
    EXPECT_FALSE(EcranDeBarre::dans(page));
    EXPECT_TRUE(page->appBar()->actionsAffichees().isEmpty());
    page->appBar()->findChild<QToolButton *>(QStringLiteral("retour"))->click();
    pumpEvents(10);
    EXPECT_EQ(nav->profondeur(), 1);
    EXPECT_FALSE(ouvrirNav(&s, QStringLiteral("inconnu")));
    EXPECT_TRUE(ouvrirNav(&s, QStringLiteral("prise_service")));
}

} // namespace

namespace {

TEST_F(ShellTest, ABarComputedBeforeTheWorkspaceLoadsIsNeitherRememberedNorFollowed)
{
    makeController();
    signInAndWait(kAdminEmail, kMotDePasse, adminUid_);
    tenant_ = std::make_unique<TenantController>();
    ContexteSession::instance().setAuth(&c());
    ContexteSession::instance().setTenant(tenant_.get());
    HomeShell &s = shell(1280);
    pumpEvents(50);
    // Without its workspace the rules give the bar of a workspace that cannot
    // send WhatsApp: the selection stays home and the device keeps nothing.
    EXPECT_EQ(s.onglet(), 0);
    EXPECT_TRUE(Preferences::instance().getStringList(AuthController::kCleBarre).isEmpty());

    tenant_->load(tenantId_);
    ASSERT_TRUE(waitUntil([&] { return cles(s) == liste({"chat", "clients", "tendance", "assistant", "reglages"}); }));
    EXPECT_EQ(s.onglet(), 0);
    EXPECT_TRUE(waitUntil([&] {
        return Preferences::instance().getStringList(AuthController::kCleBarre) ==
               liste({"chat", "clients", "tendance", "assistant", "reglages"});
    }));
}

} // namespace
