#include "state/theme_controller.h"

#include "utils/preferences.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace kovra;

namespace {

// Counts the emissions of one signal while alive.
struct Counter
{
    template <typename Sender, typename Signal>
    Counter(Sender *sender, Signal signal) : connection(QObject::connect(sender, signal, [this] { ++n; }))
    {
    }
    ~Counter() { QObject::disconnect(connection); }
    int count() const { return n; }
    int n = 0;
    QMetaObject::Connection connection;
};

class ThemeControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<Preferences>(dir_.filePath(QStringLiteral("prefs.ini")));
    }

    QTemporaryDir dir_;
    std::unique_ptr<Preferences> prefs_;
};

TEST_F(ThemeControllerTest, FirstStartWithoutStoredChoiceIsDark)
{
    ThemeController controller(prefs_.get());
    EXPECT_EQ(controller.mode(), ThemeMode::Dark);
    EXPECT_FALSE(prefs_->contains(ThemeController::kPrefKey));
}

TEST_F(ThemeControllerTest, StoredValuesGiveTheirMode)
{
    const struct
    {
        QString stored;
        ThemeMode expected;
    } cases[] = {
        {QStringLiteral("light"), ThemeMode::Light},   {QStringLiteral("system"), ThemeMode::System},
        {QStringLiteral("dark"), ThemeMode::Dark},     {QStringLiteral("Light"), ThemeMode::Dark},
        {QStringLiteral("SYSTEM"), ThemeMode::Dark},   {QStringLiteral("clair"), ThemeMode::Dark},
        {QStringLiteral(""), ThemeMode::Dark},         {QStringLiteral(" light"), ThemeMode::Dark},
    };
    for (const auto &c : cases) {
        prefs_->setString(ThemeController::kPrefKey, c.stored);
        ThemeController controller(prefs_.get());
        EXPECT_EQ(controller.mode(), c.expected) << c.stored.toStdString();
    }
}

TEST_F(ThemeControllerTest, ChoosingAnotherModeNotifiesThenStoresItsName)
{
    ThemeController controller(prefs_.get());
    QStringList storedWhenNotified;
    QObject::connect(&controller, &ThemeController::changed, [&] {
        storedWhenNotified << prefs_->getString(ThemeController::kPrefKey, QStringLiteral("<none>"));
    });
    Counter writes(prefs_.get(), &Preferences::changed);

    controller.setMode(ThemeMode::Light);
    EXPECT_EQ(controller.mode(), ThemeMode::Light);
    EXPECT_EQ(prefs_->getString(ThemeController::kPrefKey), QStringLiteral("light"));
    // The listeners hear of the change before it is written.
    EXPECT_EQ(storedWhenNotified, QStringList{QStringLiteral("<none>")});
    EXPECT_EQ(writes.count(), 1);

    controller.setMode(ThemeMode::System);
    EXPECT_EQ(prefs_->getString(ThemeController::kPrefKey), QStringLiteral("system"));
    controller.setMode(ThemeMode::Dark);
    EXPECT_EQ(prefs_->getString(ThemeController::kPrefKey), QStringLiteral("dark"));
    EXPECT_EQ(storedWhenNotified.size(), 3);

    ThemeController reopened(prefs_.get());
    EXPECT_EQ(reopened.mode(), ThemeMode::Dark);
}

TEST_F(ThemeControllerTest, ChoosingTheCurrentModeWritesNothingAndNotifiesNobody)
{
    prefs_->setString(ThemeController::kPrefKey, QStringLiteral("system"));
    ThemeController controller(prefs_.get());
    Counter notified(&controller, &ThemeController::changed);
    Counter writes(prefs_.get(), &Preferences::changed);

    controller.setMode(ThemeMode::System);
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(ThemeControllerTest, TheDefaultDarkChosenAgainIsNotWritten)
{
    ThemeController controller(prefs_.get());
    Counter notified(&controller, &ThemeController::changed);
    controller.setMode(ThemeMode::Dark);
    EXPECT_EQ(notified.count(), 0);
    EXPECT_FALSE(prefs_->contains(ThemeController::kPrefKey));
}

TEST(ThemeModeNames, RoundTrip)
{
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark, ThemeMode::System})
        EXPECT_EQ(themeModeFromName(themeModeName(mode)), mode);
    EXPECT_EQ(themeModeName(ThemeMode::Light), QStringLiteral("light"));
    EXPECT_EQ(themeModeName(ThemeMode::Dark), QStringLiteral("dark"));
    EXPECT_EQ(themeModeName(ThemeMode::System), QStringLiteral("system"));
}

TEST(ThemeModeDarkness, ExplicitModesAreFixed)
{
    EXPECT_FALSE(ThemeController::isDark(ThemeMode::Light));
    EXPECT_TRUE(ThemeController::isDark(ThemeMode::Dark));
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0) && !defined(Q_OS_WIN)
    // Without a desktop scheme to follow, the system mode is light.
    EXPECT_FALSE(ThemeController::isDark(ThemeMode::System));
#endif
}

} // namespace
