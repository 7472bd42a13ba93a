#pragma once
// Runs a piece of blocking work (parsing a file, resizing a picture) on a
// thread of its own and hands its result back to the awaiting coroutine on
// the caller's thread; an exception thrown by the work is thrown again there.
#include <QCoroFuture>
#include <QPromise>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kovra::async {

template <typename T>
QCoro::Task<T> onWorkerThread(std::function<T()> work)
{
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThread *worker = QThread::create([promise, work = std::move(work)] {
        Outcome o;
        try {
            o.value.emplace(work());
        } catch (...) {
            o.failure = std::current_exception();
        }
        promise->addResult(std::move(o));
        promise->finish();
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    Outcome o = co_await future;
    if (o.failure)
        std::rethrow_exception(o.failure);
    co_return std::move(*o.value);
}

} // namespace kovra::async
