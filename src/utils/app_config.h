#pragma once
// How to reach the backend: the connection options of the hosted project, or
// the embedded backend. These are configuration, never built into the code:
// environment variables first, then <AppDataLocation>/backend.ini (section
// [backend]), then defaults.
//
//   variable                 ini key           default
//   KOVRA_BACKEND_MODE       mode              "embedded" (or "hosted")
//   KOVRA_PROJECT_ID         projectId         "kovra-local"
//   KOVRA_API_KEY            apiKey            ""
//   KOVRA_APP_ID             appId             ""
//   KOVRA_STORAGE_BUCKET     storageBucket     ""
//   KOVRA_FUNCTIONS_REGION   functionsRegion   "europe-west1"
//   KOVRA_FUNCTIONS_URL      functionsUrl      "" (derived, see functionsUrl())
//   KOVRA_HOUSE_TENANT_ID    houseTenantId     "" (no house workspace)
//   KOVRA_DATABASE_URL       databaseEndpoint  "" (see databaseEndpoint)
//   KOVRA_UPDATE_INSTALLER   updateInstaller   "" (see updateInstallerCommand)
//
// The operator's web site (help pages, published builds) is not here: it is
// SiteOperateur (utils/site_operateur.h), the one setting both read.
#include <QString>

namespace kovra {

struct BackendConfig
{
    static constexpr auto EmbeddedMode = "embedded";
    static constexpr auto HostedMode = "hosted";

    QString mode = QString::fromLatin1(EmbeddedMode);
    QString projectId = QStringLiteral("kovra-local");
    QString apiKey;
    QString appId;
    QString storageBucket;
    QString functionsRegion = QStringLiteral("europe-west1");
    // Empty means derived from the region and the project.
    QString functionsBaseUrl;
    // The operator's own workspace, one per deployment; some rights open only
    // inside it. Empty: no workspace is the house one.
    QString houseTenantId;
    // The hosted document database's public endpoint, which the network
    // watch asks whether the servers answer. Empty: the functions' address
    // stands in for it.
    QString databaseEndpoint;
    // Where the downloaded installer cannot run by itself (everywhere but
    // Windows): the command that installs it, given the package's path and
    // the installer's switches after its own arguments. Empty there: the
    // installation stops with a message naming the downloaded file.
    QString updateInstallerCommand;

    // Reads the environment and the ini file; the API key is masked in every
    // later log line. An unknown mode falls back to "embedded" with a log line.
    static BackendConfig load();
    static QString iniPath();

    bool isHosted() const { return mode == QLatin1String(HostedMode); }

    // functionsBaseUrl, or "https://<region>-<projectId>.cloudfunctions.net".
    QString functionsUrl() const;
    // functionsUrl() + "/" + name.
    QString functionUrl(const QString &name) const;
};

} // namespace kovra
