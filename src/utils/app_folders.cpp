#include "utils/app_folders.h"

#include "utils/log.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace kovra {
namespace {

QMutex rootMutex;
QString testRoot;

QString ensured(const QString &path)
{
    if (!QDir().mkpath(path))
        log::failure(QStringLiteral("DOSSIERS"), QStringLiteral("Impossible de créer le dossier"), path);
    return path;
}

QString located(QStandardPaths::StandardLocation location, const QString &testSubdir)
{
    QString root;
    {
        QMutexLocker lock(&rootMutex);
        root = testRoot;
    }
    if (!root.isEmpty())
        return ensured(root + QLatin1Char('/') + testSubdir);
    return ensured(QStandardPaths::writableLocation(location));
}

} // namespace

QString AppFolders::dataDir()
{
    return located(QStandardPaths::AppDataLocation, QStringLiteral("data"));
}

QString AppFolders::cacheDir()
{
    return located(QStandardPaths::CacheLocation, QStringLiteral("cache"));
}

QString AppFolders::documentsDir()
{
    return located(QStandardPaths::DocumentsLocation, QStringLiteral("documents"));
}

QString AppFolders::logDir()
{
    return ensured(dataDir() + QStringLiteral("/logs"));
}

QString AppFolders::backendDir()
{
    return ensured(dataDir() + QStringLiteral("/backend"));
}

void AppFolders::setRootForTests(const QString &root)
{
    QMutexLocker lock(&rootMutex);
    testRoot = root.isEmpty() ? QString() : QDir::cleanPath(root);
}

} // namespace kovra
