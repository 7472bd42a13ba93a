#include "utils/app_config.h"

#include "utils/app_folders.h"
#include "utils/log.h"

#include <QSettings>

namespace kovra {
namespace {

// The environment wins over the file, the file over the default; an empty
// value counts as absent so that "KOVRA_API_KEY=" does not erase the file's.
void pick(QString &field, const char *variable, const QSettings &ini, const QString &iniKey)
{
    const QString fromEnv = qEnvironmentVariable(variable).trimmed();
    if (!fromEnv.isEmpty()) {
        field = fromEnv;
        return;
    }
    const QString fromFile = ini.value(iniKey).toString().trimmed();
    if (!fromFile.isEmpty())
        field = fromFile;
}

} // namespace

QString BackendConfig::iniPath()
{
    const QString named = qEnvironmentVariable(ConfigFileVariable).trimmed();
    return named.isEmpty() ? AppFolders::dataDir() + QStringLiteral("/backend.ini") : named;
}

BackendConfig BackendConfig::load()
{
    BackendConfig c;
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("backend"));
    pick(c.mode, "KOVRA_BACKEND_MODE", ini, QStringLiteral("mode"));
    pick(c.projectId, "KOVRA_PROJECT_ID", ini, QStringLiteral("projectId"));
    pick(c.apiKey, "KOVRA_API_KEY", ini, QStringLiteral("apiKey"));
    pick(c.appId, "KOVRA_APP_ID", ini, QStringLiteral("appId"));
    pick(c.storageBucket, "KOVRA_STORAGE_BUCKET", ini, QStringLiteral("storageBucket"));
    pick(c.functionsRegion, "KOVRA_FUNCTIONS_REGION", ini, QStringLiteral("functionsRegion"));
    pick(c.functionsBaseUrl, "KOVRA_FUNCTIONS_URL", ini, QStringLiteral("functionsUrl"));
    pick(c.houseTenantId, "KOVRA_HOUSE_TENANT_ID", ini, QStringLiteral("houseTenantId"));
    pick(c.databaseEndpoint, "KOVRA_DATABASE_URL", ini, QStringLiteral("databaseEndpoint"));
    pick(c.updateInstallerCommand, "KOVRA_UPDATE_INSTALLER", ini, QStringLiteral("updateInstaller"));
    pick(c.authEmulatorHost, "KOVRA_AUTH_EMULATOR_HOST", ini, QStringLiteral("authEmulatorHost"));
    pick(c.functionsEmulatorHost, "KOVRA_FUNCTIONS_EMULATOR_HOST", ini, QStringLiteral("functionsEmulatorHost"));
    pick(c.storageUrl, "KOVRA_STORAGE_URL", ini, QStringLiteral("storageUrl"));
    pick(c.firestoreEmulatorHost, "KOVRA_FIRESTORE_EMULATOR_HOST", ini, QStringLiteral("firestoreEmulatorHost"));
    pick(c.documentsHost, "KOVRA_DOCUMENTS_HOST", ini, QStringLiteral("documentsHost"));
    ini.endGroup();

    log::maskSecret(c.apiKey);
    c.mode = c.mode.toLower();
    if (c.mode != QLatin1String(EmbeddedMode) && c.mode != QLatin1String(HostedMode)) {
        log::failure(QStringLiteral("CONFIG"), QStringLiteral("Mode de backend inconnu, mode embarqué utilisé"),
                     c.mode);
        c.mode = QString::fromLatin1(EmbeddedMode);
    }
    log::line(QStringLiteral("CONFIG"), QStringLiteral("Backend %1, projet %2").arg(c.mode, c.projectId));
    return c;
}

QString BackendConfig::functionsUrl() const
{
    QString base = functionsBaseUrl;
    if (base.isEmpty() && !functionsEmulatorHost.isEmpty())
        base = QStringLiteral("http://") + functionsEmulatorHost + QLatin1Char('/') + projectId + QLatin1Char('/')
               + functionsRegion;
    if (base.isEmpty())
        base = QStringLiteral("https://") + functionsRegion + QLatin1Char('-') + projectId
               + QStringLiteral(".cloudfunctions.net");
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString BackendConfig::identityUrl() const
{
    if (!authEmulatorHost.isEmpty())
        return QStringLiteral("http://") + authEmulatorHost + QStringLiteral("/identitytoolkit.googleapis.com");
    return QStringLiteral("https://identitytoolkit.googleapis.com");
}

QString BackendConfig::secureTokenUrl() const
{
    if (!authEmulatorHost.isEmpty())
        return QStringLiteral("http://") + authEmulatorHost + QStringLiteral("/securetoken.googleapis.com");
    return QStringLiteral("https://securetoken.googleapis.com");
}

QString BackendConfig::storageEndpoint() const
{
    QString base = storageUrl.isEmpty() ? QStringLiteral("https://firebasestorage.googleapis.com") : storageUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString BackendConfig::functionUrl(const QString &name) const
{
    return functionsUrl() + QLatin1Char('/') + name;
}

} // namespace kovra
