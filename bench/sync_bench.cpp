// The outbox and the mirror against the embedded backend, on this machine:
// - draining 10,000 queued texts (each one a message document and its
//   conversation's preview, sent one after the other and confirmed by the
//   server), and the local store's share of it: the same drain with a
//   remote repository that answers at once;
// - mirroring 10,000 conversation documents into the local store (the
//   backfill's pages of 300, its 400-ms pause between pages left out), and
//   the local store's share of it: the same 10,000 mapped rows written in
//   pages of 300.
// Each case runs once per iteration on fresh data; the figures are wall-clock
// with the CPU time of every thread, and each drain's beside its raw floor
// (the local share's: the local store's commit alone).
#include "bench_main.h"
#include "raw_baseline.h"

#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/database.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "platform/backend/auth.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/documents/document_store.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/device/embedded_document_client.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/firestore.h"
#include "sync/conversation_backfill.h"
#include "sync/conversation_mapper.h"
#include "sync/outbox_drain.h"
#include "sync/outbox_payloads.h"
#include "utils/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace kovra;

namespace {

constexpr int kTexts = 10'000;
constexpr int kConversations = 10'000;
constexpr int kConversationsForTexts = 200;
const QString kTenant = QStringLiteral("t1");

template <typename T>
T attendre(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}
void attendre(QCoro::Task<void> &&task)
{
    QCoro::waitFor(std::move(task));
}

// A signed-in agent of workspace "t1" on a fresh embedded backend, and a
// fresh local store.
struct Env
{
    QTemporaryDir dir;
    std::unique_ptr<backend::EmbeddedBackend> backend;
    std::unique_ptr<db::AppDatabase> store;

    Env()
    {
        Preferences::useFile(dir.filePath(QStringLiteral("preferences.ini")));
        backend::EmbeddedBackend::Options options;
        options.folder = dir.filePath(QStringLiteral("backend"));
        backend = attendre(backend::EmbeddedBackend::open(options));
        auto uid = backend->authServer().createUser(QStringLiteral("bench@kovra.test"), QStringLiteral("motdepasse1"));
        backend->authServer().setCustomClaims(*uid, QVariantMap{{QStringLiteral("tenantId"), kTenant}});
        attendre(backend->auth().signInWithEmailAndPassword(QStringLiteral("bench@kovra.test"),
                                                             QStringLiteral("motdepasse1")));
        backend::BackendServices::install(backend->services());
        store = std::make_unique<db::AppDatabase>(dir.filePath(QStringLiteral("kovra.sqlite")));
    }
    ~Env()
    {
        attendre(store->close());
        store.reset();
        backend::BackendServices::clear();
        backend.reset();
        Preferences::useFile({});
    }

    // Queued in one transaction: the set-up stays short, so a profiler told
    // to skip it sees the drain alone.
    void queueTexts() { queueTextsInto(*store); }
    static void queueTextsInto(db::AppDatabase &into)
    {
        QList<db::OutboxCompanion> rows;
        for (int i = 0; i < kTexts; ++i) {
            const QString conversation = QStringLiteral("2438100%1").arg(i % kConversationsForTexts, 5, 10,
                                                                           QLatin1Char('0'));
            const QString messageId = QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0'));
            rows.append(sync::outbox::nouvelleOperation(
                kTenant, QString(db::outbox::kSendText),
                sync::outbox::sendTextPayload(QStringLiteral("Bonjour, message %1").arg(i), 1'700'000'000'000 + i),
                1'700'000'000'000 + i, conversation, messageId));
        }
        attendre(into.db().transaction(QStringList{QStringLiteral("outbox"), QStringLiteral("outbox_stock")},
                                       [rows](db::Connection &c) {
                                           for (const db::OutboxCompanion &row : rows)
                                               db::OutboxDao::enqueueIn(c, row);
                                       }));
    }
    int outboxRows()
    {
        return attendre(store->db().customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM outbox"), {}))
            .first()
            .value(QStringLiteral("n"))
            .toInt();
    }
};

// Answers every send at once: what is left is the drain's own work on the
// local store.
class InstantRemote : public FirestoreChatRepository
{
public:
    using FirestoreChatRepository::FirestoreChatRepository;
    QCoro::Task<void> sendTextAs(QString, QString, QDateTime, QString, std::optional<bool>, std::optional<QString>,
                                 std::optional<QString>) override
    {
        co_return;
    }
};

// The raw floor of one sent text, on one thread and without the layers: the
// three commits the path makes, each in a file of the real one's settings,
// shape and size, its log copied by a helper thread as the real one's is:
// the server's (message inserted, conversation rewritten), the device
// cache's (the same two rows, one copy), and the local store's (the row sent
// before deleted with its stock lines, this one claimed, in the outbox of the
// same 10,000 queued rows and its indexes, at the drain's synchronous level).
// Fields weigh what the server stored.
struct Plancher
{
    double seconds = 0;
    double cpu = 0;
};

// `localSeul`: the local store's commit alone, the floor of the drain's
// local share.
Plancher rawDrain(const QString &folder, bool localSeul = false)
{
    const QString serverFile = folder + QStringLiteral("/backend/server/documents.sqlite");
    const QByteArray message(bench::tailleMoyenne(serverFile, "%/messages", 300), 'm');
    const QByteArray resume(bench::tailleMoyenne(serverFile, "tenants/t1/conversations", 200), 'r');
    {
        db::AppDatabase queued(folder + QStringLiteral("/brut-local.sqlite"));
        Env::queueTextsInto(queued);
        attendre(queued.close());
    }
    bench::FichierBrut serveur(folder + QStringLiteral("/brut-serveur.sqlite"), backend::DocumentStore::kFileSettings);
    bench::FichierBrut cache(folder + QStringLiteral("/brut-cache.sqlite"),
                             backend::EmbeddedDocumentClient::kCacheSettings);
    bench::FichierBrut local(folder + QStringLiteral("/brut-local.sqlite"),
                             "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    QList<QByteArray> ids;
    {
        sqlite3_stmt *s = local.prepare("SELECT local_id FROM outbox ORDER BY rowid");
        while (sqlite3_step(s) == SQLITE_ROW)
            ids.append(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0)));
        sqlite3_reset(s);
    }
    struct Ecritures
    {
        sqlite3_stmt *begin, *commit, *put;
    };
    const auto preparer = [](bench::FichierBrut &f) {
        f.exec(bench::kTableDocuments);
        return Ecritures{f.prepare("BEGIN IMMEDIATE"), f.prepare("COMMIT"), f.prepare(bench::kEcrireDocument)};
    };
    const Ecritures docsServeur = preparer(serveur);
    const Ecritures docsCache = preparer(cache);
    sqlite3_stmt *begin = local.prepare("BEGIN IMMEDIATE");
    sqlite3_stmt *commit = local.prepare("COMMIT");
    sqlite3_stmt *oublier = local.prepare("DELETE FROM outbox WHERE tenant_id = ?1 AND local_id = ?2");
    sqlite3_stmt *lignes = local.prepare("DELETE FROM outbox_stock WHERE tenant_id = ?1 AND local_id = ?2");
    sqlite3_stmt *reclamer = local.prepare("UPDATE outbox SET status = 'in_flight', updated_at = ?3 "
                                           "WHERE tenant_id = ?1 AND local_id = ?2");
    const QByteArray tenant = kTenant.toUtf8();
    const auto ecrire = [](sqlite3_stmt *st, const QByteArray &collection, const QByteArray &id,
                           const QByteArray &fields, int i) {
        sqlite3_bind_text(st, 1, collection.constData(), int(collection.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, fields.constData(), int(fields.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, 1'700'000'000'000'000 + i);
        sqlite3_bind_int64(st, 5, 1'700'000'000'000'000 + i);
        bench::FichierBrut::run(st);
    };
    const auto ligne = [&tenant](sqlite3_stmt *st, const QByteArray &id, int i) {
        sqlite3_bind_text(st, 1, tenant.constData(), int(tenant.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, id.constData(), int(id.size()), SQLITE_STATIC);
        if (sqlite3_bind_parameter_count(st) >= 3)
            sqlite3_bind_int64(st, 3, 1'700'000'000'000 + i);
        bench::FichierBrut::run(st);
    };
    QElapsedTimer t;
    t.start();
    const double cpuBefore = bench::cpuSeconds();
    for (int i = 0; i < int(ids.size()); ++i) {
        const QByteArray conversation = "c" + QByteArray::number(i % kConversationsForTexts);
        const QByteArray id = "m" + QByteArray::number(i);
        bench::FichierBrut::run(begin);
        if (i > 0) {
            ligne(oublier, ids.at(i - 1), i);
            ligne(lignes, ids.at(i - 1), i);
        }
        ligne(reclamer, ids.at(i), i);
        bench::FichierBrut::run(commit);
        if (localSeul)
            continue;
        for (const Ecritures *f : {&docsServeur, &docsCache}) {
            bench::FichierBrut::run(f->begin);
            ecrire(f->put, "tenants/t1/conversations/" + conversation + "/messages", id, message, i);
            ecrire(f->put, "tenants/t1/conversations", conversation, resume, i);
            bench::FichierBrut::run(f->commit);
        }
    }
    return Plancher{t.elapsed() / 1000.0, bench::cpuSeconds() - cpuBefore};
}

QCoro::Task<void> rienAvant()
{
    co_return;
}

void drainAll(benchmark::State &state, bool instant)
{
    for (auto _ : state) {
        state.PauseTiming();
        Env env;
        env.queueTexts();
        std::shared_ptr<FirestoreChatRepository> remote =
            instant ? std::make_shared<InstantRemote>(kTenant, QStringLiteral("Agent"))
                    : std::make_shared<FirestoreChatRepository>(kTenant, QStringLiteral("Agent"));
        auto drain = OutboxDrain::create(*env.store, kTenant, remote, rienAvant);
        state.ResumeTiming();
        std::fputs("[bench] début du vidage\n", stderr);
        QElapsedTimer t;
        t.start();
        const double cpuBefore = bench::cpuSeconds();
        const QMap<QString, double> filsAvant = bench::cpuParFil();
        attendre(drain->drain());
        const double seconds = t.elapsed() / 1000.0;
        const double cpu = bench::cpuSeconds() - cpuBefore;
        const QByteArray parFil = bench::cpuParFilEntre(filsAvant, bench::cpuParFil());
        state.PauseTiming();
        std::fputs("[bench] fin du vidage\n", stderr);
        const int left = env.outboxRows();
        std::fprintf(stderr, "[bench] vidage de %d textes%s : %.2f s (%.3f ms l'un ; CPU de tous les fils : %.2f s), "
                             "%d restant(s)\n",
                     kTexts, instant ? " (magasin local seul)" : "", seconds, seconds * 1000.0 / kTexts, cpu, left);
        std::fprintf(stderr, "[bench]   CPU par fil : %s\n", parFil.constData());
        state.counters["cpu_s"] = cpu;
        const Plancher raw = rawDrain(env.dir.path(), instant);
        std::fprintf(stderr,
                     "[bench] plancher brut (%s, un seul fil, mêmes réglages, tailles et copie du journal) : "
                     "%.2f s (CPU de tous les fils : %.2f s) ; rapport %.1f (CPU %.1f)\n",
                     instant ? "le commit du magasin local de chaque texte" : "les trois commits de chaque texte",
                     raw.seconds, raw.cpu, seconds / raw.seconds, cpu / raw.cpu);
        state.counters["ratio"] = seconds / raw.seconds;
        state.counters["cpu_ratio"] = cpu / raw.cpu;
        if (left != 0)
            state.SkipWithError("la file n'a pas été vidée");
        drain->dispose();
        state.ResumeTiming();
    }
}

void BM_DrainTexts(benchmark::State &state) { drainAll(state, false); }
void BM_DrainTextsLocalShare(benchmark::State &state) { drainAll(state, true); }

BENCHMARK(BM_DrainTexts)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrainTextsLocalShare)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

backend::Map conversationDocument(int i)
{
    backend::Map m;
    m[QStringLiteral("contactName")] = backend::Value(QStringLiteral("Client %1").arg(i));
    m[QStringLiteral("phone")] = backend::Value(QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0')));
    m[QStringLiteral("lastMessagePreview")] = backend::Value(QStringLiteral("Bonjour, je voudrais un devis"));
    m[QStringLiteral("lastMessageTime")] = backend::Value(backend::Timestamp::fromMillis(1'700'000'000'000 + i * 1000));
    m[QStringLiteral("unreadCount")] = backend::Value(i % 3);
    m[QStringLiteral("status")] = backend::Value(QStringLiteral("open"));
    m[QStringLiteral("visibleTo")] = backend::Value(backend::Array{backend::Value(QStringLiteral("agent-1"))});
    return m;
}

void seedConversations(Env &env)
{
    QList<backend::WriteOp> ops;
    for (int i = 0; i < kConversations; ++i) {
        ops.append(backend::WriteOp::set(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/conversations/c%1").arg(i)).take(),
            conversationDocument(i)));
        if (ops.size() == 500) {
            attendre(env.backend->documentServer().adminCommit(ops));
            ops.clear();
        }
    }
    if (!ops.isEmpty())
        attendre(env.backend->documentServer().adminCommit(ops));
}

void BM_MirrorConversations(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Env env;
        seedConversations(env);
        BackfillTimings timings;
        timings.betweenPagesMs = 0;
        ConversationBackfill backfill(*env.store, kTenant, timings);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const bool complete = attendre(backfill.runFull());
        const double seconds = t.elapsed() / 1000.0;
        state.PauseTiming();
        const int local = attendre(env.store->conversationDao().count(kTenant));
        std::fprintf(stderr, "[bench] miroir de %d discussions : %.2f s, %d en base locale\n", kConversations,
                     seconds, local);
        if (!complete || local != kConversations)
            state.SkipWithError("le miroir est incomplet");
        state.ResumeTiming();
    }
}

void BM_MirrorConversationsLocalShare(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Env env;
        QList<QList<db::ConversationsCompanion>> pages;
        QList<db::VisibilityMap> tokens;
        for (int i = 0; i < kConversations; ++i) {
            if (i % ConversationBackfill::kPage == 0) {
                pages.append(QList<db::ConversationsCompanion>());
                tokens.append(db::VisibilityMap());
            }
            const backend::Map data = conversationDocument(i);
            const QString id = QStringLiteral("c%1").arg(i);
            pages.last().append(conversationCompanionFromData(kTenant, id, data));
            tokens.last().append(qMakePair(id, visibilityTokensFromData(data)));
        }
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (qsizetype p = 0; p < pages.size(); ++p)
            attendre(env.store->conversationDao().upsertBatch(kTenant, pages[p], tokens[p]));
        const double seconds = t.elapsed() / 1000.0;
        state.PauseTiming();
        std::fprintf(stderr, "[bench] écriture locale de %d discussions par pages de %d : %.2f s\n", kConversations,
                     ConversationBackfill::kPage, seconds);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_MirrorConversations)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorConversationsLocalShare)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN()
