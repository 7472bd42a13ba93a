#include "platform/backend/firestore.h"

#include "platform/backend/embedded/embedded_support.h"
#include "utils/log.h"

namespace kovra::backend {

namespace {

BackendError invalid(const QString &message) { return firestoreError(code::InvalidArgument, message); }

const std::shared_ptr<DocumentClient> &requireClient(const std::shared_ptr<DocumentClient> &client)
{
    if (!client)
        throw BackendException(invalid(QStringLiteral("Référence sans base de documents.")));
    return client;
}

ResourcePath parseDocumentPath(const QString &path)
{
    ResourcePath p = ResourcePath::parse(path).take();
    if (!p.isDocument())
        throw BackendException(invalid(QStringLiteral("Chemin de document invalide : %1").arg(path)));
    return p;
}

ResourcePath parseCollectionPath(const QString &path)
{
    ResourcePath p = ResourcePath::parse(path).take();
    if (!p.isCollection())
        throw BackendException(invalid(QStringLiteral("Chemin de collection invalide : %1").arg(path)));
    return p;
}

FieldPath parseField(const QString &field)
{
    if (field == QLatin1String("__name__"))
        return FieldPath::documentId();
    return FieldPath::parse(field).take();
}

WriteOp checked(WriteOp op)
{
    if (auto s = op.validate(); !s)
        throw BackendException(s.error());
    return op;
}

QCoro::Task<void> failedTask(BackendError error)
{
    throw BackendException(std::move(error));
    co_return;
}

} // namespace

// ---------------------------------------------------------------------------
// Snapshots

DocumentSnapshot::DocumentSnapshot(std::shared_ptr<DocumentClient> client, ResourcePath path,
                                   std::optional<Document> doc, SnapshotMetadata metadata)
    : client_(std::move(client)), path_(std::move(path)), doc_(std::move(doc)), metadata_(metadata)
{
}

Map DocumentSnapshot::data() const
{
    return doc_ ? embedded::withoutPendingTimestamps(doc_->fields) : Map();
}

Value DocumentSnapshot::get(const QString &dotted) const
{
    if (!doc_)
        return Value();
    auto field = FieldPath::parse(dotted);
    if (!field)
        return Value();
    const Value *v = doc_->field(*field);
    return v ? embedded::withoutPendingTimestamps(*v) : Value();
}

DocumentRef DocumentSnapshot::reference() const { return DocumentRef(client_, path_); }

QuerySnapshot::QuerySnapshot(std::shared_ptr<DocumentClient> client, const QueryView &view)
    : metadata_(view.metadata)
{
    const auto snapshot = [&](const ViewDocument &d) {
        return DocumentSnapshot(client, d.doc.path, d.doc, SnapshotMetadata{view.metadata.fromCache, d.hasPendingWrites});
    };
    docs_.reserve(view.docs.size());
    for (const ViewDocument &d : view.docs)
        docs_.append(snapshot(d));
    changes_.reserve(view.changes.size());
    for (const ViewChange &c : view.changes)
        changes_.append(QueryDocumentChange{QueryDocumentChange::Type(int(c.type)), snapshot(c.doc), c.oldIndex,
                                            c.newIndex});
}

// ---------------------------------------------------------------------------
// Queries

Query::Query(std::shared_ptr<DocumentClient> client, QuerySpec q) : client_(std::move(client)), query_(std::move(q))
{
}

Query Query::withQuery(QuerySpec q) const
{
    if (auto s = q.validate(); !s)
        throw BackendException(s.error());
    return Query(client_, std::move(q));
}

Query Query::where(const QString &field, FilterOp op, Value value) const
{
    return where(parseField(field), op, std::move(value));
}

Query Query::where(const FieldPath &field, FilterOp op, Value value) const
{
    QuerySpec s = query_;
    s.filters.append(Filter{field, op, std::move(value)});
    return withQuery(std::move(s));
}

Query Query::orderBy(const QString &field, bool descending) const
{
    QuerySpec s = query_;
    s.orderBy.append(OrderBy{parseField(field), descending});
    return withQuery(std::move(s));
}

Query Query::orderByDocumentId(bool descending) const
{
    QuerySpec s = query_;
    s.orderBy.append(OrderBy{FieldPath::documentId(), descending});
    return withQuery(std::move(s));
}

Query Query::limit(qint64 n) const
{
    QuerySpec s = query_;
    s.limit = n;
    return withQuery(std::move(s));
}

Query Query::withBound(Array values, bool start, bool inclusive) const
{
    QuerySpec s = query_;
    (start ? s.startAt : s.endAt) = Bound{std::move(values), inclusive};
    return withQuery(std::move(s));
}

Query Query::withDocumentBound(const DocumentSnapshot &doc, bool start, bool inclusive) const
{
    if (!doc.exists())
        throw BackendException(invalid(
            QStringLiteral("Le document %1 n'existe pas : il ne peut servir de curseur.").arg(doc.path().toString())));
    return withBound(query_.boundValuesFor(*doc.document()), start, inclusive);
}

Query Query::startAt(Array values) const { return withBound(std::move(values), true, true); }
Query Query::startAfter(Array values) const { return withBound(std::move(values), true, false); }
Query Query::endAt(Array values) const { return withBound(std::move(values), false, true); }
Query Query::endBefore(Array values) const { return withBound(std::move(values), false, false); }
Query Query::startAtDocument(const DocumentSnapshot &doc) const { return withDocumentBound(doc, true, true); }
Query Query::startAfterDocument(const DocumentSnapshot &doc) const { return withDocumentBound(doc, true, false); }
Query Query::endAtDocument(const DocumentSnapshot &doc) const { return withDocumentBound(doc, false, true); }
Query Query::endBeforeDocument(const DocumentSnapshot &doc) const { return withDocumentBound(doc, false, false); }

QCoro::Task<QuerySnapshot> Query::get(Source source) const
{
    // Copied before the first suspension: the query may be a temporary.
    const std::shared_ptr<DocumentClient> client = requireClient(client_);
    QuerySpec q = query_;
    const QueryView view = co_await client->runQuery(std::move(q), source);
    co_return QuerySnapshot(client, view);
}

QCoro::Task<qint64> Query::count() const
{
    const std::shared_ptr<DocumentClient> client = requireClient(client_);
    QuerySpec q = query_;
    co_return co_await client->runCount(std::move(q));
}

Subscription Query::onSnapshot(std::function<void(const QuerySnapshot &)> onNext, ErrorCallback onError,
                               bool includeMetadataChanges) const
{
    const std::shared_ptr<DocumentClient> &client = requireClient(client_);
    // Weak: the client keeps the handler, the handler must not keep the client.
    std::weak_ptr<DocumentClient> weak = client;
    return client->listenQuery(
        query_, includeMetadataChanges,
        [weak, onNext = std::move(onNext)](const QueryView &view) {
            if (onNext)
                onNext(QuerySnapshot(weak.lock(), view));
        },
        std::move(onError));
}

// ---------------------------------------------------------------------------
// References

DocumentRef::DocumentRef(std::shared_ptr<DocumentClient> client, ResourcePath path)
    : client_(std::move(client)), path_(std::move(path))
{
}

CollectionReference DocumentRef::parent() const { return CollectionReference(client_, path_.parent()); }

CollectionReference DocumentRef::collection(const QString &id) const
{
    // One segment (the usual case) is checked alone, the path above it
    // being valid already.
    if (!id.contains(QLatin1Char('/')))
        return CollectionReference(client_, path_.child(id).take());
    return CollectionReference(client_, parseCollectionPath(path() + QLatin1Char('/') + id));
}

QCoro::Task<DocumentSnapshot> DocumentRef::get(Source source) const
{
    const std::shared_ptr<DocumentClient> client = requireClient(client_);
    ResourcePath path = path_;
    DocumentRead read = co_await client->getDocument(path, source);
    co_return DocumentSnapshot(client, std::move(path), std::move(read.doc), read.metadata);
}

QCoro::Task<std::optional<DocumentSnapshot>> DocumentRef::getIfCached() const
{
    const std::shared_ptr<DocumentClient> client = requireClient(client_);
    QCoro::Task<std::optional<DocumentRead>> lecture = client->getCachedDocument(path_);
    std::optional<DocumentRead> read = co_await std::move(lecture);
    if (!read)
        co_return std::nullopt;
    co_return DocumentSnapshot(client, std::move(read->path), std::move(read->doc), read->metadata);
}

QCoro::Task<void> DocumentRef::set(Map data, bool merge) const
{
    // Not a coroutine: the write is applied and queued before returning.
    WriteOp op = merge ? WriteOp::merge(path_, std::move(data)) : WriteOp::set(path_, std::move(data));
    return requireClient(client_)->write({std::move(op)});
}

QCoro::Task<void> DocumentRef::update(Map dottedData) const
{
    return requireClient(client_)->write({WriteOp::update(path_, std::move(dottedData))});
}

QCoro::Task<void> DocumentRef::remove() const { return requireClient(client_)->write({WriteOp::remove(path_)}); }

Subscription DocumentRef::onSnapshot(std::function<void(const DocumentSnapshot &)> onNext, ErrorCallback onError,
                                     bool includeMetadataChanges) const
{
    const std::shared_ptr<DocumentClient> &client = requireClient(client_);
    std::weak_ptr<DocumentClient> weak = client;
    return client->listenDocument(
        path_, includeMetadataChanges,
        [weak, onNext = std::move(onNext)](const DocumentRead &read) {
            if (onNext)
                onNext(DocumentSnapshot(weak.lock(), read.path, read.doc, read.metadata));
        },
        std::move(onError));
}

CollectionReference::CollectionReference(std::shared_ptr<DocumentClient> client, ResourcePath path)
    : Query(std::move(client), [&] {
          QuerySpec s;
          s.collection = std::move(path);
          return s;
      }())
{
}

std::optional<DocumentRef> CollectionReference::parent() const
{
    if (query_.collection.segments().size() < 2)
        return std::nullopt;
    return DocumentRef(client_, query_.collection.parent());
}

DocumentRef CollectionReference::doc(const QString &id) const
{
    if (!id.contains(QLatin1Char('/')))
        return DocumentRef(client_, query_.collection.child(id).take());
    return DocumentRef(client_, parseDocumentPath(path() + QLatin1Char('/') + id));
}

DocumentRef CollectionReference::doc() const { return DocumentRef(client_, query_.collection.child(newAutoId()).take()); }

QCoro::Task<DocumentRef> CollectionReference::add(Map data) const
{
    const DocumentRef ref = doc();
    QCoro::Task<void> written = ref.set(std::move(data));
    co_await std::move(written);
    co_return ref;
}

// ---------------------------------------------------------------------------
// Batches and transactions

WriteBatch::WriteBatch(std::shared_ptr<DocumentClient> client) : client_(std::move(client)) {}

WriteBatch &WriteBatch::set(const DocumentRef &doc, Map data, bool merge)
{
    writes_.append(checked(merge ? WriteOp::merge(doc.resourcePath(), std::move(data))
                                 : WriteOp::set(doc.resourcePath(), std::move(data))));
    return *this;
}

WriteBatch &WriteBatch::update(const DocumentRef &doc, Map dottedData)
{
    writes_.append(checked(WriteOp::update(doc.resourcePath(), std::move(dottedData))));
    return *this;
}

WriteBatch &WriteBatch::remove(const DocumentRef &doc)
{
    writes_.append(checked(WriteOp::remove(doc.resourcePath())));
    return *this;
}

QCoro::Task<void> WriteBatch::commit()
{
    if (committed_)
        return failedTask(invalid(QStringLiteral("Ce lot d'écritures a déjà été envoyé.")));
    if (writes_.size() > kMaxWrites)
        return failedTask(invalid(QStringLiteral("Un lot ne peut contenir plus de %1 écritures (%2 demandées).")
                                      .arg(kMaxWrites)
                                      .arg(writes_.size())));
    committed_ = true;
    return requireClient(client_)->write(writes_);
}

Transaction::Transaction(std::shared_ptr<DocumentClient> client) : client_(std::move(client)) {}

QCoro::Task<DocumentSnapshot> Transaction::get(DocumentRef doc)
{
    if (!writes_.isEmpty())
        throw BackendException(invalid(QStringLiteral("Les lectures d'une transaction doivent précéder ses écritures.")));
    const std::shared_ptr<DocumentClient> client = requireClient(client_);
    std::optional<Document> read = co_await client->transactionGet(doc.resourcePath());
    reads_.append(TransactionRead{doc.resourcePath(), read ? std::optional<Timestamp>(read->updateTime) : std::nullopt});
    co_return DocumentSnapshot(client, doc.resourcePath(), std::move(read), SnapshotMetadata{false, false});
}

Transaction &Transaction::set(const DocumentRef &doc, Map data, bool merge)
{
    writes_.append(checked(merge ? WriteOp::merge(doc.resourcePath(), std::move(data))
                                 : WriteOp::set(doc.resourcePath(), std::move(data))));
    return *this;
}

Transaction &Transaction::update(const DocumentRef &doc, Map dottedData)
{
    writes_.append(checked(WriteOp::update(doc.resourcePath(), std::move(dottedData))));
    return *this;
}

Transaction &Transaction::remove(const DocumentRef &doc)
{
    writes_.append(checked(WriteOp::remove(doc.resourcePath())));
    return *this;
}

// ---------------------------------------------------------------------------
// Firestore

Firestore::Firestore(std::shared_ptr<DocumentClient> client) : client_(std::move(client)) {}

CollectionReference Firestore::collection(const QString &path) const
{
    return CollectionReference(client_, parseCollectionPath(path));
}

DocumentRef Firestore::doc(const QString &path) const { return DocumentRef(client_, parseDocumentPath(path)); }

QCoro::Task<void> Firestore::disableNetwork()
{
    requireClient(client_)->disableNetwork();
    co_return;
}

QCoro::Task<void> Firestore::enableNetwork()
{
    requireClient(client_)->enableNetwork();
    co_return;
}

QCoro::Task<void> Firestore::waitForPendingWrites()
{
    const std::shared_ptr<DocumentClient> client = requireClient(client_);
    co_await client->waitForPendingWrites();
}

quint64 Firestore::durabilityMark() const
{
    return client_ ? client_->durabilityMark() : 0;
}

bool Firestore::isDurable(quint64 mark) const
{
    return !client_ || client_->isDurable(mark);
}

QCoro::Task<bool> Firestore::waitUntilDurable(quint64 mark)
{
    const std::shared_ptr<DocumentClient> client = client_;
    if (!client)
        co_return true;
    co_return co_await client->waitUntilDurable(mark);
}

namespace {

// The attempts of one transaction; owns the body so that it outlives a
// caller that gave up at the time limit.
QCoro::Task<void> transactionAttempts(std::shared_ptr<DocumentClient> client,
                                      std::function<QCoro::Task<void>(Transaction &)> body,
                                      std::shared_ptr<bool> cancelled)
{
    for (int attempt = 1;; ++attempt) {
        Transaction tx(client);
        co_await body(tx);
        if (*cancelled)
            co_return; // the caller was already told the time ran out: write nothing
        bool conflict = false;
        try {
            co_await client->transactionCommit(tx.reads(), tx.writes(), cancelled);
        } catch (const BackendException &e) {
            if (!e.error().is(code::Aborted))
                throw;
            conflict = true;
        }
        if (!conflict)
            co_return;
        if (attempt >= Firestore::kMaxTransactionAttempts)
            throw BackendException(firestoreError(
                code::Aborted, QStringLiteral("La transaction a échoué après %1 tentatives (écritures concurrentes).")
                                   .arg(Firestore::kMaxTransactionAttempts)));
        log::line(QStringLiteral("DOCS"), QStringLiteral("transaction rejouée après une écriture concurrente"));
    }
}

} // namespace

QCoro::Task<void> Firestore::runTransactionVoid(std::function<QCoro::Task<void>(Transaction &)> body,
                                                int timeoutMs) const
{
    const std::shared_ptr<DocumentClient> client = requireClient(client_);
    if (client->isOffline())
        throw BackendException(
            firestoreError(code::Unavailable, QStringLiteral("Le serveur est injoignable (hors ligne).")));
    auto cancelled = std::make_shared<bool>(false);
    const bool inTime = co_await async::withTimeout(transactionAttempts(client, std::move(body), cancelled), timeoutMs);
    if (!inTime) {
        *cancelled = true;
        throw BackendException(firestoreError(
            code::DeadlineExceeded, QStringLiteral("Délai de la transaction dépassé (%1 ms).").arg(timeoutMs)));
    }
}

} // namespace kovra::backend
