#include "support/test_support.h"

#include <QEventLoop>
#include <QThread>

namespace kovra::test {

namespace {

// processEvents() leaves alone the deletions (deleteLater) asked outside any
// running event loop, as a test's own calls are: a sheet closed by a direct
// call would stay until the next nested loop. The event loop the
// application runs would carry them out: so does every wait of the tests.
void processEventsAndDeletions()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        processEventsAndDeletions();
        QThread::msleep(1);
    }
    return true;
}

void pumpEvents(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        processEventsAndDeletions();
        QThread::msleep(1);
    }
}

} // namespace kovra::test
