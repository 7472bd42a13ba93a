#pragma once
// Data pushes of the embedded backend, both sides in one object. The server
// side (the functions that receive customer messages) sends a data map to a
// workspace's members, or to one of them; the device of this backend is a
// recipient while its signed-in user belongs to that workspace (the
// account's "tenantId" claim on the sign-in server) and, for a push to one
// user, is that user. The device hands each push it receives, with its
// user's workspace, to the handler the application installed, on the next
// turn of the event loop; without a handler the push is logged and dropped.
// A push that reaches no device is logged ("[PUSH] ... non remis").
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace kovra::backend {

class Auth;
class EmbeddedAuthServer;

class EmbeddedPush : public QObject
{
    Q_OBJECT
public:
    // The device's workspace (as the sign-in server knows it) and the data.
    using Handler = std::function<void(const QString &tenantId, const QVariantMap &data)>;

    EmbeddedPush(EmbeddedAuthServer &server, Auth &deviceAuth, QObject *parent = nullptr);

    // Device side.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Server side: whether this device is a recipient (then the push is on
    // its way). `uid` empty: every member of the workspace.
    bool envoyer(const QString &tenantId, const QString &uid, const QVariantMap &data);

private:
    EmbeddedAuthServer &server_;
    Auth &auth_;
    Handler handler_;
};

} // namespace kovra::backend
