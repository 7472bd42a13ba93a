#pragma once
// The French texts of sizes and durations shown by file, media and
// voice-note views:
//
//   formatBytes(1536)          -> "1,5 Ko"
//   formatDuration(61s)        -> "1:01"
//   formatDurationMs(3605000)  -> "1:00:05"
#include <QString>
#include <chrono>
#include <optional>

namespace kovra {

// "" when absent or below 1; otherwise the size in o, Ko, Mo, Go or To
// (steps of 1024), with one decimal below 100 (decimal comma) and none from
// 100 on or in bytes: "1023 o", "1,0 Ko", "100 Ko", "2048 To".
QString formatBytes(std::optional<qint64> octets);

// "m:ss" under an hour, "h:mm:ss" from one hour on (each part truncated);
// a negative duration is written with a leading "-".
QString formatDuration(std::chrono::milliseconds duree);

// "" when absent, zero or negative; otherwise formatDuration of it.
QString formatDurationMs(std::optional<qint64> ms);

} // namespace kovra
