#include "platform/backend/embedded/embedded_push.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "platform/backend/embedded/auth_embedded.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/device/embedded_document_client.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/embedded_file_storage.h"
#include "platform/backend/embedded/functions_host.h"
#include "platform/backend/embedded/http_server.h"
#include "platform/backend/embedded/auth/signing_key_custody.h"
#include "platform/backend/embedded/server_files.h"
#include "platform/backend/embedded/storage/storage_server.h"
#include "platform/files/private_files.h"
#include "utils/log.h"

#include "platform/sqlite/file_health.h"

#include <QDir>
#include <QFile>

namespace kovra::backend {

struct EmbeddedBackend::Parts
{
    NetworkLink link;
    std::unique_ptr<EmbeddedAuthServer> authServer;
    std::shared_ptr<EmbeddedDocumentServer> documentServer;
    HttpServer http;
    std::unique_ptr<FunctionsHost> functions;
    std::unique_ptr<EmbeddedStorageServer> storageServer;

    std::unique_ptr<EmbeddedAuth> auth;
    std::shared_ptr<EmbeddedDocumentClient> documentClient;
    std::unique_ptr<Firestore> firestore;
    std::unique_ptr<EmbeddedFileStorage> storage;
    std::unique_ptr<EmbeddedPush> push;
    QString hostFault;
    QStringList notices;
    bool sessionDropped = false;
    QStringList files; // the SQLite files opened, each once it opened
};

namespace {

BackendError openError(const QString &what, const BackendError &cause)
{
    return BackendError{cause.domain, cause.code,
                        QStringLiteral("Ouverture du backend embarqué impossible (%1) : %2").arg(what, cause.message)};
}

Status makeDir(const QString &path)
{
    if (platform::makePrivateDir(path))
        return Ok{};
    return firestoreError(code::Internal, QStringLiteral("Dossier impossible à créer : %1").arg(path));
}

TokenVerifier verifierFor(EmbeddedAuthServer *server)
{
    return [server](const QString &token) -> Result<CallContext> {
        Result<VerifiedToken> verified = server->verifyIdToken(token);
        if (!verified)
            return verified.error();
        return CallContext{verified->uid, verified->claims, true, token};
    };
}

// The current identity token of the signed-in user, or none; a token that
// cannot be had (offline refresh, signed out) is none, never an error. A
// valid token is handed over at once: the device asks for it before every
// request it sends.
std::function<QCoro::Task<std::optional<QString>>()> tokenProviderFor(EmbeddedAuth *auth)
{
    return [auth]() -> QCoro::Task<std::optional<QString>> {
        if (std::optional<QString> fresh = auth->freshIdToken())
            co_return fresh;
        if (!auth->currentUser())
            co_return std::nullopt;
        std::optional<QString> token;
        try {
            IdTokenResult result = co_await auth->getIdToken(false);
            token = result.token;
        } catch (const BackendException &) {
        }
        co_return token;
    };
}

// The device's session file only keeps a sign-in, which signing in again
// gives back: a damaged one goes (with the tokens it held) rather than keep
// the application refusing and retrying on it.
std::optional<QString> dropDamagedSession(const QString &path)
{
    const sqlite::FileHealth health = sqlite::checkFile(path);
    if (!health.damaged())
        return std::nullopt;
    log::failure(QStringLiteral("BACKEND"), QStringLiteral("Session de l'appareil endommagée, effacée : %1").arg(path),
                 health.detail);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    return QStringLiteral("La session enregistrée sur cet appareil était endommagée : reconnectez-vous.");
}

} // namespace

EmbeddedBackend::EmbeddedBackend() : d_(std::make_unique<Parts>()) {}

EmbeddedBackend::~EmbeddedBackend()
{
    // Device side first: it holds references to the servers.
    d_->push.reset();
    d_->storage.reset();
    d_->firestore.reset();
    d_->documentClient.reset();
    d_->auth.reset();
    d_->storageServer.reset();
    d_->functions.reset();
    d_->http.close();
    d_->documentServer.reset();
    d_->authServer.reset();
    // Closed cleanly: the next opening need not read them again (see sqlite::checkFile).
    for (const QString &file : std::as_const(d_->files))
        sqlite::stampClosed(file);
}

QCoro::Task<std::unique_ptr<EmbeddedBackend>> EmbeddedBackend::open(Options options)
{
    std::unique_ptr<EmbeddedBackend> backend(new EmbeddedBackend());
    Parts &p = *backend->d_;
    const QString serverDir = options.folder + QStringLiteral("/server");
    const QString deviceDir = options.folder + QStringLiteral("/device");
    makeDir(options.folder).take();
    makeDir(serverDir).take();
    makeDir(serverDir + QStringLiteral("/storage")).take();
    makeDir(deviceDir).take();
    ServerFiles serverFiles(serverDir);
    auto checked = [&serverFiles](const QString &file, const QString &service) {
        if (Status s = serverFiles.check(file, service); !s)
            throw BackendException(s.error());
    };

    checked(QStringLiteral("auth.sqlite"), QStringLiteral("de connexion"));
    EmbeddedAuthServer::Options authOptions;
    authOptions.path = serverFiles.path(QStringLiteral("auth.sqlite"));
    authOptions.projectId = options.projectId;
    authOptions.keyKeptOutside = true;
    Result<std::unique_ptr<EmbeddedAuthServer>> authServer = EmbeddedAuthServer::open(authOptions);
    if (!authServer)
        throw BackendException(openError(QStringLiteral("connexion"), authServer.error()));
    p.authServer = std::move(*authServer);
    Status keySecured = co_await SigningKeyCustody::secure(*p.authServer, options.secrets);
    if (!keySecured)
        throw BackendException(openError(QStringLiteral("connexion"), keySecured.error()));
    serverFiles.remember(QStringLiteral("auth.sqlite"));
    p.files.append(authOptions.path);
    const TokenVerifier verifier = verifierFor(p.authServer.get());

    checked(QStringLiteral("documents.sqlite"), QStringLiteral("des documents"));
    auto documentServer = EmbeddedDocumentServer::start(serverFiles.path(QStringLiteral("documents.sqlite")), verifier);
    if (!documentServer)
        throw BackendException(openError(QStringLiteral("documents"), documentServer.error()));
    p.documentServer = std::move(*documentServer);
    serverFiles.remember(QStringLiteral("documents.sqlite"));
    p.files.append(serverFiles.path(QStringLiteral("documents.sqlite")));

    Status listening = p.http.listen(options.port);
    if (!listening) {
        p.hostFault = QStringLiteral("Le port local %1 est occupé par un autre programme : fonctions serveur et "
                                     "téléchargements indisponibles. Libérez ce port (ou choisissez-en un autre "
                                     "avec KOVRA_EMBEDDED_PORT) puis redémarrez Kovra.")
                          .arg(options.port);
        log::failure(QStringLiteral("BACKEND"), p.hostFault, listening.error().message);
        // Said on screen once the window shows, not only in the log.
        p.notices.append(p.hostFault);
    }
    p.functions = std::make_unique<FunctionsHost>(p.http, verifier);
    p.storageServer = std::make_unique<EmbeddedStorageServer>(serverDir + QStringLiteral("/storage"), options.bucket,
                                                              verifier, p.http);
    checked(QStringLiteral("storage/storage.sqlite"), QStringLiteral("des fichiers"));
    Status storageOpened = co_await p.storageServer->open();
    if (!storageOpened)
        throw BackendException(openError(QStringLiteral("fichiers"), storageOpened.error()));
    serverFiles.remember(QStringLiteral("storage/storage.sqlite"));
    p.files.append(serverFiles.path(QStringLiteral("storage/storage.sqlite")));

    NetworkLink *link = &p.link;
    EmbeddedAuth::Options deviceAuth;
    deviceAuth.storePath = deviceDir + QStringLiteral("/session.sqlite");
    if (std::optional<QString> notice = dropDamagedSession(deviceAuth.storePath)) {
        p.notices.append(*notice);
        p.sessionDropped = true;
    }
    deviceAuth.online = [link] { return link->httpsReachable(); };
    deviceAuth.secrets = options.secrets;
    Result<std::unique_ptr<EmbeddedAuth>> auth = EmbeddedAuth::open(*p.authServer, deviceAuth);
    if (!auth)
        throw BackendException(openError(QStringLiteral("session"), auth.error()));
    p.auth = std::move(*auth);
    co_await p.auth->restoreSession();
    p.files.append(deviceAuth.storePath);

    EmbeddedDocumentClient::Options cacheOptions;
    cacheOptions.cacheFile = deviceDir + QStringLiteral("/cache.sqlite");
    cacheOptions.link = link;
    cacheOptions.tokenProvider = tokenProviderFor(p.auth.get());
    auto client = EmbeddedDocumentClient::create(p.documentServer, cacheOptions);
    if (!client)
        throw BackendException(openError(QStringLiteral("cache local"), client.error()));
    p.documentClient = std::move(*client);
    p.files.append(cacheOptions.cacheFile);
    if (!p.documentClient->openingNotice().isEmpty())
        p.notices.append(p.documentClient->openingNotice());
    // Writes queued before sign-in wait for an identity; send them once there is one.
    EmbeddedDocumentClient *rawClient = p.documentClient.get();
    QObject::connect(p.auth.get(), &Auth::userChanged, rawClient, [rawClient] { rawClient->identityChanged(); });
    p.firestore = std::make_unique<Firestore>(p.documentClient);
    p.push = std::make_unique<EmbeddedPush>(*p.authServer, *p.auth);

    p.storage = std::make_unique<EmbeddedFileStorage>(p.storageServer.get(), link, tokenProviderFor(p.auth.get()));
    if (const int corrected = platform::makePrivateTree(options.folder); corrected > 0)
        log::line(QStringLiteral("BACKEND"),
                  QStringLiteral("Accès restreint au seul propriétaire pour %1 dossiers et fichiers").arg(corrected));
    if (p.hostFault.isEmpty())
        log::line(QStringLiteral("BACKEND"), QStringLiteral("Backend embarqué ouvert sur %1").arg(p.http.baseUrl()));
    else
        log::line(QStringLiteral("BACKEND"), QStringLiteral("Backend embarqué ouvert sans serveur local"));
    co_return backend;
}

Auth &EmbeddedBackend::auth() { return *d_->auth; }
Firestore &EmbeddedBackend::firestore() { return *d_->firestore; }
FileStorage &EmbeddedBackend::storage() { return *d_->storage; }
NetworkLink &EmbeddedBackend::link() { return d_->link; }
QString EmbeddedBackend::functionsBaseUrl() const { return d_->http.isListening() ? d_->http.baseUrl() : QString(); }
QString EmbeddedBackend::hostFault() const { return d_->hostFault; }
const QStringList &EmbeddedBackend::openingNotices() const { return d_->notices; }
bool EmbeddedBackend::sessionDropped() const { return d_->sessionDropped; }
BackendServices EmbeddedBackend::services()
{
    return BackendServices{d_->auth.get(), d_->firestore.get(), d_->storage.get(), &d_->link, functionsBaseUrl(),
                           d_->hostFault};
}
EmbeddedAuthServer &EmbeddedBackend::authServer() { return *d_->authServer; }
EmbeddedDocumentServer &EmbeddedBackend::documentServer() { return *d_->documentServer; }
FunctionsHost &EmbeddedBackend::functions() { return *d_->functions; }
EmbeddedPush &EmbeddedBackend::push() { return *d_->push; }
HttpServer &EmbeddedBackend::http() { return d_->http; }
TokenVerifier EmbeddedBackend::tokenVerifier() const { return verifierFor(d_->authServer.get()); }

EmbeddedBackend::OtherDevice::~OtherDevice()
{
    // Its listeners and queued writes go before the session they read.
    firestore_.reset();
    client_.reset();
    auth_.reset();
}

Auth &EmbeddedBackend::OtherDevice::auth() { return *auth_; }
Firestore &EmbeddedBackend::OtherDevice::firestore() { return *firestore_; }

QCoro::Task<std::unique_ptr<EmbeddedBackend::OtherDevice>> EmbeddedBackend::openOtherDevice(QString folder,
                                                                                            QString email,
                                                                                            QString password)
{
    if (Status dossier = makeDir(folder); !dossier)
        throw BackendException(openError(QStringLiteral("appareil"), dossier.error()));
    auto device = std::unique_ptr<OtherDevice>(new OtherDevice);
    NetworkLink *link = &device->link_;
    EmbeddedAuth::Options authOptions;
    authOptions.storePath = folder + QStringLiteral("/session.sqlite");
    authOptions.online = [link] { return link->httpsReachable(); };
    Result<std::unique_ptr<EmbeddedAuth>> auth = EmbeddedAuth::open(*d_->authServer, authOptions);
    if (!auth)
        throw BackendException(openError(QStringLiteral("session"), auth.error()));
    EmbeddedAuth *rawAuth = auth->get();
    device->auth_ = std::move(*auth);
    co_await rawAuth->signInWithEmailAndPassword(email, password);

    EmbeddedDocumentClient::Options cacheOptions;
    cacheOptions.cacheFile = folder + QStringLiteral("/cache.sqlite");
    cacheOptions.link = link;
    cacheOptions.tokenProvider = tokenProviderFor(rawAuth);
    auto client = EmbeddedDocumentClient::create(d_->documentServer, cacheOptions);
    if (!client)
        throw BackendException(openError(QStringLiteral("cache local"), client.error()));
    device->client_ = *client;
    device->firestore_ = std::make_unique<Firestore>(device->client_);
    co_return device;
}

} // namespace kovra::backend
