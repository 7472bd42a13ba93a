// Confirmed writes on the embedded backend, one after the other, the way the
// outbox sends texts: a look in the device's cache for the message, then one
// batch of the message (set) and its conversation's summary (merge), awaited
// until the server has confirmed it. A signed-in user of workspace "t1"; the
// identity token (and the account behind it) is checked by the server on
// every batch as usual.
// The figure is wall-clock for 10,000 writes spread over 200 conversations,
// with the CPU time of every thread (the client, its cache and the server
// each work on their own), beside a raw baseline doing the server's row work
// with the server file's settings: per write one transaction inserting the
// message row and rewriting the conversation's row, in a table of the
// store's shape growing as the server's does, rows of the sizes the server
// stored, the log copied by a helper thread as the server's is.
// A confirmed write must commit twice, durably each: the device keeps the
// write in its queue (a crash must not lose it; the row is committed while
// the server works) and the server commits it. A second baseline is the cost
// of those two commits made one after the other: per write, the same
// server transaction and one device transaction (the queued write's row
// inserted, the row of the write before it removed, as its acknowledgement
// does) in a file of the device cache's settings. The target (within 3 times
// a raw commit of the same rows) is measured against the first baseline;
// the second shows how much of the rest is the second commit itself.
// Each write's own time is kept too, on both sides: the median and the 99th
// percentile tell a typical write from the rare long ones (a log copy the
// writer finishes itself, the machine busy elsewhere).
#include "bench_main.h"
#include "raw_baseline.h"

#include "platform/backend/auth.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/embedded/documents/document_store.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/device/embedded_document_client.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/embedded_support.h"
#include "platform/backend/firestore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace kovra::backend;

namespace {

// KOVRA_BENCH_WRITES sets another count (a profiler's shorter run).
const int kWrites = qEnvironmentVariableIsSet("KOVRA_BENCH_WRITES") ? qEnvironmentVariableIntValue("KOVRA_BENCH_WRITES")
                                                                     : 10'000;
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

QCoro::Task<int> writeAll(Firestore *db, std::vector<double> *ms)
{
    int existing = 0;
    QElapsedTimer each;
    for (int i = 0; i < kWrites; ++i) {
        each.start();
        const DocumentRef message = messageRef(*db, i);
        QCoro::Task<std::optional<DocumentSnapshot>> lecture = message.getIfCached();
        const std::optional<DocumentSnapshot> snapshot = co_await std::move(lecture);
        if (snapshot && snapshot->exists())
            ++existing;
        WriteBatch batch = db->batch();
        batch.set(message, messageData(i));
        batch.merge(conversationRef(*db, i), summaryData(i));
        QCoro::Task<void> commit = batch.commit();
        co_await std::move(commit);
        ms->push_back(double(each.nsecsElapsed()) / 1e6);
    }
    co_return existing;
}

// The same rows written straight into SQLite, one transaction per write:
// the message inserted, its conversation's row replaced, fields of the sizes
// the server stored. Seconds of wall time and of CPU (all threads).
struct Brut
{
    double seconds = 0;
    double cpu = 0;
    std::vector<double> ms; // each write's time
};

// One document row of the server's table, as the embedded server writes it.
void putRow(sqlite3_stmt *put, const QByteArray &collection, const QByteArray &id, const QByteArray &fields, int i)
{
    sqlite3_bind_text(put, 1, collection.constData(), int(collection.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(put, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(put, 3, fields.constData(), int(fields.size()), SQLITE_STATIC);
    sqlite3_bind_int64(put, 4, 1'700'000'000'000 + i);
    sqlite3_bind_int64(put, 5, 1'700'000'000'000 + i);
    kovra::bench::FichierBrut::run(put);
}

Brut rawWrites(const QString &path, int messageSize, int summarySize)
{
    kovra::bench::FichierBrut f(path, DocumentStore::kFileSettings);
    f.exec(kovra::bench::kTableDocuments);
    sqlite3_stmt *put = f.prepare(kovra::bench::kEcrireDocument);
    sqlite3_stmt *begin = f.prepare("BEGIN IMMEDIATE");
    sqlite3_stmt *commit = f.prepare("COMMIT");
    const QByteArray message(messageSize, 'm');
    const QByteArray summary(summarySize, 's');
    const auto write = [put](const QByteArray &collection, const QByteArray &id, const QByteArray &fields, int i) {
        putRow(put, collection, id, fields, i);
    };
    std::vector<double> ms;
    ms.reserve(size_t(kWrites));
    QElapsedTimer t, each;
    t.start();
    const double cpuBefore = kovra::bench::cpuSeconds();
    for (int i = 0; i < kWrites; ++i) {
        each.start();
        const QByteArray conversation = "c" + QByteArray::number(i % kConversations);
        kovra::bench::FichierBrut::run(begin);
        write("tenants/t1/conversations/" + conversation + "/messages", "m" + QByteArray::number(i), message, i);
        write("tenants/t1/conversations", conversation, summary, i);
        kovra::bench::FichierBrut::run(commit);
        ms.push_back(double(each.nsecsElapsed()) / 1e6);
    }
    return Brut{t.elapsed() / 1000.0, kovra::bench::cpuSeconds() - cpuBefore, std::move(ms)};
}

// The floor of the two durable commits of a confirmed write: the device's
// queue (its row of `queuedSize` bytes in, the previous one out) in a file of
// the cache's settings, then the server's transaction of rawWrites.
Brut rawTwoCommits(const QString &folder, int messageSize, int summarySize, int queuedSize)
{
    kovra::bench::FichierBrut device(folder + QStringLiteral("/brut-appareil.sqlite"),
                                     EmbeddedDocumentClient::kCacheSettings);
    device.exec("CREATE TABLE IF NOT EXISTS client_pending(batch_id INTEGER PRIMARY KEY, ops BLOB NOT NULL,"
                " created_us INTEGER NOT NULL)");
    sqlite3_stmt *dBegin = device.prepare("BEGIN IMMEDIATE");
    sqlite3_stmt *dCommit = device.prepare("COMMIT");
    sqlite3_stmt *queue = device.prepare("INSERT INTO client_pending(batch_id, ops, created_us) VALUES(?1, ?2, ?3)");
    sqlite3_stmt *unqueue = device.prepare("DELETE FROM client_pending WHERE batch_id = ?1");
    kovra::bench::FichierBrut server(folder + QStringLiteral("/brut-serveur.sqlite"), DocumentStore::kFileSettings);
    server.exec(kovra::bench::kTableDocuments);
    sqlite3_stmt *put = server.prepare(kovra::bench::kEcrireDocument);
    sqlite3_stmt *sBegin = server.prepare("BEGIN IMMEDIATE");
    sqlite3_stmt *sCommit = server.prepare("COMMIT");
    const QByteArray queued(queuedSize, 'q');
    const QByteArray message(messageSize, 'm');
    const QByteArray summary(summarySize, 's');
    const auto write = [put](const QByteArray &collection, const QByteArray &id, const QByteArray &fields, int i) {
        putRow(put, collection, id, fields, i);
    };
    QElapsedTimer t;
    t.start();
    const double cpuBefore = kovra::bench::cpuSeconds();
    for (int i = 0; i < kWrites; ++i) {
        kovra::bench::FichierBrut::run(dBegin);
        if (i > 0) {
            sqlite3_bind_int64(unqueue, 1, i);
            kovra::bench::FichierBrut::run(unqueue);
        }
        sqlite3_bind_int64(queue, 1, i + 1);
        sqlite3_bind_blob(queue, 2, queued.constData(), int(queued.size()), SQLITE_STATIC);
        sqlite3_bind_int64(queue, 3, 1'700'000'000'000 + i);
        kovra::bench::FichierBrut::run(queue);
        kovra::bench::FichierBrut::run(dCommit);
        const QByteArray conversation = "c" + QByteArray::number(i % kConversations);
        kovra::bench::FichierBrut::run(sBegin);
        write("tenants/t1/conversations/" + conversation + "/messages", "m" + QByteArray::number(i), message, i);
        write("tenants/t1/conversations", conversation, summary, i);
        kovra::bench::FichierBrut::run(sCommit);
    }
    return Brut{t.elapsed() / 1000.0, kovra::bench::cpuSeconds() - cpuBefore, {}};
}

// The size of one write of the loop as the device queues it.
int queuedSize()
{
    QList<WriteOp> ops;
    ops.append(WriteOp::set(ResourcePath::parse(QStringLiteral("tenants/t1/conversations/c1/messages/m000001")).take(),
                            messageData(1)));
    ops.append(WriteOp::merge(ResourcePath::parse(QStringLiteral("tenants/t1/conversations/c1")).take(), summaryData(1)));
    return int(embedded::encodeWrites(ops).size());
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
        const double cpuBefore = kovra::bench::cpuSeconds();
        const QMap<QString, double> filsAvant = kovra::bench::cpuParFil();
        std::vector<double> ms;
        ms.reserve(size_t(kWrites));
        const int existing = attendre(writeAll(&backend->firestore(), &ms));
        const double seconds = t.elapsed() / 1000.0;
        const double cpu = kovra::bench::cpuSeconds() - cpuBefore;
        const QByteArray parFil = kovra::bench::cpuParFilEntre(filsAvant, kovra::bench::cpuParFil());

        state.PauseTiming();
        const auto last = attendre(backend->documentServer().adminGet(
            ResourcePath::parse(QStringLiteral("tenants/t1/conversations/c%1/messages/m%2")
                                    .arg((kWrites - 1) % kConversations)
                                    .arg(kWrites - 1, 6, 10, QLatin1Char('0')))
                .take()));
        const QString serverFile = options.folder + QStringLiteral("/server/documents.sqlite");
        const Brut raw = rawWrites(dir.filePath(QStringLiteral("brut.sqlite")),
                                   kovra::bench::tailleMoyenne(serverFile, "%/messages", 300),
                                   kovra::bench::tailleMoyenne(serverFile, "tenants/t1/conversations", 200));
        std::fprintf(stderr,
                     "[bench] %d écritures confirmées : %.2f s (%.3f ms l'une ; CPU de tous les fils : %.2f s) ; "
                     "mêmes lignes écrites directement (réglages et copie du journal du fichier du serveur), une "
                     "transaction par écriture : %.2f s (%.3f ms l'une ; CPU %.2f s) ; rapport %.1f (CPU %.1f)\n",
                     kWrites, seconds, seconds * 1000.0 / kWrites, cpu, raw.seconds, raw.seconds * 1000.0 / kWrites,
                     raw.cpu, seconds / raw.seconds, cpu / raw.cpu);
        state.counters["ratio"] = seconds / raw.seconds;
        state.counters["cpu_ratio"] = cpu / raw.cpu;
        std::fprintf(stderr, "[bench]   CPU par fil : %s\n", parFil.constData());
        const double median = kovra::bench::centile(ms, 0.5), rawMedian = kovra::bench::centile(raw.ms, 0.5);
        std::fprintf(stderr,
                     "[bench]   une écriture : médiane %.3f ms, 99e centile %.3f ms ; directe : médiane %.3f ms, 99e "
                     "centile %.3f ms ; rapport des médianes %.1f\n",
                     median, kovra::bench::centile(ms, 0.99), rawMedian, kovra::bench::centile(raw.ms, 0.99),
                     rawMedian > 0 ? median / rawMedian : 0);
        state.counters["median_ratio"] = rawMedian > 0 ? median / rawMedian : 0;
        const Brut floor = rawTwoCommits(dir.path(), kovra::bench::tailleMoyenne(serverFile, "%/messages", 300),
                                         kovra::bench::tailleMoyenne(serverFile, "tenants/t1/conversations", 200),
                                         queuedSize());
        std::fprintf(stderr,
                     "[bench] plancher des deux commits durables d'une écriture confirmée (file de l'appareil, "
                     "réglages du cache ; puis la transaction du serveur), un seul fil : %.2f s (%.3f ms l'une ; "
                     "CPU %.2f s) ; rapport au plancher %.1f (CPU %.1f) — la cible (3) se mesure au premier "
                     "rapport\n",
                     floor.seconds, floor.seconds * 1000.0 / kWrites, floor.cpu, seconds / floor.seconds,
                     cpu / floor.cpu);
        state.counters["floor_ratio"] = seconds / floor.seconds;
        if (existing != 0 || !last)
            state.SkipWithError("écritures manquantes ou en double");
        backend.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ConfirmedWrites)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN();
