#include "platform/files/private_files.h"

#include "utils/log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kovra::platform {

namespace {

constexpr QFileDevice::Permissions kDirMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
    | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// QFileInfo reports the "user" bits as those of whoever asks: the owner,
// group and other bits are the mode itself.
constexpr QFileDevice::Permissions kAskerBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

QFileDevice::Permissions wanted(const QFileInfo &info)
{
    return info.isDir() ? kDirMode : kFileMode;
}

bool hasMode(const QFileInfo &info)
{
    return (info.permissions() & ~kAskerBits) == (wanted(info) & ~kAskerBits);
}

// 1 when the mode was changed, 0 when it was already right, -1 on failure.
int apply(const QFileInfo &info)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(info);
    return 0;
#else
    if (info.isSymLink() || !info.exists())
        return 0;
    if (hasMode(info))
        return 0;
    if (!QFile::setPermissions(info.absoluteFilePath(), wanted(info))) {
        log::failure(QStringLiteral("DOSSIERS"), QStringLiteral("Droits d'accès non restreints"),
                     info.absoluteFilePath());
        return -1;
    }
    return 1;
#endif
}

} // namespace

bool makePrivateDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!QDir().mkpath(path))
        return false;
    return apply(QFileInfo(path)) >= 0;
}

bool makePrivateFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    return apply(info) >= 0;
}

void makePrivateDatabase(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        makePrivateFile(path + QLatin1String(suffix));
}

int makePrivateTree(const QString &root)
{
    const QFileInfo top(root);
    if (!top.exists() || top.isSymLink())
        return 0;
    int changed = apply(top) > 0 ? 1 : 0;
    if (!top.isDir())
        return changed;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (apply(it.fileInfo()) > 0)
            ++changed;
    }
    return changed;
}

bool isPrivate(const QString &path)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(path);
    return true;
#else
    const QFileInfo info(path);
    return info.exists() && hasMode(info);
#endif
}

} // namespace kovra::platform
