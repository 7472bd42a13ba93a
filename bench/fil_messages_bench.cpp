// The thread of a conversation of 10,000 stored messages:
// - opening it to its first painted page: the newest 80 messages read from
//   the local store (worker thread), the rows built, the list laid out at
//   the bottom and its visible page painted;
// - scrolling up one page (the height of the view): the next rows laid out
//   and painted, and, when the top comes near, the next 50 older messages
//   read from the store and put in above.
// Beside each, the raw baseline: the bare SQLite read (one prepared
// statement on its own connection) of the same rows, and the ratio
// ("x_raw"). Times are wall-clock medians ("median_ms") since the store
// reads on its worker. Building the store is a one-off cost, outside.
#include "bench_main.h"
#include "data/drift_chat_repository.h"
#include "db/app_database.h"
#include "db/message_dao.h"
#include "sync/message_mapper.h"
#include "ui/conversation/fil/liste_messages.h"
#include "ui/conversation/fil/modele_fil.h"
#include "ui/conversation/fil/source_fil.h"

#include <QCoroTask>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

using namespace kovra;

namespace {

constexpr int kMessages = 10'000;
constexpr int kFenetre = 80;
const QString kTenant = QStringLiteral("t-bench");
const QString kConv = QStringLiteral("243810000001");
const char *const kPhrases[] = {
    "Bonjour, avez-vous encore ce modèle en stock ?", "Oui, il nous en reste deux à Gombe.",
    "Quel est le prix livré à Limete ?", "650 USD, livraison demain matin avant 10 heures.",
    "D'accord, je passe au magasin cet après-midi pour payer en espèces et récupérer la facture.", "Merci !",
    "Pouvez-vous m'envoyer la proforma au nom de la société, avec le numéro d'impôt, s'il vous plaît ?"};

struct Magasin
{
    QTemporaryDir dossier;
    QString chemin;
    std::unique_ptr<db::AppDatabase> store;

    Magasin()
    {
        chemin = dossier.path() + QStringLiteral("/kovra.sqlite");
        store = std::make_unique<db::AppDatabase>(chemin);
        QList<db::MessagesCompanion> rows;
        const qint64 debut = QDateTime(QDate(2025, 1, 6), QTime(8, 0)).toMSecsSinceEpoch();
        for (int i = 0; i < kMessages; ++i) {
            auto r = db::MessagesCompanion::insert(QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0')), kTenant,
                                                   kConv, i % 3 ? QStringLiteral("incoming")
                                                                : QStringLiteral("outgoing"),
                                                   QStringLiteral("text"), debut + qint64(i) * 37 * 60 * 1000);
            r.messageText = QString::fromUtf8(kPhrases[i % std::size(kPhrases)]);
            r.status = QStringLiteral("read");
            r.wamid = QStringLiteral("wamid.%1").arg(i);
            rows.append(r);
        }
        QCoro::waitFor(store->messageDao().upsertBatch(std::move(rows)));
    }
};

Magasin &magasin()
{
    static Magasin m;
    return m;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double depuis(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

QList<Message> page(qint64 jusquA, int limit)
{
    QList<db::MessageRow> rows =
        QCoro::waitFor(magasin().store->messageDao().pageJusquA(kTenant, kConv, jusquA, limit));
    QList<Message> out;
    out.reserve(rows.size());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        out.append(messageFromRow(*it));
    return out;
}

// The same read with nothing but SQLite: every column of the same rows.
double lectureBrute(int limit, qint64 jusquA, int repetitions)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(magasin().chemin.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ? AND timestamp <= ? "
                       "ORDER BY timestamp DESC LIMIT ?",
                       -1, &s, nullptr);
    const QByteArray t = kTenant.toUtf8(), c = kConv.toUtf8();
    std::vector<double> samples;
    qint64 octets = 0;
    for (int k = 0; k < repetitions; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, c.constData(), int(c.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 3, jusquA);
        sqlite3_bind_int(s, 4, limit);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int col = 0; col < sqlite3_column_count(s); ++col)
                octets += sqlite3_column_bytes(s, col);
        }
        sqlite3_reset(s);
        samples.push_back(depuis(t0));
    }
    benchmark::DoNotOptimize(octets);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return median(samples);
}

void BM_OuvrirConversation10000(benchmark::State &state)
{
    magasin();
    QWidget hote;
    hote.resize(480, 800);
    hote.show();
    std::vector<double> samples;
    for (auto _ : state) {
        ModeleFil modele;
        const auto t0 = std::chrono::steady_clock::now();
        SourceFil source(&modele, [](QDateTime, int) -> QCoro::Task<QList<Message>> { co_return {}; });
        auto *liste = new ListeMessages(&modele, &hote);
        liste->setGeometry(hote.rect());
        liste->show();
        source.setRecents(page(std::numeric_limits<qint64>::max(), kFenetre), false);
        liste->vue()->scrollToBottom();
        const QPixmap image = liste->vue()->viewport()->grab();
        const double ms = depuis(t0);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        benchmark::DoNotOptimize(image.cacheKey());
        delete liste;
    }
    const double brut = lectureBrute(kFenetre, std::numeric_limits<qint64>::max(), 200);
    state.counters["median_ms"] = median(samples);
    state.counters["raw_ms"] = brut;
    state.counters["x_raw"] = median(samples) / brut;
}
BENCHMARK(BM_OuvrirConversation10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_DefilerUnePage10000(benchmark::State &state)
{
    magasin();
    QWidget hote;
    hote.resize(480, 800);
    hote.show();
    ModeleFil modele;
    std::unique_ptr<SourceFil> source;
    std::unique_ptr<ListeMessages> liste;
    bool demande = false;
    const auto ouvrir = [&] {
        liste.reset();
        modele.setMessages({}, false);
        source = std::make_unique<SourceFil>(&modele, [](QDateTime jusquA, int limit) -> QCoro::Task<QList<Message>> {
            co_return page(jusquA.toMSecsSinceEpoch(), limit);
        });
        liste = std::make_unique<ListeMessages>(&modele, &hote);
        liste->setGeometry(hote.rect());
        liste->show();
        liste->surPlusAnciens = [&] { demande = true; };
        source->setRecents(page(std::numeric_limits<qint64>::max(), kFenetre), false);
        liste->vue()->scrollToBottom();
        liste->vue()->viewport()->grab();
    };
    ouvrir();
    std::vector<double> samples;
    int lectures = 0;
    for (auto _ : state) {
        if (!modele.hasMore() && liste->vue()->verticalScrollBar()->value() == 0) {
            state.PauseTiming();
            ouvrir();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        QScrollBar *b = liste->vue()->verticalScrollBar();
        b->setValue(std::max(0, b->value() - liste->vue()->viewport()->height()));
        if (demande) {
            demande = false;
            ++lectures;
            QCoro::waitFor(source->chargerPlusAnciens());
            liste->vue()->doItemsLayout();
        }
        const QPixmap image = liste->vue()->viewport()->grab();
        const double ms = depuis(t0);
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        benchmark::DoNotOptimize(image.cacheKey());
    }
    const double brut = lectureBrute(SourceFil::kPage, std::numeric_limits<qint64>::max(), 200);
    state.counters["median_ms"] = median(samples);
    state.counters["raw_page_ms"] = brut;
    state.counters["x_raw"] = median(samples) / brut;
    state.counters["page_reads"] = lectures;
    state.counters["rows_held"] = double(modele.messages().size());
}
BENCHMARK(BM_DefilerUnePage10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

KOVRA_BENCH_MAIN();
