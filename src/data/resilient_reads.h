#pragma once
// The reads and writes every repository goes through, so that a bad link
// never leaves a screen waiting:
// - live snapshots that resubscribe by themselves (safeSnapshots);
// - one-shot reads that wait at most 8 s for the server and fall back to the
//   device cache (safeGet, safeGetDoc);
// - cache-first reads that ask the server at most once a minute per key and
//   wait at most 1.5 s for it (cacheDabord, cacheDabordDoc);
// - server counts (safeCount, compterAuServeur) and paged reads with a
//   ceiling (lireToutParPages);
// - a write that waits at most 10 s for the server and otherwise stands
//   locally (ecritureLocale);
// - a JSON encoder that takes the database's timestamps (jsonEncodeSafe).
// They read NetworkService::enLigne() to decide whether the server is worth
// asking. Time limits: resilient_timings.h.
#include "data/resilient_stream.h"
#include "data/resilient_timings.h"
#include "platform/backend/firestore.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

// Live snapshots through a resilient stream.
ResilientStream<backend::QuerySnapshot> safeSnapshots(const backend::Query &query);
ResilientStream<backend::DocumentSnapshot> safeSnapshots(const backend::DocumentRef &document,
                                                         bool includeMetadataChanges = false);

// Offline: the cache (the server when the cache read fails). Online: the
// default source within 8 s, else the cache. Only a failed cache read
// reaches the caller.
QCoro::Task<backend::QuerySnapshot> safeGet(backend::Query query);
QCoro::Task<backend::DocumentSnapshot> safeGetDoc(backend::DocumentRef document);

// The cache when it holds something (safeGet otherwise); with a non-empty
// key, online, and at most once a minute per key, the server's answer
// instead when it comes within 1.5 s. cacheDabordDoc's key is the path.
QCoro::Task<backend::QuerySnapshot> cacheDabord(backend::Query query, QString cle = {});
QCoro::Task<backend::DocumentSnapshot> cacheDabordDoc(backend::DocumentRef document);

// The server's count within 8 s; a failure or the time-out reaches the
// caller ("deadline-exceeded" for the latter).
QCoro::Task<qint64> safeCount(backend::Query query);
// safeCount, any failure turned into nullopt.
QCoro::Task<std::optional<qint64>> compterAuServeur(backend::Query query);

struct LectureComplete
{
    QList<backend::DocumentSnapshot> documents; // in the query's order
    // The read stopped at the ceiling while more documents exist (or the
    // page size was below one).
    bool tronquee = false;
};

// Reads the whole query page by page through safeGet, at most `plafond`
// documents (0 or less: no ceiling). The query must carry its own order.
QCoro::Task<LectureComplete> lireToutParPages(backend::Query query, int page = 500, int plafond = 0);

// `ecriture` is a database write the caller has just started. Its refusal is
// logged whenever it comes ("[ÉCRITURE LOCALE] <quoi> refusée : <error>").
// Offline: returns at once (the write stands in the cache and goes up with
// the link). Online: waits at most 10 s, then logs and returns; any other
// failure reaches the caller.
QCoro::Task<void> ecritureLocale(QCoro::Task<void> ecriture, QString quoi = {});

// JSON text of the map; a value JSON cannot carry becomes: a database
// timestamp (Timestamp, or the QDateTime the value bridge turns it into) its
// milliseconds since 1970 (nanoseconds / 1 000 000 truncated), anything else
// its text form.
QString jsonEncodeSafe(const QVariantMap &map);
QString jsonEncodeSafe(const backend::Map &map);

namespace detail {
// Forgets every refresh time (tests).
void oublierRafraichissements();
} // namespace detail

} // namespace kovra
