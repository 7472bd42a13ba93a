#pragma once
// The application root: the three shared controllers (sign-in, workspace,
// theme), each created when first read and released with the root, and the
// window that hosts the root view: titled with the brand's name, themed from
// the theme mode and the workspace's brand colour, re-themed whenever either
// changes. The window holds the root navigator (the root view and the pages
// pushed over it) inside the one messenger of short messages
// (MessagerAuPremierPlan). Every pointer press in the application tells the
// network watch that the user is active.
#include "app/root_view.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace kovra {

class TenantController;
class ThemeController;

class KovraApp : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLargeur = 1280;
    static constexpr int kHauteur = 720;

    explicit KovraApp(RootHooks hooks, AuthTimings authTimings = {}, QObject *parent = nullptr);
    ~KovraApp() override;

    AuthController &auth();
    TenantController &tenant();
    ThemeController &theme();

    // The top-level window, built on first use (with the root view inside).
    QWidget &window();
    RootView &root();

    // Shows the window at its first size.
    void show();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appliquerTheme();

    RootHooks hooks_;
    AuthTimings authTimings_;
    std::unique_ptr<AuthController> auth_;
    std::unique_ptr<TenantController> tenant_;
    std::unique_ptr<ThemeController> theme_;
    std::unique_ptr<QWidget> window_;
    RootView *root_ = nullptr;
    bool themeApplique_ = false;
    ThemeColors dernierTheme_;
};

} // namespace kovra
