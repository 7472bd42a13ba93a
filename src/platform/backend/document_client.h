#pragma once
// What the document facade (firestore.h) needs from a client of the
// document database: reads from the server or the device cache, writes
// applied locally at once and confirmed by the server later, live views of
// documents and queries, transaction primitives and the network switch.
// EmbeddedDocumentClient implements it over the embedded server.
#include "platform/backend/model/query_spec.h"
#include "platform/backend/model/write_op.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace kovra::backend {

// Where a read comes from. Default: the server, the cache when the server
// cannot be reached.
enum class Source { Default, Server, Cache };

struct SnapshotMetadata
{
    bool fromCache = false;
    bool hasPendingWrites = false;
    bool operator==(const SnapshotMetadata &) const = default;
};

struct DocumentRead
{
    ResourcePath path;
    std::optional<Document> doc; // nullopt: the document does not exist
    SnapshotMetadata metadata;
};

struct ViewDocument
{
    Document doc;
    bool hasPendingWrites = false;
};

struct ViewChange
{
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    ViewDocument doc; // Removed: the document as last delivered
    int oldIndex = -1;
    int newIndex = -1;
};

// The documents of a query in query order and what changed since the
// previous snapshot of the same listener.
struct QueryView
{
    QList<ViewDocument> docs;
    QList<ViewChange> changes;
    SnapshotMetadata metadata;
};

using DocumentViewHandler = std::function<void(const DocumentRead &)>;
using QueryViewHandler = std::function<void(const QueryView &)>;
using ViewErrorHandler = std::function<void(const BackendError &)>;

// A document read inside a transaction: the version the commit expects to
// find unchanged (nullopt updateTime: the document did not exist).
struct TransactionRead
{
    ResourcePath path;
    std::optional<Timestamp> updateTime;
};

class DocumentClient
{
public:
    virtual ~DocumentClient() = default;

    // Parameters are taken by value: the tasks outlive the caller's temporaries.
    virtual QCoro::Task<DocumentRead> getDocument(ResourcePath path, Source source) = 0;
    virtual QCoro::Task<QueryView> runQuery(QuerySpec query, Source source) = 0; // changes left empty
    virtual QCoro::Task<qint64> runCount(QuerySpec query) = 0;                  // server only

    // Applies the writes to the local view and queues them before returning;
    // the task ends when the server has confirmed (or refused) them.
    virtual QCoro::Task<void> write(QList<WriteOp> writes) = 0;

    virtual Subscription listenDocument(ResourcePath path, bool includeMetadataChanges, DocumentViewHandler onNext,
                                        ViewErrorHandler onError) = 0;
    virtual Subscription listenQuery(QuerySpec query, bool includeMetadataChanges, QueryViewHandler onNext,
                                     ViewErrorHandler onError) = 0;

    // Transactions run against the server only. The commit fails "aborted"
    // when a read document changed since it was read. Once *cancelled is
    // true the commit is never sent (a held commit fails "deadline-exceeded").
    virtual QCoro::Task<std::optional<Document>> transactionGet(ResourcePath path) = 0;
    virtual QCoro::Task<void> transactionCommit(QList<TransactionRead> reads, QList<WriteOp> writes,
                                                std::shared_ptr<const bool> cancelled) = 0;

    // Whether server calls fail at once ("unavailable") right now.
    virtual bool isOffline() const = 0;

    virtual void disableNetwork() = 0;
    virtual void enableNetwork() = 0;
    virtual QCoro::Task<void> waitForPendingWrites() = 0;

    // Whether a confirmed write would survive a power cut of the server. A
    // mark taken once a write is confirmed covers it; waitUntilDurable ends
    // with true once the mark is durable, false when that cannot be known
    // (the server went away). The defaults fit a server that confirms only
    // what is on its disk.
    virtual quint64 durabilityMark() const { return 0; }
    virtual bool isDurable(quint64 mark) const
    {
        Q_UNUSED(mark);
        return true;
    }
    virtual QCoro::Task<bool> waitUntilDurable(quint64 mark) { co_return isDurable(mark); }

    // The document as the device's cache shows it, the server not asked:
    // nullopt when the cache holds no version of it and no queued write
    // touches it (where a read from Source::Cache fails "unavailable").
    virtual QCoro::Task<std::optional<DocumentRead>> getCachedDocument(ResourcePath path) = 0;
};

} // namespace kovra::backend
