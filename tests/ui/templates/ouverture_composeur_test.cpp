// How screens open the template composer: the installed opener when there
// is one (without, the composer's page: template_composer_test).
#include "support/test_support.h"
#include "ui/templates/ouverture_composeur.h"
#include "utils/async.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

TEST(OuvertureComposeurTest, AnInstalledOpenerIsUsed)
{
    std::optional<WhatsAppTemplate> recu;
    OuvertureComposeur::installee() = [&recu](QWidget *, std::optional<WhatsAppTemplate> existant,
                                              std::optional<WhatsAppTemplate>) -> QCoro::Task<bool> {
        recu = existant;
        co_return true;
    };
    WhatsAppTemplate existant;
    existant.name = QStringLiteral("bienvenue");
    EXPECT_TRUE(await(OuvertureComposeur::ouvrir(nullptr, existant, std::nullopt)));
    ASSERT_TRUE(recu);
    EXPECT_EQ(recu->name, QStringLiteral("bienvenue"));
    OuvertureComposeur::installee() = {};
}

} // namespace
