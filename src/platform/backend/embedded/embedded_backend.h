#pragma once
// The whole embedded backend in one object: the server side (sign-in,
// documents, file storage, server functions on one loopback HTTP server) and
// this device's side of it (signed-in session, document cache, uploads),
// joined by one NetworkLink.
//
// Files under the folder given:  server/auth.sqlite, server/documents.sqlite,
// server/storage/ — the "hosted" side; device/session.sqlite,
// device/cache.sqlite — what a device keeps. Every folder is kept to its
// owner (0700) and every file too (0600); the modes of existing ones are
// corrected at each opening. The signing key of the sign-in server and the
// device's session tokens go to the protected secret store given.
#include "platform/backend/auth.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/call_context.h"
#include "platform/backend/file_storage.h"
#include "platform/backend/firestore.h"
#include "platform/backend/network_link.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace kovra {
class SecretStore;
}

namespace kovra::backend {

class EmbeddedAuthServer;
class EmbeddedDocumentServer;
class EmbeddedPush;
class EmbeddedStorageServer;
class FunctionsHost;
class HttpServer;

class EmbeddedBackend : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString folder;                  // created when missing
        quint16 port = 0;                // loopback port of the functions and downloads; 0: any free one
        // The protected store of the signing key and the session tokens;
        // null: the system offers none (the key stays in its private file,
        // the tokens in memory for the run).
        SecretStore *secrets = nullptr;
        QString projectId = QStringLiteral("kovra-local");
        QString bucket = QStringLiteral("kovra-local.appspot.com");
    };

    // Opens every part; throws BackendException with a French message when one
    // cannot be opened. A port that is taken is not replaced by another one:
    // addresses kept in documents name this port, and whoever holds it would
    // receive their requests. The backend opens without its loopback host
    // then (see hostFault()).
    // Each file is looked at first: a server file that is damaged, or empty or
    // missing after it held data, refuses the backend ("data-loss", the file
    // named, left as found; see ServerFiles); a damaged session of the device
    // is dropped; a damaged document cache is set aside and its queued writes
    // carried over.
    static QCoro::Task<std::unique_ptr<EmbeddedBackend>> open(Options options);
    ~EmbeddedBackend() override;

    // What the application uses.
    Auth &auth();
    Firestore &firestore();
    FileStorage &storage();
    NetworkLink &link();
    QString functionsBaseUrl() const; // "http://127.0.0.1:<port>"; empty without the host
    // Why the loopback host (server functions, downloads) is not served, in
    // French; empty when it is.
    QString hostFault() const;
    // What the user must be told of this opening (French texts; see open()).
    const QStringList &openingNotices() const;
    // Whether the device's session was found damaged and dropped at opening:
    // whoever kept a copy of the signed-in profile forgets it.
    bool sessionDropped() const;
    BackendServices services();       // to install as the application's backend

    // Server side, for provisioning, server functions and tests.
    EmbeddedAuthServer &authServer();
    EmbeddedDocumentServer &documentServer();
    FunctionsHost &functions();
    // Data pushes: sent by the server side, received by this device.
    EmbeddedPush &push();
    HttpServer &http(); // the loopback server of the functions and downloads
    TokenVerifier tokenVerifier() const;

    // Another device signed in on this same server, as a second computer of
    // the workspace would be: its own session and document cache under
    // `folder`, its own link. It must go before this backend.
    class OtherDevice
    {
    public:
        ~OtherDevice();
        Auth &auth();
        Firestore &firestore();
        NetworkLink &link() { return link_; }

    private:
        friend class EmbeddedBackend;
        NetworkLink link_;
        std::unique_ptr<Auth> auth_;
        std::shared_ptr<DocumentClient> client_;
        std::unique_ptr<Firestore> firestore_;
    };
    // Throws BackendException (French message) when the device cannot open
    // or the sign-in is refused.
    QCoro::Task<std::unique_ptr<OtherDevice>> openOtherDevice(QString folder, QString email, QString password);

private:
    EmbeddedBackend();
    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace kovra::backend
