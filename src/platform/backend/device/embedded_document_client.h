#pragma once
// The device side of the embedded document database: a cache file holding
// the server versions this device has seen ("remote_" tables) and the
// persisted queue of the writes not yet confirmed — both in one SQLite
// connection, used on the thread the client lives on. The local view is
// those versions with the queued writes laid over them as they are read: a
// confirmed write stores the server's version once, and nothing else.
//
// The link to the server follows a NetworkLink (and disableNetwork()):
// Online, requests and pushes flow; Offline, server calls fail at once with
// "unavailable", listen targets end (and start again when back online);
// Frozen, requests and answers are held until the link changes. Writes wait
// in the queue whatever the link, and are sent again in order when it
// allows; the server recognises a batch it already applied.
#include "platform/backend/document_client.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/embedded_support.h"
#include "platform/backend/network_link.h"
#include "platform/sqlite/wal_checkpointer.h"
#include "utils/spin_wait.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <map>

struct sqlite3;

namespace kovra::backend {

class EmbeddedDocumentClient : public QObject, public DocumentClient
{
    Q_OBJECT
public:
    // The sign-in service's current identity token (nullopt: signed out).
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Options
    {
        QString cacheFile;           // empty: a cache in memory only (persistence off)
        NetworkLink *link = nullptr; // nullptr: always online
        TokenProvider tokenProvider;
        // How long the cache bookkeeping of an acknowledgement may wait for
        // the next write, which commits it with its own. A caller sending one
        // write after the other (the outbox) comes back within a few
        // milliseconds, after its own bookkeeping on another thread.
        int ackCommitDelayMs = 5;
    };

    // The settings of a cache file (benchmarks give their raw baselines the
    // same). The page cache holds the leaves a device keeps writing (the
    // newest messages of its busy conversations, in both copies) instead of
    // reading them back from the file at every write.
    static constexpr const char *kCacheSettings = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                                  " PRAGMA cache_size=-16384;";

    // Opens the cache, reloads the queued writes and sends them when the link allows.
    static Result<std::shared_ptr<EmbeddedDocumentClient>> create(std::shared_ptr<DocumentTransport> server,
                                                                  Options options);
    ~EmbeddedDocumentClient() override;

    QString clientId() const { return clientId_; }
    int pendingWriteCount() const { return int(batches_.size()); }
    // What the user must be told of this opening, in French: a damaged cache
    // file was set aside and some writes not yet sent could not be read back
    // from it. Empty otherwise.
    const QString &openingNotice() const { return openingNotice_; }

    // To call when the signed-in identity changes. Queued writes are only
    // sent with an identity token (a device restarted before sign-in keeps
    // them); listen targets start again with the new token.
    void identityChanged();

    QCoro::Task<DocumentRead> getDocument(ResourcePath path, Source source) override;
    QCoro::Task<QueryView> runQuery(QuerySpec query, Source source) override;
    QCoro::Task<qint64> runCount(QuerySpec query) override;
    QCoro::Task<void> write(QList<WriteOp> writes) override;
    Subscription listenDocument(ResourcePath path, bool includeMetadataChanges, DocumentViewHandler onNext,
                                ViewErrorHandler onError) override;
    Subscription listenQuery(QuerySpec query, bool includeMetadataChanges, QueryViewHandler onNext,
                             ViewErrorHandler onError) override;
    QCoro::Task<std::optional<Document>> transactionGet(ResourcePath path) override;
    QCoro::Task<void> transactionCommit(QList<TransactionRead> reads, QList<WriteOp> writes,
                                        std::shared_ptr<const bool> cancelled) override;
    bool isOffline() const override;
    void disableNetwork() override;
    void enableNetwork() override;
    QCoro::Task<void> waitForPendingWrites() override;
    quint64 durabilityMark() const override;
    bool isDurable(quint64 mark) const override;
    QCoro::Task<bool> waitUntilDurable(quint64 mark) override;
    QCoro::Task<std::optional<DocumentRead>> getCachedDocument(ResourcePath path) override;

private:
    struct Batch;
    struct View;
    class CacheWork;
    struct Pending
    {
        ResourcePath path;
        int count = 0;
    };
    using Token = std::optional<QString>;

    EmbeddedDocumentClient(std::shared_ptr<DocumentTransport> server, Options options);
    Status open();
    struct Salvage;
    Result<std::optional<Salvage>> setDamagedCacheAside();
    Status restore(const Salvage &salvage);

    NetworkLink::State state() const;
    void onLinkMaybeChanged();
    void goOffline();
    void sendOut(std::function<void()> send);
    void receive(quint64 epoch, std::function<void()> fn);
    QCoro::Task<Token> fetchToken();

    // A request to the server: `send` posts it with the token and the reply
    // function; `process` runs on arrival (in arrival order) and gives the result.
    template <typename T, typename R>
    QCoro::Task<R> call(std::function<void(Token, EmbeddedDocumentServer::Reply<T>)> send,
                        std::function<Result<R>(Result<T>)> process);
    // Coroutine bodies here build no lambdas (GCC 12 mishandles lambdas that
    // capture coroutine parameters): the closures are made by plain functions.
    template <typename R>
    static QCoro::Task<R> runCall(QPointer<EmbeddedDocumentClient> self, std::shared_ptr<embedded::ReplySlot<R>> slot,
                                  std::function<void(Token)> dispatch);
    QCoro::Task<DocumentRead> serverGet(const ResourcePath &path);
    QCoro::Task<QueryView> serverQuery(const QuerySpec &query);

    // The cache's write transaction may stay open after an acknowledgement
    // or a push (their bookkeeping only: nothing a crash must keep), to be
    // committed with the next change that must be durable, or soon after.
    Status beginCacheTransaction(); // the cache's write transaction, left open
    Status commitCache(); // applies what waits, then commits
    Status commitOpenTransaction();
    void scheduleCacheCommit();
    bool cacheTransactionStillOpen();
    bool readyForCacheWork(); // applies what waits, then: whether the transaction is open
    qint64 ackedBelow() const;

    // The versions of recently touched documents as the cache holds them
    // now (the client is the only writer of its file), so that what was
    // just written or read is not read again. Forgotten whenever a
    // transaction of the cache rolls back.
    class Memo
    {
    public:
        // nullptr: unknown (a known absence is an empty optional).
        const std::optional<Document> *find(const QString &key) const;
        void remember(const QString &key, std::optional<Document> doc);
        void remember(QList<DocumentChange> &&stored); // the versions stored
        // Takes the version out (it is about to change); nullopt: unknown.
        std::optional<std::optional<Document>> take(const QString &key);
        void forget();

    private:
        static constexpr qsizetype kGeneration = 512;
        QHash<QString, std::optional<Document>> recent_;
        QHash<QString, std::optional<Document>> older_;
    };
    void forgetMemos();

    // The local view: the server's version as the cache holds it, with the
    // queued writes of the document applied in queue order.
    Result<std::optional<Document>> localVersion(const ResourcePath &path);
    Result<std::optional<Document>> localVersion(const ResourcePath &path, const QString &key);
    Result<QList<Document>> localVersions(const QList<ResourcePath> &paths); // absent ones left out
    Result<QList<Document>> localQuery(const QuerySpec &query);
    Result<std::optional<Document>> remoteVersion(const ResourcePath &path, const QString &key);
    std::optional<Document> withQueuedWrites(const ResourcePath &path, std::optional<Document> doc) const;
    void addPending(const ResourcePath &path, const QString &key);
    void removePending(const QString &key);

    // Cache work (inside a transaction of the caller): the server's versions
    // stored, older answers overtaken by newer pushes left out.
    Status storeRemote(QList<Document> upserts, const QList<ResourcePath> &deletes);
    Result<DocumentRead> cachedDocument(const ResourcePath &path, bool fromCache, bool requirePresent);
    Result<QueryView> syncedQuery(const QuerySpec &query, const QHash<QString, ResourcePath> &serverSet);
    QueryView toView(const QList<Document> &docs, bool fromCache) const;
    bool hasPending(const QString &path) const { return pending_.contains(path); }

    // Writes.
    Status enqueue(const QList<WriteOp> &writes, std::shared_ptr<embedded::ReplySlot<Ok>> ack);
    void pumpSend();
    QCoro::Task<void> sendLoop();
    void sendBatch(qint64 batchId, const Token &token, quint64 epoch);
    void markUnsent(qint64 batchId);
    std::vector<std::unique_ptr<Batch>>::iterator findBatch(qint64 id); // end(): no longer queued
    void onAck(qint64 batchId, Result<WriteAck> result);
    // The event loop is about to sleep: while the server's answers come back
    // quicker than the thread would wake, the answer to the last write sent
    // is waited for awake (once per write, kQuickAnswer at most).
    void awaitQuickAnswer();
    // The cache work of acknowledgements, done after their callers resume.
    void applyAcks();
    // The same once a caller resumed by an acknowledgement is done; when it
    // sent a write meanwhile, also commits that work before the server answers.
    void applyAcksWhileWaiting();
    bool touchedByUnappliedAck(const ResourcePath &path) const;
    void applyAck(qint64 batchId, Result<WriteAck> result);
    void checkWaiters();

    // Views.
    // A listener registered: its first answer from the cache, then the server's.
    Subscription openView(std::shared_ptr<View> view);
    // A listener refused: its error handler told from the event loop.
    Subscription refuseView(ViewErrorHandler onError, BackendError error);
    void startTarget(View &view);
    QCoro::Task<void> listenWithToken(qint64 targetId, quint64 epoch, ListenTarget target);
    void sendListen(qint64 targetId, const Token &token, const ListenTarget &target);
    void onPush(const TargetUpdate &update);
    void applyPush(const TargetUpdate &update);
    void stopView(qint64 id);
    void markDirty(const QList<ResourcePath> &paths);
    void scheduleFlush();
    void flushViews();
    void evaluate(View &view);

    template <typename T>
    void settleLater(std::shared_ptr<embedded::ReplySlot<T>> slot, Result<T> result);

    std::shared_ptr<DocumentTransport> server_;
    QPointer<NetworkLink> link_;
    TokenProvider tokens_;
    QString cacheFile_;
    QString openingNotice_;
    sqlite3 *db_ = nullptr;
    std::unique_ptr<embedded::StatementCache> statements_;
    std::unique_ptr<sqlite::WalCheckpointer> checkpointer_;
    std::unique_ptr<DocumentStore> remote_;
    QString clientId_;
    qint64 nextBatchId_ = 1;
    static constexpr qint64 kBatchIdBlock = 1000;
    qint64 reservedBatchIds_ = 1; // ids below it are set aside in the cache file

    bool cacheTxnOpen_ = false;
    int ackCommitDelayMs_ = 0;
    QTimer cacheCommitTimer_;
    // The lowest acknowledged batch whose row removal is in the open
    // transaction (0: none): until it is committed, the server must keep its
    // record of that batch, since a crash would send it again (as for the
    // acknowledgements not applied yet).
    qint64 uncommittedAckFloor_ = 0;
    // The same, for removals lost with a transaction that could not be
    // committed: their rows stay in the file until a later session.
    qint64 lostAckFloor_ = 0;
    // Local versions of documents with queued writes (the others are their
    // server versions), dropped whenever the server version or the queue of
    // the document changes, kept up to date by a new queued write.
    Memo localMemo_;
    Memo remoteMemo_;

    std::shared_ptr<ReplyMailbox> mailbox_;
    static constexpr std::chrono::microseconds kQuickAnswer{200};
    spin::Clock::time_point sentAt_;  // the last write sent
    quint64 postedBeforeSend_ = 0;    // what the mailbox had received then
    bool quickAnswers_ = false;       // the last write's answer came within kQuickAnswer
    bool awaitAnswerAwake_ = false;   // for the last write sent, not done yet
    quint64 connection_ = 0;
    bool networkEnabled_ = true;
    NetworkLink::State lastState_ = NetworkLink::State::Online;
    quint64 epoch_ = 1;
    QList<std::function<void()>> heldOut_;
    QList<std::function<void()>> heldIn_;
    QHash<quint64, std::function<void(const BackendError &)>> calls_;
    quint64 nextCallId_ = 1;

    std::vector<std::unique_ptr<Batch>> batches_; // in batch id order
    struct AckedBatch
    {
        std::unique_ptr<Batch> batch;
        Result<WriteAck> result;
    };
    std::vector<AckedBatch> unappliedAcks_; // acknowledged, not yet applied to the cache
    bool applyingAcks_ = false;
    bool ackApplyScheduled_ = false;
    bool fromMailbox_ = false; // an answer is being delivered straight from the event loop
    QHash<QString, Pending> pending_;            // documents touched by queued writes
    QHash<QString, int> pendingPerCollection_;   // the same, counted per collection
    bool sending_ = false;
    struct Waiter
    {
        qint64 upTo;
        std::shared_ptr<embedded::ReplySlot<Ok>> slot;
    };
    QList<Waiter> waiters_;

    std::map<qint64, std::shared_ptr<View>> views_;
    QHash<qint64, qint64> targets_; // server target id -> view id
    qint64 nextViewId_ = 1;
    qint64 nextTargetId_ = 1;
    bool flushScheduled_ = false;
    QSet<QString> dirtyDocs_;
    QSet<QString> dirtyCollections_;
};

} // namespace kovra::backend
