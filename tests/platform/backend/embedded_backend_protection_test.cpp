// What the embedded backend keeps from the other accounts of the computer:
// modes of its folders and files, the signing key out of its file, and a
// loopback host that never moves to another port.
#include "platform/auth/auth_test_fixture.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/http_server.h"
#include "platform/backend/embedded/auth/signing_key_custody.h"
#include "platform/secrets/secret_store.h"
#include "support/test_support.h"
#include "utils/log.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using backend::BackendException;
using backend::EmbeddedBackend;

constexpr auto kPassword = "Motdepasse-7f3k";
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                             | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                             | QFileDevice::WriteOther | QFileDevice::ExeOther;

QStringList settingsKeys(const QString &authPath)
{
    return queryColumn(authPath, "SELECT key FROM settings ORDER BY key");
}

class BackendProtectionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString folder() const { return dir_.filePath(QStringLiteral("backend")); }
    QString authPath() const { return folder() + QStringLiteral("/server/auth.sqlite"); }

    std::unique_ptr<EmbeddedBackend> open(SecretStore *secrets, quint16 port = 0)
    {
        EmbeddedBackend::Options options;
        options.folder = folder();
        options.port = port;
        options.secrets = secrets;
        return await(EmbeddedBackend::open(options));
    }

    QString signIn(EmbeddedBackend &backend, const QString &email)
    {
        auto uid = backend.authServer().createUser(email, QString::fromLatin1(kPassword));
        EXPECT_TRUE(uid);
        await(backend.auth().signInWithEmailAndPassword(email, QString::fromLatin1(kPassword)));
        return uid ? *uid : QString();
    }

    // Every folder and file under the backend's folder whose mode lets
    // another account in.
    QStringList openToOthers() const
    {
        QStringList open;
        const auto check = [&](const QFileInfo &info) {
            if (info.permissions() & kOthers)
                open.append(info.filePath());
        };
        check(QFileInfo(folder()));
        QDirIterator it(folder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            check(it.fileInfo());
        }
        return open;
    }

    QTemporaryDir dir_;
    MemorySecretStore secrets_;
};

TEST_F(BackendProtectionTest, FoldersAndFilesAreTheOwnersOnlyNewOrExisting)
{
    auto backend = open(&secrets_);
    const QString uid = signIn(*backend, QStringLiteral("modes@kovra.test"));
    backend.reset();
    EXPECT_EQ(openToOthers(), QStringList()) << "new ones";
    for (const char *file : {"/server/auth.sqlite", "/server/documents.sqlite", "/device/session.sqlite",
                             "/device/cache.sqlite"})
        EXPECT_TRUE(QFileInfo::exists(folder() + QLatin1String(file))) << file;

    // As an older version left them, under the usual umask.
    const auto file = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                      | QFileDevice::ReadOther;
    const auto folderMode = file | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(folder(), folderMode);
    QDirIterator it(folder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ASSERT_TRUE(QFile::setPermissions(it.filePath(), it.fileInfo().isDir() ? folderMode : file));
    }
    ASSERT_FALSE(openToOthers().isEmpty());

    backend = open(&secrets_);
    EXPECT_EQ(openToOthers(), QStringList()) << "existing ones";
    ASSERT_TRUE(backend->auth().currentUser().has_value()) << "and they open as before";
    EXPECT_EQ(backend->auth().currentUser()->uid, uid);
}

TEST_F(BackendProtectionTest, SigningKeyLivesInTheSecretStoreNotInTheFile)
{
    auto backend = open(&secrets_);
    signIn(*backend, QStringLiteral("cle@kovra.test"));
    const QString token = await(backend->auth().getIdToken()).token;
    EXPECT_EQ(settingsKeys(authPath()), QStringList{QStringLiteral("signing_key_ref")});
    EXPECT_EQ(secrets_.size(), 2) << "the signing key and the session's tokens";
    backend.reset();

    backend = open(&secrets_);
    EXPECT_TRUE(backend->tokenVerifier()(token)) << "tokens signed before still verify";
    EXPECT_TRUE(backend->auth().currentUser().has_value());
}

TEST_F(BackendProtectionTest, AKeyInTheFileMovesToTheStoreWithoutLockingAnyoneOut)
{
    // As before: no protected store, the key in the settings table.
    auto backend = open(nullptr);
    const QString uid = signIn(*backend, QStringLiteral("migre@kovra.test"));
    const QString token = await(backend->auth().getIdToken()).token;
    const QByteArray key = backend->authServer().signingKey();
    ASSERT_EQ(key.size(), 32);
    backend.reset();
    EXPECT_EQ(settingsKeys(authPath()), QStringList{QStringLiteral("signing_key")});
    EXPECT_TRUE(fileBytes(authPath()).contains(key));

    backend = open(&secrets_);
    EXPECT_EQ(settingsKeys(authPath()), QStringList{QStringLiteral("signing_key_ref")});
    EXPECT_EQ(backend->authServer().signingKey(), key);
    EXPECT_TRUE(backend->tokenVerifier()(token)) << "the key is the same one";
    backend.reset();
    EXPECT_FALSE(fileBytes(authPath()).contains(key)) << "its bytes are gone from the file";

    backend = open(&secrets_);
    auto session = backend->authServer().signInWithPassword(QStringLiteral("migre@kovra.test"),
                                                            QString::fromLatin1(kPassword));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->user.uid, uid);
}

TEST_F(BackendProtectionTest, WithoutAStoreTheKeyStaysInItsPrivateFile)
{
    LogCapture logs;
    auto backend = open(nullptr);
    signIn(*backend, QStringLiteral("sans@kovra.test"));
    const QString token = await(backend->auth().getIdToken()).token;
    backend.reset();
    EXPECT_EQ(settingsKeys(authPath()), QStringList{QStringLiteral("signing_key")});
    EXPECT_FALSE(QFileInfo(authPath()).permissions() & kOthers);
    backend = open(nullptr);
    EXPECT_TRUE(backend->tokenVerifier()(token));
    EXPECT_LE(logs.lines().filter(QStringLiteral("Aucun stockage protégé sur ce système")).size(), 1)
        << "said once";
}

TEST_F(BackendProtectionTest, AStoreRefusingAKeptKeyIsAnErrorNotANewKey)
{
    open(&secrets_).reset();
    secrets_.setFailure(QStringLiteral("trousseau verrouillé"));
    try {
        open(&secrets_);
        ADD_FAILURE() << "opened without its key";
    } catch (const BackendException &e) {
        EXPECT_TRUE(e.error().message.contains(QStringLiteral("Clé de signature inaccessible")))
            << e.error().message.toStdString();
    }
    secrets_.setFailure({});
    EXPECT_EQ(settingsKeys(authPath()), QStringList{QStringLiteral("signing_key_ref")});
    EXPECT_TRUE(open(&secrets_));
}

TEST_F(BackendProtectionTest, ALostKeyIsReplacedAndSessionsRenewThemselves)
{
    auto backend = open(&secrets_);
    const QString uid = signIn(*backend, QStringLiteral("perdue@kovra.test"));
    const QString ref = backend->authServer().signingKeyReference();
    backend.reset();
    await(secrets_.remove(QLatin1String(backend::SigningKeyCustody::kSecretPrefix) + ref));

    backend = open(&secrets_);
    ASSERT_TRUE(backend->auth().currentUser().has_value());
    const auto renewed = await(backend->auth().getIdToken(true));
    EXPECT_EQ(renewed.claims.value(QStringLiteral("sub")).toString(), uid);
    EXPECT_TRUE(backend->tokenVerifier()(renewed.token));
}

TEST_F(BackendProtectionTest, ATakenPortIsNotReplacedByAnother)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const quint16 port = squatter.serverPort();

    auto backend = open(&secrets_, port);
    ASSERT_TRUE(backend) << "the application goes on";
    EXPECT_FALSE(backend->http().isListening());
    EXPECT_EQ(backend->functionsBaseUrl(), QString());
    EXPECT_TRUE(backend->hostFault().contains(QString::number(port)));
    EXPECT_EQ(backend->services().functionsFault, backend->hostFault());
    EXPECT_TRUE(backend->openingNotices().contains(backend->hostFault())) << "the user is told at start";

    signIn(*backend, QStringLiteral("port@kovra.test"));
    try {
        await(backend->storage().ref(QStringLiteral("partages/rapport.pdf")).getDownloadUrl());
        ADD_FAILURE() << "an address was given";
    } catch (const BackendException &e) {
        EXPECT_TRUE(e.error().message.contains(QStringLiteral("Téléchargements indisponibles")))
            << e.error().message.toStdString();
    }
    pumpEvents(20);
    EXPECT_FALSE(squatter.hasPendingConnections()) << "nothing went to whoever holds the port";
}

} // namespace
} // namespace kovra::test
