#pragma once
// The web view drawn by Qt WebEngine (Chromium): the binding of
// WebViewController that the application installs at start. A page's
// permission requests (camera, microphone, position, notifications...) go to
// the controller's owner one at a time and are answered as it says. Reading
// the clipboard is never offered to pages: the engine keeps it off, so there
// is no request to ask about.
#include "platform/plugins/web_view.h"

#include <QPointer>
#include <memory>

class QTemporaryFile;
class QWebEngineView;

namespace kovra {

class WebEnginePage;

class WebEngineViewController : public WebViewController
{
    Q_OBJECT
public:
    explicit WebEngineViewController(QObject *parent = nullptr);
    ~WebEngineViewController() override;

    QCoro::Task<void> initialize() override;
    QWidget *view() override;
    void openNewWindowsInPlace() override;
    void navigate(const QUrl &url) override;
    void loadHtml(const QString &html) override;
    void goBack() override;
    void goForward() override;
    void reload() override;

    // Installs this binding as the process's web view.
    static void install();

private:
    void signalerHistorique();

    QPointer<QWebEngineView> view_;
    QPointer<WebEnginePage> page_;
    std::unique_ptr<QTemporaryFile> htmlVolumineux_;
    bool dernierRetour_ = false;
    bool dernierAvant_ = false;
    bool historiqueSignale_ = false;
};

} // namespace kovra
