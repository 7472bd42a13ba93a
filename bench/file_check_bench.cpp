// What the check of a SQLite file at opening costs (sqlite::checkFile, that
// is "PRAGMA quick_check(1)" on a connection of its own) on files shaped
// like the local store: a table of messages with three indexes, of about 46
// and 186 MiB (the argument is the size aimed at; "MiB" gives the real one;
// a busy workspace's store is in that range), and the same call on a file
// stamped at its last clean close, which is not read again. Baselines doing the
// same reading: every byte of the file read in 1 MiB blocks, and SQLite's
// full "PRAGMA integrity_check". The file is in the system's cache (a file
// the application itself wrote or read lately); the time of a cold disk is
// the read baseline's on that disk. Counters: "MiB", "MiB_per_s", and each
// case's ratio against the raw read ("x_read").
#include "bench_main.h"
#include "platform/sqlite/file_health.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <sqlite3.h>

namespace {

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s : %s\n", sql, error ? error : "?");
        std::abort();
    }
}

// One file per size, built once for the whole run.
const QString &fileOf(int mib)
{
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    if (auto it = files.find(mib); it != files.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("store-%1.sqlite").arg(mib));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "CREATE TABLE messages(tenant_id TEXT NOT NULL, conversation_id TEXT NOT NULL, id TEXT NOT NULL, "
             "body TEXT NOT NULL, status TEXT NOT NULL, time INTEGER NOT NULL, PRIMARY KEY(tenant_id, conversation_id, id))");
    exec(db, "CREATE INDEX idx_messages_time ON messages(tenant_id, conversation_id, time)");
    exec(db, "CREATE INDEX idx_messages_status ON messages(tenant_id, status, time)");
    // About 420 bytes per row with its index entries.
    const qint64 rows = qint64(mib) * 1024 * 1024 / 420;
    const QByteArray sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                           + QByteArray::number(rows)
                           + ") INSERT INTO messages SELECT 't1', 'c' || (i % 20000), 'm' || i, "
                             "hex(randomblob(90)), CASE i % 3 WHEN 0 THEN 'read' ELSE 'sent' END, 1700000000 + i FROM n";
    exec(db, "BEGIN");
    exec(db, sql.constData());
    exec(db, "COMMIT");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close_v2(db);
    return files.emplace(mib, path).first->second;
}

double mibOf(const QString &path)
{
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

double readAllSeconds(const QString &path)
{
    QElapsedTimer t;
    t.start();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 n; (n = f.read(block.data(), block.size())) > 0;)
        total += n;
    benchmark::DoNotOptimize(total);
    return double(t.nsecsElapsed()) / 1e9;
}

// The raw read of the same file, measured once per size, as the baseline of the ratios.
double baselineSeconds(const QString &path)
{
    static std::map<QString, double> seconds;
    if (auto it = seconds.find(path); it != seconds.end())
        return it->second;
    readAllSeconds(path); // warm
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
        best = std::min(best, readAllSeconds(path));
    return seconds.emplace(path, best).first->second;
}

void report(benchmark::State &state, const QString &path, double seconds, int runs)
{
    const double mib = mibOf(path);
    state.counters["MiB"] = mib;
    state.counters["MiB_per_s"] = mib / (seconds / runs);
    state.counters["x_read"] = (seconds / runs) / baselineSeconds(path);
}

void BM_ReadEveryByte(benchmark::State &state)
{
    const QString &path = fileOf(int(state.range(0)));
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        seconds += readAllSeconds(path);
        ++runs;
    }
    report(state, path, seconds, runs);
}

// The check at opening, timed alone; `stamped`: the file was closed cleanly
// and stamped just before, as at the usual opening.
void quickCheck(benchmark::State &state, bool stamped)
{
    const QString &path = fileOf(int(state.range(0)));
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        if (stamped) {
            state.PauseTiming();
            kovra::sqlite::stampClosed(path);
            state.ResumeTiming();
        }
        QElapsedTimer t;
        t.start();
        const kovra::sqlite::FileHealth health = kovra::sqlite::checkFile(path);
        seconds += double(t.nsecsElapsed()) / 1e9;
        ++runs;
        if (health.state != kovra::sqlite::FileHealth::State::Sound)
            state.SkipWithError("le fichier devrait être sain");
    }
    report(state, path, seconds, runs);
}

void BM_QuickCheckAtOpening(benchmark::State &state) { quickCheck(state, false); }

// The usual opening: the file was closed cleanly and stamped, nothing touched it since.
void BM_QuickCheckAfterACleanClose(benchmark::State &state) { quickCheck(state, true); }

void BM_IntegrityCheck(benchmark::State &state)
{
    const QString &path = fileOf(int(state.range(0)));
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        exec(db, "PRAGMA integrity_check(1)");
        sqlite3_close_v2(db);
        seconds += double(t.nsecsElapsed()) / 1e9;
        ++runs;
    }
    report(state, path, seconds, runs);
}

BENCHMARK(BM_ReadEveryByte)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QuickCheckAtOpening)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QuickCheckAfterACleanClose)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_IntegrityCheck)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

KOVRA_BENCH_MAIN()
