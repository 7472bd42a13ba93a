#pragma once
// The main window of a signed-in user — for now its least form until the
// tabs and navigation land: the workspace's name, who is signed in, and
// "Se déconnecter", under the connection banner. After its first frame it
// runs the signed-in start-up (DemarrageConnecte), which it stops when it
// closes.
//
// ConseillerShell is the adviser's counterpart in the same least form.
#include "state/auth_controller.h"
#include "state/tenant_controller.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kovra {

class ConnectionBanner;

class SignedInPanel : public QWidget
{
    Q_OBJECT
public:
    SignedInPanel(AuthController &auth, TenantController &tenant, const QString &sousTitre,
                  QWidget *parent = nullptr);

    ConnectionBanner *banner() const { return banner_; }

protected:
    AuthController *auth() const { return auth_; }

private:
    void refresh();

    QPointer<AuthController> auth_;
    QPointer<TenantController> tenant_;
    ConnectionBanner *banner_ = nullptr;
    QLabel *workspace_ = nullptr;
    QLabel *user_ = nullptr;
    QPushButton *signOut_ = nullptr;
};

class DemarrageConnecte;

class HomeShell : public SignedInPanel
{
    Q_OBJECT
public:
    HomeShell(AuthController &auth, TenantController &tenant, QWidget *parent = nullptr);

    // The signed-in start-up this shell runs after its first frame.
    DemarrageConnecte *demarrage() const { return demarrage_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    DemarrageConnecte *demarrage_ = nullptr;
    bool demarre_ = false;
};

class ConseillerShell : public SignedInPanel
{
    Q_OBJECT
public:
    ConseillerShell(AuthController &auth, TenantController &tenant, QWidget *parent = nullptr);
};

// Shows the leave screen to a user on leave now, else its child; no leave
// record is read yet, so it shows its child.
class CongeGate : public QWidget
{
    Q_OBJECT
public:
    explicit CongeGate(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return child_; }

private:
    QWidget *child_ = nullptr;
};

} // namespace kovra
