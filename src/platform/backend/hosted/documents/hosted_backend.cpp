#include "platform/backend/hosted/documents/hosted_backend.h"

#include "platform/backend/device/embedded_document_client.h"
#include "platform/backend/firestore.h"
#include "platform/backend/hosted/hosted_auth.h"
#include "platform/backend/hosted/hosted_clients.h"
#include "utils/app_config.h"
#include "utils/log.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace kovra::backend::hosted {

namespace {

QByteArray systemRootCertificates()
{
    QByteArray pem;
    for (const QSslCertificate &certificate : QSslConfiguration::systemCaCertificates())
        pem += certificate.toPem();
    return pem;
}

} // namespace

GrpcTransportOptions HostedBackend::transportOptions(const BackendConfig &config)
{
    GrpcTransportOptions options;
    options.endpoint = config.documentsEndpoint();
    options.plaintext = config.documentsPlaintext();
    options.projectId = config.projectId;
    if (!options.plaintext)
        options.rootCertificates = systemRootCertificates();
    return options;
}

QCoro::Task<std::unique_ptr<HostedBackend>> HostedBackend::open(BackendConfig config, HostedBackendOptions options)
{
    std::unique_ptr<HostedBackend> backend(new HostedBackend);
    backend->clients_ = std::make_unique<HostedClients>(config, options.secrets);
    backend->transport_ = std::make_shared<GrpcDocumentTransport>(transportOptions(config), options.timings);

    EmbeddedDocumentClient::Options cache;
    cache.cacheFile = options.cacheFile;
    cache.tokenProvider = backend->clients_->identityTokens();
    auto client = EmbeddedDocumentClient::create(backend->transport_, cache);
    if (!client) {
        BackendError error = client.error();
        error.message = QStringLiteral("Le cache local des documents ne peut pas être ouvert : %1").arg(error.message);
        throw BackendException(error);
    }
    backend->documents_ = std::move(*client);
    if (!backend->documents_->openingNotice().isEmpty())
        backend->notices_.append(backend->documents_->openingNotice());
    // Writes queued before sign-in wait for an identity; listen targets start
    // again with the new one.
    EmbeddedDocumentClient *raw = backend->documents_.get();
    QObject::connect(&backend->clients_->auth(), &Auth::userChanged, raw, [raw] { raw->identityChanged(); });
    backend->firestore_ = std::make_unique<Firestore>(backend->documents_);

    co_await backend->clients_->restoreSession();
    log::line(QStringLiteral("BACKEND"), QStringLiteral("Backend hébergé ouvert : projet %1, documents sur %2%3")
                                             .arg(config.projectId, config.documentsEndpoint(),
                                                  config.documentsPlaintext() ? QStringLiteral(" (émulateur)")
                                                                              : QString()));
    co_return backend;
}

HostedBackend::~HostedBackend()
{
    // The facade and the client before the transport they speak through.
    firestore_.reset();
    documents_.reset();
    transport_.reset();
}

HostedAuth &HostedBackend::auth() const { return clients_->auth(); }

BackendServices HostedBackend::services() const { return clients_->services(firestore_.get()); }

} // namespace kovra::backend::hosted
