#include "platform/backend/embedded/documents/embedded_document_server.h"

#include "platform/backend/embedded/embedded_support.h"
#include "platform/sqlite/wal_checkpointer.h"
#include "utils/log.h"
#include "utils/spin_wait.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <future>
#include <limits>
#include <map>
#include <sqlite3.h>

namespace kovra::backend {

using embedded::Statement;

namespace {
const QString kTag = QStringLiteral("DOCSERVER");

// How far ahead of the last commit time the clock on file is set. A restart
// starts after the time on file, so that time only has to stay ahead of every
// time given out: it is written again once a commit passes it, instead of
// with every commit (one page less to log per commit).
constexpr qint64 kClockReserveMicros = 200'000;

// Errors that come from the request itself: a re-sent batch must get them
// again. Other failures (storage) are transient and are not remembered.
bool isDefinitive(const BackendError &e)
{
    return e.is(code::InvalidArgument) || e.is(code::PermissionDenied) || e.is(code::NotFound)
           || e.is(code::FailedPrecondition) || e.is(code::AlreadyExists) || e.is(code::Aborted);
}
} // namespace

void ReplyMailbox::post(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    if (receiver_)
        QMetaObject::invokeMethod(receiver_, std::move(fn), Qt::QueuedConnection);
    posted_.fetch_add(1, std::memory_order_release);
}

void ReplyMailbox::close()
{
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

// Everything the server does, on the server thread only.
class ServerCore
{
public:
    using Token = EmbeddedDocumentServer::Token;

    ServerCore(std::unique_ptr<DocumentStore> store, IdentityVerifier verifier)
        : store_(std::move(store)), statements_(store_->connection()), verifier_(std::move(verifier))
    {
    }

    Status init();

    AccessRules rules;

    Result<std::optional<Document>> get(const Token &token, const ResourcePath &path);
    Result<QList<Document>> query(const Token &token, const QuerySpec &q);
    Result<qint64> count(const Token &token, const QuerySpec &q);
    Result<WriteAck> commitBatch(const Token &token, const BatchRequest &batch);
    Result<WriteAck> commitTransaction(const Token &token, const QList<TransactionRead> &reads,
                                       const QList<WriteOp> &writes);
    Result<WriteAck> adminCommit(const QList<WriteOp> &writes) { return runCommit(nullptr, writes, nullptr, nullptr); }
    Result<std::optional<Document>> adminGet(const ResourcePath &path) { return store_->get(path); }
    Result<QList<Document>> adminQuery(const QuerySpec &q) { return store_->query(q); }

    void attach(quint64 conn, std::shared_ptr<ReplyMailbox> mailbox, EmbeddedDocumentServer::PushHandler push)
    {
        connections_[conn] = Connection{std::move(mailbox), std::move(push), {}};
    }
    void detach(quint64 conn) { connections_.erase(conn); }
    void listen(quint64 conn, const Token &token, qint64 targetId, const ListenTarget &target);
    void unlisten(quint64 conn, qint64 targetId)
    {
        if (auto it = connections_.find(conn); it != connections_.end())
            it->second.targets.erase(targetId);
    }
    void dropTargets(quint64 conn)
    {
        if (auto it = connections_.find(conn); it != connections_.end())
            it->second.targets.clear();
    }

    // Set once at opening; nothing when the connection flushes every commit.
    sqlite::WalCheckpointer *checkpointer() const { return checkpointer_.get(); }

    // Sends a closure to the client of a connection (dropped when it left).
    void replyTo(quint64 conn, std::function<void()> fn)
    {
        if (auto it = connections_.find(conn); it != connections_.end())
            it->second.mailbox->post(std::move(fn));
    }

private:
    struct Target
    {
        qint64 id = 0;
        ListenTarget what;
        QHash<QString, Timestamp> sent; // the result as the client knows it: path -> version
    };
    struct Connection
    {
        std::shared_ptr<ReplyMailbox> mailbox;
        EmbeddedDocumentServer::PushHandler push;
        std::map<qint64, Target> targets;
    };
    struct Recorded
    {
        bool ok = false;
        BackendError error;
        Timestamp commitTime;
    };
    // What the file holds of one client's batch records, as far as this
    // server wrote them.
    struct BatchRecords
    {
        qint64 highest = std::numeric_limits<qint64>::min(); // no record above it
        qint64 keptFrom = std::numeric_limits<qint64>::max(); // no record below it
    };
    // Settled records pile up to this many before they are deleted together.
    static constexpr qint64 kPruneEvery = 32;

    std::optional<CallerIdentity> identify(const Token &token);
    std::function<std::optional<Document>(const ResourcePath &)> lookup();
    Status authorizeQuery(const std::optional<CallerIdentity> &auth, const QuerySpec &q);

    Result<WriteAck> runCommit(const std::optional<CallerIdentity> *auth, const QList<WriteOp> &writes,
                               const QList<TransactionRead> *reads, const BatchRequest *batch);
    Result<WriteAck> applyInTransaction(const std::optional<CallerIdentity> *auth, const QList<WriteOp> &writes,
                                        const QList<TransactionRead> *reads, QList<DocumentChange> &changes);
    Result<std::optional<Recorded>> findRecorded(const BatchRequest &batch);
    Status record(const BatchRequest &batch, const Result<WriteAck> &outcome);
    Result<WriteAck> replay(const Recorded &recorded, const QList<WriteOp> &writes);
    Timestamp nextCommitTime();
    Status reserveClock(Timestamp commitTime);
    // The file's change counter (SQLite's data version): it moves with every
    // commit, this connection's or another's.
    unsigned fileVersion() const;
    void committed(); // after each commit of this connection
    // nullptr when the file cannot be read.
    BatchRecords *recordsOf(const QString &clientId);
    // The stored version of a document, for a commit about to change it.
    Result<std::optional<Document>> currentVersion(const ResourcePath &path);

    // The versions of the documents this server's last commits wrote
    // (nullopt: deleted), so that the next write of a document does not read
    // back and decode what was just written. Exact while the file changes
    // only through this connection; an entry goes as the commit that changes
    // it reads it (a commit that fails leaves the document to be read again).
    class RecentVersions
    {
    public:
        std::optional<std::optional<Document>> take(const QString &key); // nullopt: not known
        void put(const QString &key, std::optional<Document> version);
        void clear();

    private:
        static constexpr qsizetype kGeneration = 512; // two generations of at most this many
        QHash<QString, std::optional<Document>> recent_, older_;
    };

    bool hasTargets() const
    {
        return std::any_of(connections_.begin(), connections_.end(),
                           [](const auto &c) { return !c.second.targets.empty(); });
    }
    void push(Connection &conn, TargetUpdate update)
    {
        conn.mailbox->post([fn = conn.push, u = std::move(update)] { fn(u); });
    }
    void notify(const QList<DocumentChange> &changes);
    // Brings a target up to date after a commit; false when it must be dropped.
    bool evaluate(Connection &conn, Target &target, const QHash<QString, const DocumentChange *> &byPath,
                  const QSet<QString> &collections);

    std::unique_ptr<DocumentStore> store_;
    embedded::StatementCache statements_; // declared after the store: finalized before it closes
    std::unique_ptr<sqlite::WalCheckpointer> checkpointer_;
    IdentityVerifier verifier_;
    qint64 lastCommitMicros_ = 0;
    qint64 clockOnFile_ = 0;   // committed: no commit time given out is above it
    qint64 clockWritten_ = 0;  // written by the current transaction, not yet committed (0: none)
    std::map<quint64, Connection> connections_;
    QHash<QString, BatchRecords> batchRecords_; // by client
    RecentVersions recentVersions_;
    QList<std::pair<QString, std::optional<Document>>> written_; // by the commit under way, for recentVersions_
    unsigned ownVersion_ = 0; // the file's version after this connection's last commit
};

Status ServerCore::init()
{
    sqlite3 *db = store_->connection();
    checkpointer_ = sqlite::WalCheckpointer::start(db);
    if (!checkpointer_) {
        // Nobody tells how far the log reached the disk: every commit
        // reaches it before its answer.
        if (auto s = embedded::exec(db, "PRAGMA synchronous=FULL"); !s)
            return s;
    }
    if (auto s = embedded::exec(db, "CREATE TABLE IF NOT EXISTS srv_meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
        !s)
        return s;
    if (auto s = embedded::exec(db, "CREATE TABLE IF NOT EXISTS srv_applied_batches("
                                    "client_id TEXT NOT NULL, batch_id INTEGER NOT NULL, ok INTEGER NOT NULL, "
                                    "code TEXT, message TEXT, commit_us INTEGER, "
                                    "PRIMARY KEY(client_id, batch_id)) WITHOUT ROWID");
        !s)
        return s;
    Statement st(db, "SELECT value FROM srv_meta WHERE key = 'last_commit_us'");
    if (!st.ok())
        return st.prepareError();
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        lastCommitMicros_ = clockOnFile_ = st.int64(0);
    else if (rc != SQLITE_DONE)
        return embedded::sqlError(db, QStringLiteral("Lecture de l'horloge du serveur impossible"));
    return Ok{};
}

std::optional<CallerIdentity> ServerCore::identify(const Token &token)
{
    if (!token || token->isEmpty() || !verifier_)
        return std::nullopt;
    Result<CallerIdentity> id = verifier_(*token);
    if (!id) {
        log::failure(kTag, QStringLiteral("jeton d'identité refusé"), id.error().toString());
        return std::nullopt;
    }
    return id.value();
}

std::function<std::optional<Document>(const ResourcePath &)> ServerCore::lookup()
{
    return [this](const ResourcePath &p) -> std::optional<Document> {
        auto r = store_->get(p);
        return r ? *r : std::nullopt;
    };
}

Status ServerCore::authorizeQuery(const std::optional<CallerIdentity> &auth, const QuerySpec &q)
{
    if (auto s = q.validate(); !s)
        return s;
    RuleRequest req;
    req.operation = RuleRequest::Operation::List;
    req.path = q.collection;
    req.auth = auth;
    req.query = q;
    req.lookup = lookup();
    if (!rules.allows(req))
        return AccessRules::denied(q.collection);
    return Ok{};
}

Result<std::optional<Document>> ServerCore::get(const Token &token, const ResourcePath &path)
{
    if (!path.isDocument())
        return firestoreError(code::InvalidArgument,
                              QStringLiteral("Chemin de document invalide : %1").arg(path.toString()));
    auto current = store_->get(path);
    if (!current)
        return current.error();
    RuleRequest req;
    req.operation = RuleRequest::Operation::Get;
    req.path = path;
    req.auth = identify(token);
    req.resource = *current;
    req.lookup = lookup();
    if (!rules.allows(req))
        return AccessRules::denied(path);
    return current;
}

Result<QList<Document>> ServerCore::query(const Token &token, const QuerySpec &q)
{
    if (auto s = authorizeQuery(identify(token), q); !s)
        return s.error();
    return store_->query(q);
}

Result<qint64> ServerCore::count(const Token &token, const QuerySpec &q)
{
    if (auto s = authorizeQuery(identify(token), q); !s)
        return s.error();
    return store_->count(q);
}

Result<WriteAck> ServerCore::commitBatch(const Token &token, const BatchRequest &batch)
{
    const std::optional<CallerIdentity> auth = identify(token);
    return runCommit(&auth, batch.writes, nullptr, &batch);
}

Result<WriteAck> ServerCore::commitTransaction(const Token &token, const QList<TransactionRead> &reads,
                                               const QList<WriteOp> &writes)
{
    const std::optional<CallerIdentity> auth = identify(token);
    return runCommit(&auth, writes, &reads, nullptr);
}

Timestamp ServerCore::nextCommitTime()
{
    lastCommitMicros_ = std::max(Timestamp::now().toMicros(), lastCommitMicros_ + 1);
    return Timestamp::fromMicros(lastCommitMicros_);
}

Result<WriteAck> ServerCore::runCommit(const std::optional<CallerIdentity> *auth, const QList<WriteOp> &writes,
                                       const QList<TransactionRead> *reads, const BatchRequest *batch)
{
    embedded::Transaction txn(statements_);
    if (!txn.begun())
        return txn.begun().error();
    clockWritten_ = 0;

    // What this server remembers of the batch records holds while the file
    // changed through its own connection alone (another instance may open
    // the same folder): anything else committed since, and it reads them again.
    if (fileVersion() != ownVersion_) {
        batchRecords_.clear();
        recentVersions_.clear();
    }

    written_.clear();
    qint64 prunedBelow = 0;
    if (batch) {
        BatchRecords *known = recordsOf(batch->clientId);
        if (!known)
            return embedded::sqlError(store_->connection(), QStringLiteral("Lecture des lots appliqués impossible"));
        // Records of batches the client has settled are no longer needed:
        // they go by the score, in one statement, rather than one per batch.
        if (known->keptFrom < batch->ackedBelow - kPruneEvery) {
            Statement prune(statements_, "DELETE FROM srv_applied_batches WHERE client_id = ?1 AND batch_id < ?2");
            prune.bind(1, batch->clientId).bind(2, batch->ackedBelow);
            if (auto s = prune.run(QStringLiteral("Nettoyage des lots appliqués impossible")); !s)
                return s.error();
            prunedBelow = batch->ackedBelow;
        }
        // A batch above every one recorded for its client is new: only one
        // that may have been applied already is looked for.
        if (batch->batchId <= known->highest) {
            auto recorded = findRecorded(*batch);
            if (!recorded)
                return recorded.error();
            if (*recorded) {
                if (auto s = txn.commit(); !s)
                    return s.error();
                committed();
                if (prunedBelow)
                    recordsOf(batch->clientId)->keptFrom = prunedBelow;
                return replay(**recorded, writes);
            }
        }
    }

    QList<DocumentChange> changes;
    Result<WriteAck> outcome = applyInTransaction(auth, writes, reads, changes);
    if (!outcome && !(batch && isDefinitive(outcome.error())))
        return outcome; // rolled back; nothing remembered
    if (batch) {
        if (auto s = record(*batch, outcome); !s)
            return s.error();
    }
    if (auto s = txn.commit(); !s)
        return s.error();
    committed();
    if (batch) {
        BatchRecords &known = batchRecords_[batch->clientId];
        known.highest = std::max(known.highest, batch->batchId);
        known.keptFrom = prunedBelow ? prunedBelow : std::min(known.keptFrom, batch->batchId);
    }
    if (clockWritten_)
        clockOnFile_ = clockWritten_;
    if (outcome) {
        for (auto &[key, version] : written_)
            recentVersions_.put(key, std::move(version));
        notify(changes);
    }
    return outcome;
}

Result<std::optional<Document>> ServerCore::currentVersion(const ResourcePath &path)
{
    if (std::optional<std::optional<Document>> known = recentVersions_.take(path.toString()))
        return std::move(*known);
    return store_->get(path);
}

std::optional<std::optional<Document>> ServerCore::RecentVersions::take(const QString &key)
{
    for (QHash<QString, std::optional<Document>> *generation : {&recent_, &older_}) {
        if (auto it = generation->find(key); it != generation->end()) {
            std::optional<Document> version = std::move(*it);
            generation->erase(it);
            return version;
        }
    }
    return std::nullopt;
}

void ServerCore::RecentVersions::put(const QString &key, std::optional<Document> version)
{
    if (recent_.size() >= kGeneration && !recent_.contains(key)) {
        older_ = std::move(recent_);
        recent_.clear();
    }
    older_.remove(key);
    recent_.insert(key, std::move(version));
}

void ServerCore::RecentVersions::clear()
{
    recent_.clear();
    older_.clear();
}

unsigned ServerCore::fileVersion() const
{
    unsigned version = 0;
    sqlite3_file_control(store_->connection(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

void ServerCore::committed()
{
    ownVersion_ = fileVersion();
}

ServerCore::BatchRecords *ServerCore::recordsOf(const QString &clientId)
{
    if (auto it = batchRecords_.find(clientId); it != batchRecords_.end())
        return &*it;
    Statement st(statements_, "SELECT min(batch_id), max(batch_id) FROM srv_applied_batches WHERE client_id = ?1");
    if (!st.ok())
        return nullptr;
    st.bind(1, clientId);
    if (st.step() != SQLITE_ROW)
        return nullptr;
    BatchRecords known;
    if (!st.isNull(0)) {
        known.keptFrom = st.int64(0);
        known.highest = st.int64(1);
    }
    return &*batchRecords_.insert(clientId, known);
}

Result<WriteAck> ServerCore::applyInTransaction(const std::optional<CallerIdentity> *auth,
                                                const QList<WriteOp> &writes, const QList<TransactionRead> *reads,
                                                QList<DocumentChange> &changes)
{
    for (const WriteOp &op : writes) {
        if (auto s = op.validate(); !s)
            return s.error();
    }
    if (reads) {
        for (const TransactionRead &r : *reads) {
            auto cur = store_->get(r.path);
            if (!cur)
                return cur.error();
            const bool unchanged = r.updateTime ? (cur->has_value() && (*cur)->updateTime == *r.updateTime)
                                                : !cur->has_value();
            if (!unchanged)
                return firestoreError(code::Aborted,
                                      QStringLiteral("Transaction interrompue : %1 a changé depuis sa lecture.")
                                          .arg(r.path.toString()));
        }
    }

    const Timestamp commitTime = nextCommitTime();
    const ApplyContext ctx{false, commitTime};
    // One change per document, in the order they are first written: the
    // version read, then the one the writes lead to.
    QList<DocumentChange> working;
    working.reserve(writes.size());
    ChangeSlots slots(writes.size());
    for (const WriteOp &op : writes) {
        qsizetype at = slots.find(working, op.path);
        if (at < 0) {
            auto cur = currentVersion(op.path);
            if (!cur)
                return cur.error();
            at = working.size();
            slots.added(op.path, at);
            working.append(DocumentChange{op.path, *cur, std::move(*cur)});
        }
        std::optional<Document> &state = working[at].after;
        auto next = applyWrite(op, state, ctx);
        if (!next)
            return next.error();
        if (auth) {
            RuleRequest req;
            req.operation = !next->has_value() ? RuleRequest::Operation::Delete
                            : state             ? RuleRequest::Operation::Update
                                                : RuleRequest::Operation::Create;
            req.path = op.path;
            req.auth = *auth;
            // Lent to the request rather than copied; the state moves on to
            // the new version either way.
            req.resource = std::move(state);
            req.newResource = std::move(*next);
            req.lookup = lookup();
            if (!rules.allows(req))
                return AccessRules::denied(op.path);
            state = std::move(req.newResource);
            continue;
        }
        state = std::move(*next);
    }

    WriteAck ack;
    ack.commitTime = commitTime;
    for (const DocumentChange &c : working) {
        if (!c.after)
            ack.deleted.append(c.path);
    }
    // The versions stored now were read above, in this transaction, which
    // is rolled back as a whole when storing fails.
    auto stored = store_->replaceInTransaction(std::move(working));
    if (!stored)
        return stored.error();
    // The answer carries the versions as stored; they are only copied when
    // listen targets need them as well.
    const bool listened = hasTargets();
    for (DocumentChange &c : *stored) {
        // A document written once more is likely to be written again (a
        // conversation under its messages); one just created seldom is.
        if (c.before)
            written_.append({c.path.toString(), c.after});
        if (c.after)
            ack.docs.append(listened ? *c.after : std::move(*c.after));
    }
    if (listened)
        changes = std::move(*stored);
    if (auto s = reserveClock(commitTime); !s)
        return s.error();
    return ack;
}

Status ServerCore::reserveClock(Timestamp commitTime)
{
    if (commitTime.toMicros() <= clockOnFile_)
        return Ok{};
    const qint64 reserved = commitTime.toMicros() + kClockReserveMicros;
    Statement clock(statements_, "INSERT INTO srv_meta(key, value) VALUES('last_commit_us', ?1) "
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    clock.bind(1, reserved);
    if (auto s = clock.run(QStringLiteral("Mise à jour de l'horloge du serveur impossible")); !s)
        return s;
    clockWritten_ = reserved;
    return Ok{};
}

Result<std::optional<ServerCore::Recorded>> ServerCore::findRecorded(const BatchRequest &batch)
{
    Statement st(statements_, "SELECT ok, code, message, commit_us FROM srv_applied_batches "
                                       "WHERE client_id = ?1 AND batch_id = ?2");
    if (!st.ok())
        return st.prepareError();
    st.bind(1, batch.clientId).bind(2, batch.batchId);
    const int rc = st.step();
    if (rc == SQLITE_DONE)
        return std::optional<Recorded>();
    if (rc != SQLITE_ROW)
        return embedded::sqlError(store_->connection(), QStringLiteral("Lecture des lots appliqués impossible"));
    Recorded r;
    r.ok = st.int64(0) != 0;
    r.error = BackendError{ErrorDomain::Firestore, st.text(1), st.text(2)};
    r.commitTime = Timestamp::fromMicros(st.int64(3));
    return std::optional<Recorded>(r);
}

Status ServerCore::record(const BatchRequest &batch, const Result<WriteAck> &outcome)
{
    Statement st(statements_, "INSERT OR REPLACE INTO srv_applied_batches"
                                       "(client_id, batch_id, ok, code, message, commit_us) "
                                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    st.bind(1, batch.clientId).bind(2, batch.batchId).bind(3, qint64(outcome.ok() ? 1 : 0));
    st.bind(4, outcome.ok() ? QString() : outcome.error().code);
    st.bind(5, outcome.ok() ? QString() : outcome.error().message);
    st.bind(6, outcome.ok() ? outcome.value().commitTime.toMicros() : qint64(0));
    return st.run(QStringLiteral("Enregistrement du lot appliqué impossible"));
}

Result<WriteAck> ServerCore::replay(const Recorded &recorded, const QList<WriteOp> &writes)
{
    log::line(kTag, QStringLiteral("lot déjà appliqué : réponse d'origine renvoyée"));
    if (!recorded.ok)
        return recorded.error;
    // The versions now stored: at least as recent as the ones of the first answer.
    WriteAck ack;
    ack.commitTime = recorded.commitTime;
    QSet<QString> seen;
    for (const WriteOp &op : writes) {
        if (seen.contains(op.path.toString()))
            continue;
        seen.insert(op.path.toString());
        auto cur = store_->get(op.path);
        if (!cur)
            return cur.error();
        if (*cur)
            ack.docs.append(**cur);
        else
            ack.deleted.append(op.path);
    }
    return ack;
}

void ServerCore::listen(quint64 connId, const Token &token, qint64 targetId, const ListenTarget &what)
{
    auto it = connections_.find(connId);
    if (it == connections_.end())
        return;
    Connection &conn = it->second;
    TargetUpdate u;
    u.targetId = targetId;
    u.initial = true;
    Target target;
    target.id = targetId;
    target.what = what;

    if (what.document) {
        const ResourcePath &path = *what.document;
        auto cur = get(token, path);
        if (!cur) {
            u.error = cur.error();
            push(conn, std::move(u));
            return;
        }
        if (*cur) {
            u.upserts.append(**cur);
            u.added.append(path);
            target.sent.insert(path.toString(), (*cur)->updateTime);
        } else {
            u.deletes.append(path);
        }
    } else if (what.query) {
        auto docs = query(token, *what.query);
        if (!docs) {
            u.error = docs.error();
            push(conn, std::move(u));
            return;
        }
        for (const Document &d : *docs) {
            target.sent.insert(d.path.toString(), d.updateTime);
            u.added.append(d.path);
        }
        u.upserts = std::move(*docs);
    } else {
        u.error = firestoreError(code::InvalidArgument, QStringLiteral("Cible d'écoute vide."));
        push(conn, std::move(u));
        return;
    }
    conn.targets[targetId] = std::move(target);
    push(conn, std::move(u));
}

void ServerCore::notify(const QList<DocumentChange> &changes)
{
    if (changes.isEmpty() || !hasTargets())
        return;
    QHash<QString, const DocumentChange *> byPath;
    QSet<QString> collections;
    for (const DocumentChange &c : changes) {
        byPath.insert(c.path.toString(), &c);
        collections.insert(c.path.parentString());
    }
    for (auto &[id, conn] : connections_) {
        for (auto t = conn.targets.begin(); t != conn.targets.end();) {
            if (evaluate(conn, t->second, byPath, collections))
                ++t;
            else
                t = conn.targets.erase(t);
        }
    }
}

bool ServerCore::evaluate(Connection &conn, Target &target, const QHash<QString, const DocumentChange *> &byPath,
                          const QSet<QString> &collections)
{
    TargetUpdate u;
    u.targetId = target.id;

    if (target.what.document) {
        const QString key = target.what.document->toString();
        const DocumentChange *c = byPath.value(key);
        if (!c)
            return true;
        if (c->after) {
            const auto sent = target.sent.constFind(key);
            if (sent == target.sent.constEnd() || *sent != c->after->updateTime) {
                if (sent == target.sent.constEnd())
                    u.added.append(c->path);
                u.upserts.append(*c->after);
                target.sent.insert(key, c->after->updateTime);
            }
        } else if (target.sent.remove(key)) {
            u.removed.append(c->path);
            u.deletes.append(c->path);
        }
    } else {
        const QuerySpec &q = *target.what.query;
        const QString collection = q.collection.toString();
        if (!collections.contains(collection))
            return true;
        QList<const DocumentChange *> mine;
        bool relevant = false;
        for (const DocumentChange *c : byPath) {
            if (c->path.parentString() != collection)
                continue;
            mine.append(c);
            if (target.sent.contains(c->path.toString()) || (c->before && q.matches(*c->before))
                || (c->after && q.matches(*c->after)))
                relevant = true;
        }
        if (!relevant)
            return true;

        if (!q.limit) {
            // Without a limit, membership depends on the changed document alone.
            for (const DocumentChange *c : mine) {
                const QString key = c->path.toString();
                const bool in = c->after && q.matches(*c->after) && q.withinBounds(*c->after);
                const auto sent = target.sent.constFind(key);
                const bool was = sent != target.sent.constEnd();
                if (in) {
                    if (!was || *sent != c->after->updateTime) {
                        if (!was)
                            u.added.append(c->path);
                        u.upserts.append(*c->after);
                        target.sent.insert(key, c->after->updateTime);
                    }
                } else if (was) {
                    target.sent.remove(key);
                    u.removed.append(c->path);
                    if (c->after)
                        u.upserts.append(*c->after);
                    else
                        u.deletes.append(c->path);
                }
            }
        } else {
            auto docs = store_->query(q);
            if (!docs) {
                u.error = docs.error();
                push(conn, std::move(u));
                return false;
            }
            QHash<QString, Timestamp> now;
            now.reserve(docs->size());
            for (const Document &d : *docs) {
                const QString key = d.path.toString();
                now.insert(key, d.updateTime);
                const auto sent = target.sent.constFind(key);
                if (sent == target.sent.constEnd()) {
                    u.added.append(d.path);
                    u.upserts.append(d);
                } else if (*sent != d.updateTime) {
                    u.upserts.append(d);
                }
            }
            for (auto s = target.sent.constBegin(); s != target.sent.constEnd(); ++s) {
                if (now.contains(s.key()))
                    continue;
                const DocumentChange *c = byPath.value(s.key());
                if (auto p = ResourcePath::parse(s.key()))
                    u.removed.append(*p);
                // A document pushed out by others keeps its cached version.
                if (c && c->after)
                    u.upserts.append(*c->after);
                else if (c)
                    u.deletes.append(c->path);
            }
            target.sent = std::move(now);
        }
    }
    if (!u.upserts.isEmpty() || !u.deletes.isEmpty() || !u.added.isEmpty() || !u.removed.isEmpty())
        push(conn, std::move(u));
    return true;
}

// ---------------------------------------------------------------------------

EmbeddedDocumentServer::EmbeddedDocumentServer() = default;

Result<std::shared_ptr<EmbeddedDocumentServer>> EmbeddedDocumentServer::start(const QString &file,
                                                                              IdentityVerifier verifier)
{
    std::shared_ptr<EmbeddedDocumentServer> server(new EmbeddedDocumentServer());
    EmbeddedDocumentServer *raw = server.get();
    std::promise<std::optional<BackendError>> opened;
    std::future<std::optional<BackendError>> openedResult = opened.get_future();
    server->thread_.reset(QThread::create([raw, file, verifier = std::move(verifier), &opened]() mutable {
        auto store = DocumentStore::open(file);
        if (!store) {
            opened.set_value(store.error());
            return;
        }
        auto core = std::make_unique<ServerCore>(std::move(*store), std::move(verifier));
        if (auto s = core->init(); !s) {
            opened.set_value(s.error());
            return;
        }
        raw->core_ = std::move(core);
        opened.set_value(std::nullopt);
        raw->serve();
    }));
    server->thread_->setObjectName(QStringLiteral("kovra-document-server"));
    server->thread_->start();
    if (const std::optional<BackendError> failure = openedResult.get()) {
        log::failure(kTag, QStringLiteral("ouverture du serveur de documents impossible"), failure->toString());
        return *failure;
    }
    log::line(kTag, QStringLiteral("serveur de documents démarré"));
    return server;
}

EmbeddedDocumentServer::~EmbeddedDocumentServer()
{
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    pending_.release();
    if (thread_)
        thread_->wait();
    queue_.clear();
    core_.reset();
}

void EmbeddedDocumentServer::serve()
{
    bool quickNext = false; // the last request came within kAwakeWait of the end of the one before
    for (;;) {
        // A client that sends one request after another (a series of
        // confirmed writes) sends the next one within a few dozen
        // microseconds of the last answer: while requests come that fast,
        // the next one is waited for awake and starts at once.
        const spin::Clock::time_point idleFrom = spin::Clock::now();
        if (!quickNext || !spin::until(idleFrom + kAwakeWait, [this] { return pending_.tryAcquire(); }))
            pending_.acquire();
        quickNext = spin::Clock::now() - idleFrom < kAwakeWait;
        std::function<void(ServerCore &)> work;
        {
            std::lock_guard lock(queueMutex_);
            if (stopping_)
                return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work(*core_);
    }
}

void EmbeddedDocumentServer::post(std::function<void(ServerCore &)> work)
{
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(work));
    }
    pending_.release();
}

quint64 EmbeddedDocumentServer::durabilityMark() const
{
    const sqlite::WalCheckpointer *c = core_->checkpointer();
    return c ? c->commits() : 0;
}

bool EmbeddedDocumentServer::isDurable(quint64 mark) const
{
    const sqlite::WalCheckpointer *c = core_->checkpointer();
    return !c || c->durableCommits() >= mark;
}

void EmbeddedDocumentServer::whenDurable(quint64 mark, std::function<void(bool)> done)
{
    if (sqlite::WalCheckpointer *c = core_->checkpointer())
        c->whenDurable(mark, std::move(done));
    else
        done(true);
}

void EmbeddedDocumentServer::setRuleHook(RuleHook hook)
{
    post([hook = std::move(hook)](ServerCore &core) { core.rules.setHook(hook); });
}

void EmbeddedDocumentServer::setGlobalCollections(QStringList ids)
{
    post([ids = std::move(ids)](ServerCore &core) { core.rules.setGlobalCollections(ids); });
}

namespace {
template <typename T>
QCoro::Task<T> awaitReply(std::shared_ptr<embedded::ReplySlot<T>> slot)
{
    co_return co_await embedded::awaitSlot(std::move(slot));
}

// Runs work on the server thread and completes on the thread of `home` (the
// server object, on its creator's thread).
template <typename T, typename Work>
QCoro::Task<T> adminCall(QObject *home, const std::function<void(std::function<void(ServerCore &)>)> &post, Work work)
{
    auto slot = std::make_shared<embedded::ReplySlot<T>>();
    post([slot, home, work = std::move(work)](ServerCore &core) {
        Result<T> r = work(core);
        QMetaObject::invokeMethod(home, [slot, r = std::move(r)]() mutable { slot->complete(std::move(r)); },
                                  Qt::QueuedConnection);
    });
    return awaitReply(std::move(slot));
}
} // namespace

QCoro::Task<Timestamp> EmbeddedDocumentServer::adminCommit(QList<WriteOp> writes)
{
    return adminCall<Timestamp>(
        this, [this](auto w) { post(std::move(w)); },
        [writes = std::move(writes)](ServerCore &core) -> Result<Timestamp> {
            auto r = core.adminCommit(writes);
            if (!r)
                return r.error();
            return r->commitTime;
        });
}

QCoro::Task<std::optional<Document>> EmbeddedDocumentServer::adminGet(ResourcePath path)
{
    return adminCall<std::optional<Document>>(
        this, [this](auto w) { post(std::move(w)); },
        [path = std::move(path)](ServerCore &core) { return core.adminGet(path); });
}

QCoro::Task<QList<Document>> EmbeddedDocumentServer::adminQuery(QuerySpec query)
{
    return adminCall<QList<Document>>(
        this, [this](auto w) { post(std::move(w)); },
        [query = std::move(query)](ServerCore &core) { return core.adminQuery(query); });
}

quint64 EmbeddedDocumentServer::attachClient(std::shared_ptr<ReplyMailbox> mailbox, PushHandler onPush)
{
    const quint64 id = nextConnection_.fetch_add(1);
    post([id, mailbox = std::move(mailbox), onPush = std::move(onPush)](ServerCore &core) {
        core.attach(id, mailbox, onPush);
    });
    return id;
}

void EmbeddedDocumentServer::detachClient(quint64 connection)
{
    post([connection](ServerCore &core) { core.detach(connection); });
}

void EmbeddedDocumentServer::get(quint64 connection, Token token, ResourcePath path,
                                 Reply<std::optional<Document>> reply)
{
    post([=](ServerCore &core) {
        auto r = core.get(token, path);
        core.replyTo(connection, [reply, r = std::move(r)]() mutable { reply(std::move(r)); });
    });
}

void EmbeddedDocumentServer::query(quint64 connection, Token token, QuerySpec q, Reply<QList<Document>> reply)
{
    post([=](ServerCore &core) {
        auto r = core.query(token, q);
        core.replyTo(connection, [reply, r = std::move(r)]() mutable { reply(std::move(r)); });
    });
}

void EmbeddedDocumentServer::count(quint64 connection, Token token, QuerySpec q, Reply<qint64> reply)
{
    post([=](ServerCore &core) {
        auto r = core.count(token, q);
        core.replyTo(connection, [reply, r = std::move(r)]() mutable { reply(std::move(r)); });
    });
}

void EmbeddedDocumentServer::commitBatch(quint64 connection, Token token, BatchRequest batch, Reply<WriteAck> reply)
{
    post([=](ServerCore &core) {
        auto r = core.commitBatch(token, batch);
        core.replyTo(connection, [reply, r = std::move(r)]() mutable { reply(std::move(r)); });
    });
}

void EmbeddedDocumentServer::commitTransaction(quint64 connection, Token token, QList<TransactionRead> reads,
                                               QList<WriteOp> writes, Reply<WriteAck> reply)
{
    post([=](ServerCore &core) {
        auto r = core.commitTransaction(token, reads, writes);
        core.replyTo(connection, [reply, r = std::move(r)]() mutable { reply(std::move(r)); });
    });
}

void EmbeddedDocumentServer::listen(quint64 connection, Token token, qint64 targetId, ListenTarget target)
{
    post([=](ServerCore &core) { core.listen(connection, token, targetId, target); });
}

void EmbeddedDocumentServer::unlisten(quint64 connection, qint64 targetId)
{
    post([=](ServerCore &core) { core.unlisten(connection, targetId); });
}

void EmbeddedDocumentServer::dropTargets(quint64 connection)
{
    post([=](ServerCore &core) { core.dropTargets(connection); });
}

} // namespace kovra::backend
