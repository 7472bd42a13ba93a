#pragma once
// Devices of the document database over either transport: each device is a
// document client with its own cache file and network link, seen through the
// Firestore facade. Over the embedded server every device shares that server;
// over the hosted database's gRPC peer every device has a transport of its
// own, as separate computers would (each listen target on a stream of its
// own: see StreamPerTarget). A writer outside the devices (another
// connection straight on the transport) plays the rest of the workspace.
#include "platform/backend/hosted/documents/grpc_document_transport.h"
#include "platform/firestore/firestore_fixture.h"
#include "platform/hosted/hosted_peer.h"
#include "platform/hosted/stream_per_target.h"
#include "platform/hosted/transport_device.h"

#include <QUuid>

namespace kovra::test {

enum class TransportKind { Embedded, Grpc };

inline std::string transportName(const ::testing::TestParamInfo<TransportKind> &info)
{
    return info.param == TransportKind::Embedded ? "Embarque" : "GrpcPair";
}

class TransportFixture
{
public:
    // Empty when ready; the reason otherwise.
    QString start(TransportKind kind)
    {
        kind_ = kind;
        if (!dir_.isValid())
            return QStringLiteral("dossier temporaire impossible");
        root_ = QStringLiteral("tenants/t1/essais/%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        if (kind == TransportKind::Embedded) {
            auto s = EmbeddedDocumentServer::start(dir_.filePath(QStringLiteral("server.db")), verifyFakeToken);
            if (!s.ok())
                return s.error().toString();
            server_ = *s;
        } else {
            QString why;
            peer_ = FirestorePeer::shared(&why);
            if (!peer_)
                return why;
        }
        writerTransport_ = newTransport();
        writer_ = std::make_unique<TransportDevice>(*writerTransport_, tokenFor(QStringLiteral("admin"), QStringLiteral("t1")));
        return {};
    }

    void stop()
    {
        devices_.clear();
        writer_.reset();
        writerTransport_.reset();
        server_.reset();
    }

    bool onPeer() const { return kind_ == TransportKind::Grpc; }

    // A transport as a new computer would have: the one embedded server, or
    // a connection of its own to the peer.
    std::shared_ptr<DocumentTransport> newTransport() const
    {
        if (kind_ == TransportKind::Embedded)
            return server_;
        return std::make_shared<StreamPerTarget>(makeGrpcTransport(peer_->endpoint()));
    }

    static std::shared_ptr<hosted::GrpcDocumentTransport> makeGrpcTransport(const QString &endpoint)
    {
        hosted::GrpcTransportOptions options;
        options.endpoint = endpoint;
        options.plaintext = true;
        options.projectId = QString::fromLatin1(FirestorePeer::kProjectId);
        hosted::GrpcTransportTimings timings;
        timings.callTimeoutMs = TransportDevice::kWaitMs;
        timings.reconnectFirstMs = 20;
        timings.reconnectMaxMs = 200;
        return std::make_shared<hosted::GrpcDocumentTransport>(options, timings);
    }

    struct HostDevice
    {
        NetworkLink link;
        QString token;
        std::shared_ptr<DocumentTransport> transport;
        std::shared_ptr<EmbeddedDocumentClient> client;
        std::unique_ptr<Firestore> db;
    };

    // A device signed in as `uid` of the workspace t1; null with a failure
    // recorded when its cache cannot open.
    HostDevice *device(const QString &name, const QString &uid = QStringLiteral("u1"))
    {
        auto d = std::make_unique<HostDevice>();
        d->token = tokenFor(uid, QStringLiteral("t1"));
        d->transport = newTransport();
        HostDevice *raw = d.get();
        EmbeddedDocumentClient::Options options;
        options.cacheFile = dir_.filePath(name + QStringLiteral(".cache.db"));
        options.link = &d->link;
        options.tokenProvider = [raw] { return tokenTask(raw->token); };
        auto c = EmbeddedDocumentClient::create(d->transport, options);
        if (!c.ok()) {
            ADD_FAILURE() << c.error().toString().toStdString();
            return nullptr;
        }
        d->client = *c;
        d->db = std::make_unique<Firestore>(d->client);
        devices_.push_back(std::move(d));
        return raw;
    }

    // Paths under this test's own collection: the peer keeps its data for
    // the whole program.
    QString col(const QString &name) const { return root_ + QLatin1Char('/') + name; }
    ResourcePath at(const QString &relative) const { return ResourcePath::parse(col(relative)).take(); }

    void serverWrite(QList<WriteOp> writes)
    {
        auto ack = writer_->commit(std::move(writes));
        ASSERT_TRUE(ack.ok()) << ack.error().toString().toStdString();
    }
    std::optional<Document> serverDoc(const QString &relative)
    {
        auto read = writer_->get(at(relative));
        EXPECT_TRUE(read.ok()) << read.error().toString().toStdString();
        return read.ok() ? *read : std::nullopt;
    }

private:
    TransportKind kind_ = TransportKind::Embedded;
    QTemporaryDir dir_;
    QString root_;
    std::shared_ptr<EmbeddedDocumentServer> server_;
    FirestorePeer *peer_ = nullptr;
    std::shared_ptr<DocumentTransport> writerTransport_;
    std::unique_ptr<TransportDevice> writer_;
    std::vector<std::unique_ptr<HostDevice>> devices_;
};

} // namespace kovra::test
