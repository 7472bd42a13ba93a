#pragma once
// A thin typed layer over one SQLite connection, used only on the store's
// worker thread (see Database). Statements are prepared once per connection
// and cached by their SQL text; values always travel as bound parameters.
//
// Every failure throws DatabaseException.
#include "db/database_error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace kovra::db {

class Connection;

// One use of a prepared statement. On destruction the statement is reset
// and its bindings cleared, so the cached statement is ready for the next
// use. Move-only.
class Statement
{
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    ~Statement();

    // Parameters are numbered from 1.
    Statement &bind(int index, std::nullptr_t);
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const char *value);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value);
    Statement &bind(int index, bool value);
    Statement &bind(int index, double value);
    Statement &bind(int index, const QByteArray &blob);
    Statement &bind(int index, const QVariant &value);
    template <typename T>
    Statement &bind(int index, const std::optional<T> &value)
    {
        if (value)
            return bind(index, *value);
        return bind(index, nullptr);
    }
    // Binds the arguments to parameters 1, 2, 3...
    template <typename... Args>
    Statement &bindAll(const Args &...args)
    {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }
    Statement &bindList(const QVariantList &args);

    // Advances to the next result row: true on a row, false when done.
    bool step();
    // Makes the statement ready to run again, keeping its bindings.
    void reset();
    // Runs the statement to its end and resets it, keeping its bindings;
    // returns the number of rows changed.
    int run();

    int columnCount() const;
    QByteArray columnName(int column) const;
    // Index of the result column with that name, -1 when absent.
    int columnIndex(QByteArrayView name) const;
    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_TEXT...
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QVariant value(int column) const;

    const char *sql() const;
    sqlite3_stmt *handle() const { return stmt_; }
    Connection &connection() const { return *conn_; }

private:
    friend class Connection;
    struct CacheEntry;
    Statement(Connection *conn, sqlite3_stmt *stmt, CacheEntry *entry);
    [[noreturn]] void fail(int rc) const;

    Connection *conn_;
    sqlite3_stmt *stmt_;
    CacheEntry *entry_; // null for a statement outside the cache
};

class Connection
{
public:
    // Opens (creating when missing) the file in read-write mode. The
    // connection must then be used from one thread only.
    static std::unique_ptr<Connection> open(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The cached statement for this SQL text; a fresh one when the cached
    // one is in use (a statement run while another use of it is open).
    Statement prepare(const QByteArray &sql);
    Statement prepare(const char *sql) { return prepare(QByteArray::fromRawData(sql, qstrlen(sql))); }
    Statement prepare(const QString &sql) { return prepare(sql.toUtf8()); }

    // Runs one statement with the arguments and discards its rows; returns
    // the number of rows changed.
    template <typename... Args>
    int execute(const char *sql, const Args &...args)
    {
        auto s = prepare(sql);
        s.bindAll(args...);
        return s.run();
    }
    // Runs SQL text without parameters (may hold several statements).
    void exec(const char *sql);
    void exec(const QByteArray &sql) { exec(sql.constData()); }

    int changes() const;
    bool inTransaction() const;
    sqlite3 *handle() const { return db_; }
    QString path() const { return path_; }

    // Called with the SQL text of every statement run, on the thread that
    // runs it. Empty to stop.
    void setTrace(std::function<void(const char *)> trace);

    // Finalises every cached statement (before closing).
    void clearCache();

    [[noreturn]] void fail(int rc, const QString &context = {}) const;

private:
    friend class Transaction;
    friend class Statement;
    explicit Connection(sqlite3 *db, QString path);
    static int traceThunk(unsigned type, void *ctx, void *p, void *x);

    sqlite3 *db_;
    QString path_;
    QHash<QByteArray, Statement::CacheEntry *> cache_;
    std::function<void(const char *)> trace_;
    int savepointDepth_ = 0;
};

// All writes between construction and commit() stand or fall together.
// Outside any transaction it begins one with BEGIN IMMEDIATE (the write lock
// is taken at once, waiting under the busy timeout); inside one it uses a
// savepoint, so transactions nest. Destroyed without commit(), it rolls back.
class Transaction
{
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &conn_;
    QByteArray savepoint_; // empty for the outermost transaction
    bool done_ = false;
};

} // namespace kovra::db
