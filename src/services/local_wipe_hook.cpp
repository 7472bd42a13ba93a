#include "services/local_wipe_hook.h"

namespace kovra {

namespace {
OublierDiscussionsLocales &hook()
{
    static OublierDiscussionsLocales installed;
    return installed;
}
} // namespace

void setOublierDiscussionsLocales(OublierDiscussionsLocales h)
{
    hook() = std::move(h);
}

OublierDiscussionsLocales oublierDiscussionsLocales()
{
    return hook();
}

} // namespace kovra
