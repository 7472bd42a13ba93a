// The contact directories over a local store of 100,000 customers, the
// embedded backend signed in:
// - contacts tab, first page: the screen built on the chat state, the 50
//   first contacts by name read from the store (worker thread), the cards
//   laid out and the screen painted whole;
// - contacts tab, keystroke: one more character typed until the list shows
//   the loaded contacts that match and then the store's full-text answer
//   (300 at most), painted (the search pause set to 0, so the figure is the
//   work, not the wait);
// - clients directory, first page: the screen built, "listDirectoryContacts"
//   called over the loopback HTTP functions host (answered by a handler of
//   this program with 50 prepared records: the embedded host does not serve
//   the function, whose selection is the server's), the list painted;
// - clients directory, keystroke: one more character typed until the list
//   shows the device's full-text answer (80 at most) and is painted.
// Beside each, the raw baseline: the bare SQLite read of the same rows on a
// connection of its own (the page by name, the full-text query of the same
// size), and the ratio ("x_raw"). Times are wall-clock medians ("median_ms")
// since the store works on its own thread; building the store is a one-off
// cost, printed apart.
#include "bench_main.h"

#include "data/drift_chat_repository.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "platform/backend/auth.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/functions_host.h"
#include "state/chat_controller.h"
#include "sync/sync_coordinator.h"
#include "ui/common/contexte_session.h"
#include "ui/common/kovra_search_field.h"
#include "ui/contacts/clients_directory_screen.h"
#include "ui/contacts/contacts_screen.h"
#include "ui/contacts/liste_contacts.h"
#include "utils/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace kovra;

namespace {

constexpr int kClients = 100'000;
constexpr int kChunk = 5'000;
const QString kTenant = QStringLiteral("t1");
const char *const kPrenoms[] = {"Awa", "Jean", "Éloïse", "Marc", "Grâce", "Patrick", "Nadia", "Désiré"};
const char *const kEntreprises[] = {"Boulangerie du Fleuve", "Garage Étoile", "Pharmacie Lumière", "Quincaillerie Matete"};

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

QString nomDe(int i)
{
    return QStringLiteral("%1 Client %2").arg(QString::fromUtf8(kPrenoms[i % 8])).arg(i);
}

struct Env
{
    QTemporaryDir dir;
    QString chemin;
    std::unique_ptr<backend::EmbeddedBackend> backend;
    std::unique_ptr<db::AppDatabase> store;
    std::shared_ptr<DriftChatRepository> repository;
    QJsonArray pageAnnuaire;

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
        for (int start = 0; start < kClients; start += kChunk) {
            QList<db::ConversationsCompanion> rows;
            for (int i = start; i < std::min(start + kChunk, kClients); ++i) {
                auto c = db::ConversationsCompanion::insert(QStringLiteral("c%1").arg(i, 6, 10, QLatin1Char('0')),
                                                            kTenant, base - qint64(i) * 60'000);
                c.contactName = nomDe(i);
                c.contactNameLower = nomDe(i).toLower();
                c.phone = QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'));
                c.lastMessagePreview = QStringLiteral("Bonjour, je voudrais un devis");
                if (i % 3 == 0)
                    c.stage = QStringLiteral("Prospect");
                if (i % 2 == 0)
                    c.voravodaJson = QStringLiteral("{\"entreprise\":\"%1\",\"secteur\":\"Commerce\"}")
                                         .arg(QString::fromUtf8(kEntreprises[i % 4]));
                rows.append(c);
            }
            QCoro::waitFor(store->conversationDao().upsertBatch(kTenant, rows));
        }
        auto remote = std::make_shared<FirestoreChatRepository>(kTenant, QStringLiteral("Agent"));
        repository = std::make_shared<DriftChatRepository>(
            kTenant, QStringLiteral("Agent"), *store, [](QString, int) {}, [] {},
            [](QDateTime, int, std::optional<QStringList>) -> QCoro::Task<int> { co_return 0; }, remote);
        for (int i = 0; i < ClientsDirectoryScreen::kPage; ++i)
            pageAnnuaire.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)},
                                            {"contactName", nomDe(i)},
                                            {"contactNameLower", nomDe(i).toLower()},
                                            {"phone", QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'))},
                                            {"entreprise", QString::fromUtf8(kEntreprises[i % 4])}});
        const QJsonArray page = pageAnnuaire;
        backend->functions().registerFunction(
            QStringLiteral("listDirectoryContacts"),
            [page](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                co_return QJsonObject{{"contacts", page}, {"scoped", false}};
            });
        std::fprintf(stderr, "[bench] magasin de %d clients prêt en %.1f s (coût unique, hors mesures)\n", kClients,
                     t.elapsed() / 1000.0);
    }

    std::unique_ptr<ChatController> controller()
    {
        return std::make_unique<ChatController>(repository, nullptr, false, QStringLiteral("agent-1"), ChatTimings{});
    }
};

Env &env()
{
    static Env *e = new Env;
    return *e;
}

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

double pageBrute()
{
    const QByteArray t = kTenant.toUtf8();
    return lectureBrute("SELECT * FROM conversations WHERE tenant_id = ? ORDER BY contact_name_lower ASC LIMIT 50",
                        [&t](sqlite3_stmt *s) { sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_STATIC); },
                        50);
}

double rechercheBrute(const QString &texte, int limite)
{
    const QByteArray t = kTenant.toUtf8();
    const QByteArray match = db::ftsMatchOf(texte).toUtf8();
    return lectureBrute(
        "SELECT c.* FROM (SELECT DISTINCT conversation_id AS cid FROM conversations_fts WHERE conversations_fts "
        "MATCH ?1 AND tenant_id = ?2) AS m CROSS JOIN conversations AS c ON c.tenant_id = ?2 AND c.id = m.cid "
        "ORDER BY c.last_message_time DESC LIMIT ?3",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_text(s, 1, match.constData(), int(match.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, t.constData(), int(t.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 3, limite);
        },
        30);
}

void compter(benchmark::State &state, const std::vector<double> &samples, double brut)
{
    state.counters["median_ms"] = median(samples);
    state.counters["raw_ms"] = brut;
    state.counters["x_raw"] = brut > 0 ? median(samples) / brut : 0;
}

// Names typed one character at a time; each keystroke is one sample (from
// the second character on, as the screens search from 2).
const QStringList kSaisies{QStringLiteral("eloise client 4"), QStringLiteral("grace 77"),
                           QStringLiteral("garage etoile"), QStringLiteral("jean client 91")};

template <typename Ecran, typename Pret>
std::vector<double> frappes(benchmark::State &state, Ecran &ecran, QWidget *vue, const Pret &pret)
{
    std::vector<double> samples;
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString &mot = kSaisies.at(index % kSaisies.size());
        const int n = 2 + (index / kSaisies.size()) % (int(mot.size()) - 1);
        ++index;
        ecran.recherche()->setTexte(QString());
        ecran.recherche()->setTexte(mot.left(n - 1));
        spinUntil(pret);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        ecran.recherche()->setTexte(mot.left(n));
        if (!spinUntil(pret))
            state.SkipWithError("la recherche n'a pas abouti");
        vue->repaint();
        samples.push_back(depuis(t0));
    }
    return samples;
}

void BM_ContactsTabFirstPage(benchmark::State &state)
{
    Env &e = env();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto controller = e.controller();
        auto *ecran = new ContactsScreen({}, ContactsTimings{}, controller.get());
        ecran->resize(420, 800);
        ecran->show();
        if (!spinUntil([&] { return ecran->charges().size() >= 50; }))
            state.SkipWithError("la première page ne s'est pas affichée");
        const QPixmap image = ecran->grab();
        benchmark::DoNotOptimize(image.cacheKey());
        samples.push_back(depuis(t0));
        state.PauseTiming();
        delete ecran;
        controller.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    compter(state, samples, pageBrute());
}
BENCHMARK(BM_ContactsTabFirstPage)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ContactsTabKeystroke(benchmark::State &state)
{
    Env &e = env();
    auto controller = e.controller();
    ContactsScreen ecran({}, ContactsTimings{.rechercheMs = 0}, controller.get());
    ecran.resize(420, 800);
    ecran.show();
    spinUntil([&] { return ecran.charges().size() >= 50; });
    const auto samples = frappes(state, ecran, ecran.cartes()->viewport(), [&] { return !ecran.enRecherche(); });
    compter(state, samples, rechercheBrute(QStringLiteral("grace 77"), ContactsScreen::kLimiteRecherche));
}
BENCHMARK(BM_ContactsTabKeystroke)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ClientsDirectoryFirstPage(benchmark::State &state)
{
    env();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto *ecran = new ClientsDirectoryScreen(kTenant, QStringLiteral("Clients"), true, {});
        ecran->resize(420, 800);
        ecran->show();
        if (!spinUntil([&] { return ecran->charges().size() >= 50; }))
            state.SkipWithError("la première page ne s'est pas affichée");
        const QPixmap image = ecran->grab();
        benchmark::DoNotOptimize(image.cacheKey());
        samples.push_back(depuis(t0));
        state.PauseTiming();
        delete ecran;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    compter(state, samples, pageBrute());
}
BENCHMARK(BM_ClientsDirectoryFirstPage)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ClientsDirectoryKeystroke(benchmark::State &state)
{
    env();
    ClientsDirectoryScreen ecran(kTenant, QStringLiteral("Clients"), true, {}, AnnuaireTimings{.rechercheMs = 0});
    ecran.resize(420, 800);
    ecran.show();
    spinUntil([&] { return ecran.charges().size() >= 50; });
    const auto samples = frappes(state, ecran, ecran.vue()->viewport(), [&] { return !ecran.enRecherche(); });
    compter(state, samples, rechercheBrute(QStringLiteral("grace 77"), ClientsDirectoryScreen::kLimiteRecherche));
}
BENCHMARK(BM_ClientsDirectoryKeystroke)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN()
