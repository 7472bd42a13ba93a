#include "utils/async.h"
#include "utils/log.h"

#include "support/test_support.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using kovra::test::await;
namespace async = kovra::async;

QCoro::Task<int> valueAfter(int ms, int value, std::shared_ptr<bool> ended = {})
{
    co_await async::sleep(ms);
    if (ended)
        *ended = true;
    co_return value;
}

QCoro::Task<int> failAfter(int ms, std::string what)
{
    if (ms >= 0)
        co_await async::sleep(ms);
    throw std::runtime_error(what);
}

QCoro::Task<void> doneAfter(int ms, std::shared_ptr<bool> ended)
{
    co_await async::sleep(ms);
    *ended = true;
}

QCoro::Task<void> voidFailAfter(int ms, std::string what)
{
    if (ms >= 0)
        co_await async::sleep(ms);
    throw std::runtime_error(what);
}

QCoro::Task<std::unique_ptr<int>> moveOnlyAfter(int ms, int value)
{
    co_await async::sleep(ms);
    co_return std::make_unique<int>(value);
}

// QCoro::waitFor (behind test::await) never returns when the task throws, so
// a failure is caught inside a coroutine and handed back as its message.
template <typename T>
QCoro::Task<std::optional<std::string>> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::runtime_error &e) {
        co_return std::string(e.what());
    } catch (...) {
        co_return std::string("unexpected exception type");
    }
    co_return std::nullopt;
}

struct LogCapture
{
    QStringList lines;
    int token;
    LogCapture() { token = kovra::log::addSink([this](const QString &l) { lines << l; }); }
    ~LogCapture() { kovra::log::removeSink(token); }
    bool has(const QString &text) const { return lines.contains(text); }
};

TEST(AsyncWithTimeout, TimeoutFiresFirstAndTheLateTaskEndsHarmlessly)
{
    auto ended = std::make_shared<bool>(false);
    const std::optional<int> result = await(async::withTimeout(valueAfter(150, 1, ended), 10));
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(*ended) << "the caller waited for the task instead of the limit";
    // The inner task keeps running after the caller moved on and must finish
    // without touching the finished caller.
    EXPECT_TRUE(kovra::test::waitUntil([&] { return *ended; }, 3000));
}

TEST(AsyncWithTimeout, ValueArrivingFirstIsReturnedWithoutWaitingForTheLimit)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(await(async::withTimeout(valueAfter(10, 42, {}), 5000)), std::optional<int>(42));
    EXPECT_LT(clock.elapsed(), 2000);
    // A task already finished when handed over.
    EXPECT_EQ(await(async::withTimeout(valueAfter(0, 7, {}), 0)), std::optional<int>(7));
    const auto moved = await(async::withTimeout(moveOnlyAfter(5, 9), 5000));
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(**moved, 9);
}

TEST(AsyncWithTimeout, ExceptionOfTheTaskPropagates)
{
    struct Case
    {
        int delayMs; // -1: throws before its first suspension
    };
    for (const Case c : {Case{-1}, Case{5}}) {
        SCOPED_TRACE(c.delayMs);
        EXPECT_EQ(await(failureOf(async::withTimeout(failAfter(c.delayMs, "panne réseau"), 5000))),
                  std::optional<std::string>("panne réseau"));
        EXPECT_EQ(await(failureOf(async::withTimeout(voidFailAfter(c.delayMs, "échec"), 5000))),
                  std::optional<std::string>("échec"));
    }
}

TEST(AsyncWithTimeout, VoidFormTellsWhetherTheTaskEndedInTime)
{
    auto fast = std::make_shared<bool>(false);
    EXPECT_TRUE(await(async::withTimeout(doneAfter(5, fast), 5000)));
    EXPECT_TRUE(*fast);

    auto slow = std::make_shared<bool>(false);
    EXPECT_FALSE(await(async::withTimeout(doneAfter(150, slow), 10)));
    EXPECT_FALSE(*slow);
    EXPECT_TRUE(kovra::test::waitUntil([&] { return *slow; }, 3000));
}

TEST(AsyncWithTimeout, FailureAfterTheLimitIsLoggedNotThrown)
{
    LogCapture capture;
    EXPECT_FALSE(await(async::withTimeout(failAfter(60, "trop tard"), 5)).has_value());
    EXPECT_TRUE(kovra::test::waitUntil(
        [&] { return capture.has(QStringLiteral("[ASYNC] tâche terminée après le délai : trop tard")); },
        3000));
}

TEST(AsyncFireAndForget, FailureIsLoggedWithTheTag)
{
    LogCapture capture;
    async::fireAndForget(voidFailAfter(5, "écriture refusée"), QStringLiteral("SYNC"));
    async::fireAndForget(voidFailAfter(-1, "tout de suite"), QStringLiteral("DÉMARRAGE"));
    EXPECT_TRUE(capture.has(QStringLiteral("[DÉMARRAGE] tâche non attendue : tout de suite")));
    EXPECT_TRUE(kovra::test::waitUntil(
        [&] { return capture.has(QStringLiteral("[SYNC] tâche non attendue : écriture refusée")); }, 3000));
}

TEST(AsyncFireAndForget, SuccessfulTaskRunsToItsEndSilently)
{
    LogCapture capture;
    auto ended = std::make_shared<bool>(false);
    async::fireAndForget(doneAfter(5, ended), QStringLiteral("SYNC"));
    EXPECT_TRUE(kovra::test::waitUntil([&] { return *ended; }, 3000));
    kovra::test::pumpEvents(5);
    EXPECT_TRUE(capture.lines.filter(QStringLiteral("tâche non attendue")).isEmpty());
}

TEST(AsyncSleep, ResumesAfterTheDelay)
{
    QElapsedTimer clock;
    clock.start();
    await(async::sleep(30));
    EXPECT_GE(clock.elapsed(), 25);
}

} // namespace
