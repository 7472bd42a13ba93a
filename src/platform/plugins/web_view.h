#pragma once
// The embedded web view the in-app browser draws pages with, as a platform
// facility: one controller per page, which navigates to an address or loads
// an HTML text, goes back, forward and reloads, reports its history, address,
// loading state and load errors as signals, and asks its owner about every
// permission a page requests. The Qt WebEngine binding (web_engine/) is
// installed by the application at start; a process without one installed has
// no web view, and the in-app browser shows its fallback.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace kovra {

enum class WebPermission {
    Camera,
    Microphone,
    CameraAndMicrophone,
    Geolocation,
    Notifications,
    ClipboardRead,
    Other,
};

struct WebPermissionRequest
{
    QUrl origin;
    WebPermission kind = WebPermission::Other;
    bool userInitiated = false;
};

// The web view could not start (component missing or broken); what() says why.
class WebViewUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class WebViewController : public QObject
{
    Q_OBJECT
public:
    enum class LoadingState { None, Loading, NavigationCompleted };
    Q_ENUM(LoadingState)

    // Answers one permission request: true allows it.
    using PermissionHandler = std::function<QCoro::Task<bool>(WebPermissionRequest)>;

    using QObject::QObject;

    // Prepares the engine and the view; throws WebViewUnavailable.
    virtual QCoro::Task<void> initialize() = 0;
    // The drawing of the page; owned by the controller, which deletes it
    // when it goes (whoever lays it out only borrows it).
    virtual QWidget *view() = 0;
    // A link that would open a new window opens in this view instead.
    virtual void openNewWindowsInPlace() = 0;
    virtual void navigate(const QUrl &url) = 0;
    virtual void loadHtml(const QString &html) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;

    // Without a handler every request is denied.
    void setPermissionHandler(PermissionHandler handler) { permissionHandler_ = std::move(handler); }

Q_SIGNALS:
    void historyChanged(bool canGoBack, bool canGoForward);
    void urlChanged(const QString &url);
    void loadingStateChanged(kovra::WebViewController::LoadingState state);
    // The view's own name of the failure ("net::ERR_CONNECTION_REFUSED"...).
    void loadFailed(const QString &errorName);

protected:
    // For the binding: asks the owner, false without a handler or on failure.
    QCoro::Task<bool> askPermission(WebPermissionRequest request);

private:
    PermissionHandler permissionHandler_;
};

// Makes the controller of a new page; null when no web view is installed.
using WebViewFactory = std::function<std::unique_ptr<WebViewController>()>;

void installWebViewFactory(WebViewFactory factory);
// A new controller, or null when the process has no web view.
std::unique_ptr<WebViewController> createWebView();

} // namespace kovra
