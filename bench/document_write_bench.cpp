// Confirmed writes on the embedded backend, one after the other, the way the
// outbox sends texts: a look in the device's cache for the message, then one
// batch of the message (set) and its conversation's summary (merge), awaited
// until the server has confirmed it. A signed-in user of workspace "t1"; the
// identity token is checked by the server on every batch as usual.
// The figure is wall-clock for 10,000 writes spread over 200 conversations,
// with the CPU time of every thread (the client, its cache and the server
// each work on their own), beside a raw baseline doing the same row work:
// per write one transaction inserting the message row and rewriting the
// conversation's row, in a SQLite file with the server's settings (WAL,
// synchronous=NORMAL) and rows of the same sizes.
#include "bench_main.h"

#include "platform/backend/auth.h"
#include "platform/backend/auth_server.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/embedded_document_server.h"
#include "platform/backend/firestore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace kovra::backend;

namespace {

constexpr int kWrites = 10'000;
constexpr int kConversations = 200;

template <typename T>
T attendre(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

Map messageData(int i)
{
    Map m;
    m[QStringLiteral("conversationId")] = Value(QStringLiteral("c%1").arg(i % kConversations));
    m[QStringLiteral("direction")] = Value(QStringLiteral("outgoing"));
    m[QStringLiteral("type")] = Value(QStringLiteral("text"));
    m[QStringLiteral("text")] = Value(QStringLiteral("Bonjour, message %1").arg(i));
    m[QStringLiteral("timestamp")] = Value::serverTimestamp();
    m[QStringLiteral("clientAt")] = Value(Timestamp::fromMillis(1'700'000'000'000 + i));
    m[QStringLiteral("status")] = Value(QStringLiteral("pending"));
    m[QStringLiteral("agentName")] = Value(QStringLiteral("Agent"));
    return m;
}

Map summaryData(int i)
{
    Map m;
    m[QStringLiteral("lastMessagePreview")] = Value(QStringLiteral("Vous : Bonjour, message %1").arg(i));
    m[QStringLiteral("lastMessageTime")] = Value::serverTimestamp();
    m[QStringLiteral("lastFromMe")] = Value(true);
    m[QStringLiteral("unreadCount")] = Value(0);
    m[QStringLiteral("hasUnread")] = Value(false);
    m[QStringLiteral("slaWarnedAt")] = Value();
    m[QStringLiteral("slaEscalatedAt")] = Value();
    return m;
}

DocumentRef conversationRef(Firestore &db, int i)
{
    return db.doc(QStringLiteral("tenants/t1/conversations/c%1").arg(i % kConversations));
}

DocumentRef messageRef(Firestore &db, int i)
{
    return conversationRef(db, i).collection(QStringLiteral("messages")).doc(QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0')));
}

QCoro::Task<int> writeAll(Firestore *db)
{
    int existing = 0;
    for (int i = 0; i < kWrites; ++i) {
        const DocumentRef message = messageRef(*db, i);
        QCoro::Task<DocumentSnapshot> lecture = message.get(Source::Cache);
        try {
            const DocumentSnapshot snapshot = co_await std::move(lecture);
            if (snapshot.exists())
                ++existing;
        } catch (const BackendException &) {
        }
        WriteBatch batch = db->batch();
        batch.set(message, messageData(i));
        batch.merge(conversationRef(*db, i), summaryData(i));
        QCoro::Task<void> commit = batch.commit();
        co_await std::move(commit);
    }
    co_return existing;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The same rows written straight into SQLite, one transaction per write:
// the message inserted, its conversation's row replaced. Seconds of wall time.
double rawWritesSeconds(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE documents(collection TEXT NOT NULL, id TEXT NOT NULL, fields BLOB NOT NULL,"
                 " update_time INTEGER NOT NULL, PRIMARY KEY(collection, id)) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO documents VALUES (?, ?, ?, ?)", -1, SQLITE_PREPARE_PERSISTENT,
                       &insert, nullptr);
    const QByteArray message(300, 'm'); // about the size of the encoded message
    const QByteArray summary(200, 's');
    const auto put = [insert](const QByteArray &collection, const QByteArray &id, const QByteArray &fields, int i) {
        sqlite3_bind_text(insert, 1, collection.constData(), int(collection.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, fields.constData(), int(fields.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, 1'700'000'000'000 + i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    };
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kWrites; ++i) {
        const QByteArray conversation = "tenants/t1/conversations/c" + QByteArray::number(i % kConversations);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        put(conversation + "/messages", "m" + QByteArray::number(i), message, i);
        put("tenants/t1/conversations", "c" + QByteArray::number(i % kConversations), summary, i);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double seconds = t.elapsed() / 1000.0;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

void BM_ConfirmedWrites(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        EmbeddedBackend::Options options;
        options.folder = dir.filePath(QStringLiteral("backend"));
        options.port = 0;
        std::unique_ptr<EmbeddedBackend> backend = attendre(EmbeddedBackend::open(options));
        auto uid = backend->authServer().createUser(QStringLiteral("bench@kovra.test"), QStringLiteral("motdepasse1"));
        backend->authServer().setCustomClaims(*uid, QVariantMap{{QStringLiteral("tenantId"), QStringLiteral("t1")}});
        attendre(backend->auth().signInWithEmailAndPassword(QStringLiteral("bench@kovra.test"),
                                                             QStringLiteral("motdepasse1")));
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        const double cpuBefore = cpuSeconds();
        const int existing = attendre(writeAll(&backend->firestore()));
        const double seconds = t.elapsed() / 1000.0;
        const double cpu = cpuSeconds() - cpuBefore;

        state.PauseTiming();
        const auto last = attendre(backend->documentServer().adminGet(
            ResourcePath::parse(QStringLiteral("tenants/t1/conversations/c%1/messages/m%2")
                                    .arg((kWrites - 1) % kConversations)
                                    .arg(kWrites - 1, 6, 10, QLatin1Char('0')))
                .take()));
        const double raw = rawWritesSeconds(dir.filePath(QStringLiteral("brut.sqlite")));
        std::fprintf(stderr,
                     "[bench] %d écritures confirmées : %.2f s (%.3f ms l'une ; CPU de tous les fils : %.2f s) ; "
                     "mêmes lignes écrites directement, une transaction par écriture : %.2f s (%.3f ms l'une) ; "
                     "rapport %.1f\n",
                     kWrites, seconds, seconds * 1000.0 / kWrites, cpu, raw, raw * 1000.0 / kWrites, seconds / raw);
        state.counters["ratio"] = seconds / raw;
        if (existing != 0 || !last)
            state.SkipWithError("écritures manquantes ou en double");
        backend.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ConfirmedWrites)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN();
