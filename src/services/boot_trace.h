#pragma once
// How long each start-up milestone took: one process-wide recorder whose
// stopwatch starts with its first use (the entry touches it before any other
// start-up step). A milestone keeps the time and detail of its first mark.
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>

namespace kovra {

class BootTrace
{
public:
    static inline const QString kSessionOuverte = QStringLiteral("Session ouverte");

    static BootTrace &instance();

    // Records `jalon` with the milliseconds elapsed since the stopwatch
    // started, and `detail` when given; a milestone already recorded is left
    // untouched.
    void mark(const QString &jalon, const std::optional<QString> &detail = std::nullopt);

    QHash<QString, qint64> jalons() const;
    QHash<QString, QString> details() const;

    // Forgets every milestone and restarts the stopwatch (tests).
    void reinitialiser();

private:
    BootTrace();

    mutable QMutex mutex_;
    QElapsedTimer chrono_;
    QHash<QString, qint64> jalons_;
    QHash<QString, QString> details_;
};

} // namespace kovra
