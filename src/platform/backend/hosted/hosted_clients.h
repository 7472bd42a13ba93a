#pragma once
// The hosted backend's clients made from the configuration (BackendConfig):
// sign-in, file storage (whose requests carry the signed-in user's identity
// token) and the server functions' address. The document database's client
// is the hosted backend's other part; services() takes it from the caller
// and gives what the application installs as its backend.
#include "platform/backend/backend_services.h"

#include <QObject>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {
class SecretStore;
struct BackendConfig;
} // namespace kovra

namespace kovra::backend::hosted {

class HostedAuth;
class HostedFileStorage;

class HostedClients : public QObject
{
    Q_OBJECT
public:
    // secrets: where the session is kept (null: for the run only).
    HostedClients(const BackendConfig &config, SecretStore *secrets, QObject *parent = nullptr);
    ~HostedClients() override;

    HostedAuth &auth() const { return *auth_; }
    HostedFileStorage &storage() const { return *storage_; }
    const QString &functionsBaseUrl() const { return functionsBaseUrl_; }

    // The kept session back (HostedAuth::restoreSession).
    QCoro::Task<void> restoreSession();
    // The signed-in user's identity token, none when nobody is signed in: what
    // the requests of the storage and of the document database carry.
    std::function<QCoro::Task<std::optional<QString>>()> identityTokens() const;
    // The backend to install, with this document database client.
    BackendServices services(Firestore *firestore) const;

private:
    HostedAuth *auth_;
    HostedFileStorage *storage_;
    QString functionsBaseUrl_;
};

} // namespace kovra::backend::hosted
