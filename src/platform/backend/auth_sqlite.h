#pragma once
// The small slice of the SQLite C API the sign-in stores need: one
// connection (WAL, busy timeout) and prepared statements with bound values.
// Failures come back as "internal" errors of the Auth domain naming the
// SQLite message, never as a crash.
#include "platform/backend/backend_error.h"

#include <QByteArray>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kovra::backend::authsql {

class Statement;

class Connection
{
public:
    static Result<std::unique_ptr<Connection>> open(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // For fixed SQL without values (schema, transactions).
    Status exec(const char *sql);
    Statement prepare(const char *sql);
    BackendError error(const QString &what) const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    sqlite3 *handle() const { return db_; }

private:
    explicit Connection(sqlite3 *db)
        : db_(db)
    {}
    sqlite3 *db_ = nullptr;
};

class Statement
{
public:
    Statement(Connection &connection, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Positions start at 1, as in SQL "?" placeholders.
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, qint64 value);
    Statement &bindBlob(int index, const QByteArray &value);

    // True while a row is available; false at the end or on failure (see failed()).
    bool next();
    // Runs a statement that returns no rows.
    Status run();
    bool failed() const { return failed_; }
    BackendError error(const QString &what) const;

    QString text(int column) const;
    qint64 int64(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    Connection &connection_;
    sqlite3_stmt *stmt_ = nullptr;
    bool failed_ = false;
};

// Rolls back unless commit() succeeded.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Status begun() const { return begun_; }
    Status commit();

private:
    Connection &connection_;
    Status begun_;
    bool open_ = false;
};

} // namespace kovra::backend::authsql
