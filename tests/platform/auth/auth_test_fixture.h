#pragma once
// Shared fixture of the sign-in tests: a server and a client over files of
// a temporary folder, a clock the test moves by hand, a link it can cut.
#include "platform/backend/embedded/auth_embedded.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/secrets/secret_store.h"
#include "support/test_support.h"
#include "utils/log.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kovra::test {

class ManualClock
{
public:
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(ms_.load(), Qt::UTC); }
    void advanceSecs(qint64 secs) { ms_ += secs * 1000; }
    backend::AuthClock function()
    {
        return [this] { return now(); };
    }

private:
    std::atomic<qint64> ms_{QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch()};
};

// Collects log lines; lines may come from the client's worker thread.
class LogCapture
{
public:
    LogCapture()
    {
        token_ = log::addSink([this](const QString &line) {
            QMutexLocker lock(&mutex_);
            lines_.append(line);
        });
    }
    ~LogCapture() { log::removeSink(token_); }
    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }

private:
    mutable QMutex mutex_;
    QStringList lines_;
    int token_ = 0;
};

// The single-column results of a query on a SQLite file, as text.
inline QStringList queryColumn(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        sqlite3_close(db);
        return values;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            values.append(text ? QString::fromUtf8(text) : QString());
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

inline QByteArray queryBlob(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QByteArray value;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    else
        ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

inline void execSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 2000);
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << (message ? message : "?");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Every byte SQLite keeps for this database: the file and its journal.
inline QByteArray fileBytes(const QString &path)
{
    QByteArray all;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile file(path + suffix);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

class AuthTest : public ::testing::Test
{
protected:
    static constexpr auto kPassword = "Motdepasse-7f3k";

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        openServer();
        ASSERT_TRUE(server_);
        auth_ = openClient();
        ASSERT_TRUE(auth_);
    }

    QString serverPath() const { return dir_.filePath(QStringLiteral("auth.sqlite")); }
    QString clientPath() const { return dir_.filePath(QStringLiteral("client.sqlite")); }

    backend::EmbeddedAuthServer::Options serverOptions(const QString &path = {})
    {
        backend::EmbeddedAuthServer::Options options;
        options.path = path.isEmpty() ? serverPath() : path;
        options.projectId = QStringLiteral("kovra-test");
        options.clock = clock_.function();
        return options;
    }

    void openServer()
    {
        auto server = backend::EmbeddedAuthServer::open(serverOptions());
        ASSERT_TRUE(server) << server.error().toString().toStdString();
        server_ = std::move(server.value());
    }

    backend::EmbeddedAuth::Options clientOptions(const QString &path = {})
    {
        backend::EmbeddedAuth::Options options;
        options.storePath = path.isEmpty() ? clientPath() : path;
        options.online = [this] { return online_.load(); };
        options.clock = clock_.function();
        options.secrets = &secrets_;
        return options;
    }

    // A client over the files, with its kept session back.
    std::unique_ptr<backend::EmbeddedAuth> openClient(const QString &path = {})
    {
        return openClientWith(clientOptions(path));
    }

    std::unique_ptr<backend::EmbeddedAuth> openClientWith(backend::EmbeddedAuth::Options options)
    {
        auto auth = backend::EmbeddedAuth::open(*server_, std::move(options));
        if (!auth) {
            ADD_FAILURE() << auth.error().toString().toStdString();
            return nullptr;
        }
        await(auth.value()->restoreSession());
        return std::move(auth.value());
    }

    QString createUser(const QString &email, const QString &password = QString::fromLatin1(kPassword),
                       const QString &name = QStringLiteral("Aïcha Diallo"))
    {
        auto uid = server_->createUser(email, password, name);
        EXPECT_TRUE(uid) << uid.error().toString().toStdString();
        return uid ? *uid : QString();
    }

    backend::AuthUser signIn(const QString &email, const QString &password = QString::fromLatin1(kPassword))
    {
        return await(auth_->signInWithEmailAndPassword(email, password));
    }

    // The error a task ends with; a failure of the test when it succeeds.
    template <typename T>
    static backend::BackendError errorOf(QCoro::Task<T> &&task)
    {
        try {
            await(std::move(task));
        } catch (const backend::BackendException &e) {
            return e.error();
        }
        ADD_FAILURE() << "the task succeeded";
        return {};
    }

    QTemporaryDir dir_;
    ManualClock clock_;
    MemorySecretStore secrets_;
    std::atomic<bool> online_{true};
    std::unique_ptr<backend::EmbeddedAuthServer> server_;
    std::unique_ptr<backend::EmbeddedAuth> auth_;
};

} // namespace kovra::test
