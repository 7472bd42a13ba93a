#pragma once
// Where every screen finds the observable objects of the signed-in session:
// the sign-in controller, the current workspace and the inbox state of the
// user. The application root sets them (the inbox state at each sign-in,
// none after sign-out); the app bar, the navigation menu and the home shell
// read them and listen to changed() to follow them. Tests set their own.
#include <QObject>
#include <QPointer>

namespace kovra {

class AuthController;
class ChatController;
class TenantController;

class ContexteSession : public QObject
{
    Q_OBJECT
public:
    static ContexteSession &instance();

    AuthController *auth() const;
    TenantController *tenant() const;
    ChatController *chat() const;

    void setAuth(AuthController *auth);
    void setTenant(TenantController *tenant);
    void setChat(ChatController *chat);

Q_SIGNALS:
    // One of the three objects was replaced (not: changed itself).
    void changed();

private:
    QPointer<AuthController> auth_;
    QPointer<TenantController> tenant_;
    QPointer<ChatController> chat_;
};

} // namespace kovra
