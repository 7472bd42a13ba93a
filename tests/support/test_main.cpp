// Shared main of every test program: a Qt application on the offscreen
// platform, with its own throw-away folders so that no test touches the
// user's preferences or data.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "utils/app_folders.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KovraTests"));
    QApplication::setApplicationName(QStringLiteral("kovra-tests"));
    kovra::AppFolders::setRootForTests(home.path() + QStringLiteral("/app"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
