#pragma once
// Waiting a few dozen microseconds for another thread without sleeping. A
// thread put to sleep (and the processor under it, on a virtual machine
// above all) takes 10-20 µs to wake: longer than a hand-over between two
// threads of this program often waits. Both sides of such a hand-over spin
// briefly instead, up to a deadline, then go back to their usual wait.
#include <chrono>
#include <thread>

namespace kovra::spin {

using Clock = std::chrono::steady_clock;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

// Spins until `ready()` holds (true) or `deadline` passes (false).
template <typename Ready>
bool until(Clock::time_point deadline, Ready &&ready)
{
    for (;;) {
        if (ready())
            return true;
        if (Clock::now() >= deadline)
            return false;
        relax();
    }
}

} // namespace kovra::spin
