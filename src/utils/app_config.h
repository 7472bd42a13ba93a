#pragma once
// How to reach the backend: the connection options of the hosted project, or
// the embedded backend. These are configuration, never built into the code:
// environment variables first, then the ini file (section [backend]), then
// defaults. The ini file is <AppDataLocation>/backend.ini, or the one named
// by KOVRA_CONFIG ("kovra --config FICHIER" sets it, as "kovra --backend
// heberge" sets KOVRA_BACKEND_MODE).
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
//   KOVRA_AUTH_EMULATOR_HOST      authEmulatorHost      "" (the sign-in service itself)
//   KOVRA_FUNCTIONS_EMULATOR_HOST functionsEmulatorHost "" (see functionsUrl())
//   KOVRA_STORAGE_URL             storageUrl            "" (see storageEndpoint())
//
// The operator's web site (help pages, published builds) is not here: it is
// SiteOperateur (utils/site_operateur.h), the one setting both read.
#include <QString>

namespace kovra {

struct BackendConfig
{
    static constexpr auto EmbeddedMode = "embedded";
    static constexpr auto HostedMode = "hosted";
    // The environment variable naming another ini file than the default one.
    static constexpr auto ConfigFileVariable = "KOVRA_CONFIG";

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
    // "host:port" of the hosted platform's local emulators, for tests and
    // trials on a desktop; empty: the hosted services themselves.
    QString authEmulatorHost;
    QString functionsEmulatorHost;
    // Base address of the file storage's REST protocol; empty: the hosted one.
    QString storageUrl;
    // "host:port" of the document database's gRPC emulator or test peer,
    // spoken to without TLS; empty: the hosted database (documentsHost).
    QString firestoreEmulatorHost;
    // "host:port" of the hosted document database's gRPC API, reached with
    // TLS and the system's root certificates.
    QString documentsHost = QStringLiteral("firestore.googleapis.com:443");

    // Reads the environment and the ini file; the API key is masked in every
    // later log line. An unknown mode falls back to "embedded" with a log line.
    static BackendConfig load();
    static QString iniPath();

    bool isHosted() const { return mode == QLatin1String(HostedMode); }

    // functionsBaseUrl, else "http://<functionsEmulatorHost>/<projectId>/<region>"
    // with the emulator, else "https://<region>-<projectId>.cloudfunctions.net".
    QString functionsUrl() const;
    // Bases of the sign-in service's REST endpoints ("<identityUrl>/v1/accounts:...",
    // "<secureTokenUrl>/v1/token"), on the emulator when one is named.
    QString identityUrl() const;
    QString secureTokenUrl() const;
    // storageUrl, else "https://firebasestorage.googleapis.com".
    QString storageEndpoint() const;
    // Where the device's document client connects, and whether without TLS
    // (the emulator only).
    QString documentsEndpoint() const { return firestoreEmulatorHost.isEmpty() ? documentsHost : firestoreEmulatorHost; }
    bool documentsPlaintext() const { return !firestoreEmulatorHost.isEmpty(); }
    // functionsUrl() + "/" + name.
    QString functionUrl(const QString &name) const;
};

} // namespace kovra
