#pragma once
// The server side of the embedded document database: an authoritative
// DocumentStore in its own file, worked on by its own thread.
//
// Clients (EmbeddedDocumentClient, one per simulated device) call the
// methods of the "device side" below from their own thread; the work runs
// on the server thread and every answer or push comes back through the
// client's ReplyMailbox, on the client's thread. The server applies the
// access rules, gives each commit a time later than the previous one,
// remembers the batches it applied (a re-sent batch gets its first answer)
// and keeps listen targets up to date: after each commit, the targets whose
// collection or document changed are evaluated again and only the
// differences are pushed.
#include "platform/backend/embedded/documents/access_rules.h"
#include "platform/backend/document_client.h"
#include "platform/backend/embedded/documents/document_store.h"
#include "platform/backend/document_transport.h"

#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

namespace kovra::backend {

// Carries closures from the server thread to a receiver living on a client
// thread. After close() nothing more is delivered.
class ReplyMailbox
{
public:
    explicit ReplyMailbox(QObject *receiver) : receiver_(receiver) {}
    void post(std::function<void()> fn);
    void close();
    // Any thread: how many closures were posted so far (a receiver waiting
    // awake for one watches it change).
    quint64 posted() const { return posted_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    QObject *receiver_;
    std::atomic<quint64> posted_{0};
};

// What a listen follows: one document or one query.
struct ListenTarget
{
    std::optional<ResourcePath> document;
    std::optional<QuerySpec> query;
};

// A change of one listen target as the server pushes it.
struct TargetUpdate
{
    qint64 targetId = 0;
    QList<Document> upserts;       // server versions to keep in the cache
    QList<ResourcePath> deletes;   // documents that no longer exist on the server
    QList<ResourcePath> added;     // entered the target's result
    QList<ResourcePath> removed;   // left it
    bool initial = false;          // the first, complete result of the target
    std::optional<BackendError> error; // the listen is refused and dropped
};

// The server's answer to an applied write: the resulting versions.
struct WriteAck
{
    Timestamp commitTime;
    QList<Document> docs;
    QList<ResourcePath> deleted;
};

struct BatchRequest
{
    QString clientId;
    qint64 batchId = 0;
    qint64 ackedBelow = 0; // every batch of this client below it is settled: its record may go
    QList<WriteOp> writes;
};

class ServerCore;

class EmbeddedDocumentServer : public QObject, public DocumentTransport
{
    Q_OBJECT
public:
    using Token = std::optional<QString>;
    template <typename T>
    using Reply = std::function<void(Result<T>)>;
    using PushHandler = std::function<void(const TargetUpdate &)>;

    // Opens (creating when needed) the store and starts the server thread.
    static Result<std::shared_ptr<EmbeddedDocumentServer>> start(const QString &file, IdentityVerifier verifier);
    ~EmbeddedDocumentServer() override;

    void setRuleHook(RuleHook hook);
    void setGlobalCollections(QStringList ids);

    // Server-side code (provisioning, server functions): no rules. Call from
    // the thread that created the server.
    QCoro::Task<Timestamp> adminCommit(QList<WriteOp> writes);
    QCoro::Task<std::optional<Document>> adminGet(ResourcePath path);
    QCoro::Task<QList<Document>> adminQuery(QuerySpec query);

    // Device side, thread-safe: answers come back through the mailbox.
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
    void dropTargets(quint64 connection) override; // the connection went away: its targets end

    // Any thread. A write is answered once committed, before the log that
    // holds it reaches the disk (one flush for many writes instead of one
    // each): a mark taken after an answer covers that write, and a power cut
    // can no longer take it back once the mark is durable. `done(true)` once
    // it is (at once, or on another thread after a flush), `done(false)` when
    // the server stops first.
    quint64 durabilityMark() const override;
    bool isDurable(quint64 mark) const override;
    void whenDurable(quint64 mark, std::function<void(bool)> done) override;

private:
    EmbeddedDocumentServer();
    // Requests run on the server thread in the order they were posted. The
    // thread waits on a queue of its own rather than in an event loop: a
    // request then costs its sender one wake-up and the server no turn of
    // an event loop.
    void post(std::function<void(ServerCore &)> work);
    void serve(); // the server thread, until the server stops
    // How long the thread stays awake for a next request before it sleeps,
    // while the requests come that close to one another.
    static constexpr std::chrono::microseconds kAwakeWait{100};

    std::unique_ptr<QThread> thread_;
    std::mutex queueMutex_;
    std::deque<std::function<void(ServerCore &)>> queue_; // under queueMutex_
    bool stopping_ = false;                               // under queueMutex_
    QSemaphore pending_;                                  // one per request posted, and one to stop
    std::unique_ptr<ServerCore> core_;
    std::atomic<quint64> nextConnection_{1};
};

} // namespace kovra::backend
