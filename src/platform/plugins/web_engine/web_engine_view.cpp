#include "platform/plugins/web_engine/web_engine_view.h"

#include "utils/async.h"

#include <QTemporaryFile>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kovra {

namespace {

// setHtml() goes through a data: address, which the engine caps at 2 MB;
// larger texts are loaded from a temporary file instead.
constexpr qsizetype kHtmlDirectMax = 1536 * 1024;

WebPermission permissionDe(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::MediaVideoCapture:
        return WebPermission::Camera;
    case QWebEnginePage::MediaAudioCapture:
        return WebPermission::Microphone;
    case QWebEnginePage::MediaAudioVideoCapture:
        return WebPermission::CameraAndMicrophone;
    case QWebEnginePage::Geolocation:
        return WebPermission::Geolocation;
    case QWebEnginePage::Notifications:
        return WebPermission::Notifications;
    default:
        return WebPermission::Other;
    }
}

} // namespace

// The page: opens new windows in itself when asked to.
class WebEnginePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    bool nouvellesFenetresIci = false;

protected:
    QWebEnginePage *createWindow(WebWindowType type) override
    {
        // Returning this page makes the engine load the new window's address here.
        return nouvellesFenetresIci ? this : nullptr;
    }
};

WebEngineViewController::WebEngineViewController(QObject *parent)
    : WebViewController(parent)
{
}

WebEngineViewController::~WebEngineViewController()
{
    // The page must go before its view and profile.
    delete page_.data();
    delete view_.data();
}

void WebEngineViewController::install()
{
    installWebViewFactory([] { return std::make_unique<WebEngineViewController>(); });
}

QCoro::Task<void> WebEngineViewController::initialize()
{
    if (view_)
        co_return;
    auto *view = new QWebEngineView();
    auto *page = new WebEnginePage(QWebEngineProfile::defaultProfile(), view);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    view->setPage(page);
    view_ = view;
    page_ = page;

    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        Q_EMIT urlChanged(url.toString());
        signalerHistorique();
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            Q_EMIT loadingStateChanged(LoadingState::Loading);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            Q_EMIT loadingStateChanged(LoadingState::NavigationCompleted);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus: {
            Q_EMIT loadingStateChanged(LoadingState::NavigationCompleted);
            QString nom = info.errorString();
            if (nom.isEmpty())
                nom = QStringLiteral("erreur %1").arg(info.errorCode());
            Q_EMIT loadFailed(nom);
            break;
        }
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            Q_EMIT loadingStateChanged(LoadingState::None);
            break;
        }
        signalerHistorique();
    });
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                auto repondre = [](QPointer<WebEngineViewController> self, QCoro::Task<bool> question,
                                   QUrl origin, QWebEnginePage::Feature feature) -> QCoro::Task<void> {
                    const bool oui = co_await std::move(question);
                    if (self && self->page_)
                        self->page_->setFeaturePermission(origin, feature,
                                                          oui ? QWebEnginePage::PermissionGrantedByUser
                                                              : QWebEnginePage::PermissionDeniedByUser);
                };
                async::fireAndForget(repondre(this, askPermission({origin, permissionDe(feature), false}), origin, feature),
                                     QStringLiteral("WEB"));
            });
    co_return;
}

QWidget *WebEngineViewController::view()
{
    return view_;
}

void WebEngineViewController::openNewWindowsInPlace()
{
    if (page_)
        page_->nouvellesFenetresIci = true;
}

void WebEngineViewController::navigate(const QUrl &url)
{
    if (page_)
        page_->load(url);
}

void WebEngineViewController::loadHtml(const QString &html)
{
    if (!page_)
        return;
    const QByteArray octets = html.toUtf8();
    if (octets.size() <= kHtmlDirectMax) {
        page_->setHtml(html);
        return;
    }
    htmlVolumineux_ = std::make_unique<QTemporaryFile>(QStringLiteral("kovra-page-XXXXXX.html"));
    if (!htmlVolumineux_->open() || htmlVolumineux_->write(octets) != octets.size() || !htmlVolumineux_->flush())
        throw WebViewUnavailable("page trop volumineuse pour être affichée");
    page_->load(QUrl::fromLocalFile(htmlVolumineux_->fileName()));
}

void WebEngineViewController::goBack()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Back);
}

void WebEngineViewController::goForward()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Forward);
}

void WebEngineViewController::reload()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Reload);
}

void WebEngineViewController::signalerHistorique()
{
    if (!page_)
        return;
    const bool retour = page_->history()->canGoBack();
    const bool avant = page_->history()->canGoForward();
    if (historiqueSignale_ && retour == dernierRetour_ && avant == dernierAvant_)
        return;
    historiqueSignale_ = true;
    dernierRetour_ = retour;
    dernierAvant_ = avant;
    Q_EMIT historyChanged(retour, avant);
}

} // namespace kovra
