#pragma once
// Small coroutine helpers on top of QCoro: a time limit around a task, the
// "started but not awaited" step, and a plain sleep.
//
// Every QCoro task starts running as soon as it is called, so a task given to
// withTimeout() or fireAndForget() is already under way; these helpers only
// decide who waits for its outcome.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kovra::async {

namespace detail {

// Carries the "decided" signal of one race; a QObject so that QCoro can
// await the signal.
class RaceSignal : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void decided();
};

// Shared between the caller of withTimeout() and the wrapper running the
// task: whichever of the task and the timer ends first settles it; the other
// finds it settled and leaves it alone.
struct RaceBase
{
    RaceSignal signal;
    bool settled = false;
    bool timedOut = false;
    std::exception_ptr error;

    void settle(bool byTimer);
    void noteLateEnd();
};

template <typename T>
struct Race : RaceBase
{
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Stored> value;
};

// Runs the task to its end even if nobody waits for it any more.
template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            race->value.emplace();
        } else {
            race->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        race->error = std::current_exception();
    }
    if (race->settled)
        race->noteLateEnd();
    else
        race->settle(false);
}

// Waits until the race is settled, arming a timer of `ms`; true when the task
// ended first.
QCoro::Task<bool> awaitSettled(std::shared_ptr<RaceBase> race, int ms);

} // namespace detail

// The task's value, or nullopt when `ms` elapse first. An exception thrown by
// the task before the limit propagates. A task that ends after the limit is
// left to finish on its own; its result is dropped (a failure is logged).
template <typename T>
    requires(!std::is_void_v<T>)
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, int ms)
{
    auto race = std::make_shared<detail::Race<T>>();
    detail::runInto(std::move(task), race);
    if (!co_await detail::awaitSettled(race, ms))
        co_return std::nullopt;
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}

// Same for a task without value: true when it ended in time, false otherwise.
QCoro::Task<bool> withTimeout(QCoro::Task<void> task, int ms);

// Lets the task run without awaiting it; if it throws, the failure is logged
// as "[tag] tâche non attendue : <error>".
void fireAndForget(QCoro::Task<void> task, const QString &tag);

// Resumes after `ms` milliseconds, from the event loop.
QCoro::Task<void> sleep(int ms);

} // namespace kovra::async
