#include "platform/sqlite/file_health.h"

#include "platform/files/private_files.h"
#include "platform/sqlite/column_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <sqlite3.h>

namespace kovra::sqlite {

namespace {

bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QByteArray quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toUtf8();
}

// One connection, closed when it goes.
class Handle
{
public:
    explicit Handle(const QString &path)
    {
        rc_ = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr);
        if (db_) {
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, 5000);
        }
    }
    ~Handle() { sqlite3_close_v2(db_); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    int openCode() const { return rc_; }
    sqlite3 *db() const { return db_; }
    QString message() const { return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc_)); }

private:
    sqlite3 *db_ = nullptr;
    int rc_ = SQLITE_OK;
};

class Query
{
public:
    Query(sqlite3 *db, const QByteArray &sql)
    {
        rc_ = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt_, nullptr);
        prepared_ = rc_ == SQLITE_OK && stmt_;
    }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    bool prepared() const { return prepared_; }
    int code() const { return rc_; }
    // SQLITE_ROW, SQLITE_DONE or the failure.
    int step()
    {
        if (prepared_)
            rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    void restart(qint64 bound)
    {
        if (!prepared_)
            return;
        sqlite3_reset(stmt_);
        sqlite3_bind_int64(stmt_, 1, bound);
    }
    qint64 int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    QString text(int column) const
    {
        return columnText(stmt_, column);
    }
    QVariant value(int column) const { return columnValue(stmt_, column); }

private:
    sqlite3_stmt *stmt_ = nullptr;
    int rc_ = SQLITE_OK;
    bool prepared_ = false;
};

QString stampOf(const QString &path)
{
    return path + QStringLiteral("-verifie");
}

// Size and time of last change (nanoseconds) of the file; empty when it has
// a log that is not empty (a connection is open, or was not closed).
QByteArray currentStamp(const QString &path)
{
    std::error_code error;
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const auto walSize = std::filesystem::file_size(file.string() + "-wal", error);
    if (!error && walSize > 0)
        return {};
    error.clear();
    const auto size = std::filesystem::file_size(file, error);
    if (error || size == 0)
        return {};
    const auto changed = std::filesystem::last_write_time(file, error);
    if (error)
        return {};
    return QByteArray::number(qulonglong(size)) + ' '
           + QByteArray::number(qlonglong(changed.time_since_epoch().count()));
}

bool moveFile(const QString &from, const QString &to)
{
    return !QFileInfo::exists(from) || QFile::rename(from, to);
}

} // namespace

void stampClosed(const QString &path)
{
    const QByteArray stamp = currentStamp(path);
    if (stamp.isEmpty())
        return;
    {
        QFile file(stampOf(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(stamp);
    }
    // Beside a private file, private too (it holds only a size and a time).
    platform::makePrivateFile(stampOf(path));
}

FileHealth checkFile(const QString &path)
{
    QByteArray stamp;
    {
        QFile file(stampOf(path));
        if (file.open(QIODevice::ReadOnly))
            stamp = file.readAll();
    }
    if (!stamp.isEmpty()) {
        QFile::remove(stampOf(path));
        if (stamp == currentStamp(path))
            return {FileHealth::State::Sound, {}};
    }
    const QFileInfo info(path);
    if (!info.exists())
        return {FileHealth::State::Absent, {}};
    const QFileInfo log(path + QStringLiteral("-wal"));
    if (info.size() == 0 && (!log.exists() || log.size() == 0))
        return {FileHealth::State::Empty, {}};
    Handle handle(path);
    if (!handle.ok())
        return {isDamage(handle.openCode()) ? FileHealth::State::Damaged : FileHealth::State::Sound, handle.message()};
    Query check(handle.db(), "PRAGMA quick_check(1)");
    if (!check.prepared())
        return {isDamage(check.code()) ? FileHealth::State::Damaged : FileHealth::State::Sound, handle.message()};
    const int rc = check.step();
    if (rc == SQLITE_ROW) {
        const QString verdict = check.text(0);
        if (verdict == QLatin1String("ok"))
            return {FileHealth::State::Sound, {}};
        return {FileHealth::State::Damaged, verdict};
    }
    // Busy, out of memory, a disk that cannot be read: not the file's fault;
    // its owner's own opening reports it.
    return {isDamage(rc) ? FileHealth::State::Damaged : FileHealth::State::Sound, handle.message()};
}

QString asideName(const QString &path, const QDateTime &when)
{
    const QFileInfo info(path);
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = info.completeBaseName() + QStringLiteral(".endommage-") + stamp;
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return info.dir().filePath(name);
}

std::optional<QString> setAside(const QString &path, const QDateTime &when)
{
    QString target = asideName(path, when);
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n) {
        const QFileInfo base(asideName(path, when));
        target = base.dir().filePath(base.completeBaseName() + QStringLiteral("-%1").arg(n)
                                     + (base.suffix().isEmpty() ? QString() : QLatin1Char('.') + base.suffix()));
    }
    if (!QFile::rename(path, target))
        return std::nullopt;
    // A log left behind would be replayed into the next file of that name.
    if (!moveFile(path + QStringLiteral("-wal"), target + QStringLiteral("-wal"))) {
        QFile::rename(target, path);
        return std::nullopt;
    }
    QFile::remove(path + QStringLiteral("-shm"));
    return target;
}

SalvagedTable salvageTable(const QString &path, const QString &table, const QStringList &wanted)
{
    SalvagedTable out;
    Handle handle(path);
    if (!handle.ok()) {
        out.tableFound = false;
        out.lost = -1;
        return out;
    }
    sqlite3 *db = handle.db();
    const QByteArray name = quoted(table);

    {
        Query info(db, "PRAGMA table_info(" + name + ")");
        int rc;
        while ((rc = info.step()) == SQLITE_ROW) {
            const QString column = info.text(1);
            if (wanted.isEmpty() || wanted.contains(column))
                out.columns.append(column);
        }
        if (rc != SQLITE_DONE) {
            // The schema itself cannot be read: whatever the table held is out of reach.
            out.tableFound = false;
            out.lost = -1;
            out.columns.clear();
            return out;
        }
    }
    if (out.columns.isEmpty()) {
        out.tableFound = false;
        return out;
    }
    QByteArray columnList;
    for (const QString &column : std::as_const(out.columns))
        columnList += (columnList.isEmpty() ? QByteArray() : QByteArray(", ")) + quoted(column);

    // Each index names every row of the table by its rowid, on pages of its own.
    std::set<qint64> named;
    bool someIndexWhole = false;
    {
        QStringList indexes;
        Query list(db, "PRAGMA index_list(" + name + ")");
        while (list.step() == SQLITE_ROW)
            indexes.append(list.text(1));
        for (const QString &index : std::as_const(indexes)) {
            Query ids(db, "SELECT rowid FROM " + name + " INDEXED BY " + quoted(index));
            std::set<qint64> found;
            int rc;
            while ((rc = ids.step()) == SQLITE_ROW)
                found.insert(ids.int64(0));
            named.insert(found.begin(), found.end());
            if (rc == SQLITE_DONE)
                someIndexWhole = true;
        }
    }

    std::map<qint64, QVariantList> rows;
    auto take = [&](Query &q) {
        QVariantList values;
        values.reserve(out.columns.size());
        for (int i = 0; i < out.columns.size(); ++i)
            values.append(q.value(i + 1));
        rows.emplace(q.int64(0), std::move(values));
    };

    bool scanBroken = false;
    {
        Query scan(db, "SELECT rowid, " + columnList + " FROM " + name + " WHERE rowid >= ?1 ORDER BY rowid");
        if (!scan.prepared()) {
            scanBroken = true;
        } else {
            constexpr qint64 kMax = std::numeric_limits<qint64>::max();
            // Whether a scan from `bound` on starts on a readable page.
            auto readsFrom = [&scan](qint64 bound) {
                scan.restart(bound);
                const int rc = scan.step();
                return rc == SQLITE_ROW || rc == SQLITE_DONE;
            };
            qint64 next = std::numeric_limits<qint64>::min(); // every row from this one on is still to be read
            for (;;) {
                scan.restart(next);
                int rc;
                bool ended = false;
                while ((rc = scan.step()) == SQLITE_ROW) {
                    take(scan);
                    if (scan.int64(0) == kMax) {
                        ended = true;
                        break;
                    }
                    next = scan.int64(0) + 1;
                }
                if (ended || rc == SQLITE_DONE)
                    break;
                scanBroken = true;
                // Past the damaged part: bounds further and further on until
                // one reads, then back to the first bound that reads, so that
                // no row of the next sound page is skipped.
                qint64 failing = std::max<qint64>(next, 0); // rowids are given from 1 up
                qint64 jump = 1;
                std::optional<qint64> reading;
                while (jump <= (qint64(1) << 62) && failing <= kMax - jump) {
                    if (readsFrom(failing + jump)) {
                        reading = failing + jump;
                        break;
                    }
                    failing += jump;
                    jump *= 2;
                }
                if (!reading)
                    break;
                while (*reading - failing > 1) {
                    const qint64 mid = failing + (*reading - failing) / 2;
                    if (readsFrom(mid))
                        reading = mid;
                    else
                        failing = mid;
                }
                next = *reading;
            }
        }
    }

    if (scanBroken || named.size() != rows.size()) {
        Query one(db, "SELECT rowid, " + columnList + " FROM " + name + " WHERE rowid = ?1");
        if (one.prepared()) {
            for (qint64 id : named) {
                if (rows.count(id))
                    continue;
                one.restart(id);
                if (one.step() == SQLITE_ROW)
                    take(one);
            }
        }
    }

    for (auto &[id, values] : rows)
        out.rows.append(std::move(values));
    if (someIndexWhole) {
        int missing = 0;
        for (qint64 id : named)
            missing += rows.count(id) ? 0 : 1;
        out.lost = missing;
    } else {
        out.lost = scanBroken ? -1 : 0;
    }
    return out;
}

} // namespace kovra::sqlite
