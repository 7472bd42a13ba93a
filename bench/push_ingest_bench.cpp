// Ingesting 10,000 customer-message pushes into the local store, each handed
// to the ingestion as it arrives (as the push handler does, not awaiting the
// previous one),
// over 500 conversations of 20 messages: the first push of a conversation
// creates it (and its search row), the next ones update its preview, time
// and unread count. Target: under 2 s for the 10,000.
//
// Beside it, the raw SQLite baselines on the same file layout and the same
// rows: the same per-push work (existence check, message insert,
// conversation read, then insert or update, one transaction per push) with
// prepared statements on the calling thread, and the plain insert of the
// 10,000 message rows and 500 conversation rows in one transaction. The
// store's times are wall-clock (the work runs on its worker thread); the
// creation of each empty store is outside the timing.
#include "bench_main.h"
#include "db/app_database.h"
#include "sync/push_ingest.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <sqlite3.h>

using namespace kovra;

namespace {

constexpr int kPushes = 10'000;
constexpr int kConversations = 500;
const QString kTenant = QStringLiteral("t-bench");
double gIngestMs = 0;
double gIngestCpuMs = 0; // every thread of the process, the store's worker included
double gRawSameWorkMs = 0;
double gRawBulkMs = 0;

struct Push
{
    QString conversation;
    QString message;
    qint64 timeMs;
    QString text;
};

std::vector<Push> pushes()
{
    std::vector<Push> all;
    all.reserve(kPushes);
    for (int i = 0; i < kPushes; ++i) {
        const int conv = i % kConversations;
        all.push_back({QStringLiteral("2438%1").arg(10'000'000 + conv), QStringLiteral("wamid.%1").arg(i),
                       1'750'000'000'000 + qint64(i) * 1000,
                       QStringLiteral("Bonjour, avez-vous encore le modèle %1 en stock ?").arg(i % 97)});
    }
    return all;
}

QVariantMap dataOf(const Push &p)
{
    QVariantMap data;
    data.insert(QStringLiteral("type"), QStringLiteral("message"));
    data.insert(QStringLiteral("tenantId"), kTenant);
    data.insert(QStringLiteral("conversationId"), p.conversation);
    data.insert(QStringLiteral("messageId"), p.message);
    data.insert(QStringLiteral("timestampMs"), QString::number(p.timeMs));
    data.insert(QStringLiteral("text"), p.text);
    data.insert(QStringLiteral("contactName"), QString(QStringLiteral("Client ") + p.conversation));
    return data;
}

// An empty store with its schema, closed.
QString emptyStore(QTemporaryDir &dir, int round)
{
    const QString path = dir.filePath(QStringLiteral("kovra-%1.sqlite").arg(round));
    db::AppDatabase store(path);
    QCoro::waitFor(store.db().read([](db::Connection &) { return 0; }));
    QCoro::waitFor(store.close());
    return path;
}

// As the push handler receives them: each push is handed over at once, and
// the run ends when the last one is written.
QCoro::Task<void> ingestAll(db::AppDatabase &store, const std::vector<Push> &all)
{
    std::vector<QCoro::Task<IssueIngestion>> tasks;
    tasks.reserve(all.size());
    for (const Push &p : all)
        tasks.push_back(ingestPushMessage(store, dataOf(p)));
    for (auto &t : tasks)
        co_await std::move(t);
}

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite : %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

void text(sqlite3_stmt *s, int i, const QString &v)
{
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

struct Raw
{
    sqlite3 *db = nullptr;
    explicit Raw(const QString &path)
    {
        check(db, sqlite3_open(path.toUtf8().constData(), &db));
        check(db, sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
    }
    ~Raw() { sqlite3_close(db); }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr));
        return s;
    }
    void exec(const char *sql) { check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }
};

const char *const kInsertMessage =
    "INSERT OR REPLACE INTO messages (id, tenant_id, conversation_id, direction, type, message_text, timestamp, "
    "status, wamid) VALUES (?, ?, ?, 'incoming', 'text', ?, ?, 'delivered', ?)";
const char *const kInsertConversation =
    "INSERT INTO conversations (id, tenant_id, contact_name, contact_name_lower, phone, last_message_preview, "
    "last_message_time, unread_count, has_unread) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1)";

void bindMessage(sqlite3_stmt *s, const Push &p)
{
    text(s, 1, p.message);
    text(s, 2, kTenant);
    text(s, 3, p.conversation);
    text(s, 4, p.text);
    sqlite3_bind_int64(s, 5, p.timeMs);
    text(s, 6, p.message);
}

void bindConversation(sqlite3_stmt *s, const Push &p)
{
    const QString name = QString(QStringLiteral("Client ") + p.conversation);
    text(s, 1, p.conversation);
    text(s, 2, kTenant);
    text(s, 3, name);
    text(s, 4, name.toLower());
    text(s, 5, p.conversation);
    text(s, 6, p.text);
    sqlite3_bind_int64(s, 7, p.timeMs);
}

void BM_IngestPushes(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::vector<Push> all = pushes();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::AppDatabase store(emptyStore(dir, ++round));
        QCoro::waitFor(store.db().read([](db::Connection &) { return 0; }));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpu = std::clock();
        QCoro::waitFor(ingestAll(store, all));
        gIngestMs = ms(std::chrono::steady_clock::now() - start);
        gIngestCpuMs = 1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC;
        state.PauseTiming();
        QCoro::waitFor(store.close());
        state.ResumeTiming();
    }
    state.counters["pushes"] = kPushes;
    state.counters["us_par_push"] = gIngestMs * 1000.0 / kPushes;
    state.counters["cpu_tous_fils_ms"] = gIngestCpuMs;
}
BENCHMARK(BM_IngestPushes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawSqliteSameWork(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::vector<Push> all = pushes();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Raw raw(emptyStore(dir, ++round));
        sqlite3_stmt *exists =
            raw.prepare("SELECT 1 FROM messages WHERE tenant_id = ? AND conversation_id = ? AND id = ? LIMIT 1");
        sqlite3_stmt *message = raw.prepare(kInsertMessage);
        sqlite3_stmt *find =
            raw.prepare("SELECT last_message_time, unread_count FROM conversations WHERE tenant_id = ? AND id = ?");
        sqlite3_stmt *insert = raw.prepare(kInsertConversation);
        sqlite3_stmt *update = raw.prepare(
            "UPDATE conversations SET last_message_preview = ?, last_message_time = ?, unread_count = ?, "
            "has_unread = 1, last_from_me = 0, local_dirty = 1 WHERE tenant_id = ? AND id = ?");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const Push &p : all) {
            raw.exec("BEGIN IMMEDIATE");
            text(exists, 1, kTenant);
            text(exists, 2, p.conversation);
            text(exists, 3, p.message);
            const bool known = sqlite3_step(exists) == SQLITE_ROW;
            sqlite3_reset(exists);
            if (!known) {
                bindMessage(message, p);
                check(raw.db, sqlite3_step(message));
                sqlite3_reset(message);
                text(find, 1, kTenant);
                text(find, 2, p.conversation);
                if (sqlite3_step(find) == SQLITE_ROW) {
                    const qint64 last = sqlite3_column_int64(find, 0);
                    const qint64 unread = sqlite3_column_int64(find, 1);
                    sqlite3_reset(find);
                    if (p.timeMs >= last) {
                        text(update, 1, p.text);
                        sqlite3_bind_int64(update, 2, p.timeMs);
                        sqlite3_bind_int64(update, 3, unread + 1);
                        text(update, 4, kTenant);
                        text(update, 5, p.conversation);
                        check(raw.db, sqlite3_step(update));
                        sqlite3_reset(update);
                    }
                } else {
                    sqlite3_reset(find);
                    bindConversation(insert, p);
                    check(raw.db, sqlite3_step(insert));
                    sqlite3_reset(insert);
                }
            }
            raw.exec("COMMIT");
        }
        gRawSameWorkMs = ms(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        for (sqlite3_stmt *s : {exists, message, find, insert, update})
            sqlite3_finalize(s);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawSqliteSameWork)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawSqliteBulkInsert(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::vector<Push> all = pushes();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Raw raw(emptyStore(dir, ++round));
        sqlite3_stmt *message = raw.prepare(kInsertMessage);
        sqlite3_stmt *conversation = raw.prepare(kInsertConversation);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        raw.exec("BEGIN IMMEDIATE");
        for (const Push &p : all) {
            bindMessage(message, p);
            check(raw.db, sqlite3_step(message));
            sqlite3_reset(message);
        }
        for (int i = kPushes - kConversations; i < kPushes; ++i) {
            bindConversation(conversation, all[size_t(i)]);
            check(raw.db, sqlite3_step(conversation));
            sqlite3_reset(conversation);
        }
        raw.exec("COMMIT");
        gRawBulkMs = ms(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        sqlite3_finalize(message);
        sqlite3_finalize(conversation);
        state.ResumeTiming();
    }
    std::fprintf(stderr,
                 "[bench] %d pushes : ingestion %.0f ms (objectif < 2000 ms) ; SQLite brut, même travail %.0f ms "
                 "(rapport %.2f) ; SQLite brut, insertion des mêmes lignes en une transaction %.0f ms (rapport %.2f)\n",
                 kPushes, gIngestMs, gRawSameWorkMs, gIngestMs / gRawSameWorkMs, gRawBulkMs, gIngestMs / gRawBulkMs);
}
BENCHMARK(BM_RawSqliteBulkInsert)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN();
