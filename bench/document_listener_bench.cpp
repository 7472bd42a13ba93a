// Latency of live queries on a collection of 100,000 documents: from a write
// by another device, and from a local write, until the listener of a query
// (equality + order + limit 50) receives the snapshot.
#include "bench_main.h"

#include "platform/backend/embedded/documents/document_store.h"
#include "platform/backend/device/embedded_document_client.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/firestore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kovra::backend;

namespace {

constexpr int kDocuments = 100000;
constexpr int kGroups = 20;
constexpr int kIterations = 300;
const QString kCollection = QStringLiteral("tenants/t1/items");

QCoro::Task<std::optional<QString>> benchToken()
{
    co_return QStringLiteral("bench-token");
}

Result<CallerIdentity> verifyBenchToken(const QString &)
{
    CallerIdentity identity;
    identity.uid = QStringLiteral("bench");
    identity.claims = QVariantMap{{QStringLiteral("tenantId"), QStringLiteral("t1")}};
    return identity;
}

// Runs the event loop until the condition holds (busy: latencies are sub-millisecond).
bool spinUntil(const std::function<bool()> &cond, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

struct Env
{
    QTemporaryDir dir;
    std::shared_ptr<EmbeddedDocumentServer> server;
    std::shared_ptr<EmbeddedDocumentClient> listenerClient;
    std::shared_ptr<EmbeddedDocumentClient> writerClient;
    std::unique_ptr<Firestore> listenerDb;
    std::unique_ptr<Firestore> writerDb;
    kovra::Subscription subscription;
    QuerySnapshot last;
    int snapshots = 0;
    int nextRank = 0;
    double seedSeconds = 0;

    bool start()
    {
        QElapsedTimer t;
        t.start();
        const QString serverFile = dir.filePath(QStringLiteral("server.db"));
        {
            // Seeded straight into the server's file before the server opens it.
            auto store = DocumentStore::open(serverFile);
            if (!store)
                return false;
            const Timestamp now = Timestamp::now();
            QList<Document> chunk;
            for (int i = 0; i < kDocuments; ++i) {
                Document d;
                d.path = ResourcePath::parse(kCollection + QStringLiteral("/d%1").arg(i, 6, 10, QLatin1Char('0'))).take();
                d.fields = Map{{"group", QStringLiteral("g%1").arg(i % kGroups)},
                               {"rank", i},
                               {"label", QStringLiteral("Document numéro %1").arg(i)}};
                d.createTime = now;
                d.updateTime = now;
                chunk.append(std::move(d));
                if (chunk.size() == 10000) {
                    if (!(*store)->put(chunk, {}))
                        return false;
                    chunk.clear();
                }
            }
        }
        seedSeconds = t.elapsed() / 1000.0;
        auto s = EmbeddedDocumentServer::start(serverFile, verifyBenchToken);
        if (!s)
            return false;
        server = *s;
        for (auto *slot : {&listenerClient, &writerClient}) {
            EmbeddedDocumentClient::Options options;
            options.cacheFile = dir.filePath(slot == &listenerClient ? QStringLiteral("a.db") : QStringLiteral("b.db"));
            options.tokenProvider = benchToken;
            auto c = EmbeddedDocumentClient::create(server, options);
            if (!c)
                return false;
            *slot = *c;
        }
        listenerDb = std::make_unique<Firestore>(listenerClient);
        writerDb = std::make_unique<Firestore>(writerClient);
        subscription = query().onSnapshot([this](const QuerySnapshot &s) {
            last = s;
            ++snapshots;
        });
        // The first result also builds the server's index for this query shape.
        if (!spinUntil([this] { return snapshots > 0 && !last.metadata().fromCache; }, 60000))
            return false;
        std::printf("graine : %d documents en %.1f s ; première réponse de l'écoute : %d documents\n", kDocuments,
                    seedSeconds, int(last.size()));
        return last.size() == 50;
    }

    Query query() const
    {
        return listenerDb->collection(kCollection)
            .whereEqualTo(QStringLiteral("group"), "g0")
            .orderBy(QStringLiteral("rank"))
            .limit(50);
    }

    bool firstIs(const QString &id, bool pending) const
    {
        return !last.empty() && last.docs().front().id() == id && last.metadata().hasPendingWrites == pending;
    }
};

Env *env()
{
    static Env *instance = [] {
        auto *e = new Env;
        // Closed before the application object goes away.
        qAddPostRoutine([] { delete env(); });
        if (!e->start()) {
            std::fprintf(stderr, "préparation du banc impossible\n");
            std::exit(1);
        }
        return e;
    }();
    return instance;
}

void report(benchmark::State &state, const char *name, const std::vector<double> &ms)
{
    if (ms.empty())
        return;
    const auto at = [&](double q) { return kovra::bench::centile(ms, q); };
    const double max = *std::max_element(ms.begin(), ms.end());
    state.counters["p50_ms"] = at(0.50);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = max;
    std::printf("%s : médiane %.3f ms, 95e centile %.3f ms, max %.3f ms (%zu mesures)\n", name,
                at(0.50), at(0.95), max, ms.size());
}

// Another device writes a document that becomes the query's first result.
void BM_RemoteWriteToListener(benchmark::State &state)
{
    Env *e = env();
    std::vector<double> ms;
    for (auto _ : state) {
        const int rank = --e->nextRank;
        const QString id = QStringLiteral("remote%1").arg(-rank);
        QElapsedTimer t;
        t.start();
        QCoro::Task<void> write = e->writerDb->collection(kCollection).doc(id).set(
            Map{{"group", "g0"}, {"rank", rank}, {"label", "écrit ailleurs"}});
        if (!spinUntil([&] { return e->firstIs(id, false); })) {
            state.SkipWithError("l'écoute n'a pas reçu l'écriture");
            break;
        }
        const double elapsed = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
        spinUntil([&] { return write.isReady(); });
    }
    report(state, "écriture d'un autre appareil -> écoute", ms);
}

// The listening device writes itself: the snapshot with pending writes.
void BM_LocalWriteToOwnListener(benchmark::State &state)
{
    Env *e = env();
    std::vector<double> ms;
    for (auto _ : state) {
        const int rank = --e->nextRank;
        const QString id = QStringLiteral("local%1").arg(-rank);
        QElapsedTimer t;
        t.start();
        QCoro::Task<void> write = e->listenerDb->collection(kCollection).doc(id).set(
            Map{{"group", "g0"}, {"rank", rank}, {"label", "écrit ici"}});
        if (!spinUntil([&] { return e->firstIs(id, true); })) {
            state.SkipWithError("l'écoute n'a pas vu l'écriture locale");
            break;
        }
        const double elapsed = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
        // Let the acknowledgement land outside the measure.
        spinUntil([&] { return write.isReady(); });
    }
    report(state, "écriture locale -> écoute du même appareil", ms);
}

} // namespace

BENCHMARK(BM_RemoteWriteToListener)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalWriteToOwnListener)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

KOVRA_BENCH_MAIN()
