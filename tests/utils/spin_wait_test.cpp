#include "utils/spin_wait.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

namespace spin = kovra::spin;
using namespace std::chrono_literals;

// A spin never outlasts its deadline (the thread it blocks is often the
// interface's), and sees what another thread does meanwhile.
TEST(SpinWaitTest, EndsAtTheDeadlineOrAsSoonAsAnotherThreadIsReady)
{
    const auto start = spin::Clock::now();
    EXPECT_FALSE(spin::until(start + 2ms, [] { return false; }));
    const auto waited = spin::Clock::now() - start;
    EXPECT_GE(waited, 2ms);
    EXPECT_LT(waited, 500ms);

    std::atomic<bool> ready{false};
    std::thread other([&] {
        std::this_thread::sleep_for(1ms);
        ready.store(true);
    });
    EXPECT_TRUE(spin::until(spin::Clock::now() + 10s, [&] { return ready.load(); }));
    other.join();

    // Already true: no wait at all, even past the deadline.
    EXPECT_TRUE(spin::until(start, [] { return true; }));
}

} // namespace
