// The inbox and a conversation through ChatController on a local store of
// 100,000 conversations and a conversation of 10,000 messages, with the
// embedded backend signed in: the time until the first visible page is
// there when the inbox opens, when a filter chip is switched on (and off
// again), and when the long conversation is opened. Each case reports its
// median ("median_ms").
// The conversation screen on the same conversation: from building the
// screen (which selects it) to its first painted frame (top bar, banners,
// the thread's newest 80 messages laid out at the bottom, the composer),
// beside the bare SQLite read of the same 80 rows on a connection of its
// own ("raw_ms", ratio "x_raw").
#include "bench_main.h"

#include "data/crm_stage_repository.h"
#include "data/drift_chat_repository.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "platform/backend/auth.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "state/chat_controller.h"
#include "ui/conversation/ecran/conversation_screen.h"
#include "ui/conversation/fil/fil_conversation.h"
#include "ui/conversation/fil/modele_fil.h"
#include "utils/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <sqlite3.h>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kovra;

namespace {

constexpr int kConversations = 100'000;
constexpr int kMessages = 10'000;
constexpr int kChunk = 5'000;
const QString kTenant = QStringLiteral("t1");
const QString kLongue = QStringLiteral("c000000");
const char *const kStatuses[] = {"open", "open", "open", "open", "pending", "pending", "resolved"};

bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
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

// A signed-in agent on the embedded backend and a local store already
// filled, built once for the whole run.
struct Env
{
    QTemporaryDir dir;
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
        store = std::make_unique<db::AppDatabase>(dir.filePath(QStringLiteral("kovra.sqlite")));
        seed();
        auto remote = std::make_shared<FirestoreChatRepository>(kTenant, QStringLiteral("Agent"));
        repository = std::make_shared<DriftChatRepository>(
            kTenant, QStringLiteral("Agent"), *store, [](QString, int) {}, [] {},
            [](QDateTime, int, std::optional<QStringList>) -> QCoro::Task<int> { co_return 0; }, remote);
        std::fprintf(stderr, "[bench] magasin de %d discussions et %d messages prêt en %.1f s\n", kConversations,
                     kMessages, t.elapsed() / 1000.0);
    }

    void seed()
    {
        const qint64 base = 1'700'000'000'000;
        for (int start = 0; start < kConversations; start += kChunk) {
            QList<db::ConversationsCompanion> rows;
            for (int i = start; i < std::min(start + kChunk, kConversations); ++i) {
                auto c = db::ConversationsCompanion::insert(QStringLiteral("c%1").arg(i, 6, 10, QLatin1Char('0')),
                                                            kTenant, base - qint64(i) * 60'000);
                c.contactName = QStringLiteral("Client %1").arg(i);
                c.contactNameLower = QStringLiteral("client %1").arg(i);
                c.phone = QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'));
                c.lastMessagePreview = QStringLiteral("Bonjour, je voudrais un devis");
                c.status = QString::fromLatin1(kStatuses[i % 7]);
                c.hasUnread = i % 5 == 0;
                c.unreadCount = i % 5 == 0 ? 2 : 0;
                rows.append(c);
            }
            QCoro::waitFor(store->conversationDao().upsertBatch(kTenant, rows));
        }
        QList<db::MessagesCompanion> messages;
        for (int i = 0; i < kMessages; ++i) {
            auto m = db::MessagesCompanion::insert(QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')), kTenant, kLongue,
                                                   i % 2 ? QStringLiteral("incoming") : QStringLiteral("outgoing"),
                                                   QStringLiteral("text"), 1'600'000'000'000 + qint64(i) * 1000);
            m.messageText = QStringLiteral("Message numéro %1 de la conversation").arg(i);
            messages.append(m);
        }
        // A few messages in the conversations opened in between.
        for (int c = 1; c <= ChatController::kConversationsEnCache + 1; ++c)
            for (int i = 0; i < 5; ++i)
                messages.append(db::MessagesCompanion::insert(
                    QStringLiteral("n%1").arg(i), kTenant, QStringLiteral("c%1").arg(c, 6, 10, QLatin1Char('0')),
                    QStringLiteral("incoming"), QStringLiteral("text"), 1'600'000'000'000 + i));
        QCoro::waitFor(store->messageDao().upsertBatch(messages));
    }

    std::unique_ptr<ChatController> controller()
    {
        return std::make_unique<ChatController>(repository, nullptr, false, QStringLiteral("agent-1"));
    }
};

Env &env()
{
    static Env *e = new Env;
    return *e;
}

void report(benchmark::State &state, const std::vector<double> &samples)
{
    state.counters["median_ms"] = median(samples);
}

void BM_InboxFirstPage(benchmark::State &state)
{
    Env &e = env();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto controller = e.controller();
        if (!spinUntil([&] { return controller->conversations().size() >= ChatController::kPage; }))
            state.SkipWithError("la liste ne s'est pas affichée");
        samples.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        controller.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, samples);
}
BENCHMARK(BM_InboxFirstPage)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

// Chips: 0 "En attente", 1 "Résolues", 2 "Non lues", 3 back to the whole inbox.
void BM_ChipSwitch(benchmark::State &state)
{
    Env &e = env();
    auto controller = e.controller();
    spinUntil([&] { return controller->conversations().size() >= ChatController::kPage; });
    const int chip = int(state.range(0));
    auto on = [&] {
        switch (chip) {
        case 0: controller->setStatusFilter(QStringLiteral("pending")); break;
        case 1: controller->setStatusFilter(QStringLiteral("resolved")); break;
        case 2: controller->setUnreadOnly(true); break;
        default: controller->clearFilters(); break;
        }
    };
    auto shown = [&] {
        const QList<Conversation> &list = controller->conversations();
        if (list.size() < ChatController::kPage)
            return false;
        switch (chip) {
        case 0: return list.first().status == QStringLiteral("pending") && list.last().status == QStringLiteral("pending");
        case 1: return list.first().status == QStringLiteral("resolved") && list.last().status == QStringLiteral("resolved");
        case 2: return list.first().unreadCount > 0 && list.last().unreadCount > 0;
        default: return !controller->isFiltering();
        }
    };
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        if (chip == 3)
            controller->setStatusFilter(QStringLiteral("pending"));
        else
            controller->clearFilters();
        spinUntil([&] { return controller->conversations().size() >= ChatController::kPage; });
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        on();
        if (!spinUntil(shown))
            state.SkipWithError("la puce n'a rien affiché");
        samples.push_back(t.nsecsElapsed() / 1e6);
    }
    report(state, samples);
}
BENCHMARK(BM_ChipSwitch)->DenseRange(0, 3)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenLongConversation(benchmark::State &state)
{
    Env &e = env();
    auto controller = e.controller();
    spinUntil([&] { return controller->conversations().size() >= ChatController::kPage; });
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        // Another conversation in between, so that the cache of the long one
        // is not what answers (the cache keeps 8).
        for (int i = 1; i <= ChatController::kConversationsEnCache + 1; ++i) {
            controller->select(QStringLiteral("c%1").arg(i, 6, 10, QLatin1Char('0')));
            spinUntil([&] { return controller->messagesLoaded(); });
        }
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        controller->select(kLongue);
        if (!spinUntil([&] { return controller->messagesLoaded() && !controller->messages().isEmpty(); }))
            state.SkipWithError("la conversation ne s'est pas affichée");
        samples.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        if (controller->messages().size() != ChatController::kFenetreInitiale)
            state.SkipWithError("la première page n'a pas la taille attendue");
        state.ResumeTiming();
    }
    report(state, samples);
}
BENCHMARK(BM_OpenLongConversation)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// The newest `limit` rows of the long conversation with nothing but SQLite:
// every column read; median over `repetitions` runs.
double lectureBrute(int limit, int repetitions)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(env().dir.filePath(QStringLiteral("kovra.sqlite")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ? ORDER BY timestamp DESC "
                       "LIMIT ?",
                       -1, &s, nullptr);
    const QByteArray t = kTenant.toUtf8(), c = kLongue.toUtf8();
    std::vector<double> samples;
    qint64 octets = 0;
    for (int k = 0; k < repetitions; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, c.constData(), int(c.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 3, limit);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int col = 0; col < sqlite3_column_count(s); ++col)
                octets += sqlite3_column_bytes(s, col);
        sqlite3_reset(s);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    benchmark::DoNotOptimize(octets);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return median(samples);
}

void BM_OuvrirEcranConversation10000(benchmark::State &state)
{
    Env &e = env();
    auto controller = e.controller();
    spinUntil([&] { return controller->conversations().size() >= ChatController::kPage; });
    QVariantMap droits{{QStringLiteral("role"), QStringLiteral("tenant_admin")}, {QStringLiteral("tenantId"), kTenant}};
    const AppUser admin = AppUser::fromMap(QStringLiteral("agent-1"), droits);
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i <= ChatController::kConversationsEnCache + 1; ++i) {
            controller->select(QStringLiteral("c%1").arg(i, 6, 10, QLatin1Char('0')));
            spinUntil([&] { return controller->messagesLoaded(); });
        }
        OptionsEcranConversation o;
        o.chat = controller.get();
        o.utilisateur = [admin] { return std::optional<AppUser>(admin); };
        o.espace = [] { return std::optional<Tenant>(); };
        Conversation c;
        c.id = kLongue;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        auto ecran = std::make_unique<ConversationScreen>(c, QDateTime::currentDateTime(), o);
        ecran->resize(900, 760);
        ecran->show();
        if (!spinUntil([&] {
                return ecran->fil()->afficheLaListe() &&
                       ecran->fil()->modele()->messages().size() >= ChatController::kFenetreInitiale;
            }))
            state.SkipWithError("le fil ne s'est pas affiché");
        const QPixmap image = ecran->grab();
        samples.push_back(t.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(image.cacheKey());
        state.PauseTiming();
        ecran.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double brut = lectureBrute(ChatController::kFenetreInitiale, 200);
    state.counters["median_ms"] = median(samples);
    state.counters["raw_ms"] = brut;
    state.counters["x_raw"] = median(samples) / brut;
}
BENCHMARK(BM_OuvrirEcranConversation10000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN()
