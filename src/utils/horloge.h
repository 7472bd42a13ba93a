#pragma once
// The clock and the one-shot timers of services whose rhythm matters (the
// signed-in start-up, the activity ping, position reporting): the system's
// in the application, a hand-driven one in tests, so that a sequence of
// delays is checked step by step without waiting real time.
//
// apres() runs its function once, on the thread of the caller, after the
// given delay, unless the returned subscription is cancelled (or destroyed)
// first.
#include "utils/subscription.h"

#include <QtGlobal>
#include <functional>

namespace kovra {

class Horloge
{
public:
    virtual ~Horloge() = default;
    // Milliseconds since 1970.
    virtual qint64 maintenantMs() const = 0;
    virtual Subscription apres(int delaiMs, std::function<void()> fn) = 0;

    // The system clock and Qt's timers of the current thread's event loop.
    static Horloge &systeme();
};

} // namespace kovra
