#include "app/kovra_app.h"

#include "services/boot_trace.h"
#include "services/marque_app.h"
#include "services/network_service.h"
#include "services/update/app_update_service.h"
#include "state/tenant_controller.h"
#include "state/theme_controller.h"
#include "ui/common/bandeau_connexion_comme.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/flottantes/couche_fenetres_discussion.h"
#include "ui/flottantes/couche_fenetres_email.h"
#include "ui/update/dialogues_maj.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kovra {

KovraApp::KovraApp(RootHooks hooks, AuthTimings authTimings, QObject *parent)
    : QObject(parent), hooks_(std::move(hooks)), authTimings_(std::move(authTimings))
{
    qApp->installEventFilter(this);
}

KovraApp::~KovraApp()
{
    qApp->removeEventFilter(this);
    // The screens read the controllers: the window goes first, then the
    // controllers in the reverse order of their creation.
    window_.reset();
    if (theme_)
        theme_.reset();
    if (tenant_) {
        tenant_->dispose();
        tenant_.reset();
    }
    if (auth_) {
        auth_->dispose();
        auth_.reset();
    }
}

AuthController &KovraApp::auth()
{
    if (!auth_)
        auth_ = std::make_unique<AuthController>(authTimings_);
    return *auth_;
}

TenantController &KovraApp::tenant()
{
    if (!tenant_) {
        tenant_ = std::make_unique<TenantController>();
        const MarqueApp &marque = MarqueApp::instance();
        tenant_->setBrand(TenantController::Brand{marque.nom(), marque.couleur()});
        tenant_->setMilestoneHook(
            [](const QString &jalon, const QString &detail) { BootTrace::instance().mark(jalon, detail); });
        connect(tenant_.get(), &TenantController::changed, this, &KovraApp::appliquerTheme);
    }
    return *tenant_;
}

ThemeController &KovraApp::theme()
{
    if (!theme_) {
        theme_ = std::make_unique<ThemeController>();
        connect(theme_.get(), &ThemeController::changed, this, &KovraApp::appliquerTheme);
    }
    return *theme_;
}

QWidget &KovraApp::window()
{
    if (!window_) {
        // Provided in this order, as the screens below read them.
        AuthController &a = auth();
        TenantController &t = tenant();
        theme();
        appliquerTheme();
        window_ = std::make_unique<QWidget>();
        window_->setObjectName(QStringLiteral("kovraWindow"));
        window_->setWindowTitle(MarqueApp::instance().nom());
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        hooks_.theme = &theme();
        root_ = new RootView(a, t, hooks_);
        // Pages pushed from any screen cover the root view.
        auto *navigateur = new Navigateur(root_);
        Navigateur::setRacine(navigateur);
        // The strip of a session opened as another user stands above every page.
        auto *bandeau = new BandeauConnexionComme(std::make_unique<SourceEmpruntAuth>(a), navigateur);
        // Every screen's short messages open their windows over this one.
        layout->addWidget(new MessagerAuPremierPlan(bandeau));
        // The floating conversation windows lie above every screen, the
        // e-mail ones above them.
        installerFenetresDiscussion(window_.get());
        installerFenetresEmail(window_.get());
        // The update banner floats over every screen of the window.
        installerInterfaceMaj(window_.get(), AppUpdateService::instance());
    }
    return *window_;
}

RootView &KovraApp::root()
{
    window();
    return *root_;
}

void KovraApp::show()
{
    QWidget &w = window();
    w.resize(kLargeur, kHauteur);
    w.show();
}

void KovraApp::appliquerTheme()
{
    if (!tenant_ || !theme_)
        return;
    const ThemeColors couleurs = KovraTheme::forMode(theme_->mode(), tenant_->brandColor());
    // Re-applying a style sheet re-polishes every widget: only on a change.
    if (themeApplique_ && couleurs.dark == dernierTheme_.dark && couleurs.brand == dernierTheme_.brand)
        return;
    themeApplique_ = true;
    dernierTheme_ = couleurs;
    KovraTheme::apply(couleurs);
}

bool KovraApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
        NetworkService::instance().signalerInteraction();
    return QObject::eventFilter(watched, event);
}

} // namespace kovra
