// The embedded backend's files at opening: a server file that is damaged,
// or empty or missing once it held data, refuses the backend with a French
// message naming it and stays exactly as found (no new empty store, no new
// signing key); a damaged session of the device is dropped and the user asked
// to sign in again; a first start and sound files open as before.
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/secrets/secret_store.h"
#include "platform/backend/embedded/server_files.h"
#include "platform/sqlite/file_health.h"

#include "support/damaged_files.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using namespace kovra::backend;

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DamagedBackendFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString folder() const { return dir.filePath(QStringLiteral("backend")); }
    QString server(const QString &name) const { return folder() + QStringLiteral("/server/") + name; }
    QString device(const QString &name) const { return folder() + QStringLiteral("/device/") + name; }

    EmbeddedBackend::Options options() const
    {
        EmbeddedBackend::Options o;
        o.folder = folder();
        o.secrets = &secrets_; // the session's tokens outlive a reopening
        return o;
    }
    mutable MemorySecretStore secrets_;

    // A backend that has run once, with one account, then closed.
    void firstRun()
    {
        auto backend = await(EmbeddedBackend::open(options()));
        ASSERT_TRUE(backend->authServer().createUser(QStringLiteral("a@b.fr"), QStringLiteral("motdepasse1")).ok());
        auto signedIn = await(backend->auth().signInWithEmailAndPassword(QStringLiteral("a@b.fr"),
                                                                         QStringLiteral("motdepasse1")));
        ASSERT_FALSE(signedIn.uid.isEmpty());
    }

    // Opens and answers the refusal, or nothing when the backend opened.
    std::optional<BackendError> refusal()
    {
        try {
            auto backend = await(EmbeddedBackend::open(options()));
            return std::nullopt;
        } catch (const BackendException &e) {
            return e.error();
        }
    }

    QTemporaryDir dir;
};

TEST_F(DamagedBackendFiles, AServerFileThatHeldDataIsNeverCreatedAgainEmpty)
{
    struct Case
    {
        const char *name;
        QString file;
        std::function<void(const QString &)> damage;
        const char *said;
    };
    const auto empty = [](const QString &p) { ASSERT_TRUE(emptyFile(p)); };
    const auto gone = [](const QString &p) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(p + suffix);
    };
    const auto garbage = [](const QString &p) {
        foldLog(p);
        ASSERT_TRUE(scribble(p, 2)); // a page of a table, past the file's header
    };
    const Case cases[] = {
        {"connexion vidée", QStringLiteral("auth.sqlite"), empty, "est vide"},
        {"documents vidés", QStringLiteral("documents.sqlite"), empty, "est vide"},
        {"fichiers vidés", QStringLiteral("storage/storage.sqlite"), empty, "est vide"},
        {"connexion disparue", QStringLiteral("auth.sqlite"), gone, "a disparu"},
        {"connexion écrasée", QStringLiteral("auth.sqlite"), garbage, "est endommagé"},
        {"documents écrasés", QStringLiteral("documents.sqlite"), garbage, "est endommagé"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        firstRun();
        const QString path = server(c.file);
        c.damage(path);
        const QByteArray before = contents(path);
        const bool existed = QFileInfo::exists(path);

        for (int start = 0; start < 2; ++start) { // refused at every start, not only the first
            const std::optional<BackendError> error = refusal();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, QLatin1String(code::DataLoss));
            EXPECT_TRUE(error->message.contains(QDir::toNativeSeparators(path))) << error->message.toStdString();
            EXPECT_TRUE(error->message.contains(QString::fromUtf8(c.said))) << error->message.toStdString();
            EXPECT_TRUE(error->message.contains(QStringLiteral("hors ligne"))) << error->message.toStdString();
            EXPECT_EQ(QFileInfo::exists(path), existed);
            EXPECT_EQ(contents(path), before);
        }
    }
}

TEST_F(DamagedBackendFiles, AFolderFromBeforeTheListStillKnowsItsServerFiles)
{
    firstRun();
    ASSERT_TRUE(QFile::remove(server(ServerFiles::kKnownList)));
    ASSERT_TRUE(emptyFile(server(QStringLiteral("auth.sqlite"))));
    const std::optional<BackendError> error = refusal();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QLatin1String(code::DataLoss));
    EXPECT_EQ(QFileInfo(server(QStringLiteral("auth.sqlite"))).size(), 0);
}

TEST_F(DamagedBackendFiles, FirstStartAndSoundFilesOpenAsBefore)
{
    EXPECT_FALSE(refusal()); // an empty folder: the first start
    const QStringList known = QString::fromUtf8(contents(server(ServerFiles::kKnownList))).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(known, (QStringList{QStringLiteral("auth.sqlite"), QStringLiteral("documents.sqlite"),
                                  QStringLiteral("storage/storage.sqlite")}));
    firstRun();
    auto backend = await(EmbeddedBackend::open(options()));
    ASSERT_TRUE(backend);
    EXPECT_TRUE(backend->openingNotices().isEmpty());
    // The account is the one made at the first run.
    EXPECT_TRUE(backend->authServer().getUserByEmail(QStringLiteral("a@b.fr")).ok());
    EXPECT_TRUE(backend->auth().currentUser().has_value());
}

TEST_F(DamagedBackendFiles, ADamagedDeviceSessionIsDroppedAndTheUserAskedToSignInAgain)
{
    firstRun();
    const QString session = device(QStringLiteral("session.sqlite"));
    ASSERT_TRUE(QFileInfo::exists(session));
    // Truncated in the middle of a page, as a disk that filled up leaves it.
    {
        foldLog(session);
        QFile f(session);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 2 + 100));
    }
    auto backend = await(EmbeddedBackend::open(options()));
    ASSERT_TRUE(backend);
    EXPECT_FALSE(backend->auth().currentUser().has_value());
    ASSERT_EQ(backend->openingNotices().size(), 1);
    EXPECT_TRUE(backend->openingNotices().first().contains(QStringLiteral("reconnectez-vous")));
    // The server's accounts are untouched: signing in again works.
    auto again = await(backend->auth().signInWithEmailAndPassword(QStringLiteral("a@b.fr"), QStringLiteral("motdepasse1")));
    EXPECT_FALSE(again.uid.isEmpty());
}

} // namespace
} // namespace kovra::test
