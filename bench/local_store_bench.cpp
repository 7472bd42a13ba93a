// The local store on one workspace of 100,000 conversations and 1,000,000
// messages: the inbox's first page alone and under each filter chip, a
// full-text search's first page, the chip counters, a conversation's newest
// 50 messages, and an upsert of 10,000 messages in one call against the same
// rows inserted with one prepared statement in one raw SQLite transaction.
//
// The store is built once per run with raw prepared inserts into a
// temporary file (indexes created after the rows), then opened through
// AppDatabase. Reads go through the worker thread, so times are wall-clock;
// each read also reports its median ("median_ms").
#include "bench_main.h"
#include "db/app_database.h"
#include "db/chip_counts.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

using namespace kovra::db;

namespace {

constexpr int kConversations = 100'000;
constexpr int kMessages = 1'000'000;
constexpr int kHotConversations = 5'000; // 110 messages each; the others share the rest
constexpr int kHotMessages = 110;
constexpr int kBulk = 10'000;
const QString kTenant = QStringLiteral("t-bench");
const QString kUid = QStringLiteral("agent-03");

const char *const kFirstNames[] = {"Marie", "Jean", "Awa", "Kofi", "Élodie", "Hélène", "Patrice", "Grâce",
                                   "Joseph", "Aline", "Moïse", "Chantal", "Didier", "Fatou", "Olivier", "Sarah",
                                   "Bénédicte", "Josué", "Nadège", "Cédric", "Mireille", "Franck", "Rebecca", "Éric",
                                   "Naomi", "Serge", "Clarisse", "Thierry", "Esther", "Junior", "Prisca", "Arnold"};
const char *const kLastNames[] = {"Kabila", "Mukendi", "Kasongo", "Diallo", "Mbala", "Ilunga", "Tshibanda",
                                  "Kalala", "Lukusa", "Mputu", "Nsimba", "Bokele", "Makiese", "Ngoy", "Kapinga",
                                  "Mwamba", "Kazadi", "Banza", "Lumbala", "Tshisekedi", "Kanku", "Mulumba",
                                  "Kitenge", "Matondo", "Nzuzi", "Ebondo", "Lokwa", "Masudi", "Ndaya", "Kabongo"};
const char *const kCompanies[] = {"Boulangerie Fraîche", "Quincaillerie Centrale", "Pharmacie du Marché",
                                  "Garage Espoir", "Société Générale de Transport", "Hôtel Béthanie",
                                  "Cybercafé Étoile", "Boutique Élégance"};
const char *const kStages[] = {"Prospect", "Client", "Perdu", "A relancer", "Devis envoyé"};
const char *const kStatuses[] = {"open", "open", "open", "open", "open", "pending", "pending", "resolved", "resolved",
                                 "resolved"};
const char *const kCities[] = {"Kinshasa", "Goma", "Bukavu", "Lubumbashi", "Kisangani",
                               "Matadi", "Mbandaka", "Kananga", "Kolwezi", "Boma"};
const char *const kWords[] = {"bonjour", "merci", "commande", "livraison", "prix", "facture", "paiement", "demain",
                              "stock", "disponible", "téléphone", "rendez-vous", "magasin", "réponse", "client"};

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s : %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

void exec(sqlite3 *db, const char *sql)
{
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

void bindText(sqlite3_stmt *s, int i, const QByteArray &v)
{
    sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

QByteArray sentence(QRandomGenerator &rng)
{
    QByteArray out;
    const int words = 5 + int(rng.bounded(10));
    for (int w = 0; w < words; ++w) {
        if (w)
            out += ' ';
        out += kWords[rng.bounded(int(std::size(kWords)))];
    }
    return out;
}

// The bench store: built once, shared by every benchmark.
struct BenchStore
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<AppDatabase> store;
    QString hotConversation = QStringLiteral("c000042");
    int bulkRound = 0;

    BenchStore()
    {
        // KOVRA_BENCH_STORE keeps the built store at that path, to study it.
        path = qEnvironmentVariableIsSet("KOVRA_BENCH_STORE") ? qEnvironmentVariable("KOVRA_BENCH_STORE")
                                                               : dir.filePath(QStringLiteral("kovra.sqlite"));
        QFile::remove(path);
        QElapsedTimer clock;
        clock.start();
        build();
        std::fprintf(stderr, "[bench] magasin de %d discussions et %d messages construit en %.1f s\n", kConversations,
                     kMessages, clock.elapsed() / 1000.0);
        store = std::make_unique<AppDatabase>(path);
        explainPlans();
    }

    void build()
    {
        sqlite3 *db = nullptr;
        check(db, sqlite3_open(path.toUtf8().constData(), &db), "open");
        exec(db, "PRAGMA journal_mode=OFF");
        exec(db, "PRAGMA synchronous=OFF");
        exec(db, "PRAGMA cache_size=-262144");
        exec(db, "BEGIN");
        const QList<QByteArray> entities = schema::allSchemaEntities();
        QList<QByteArray> indexes;
        for (const QByteArray &sql : entities) {
            if (sql.startsWith("CREATE INDEX"))
                indexes << sql;
            else
                exec(db, sql.constData());
        }
        QRandomGenerator rng(20240611);
        const qint64 now = 1'717'000'000'000;

        sqlite3_stmt *conv = nullptr;
        check(db,
              sqlite3_prepare_v2(db,
                                 "INSERT INTO conversations (id, tenant_id, contact_name, contact_name_lower, phone, "
                                 "last_message_preview, last_message_time, unread_count, has_unread, stage, "
                                 "assigned_to, assigned_to_name, status, city, blocked, voravoda_json, raw_phone) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &conv, nullptr),
              "prepare conversations");
        sqlite3_stmt *fts = nullptr;
        check(db,
              sqlite3_prepare_v2(db,
                                 "INSERT INTO conversations_fts(tenant_id, conversation_id, contact_name, "
                                 "voravoda_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client, rowid) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &fts, nullptr),
              "prepare fts");
        const QByteArray tenant = kTenant.toUtf8();
        for (int i = 0; i < kConversations; ++i) {
            const QByteArray id = "c" + QByteArray::number(i).rightJustified(6, '0');
            const QByteArray name = QByteArray(kFirstNames[rng.bounded(int(std::size(kFirstNames)))]) + ' ' +
                                    kLastNames[rng.bounded(int(std::size(kLastNames)))];
            const QByteArray phone = "2438" + QByteArray::number(10'000'000 + rng.bounded(89'999'999));
            QJsonObject business;
            if (rng.bounded(10) < 3) {
                business.insert("entreprise", QString::fromUtf8(kCompanies[rng.bounded(int(std::size(kCompanies)))]));
                business.insert("email", QString(QString::fromLatin1(id) + QStringLiteral("@exemple.cd")));
                business.insert("telAppel", QString::fromLatin1("2439" + QByteArray::number(rng.bounded(99'999'999))));
                business.insert("idmClient", qint64(100'000 + i));
            }
            const QByteArray businessJson = QJsonDocument(business).toJson(QJsonDocument::Compact);
            const bool unread = rng.bounded(100) < 15;
            sqlite3_reset(conv);
            bindText(conv, 1, id);
            bindText(conv, 2, tenant);
            bindText(conv, 3, name);
            bindText(conv, 4, QString::fromUtf8(name).toLower().toUtf8());
            bindText(conv, 5, phone);
            bindText(conv, 6, sentence(rng));
            sqlite3_bind_int64(conv, 7, now - qint64(kConversations - i) * 60'000 - rng.bounded(59'000));
            sqlite3_bind_int(conv, 8, unread ? 1 + rng.bounded(5) : 0);
            sqlite3_bind_int(conv, 9, unread ? 1 : 0);
            if (rng.bounded(10) < 6)
                bindText(conv, 10, kStages[rng.bounded(int(std::size(kStages)))]);
            else
                sqlite3_bind_null(conv, 10);
            if (rng.bounded(10) < 8) {
                const QByteArray agent = "agent-" + QByteArray::number(rng.bounded(20)).rightJustified(2, '0');
                bindText(conv, 11, agent);
                bindText(conv, 12, "Agent " + agent);
            } else {
                sqlite3_bind_null(conv, 11);
                sqlite3_bind_null(conv, 12);
            }
            bindText(conv, 13, kStatuses[rng.bounded(int(std::size(kStatuses)))]);
            bindText(conv, 14, kCities[rng.bounded(int(std::size(kCities)))]);
            sqlite3_bind_int(conv, 15, rng.bounded(200) == 0 ? 1 : 0);
            bindText(conv, 16, businessJson);
            bindText(conv, 17, "+" + phone);
            check(db, sqlite3_step(conv), "insert conversation");

            sqlite3_reset(fts);
            bindText(fts, 1, tenant);
            bindText(fts, 2, id);
            bindText(fts, 3, name);
            bindText(fts, 4, business.value("entreprise").toString().toUtf8());
            bindText(fts, 5, phone);
            bindText(fts, 6, QByteArray());
            bindText(fts, 7, business.value("telAppel").toString().toUtf8());
            bindText(fts, 8, business.value("email").toString().toUtf8());
            bindText(fts, 9, business.contains("idmClient") ? QByteArray::number(100'000 + i) : QByteArray());
            // As the conversation writer does: the search row at its conversation's rowid.
            sqlite3_bind_int64(fts, 10, sqlite3_last_insert_rowid(db));
            check(db, sqlite3_step(fts), "insert fts");
        }
        sqlite3_finalize(conv);
        sqlite3_finalize(fts);

        sqlite3_stmt *msg = nullptr;
        check(db,
              sqlite3_prepare_v2(db,
                                 "INSERT INTO messages (id, tenant_id, conversation_id, direction, type, message_text, "
                                 "timestamp, status, agent_name, wamid, server_updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &msg, nullptr),
              "prepare messages");
        int written = 0;
        auto writeThread = [&](int conversation, int count) {
            const QByteArray convId = "c" + QByteArray::number(conversation).rightJustified(6, '0');
            const qint64 start = now - qint64(kConversations - conversation) * 60'000 - qint64(count) * 3'600'000;
            for (int k = 0; k < count; ++k, ++written) {
                const bool outgoing = (k % 3) == 1;
                sqlite3_reset(msg);
                bindText(msg, 1, "m" + QByteArray::number(written).rightJustified(7, '0'));
                bindText(msg, 2, tenant);
                bindText(msg, 3, convId);
                bindText(msg, 4, outgoing ? "outgoing" : "incoming");
                bindText(msg, 5, "text");
                bindText(msg, 6, sentence(rng));
                sqlite3_bind_int64(msg, 7, start + qint64(k) * 3'600'000);
                bindText(msg, 8, "read");
                if (outgoing)
                    bindText(msg, 9, "Agent agent-03");
                else
                    sqlite3_bind_null(msg, 9);
                bindText(msg, 10, "wamid." + QByteArray::number(written));
                sqlite3_bind_int64(msg, 11, now);
                check(db, sqlite3_step(msg), "insert message");
            }
        };
        for (int c = 0; c < kHotConversations; ++c)
            writeThread(c, kHotMessages);
        const int rest = kMessages - kHotConversations * kHotMessages;
        const int others = kConversations - kHotConversations;
        for (int c = 0; c < others; ++c)
            writeThread(kHotConversations + c, rest / others + (c < rest % others ? 1 : 0));
        sqlite3_finalize(msg);

        auto counters = [&](const char *doc, const QJsonObject &data) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO chip_counters (tenant_id, doc_id, counters_json, updated_at) "
                                   "VALUES (?, ?, ?, ?)",
                               -1, &s, nullptr);
            bindText(s, 1, tenant);
            bindText(s, 2, doc);
            bindText(s, 3, QJsonDocument(data).toJson(QJsonDocument::Compact));
            sqlite3_bind_int64(s, 4, now);
            check(db, sqlite3_step(s), "insert counters");
            sqlite3_finalize(s);
        };
        QJsonObject all{{"total", 99'500}, {"unread", 14'900}, {"pending", 19'800}, {"resolved", 29'700}};
        for (const char *stage : kStages)
            all.insert(QStringLiteral("stage_") + counterKey(QString::fromUtf8(stage)), 12'000);
        for (const char *city : kCities) {
            all.insert(QStringLiteral("city_") + counterKey(QString::fromUtf8(city)), 9'950);
            all.insert(QStringLiteral("cityUnread_") + counterKey(QString::fromUtf8(city)), 1'490);
        }
        counters("_all", all);
        counters("_pool", QJsonObject{{"total", 20'000}});
        counters(kUid.toUtf8().constData(), QJsonObject{{"mine", 4'000}});

        for (const QByteArray &sql : indexes)
            exec(db, sql.constData());
        exec(db, "PRAGMA user_version = 10");
        exec(db, QByteArray("PRAGMA application_id = " + QByteArray::number(schema::kSearchRowidsMark)).constData());
        exec(db, "COMMIT");
        exec(db, "PRAGMA journal_mode=WAL");
        sqlite3_close(db);
    }

    void explainPlans()
    {
        const char *queries[] = {
            "SELECT * FROM conversations WHERE tenant_id = ? AND blocked = 0 ORDER BY last_message_time DESC LIMIT ?",
            "SELECT * FROM conversations WHERE tenant_id = ? AND blocked = 0 AND stage = ? "
            "ORDER BY last_message_time DESC LIMIT ?",
            "SELECT * FROM conversations WHERE tenant_id = ? AND blocked = 0 AND has_unread = 1 "
            "ORDER BY last_message_time DESC LIMIT ?",
            "SELECT rowid FROM conversations_fts WHERE conversations_fts MATCH ?",
            "SELECT rowid FROM conversations WHERE tenant_id = ? ORDER BY last_message_time DESC",
            "SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ? ORDER BY timestamp DESC LIMIT ?",
        };
        for (const char *q : queries) {
            const auto rows = QCoro::waitFor(
                store->db().customSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(q)));
            QStringList steps;
            for (const auto &r : rows)
                steps << r.value(QStringLiteral("detail")).toString();
            std::fprintf(stderr, "[plan] %.60s… => %s\n", q, qPrintable(steps.join(QStringLiteral(" | "))));
        }
    }
};

BenchStore &bench()
{
    static BenchStore s;
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs one iteration's work and records its wall time in milliseconds.
template <typename F>
void timed(std::vector<double> &samples, F &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The first emission of a watch, as a screen receives it.
template <typename T, typename Subscribe>
T firstEmission(Subscribe &&subscribe)
{
    QEventLoop loop;
    std::optional<T> value;
    kovra::Subscription s = subscribe(
        [&](T v) {
            value = std::move(v);
            loop.quit();
        },
        [&](const DatabaseError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
            loop.quit();
        });
    if (!value)
        loop.exec();
    s.cancel();
    return value.value_or(T{});
}

void reportMedian(benchmark::State &state, const std::vector<double> &samples)
{
    state.counters["median_ms"] = median(samples);
}

struct Chip
{
    const char *label;
    ConversationFilter filter;
};

const Chip kChips[] = {
    {"toutes", {}},
    {"non lues", {.unreadOnly = true}},
    {"miennes", {.assignedTo = kUid}},
    {"en attente", {.status = QStringLiteral("pending")}},
    {"résolues", {.status = QStringLiteral("resolved")}},
    {"étape Perdu", {.stage = QStringLiteral("Perdu")}},
    {"agence Goma", {.city = QStringLiteral("Goma")}},
};

void BM_InboxFirstPage(benchmark::State &state)
{
    auto &b = bench();
    const Chip &chip = kChips[state.range(0)];
    state.SetLabel(chip.label);
    std::vector<double> samples;
    size_t rows = 0;
    for (auto _ : state) {
        timed(samples, [&] {
            const auto page = firstEmission<QList<ConversationRow>>([&](auto onRows, auto onError) {
                return b.store->conversationDao().watchFiltered(50, kTenant, chip.filter, onRows, onError);
            });
            rows = size_t(page.size());
            benchmark::DoNotOptimize(page);
        });
    }
    state.counters["rows"] = double(rows);
    reportMedian(state, samples);
}
BENCHMARK(BM_InboxFirstPage)->DenseRange(0, int(std::size(kChips)) - 1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SearchFirstPage(benchmark::State &state)
{
    auto &b = bench();
    // A name, a first name, a company, a phone being typed, and the broadest
    // of them: a 5-digit prefix shared by a tenth of the phones.
    const char *queries[] = {"marie kab", "hélène", "quincaillerie", "24381234", "24381"};
    const QString text = QString::fromUtf8(queries[state.range(0)]);
    state.SetLabel(queries[state.range(0)]);
    std::vector<double> samples;
    size_t rows = 0;
    for (auto _ : state) {
        timed(samples, [&] {
            const auto page = await(b.store->conversationDao().searchFts(kTenant, text, 50));
            rows = size_t(page.size());
            benchmark::DoNotOptimize(page);
        });
    }
    state.counters["rows"] = double(rows);
    reportMedian(state, samples);
}
BENCHMARK(BM_SearchFirstPage)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The counters as the chips read them: the workspace's and the user's
// counter documents, from their local copies.
void BM_ChipCounters(benchmark::State &state)
{
    auto &b = bench();
    std::vector<double> samples;
    qint64 total = 0;
    for (auto _ : state) {
        timed(samples, [&] {
            const ChipCounts counts = await(b.store->db().read([](Connection &c) {
                auto s = c.prepare("SELECT * FROM chip_counters WHERE tenant_id = ? AND doc_id IN (?, ?)");
                s.bindAll(kTenant, QStringLiteral("_all"), kUid);
                std::optional<ChipCounts::Counters> all;
                std::optional<ChipCounts::Counters> mine;
                for (const ChipCounterRow &row : readRows<ChipCounterRow>(s)) {
                    auto counters = ChipCounts::countersFromData(
                        QJsonDocument::fromJson(row.countersJson.toUtf8()).object());
                    (row.docId == QLatin1String("_all") ? all : mine) = std::move(counters);
                }
                return ChipCounts(all, mine);
            }));
            total = counts.total() + counts.mine() + counts.city(QStringLiteral("Goma")).unread;
        });
    }
    state.counters["total"] = double(total);
    reportMedian(state, samples);
}
BENCHMARK(BM_ChipCounters)->UseRealTime()->Unit(benchmark::kMillisecond);

// For reference: the counts computed from the local rows (what the inbox
// falls back to when the server's counters are unavailable).
void BM_LocalCountFiltered(benchmark::State &state)
{
    auto &b = bench();
    const Chip &chip = kChips[state.range(0)];
    state.SetLabel(chip.label);
    std::vector<double> samples;
    int count = 0;
    for (auto _ : state)
        timed(samples, [&] { count = await(b.store->conversationDao().countFiltered(kTenant, chip.filter)); });
    state.counters["count"] = count;
    reportMedian(state, samples);
}
BENCHMARK(BM_LocalCountFiltered)->DenseRange(0, int(std::size(kChips)) - 1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NewestMessages(benchmark::State &state)
{
    auto &b = bench();
    std::vector<double> samples;
    size_t rows = 0;
    for (auto _ : state) {
        timed(samples, [&] {
            const auto page = firstEmission<QList<MessageRow>>([&](auto onRows, auto onError) {
                return b.store->messageDao().watchForConversation(kTenant, b.hotConversation, 50, onRows, onError);
            });
            rows = size_t(page.size());
        });
    }
    state.counters["rows"] = double(rows);
    reportMedian(state, samples);
}
BENCHMARK(BM_NewestMessages)->UseRealTime()->Unit(benchmark::kMillisecond);

// 10,000 new messages of one conversation, every column a synchronised
// message carries.
QList<MessagesCompanion> bulkRows(int round)
{
    QRandomGenerator rng(round);
    QList<MessagesCompanion> rows;
    rows.reserve(kBulk);
    const QString conversation = QStringLiteral("bulk-%1").arg(round);
    for (int i = 0; i < kBulk; ++i) {
        auto m = MessagesCompanion::insert(QStringLiteral("b%1-%2").arg(round).arg(i), kTenant, conversation,
                                           i % 3 == 1 ? QStringLiteral("outgoing") : QStringLiteral("incoming"),
                                           QStringLiteral("text"), 1'717'000'000'000 + i);
        m.messageText = QString::fromUtf8(sentence(rng));
        m.status = QStringLiteral("read");
        m.agentName = i % 3 == 1 ? std::optional<QString>(QStringLiteral("Agent agent-03")) : std::nullopt;
        m.wamid = QStringLiteral("wamid.b%1.%2").arg(round).arg(i);
        m.serverUpdatedAt = qint64(1'717'000'000'000);
        rows << m;
    }
    return rows;
}

double gRawMs = 0;

void BM_BulkInsertRawSqlite(benchmark::State &state)
{
    auto &b = bench();
    sqlite3 *db = nullptr;
    sqlite3_open(b.path.toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        const auto rows = bulkRows(++b.bulkRound);
        state.ResumeTiming();
        timed(samples, [&] {
            exec(db, "BEGIN IMMEDIATE");
            sqlite3_stmt *s = nullptr;
            check(db,
                  sqlite3_prepare_v2(db,
                                     "INSERT INTO messages (\"id\", \"tenant_id\", \"conversation_id\", \"direction\", "
                                     "\"type\", \"message_text\", \"timestamp\", \"status\", \"agent_name\", "
                                     "\"wamid\", \"server_updated_at\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                     -1, &s, nullptr),
                  "prepare raw");
            for (const auto &m : rows) {
                sqlite3_reset(s);
                bindText(s, 1, m.id.value().toUtf8());
                bindText(s, 2, m.tenantId.value().toUtf8());
                bindText(s, 3, m.conversationId.value().toUtf8());
                bindText(s, 4, m.direction.value().toUtf8());
                bindText(s, 5, m.type.value().toUtf8());
                bindText(s, 6, m.messageText.value().toUtf8());
                sqlite3_bind_int64(s, 7, m.timestamp.value());
                bindText(s, 8, m.status.value().toUtf8());
                if (m.agentName.value())
                    bindText(s, 9, m.agentName.value()->toUtf8());
                else
                    sqlite3_bind_null(s, 9);
                bindText(s, 10, m.wamid.value()->toUtf8());
                sqlite3_bind_int64(s, 11, *m.serverUpdatedAt.value());
                check(db, sqlite3_step(s), "insert raw");
            }
            sqlite3_finalize(s);
            exec(db, "COMMIT");
        });
    }
    sqlite3_close(db);
    gRawMs = median(samples);
    reportMedian(state, samples);
}
BENCHMARK(BM_BulkInsertRawSqlite)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BulkUpsertMessageDao(benchmark::State &state)
{
    auto &b = bench();
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        auto rows = bulkRows(++b.bulkRound);
        state.ResumeTiming();
        timed(samples, [&] { await(b.store->messageDao().upsertBatch(std::move(rows))); });
    }
    const double dao = median(samples);
    reportMedian(state, samples);
    if (gRawMs > 0) {
        state.counters["x_raw"] = dao / gRawMs;
        std::fprintf(stderr, "[bench] upsert de %d messages : DAO %.1f ms, SQLite brut %.1f ms, rapport %.2f\n", kBulk,
                     dao, gRawMs, dao / gRawMs);
    }
}
BENCHMARK(BM_BulkUpsertMessageDao)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN();
