#include "platform/backend/backend_services.h"

namespace kovra::backend {

namespace {
BackendServices &slot()
{
    static BackendServices services;
    return services;
}
} // namespace

const BackendServices &BackendServices::current() { return slot(); }
void BackendServices::install(const BackendServices &services) { slot() = services; }
void BackendServices::clear() { slot() = BackendServices{}; }

} // namespace kovra::backend
