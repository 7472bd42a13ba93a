#pragma once
// The health of a SQLite file, looked at before its owner opens it, and what
// can be done with one found damaged: set it aside under a dated name (its
// write-ahead log with it), and read back what can still be read of a
// table, row by row where a scan breaks. Used by every store of this
// application at opening (the local store, the embedded backend's files);
// each store decides by its role what to do with a damaged file.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace kovra::sqlite {

struct FileHealth
{
    enum class State { Absent, Empty, Sound, Damaged };
    State state = State::Absent;
    QString detail; // SQLite's first complaint about a damaged file

    bool damaged() const { return state == State::Damaged; }
};

// Opens `path` on a connection of its own and runs "PRAGMA quick_check(1)":
// every page is read once (the cost grows with the file; the cross-checks
// of indexes against their tables that integrity_check adds are left out).
// A file that is not a database at all is damaged too. The connection is
// closed before this returns; the file is left as it was found.
//
// A file its owner closed cleanly carries a stamp beside it ("-verifie":
// its size and time of last change, see stampClosed); while the file and
// its log still match the stamp, nothing touched it since that close and it
// is not read again. The stamp goes at every check, so that after a crash,
// or any change made while nobody had the file open, the whole check runs.
FileHealth checkFile(const QString &path);

// To call once the last connection to a sound file is closed.
void stampClosed(const QString &path);

// The name a damaged file is kept under, beside it:
// "kovra.sqlite" -> "kovra.endommage-20261217-052346.sqlite".
QString asideName(const QString &path, const QDateTime &when);

// Moves `path` and its "-wal" to the dated name (the log keeps going with
// its file, so that the copy set aside opens as it was), removes the shared
// memory index, and answers the new path; nothing when the file cannot be
// moved (it is then left where it was).
std::optional<QString> setAside(const QString &path, const QDateTime &when);

// What could be read of one table of a damaged file.
struct SalvagedTable
{
    QStringList columns;       // in the order of each row's values
    QList<QVariantList> rows;  // in rowid order
    // Rows known to exist (from the table's indexes) that could not be
    // read; -1 when that number cannot be known (neither the table nor any
    // of its indexes could be read through).
    int lost = 0;
    bool tableFound = true; // false: the schema does not name the table (or cannot be read)
};

// Reads every readable row of `table` in the file at `path` (opened on a
// connection of its own, never written): a plain scan first; where it
// breaks, the rows its indexes still name are read one by one, and the scan
// goes on past the damaged part. Only the columns named in `wanted` that
// the table has are read (all of them when `wanted` is empty).
SalvagedTable salvageTable(const QString &path, const QString &table, const QStringList &wanted = {});

} // namespace kovra::sqlite
