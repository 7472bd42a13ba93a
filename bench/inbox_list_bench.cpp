// The conversation list (InboxPanel) over a local store of 100,000
// conversations, the embedded backend signed in:
// - first frame: the chat state and the panel built, the 50 newest
//   conversations read from the store (worker thread), the rows laid out and
//   the panel painted whole;
// - search: one more character typed in the search field until the list is
//   refreshed with the full-text results of the store and painted (the
//   controller's quiet time set to 0, so the figure is the work, not the
//   wait);
// - bulk action: a status set on 400 selected conversations, as the bulk
//   bar does it (local rows, then one batch of 400 merges committed by the
//   embedded server).
// Beside each, the raw baseline doing the same work with nothing but the
// storage: the bare SQLite read of the same rows on its own connection; the
// bare full-text query; the bare SQLite update of the 400 rows plus the
// server's commit of the 400 merges (adminCommit), and the ratio ("x_raw").
// Times are wall-clock medians ("median_ms") since the store and the server
// work on their own threads; building the store is a one-off cost, printed
// apart.
#include "bench_main.h"

#include "data/collaboration_repository.h"
#include "data/drift_chat_repository.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "platform/backend/auth.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "state/chat_controller.h"
#include "sync/sync_coordinator.h"
#include "ui/common/contexte_session.h"
#include "ui/common/kovra_search_field.h"
#include "ui/inbox/conversation_tile.h"
#include "ui/inbox/inbox_panel.h"
#include "utils/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace kovra;

namespace {

constexpr int kConversations = 100'000;
constexpr int kChunk = 5'000;
constexpr int kGroupe = 400;
const QString kTenant = QStringLiteral("t1");
const char *const kStatuses[] = {"open", "open", "open", "open", "pending", "pending", "resolved"};
const char *const kPrenoms[] = {"Awa", "Jean", "Éloïse", "Marc", "Grâce", "Patrick", "Nadia", "Désiré"};

bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double depuis(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

QString idDe(int i)
{
    return QStringLiteral("c%1").arg(i, 6, 10, QLatin1Char('0'));
}

struct Env
{
    QTemporaryDir dir;
    QString chemin;
    std::unique_ptr<backend::EmbeddedBackend> backend;
    std::unique_ptr<db::AppDatabase> store;
    std::shared_ptr<DriftChatRepository> repository;

    Env()
    {
        QElapsedTimer t;
        t.start();
        Preferences::useFile(dir.filePath(QStringLiteral("preferences.ini")));
        backend::EmbeddedBackend::Options options;
        options.folder = dir.filePath(QStringLiteral("backend"));
        backend = QCoro::waitFor(backend::EmbeddedBackend::open(options));
        auto uid = backend->authServer().createUser(QStringLiteral("bench@kovra.test"), QStringLiteral("motdepasse1"));
        backend->authServer().setCustomClaims(*uid, QVariantMap{{QStringLiteral("tenantId"), kTenant}});
        QCoro::waitFor(backend->auth().signInWithEmailAndPassword(QStringLiteral("bench@kovra.test"),
                                                                   QStringLiteral("motdepasse1")));
        backend::BackendServices::install(backend->services());
        chemin = dir.filePath(QStringLiteral("kovra.sqlite"));
        store = std::make_unique<db::AppDatabase>(chemin);
        SyncCoordinator::instance().useDatabase(store.get());
        const qint64 base = 1'700'000'000'000;
        for (int start = 0; start < kConversations; start += kChunk) {
            QList<db::ConversationsCompanion> rows;
            for (int i = start; i < std::min(start + kChunk, kConversations); ++i) {
                auto c = db::ConversationsCompanion::insert(idDe(i), kTenant, base - qint64(i) * 60'000);
                const QString nom = QStringLiteral("%1 Client %2").arg(QString::fromUtf8(kPrenoms[i % 8])).arg(i);
                c.contactName = nom;
                c.contactNameLower = nom.toLower();
                c.phone = QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'));
                c.lastMessagePreview = QStringLiteral("Bonjour, je voudrais un devis");
                c.status = QString::fromLatin1(kStatuses[i % 7]);
                c.hasUnread = i % 5 == 0;
                c.unreadCount = i % 5 == 0 ? 2 : 0;
                if (i % 3 == 0)
                    c.stage = QStringLiteral("Prospect");
                if (i % 4 == 0)
                    c.city = QStringLiteral("Gombe");
                rows.append(c);
            }
            QCoro::waitFor(store->conversationDao().upsertBatch(kTenant, rows));
        }
        auto remote = std::make_shared<FirestoreChatRepository>(kTenant, QStringLiteral("Agent"));
        repository = std::make_shared<DriftChatRepository>(
            kTenant, QStringLiteral("Agent"), *store, [](QString, int) {}, [] {},
            [](QDateTime, int, std::optional<QStringList>) -> QCoro::Task<int> { co_return 0; }, remote);
        std::fprintf(stderr, "[bench] magasin de %d discussions prêt en %.1f s (coût unique, hors mesures)\n",
                     kConversations, t.elapsed() / 1000.0);
    }

    std::unique_ptr<ChatController> controller(int rechercheMs = 260)
    {
        ChatTimings t;
        t.rechercheMs = rechercheMs;
        return std::make_unique<ChatController>(repository, nullptr, false, QStringLiteral("agent-1"), t);
    }
};

Env &env()
{
    static Env *e = new Env;
    return *e;
}

// Reads every column of the rows on a connection of its own, `repetitions`
// times; the median in milliseconds.
double lectureBrute(const char *sql, const std::function<void(sqlite3_stmt *)> &lier, int repetitions)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(env().chemin.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::vector<double> samples;
    qint64 octets = 0;
    for (int k = 0; k < repetitions; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        lier(s);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int col = 0; col < sqlite3_column_count(s); ++col)
                octets += sqlite3_column_bytes(s, col);
        sqlite3_reset(s);
        samples.push_back(depuis(t0));
    }
    benchmark::DoNotOptimize(octets);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return median(samples);
}

void BM_InboxFirstFrame(benchmark::State &state)
{
    Env &e = env();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto controller = e.controller();
        ContexteSession::instance().setChat(controller.get());
        InboxPanel::Options o;
        auto *panel = new InboxPanel(o);
        panel->resize(420, 800);
        panel->show();
        if (!spinUntil([&] { return panel->model()->conversations().size() >= ChatController::kPage; }))
            state.SkipWithError("la liste ne s'est pas affichée");
        const QPixmap image = panel->grab();
        benchmark::DoNotOptimize(image.cacheKey());
        samples.push_back(depuis(t0));
        state.PauseTiming();
        delete panel;
        ContexteSession::instance().setChat(nullptr);
        controller.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const QByteArray t = kTenant.toUtf8();
    const double brut = lectureBrute(
        "SELECT * FROM conversations WHERE tenant_id = ? AND blocked = 0 ORDER BY last_message_time DESC LIMIT 50",
        [&t](sqlite3_stmt *s) { sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_STATIC); }, 50);
    state.counters["median_ms"] = median(samples);
    state.counters["raw_ms"] = brut;
    state.counters["x_raw"] = brut > 0 ? median(samples) / brut : 0;
}
BENCHMARK(BM_InboxFirstFrame)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SearchTypingToRefreshedList(benchmark::State &state)
{
    Env &e = env();
    auto controller = e.controller(0);
    ContexteSession::instance().setChat(controller.get());
    InboxPanel panel;
    panel.resize(420, 800);
    panel.show();
    spinUntil([&] { return panel.model()->conversations().size() >= ChatController::kPage; });
    // Names typed one character at a time; each keystroke is one sample.
    const QStringList saisies{QStringLiteral("eloise client 4"), QStringLiteral("grace 77"), QStringLiteral("jean client 91")};
    std::vector<double> samples;
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString &mot = saisies.at(index % saisies.size());
        const int n = 2 + (index / saisies.size()) % (int(mot.size()) - 1);
        ++index;
        panel.recherche()->setTexte(QString());
        spinUntil([&] { return !controller->searching(); });
        panel.recherche()->setTexte(mot.left(n - 1));
        spinUntil([&] { return !controller->searching(); });
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        panel.recherche()->setTexte(mot.left(n));
        if (!spinUntil([&] { return !controller->searching(); }))
            state.SkipWithError("la recherche n'a pas abouti");
        panel.vue()->viewport()->repaint();
        samples.push_back(depuis(t0));
    }
    const QByteArray t = kTenant.toUtf8();
    const QByteArray match = db::ftsMatchOf(QStringLiteral("grace 77")).toUtf8();
    const double brut = lectureBrute(
        "SELECT c.* FROM (SELECT DISTINCT conversation_id AS cid FROM conversations_fts WHERE conversations_fts "
        "MATCH ?1 AND tenant_id = ?2) AS m CROSS JOIN conversations AS c ON c.tenant_id = ?2 AND c.id = m.cid "
        "ORDER BY c.last_message_time DESC LIMIT 30",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_text(s, 1, match.constData(), int(match.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, t.constData(), int(t.size()), SQLITE_STATIC);
        },
        50);
    state.counters["median_ms"] = median(samples);
    state.counters["raw_ms"] = brut;
    state.counters["x_raw"] = brut > 0 ? median(samples) / brut : 0;
    ContexteSession::instance().setChat(nullptr);
}
BENCHMARK(BM_SearchTypingToRefreshedList)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same work with nothing but the storage: the 400 local rows updated in
// one transaction on a connection of their own, then the 400 merges
// committed by the server.
double groupeBrut(const QStringList &ids, const QString &statut)
{
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(env().chemin.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE conversations SET status = ?, local_dirty = 1 WHERE tenant_id = ? AND id = ?", -1,
                       &s, nullptr);
    const QByteArray st = statut.toUtf8(), t = kTenant.toUtf8();
    for (const QString &id : ids) {
        const QByteArray i = id.toUtf8();
        sqlite3_bind_text(s, 1, st.constData(), int(st.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, i.constData(), int(i.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QList<backend::WriteOp> ops;
    for (const QString &id : ids)
        ops.append(backend::WriteOp::merge(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/conversations/") + id).take(),
            {{QStringLiteral("status"), backend::Value(statut)}}));
    QCoro::waitFor(env().backend->documentServer().adminCommit(ops));
    return depuis(t0);
}

void BM_BulkStatus400(benchmark::State &state)
{
    env();
    QStringList ids;
    for (int i = 0; i < kGroupe; ++i)
        ids.append(idDe(1000 + i * 7));
    std::vector<double> samples;
    std::vector<double> bruts;
    int tour = 0;
    for (auto _ : state) {
        const QString statut = tour++ % 2 ? QStringLiteral("open") : QStringLiteral("resolved");
        const auto t0 = std::chrono::steady_clock::now();
        CollaborationRepository depot(kTenant);
        QCoro::waitFor(depot.bulkStatus(ids, statut));
        samples.push_back(depuis(t0));
        state.PauseTiming();
        bruts.push_back(groupeBrut(ids, statut == QLatin1String("open") ? QStringLiteral("pending") : statut));
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(samples);
    state.counters["raw_ms"] = median(bruts);
    state.counters["x_raw"] = median(bruts) > 0 ? median(samples) / median(bruts) : 0;
}
BENCHMARK(BM_BulkStatus400)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN()
