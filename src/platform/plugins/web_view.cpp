#include "platform/plugins/web_view.h"

#include "utils/log.h"

namespace kovra {

namespace {

WebViewFactory &factory()
{
    static WebViewFactory instance;
    return instance;
}

} // namespace

QCoro::Task<bool> WebViewController::askPermission(WebPermissionRequest request)
{
    if (!permissionHandler_)
        co_return false;
    // The handler may outlive a page closed while its dialog was open.
    const PermissionHandler handler = permissionHandler_;
    try {
        co_return co_await handler(std::move(request));
    } catch (const std::exception &error) {
        log::failure(QStringLiteral("WEB"), QStringLiteral("Autorisation refusée"), QString::fromUtf8(error.what()));
        co_return false;
    }
}

void installWebViewFactory(WebViewFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<WebViewController> createWebView()
{
    return factory() ? factory()() : nullptr;
}

} // namespace kovra
