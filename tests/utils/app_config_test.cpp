#include "utils/app_config.h"
#include "utils/site_operateur.h"
#include "utils/app_folders.h"
#include "utils/log.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kovra::BackendConfig;
using kovra::SiteOperateur;

const char *const variables[] = {"KOVRA_BACKEND_MODE",    "KOVRA_PROJECT_ID",       "KOVRA_API_KEY",
                                 "KOVRA_APP_ID",          "KOVRA_STORAGE_BUCKET",   "KOVRA_FUNCTIONS_REGION",
                                 "KOVRA_FUNCTIONS_URL",   "KOVRA_HOUSE_TENANT_ID",  "KOVRA_DATABASE_URL",
                                 "KOVRA_SITE_OPERATEUR",  "KOVRA_UPDATE_INSTALLER", "KOVRA_AUTH_EMULATOR_HOST",
                                 "KOVRA_FUNCTIONS_EMULATOR_HOST", "KOVRA_STORAGE_URL", "KOVRA_CONFIG",
                                 "KOVRA_FIRESTORE_EMULATOR_HOST", "KOVRA_DOCUMENTS_HOST"};

class BackendConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *v : variables) {
            saved_.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
            qunsetenv(v);
        }
        kovra::AppFolders::setRootForTests(dir_.path());
    }
    void TearDown() override
    {
        for (const auto &s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        kovra::AppFolders::setRootForTests(QString());
    }
    void writeIni(const QMap<QString, QString> &values)
    {
        QSettings ini(BackendConfig::iniPath(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("backend"));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.endGroup();
        ini.sync();
    }

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
    QTemporaryDir dir_;
};

TEST_F(BackendConfigTest, DefaultsWithoutFileOrEnvironment)
{
    const BackendConfig c = BackendConfig::load();
    EXPECT_EQ(c.mode, QStringLiteral("embedded"));
    EXPECT_FALSE(c.isHosted());
    EXPECT_EQ(c.projectId, QStringLiteral("kovra-local"));
    EXPECT_TRUE(c.apiKey.isEmpty());
    EXPECT_TRUE(c.appId.isEmpty());
    EXPECT_TRUE(c.storageBucket.isEmpty());
    EXPECT_EQ(c.functionsRegion, QStringLiteral("europe-west1"));
    EXPECT_TRUE(c.houseTenantId.isEmpty());
    EXPECT_EQ(c.functionUrl(QStringLiteral("creerFacture")),
              QStringLiteral("https://europe-west1-kovra-local.cloudfunctions.net/creerFacture"));
}

TEST_F(BackendConfigTest, EnvironmentBeatsFileWhichBeatsDefaults)
{
    writeIni({{QStringLiteral("mode"), QStringLiteral("hosted")},
              {QStringLiteral("projectId"), QStringLiteral("projet-fichier")},
              {QStringLiteral("apiKey"), QStringLiteral("cle-fichier-123")},
              {QStringLiteral("appId"), QStringLiteral("app-fichier")},
              {QStringLiteral("storageBucket"), QStringLiteral("seau-fichier")},
              {QStringLiteral("functionsRegion"), QStringLiteral("us-central1")}});
    qputenv("KOVRA_PROJECT_ID", "projet-env");
    qputenv("KOVRA_STORAGE_BUCKET", "seau-env");
    qputenv("KOVRA_APP_ID", ""); // empty: the file's value stays

    const BackendConfig c = BackendConfig::load();
    EXPECT_TRUE(c.isHosted());
    EXPECT_EQ(c.projectId, QStringLiteral("projet-env"));
    EXPECT_EQ(c.apiKey, QStringLiteral("cle-fichier-123"));
    EXPECT_EQ(c.appId, QStringLiteral("app-fichier"));
    EXPECT_EQ(c.storageBucket, QStringLiteral("seau-env"));
    EXPECT_EQ(c.functionsRegion, QStringLiteral("us-central1"));
    EXPECT_EQ(c.functionUrl(QStringLiteral("f")), QStringLiteral("https://us-central1-projet-env.cloudfunctions.net/f"));
}

TEST_F(BackendConfigTest, ExplicitFunctionsUrlWinsOverTheDerivedOne)
{
    writeIni({{QStringLiteral("functionsUrl"), QStringLiteral("http://fichier.example/fn")}});
    EXPECT_EQ(BackendConfig::load().functionUrl(QStringLiteral("a")), QStringLiteral("http://fichier.example/fn/a"));

    qputenv("KOVRA_FUNCTIONS_URL", "http://127.0.0.1:5001/projet/europe-west1/");
    EXPECT_EQ(BackendConfig::load().functionUrl(QStringLiteral("ping")),
              QStringLiteral("http://127.0.0.1:5001/projet/europe-west1/ping"));
}

TEST_F(BackendConfigTest, HouseWorkspaceComesFromTheEnvironmentOrTheFileTrimmed)
{
    writeIni({{QStringLiteral("houseTenantId"), QStringLiteral("  maison-fichier ")}});
    EXPECT_EQ(BackendConfig::load().houseTenantId, QStringLiteral("maison-fichier"));

    qputenv("KOVRA_HOUSE_TENANT_ID", " maison-env ");
    EXPECT_EQ(BackendConfig::load().houseTenantId, QStringLiteral("maison-env"));

    qputenv("KOVRA_HOUSE_TENANT_ID", "");
    EXPECT_EQ(BackendConfig::load().houseTenantId, QStringLiteral("maison-fichier"));
}

TEST_F(BackendConfigTest, DatabaseEndpointComesFromTheEnvironmentOrTheFileAndIsEmptyByDefault)
{
    EXPECT_TRUE(BackendConfig::load().databaseEndpoint.isEmpty());

    writeIni({{QStringLiteral("databaseEndpoint"), QStringLiteral(" https://base-fichier.example/ ")}});
    EXPECT_EQ(BackendConfig::load().databaseEndpoint, QStringLiteral("https://base-fichier.example/"));

    qputenv("KOVRA_DATABASE_URL", "https://base-env.example/");
    EXPECT_EQ(BackendConfig::load().databaseEndpoint, QStringLiteral("https://base-env.example/"));
}

TEST_F(BackendConfigTest, TheInstallerCommandComesFromTheEnvironmentOrTheFileAndIsEmptyByDefault)
{
    EXPECT_TRUE(BackendConfig::load().updateInstallerCommand.isEmpty());
    writeIni({{QStringLiteral("updateInstaller"), QStringLiteral("/opt/kovra/installer --quiet")}});
    EXPECT_EQ(BackendConfig::load().updateInstallerCommand, QStringLiteral("/opt/kovra/installer --quiet"));
    qputenv("KOVRA_UPDATE_INSTALLER", "/usr/bin/env sh installer.sh");
    EXPECT_EQ(BackendConfig::load().updateInstallerCommand, QStringLiteral("/usr/bin/env sh installer.sh"));
}

TEST_F(BackendConfigTest, TheOperatorsSiteIsOneSettingForTheHelpPagesAndTheUpdates)
{
    EXPECT_EQ(SiteOperateur::load().site, QStringLiteral("https://www.kovra.cd"));
    {
        QSettings ini(BackendConfig::iniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("operateur/site"), QStringLiteral(" https://site-fichier.example/ "));
    }
    EXPECT_EQ(SiteOperateur::load().site, QStringLiteral("https://site-fichier.example"));
    qputenv("KOVRA_SITE_OPERATEUR", "https://site-env.example");
    EXPECT_EQ(SiteOperateur::load().page(QStringLiteral("/kovra/guide-kovra.html")),
              QUrl(QStringLiteral("https://site-env.example/kovra/guide-kovra.html")));
}

TEST_F(BackendConfigTest, UnknownModeFallsBackToEmbeddedAndCaseIsIgnored)
{
    const struct
    {
        const char *env;
        const char *mode;
    } cases[] = {{"HOSTED", "hosted"}, {"Embedded", "embedded"}, {"nuage", "embedded"}};
    for (const auto &c : cases) {
        qputenv("KOVRA_BACKEND_MODE", c.env);
        EXPECT_EQ(BackendConfig::load().mode, QString::fromLatin1(c.mode)) << c.env;
    }
}

TEST_F(BackendConfigTest, ApiKeyNeverReachesTheLog)
{
    qputenv("KOVRA_API_KEY", "AIzaSecretValue42");
    QStringList lines;
    const int token = kovra::log::addSink([&](const QString &l) { lines << l; });
    const BackendConfig c = BackendConfig::load();
    kovra::log::line(QStringLiteral("TEST"), QStringLiteral("clé ") + c.apiKey);
    kovra::log::removeSink(token);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("[TEST] clé ***"));
    for (const QString &l : lines)
        EXPECT_FALSE(l.contains(QStringLiteral("AIzaSecretValue42")));
}

TEST_F(BackendConfigTest, EmulatorHostsAndTheStorageAddressGiveTheHostedEndpoints)
{
    BackendConfig c = BackendConfig::load();
    EXPECT_EQ(c.identityUrl(), QStringLiteral("https://identitytoolkit.googleapis.com"));
    EXPECT_EQ(c.secureTokenUrl(), QStringLiteral("https://securetoken.googleapis.com"));
    EXPECT_EQ(c.storageEndpoint(), QStringLiteral("https://firebasestorage.googleapis.com"));
    EXPECT_EQ(c.documentsEndpoint(), QStringLiteral("firestore.googleapis.com:443"));
    EXPECT_FALSE(c.documentsPlaintext());

    writeIni({{QStringLiteral("projectId"), QStringLiteral("demo-kovra")},
              {QStringLiteral("firestoreEmulatorHost"), QStringLiteral("127.0.0.1:8080")},
              {QStringLiteral("authEmulatorHost"), QStringLiteral("127.0.0.1:9099")},
              {QStringLiteral("functionsEmulatorHost"), QStringLiteral("127.0.0.1:5001")},
              {QStringLiteral("storageUrl"), QStringLiteral("http://127.0.0.1:9199/")}});
    c = BackendConfig::load();
    EXPECT_EQ(c.identityUrl(), QStringLiteral("http://127.0.0.1:9099/identitytoolkit.googleapis.com"));
    EXPECT_EQ(c.secureTokenUrl(), QStringLiteral("http://127.0.0.1:9099/securetoken.googleapis.com"));
    EXPECT_EQ(c.functionUrl(QStringLiteral("ping")), QStringLiteral("http://127.0.0.1:5001/demo-kovra/europe-west1/ping"));
    EXPECT_EQ(c.storageEndpoint(), QStringLiteral("http://127.0.0.1:9199"));
    // The emulator of the document database is spoken to without TLS.
    EXPECT_EQ(c.documentsEndpoint(), QStringLiteral("127.0.0.1:8080"));
    EXPECT_TRUE(c.documentsPlaintext());

    // An explicit functions address still wins over the emulator's.
    qputenv("KOVRA_FUNCTIONS_URL", "https://fonctions.example");
    qputenv("KOVRA_AUTH_EMULATOR_HOST", "localhost:19099");
    c = BackendConfig::load();
    EXPECT_EQ(c.functionsUrl(), QStringLiteral("https://fonctions.example"));
    EXPECT_EQ(c.identityUrl(), QStringLiteral("http://localhost:19099/identitytoolkit.googleapis.com"));

    // Without the emulator, the configured host of the hosted database, with TLS.
    qputenv("KOVRA_DOCUMENTS_HOST", "eur3-firestore.example:443");
    writeIni({{QStringLiteral("firestoreEmulatorHost"), QString()}});
    c = BackendConfig::load();
    EXPECT_EQ(c.documentsEndpoint(), QStringLiteral("eur3-firestore.example:443"));
    EXPECT_FALSE(c.documentsPlaintext());
}

TEST_F(BackendConfigTest, KovraConfigNamesAnotherFileThanTheDefaultOne)
{
    writeIni({{QStringLiteral("projectId"), QStringLiteral("projet-par-defaut")}});
    QTemporaryDir other;
    const QString path = other.filePath(QStringLiteral("entreprise.ini"));
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("backend/mode"), QStringLiteral("hosted"));
        ini.setValue(QStringLiteral("backend/projectId"), QStringLiteral("projet-entreprise"));
    }
    qputenv(BackendConfig::ConfigFileVariable, path.toUtf8());
    EXPECT_EQ(BackendConfig::iniPath(), path);
    const BackendConfig c = BackendConfig::load();
    EXPECT_TRUE(c.isHosted());
    EXPECT_EQ(c.projectId, QStringLiteral("projet-entreprise"));
}

} // namespace
