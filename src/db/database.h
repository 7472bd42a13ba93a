#pragma once
// The asynchronous SQLite store: one connection, opened on one dedicated
// worker thread at the first statement, which runs every statement one at a
// time. Callers (the UI thread) get QCoro tasks that resume on their own
// thread; they never wait on the disk.
//
//   auto rows = co_await db.read([](Connection &c) { ... return rows; });
//   co_await db.transaction({"messages"}, [&](Connection &c) { ... });
//   Subscription s = db.watch<T>({"conversations"}, query, onValue);
//
// Opening runs the migration strategy: creation on a new file (user_version
// 0), upgrade from an older recorded version, then the before-open handler
// at every opening; the schema version is recorded in PRAGMA user_version
// only once all of them succeeded. A failed opening fails the statement
// that triggered it and every later one with the same error; nothing
// retries it.
//
// Watches: a watched query runs on the worker as soon as it is registered
// (its first emission), then again after every committed write that
// declares one of the tables it reads. Writes that arrive in a burst are
// coalesced: a watch re-runs once for all the writes queued before its
// re-run starts. Values and errors reach the callbacks on the thread that
// registered the watch; cancelling the Subscription stops them at once.
#include "db/connection.h"
#include "db/database_error.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace kovra::db {

using ErrorHandler = std::function<void(const DatabaseError &)>;

// The handlers run on the worker at opening, the first two inside one
// transaction. Each may throw to fail the opening.
struct MigrationStrategy
{
    int schemaVersion = 1;
    std::function<void(Connection &)> onCreate;
    std::function<void(Connection &, int from, int to)> onUpgrade;
    std::function<void(Connection &)> beforeOpen;
    // Tables holding work that only this file keeps (nothing else has it
    // yet). When the file is found damaged at opening, it is set aside under
    // a dated name, a new file is created, and the rows of these tables that
    // can still be read are carried into it; the rest of the store is
    // rebuilt by its owners.
    QStringList keptOnDamage;
    // The user's French name of what each of those rows is, in the plural
    // ("opérations en attente d'envoi"), for the notice of a damaged file.
    QString keptRowsName;
};

class DbWorker;

namespace detail {

// A QObject living in the calling thread, to which results are posted.
QObject *homeObject();

enum class JobMode { Read, Write, Transaction, RelaxedTransaction };

struct Job
{
    std::function<void(Connection &)> body;
    std::function<void(std::exception_ptr)> done; // on the worker, after the body
    QStringList tables;                           // written tables, for watches
    JobMode mode = JobMode::Read;
};

class WatchBase : public std::enable_shared_from_this<WatchBase>
{
public:
    virtual ~WatchBase() = default;
    // Worker side: runs the query and posts its outcome to the home thread.
    virtual void run(Connection &conn) = 0;
    virtual void fail(const DatabaseError &error) = 0;

    QSet<QString> tables;
    std::atomic<bool> active{true};
    bool scheduled = false; // worker only: a re-run is queued
};

DatabaseError toError(const std::exception_ptr &e);
void reportUnhandled(const DatabaseError &error);

template <typename T>
class Watch final : public WatchBase
{
public:
    std::function<T(Connection &)> query;
    std::function<void(T)> onValue;
    ErrorHandler onError;
    QPointer<QObject> home;

    void run(Connection &conn) override
    {
        std::optional<T> value;
        try {
            value.emplace(query(conn));
        } catch (...) {
            fail(toError(std::current_exception()));
            return;
        }
        auto self = std::static_pointer_cast<Watch<T>>(shared_from_this());
        QMetaObject::invokeMethod(
            home.data(),
            [self, v = std::move(*value)]() mutable {
                if (self->active.load())
                    self->onValue(std::move(v));
            },
            Qt::QueuedConnection);
    }

    void fail(const DatabaseError &error) override
    {
        auto self = std::static_pointer_cast<Watch<T>>(shared_from_this());
        QMetaObject::invokeMethod(
            home.data(),
            [self, error] {
                if (!self->active.load())
                    return;
                if (self->onError)
                    self->onError(error);
                else
                    reportUnhandled(error);
            },
            Qt::QueuedConnection);
    }
};

// Where a call's outcome waits for its caller. Filled on the worker, then
// marked finished on the caller's thread, where the waiting coroutine is
// resumed.
template <typename R>
struct CallState
{
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool finished = false;              // caller's thread only
    std::coroutine_handle<> waiter;     // caller's thread only
};

// Awaits a CallState. It holds a plain pointer: GCC 12 destroys awaiter
// temporaries twice, so awaiters here are named and trivially destructible.
template <typename R>
struct StateAwaiter
{
    CallState<R> *state;
    bool await_ready() const noexcept { return state->finished; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    void await_resume() const noexcept {}
};

template <typename R>
QCoro::Task<R> awaitState(std::shared_ptr<CallState<R>> state)
{
    StateAwaiter<R> awaiter{state.get()};
    co_await awaiter;
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*state->value);
}

// A task already finished with this value (no work queued).
inline QCoro::Task<void> ready()
{
    auto state = std::make_shared<CallState<void>>();
    state->value.emplace();
    state->finished = true;
    return awaitState<void>(std::move(state));
}
template <typename R>
QCoro::Task<R> ready(R value)
{
    auto state = std::make_shared<CallState<R>>();
    state->value.emplace(std::move(value));
    state->finished = true;
    return awaitState<R>(std::move(state));
}

// Called on the worker when the job is over: records the error and tells
// the caller's thread.
template <typename R>
std::function<void(std::exception_ptr)> finisher(std::shared_ptr<CallState<R>> state)
{
    QPointer<QObject> home = homeObject();
    return [state, home](std::exception_ptr error) {
        state->error = error;
        QMetaObject::invokeMethod(
            home.data(),
            [state] {
                state->finished = true;
                if (auto waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    };
}

} // namespace detail

class Database : public QObject
{
    Q_OBJECT
public:
    Database(QString path, MigrationStrategy migration, QObject *parent = nullptr);
    // The path is asked for on the worker, at opening; an empty answer fails
    // the opening with "no-folder".
    Database(std::function<QString()> resolvePath, MigrationStrategy migration, QObject *parent = nullptr);
    ~Database() override;

    // Runs fn on the worker; declares no write. The work is queued at once;
    // the task gives its result (or rethrows its exception) on the caller's
    // thread.
    template <typename F>
    auto read(F fn) -> QCoro::Task<std::invoke_result_t<F &, Connection &>>
    {
        return call<std::invoke_result_t<F &, Connection &>>(std::move(fn), {}, detail::JobMode::Read);
    }

    // Runs fn on the worker as written statements outside any transaction
    // (fn may open its own); watches of `tables` re-run afterwards, also
    // after a failure, since some of the work may have been written.
    template <typename F>
    auto write(QStringList tables, F fn) -> QCoro::Task<std::invoke_result_t<F &, Connection &>>
    {
        return call<std::invoke_result_t<F &, Connection &>>(std::move(fn), std::move(tables),
                                                              detail::JobMode::Write);
    }

    // Runs fn on the worker inside one transaction (a batch): all its writes
    // commit together, or none when fn throws. Watches of `tables` re-run
    // after the commit.
    template <typename F>
    auto transaction(QStringList tables, F fn) -> QCoro::Task<std::invoke_result_t<F &, Connection &>>
    {
        return call<std::invoke_result_t<F &, Connection &>>(std::move(fn), std::move(tables),
                                                              detail::JobMode::Transaction);
    }

    // The same, but the commit does not wait for the disk: a crash of the
    // program keeps it, a power cut may undo it until the next ordinary
    // commit makes it durable. Only for bookkeeping whose loss merely
    // repeats harmless work (a piece sent again under its idempotency key).
    template <typename F>
    auto relaxedTransaction(QStringList tables, F fn) -> QCoro::Task<std::invoke_result_t<F &, Connection &>>
    {
        return call<std::invoke_result_t<F &, Connection &>>(std::move(fn), std::move(tables),
                                                              detail::JobMode::RelaxedTransaction);
    }

    template <typename T>
    Subscription watch(QStringList tables, std::function<T(Connection &)> query, std::function<void(T)> onValue,
                       ErrorHandler onError = {})
    {
        auto w = std::make_shared<detail::Watch<T>>();
        w->tables = QSet<QString>(tables.begin(), tables.end());
        w->query = std::move(query);
        w->onValue = std::move(onValue);
        w->onError = std::move(onError);
        w->home = detail::homeObject();
        registerWatch(w);
        std::weak_ptr<detail::WatchBase> weak = w;
        return Subscription([weak] {
            if (auto s = weak.lock())
                s->active.store(false);
        });
    }

    // Raw forms. A raw statement declares no table (it wakes no watch).
    QCoro::Task<void> customStatement(QString sql, QVariantList args = {});
    // A raw update declares the tables it changes; answers the rows changed.
    QCoro::Task<int> customUpdate(QString sql, QVariantList args, QStringList updates);
    // Rows as maps from column name to value.
    QCoro::Task<QList<QVariantMap>> customSelect(QString sql, QVariantList args = {});
    Subscription watchCustomSelect(QString sql, QVariantList args, QStringList readsFrom,
                                   std::function<void(QList<QVariantMap>)> onRows, ErrorHandler onError = {});

    // Ends the watches, then the connection; completes once the file is
    // released. Every later statement fails with "closed".
    QCoro::Task<void> close();
    bool isClosed() const { return closed_.load(); }

    // The thread that runs the statements.
    QThread *workerThread() { return thread_.get(); }

    // Called on the worker with the SQL text of every statement run from the
    // opening on (migration included). Set it before the first statement.
    void setStatementObserver(std::function<void(const QString &)> observer);

    // Called once, on the thread that set it, when the opening found the file
    // damaged: the French text telling the user what was kept and what could
    // not be. Set it before the first statement.
    void setDamageNotice(std::function<void(const QString &)> notice);

private:
    template <typename R, typename F>
    QCoro::Task<R> call(F fn, QStringList tables, detail::JobMode mode)
    {
        auto state = std::make_shared<detail::CallState<R>>();
        detail::Job job;
        job.body = [state, fn = std::move(fn)](Connection &c) mutable {
            if constexpr (std::is_void_v<R>) {
                fn(c);
                state->value.emplace();
            } else {
                state->value.emplace(fn(c));
            }
        };
        job.done = detail::finisher<R>(state);
        job.tables = std::move(tables);
        job.mode = mode;
        submit(std::move(job));
        return detail::awaitState<R>(std::move(state));
    }

    void submit(detail::Job job);
    void post(std::function<void()> fn);
    void registerWatch(std::shared_ptr<detail::WatchBase> watch);

    std::unique_ptr<QThread> thread_;
    DbWorker *worker_ = nullptr; // used on thread_ only, apart from its queue
    std::mutex startMutex_;
    bool threadStarted_ = false;
    std::atomic<bool> closed_{false};
};

} // namespace kovra::db
