#include "data/rapatrier.h"

#include "services/network_service.h"
#include "utils/async.h"

namespace kovra {

QCoro::Task<int> rapatrier(backend::Query query, int delaiMs)
{
    co_await NetworkService::instance().recycle(true);
    const std::optional<backend::QuerySnapshot> snapshot =
        co_await async::withTimeout(query.get(backend::Source::Server), delaiMs);
    if (!snapshot)
        throw RapatriementTropLong();
    co_return int(snapshot->docs().size());
}

} // namespace kovra
