#pragma once
// The root view: what the window shows for the sign-in state — a splash
// while the session is being resolved, the sign-in screen while signed out
// or signing in, the adviser's shell for role "conseiller", otherwise the
// home shell behind the leave gate. Each kind of screen has a key; a new key
// replaces the whole subtree (a new user or workspace gets new screens),
// with a 250-ms cross-fade. The root also starts the per-workspace services
// when a workspace is signed in and stops them when it is left, once per
// change, after the frame in which the state changed.
#include "state/auth_controller.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QPropertyAnimation;

namespace kovra {

class ThemeController;

namespace db {
class AppDatabase;
}

class ChatController;
class DriftChatRepository;
class LoginBackend;
class TenantController;

// What the root needs of the rest of the process.
struct RootHooks
{
    // The local store: the sign-in screen's remembered accounts, and the
    // account remembered at each sign-in. Null: neither.
    db::AppDatabase *database = nullptr;
    // Stops the workspace's synchronisation at sign-out.
    std::function<void()> arreterSynchro;
    // The theme choice the help sheet shows and changes. Null: no selector effect.
    ThemeController *theme = nullptr;
};

class RootView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFonduMs = 250;
    static inline const QString kCleSplash = QStringLiteral("splash");
    static inline const QString kCleLogin = QStringLiteral("login");
    static inline const QString kCleConseiller = QStringLiteral("zlmo");

    RootView(AuthController &auth, TenantController &tenant, RootHooks hooks, QWidget *parent = nullptr);
    ~RootView() override;

    const QString &cleCourante() const { return cle_; }
    QWidget *ecranCourant() const { return ecran_; }
    // A cross-fade is under way (the outgoing screen is still there).
    bool enTransition() const { return !sortant_.isNull(); }
    // The workspace whose services were last started ("" when none).
    const QString &tenantDemarre() const { return tenantDemarre_; }
    // The chat repository of the signed-in workspace (none while signed out).
    const std::shared_ptr<DriftChatRepository> &depotDiscussions() const { return depot_; }
    // The inbox and open-conversation state of the signed-in user (none
    // while signed out).
    ChatController *chatController() const { return chat_.get(); }

    // The key of the screen for a state: "splash", "login", "zlmo", or
    // "conge-<workspace>-<uid>".
    static QString clepour(AuthStatus status, const std::optional<AppUser> &user);

    // What the application's lifecycle changes do (resumed, paused).
    void etatApplicationChange(Qt::ApplicationState etat);

Q_SIGNALS:
    void ecranChange(const QString &cle);

private:
    void reconstruire();
    void demarrerEspace(const QString &tenantId);
    void quitterEspace();
    QWidget *construire(const QString &cle);
    void montrer(QWidget *ecran);

    QPointer<AuthController> auth_;
    QPointer<TenantController> tenant_;
    RootHooks hooks_;
    std::unique_ptr<LoginBackend> loginBackend_;
    QString tenantDemarre_;
    std::shared_ptr<DriftChatRepository> depot_;
    // Declared after the repository it reads: it goes first.
    std::unique_ptr<ChatController> chat_;
    QString cle_;
    QPointer<QWidget> ecran_;
    QPointer<QWidget> sortant_;
    QPointer<QPropertyAnimation> fondu_;
    Qt::ApplicationState etatApp_ = Qt::ApplicationActive;
};

// The splash shown while the session is being resolved.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
};

} // namespace kovra
