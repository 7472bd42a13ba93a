#include "utils/app_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kovra::AppFolders;

struct Folder
{
    const char *name;
    QString (*get)();
};

const Folder folders[] = {
    {"data", &AppFolders::dataDir},       {"cache", &AppFolders::cacheDir}, {"documents", &AppFolders::documentsDir},
    {"logs", &AppFolders::logDir},        {"backend", &AppFolders::backendDir},
};

class AppFoldersTest : public ::testing::Test
{
protected:
    void TearDown() override { AppFolders::setRootForTests(QString()); }
    QTemporaryDir dir;
};

TEST_F(AppFoldersTest, RootForTestsHoldsEveryFolderAndCreatesThem)
{
    const QString root = dir.filePath(QStringLiteral("racine"));
    AppFolders::setRootForTests(root);
    QStringList seen;
    for (const Folder &f : folders) {
        const QString path = f.get();
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(path.startsWith(root + QLatin1Char('/'))) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_FALSE(seen.contains(path));
        seen << path;
    }
    EXPECT_EQ(AppFolders::backendDir(), AppFolders::dataDir() + QStringLiteral("/backend"));
    EXPECT_EQ(AppFolders::logDir(), AppFolders::dataDir() + QStringLiteral("/logs"));
}

TEST_F(AppFoldersTest, RemovedFolderIsCreatedAgainOnDemand)
{
    AppFolders::setRootForTests(dir.path());
    const QString backend = AppFolders::backendDir();
    ASSERT_TRUE(QDir(AppFolders::dataDir()).removeRecursively());
    EXPECT_FALSE(QFileInfo::exists(backend));
    EXPECT_EQ(AppFolders::backendDir(), backend);
    EXPECT_TRUE(QFileInfo(backend).isDir());
}

TEST_F(AppFoldersTest, WithoutRootTheStandardLocationsAreUsed)
{
    AppFolders::setRootForTests(dir.path());
    AppFolders::setRootForTests(QString());
    EXPECT_EQ(AppFolders::dataDir(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    EXPECT_EQ(AppFolders::cacheDir(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    // documentsDir() is left out here: outside test mode it would create the
    // real user's Documents folder.
    EXPECT_TRUE(QFileInfo(AppFolders::dataDir()).isDir());
}

} // namespace
