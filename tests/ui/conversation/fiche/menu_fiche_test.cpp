// The conversation menu reaches the record screens through the
// application's hooks: the purchase history page and the house workspace's
// app-version dialog.
#include "core/models/house_scope.h"
#include "ui/conversation/fiche/feuilles_maison.h"
#include "ui/conversation/fiche/fiche_fixture.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/conversation/fiche/historique_achats_screen.h"

namespace kovra::test {
namespace {

using MenuFicheTest = FicheFixture;

TEST_F(MenuFicheTest, PurchaseHistoryOpensAsAPage)
{
    actions(conversation(), admin());
    choisir(QStringLiteral("historique_achats"));
    ASSERT_TRUE(termine(QStringLiteral("historique_achats")));
    HistoriqueAchatsScreen *h = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (h = racine_->findChild<HistoriqueAchatsScreen *>()); }));
    EXPECT_EQ(h->appBar()->titre(), "Achats · Rose");
    // The embedded server does not compute the history: it says so.
    ASSERT_TRUE(waitUntil([&] { return h->etat() == "erreur"; }));
    EXPECT_TRUE(h->texteErreur()->text().contains("historiqueAchats")) << h->texteErreur()->text().toStdString();
}

TEST_F(MenuFicheTest, AppVersionOpensItsDialogInTheHouseWorkspace)
{
    test::HouseScope maison(QStringLiteral("t1"));
    actions(conversation(), admin());
    choisir(QStringLiteral("version_app"));
    DialogueVersionApp *d = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *x = qobject_cast<DialogueVersionApp *>(w); x && x->isVisible())
                d = x;
        return d != nullptr;
    }));
    d->reject();
    ASSERT_TRUE(termine(QStringLiteral("version_app")));
}

} // namespace
} // namespace kovra::test
