#pragma once
// One way to write debug lines: "[TAG] message", and for a failure
// "[TAG] message : error text". Secrets registered with forgetInLogs() are
// masked in every line before it leaves the process, wherever they appear.
#include <QString>
#include <functional>

namespace kovra::log {

// "[tag] message"
void line(const QString &tag, const QString &message);

// "[tag] message : error" — the form every failure line takes.
void failure(const QString &tag, const QString &message, const QString &error);

// The message alone, for the few lines that carry no tag.
void plain(const QString &message);

// Masks this value (a password, a token, a device secret) in every later
// line. Values shorter than 4 characters are ignored to keep lines readable.
void maskSecret(const QString &secret);

// Also appends every line to this file (created if needed); empty to stop.
void setLogFile(const QString &path);

// Receives every line after masking (tests, the diagnostics screen).
// Returns a token to pass to removeSink.
int addSink(std::function<void(const QString &)> sink);
void removeSink(int token);

} // namespace kovra::log
