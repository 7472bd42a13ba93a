#pragma once
// What the raw baselines of the benchmarks share, so that a ratio compares
// the layers' own work and nothing else: the CPU time of every thread of the
// process, and SQLite files opened with the settings of the files they stand
// beside (write-ahead log, synchronous level, page cache, memory map) and
// checkpointed the same way, by a helper thread (sqlite::WalCheckpointer).
#include "platform/sqlite/wal_checkpointer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

namespace kovra::bench {

// CPU time of every thread of the process so far, in seconds.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of the process's threads so far, summed by thread name (the
// application thread, the local store's worker, the document server, the
// log copiers...), from /proc/self/task.
inline QMap<QString, double> cpuParFil()
{
    QMap<QString, double> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QString name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // utime and stime are fields 14 and 15 of the whole line.
        out[name] += (fields.value(11).toDouble() + fields.value(12).toDouble()) / tick;
    }
    return out;
}

// "nom 1.23 s, autre 0.45 s": what each thread used between two readings.
inline QByteArray cpuParFilEntre(const QMap<QString, double> &avant, const QMap<QString, double> &apres)
{
    QByteArray out;
    for (auto it = apres.cbegin(); it != apres.cend(); ++it) {
        const double used = it.value() - avant.value(it.key());
        if (used < 0.005)
            continue;
        if (!out.isEmpty())
            out += ", ";
        out += it.key().toUtf8() + ' ' + QByteArray::number(used, 'f', 2) + " s";
    }
    return out;
}

// One SQLite file of a raw baseline: opened with `settings` (the PRAGMA text
// of the file it stands beside), its log copied by a helper thread as the
// real file's is.
class FichierBrut
{
public:
    FichierBrut(const QString &path, const char *settings)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        exec(settings);
        copie_ = sqlite::WalCheckpointer::start(db_);
        if (!copie_)
            std::fputs("[bench] base brute sans copie du journal par un fil d'aide\n", stderr);
    }
    ~FichierBrut()
    {
        for (sqlite3_stmt *s : statements_)
            sqlite3_finalize(s);
        copie_.reset();
        sqlite3_close_v2(db_);
    }
    FichierBrut(const FichierBrut &) = delete;
    FichierBrut &operator=(const FichierBrut &) = delete;

    sqlite3 *db() const { return db_; }
    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK)
            std::fprintf(stderr, "[bench] SQL brut refusé : %s\n", error ? error : "?");
        sqlite3_free(error);
    }
    // A statement kept for the file's life, as the real layers keep theirs.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "[bench] SQL brut refusé : %s\n", sqlite3_errmsg(db_));
        statements_.push_back(s);
        return s;
    }
    // A statement that changes rows, run to its end.
    static void run(sqlite3_stmt *s)
    {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }

private:
    sqlite3 *db_ = nullptr;
    std::unique_ptr<sqlite::WalCheckpointer> copie_;
    std::vector<sqlite3_stmt *> statements_;
};

// A documents table of the store's shape, and its write as the store makes it.
inline constexpr const char *kTableDocuments =
    "CREATE TABLE IF NOT EXISTS documents(collection TEXT NOT NULL, id TEXT NOT NULL, fields BLOB NOT NULL,"
    " create_us INTEGER NOT NULL, update_us INTEGER NOT NULL, PRIMARY KEY(collection, id)) WITHOUT ROWID";
inline constexpr const char *kEcrireDocument =
    "INSERT INTO documents(collection, id, fields, create_us, update_us) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(collection, id) DO UPDATE SET fields = excluded.fields, create_us = excluded.create_us,"
    " update_us = excluded.update_us";

// The average size of the encoded fields of the documents whose collection
// matches `collectionLike` in a store file (read on a connection of its own),
// so that raw rows weigh what the real ones do; `fallback` when unreadable.
inline int tailleMoyenne(const QString &storeFile, const char *collectionLike, int fallback)
{
    sqlite3 *db = nullptr;
    int size = fallback;
    if (sqlite3_open_v2(storeFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT avg(length(fields)) FROM documents WHERE collection LIKE ?1", -1, &s,
                               nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(s, 1, collectionLike, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW
            && sqlite3_column_type(s, 0) != SQLITE_NULL)
            size = int(sqlite3_column_double(s, 0) + 0.5);
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return size;
}

} // namespace kovra::bench
