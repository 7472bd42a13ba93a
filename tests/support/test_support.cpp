#include "support/test_support.h"

#include <QEventLoop>
#include <QThread>

namespace kovra::test {

namespace {

// processEvents() leaves alone the deletions (deleteLater) asked outside any
// running event loop, as a test's own calls are: a sheet closed by a direct
// call would stay until the next nested loop. The event loop the
// application runs would carry them out.
void processEventsAndDeletions()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

bool waitUntilDeleted(const QPointer<QObject> &objet, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (objet) {
        if (deadline.hasExpired())
            return false;
        processEventsAndDeletions();
        QThread::msleep(1);
    }
    return true;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void pumpEvents(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

} // namespace kovra::test
