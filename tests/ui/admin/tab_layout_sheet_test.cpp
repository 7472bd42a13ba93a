// The tab bar chooser: what it offers an account, the list it starts from,
// the limit of four added screens, the preview through the effective-bar
// rule, the removal and the return to the role's bar, and what it returns.
#include "core/models/house_scope.h"
#include "support/test_support.h"
#include "ui/admin/tab_layout_sheet.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

AppUser compte(QVariantMap m)
{
    if (!m.contains("tenantId"))
        m.insert("tenantId", "boutique-kin");
    return AppUser::fromMap(QStringLiteral("u1"), m);
}

QStringList cles(const QList<OngletApp> &onglets)
{
    QStringList out;
    for (const OngletApp &o : onglets)
        out.append(o.cle);
    return out;
}

TEST(TabLayoutSheet, OffersWhatTheAccountMaySeeInTheWorkspacesModules)
{
    const AppUser agent = compte({{"role", "agent"}});
    const QStringList offerts = cles(TabLayoutSheet::proposables(agent, {}));
    EXPECT_FALSE(offerts.contains("reglages"));
    EXPECT_FALSE(offerts.contains("modeles"));
    EXPECT_FALSE(offerts.contains("immo_biens"));
    EXPECT_TRUE(offerts.contains("chat"));
    const AppUser avecModeles = compte({{"role", "agent"}, {"canModelesWhatsapp", true}});
    EXPECT_TRUE(cles(TabLayoutSheet::proposables(avecModeles, {})).contains("modeles"));

    // A stored list keeps only what is offered, repeats and length included.
    const QList<OngletApp> p = TabLayoutSheet::proposables(agent, {});
    EXPECT_EQ(TabLayoutSheet::choixInitial({"reglages", "inconnu", "modeles", "chat", "clients", "chat"}, p),
              (QStringList{"chat", "clients", "chat"}));
    EXPECT_EQ(TabLayoutSheet::basculer({"chat", "clients", "chat"}, "chat"), (QStringList{"clients", "chat"}));
    EXPECT_EQ(TabLayoutSheet::basculer({"a", "b", "c", "d"}, "e"), (QStringList{"a", "b", "c", "d"}));
}

TEST(TabLayoutSheet, InTheHouseWorkspaceRemindersAreOfferedAsTickets)
{
    test::HouseScope maison(QStringLiteral("groupe-ovrel"));
    const AppUser admin = compte({{"role", "tenant_admin"}, {"tenantId", "groupe-ovrel"}});
    bool vu = false;
    for (const OngletApp &o : TabLayoutSheet::proposables(admin, {})) {
        if (o.cle == "rappels") {
            EXPECT_EQ(o.libelle, "Tickets");
            vu = true;
        }
    }
    EXPECT_TRUE(vu);
}

TEST(TabLayoutSheet, WithoutABarOfItsOwnTheRolesBarIsPreviewed)
{
    TabLayoutSheet f({}, compte({{"role", "agent"}}), {}, QStringLiteral("Écrans de ce compte"), {}, true);
    f.show();
    EXPECT_TRUE(f.findChild<QLabel *>(QStringLiteral("texteParDefaut"))->isVisible());
    EXPECT_FALSE(f.findChild<QListView *>(QStringLiteral("listeOrdre"))->isVisible());
    EXPECT_FALSE(f.findChild<QPushButton *>(QStringLiteral("revenirAuDefaut"))->isEnabled());
    EXPECT_EQ(f.apercu(), (QStringList{"chat", "clients", "relances", "activite", "reglages"}));
    bool trouve = false;
    for (QLabel *l : f.findChildren<QLabel *>())
        trouve = trouve || l->text() == TabLayoutSheet::kExplicationParDefaut;
    EXPECT_TRUE(trouve);
    QSignalSpy enregistre(&f, &TabLayoutSheet::enregistre);
    f.findChild<QPushButton *>(QStringLiteral("enregistrerBarre"))->click();
    ASSERT_EQ(enregistre.size(), 1);
    EXPECT_TRUE(enregistre.at(0).at(0).toStringList().isEmpty());
}

TEST(TabLayoutSheet, FourChosenScreensDisableTheOthersAndALongStoredListStays)
{
    const AppUser agent = compte({{"role", "agent"}, {"canRegisterSale", true}});
    TabLayoutSheet f({"vente", "chat", "clients", "relances", "activite", "guide"}, agent, {}, QStringLiteral("Barre"), {},
                     true);
    f.resize(500, 900);
    f.show();
    EXPECT_EQ(f.choix(), (QStringList{"vente", "chat", "clients", "relances", "activite", "guide"}));
    EXPECT_EQ(f.apercu(), (QStringList{"vente", "chat", "clients", "relances", "reglages"}));
    auto *liste = f.findChild<QListView *>(QStringLiteral("listeDisponibles"));
    int actifs = 0;
    for (int i = 0; i < liste->model()->rowCount(); ++i)
        if (liste->model()->index(i, 0).flags().testFlag(Qt::ItemIsEnabled))
            ++actifs;
    EXPECT_EQ(actifs, 6);

    f.basculer(QStringLiteral("guide"));
    f.basculer(QStringLiteral("activite"));
    f.basculer(QStringLiteral("relances"));
    EXPECT_EQ(f.choix(), (QStringList{"vente", "chat", "clients"}));
    int libres = 0;
    for (int i = 0; i < liste->model()->rowCount(); ++i)
        if (liste->model()->index(i, 0).flags().testFlag(Qt::ItemIsEnabled))
            ++libres;
    EXPECT_EQ(libres, liste->model()->rowCount());

    f.deplacer(2, 0);
    EXPECT_EQ(f.choix(), (QStringList{"clients", "vente", "chat"}));
    EXPECT_EQ(f.apercu().first(), "clients");

    // The remove cross of the order list.
    auto *ordre = f.findChild<QListView *>(QStringLiteral("listeOrdre"));
    const QRect r = ordre->visualRect(ordre->model()->index(1, 0));
    QTest::mouseClick(ordre->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 20, r.center().y()));
    EXPECT_EQ(f.choix(), (QStringList{"clients", "chat"}));

    f.findChild<QPushButton *>(QStringLiteral("revenirAuDefaut"))->click();
    EXPECT_TRUE(f.choix().isEmpty());
}

} // namespace
