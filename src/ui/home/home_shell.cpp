#include "ui/home/home_shell.h"

#include "services/notification_service.h"
#include "state/auth_controller.h"
#include "state/demarrage_connecte.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/connection_banner.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kovra {

SignedInPanel::SignedInPanel(AuthController &auth, TenantController &tenant, const QString &sousTitre,
                             QWidget *parent)
    : QWidget(parent), auth_(&auth), tenant_(&tenant)
{
    auto *content = new QWidget;
    auto *bar = new QWidget;
    bar->setProperty("kovraRole", QStringLiteral("topBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    workspace_ = new QLabel;
    workspace_->setObjectName(QStringLiteral("workspaceName"));
    workspace_->setProperty("kovraRole", QStringLiteral("topBarTitle"));
    signOut_ = new QPushButton(QStringLiteral("Se déconnecter"));
    signOut_->setObjectName(QStringLiteral("signOutButton"));
    signOut_->setProperty("kovraRole", QStringLiteral("text"));
    barLayout->addWidget(workspace_, 1);
    barLayout->addWidget(signOut_);

    user_ = new QLabel;
    user_->setObjectName(QStringLiteral("userName"));
    user_->setAlignment(Qt::AlignCenter);
    auto *note = new QLabel(sousTitre);
    note->setObjectName(QStringLiteral("shellNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addStretch(1);
    layout->addWidget(user_);
    layout->addWidget(note);
    layout->addStretch(2);

    banner_ = new ConnectionBanner(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(banner_);

    connect(signOut_, &QPushButton::clicked, this, [this] {
        if (auth_)
            async::fireAndForget(auth_->signOut(), QStringLiteral("AUTH"));
    });
    connect(&auth, &AuthController::changed, this, &SignedInPanel::refresh);
    connect(&tenant, &TenantController::changed, this, &SignedInPanel::refresh);
    refresh();
}

void SignedInPanel::refresh()
{
    if (tenant_)
        workspace_->setText(tenant_->displayName());
    if (!auth_)
        return;
    const auto &user = auth_->user();
    user_->setText(user ? QStringLiteral("Connecté : ") + user->displayName() : QString());
    banner_->setSessionNonConfirmee(user.has_value() && !auth_->sessionConfirmee());
}

HomeShell::HomeShell(AuthController &auth, TenantController &tenant, QWidget *parent)
    : SignedInPanel(auth, tenant, QStringLiteral("Les onglets de l'espace arrivent ici."), parent)
{
    setObjectName(QStringLiteral("home"));
    QPointer<AuthController> session(&auth);
    DemarrageConnecte::Crochets crochets;
    // Until the tabs arrive there is nothing to open a notice's conversation
    // or item on: they stay pending for the screen that will show them.
    demarrage_ = new DemarrageConnecte(
        [session]() -> std::optional<AppUser> {
            if (!session || session->status() != AuthStatus::signedIn)
                return std::nullopt;
            return session->user();
        },
        crochets, this);
    demarrage_->creer();
}

void HomeShell::showEvent(QShowEvent *event)
{
    SignedInPanel::showEvent(event);
    if (demarre_)
        return;
    demarre_ = true;
    // After the first frame, so that the window is on screen before the
    // watches begin their reads.
    QTimer::singleShot(0, demarrage_, &DemarrageConnecte::apresPremiereImage);
}

ConseillerShell::ConseillerShell(AuthController &auth, TenantController &tenant, QWidget *parent)
    : SignedInPanel(auth, tenant, QStringLiteral("Espace conseiller"), parent)
{
    setObjectName(QStringLiteral("conseillerShell"));
}

CongeGate::CongeGate(QWidget *child, QWidget *parent) : QWidget(parent), child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace kovra
