// The outbox and the mirror against the embedded backend, on this machine:
// - draining 10,000 queued texts (each one a message document and its
//   conversation's preview, sent one after the other and confirmed by the
//   server), and the local store's share of it: the same drain with a
//   remote repository that answers at once;
// - mirroring 10,000 conversation documents into the local store (the
//   backfill's pages of 300, its 400-ms pause between pages left out), and
//   the local store's share of it: the same 10,000 mapped rows written in
//   pages of 300.
// Each case runs once per iteration on fresh data; the figures are wall-clock.
#include "bench_main.h"

#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/database.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "platform/backend/auth.h"
#include "platform/backend/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/embedded_document_server.h"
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
#include <sqlite3.h>
#include <sys/resource.h>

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
    void queueTexts()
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
        attendre(store->db().transaction(QStringList{QStringLiteral("outbox"), QStringLiteral("outbox_stock")},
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

// CPU time of every thread of the process so far, in seconds: the drain's
// stages run one after the other on several threads, so its wall time is
// their sum plus the hand-overs between them.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The raw floor of one sent text, on one thread and without the layers: the
// three commits the path makes, each in its own file with the settings of
// the real ones (WAL, synchronous=NORMAL): the server's (message inserted,
// conversation rewritten), the device cache's (the same two rows), and the
// local store's (queued row deleted, message marked sent). Seconds of wall
// time for `kTexts` texts.
double rawDrainSeconds(const QString &folder)
{
    struct Fichier
    {
        sqlite3 *db = nullptr;
        sqlite3_stmt *a = nullptr;
        sqlite3_stmt *b = nullptr;
    };
    const auto ouvrir = [&folder](const char *nom, const char *schema, const char *a, const char *b) {
        Fichier f;
        sqlite3_open((folder + QLatin1Char('/') + QLatin1String(nom)).toUtf8().constData(), &f.db);
        sqlite3_exec(f.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(f.db, schema, nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(f.db, a, -1, SQLITE_PREPARE_PERSISTENT, &f.a, nullptr);
        sqlite3_prepare_v3(f.db, b, -1, SQLITE_PREPARE_PERSISTENT, &f.b, nullptr);
        return f;
    };
    const char *documents = "CREATE TABLE d(path TEXT PRIMARY KEY, fields BLOB NOT NULL, t INTEGER NOT NULL) "
                            "WITHOUT ROWID";
    const char *put = "INSERT OR REPLACE INTO d VALUES (?, ?, ?)";
    Fichier serveur = ouvrir("brut-serveur.sqlite", documents, put, put);
    Fichier cache = ouvrir("brut-cache.sqlite", documents, put, put);
    Fichier local = ouvrir("brut-local.sqlite",
                           "CREATE TABLE outbox(id TEXT PRIMARY KEY, payload TEXT NOT NULL);"
                           "CREATE TABLE messages(id TEXT PRIMARY KEY, status TEXT NOT NULL, body TEXT NOT NULL);",
                           "DELETE FROM outbox WHERE id = ?", "UPDATE messages SET status = 'sent' WHERE id = ?");
    {
        sqlite3_exec(local.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *o = nullptr;
        sqlite3_stmt *m = nullptr;
        sqlite3_prepare_v2(local.db, "INSERT INTO outbox VALUES (?, 'Bonjour, message')", -1, &o, nullptr);
        sqlite3_prepare_v2(local.db, "INSERT INTO messages VALUES (?, 'pending', 'Bonjour, message')", -1, &m,
                           nullptr);
        for (int i = 0; i < kTexts; ++i) {
            const QByteArray id = "m" + QByteArray::number(i);
            for (sqlite3_stmt *st : {o, m}) {
                sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(o);
        sqlite3_finalize(m);
        sqlite3_exec(local.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const QByteArray message(300, 'm');
    const QByteArray resume(200, 'r');
    const auto ecrire = [](sqlite3_stmt *st, const QByteArray &path, const QByteArray &fields, int i) {
        sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, fields.constData(), int(fields.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kTexts; ++i) {
        const QByteArray conversation = "tenants/t1/conversations/c" + QByteArray::number(i % kConversationsForTexts);
        const QByteArray id = "m" + QByteArray::number(i);
        for (const Fichier *f : {&serveur, &cache}) {
            sqlite3_exec(f->db, "BEGIN", nullptr, nullptr, nullptr);
            ecrire(f->a, conversation + "/messages/" + id, message, i);
            ecrire(f->b, conversation, resume, i);
            sqlite3_exec(f->db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_exec(local.db, "BEGIN", nullptr, nullptr, nullptr);
        for (sqlite3_stmt *st : {local.a, local.b}) {
            sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(local.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double seconds = t.elapsed() / 1000.0;
    for (Fichier *f : {&serveur, &cache, &local}) {
        sqlite3_finalize(f->a);
        sqlite3_finalize(f->b);
        sqlite3_close(f->db);
    }
    return seconds;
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
        QElapsedTimer t;
        t.start();
        const double cpuBefore = cpuSeconds();
        attendre(drain->drain());
        const double seconds = t.elapsed() / 1000.0;
        const double cpu = cpuSeconds() - cpuBefore;
        state.PauseTiming();
        const int left = env.outboxRows();
        std::fprintf(stderr, "[bench] vidage de %d textes%s : %.2f s (CPU de tous les fils : %.2f s), %d restant(s)\n",
                     kTexts, instant ? " (magasin local seul)" : "", seconds, cpu, left);
        if (!instant) {
            const double raw = rawDrainSeconds(env.dir.path());
            std::fprintf(stderr,
                         "[bench] plancher brut (les trois commits de chaque texte, un seul fil) : %.2f s ; "
                         "rapport %.1f\n",
                         raw, seconds / raw);
            state.counters["ratio"] = seconds / raw;
        }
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
