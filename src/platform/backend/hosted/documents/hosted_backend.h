#pragma once
// The hosted backend put together from the configuration: the sign-in, file
// storage and functions' address of HostedClients, and the device's document
// database client — the same device cache as on the embedded backend (cache
// file, queued writes, listeners), over the hosted database's gRPC API
// (GrpcDocumentTransport) — seen through the Firestore facade. The start
// installs its services() as the application's backend when the hosted one
// is chosen. No gRPC header is reached from here, so that the application
// links the transport without compiling against it.
#include "platform/backend/backend_services.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/hosted/documents/grpc_document_transport.h"

#include <QCoroTask>
#include <QStringList>
#include <memory>

namespace kovra {
class SecretStore;
struct BackendConfig;
} // namespace kovra

namespace kovra::backend {
class EmbeddedDocumentClient;
class Firestore;
} // namespace kovra::backend

namespace kovra::backend::hosted {

class HostedAuth;
class HostedClients;

struct HostedBackendOptions
{
    // The device's document cache; empty: in memory, for the run only.
    QString cacheFile;
    // Where the session is kept (null: for the run only).
    SecretStore *secrets = nullptr;
    GrpcTransportTimings timings;
};

class HostedBackend
{
public:
    // Builds the clients, opens the document cache (its queued writes leave
    // once someone is signed in) and reads the kept session back. Throws
    // BackendException when the cache cannot be opened.
    static QCoro::Task<std::unique_ptr<HostedBackend>> open(BackendConfig config, HostedBackendOptions options);
    ~HostedBackend();

    HostedClients &clients() const { return *clients_; }
    HostedAuth &auth() const;
    Firestore &firestore() const { return *firestore_; }
    EmbeddedDocumentClient &documents() const { return *documents_; }
    // What the user must be told of this opening (a damaged cache set aside).
    const QStringList &openingNotices() const { return notices_; }
    // The backend to install.
    BackendServices services() const;

    // The transport's options for a configuration: its endpoint, TLS with the
    // system's root certificates unless it names the emulator.
    static GrpcTransportOptions transportOptions(const BackendConfig &config);

private:
    HostedBackend() = default;

    std::unique_ptr<HostedClients> clients_;
    std::shared_ptr<GrpcDocumentTransport> transport_;
    std::shared_ptr<EmbeddedDocumentClient> documents_;
    std::unique_ptr<Firestore> firestore_;
    QStringList notices_;
};

} // namespace kovra::backend::hosted
