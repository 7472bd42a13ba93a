// The version texts: the label from the package information, a failed read
// retried later, and the fixed About texts.
#include "services/app_info.h"
#include "services/marque_app.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kovra;

namespace {

class AppInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { AppInfo::instance().reinitialiser(); }
    void TearDown() override { AppInfo::instance().reinitialiser(); }
};

TEST_F(AppInfoTest, LabelFromThePackageInformation)
{
    const struct
    {
        InfosPaquet paquet;
        QString label;
    } cas[] = {
        {{QStringLiteral("2.4.1+87"), {}}, QStringLiteral("Version 2.4.1 (build 87)")},
        {{QStringLiteral("2.4.1"), QStringLiteral("87")}, QStringLiteral("Version 2.4.1 (build 87)")},
        {{QStringLiteral("2.4.1"), {}}, QStringLiteral("Version 2.4.1")},
        // The package's own build number wins over the one in the version.
        {{QStringLiteral("2.4.1+87"), QStringLiteral("90")}, QStringLiteral("Version 2.4.1 (build 90)")},
        {{QStringLiteral("2.4.1+"), {}}, QStringLiteral("Version 2.4.1")},
    };
    for (const auto &c : cas) {
        AppInfo::instance().reinitialiser();
        AppInfo::instance().load([&] { return c.paquet; });
        EXPECT_EQ(AppInfo::instance().label(), c.label) << c.paquet.version.toStdString();
    }
}

TEST_F(AppInfoTest, EmptyUntilLoadedAFailureIsRetriedAndALoadedVersionStays)
{
    AppInfo &info = AppInfo::instance();
    EXPECT_EQ(info.label(), QString());
    info.load([]() -> InfosPaquet { throw std::runtime_error("paquet illisible"); });
    EXPECT_EQ(info.version(), QString());
    EXPECT_EQ(info.label(), QString());

    info.load([] { return InfosPaquet{QStringLiteral("1.0.0"), QStringLiteral("3")}; });
    EXPECT_EQ(info.label(), QStringLiteral("Version 1.0.0 (build 3)"));
    info.load([] { return InfosPaquet{QStringLiteral("9.9.9"), {}}; });
    EXPECT_EQ(info.version(), QStringLiteral("1.0.0"));
}

TEST_F(AppInfoTest, AboutTextsFollowTheBrand)
{
    EXPECT_EQ(AppInfo::nomCourt(), QStringLiteral("Kovra"));
    EXPECT_EQ(AppInfo::appName(), MarqueApp::instance().nom());
    EXPECT_EQ(AppInfo::products(), QStringLiteral("TrukelPOS™ | TRAMQ | ZOMT | ZEPBank | ") + MarqueApp::instance().nom());
}

} // namespace
