#pragma once
// Helpers shared by the tests: running coroutines to completion and waiting
// on the event loop without sleeping blindly.
#include <QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <functional>

namespace kovra::test {

// Runs the event loop until the task finishes and returns its result.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}
inline void await(QCoro::Task<void> &&task) { QCoro::waitFor(std::move(task)); }

// Processes events until the condition holds or the time runs out; returns
// whether it held.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Processes events for the given time.
void pumpEvents(int ms);

} // namespace kovra::test
