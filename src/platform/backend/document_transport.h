#pragma once
// What a document client needs from wherever the authoritative documents
// are: the device-side calls of a document server. The embedded server in
// this process is one such place; the hosted database reached over its
// public gRPC API (GrpcDocumentTransport) is another.
//
// Every call may be made from the client's thread; every answer and every
// push comes back through the client's ReplyMailbox, on that thread, never
// from within the call itself. A call made with a connection that was
// detached is dropped without answer.
//
// The plain types of these calls (ReplyMailbox, ListenTarget, TargetUpdate,
// WriteAck, BatchRequest) are still declared with the embedded server, which
// implements this interface; this header names them ahead and includes that
// one at its end, so that either may be included first.
#include "platform/backend/document_client.h"

namespace kovra::backend {

class ReplyMailbox;
struct ListenTarget;
struct TargetUpdate;
struct WriteAck;
struct BatchRequest;

class DocumentTransport
{
public:
    using Token = std::optional<QString>;
    template <typename T>
    using Reply = std::function<void(Result<T>)>;
    using PushHandler = std::function<void(const TargetUpdate &)>;

    virtual ~DocumentTransport() = default;

    // One connection per client; pushes of its listen targets go to onPush.
    virtual quint64 attachClient(std::shared_ptr<ReplyMailbox> mailbox, PushHandler onPush) = 0;
    virtual void detachClient(quint64 connection) = 0;

    virtual void get(quint64 connection, Token token, ResourcePath path, Reply<std::optional<Document>> reply) = 0;
    virtual void query(quint64 connection, Token token, QuerySpec query, Reply<QList<Document>> reply) = 0;
    virtual void count(quint64 connection, Token token, QuerySpec query, Reply<qint64> reply) = 0;
    virtual void commitBatch(quint64 connection, Token token, BatchRequest batch, Reply<WriteAck> reply) = 0;
    // Fails "aborted" when a read document changed since it was read: the
    // client then runs the transaction again.
    virtual void commitTransaction(quint64 connection, Token token, QList<TransactionRead> reads,
                                   QList<WriteOp> writes, Reply<WriteAck> reply) = 0;

    // The first push of a target carries `initial`; a refused target gets one
    // push with `error` and ends.
    virtual void listen(quint64 connection, Token token, qint64 targetId, ListenTarget target) = 0;
    virtual void unlisten(quint64 connection, qint64 targetId) = 0;
    virtual void dropTargets(quint64 connection) = 0; // the connection went away: its targets end

    // Whether an acknowledged write would survive a power cut of the server
    // (see EmbeddedDocumentServer); a server that acknowledges only what is
    // on its disk says every mark is durable.
    virtual quint64 durabilityMark() const = 0;
    virtual bool isDurable(quint64 mark) const = 0;
    virtual void whenDurable(quint64 mark, std::function<void(bool)> done) = 0;
};

} // namespace kovra::backend

#include "platform/backend/embedded/documents/embedded_document_server.h"
