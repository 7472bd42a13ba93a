#include "services/boot_trace.h"

namespace kovra {

BootTrace::BootTrace()
{
    chrono_.start();
}

BootTrace &BootTrace::instance()
{
    static BootTrace trace;
    return trace;
}

void BootTrace::mark(const QString &jalon, const std::optional<QString> &detail)
{
    QMutexLocker lock(&mutex_);
    if (jalons_.contains(jalon))
        return;
    jalons_.insert(jalon, chrono_.elapsed());
    if (detail)
        details_.insert(jalon, *detail);
}

QHash<QString, qint64> BootTrace::jalons() const
{
    QMutexLocker lock(&mutex_);
    return jalons_;
}

QHash<QString, QString> BootTrace::details() const
{
    QMutexLocker lock(&mutex_);
    return details_;
}

void BootTrace::reinitialiser()
{
    QMutexLocker lock(&mutex_);
    jalons_.clear();
    details_.clear();
    chrono_.restart();
}

} // namespace kovra
