#pragma once
// The hosted document database reached over its public v1 gRPC API, as a
// DocumentTransport: what the embedded server answers in this process, the
// hosted database answers over the network.
//
// gRPC's asynchronous calls complete on a queue served by a worker thread of
// the transport's own; every piece of state lives on that thread, and the
// answers and pushes go back through each client's ReplyMailbox.
// - get: BatchGetDocuments; query: RunQuery; count: RunAggregationQuery.
// - commitBatch: Commit, then the written documents read back as of the
//   commit time, for the versions the acknowledgement carries.
// - commitTransaction: BeginTransaction, the read documents fetched within
//   the transaction and compared with the versions the client read (a change
//   fails "aborted", as on the embedded server, and the transaction is rolled
//   back), then Commit within it.
// - listen: one bidirectional Listen stream per client, its targets
//   multiplexed on it. Changes are handed over at the server's consistent
//   points only (a target once it is current), with each target's resume
//   token kept for the next stream; a broken stream is opened again after a
//   growing delay and resumes its targets. Documents that leave a query's
//   result without the server saying they were deleted are looked up, so
//   that the cache never keeps a deleted document.
// - Every call carries the identity token as "authorization: Bearer".
// - The hosted database acknowledges only what is on its disk: every
//   acknowledged write is durable.
#include "platform/backend/document_transport.h"

#include <atomic>
#include <memory>

namespace kovra::backend::hosted {

struct GrpcTransportOptions
{
    QString endpoint;       // "host:port"
    bool plaintext = false; // without TLS: emulators and peers on loopback only
    QString projectId;
    QString databaseId = QStringLiteral("(default)");
    // The certificates TLS trusts (PEM); empty: gRPC's own list.
    QByteArray rootCertificates;
};

// Injectable delays, so that tests never wait for real ones.
struct GrpcTransportTimings
{
    int callTimeoutMs = 60000;    // one call, answer included
    int reconnectFirstMs = 1000;  // first wait after a listen stream broke
    int reconnectMaxMs = 60000;   // the wait doubles up to this
};

class GrpcDocumentTransport final : public DocumentTransport
{
public:
    explicit GrpcDocumentTransport(GrpcTransportOptions options, GrpcTransportTimings timings = {});
    ~GrpcDocumentTransport() override; // calls in flight end without answer

    quint64 attachClient(std::shared_ptr<ReplyMailbox> mailbox, PushHandler onPush) override;
    void detachClient(quint64 connection) override;
    void get(quint64 connection, Token token, ResourcePath path, Reply<std::optional<Document>> reply) override;
    void query(quint64 connection, Token token, QuerySpec query, Reply<QList<Document>> reply) override;
    void count(quint64 connection, Token token, QuerySpec query, Reply<qint64> reply) override;
    void commitBatch(quint64 connection, Token token, BatchRequest batch, Reply<WriteAck> reply) override;
    void commitTransaction(quint64 connection, Token token, QList<TransactionRead> reads, QList<WriteOp> writes,
                           Reply<WriteAck> reply) override;
    void listen(quint64 connection, Token token, qint64 targetId, ListenTarget target) override;
    void unlisten(quint64 connection, qint64 targetId) override;
    void dropTargets(quint64 connection) override;

    quint64 durabilityMark() const override { return 0; }
    bool isDurable(quint64) const override { return true; }
    void whenDurable(quint64, std::function<void(bool)> done) override { done(true); }

    // Breaks every listen stream as a dropped link would; each opens again
    // after its delay and resumes its targets.
    void interruptListenStreams();

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
    std::atomic<quint64> nextConnection_{1};
};

} // namespace kovra::backend::hosted
