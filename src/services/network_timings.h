#pragma once
// The delays, limits and clock of the network watch and of the backend
// health, in one process-wide record so that tests can shorten them (and
// move the clock) without waiting real seconds. The application never
// changes them.
#include <QtGlobal>
#include <functional>

namespace kovra {

struct NetworkTimings
{
    int intervalleSondeMs = 15000;             // the probe timer
    int delaiRepriseMs = 1500;                 // back on screen -> regain
    int intervalleContreVerificationMs = 5000; // rechecks without a link
    int limiteLectureSondeMs = 8000;           // the probe's server read
    int limiteBasculeBaseMs = 8000;            // each of network off / on
    qint64 liberationRecyclageMs = 25000;      // a recycling stuck this long is released
    qint64 repitRecyclageMs = 45000;           // between two automatic recyclings
    qint64 attentionMs = 120000;               // an interaction this recent: the user is active
    qint64 sondeAuReposMs = 60000;             // an idle user is probed this often
    qint64 headRapideMs = 2000;                // a HEAD answered faster: the link is frozen
    int tentativesRegain = 25;
    int tentativesRegainRapides = 8;           // followed by the short wait
    int attenteRegainCourteMs = 1000;
    int attenteRegainLongueMs = 3000;
    int delaiCacheSeulMs = 20000;              // cache-only snapshots before "injoignable"
    // Milliseconds since 1970; empty: the system clock.
    std::function<qint64()> nowMs;
};

// The record in force. Tests replace it and put the defaults back after.
NetworkTimings &networkTimings();

// networkTimings().nowMs, or the system clock.
qint64 maintenantReseauMs();

} // namespace kovra
