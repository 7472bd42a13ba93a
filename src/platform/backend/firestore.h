#pragma once
// The document database as the application uses it: references to
// documents and collections, queries, snapshots, batches, transactions and
// live listeners, over a DocumentClient (the embedded client in this
// application).
//
// Writes show at once in the cache and in listeners (hasPendingWrites) and
// their task ends when the server has them; a write is applied and queued
// when the method is called, so a caller that never awaits the task still
// writes. Invalid paths and queries throw BackendException
// "invalid-argument" at once.
//
// The reference to a document is DocumentRef: the name DocumentReference
// is taken by the reference value type of value.h.
#include "platform/backend/document_client.h"
#include "utils/async.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <type_traits>

namespace kovra::backend {

class CollectionReference;
class DocumentRef;

class DocumentSnapshot
{
public:
    DocumentSnapshot() = default;
    DocumentSnapshot(std::shared_ptr<DocumentClient> client, ResourcePath path, std::optional<Document> doc,
                     SnapshotMetadata metadata);

    const ResourcePath &path() const { return path_; }
    QString id() const { return path_.lastSegment(); }
    bool exists() const { return doc_.has_value(); }
    // The fields; a server timestamp not yet confirmed reads as null.
    Map data() const;
    // The value at a dotted path ("stats.total"), null when missing.
    Value get(const QString &dotted) const;
    SnapshotMetadata metadata() const { return metadata_; }
    DocumentRef reference() const;
    // The stored document (with its times), when it exists.
    const std::optional<Document> &document() const { return doc_; }

private:
    std::shared_ptr<DocumentClient> client_;
    ResourcePath path_;
    std::optional<Document> doc_;
    SnapshotMetadata metadata_;
};

struct QueryDocumentChange
{
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    DocumentSnapshot doc;
    int oldIndex = -1; // -1 for Added
    int newIndex = -1; // -1 for Removed
};

class QuerySnapshot
{
public:
    QuerySnapshot() = default;
    QuerySnapshot(std::shared_ptr<DocumentClient> client, const QueryView &view);

    const QList<DocumentSnapshot> &docs() const { return docs_; }
    const QList<QueryDocumentChange> &docChanges() const { return changes_; }
    SnapshotMetadata metadata() const { return metadata_; }
    qsizetype size() const { return docs_.size(); }
    bool empty() const { return docs_.isEmpty(); }

private:
    QList<DocumentSnapshot> docs_;
    QList<QueryDocumentChange> changes_;
    SnapshotMetadata metadata_;
};

using ErrorCallback = std::function<void(const BackendError &)>;

class Query
{
public:
    Query() = default;
    Query(std::shared_ptr<DocumentClient> client, QuerySpec q);

    // A field name may be dotted; "__name__" stands for the document id.
    Query where(const QString &field, FilterOp op, Value value) const;
    Query where(const FieldPath &field, FilterOp op, Value value) const;
    Query whereEqualTo(const QString &field, Value value) const { return where(field, FilterOp::Equal, std::move(value)); }
    Query whereLessThan(const QString &field, Value value) const
    {
        return where(field, FilterOp::LessThan, std::move(value));
    }
    Query whereLessThanOrEqualTo(const QString &field, Value value) const
    {
        return where(field, FilterOp::LessThanOrEqual, std::move(value));
    }
    Query whereGreaterThan(const QString &field, Value value) const
    {
        return where(field, FilterOp::GreaterThan, std::move(value));
    }
    Query whereGreaterThanOrEqualTo(const QString &field, Value value) const
    {
        return where(field, FilterOp::GreaterThanOrEqual, std::move(value));
    }
    Query whereIn(const QString &field, Array values) const { return where(field, FilterOp::In, Value(std::move(values))); }
    Query whereArrayContains(const QString &field, Value value) const
    {
        return where(field, FilterOp::ArrayContains, std::move(value));
    }
    Query whereArrayContainsAny(const QString &field, Array values) const
    {
        return where(field, FilterOp::ArrayContainsAny, Value(std::move(values)));
    }

    Query orderBy(const QString &field, bool descending = false) const;
    Query orderByDocumentId(bool descending = false) const;
    Query limit(qint64 n) const;

    // Cursors: values of the normalised order, in order (a prefix is allowed).
    Query startAt(Array values) const;
    Query startAfter(Array values) const;
    Query endAt(Array values) const;
    Query endBefore(Array values) const;
    // The same, with the values taken from a document (its name included).
    Query startAtDocument(const DocumentSnapshot &doc) const;
    Query startAfterDocument(const DocumentSnapshot &doc) const;
    Query endAtDocument(const DocumentSnapshot &doc) const;
    Query endBeforeDocument(const DocumentSnapshot &doc) const;

    QCoro::Task<QuerySnapshot> get(Source source = Source::Default) const;
    // Number of matching documents, from the server only ("unavailable" offline).
    QCoro::Task<qint64> count() const;
    Subscription onSnapshot(std::function<void(const QuerySnapshot &)> onNext, ErrorCallback onError = {},
                            bool includeMetadataChanges = false) const;

    const QuerySpec &querySpec() const { return query_; }

protected:
    Query withQuery(QuerySpec q) const; // validates, throws "invalid-argument"
    Query withBound(Array values, bool start, bool inclusive) const;
    Query withDocumentBound(const DocumentSnapshot &doc, bool start, bool inclusive) const;

    std::shared_ptr<DocumentClient> client_;
    QuerySpec query_;
};

class DocumentRef
{
public:
    DocumentRef() = default;
    DocumentRef(std::shared_ptr<DocumentClient> client, ResourcePath path);

    QString id() const { return path_.lastSegment(); }
    QString path() const { return path_.toString(); }
    const ResourcePath &resourcePath() const { return path_; }
    CollectionReference parent() const;
    CollectionReference collection(const QString &id) const; // a sub-collection
    // The reference as a stored value.
    Value toValue() const { return Value::reference(path_.toString()); }

    QCoro::Task<DocumentSnapshot> get(Source source = Source::Default) const;
    // The snapshot the device's cache holds, the server not asked: nullopt
    // when the cache knows nothing of the document (neither a version from
    // the server nor a queued write), where get(Source::Cache) fails.
    QCoro::Task<std::optional<DocumentSnapshot>> getIfCached() const;
    QCoro::Task<void> set(Map data, bool merge = false) const;
    QCoro::Task<void> update(Map dottedData) const;
    QCoro::Task<void> remove() const;
    Subscription onSnapshot(std::function<void(const DocumentSnapshot &)> onNext, ErrorCallback onError = {},
                            bool includeMetadataChanges = false) const;

    bool operator==(const DocumentRef &o) const { return path_ == o.path_; }

private:
    std::shared_ptr<DocumentClient> client_;
    ResourcePath path_;
};

class CollectionReference : public Query
{
public:
    CollectionReference() = default;
    CollectionReference(std::shared_ptr<DocumentClient> client, ResourcePath path);

    QString id() const { return query_.collection.lastSegment(); }
    QString path() const { return query_.collection.toString(); }
    // The document holding this sub-collection; nullopt for a root collection.
    std::optional<DocumentRef> parent() const;
    DocumentRef doc(const QString &id) const;
    DocumentRef doc() const; // a new automatic id (20 characters)
    QCoro::Task<DocumentRef> add(Map data) const;
};

class WriteBatch
{
public:
    static constexpr int kMaxWrites = 500;

    explicit WriteBatch(std::shared_ptr<DocumentClient> client);

    WriteBatch &set(const DocumentRef &doc, Map data, bool merge = false);
    WriteBatch &merge(const DocumentRef &doc, Map data) { return set(doc, std::move(data), true); }
    WriteBatch &update(const DocumentRef &doc, Map dottedData);
    WriteBatch &remove(const DocumentRef &doc);
    // "invalid-argument" with more than 500 writes or when committed twice.
    QCoro::Task<void> commit();

private:
    std::shared_ptr<DocumentClient> client_;
    QList<WriteOp> writes_;
    bool committed_ = false;
};

// Reads go to the server; writes are sent together at the end, and only if
// nothing read has changed meanwhile (else the whole function runs again).
class Transaction
{
public:
    explicit Transaction(std::shared_ptr<DocumentClient> client);

    QCoro::Task<DocumentSnapshot> get(DocumentRef doc);
    Transaction &set(const DocumentRef &doc, Map data, bool merge = false);
    Transaction &merge(const DocumentRef &doc, Map data) { return set(doc, std::move(data), true); }
    Transaction &update(const DocumentRef &doc, Map dottedData);
    Transaction &remove(const DocumentRef &doc);

    const QList<TransactionRead> &reads() const { return reads_; }
    const QList<WriteOp> &writes() const { return writes_; }

private:
    std::shared_ptr<DocumentClient> client_;
    QList<TransactionRead> reads_;
    QList<WriteOp> writes_;
};

class Firestore
{
public:
    struct Settings
    {
        bool persistenceEnabled = true;
        qint64 cacheSizeBytes = 100 * 1024 * 1024; // kept; the cache is not trimmed
    };

    static constexpr int kMaxTransactionAttempts = 5;

    explicit Firestore(std::shared_ptr<DocumentClient> client);

    CollectionReference collection(const QString &path) const;
    DocumentRef doc(const QString &path) const;
    WriteBatch batch() const { return WriteBatch(client_); }

    // Runs `body` against the server, retrying it when another write changed
    // what it read (at most 5 attempts, then "aborted"). Fails "unavailable"
    // at once when offline and "deadline-exceeded" after timeoutMs.
    template <typename T>
    QCoro::Task<T> runTransaction(std::function<QCoro::Task<T>(Transaction &)> body, int timeoutMs = 30000) const;

    QCoro::Task<void> disableNetwork();
    QCoro::Task<void> enableNetwork();
    QCoro::Task<void> waitForPendingWrites();
    // See DocumentClient: whether confirmed writes would survive a power cut
    // of the server.
    quint64 durabilityMark() const;
    bool isDurable(quint64 mark) const;
    QCoro::Task<bool> waitUntilDurable(quint64 mark);

    Settings settings() const { return settings_; }
    void setSettings(const Settings &settings) { settings_ = settings; }

    const std::shared_ptr<DocumentClient> &client() const { return client_; }

private:
    QCoro::Task<void> runTransactionVoid(std::function<QCoro::Task<void>(Transaction &)> body, int timeoutMs) const;

    std::shared_ptr<DocumentClient> client_;
    Settings settings_;
};

namespace detail {
template <typename T>
QCoro::Task<T> transactionResult(QCoro::Task<void> run, std::shared_ptr<std::optional<T>> result)
{
    co_await std::move(run);
    co_return std::move(**result);
}
} // namespace detail

// Not a coroutine itself: the closure is built outside any coroutine body.
template <typename T>
QCoro::Task<T> Firestore::runTransaction(std::function<QCoro::Task<T>(Transaction &)> body, int timeoutMs) const
{
    if constexpr (std::is_void_v<T>) {
        return runTransactionVoid(std::move(body), timeoutMs);
    } else {
        auto result = std::make_shared<std::optional<T>>();
        std::function<QCoro::Task<void>(Transaction &)> wrapped =
            [body = std::move(body), result](Transaction &tx) -> QCoro::Task<void> {
            T value = co_await body(tx);
            result->emplace(std::move(value));
        };
        return detail::transactionResult<T>(runTransactionVoid(std::move(wrapped), timeoutMs), result);
    }
}

} // namespace kovra::backend
