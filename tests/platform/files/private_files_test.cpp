#include "platform/files/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

constexpr auto kAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                      | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                         | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions mode(const QString &path)
{
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

void touch(const QString &path, QFileDevice::Permissions permissions)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ASSERT_TRUE(f.setPermissions(permissions));
}

TEST(PrivateFiles, ATreeLeftOpenBecomesTheOwnersOnly)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("donnees"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
    touch(root + QStringLiteral("/a/b/base.sqlite"), kAll);
    touch(root + QStringLiteral("/a/.cache"), kOwnerFile | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    touch(root + QStringLiteral("/deja.ini"), kOwnerFile);
    ASSERT_TRUE(QFile::setPermissions(root + QStringLiteral("/a"), kAll));
    const auto usual = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                       | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                       | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(root, usual));
    ASSERT_TRUE(QFile::setPermissions(root + QStringLiteral("/a/b"), usual));

    EXPECT_EQ(platform::makePrivateTree(root), 5) << "root, a, a/b, the two open files";
    for (const char *d : {"", "/a", "/a/b"})
        EXPECT_EQ(mode(root + QLatin1String(d)), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
            << d;
    for (const char *f : {"/a/b/base.sqlite", "/a/.cache", "/deja.ini"})
        EXPECT_EQ(mode(root + QLatin1String(f)), kOwnerFile) << f;
    EXPECT_EQ(platform::makePrivateTree(root), 0) << "nothing left to change";
}

TEST(PrivateFiles, LinksAreNotFollowed)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("ailleurs.txt"));
    touch(outside, kOwnerFile | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString root = dir.filePath(QStringLiteral("donnees"));
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/lien")));
    platform::makePrivateTree(root);
    EXPECT_TRUE(mode(outside) & QFileDevice::ReadOther) << "a file outside is not ours to change";
}

TEST(PrivateFiles, DatabaseCompanionsAndNewFoldersArePrivate)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("kovra.sqlite"));
    for (const char *suffix : {"", "-wal", "-shm"})
        touch(base + QLatin1String(suffix), kAll);
    platform::makePrivateDatabase(base);
    for (const char *suffix : {"", "-wal", "-shm"}) {
        EXPECT_FALSE(mode(base + QLatin1String(suffix)) & kOthers) << suffix;
        EXPECT_TRUE(platform::isPrivate(base + QLatin1String(suffix)));
    }
    EXPECT_TRUE(platform::makePrivateFile(dir.filePath(QStringLiteral("absent"))));

    const QString nested = dir.filePath(QStringLiteral("x/y/z"));
    ASSERT_TRUE(platform::makePrivateDir(nested));
    EXPECT_EQ(mode(nested), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
} // namespace kovra::test
