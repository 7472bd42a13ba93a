// Main of the web engine's tests. The engine (Chromium) needs, before the
// application object exists: shared OpenGL contexts, and no sandbox of its
// own (tests run as root in containers, where it cannot set one up). It
// draws without a GPU under the offscreen platform.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/plugins/web_engine/web_engine_view.h"
#include "utils/app_folders.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KovraTests"));
    QApplication::setApplicationName(QStringLiteral("kovra-web-tests"));
    kovra::AppFolders::setRootForTests(home.path() + QStringLiteral("/app"));
    kovra::WebEngineViewController::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
