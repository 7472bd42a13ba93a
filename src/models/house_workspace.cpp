#include "models/house_workspace.h"

#include "utils/app_config.h"

#include <QMutex>
#include <optional>

namespace kovra::house {
namespace {

QMutex mutex;
std::optional<QString> configured;

} // namespace

QString id()
{
    {
        QMutexLocker lock(&mutex);
        if (configured)
            return *configured;
    }
    // Loaded outside the lock: BackendConfig::load() logs and reads files.
    const QString fromConfig = BackendConfig::load().houseTenantId.trimmed();
    QMutexLocker lock(&mutex);
    if (!configured)
        configured = fromConfig;
    return *configured;
}

void setId(const QString &value)
{
    QMutexLocker lock(&mutex);
    configured = value.trimmed();
}

bool isHouse(const QString &tenantId)
{
    if (tenantId.isEmpty())
        return false;
    return tenantId == id();
}

} // namespace kovra::house
