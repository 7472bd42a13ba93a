#pragma once
// Helpers shared by the tests: running coroutines to completion and waiting
// on the event loop without sleeping blindly.
#include <QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <exception>
#include <functional>

#include "support/qt_printers.h"
#include <optional>

namespace kovra::test {

// Runs the event loop until the task finishes and returns its result; an
// exception thrown by the task is rethrown here.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    std::optional<T> result;
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<T> t, std::optional<T> &r, std::exception_ptr &e) -> QCoro::Task<void> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), result, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<void> &&task)
{
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<void> t, std::exception_ptr &e) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

// Processes events until the condition holds or the time runs out; returns
// whether it held. The default bound is generous: it only limits how long a
// failing test hangs, and a loaded build machine can take seconds for what
// takes milliseconds here.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);

// Processes events, deferred deletions included, until `objet` is deleted or
// the time runs out; returns whether it was. A sheet or a dialog closes with
// deleteLater(), which processEvents() leaves pending when it was asked
// outside any running event loop (a test's own call): waiting for one to be
// gone goes through here.
bool waitUntilDeleted(const QPointer<QObject> &objet, int timeoutMs = 15000);

// Processes events for the given time.
void pumpEvents(int ms);

} // namespace kovra::test
