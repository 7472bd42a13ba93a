#include "ui/common/help_sheet.h"

#include "platform/plugins/external_links.h"
#include "services/app_info.h"
#include "state/theme_controller.h"
#include "support/test_support.h"
#include "ui/common/notre_equipe_vue.h"
#include "utils/preferences.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

class Aide : public testing::Test
{
protected:
    void SetUp() override
    {
        AppInfo::instance().reinitialiser();
        prefs = std::make_unique<Preferences>(dossier.filePath(QStringLiteral("prefs.ini")));
        theme = std::make_unique<ThemeController>(prefs.get());
    }
    void TearDown() override
    {
        AppInfo::instance().reinitialiser();
        ExternalLinks::setHandler({});
    }

    QTemporaryDir dossier;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<ThemeController> theme;
};

TEST_F(Aide, ShowsItsTabsAndActionsWithoutAnyUser)
{
    HelpSheetContent aide(theme.get());
    ASSERT_EQ(aide.onglets()->count(), 3);
    EXPECT_EQ(aide.onglets()->tabText(0), QStringLiteral("À propos"));
    EXPECT_EQ(aide.onglets()->tabText(1), QStringLiteral("Outils"));
    EXPECT_EQ(aide.onglets()->tabText(2), QStringLiteral("Notre équipe"));
    QStringList titres;
    for (LigneAction *a : aide.actions())
        titres.append(a->titre());
    titres.sort();
    QStringList attendus{QStringLiteral("Consulter le guide d'utilisation"),
                         QStringLiteral("Conditions d'utilisation"),
                         QStringLiteral("Politique de confidentialité"), QStringLiteral("Écrire au support"),
                                   QStringLiteral("Kovra Voravoda Printer Services")};
    attendus.sort();
    EXPECT_EQ(titres, attendus);
    EXPECT_TRUE(aide.action(QStringLiteral("Consulter le guide d'utilisation"))->primaire());
    EXPECT_FALSE(aide.action(QStringLiteral("Conditions d'utilisation"))->primaire());
    // "Notre équipe" is the team view, read only once its tab shows.
    auto *equipe = qobject_cast<NotreEquipeVue *>(aide.pages()->widget(2));
    ASSERT_TRUE(equipe);
    aide.show();
    EXPECT_EQ(equipe->etat(), NotreEquipeVue::Etat::Attente);
    aide.onglets()->setCurrentIndex(2);
    EXPECT_EQ(aide.pages()->currentIndex(), 2);
    EXPECT_TRUE(test::waitUntil([&] { return equipe->etat() != NotreEquipeVue::Etat::Attente; }));
}

TEST_F(Aide, VersionLine)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.4.1"));
    HelpSheetContent aide(theme.get());
    EXPECT_EQ(aide.ligneVersion(), QStringLiteral("Version 2.4.1"));
    QCoreApplication::setApplicationVersion(QString());
}

TEST_F(Aide, SellingPointsOnlyInANarrowWindow)
{
    HelpSheetContent aide(theme.get());
    aide.resize(1000, 700);
    aide.show();
    EXPECT_FALSE(aide.argumentsVisibles());
    aide.resize(600, 700);
    EXPECT_TRUE(aide.argumentsVisibles());
}

TEST_F(Aide, TheAppearanceSelectorFollowsAndSetsTheTheme)
{
    theme->setMode(ThemeMode::Light);
    HelpSheetContent aide(theme.get());
    const QList<QAbstractButton *> s = aide.segments();
    EXPECT_TRUE(s.at(1)->isChecked());
    EXPECT_FALSE(s.at(0)->isChecked());
    s.at(2)->click();
    EXPECT_EQ(theme->mode(), ThemeMode::Dark);
    EXPECT_EQ(prefs->getString(ThemeController::kPrefKey), QStringLiteral("dark"));
    theme->setMode(ThemeMode::System);
    EXPECT_TRUE(s.at(0)->isChecked());
    EXPECT_FALSE(s.at(2)->isChecked());
}

TEST_F(Aide, SupportOpensTheMailProgram)
{
    QStringList ouverts;
    ExternalLinks::setHandler([&](const QUrl &url) {
        ouverts.append(url.toString());
        return true;
    });
    HelpSheetContent aide(theme.get());
    LigneAction *support = aide.action(QStringLiteral("Écrire au support"));
    ASSERT_NE(support, nullptr);
    EXPECT_TRUE(support->sousTitre().contains(QLatin1Char('@')));
    Q_EMIT support->clicked();
    EXPECT_EQ(ouverts, QStringList{QStringLiteral("mailto:") + support->sousTitre()});
}

} // namespace
