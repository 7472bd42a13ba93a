// A user restored from the device's stored profile, before the sign-in is
// confirmed: the shell shows the bar remembered on the device, not the one
// the rules would compute from the (still unknown) rights.
#include "core/data/data_fixture.h"
#include "state/auth_controller.h"
#include "state/tenant_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/home/ecrans_onglets.h"
#include "ui/home/home_shell.h"
#include "utils/preferences.h"

using namespace kovra;
using namespace kovra::test;

namespace {

using HomeShellCacheTest = DataLayerTest;

TEST_F(HomeShellCacheTest, TheRememberedBarShowsUntilTheSignInIsConfirmed)
{
    Preferences &p = Preferences::instance();
    p.setString(AuthController::kCleUid, QStringLiteral("u9"));
    p.setString(AuthController::kCleTenant, QStringLiteral("t9"));
    p.setString(AuthController::kCleRole, QStringLiteral("agent"));
    const QStringList retenue{QStringLiteral("stock"), QStringLiteral("vente"), QStringLiteral("reglages")};
    p.setStringList(AuthController::kCleBarre, retenue);

    AuthTimings t;
    t.verificationMs = 60000;
    AuthController auth(t);
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::signedIn; }));
    ASSERT_FALSE(auth.sessionConfirmee());
    TenantController tenant;
    ContexteSession::instance().setAuth(&auth);
    ContexteSession::instance().setTenant(&tenant);
    {
        HomeShell shell(auth, tenant);
        shell.resize(1280, 700);
        shell.show();
        pumpEvents(20);
        EXPECT_EQ(shell.clesBarre(), retenue);
        ASSERT_EQ(shell.visibleTabs().size(), 3);
        EXPECT_EQ(ordreDesCles().at(shell.visibleTabs().first()), QStringLiteral("stock"));
        // The unconfirmed session does not overwrite what the device remembers.
        EXPECT_EQ(p.getStringList(AuthController::kCleBarre), retenue);
        // "chat" is not in that bar: the first frame moves to its first tab.
        EXPECT_TRUE(waitUntil([&] { return shell.onglet() == indexDeCle(QStringLiteral("stock")); }));
    }
    ContexteSession::instance().setAuth(nullptr);
    ContexteSession::instance().setTenant(nullptr);
    tenant.dispose();
    auth.dispose();
}

} // namespace
