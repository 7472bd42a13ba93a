// The document store on an inbox-like collection of 100,000 documents:
// first pages of indexed queries, and a batch commit of 10,000 documents
// against the same rows inserted straight into SQLite.
#include "bench_main.h"
#include "platform/backend/embedded/documents/document_store.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace kovra::backend;

namespace {

constexpr int kCollectionSize = 100'000;
constexpr int kBatch = 10'000;

const char *const kStatuses[] = {"open", "pending", "snoozed", "closed"};
const char *const kTags[] = {"vip", "relance", "devis", "livraison", "sav", "nouveau", "paiement", "retour"};

FieldPath F(const char *p)
{
    return FieldPath::parse(QString::fromUtf8(p)).value();
}

QString assignee(int i)
{
    return QStringLiteral("agent-%1").arg(i, 2, 10, QLatin1Char('0'));
}

Map inboxDocument(QRandomGenerator &rng)
{
    const qint64 now = 1'717'000'000;
    const qint64 updated = now - qint64(rng.bounded(90 * 86'400));
    Array tags;
    const int tagCount = int(rng.bounded(4));
    for (int t = 0; t < tagCount; ++t) {
        const Value tag(QString::fromLatin1(kTags[rng.bounded(8)]));
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);
    }
    return Map{
        {"contactName", Value(QStringLiteral("Client %1").arg(rng.bounded(1'000'000)))},
        {"phone", Value(QStringLiteral("+22507%1").arg(rng.bounded(100'000'000), 8, 10, QLatin1Char('0')))},
        {"status", Value(QString::fromLatin1(kStatuses[rng.bounded(4)]))},
        {"assignee", Value(assignee(int(rng.bounded(20))))},
        {"updatedAt", Value(Timestamp{updated, qint32(rng.bounded(1'000'000)) * 1000})},
        {"createdAt", Value(Timestamp{updated - qint64(rng.bounded(30 * 86'400)), 0})},
        {"lastMessage", Value(QStringLiteral("Bonjour, je voudrais savoir où en est ma commande n°%1, merci.")
                                  .arg(rng.bounded(100'000)))},
        {"unreadCount", Value(qint64(rng.bounded(10)))},
        {"priority", Value(qint64(1 + rng.bounded(3)))},
        {"archived", Value(rng.bounded(10) == 0)},
        {"channel", Value("whatsapp")},
        {"tags", Value(std::move(tags))},
        {"meta", Value(Map{{"source", Value("wa")}, {"lang", Value("fr")}, {"score", Value(rng.generateDouble())}})},
    };
}

struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<DocumentStore> store;
    ResourcePath collection = ResourcePath::parse("tenants/t1/conversations").value();
    QRandomGenerator rng{42};
    qint64 tick = 1'717'000'000;

    Setup()
    {
        QElapsedTimer timer;
        timer.start();
        store = DocumentStore::open(dir.filePath("bench.db")).take();
        for (int done = 0; done < kCollectionSize; done += kBatch) {
            QList<WriteOp> batch;
            batch.reserve(kBatch);
            for (int i = 0; i < kBatch; ++i)
                batch.append(WriteOp::set(collection.child(newAutoId()).value(), inboxDocument(rng)));
            store->commit(batch, ApplyContext{false, Timestamp{++tick, 0}}).take();
        }
        std::printf("Collection de %d documents remplie en %.0f ms\n", kCollectionSize, double(timer.elapsed()));
        // The raw baseline table holds the same rows, so that both inserts
        // land in B-trees of the same size.
        exec("CREATE TABLE raw_documents(collection TEXT NOT NULL, id TEXT NOT NULL, fields BLOB NOT NULL,"
             " create_us INTEGER NOT NULL, update_us INTEGER NOT NULL, PRIMARY KEY(collection, id)) WITHOUT ROWID;"
             "INSERT INTO raw_documents SELECT * FROM documents;");
    }

    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(store->connection(), sql, nullptr, nullptr, &err) != SQLITE_OK)
            std::printf("SQL : %s\n", err);
        sqlite3_free(err);
    }

    // Each measured write starts from an empty write-ahead log.
    void checkpoint() { exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

    static Setup &instance()
    {
        static Setup s;
        return s;
    }
};

QuerySpec statusQuery(int i)
{
    QuerySpec q;
    q.collection = Setup::instance().collection;
    q.filters = {{F("status"), FilterOp::Equal, Value(QString::fromLatin1(kStatuses[i % 4]))}};
    q.orderBy = {{F("updatedAt"), true}};
    q.limit = 50;
    return q;
}

// Runs a query once so that its index exists, and reports how long the
// lazy build took.
void warm(const char *what, const QuerySpec &q)
{
    static QSet<QString> done;
    if (done.contains(QString::fromUtf8(what)))
        return;
    done.insert(QString::fromUtf8(what));
    QElapsedTimer timer;
    timer.start();
    Setup::instance().store->query(q).take();
    std::printf("%s : index construit en %.0f ms\n", what, double(timer.elapsed()));
}

void BM_StatusOrderedFirstPage(benchmark::State &state)
{
    Setup &s = Setup::instance();
    warm("statut + tri par date", statusQuery(0));
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const QList<Document> docs = s.store->query(statusQuery(i++)).take();
        rows += docs.size();
        benchmark::DoNotOptimize(docs.size());
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StatusOrderedFirstPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_StatusAssigneeOrderedFirstPage(benchmark::State &state)
{
    Setup &s = Setup::instance();
    auto query = [&](int i) {
        QuerySpec q = statusQuery(i);
        q.filters.append({F("assignee"), FilterOp::Equal, Value(assignee(i % 20))});
        return q;
    };
    warm("statut + agent + tri par date", query(0));
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const QList<Document> docs = s.store->query(query(i++)).take();
        rows += docs.size();
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StatusAssigneeOrderedFirstPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_TagOrderedFirstPage(benchmark::State &state)
{
    Setup &s = Setup::instance();
    auto query = [&](int i) {
        QuerySpec q;
        q.collection = s.collection;
        q.filters = {{F("tags"), FilterOp::ArrayContains, Value(QString::fromLatin1(kTags[i % 8]))}};
        q.orderBy = {{F("updatedAt"), true}};
        q.limit = 50;
        return q;
    };
    warm("étiquette + tri par date", query(0));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.store->query(query(i++)).take().size());
}
BENCHMARK(BM_TagOrderedFirstPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_NextPageWithCursor(benchmark::State &state)
{
    Setup &s = Setup::instance();
    const QuerySpec first = statusQuery(1);
    const QList<Document> page = s.store->query(first).take();
    QuerySpec next = first;
    next.startAt = Bound{first.boundValuesFor(page.back()), false};
    for (auto _ : state)
        benchmark::DoNotOptimize(s.store->query(next).take().size());
}
BENCHMARK(BM_NextPageWithCursor)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_CountStatus(benchmark::State &state)
{
    Setup &s = Setup::instance();
    int i = 0;
    for (auto _ : state) {
        QuerySpec q = statusQuery(i++);
        q.limit.reset();
        benchmark::DoNotOptimize(s.store->count(q).take());
    }
}
BENCHMARK(BM_CountStatus)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_GetById(benchmark::State &state)
{
    Setup &s = Setup::instance();
    const QList<Document> some = s.store->query(statusQuery(2)).take();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.store->get(some[i++ % some.size()].path).take());
}
BENCHMARK(BM_GetById)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

// The same rows straight into a table of the same shape, one prepared
// statement, one transaction: the floor a commit is measured against.
double rawInsertMs(sqlite3 *db, const char *table, const QByteArray &collection, const std::vector<Document> &docs,
                   const std::vector<QByteArray> &blobs)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QByteArray("INSERT INTO ") + table + " VALUES(?1, ?2, ?3, ?4, ?5)";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    for (size_t i = 0; i < docs.size(); ++i) {
        const QByteArray id = docs[i].path.lastSegment().toUtf8();
        sqlite3_bind_text(st, 1, collection.constData(), int(collection.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 3, blobs[i].constData(), int(blobs[i].size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, docs[i].createTime.toMicros());
        sqlite3_bind_int64(st, 5, docs[i].updateTime.toMicros());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_Commit10kVersusRawInsert(benchmark::State &state)
{
    Setup &s = Setup::instance();
    double commitTotal = 0, rawTotal = 0, emptyTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ApplyContext ctx{false, Timestamp{++s.tick, 0}};
        QList<WriteOp> batch;
        std::vector<Document> docs;
        std::vector<QByteArray> blobs;
        for (int i = 0; i < kBatch; ++i) {
            batch.append(WriteOp::set(s.collection.child(newAutoId()).value(), inboxDocument(s.rng)));
            docs.push_back(**applyWrite(batch.back(), std::nullopt, ctx));
            blobs.push_back(docs.back().encodeFields());
        }
        s.checkpoint();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        s.store->commit(batch, ctx).take();
        const double commitMs = double(timer.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        const QByteArray coll = s.collection.toString().toUtf8();
        s.checkpoint();
        const double rawMs = rawInsertMs(s.store->connection(), "raw_documents", coll, docs, blobs);
        s.exec("DROP TABLE IF EXISTS raw_empty;"
               "CREATE TABLE raw_empty(collection TEXT NOT NULL, id TEXT NOT NULL, fields BLOB NOT NULL,"
               " create_us INTEGER NOT NULL, update_us INTEGER NOT NULL, PRIMARY KEY(collection, id)) WITHOUT ROWID");
        s.checkpoint();
        const double emptyMs = rawInsertMs(s.store->connection(), "raw_empty", coll, docs, blobs);
        state.ResumeTiming();
        commitTotal += commitMs;
        rawTotal += rawMs;
        emptyTotal += emptyMs;
        ++runs;
    }
    state.counters["commit_ms"] = commitTotal / runs;
    state.counters["raw_ms"] = rawTotal / runs;
    state.counters["ratio"] = commitTotal / rawTotal;
    // The commit also keeps the collection's indexes (those the queries above
    // built) up to date; the raw inserts write the rows alone.
    int indexes = 0;
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(s.store->connection(), "SELECT count(*) FROM index_defs WHERE collection = ?1", -1, &st,
                           nullptr);
        const QByteArray coll = s.collection.toString().toUtf8();
        sqlite3_bind_text(st, 1, coll.constData(), int(coll.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            indexes = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    std::printf("Commit de %d documents (%d index tenus à jour) : %.1f ms ; mêmes lignes insérées directement dans "
                "une table de même forme et de même taille (mêmes réglages, même connexion) : %.1f ms (rapport %.2f) ; "
                "dans une table vide : %.1f ms (rapport %.2f)\n",
                kBatch, indexes, commitTotal / runs, rawTotal / runs, commitTotal / rawTotal, emptyTotal / runs,
                commitTotal / emptyTotal);
}
BENCHMARK(BM_Commit10kVersusRawInsert)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

KOVRA_BENCH_MAIN()
