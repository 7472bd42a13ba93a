#pragma once
// Private helpers of the embedded document server and client: a one-shot
// reply a coroutine can await, small RAII wrappers of the SQLite C API, and
// the stored form of a list of writes (with their write markers).
#include "platform/backend/model/write_op.h"

#include <QByteArray>
#include <QCoroTask>
#include <coroutine>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace kovra::backend::embedded {

// Filled once, from the thread of the awaiting coroutine; completing it
// resumes the coroutine in place.
template <typename T>
class ReplySlot
{
public:
    bool done() const { return result_.has_value(); }
    void complete(Result<T> r)
    {
        if (result_)
            return;
        result_.emplace(std::move(r));
        if (auto h = std::exchange(waiter_, {}))
            h.resume();
    }

    struct Awaiter
    {
        std::shared_ptr<ReplySlot> slot;
        bool await_ready() const noexcept { return slot->done(); }
        void await_suspend(std::coroutine_handle<> h) { slot->waiter_ = h; }
        T await_resume() { return slot->result_->take(); }
    };

private:
    std::optional<Result<T>> result_;
    std::coroutine_handle<> waiter_;
};

template <typename T>
typename ReplySlot<T>::Awaiter awaitSlot(std::shared_ptr<ReplySlot<T>> slot)
{
    return typename ReplySlot<T>::Awaiter{std::move(slot)};
}

inline QCoro::Task<void> discardValue(QCoro::Task<Ok> task)
{
    co_await std::move(task);
}

BackendError sqlError(sqlite3 *db, const QString &what);

// Runs a statement without parameters (schema, one-off settings).
Status exec(sqlite3 *db, const char *sql);

// The prepared statements of one connection: each SQL text is prepared once
// and kept, reset and cleared after every use, instead of being parsed again.
// Used on the connection's thread only. The owner destroys it (finalizing
// every statement) before closing the connection.
class StatementCache
{
public:
    explicit StatementCache(sqlite3 *db) : db_(db) {}
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    sqlite3 *connection() const { return db_; }
    // Runs a statement without parameters (BEGIN, COMMIT...) through the cache.
    Status exec(const char *sql);

    // The statement for this text: the cached one, or a statement of its own
    // while the cached one is in use further up the stack. nullptr when the
    // text does not compile (the connection's error tells why). Every
    // statement handed out goes back through release().
    sqlite3_stmt *acquire(const char *sql);
    // The cached statement is reset and cleared for its next use; one of its
    // own is finalized.
    void release(sqlite3_stmt *stmt);

private:
    struct Entry
    {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    sqlite3 *db_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::unordered_map<sqlite3_stmt *, Entry *> byStatement_;
};

class Statement
{
public:
    // A statement of its own, finalized when this goes.
    Statement(sqlite3 *db, const char *sql);
    // The cache's statement for this text (a statement of its own while the
    // cached one is already in use further up the stack).
    Statement(StatementCache &cache, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return stmt_ != nullptr; }
    const BackendError &prepareError() const { return prepareError_; }
    Statement &bind(int index, qint64 v);
    Statement &bind(int index, const QString &v);
    Statement &bind(int index, const QByteArray &blob);
    int step(); // SQLITE_ROW, SQLITE_DONE or an error code
    // Steps until done; an error as BackendError.
    Status run(const QString &what);
    void reset();

    qint64 int64(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    void prepare(const char *sql);

    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    StatementCache *cache_ = nullptr;
    BackendError prepareError_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when destroyed uncommitted.
class Transaction
{
public:
    explicit Transaction(StatementCache &statements);
    ~Transaction();
    const Status &begun() const { return begun_; }
    Status commit();

private:
    StatementCache &statements_;
    Status begun_;
    bool open_ = false;
};

// Stored form of writes; decodeWrites refuses corrupt input ("data-loss").
QByteArray encodeWrites(const QList<WriteOp> &writes);
Result<QList<WriteOp>> decodeWrites(const QByteArray &bytes);

// Replaces pending server timestamps by null, inside maps and arrays.
Value withoutPendingTimestamps(const Value &v);
Map withoutPendingTimestamps(const Map &m);

} // namespace kovra::backend::embedded
