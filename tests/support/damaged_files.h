#pragma once
// Damage done to SQLite files the way a failing disk or a stray program does
// it: garbage written over pages in the middle of a file, or the file
// emptied. Pages are found through SQLite's own page map (dbstat).
#include <QFile>
#include <QList>
#include <QString>
#include <sqlite3.h>

namespace kovra::test {

// Folds the file's write-ahead log into it and removes the log, as a clean
// close does, so that what is written over the file is what SQLite reads.
inline void foldLog(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

// The pages of `object` (a table or an index) in the file, leaves only when
// asked; the file's log is folded into it first so that the pages are where
// the file says.
inline QList<int> pagesOf(const QString &path, const QString &object, bool leavesOnly = true)
{
    QList<int> pages;
    foldLog(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        const char *sql = leavesOnly ? "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno"
                                     : "SELECT pageno FROM dbstat WHERE name = ?1 ORDER BY pageno";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray name = object.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                pages.append(sqlite3_column_int(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return pages;
}

// Writes garbage over one page (numbered from 1, 4096 bytes) of a closed file.
inline bool scribble(const QString &path, int page, int pageSize = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (!file.seek(qint64(page - 1) * pageSize))
        return false;
    return file.write(QByteArray(pageSize, '\xA5')) == pageSize;
}

inline bool emptyFile(const QString &path)
{
    foldLog(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace kovra::test
