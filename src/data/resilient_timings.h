#pragma once
// The time limits and the clock of the resilient reads and writes, in one
// process-wide record so that tests can shorten them (and the clock can be
// moved forward) without waiting real seconds. The application never changes
// them.
#include <QtGlobal>
#include <functional>

namespace kovra {

struct ResilientTimings
{
    int serverReadLimitMs = 8000;     // safeGet, safeGetDoc, safeCount
    int refreshGraceMs = 1500;        // wait for a cache-first refresh
    qint64 refreshIntervalMs = 60000; // a refresh key goes to the server at most this often
    int writeLimitMs = 10000;         // ecritureLocale while online
    // Turns a resubscription delay of a resilient stream into the wait of
    // its timer; empty: the delay itself.
    std::function<int(qint64 delayMs)> resubscriptionWait;
    // Milliseconds since 1970 for the refresh keys; empty: the system clock.
    std::function<qint64()> nowMs;
};

// The record in force. Tests replace it and put the defaults back after.
ResilientTimings &resilientTimings();

} // namespace kovra
