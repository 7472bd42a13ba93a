#include "platform/backend/hosted/hosted_clients.h"

#include "platform/backend/hosted/hosted_auth.h"
#include "platform/backend/hosted/hosted_file_storage.h"
#include "utils/app_config.h"

#include <QPointer>

namespace kovra::backend::hosted {

namespace {

// The signed-in user's identity token, none when nobody is signed in.
QCoro::Task<std::optional<QString>> identityToken(QPointer<HostedAuth> auth)
{
    if (!auth || !auth->currentUser())
        co_return std::nullopt;
    // A valid token at once, without a turn of the event loop.
    if (std::optional<QString> fresh = auth->freshIdToken())
        co_return fresh;
    const IdTokenResult token = co_await auth->getIdToken();
    co_return std::optional<QString>(token.token);
}

StorageTokenProvider tokensOf(HostedAuth *auth)
{
    QPointer<HostedAuth> guarded(auth);
    return [guarded] { return identityToken(guarded); };
}

QString bucketOf(const BackendConfig &config)
{
    return config.storageBucket.isEmpty() ? config.projectId + QStringLiteral(".appspot.com") : config.storageBucket;
}

} // namespace

HostedClients::HostedClients(const BackendConfig &config, SecretStore *secrets, QObject *parent)
    : QObject(parent), functionsBaseUrl_(config.functionsUrl())
{
    HostedAuth::Options authOptions = HostedAuth::optionsFrom(config);
    authOptions.secrets = secrets;
    auth_ = new HostedAuth(std::move(authOptions), this);
    HostedFileStorage::Options storageOptions;
    storageOptions.baseUrl = config.storageEndpoint();
    storageOptions.bucket = bucketOf(config);
    storageOptions.tokens = tokensOf(auth_);
    storage_ = new HostedFileStorage(std::move(storageOptions), this);
}

HostedClients::~HostedClients() = default;

QCoro::Task<void> HostedClients::restoreSession()
{
    return auth_->restoreSession();
}

std::function<QCoro::Task<std::optional<QString>>()> HostedClients::identityTokens() const
{
    return tokensOf(auth_);
}

BackendServices HostedClients::services(Firestore *firestore) const
{
    BackendServices s;
    s.auth = auth_;
    s.firestore = firestore;
    s.storage = storage_;
    s.functionsBaseUrl = functionsBaseUrl_;
    return s;
}

} // namespace kovra::backend::hosted
