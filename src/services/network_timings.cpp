#include "services/network_timings.h"

#include <QDateTime>

namespace kovra {

NetworkTimings &networkTimings()
{
    static NetworkTimings timings;
    return timings;
}

qint64 maintenantReseauMs()
{
    const NetworkTimings &t = networkTimings();
    return t.nowMs ? t.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace kovra
