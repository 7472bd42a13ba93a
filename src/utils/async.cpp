#include "utils/async.h"

#include "utils/log.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace kovra::async {
namespace {

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

QCoro::Task<void> runLogged(QCoro::Task<void> task, QString tag)
{
    try {
        co_await std::move(task);
    } catch (...) {
        log::failure(tag, QStringLiteral("tâche non attendue"), describe(std::current_exception()));
    }
}

} // namespace

namespace detail {

void RaceBase::settle(bool byTimer)
{
    if (settled)
        return;
    settled = true;
    timedOut = byTimer;
    Q_EMIT signal.decided();
}

void RaceBase::noteLateEnd()
{
    if (error)
        log::failure(QStringLiteral("ASYNC"), QStringLiteral("tâche terminée après le délai"),
                     describe(error));
}

QCoro::Task<bool> awaitSettled(std::shared_ptr<RaceBase> race, int ms)
{
    if (!race->settled) {
        QTimer timer;
        timer.setSingleShot(true);
        RaceBase *raw = race.get();
        QObject::connect(&timer, &QTimer::timeout, &race->signal, [raw] { raw->settle(true); });
        timer.start(std::max(ms, 0));
        // The signal is delivered queued and emitted once, so the resume
        // always comes from the event loop, never from inside the task.
        co_await qCoro(&race->signal, &RaceSignal::decided);
    }
    co_return !race->timedOut;
}

} // namespace detail

QCoro::Task<bool> withTimeout(QCoro::Task<void> task, int ms)
{
    auto race = std::make_shared<detail::Race<void>>();
    detail::runInto(std::move(task), race);
    if (!co_await detail::awaitSettled(race, ms))
        co_return false;
    if (race->error)
        std::rethrow_exception(race->error);
    co_return true;
}

void fireAndForget(QCoro::Task<void> task, const QString &tag)
{
    runLogged(std::move(task), tag);
}

QCoro::Task<void> sleep(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(std::max(ms, 0)));
}

} // namespace kovra::async
