#pragma once
// The small slice of the SQLite C API the sign-in stores need: one
// connection (WAL, busy timeout) and prepared statements with bound values.
// Failures come back as "internal" errors of the Auth domain naming the
// SQLite message, never as a crash.
#include "platform/backend/backend_error.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace kovra::backend::embedded {
class StatementCache;
}

namespace kovra::backend::authsql {

class Statement;

class Connection
{
public:
    static Result<std::unique_ptr<Connection>> open(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // For fixed SQL without values (schema).
    Status exec(const char *sql);
    // One statement of fixed SQL without values, prepared once (transactions).
    Status run(const char *sql);
    // Each SQL text is prepared once per connection and reused afterwards.
    Statement prepare(const char *sql);
    BackendError error(const QString &what) const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    sqlite3 *handle() const { return db_; }

    // Where the file stands, read without a transaction nor a lock: the head
    // of its write-ahead log index, which every commit (of this connection,
    // another one or another process) rewrites before it is visible to
    // readers. Two equal marks: nothing was committed in between. Nothing
    // when the file has no such index (not in WAL mode, never read yet) or a
    // commit is being published right now.
    using CommitMark = std::array<quint32, 12>;
    std::optional<CommitMark> commitMark() const;

private:
    friend class Statement;

    explicit Connection(sqlite3 *db);
    sqlite3 *db_ = nullptr;
    bool wal_ = false; // the file is in WAL mode
    // Finalized before the connection closes.
    std::unique_ptr<embedded::StatementCache> statements_;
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
    sqlite3_stmt *stmt_ = nullptr; // the connection's, given back when this goes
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
