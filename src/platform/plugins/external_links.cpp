#include "platform/plugins/external_links.h"

#include <QDesktopServices>

namespace kovra {

namespace {

ExternalLinks::Handler &handler()
{
    static ExternalLinks::Handler instance;
    return instance;
}

} // namespace

bool ExternalLinks::open(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty() || url.scheme().isEmpty())
        return false;
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

void ExternalLinks::setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace kovra
