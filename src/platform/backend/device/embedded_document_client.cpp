#include "platform/backend/device/embedded_document_client.h"

#include "platform/sqlite/file_health.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <sqlite3.h>

namespace kovra::backend {

using embedded::ReplySlot;
using embedded::Statement;
using State = NetworkLink::State;

namespace {

const QString kTag = QStringLiteral("DOCCLIENT");

BackendError offlineError()
{
    return firestoreError(code::Unavailable, QStringLiteral("Le serveur est injoignable (hors ligne)."));
}

BackendError closedError()
{
    return firestoreError(code::Cancelled, QStringLiteral("Le client de documents a été fermé."));
}

BackendError invalidDocumentPath(const ResourcePath &path)
{
    return firestoreError(code::InvalidArgument, QStringLiteral("Chemin de document invalide : %1").arg(path.toString()));
}

// Keeps the lowest batch id (0: none yet).
void lowerFloor(qint64 &floor, qint64 batchId)
{
    if (!floor || batchId < floor)
        floor = batchId;
}

int typeRank(ViewChange::Type t)
{
    return t == ViewChange::Type::Removed ? 0 : t == ViewChange::Type::Added ? 1 : 2;
}

} // namespace

struct EmbeddedDocumentClient::Batch
{
    qint64 id = 0;
    QList<WriteOp> writes;
    Timestamp localTime;
    bool inFlight = false; // taken by the send loop
    bool sent = false;     // handed to the server, its answer awaited
    std::shared_ptr<ReplySlot<Ok>> ack; // null for a batch reloaded from the cache file
};

struct EmbeddedDocumentClient::View
{
    qint64 id = 0;
    bool isDocument = false;
    ResourcePath docPath;
    QuerySpec query;
    bool includeMetadata = false;
    DocumentViewHandler onDocument;
    QueryViewHandler onQuery;
    ViewErrorHandler onError;

    qint64 targetId = 0;
    bool current = false; // the server's result has arrived and the target is live
    QHash<QString, ResourcePath> serverSet;

    bool delivered = false;
    bool dirty = true;
    SnapshotMetadata lastMeta;
    QList<ViewDocument> lastDocs;
    std::optional<Document> lastDoc;
};

// One piece of work on the cache: in the transaction left open (inside a
// savepoint, so that a failure undoes this piece only and keeps what the
// transaction already holds) or in a new one.
class EmbeddedDocumentClient::CacheWork
{
public:
    explicit CacheWork(EmbeddedDocumentClient &client) : c_(client), joined_(client.readyForCacheWork())
    {
        begun_ = joined_ ? c_.statements_->exec("SAVEPOINT kovra_cache_work") : c_.beginCacheTransaction();
        active_ = begun_.ok();
    }
    ~CacheWork()
    {
        if (!active_)
            return;
        if (joined_) {
            c_.statements_->exec("ROLLBACK TO kovra_cache_work");
            c_.statements_->exec("RELEASE kovra_cache_work");
        } else {
            c_.statements_->exec("ROLLBACK");
            c_.cacheTxnOpen_ = false;
        }
        c_.forgetMemos();
    }
    CacheWork(const CacheWork &) = delete;
    CacheWork &operator=(const CacheWork &) = delete;

    const Status &begun() const { return begun_; }

    // Keeps the work: committed now, or (commitNow false) with the next
    // commit of the transaction.
    Status keep(bool commitNow)
    {
        if (!active_)
            return begun_.ok() ? Status(firestoreError(code::Internal, QStringLiteral("Transaction déjà close.")))
                               : begun_;
        if (joined_) {
            if (auto s = c_.statements_->exec("RELEASE kovra_cache_work"); !s)
                return s;
        }
        active_ = false;
        if (commitNow)
            return c_.commitCache();
        c_.scheduleCacheCommit();
        return Ok{};
    }

private:
    EmbeddedDocumentClient &c_;
    const bool joined_;
    bool active_ = false;
    Status begun_ = Ok{};
};

// ---------------------------------------------------------------------------
// Opening and closing

EmbeddedDocumentClient::EmbeddedDocumentClient(std::shared_ptr<DocumentTransport> server, Options options)
    : server_(std::move(server)), link_(options.link), tokens_(std::move(options.tokenProvider)),
      cacheFile_(std::move(options.cacheFile)), ackCommitDelayMs_(std::max(0, options.ackCommitDelayMs))
{
}

Result<std::shared_ptr<EmbeddedDocumentClient>> EmbeddedDocumentClient::create(
    std::shared_ptr<DocumentTransport> server, Options options)
{
    if (!server)
        return firestoreError(code::InvalidArgument, QStringLiteral("Serveur de documents absent."));
    std::shared_ptr<EmbeddedDocumentClient> client(new EmbeddedDocumentClient(std::move(server), std::move(options)));
    if (auto s = client->open(); !s) {
        log::failure(kTag, QStringLiteral("ouverture du cache de documents impossible"), s.error().toString());
        return s.error();
    }
    return client;
}

// What a damaged cache file still held of its own: the client's identity
// (the server knows its batches by it) and the queue of writes not yet sent.
// Everything else in it is a copy of the server's, read again.
struct EmbeddedDocumentClient::Salvage
{
    QString asidePath;
    sqlite::SalvagedTable meta;
    sqlite::SalvagedTable pending;
};

Result<std::optional<EmbeddedDocumentClient::Salvage>> EmbeddedDocumentClient::setDamagedCacheAside()
{
    const sqlite::FileHealth health = sqlite::checkFile(cacheFile_);
    if (!health.damaged())
        return std::optional<Salvage>();
    log::failure(kTag, QStringLiteral("cache de documents endommagé : %1").arg(cacheFile_), health.detail);
    const std::optional<QString> aside = sqlite::setAside(cacheFile_, QDateTime::currentDateTime());
    if (!aside)
        return firestoreError(code::DataLoss,
                              QStringLiteral("Le cache local « %1 » est endommagé et ne peut pas être mis de côté : "
                                             "il est laissé tel quel.")
                                  .arg(QDir::toNativeSeparators(cacheFile_)));
    Salvage salvage;
    salvage.asidePath = *aside;
    salvage.meta = sqlite::salvageTable(*aside, QStringLiteral("client_meta"), {QStringLiteral("key"), QStringLiteral("value")});
    salvage.pending = sqlite::salvageTable(*aside, QStringLiteral("client_pending"),
                                           {QStringLiteral("batch_id"), QStringLiteral("ops"), QStringLiteral("created_us")});
    return std::optional<Salvage>(std::move(salvage));
}

Status EmbeddedDocumentClient::restore(const Salvage &salvage)
{
    const auto column = [](const sqlite::SalvagedTable &t, const char *name) { return t.columns.indexOf(QLatin1String(name)); };
    const qsizetype key = column(salvage.meta, "key"), value = column(salvage.meta, "value");
    if (key >= 0 && value >= 0) {
        Statement st(db_, "INSERT OR REPLACE INTO client_meta(key, value) VALUES(?1, ?2)");
        for (const QVariantList &row : salvage.meta.rows) {
            const QString k = row.at(key).toString();
            if (k != QLatin1String("client_id") && k != QLatin1String("next_batch_id"))
                continue;
            st.reset();
            st.bind(1, k);
            if (k == QLatin1String("client_id"))
                st.bind(2, row.at(value).toString());
            else
                st.bind(2, row.at(value).toLongLong());
            if (auto s = st.run(QStringLiteral("Reprise du cache endommagé impossible")); !s)
                return s;
        }
    }
    const qsizetype id = column(salvage.pending, "batch_id"), ops = column(salvage.pending, "ops"),
                    created = column(salvage.pending, "created_us");
    int restored = 0;
    if (id >= 0 && ops >= 0 && created >= 0) {
        Statement st(db_, "INSERT OR REPLACE INTO client_pending(batch_id, ops, created_us) VALUES(?1, ?2, ?3)");
        for (const QVariantList &row : salvage.pending.rows) {
            st.reset();
            st.bind(1, row.at(id).toLongLong());
            st.bind(2, row.at(ops).toByteArray());
            st.bind(3, row.at(created).toLongLong());
            if (auto s = st.run(QStringLiteral("Reprise du cache endommagé impossible")); !s)
                return s;
            ++restored;
        }
    }
    const int lost = salvage.pending.lost;
    log::line(kTag, QStringLiteral("cache endommagé mis de côté (%1) ; %2 lot(s) en attente repris, %3 perdu(s)")
                        .arg(salvage.asidePath)
                        .arg(restored)
                        .arg(lost < 0 ? QStringLiteral("nombre inconnu de") : QString::number(lost)));
    const QString aside = QDir::toNativeSeparators(salvage.asidePath);
    if (lost > 0)
        openingNotice_ = QStringLiteral("Le cache local des documents était endommagé ; il est conservé sous « %1 ». "
                                        "%2 modification(s) pas encore envoyée(s) au serveur n'ont pas pu être "
                                        "récupérées : vérifiez vos dernières saisies.")
                             .arg(aside)
                             .arg(lost);
    else if (lost < 0)
        openingNotice_ = QStringLiteral("Le cache local des documents était endommagé ; il est conservé sous « %1 ». "
                                        "Des modifications pas encore envoyées au serveur ont pu être perdues : "
                                        "vérifiez vos dernières saisies.")
                             .arg(aside);
    return Ok{};
}

Status EmbeddedDocumentClient::open()
{
    std::optional<Salvage> salvage;
    if (!cacheFile_.isEmpty()) {
        auto damaged = setDamagedCacheAside();
        if (!damaged)
            return damaged.error();
        salvage = std::move(*damaged);
    }
    const QByteArray file = cacheFile_.isEmpty() ? QByteArray(":memory:") : QFile::encodeName(cacheFile_);
    if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        return embedded::sqlError(db_, QStringLiteral("Ouverture du cache %1 impossible").arg(cacheFile_));
    sqlite3_busy_timeout(db_, 5000);
    statements_ = std::make_unique<embedded::StatementCache>(db_);
    if (!cacheFile_.isEmpty()) {
        if (auto s = embedded::exec(db_, kCacheSettings); !s)
            return s;
        checkpointer_ = sqlite::WalCheckpointer::start(db_);
    }
    if (auto s = embedded::exec(db_, "CREATE TABLE IF NOT EXISTS client_meta(key TEXT PRIMARY KEY, value NOT NULL)");
        !s)
        return s;
    if (auto s = embedded::exec(db_, "CREATE TABLE IF NOT EXISTS client_pending("
                                     "batch_id INTEGER PRIMARY KEY, ops BLOB NOT NULL, created_us INTEGER NOT NULL)");
        !s)
        return s;
    if (salvage)
        if (auto s = restore(*salvage); !s)
            return s;
    // Caches written before the local view was laid over the server
    // versions on reading kept it as a second copy of every document.
    if (auto s = embedded::exec(db_, "DROP TABLE IF EXISTS local_index_entries; DROP TABLE IF EXISTS local_index_defs;"
                                     " DROP TABLE IF EXISTS local_store_meta; DROP TABLE IF EXISTS local_documents;");
        !s)
        return s;
    auto remote = DocumentStore::attach(db_, QStringLiteral("remote_"));
    if (!remote)
        return remote.error();
    remote_ = std::move(*remote);

    {
        Statement st(db_, "SELECT key, value FROM client_meta");
        if (!st.ok())
            return st.prepareError();
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            if (st.text(0) == QLatin1String("client_id"))
                clientId_ = st.text(1);
            else if (st.text(0) == QLatin1String("next_batch_id"))
                nextBatchId_ = reservedBatchIds_ = std::max<qint64>(1, st.int64(1));
        }
        if (rc != SQLITE_DONE)
            return embedded::sqlError(db_, QStringLiteral("Lecture du cache impossible"));
    }
    if (clientId_.isEmpty()) {
        clientId_ = newAutoId();
        Statement st(db_, "INSERT INTO client_meta(key, value) VALUES('client_id', ?1)");
        st.bind(1, clientId_);
        if (auto s = st.run(QStringLiteral("Enregistrement de l'identifiant du client impossible")); !s)
            return s;
    }

    QList<qint64> unreadable;
    {
        Statement st(db_, "SELECT batch_id, ops, created_us FROM client_pending ORDER BY batch_id");
        if (!st.ok())
            return st.prepareError();
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            const qint64 id = st.int64(0);
            nextBatchId_ = std::max(nextBatchId_, id + 1);
            auto writes = embedded::decodeWrites(st.blob(1));
            if (!writes) {
                log::failure(kTag, QStringLiteral("écriture en attente illisible, abandonnée"), writes.error().toString());
                unreadable.append(id);
                continue;
            }
            auto b = std::make_unique<Batch>();
            b->id = id;
            b->writes = std::move(*writes);
            b->localTime = Timestamp::fromMicros(st.int64(2));
            for (const WriteOp &op : b->writes)
                addPending(op.path, op.path.toString());
            batches_.push_back(std::move(b));
        }
        if (rc != SQLITE_DONE)
            return embedded::sqlError(db_, QStringLiteral("Lecture des écritures en attente impossible"));
    }
    for (qint64 id : unreadable) {
        Statement del(db_, "DELETE FROM client_pending WHERE batch_id = ?1");
        del.bind(1, id);
        del.run(QStringLiteral("Suppression d'une écriture illisible impossible"));
    }
    if (!batches_.empty())
        log::line(kTag, QStringLiteral("%1 lot(s) d'écritures en attente rechargé(s)").arg(batches_.size()));

    cacheCommitTimer_.setSingleShot(true);
    connect(&cacheCommitTimer_, &QTimer::timeout, this, [this] { commitCache(); });

    mailbox_ = std::make_shared<ReplyMailbox>(this);
    connection_ = server_->attachClient(mailbox_, [this](const TargetUpdate &u) { onPush(u); });
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { awaitQuickAnswer(); });
    if (link_)
        connect(link_, &NetworkLink::stateChanged, this, [this] { onLinkMaybeChanged(); });
    lastState_ = state();
    pumpSend();
    return Ok{};
}

EmbeddedDocumentClient::~EmbeddedDocumentClient()
{
    // Reads and transactions in progress lose their answer. Queued writes are
    // not failed: they stay in the cache file and go out with the next client.
    if (db_)
        commitCache();
    const auto calls = std::exchange(calls_, {});
    for (const auto &fail : calls)
        fail(closedError());
    if (mailbox_)
        mailbox_->close();
    if (server_ && connection_)
        server_->detachClient(connection_);
    views_.clear();
    remote_.reset();
    statements_.reset(); // its statements go before the connection
    checkpointer_.reset();
    if (db_)
        sqlite3_close_v2(db_);
}

// ---------------------------------------------------------------------------
// The link

NetworkLink::State EmbeddedDocumentClient::state() const
{
    if (!networkEnabled_)
        return State::Offline;
    return link_ ? link_->state() : State::Online;
}

bool EmbeddedDocumentClient::isOffline() const { return state() == State::Offline; }

void EmbeddedDocumentClient::disableNetwork()
{
    networkEnabled_ = false;
    onLinkMaybeChanged();
}

void EmbeddedDocumentClient::enableNetwork()
{
    networkEnabled_ = true;
    onLinkMaybeChanged();
}

void EmbeddedDocumentClient::onLinkMaybeChanged()
{
    const State now = state();
    const State before = std::exchange(lastState_, now);
    if (now == before)
        return;
    if (now == State::Offline) {
        goOffline();
        return;
    }
    if (before == State::Offline) {
        pumpSend();
        for (auto &[id, view] : views_)
            startTarget(*view);
    }
    if (now == State::Online) {
        const auto out = std::exchange(heldOut_, {});
        for (const auto &send : out)
            send();
        QPointer<EmbeddedDocumentClient> self(this);
        while (self && state() == State::Online && !heldIn_.isEmpty())
            heldIn_.takeFirst()();
    }
}

void EmbeddedDocumentClient::goOffline()
{
    ++epoch_;
    heldOut_.clear();
    heldIn_.clear();
    for (auto &b : batches_)
        b->inFlight = b->sent = false;
    const auto calls = std::exchange(calls_, {});
    for (const auto &fail : calls)
        fail(offlineError());
    // The connection is gone: the server forgets this device's targets.
    if (!targets_.isEmpty())
        server_->dropTargets(connection_);
    targets_.clear();
    for (auto &[id, view] : views_) {
        view->targetId = 0;
        view->current = false;
        view->serverSet.clear();
        view->dirty = true;
    }
    scheduleFlush();
}

void EmbeddedDocumentClient::sendOut(std::function<void()> send)
{
    switch (state()) {
    case State::Online: send(); break;
    case State::Frozen: heldOut_.append(std::move(send)); break;
    case State::Offline: break;
    }
}

void EmbeddedDocumentClient::receive(quint64 epoch, std::function<void()> fn)
{
    if (epoch != epoch_)
        return; // sent before the link dropped: its caller was already told
    if (state() == State::Frozen) {
        heldIn_.append(std::move(fn));
        return;
    }
    // Straight from the mailbox, that is from the event loop: nothing of the
    // client's own is on the stack below.
    QPointer<EmbeddedDocumentClient> self(this);
    const bool outer = std::exchange(fromMailbox_, true);
    fn();
    if (self) // a caller resumed by fn may have closed the client
        fromMailbox_ = outer;
}

QCoro::Task<EmbeddedDocumentClient::Token> EmbeddedDocumentClient::fetchToken()
{
    if (!tokens_)
        co_return std::nullopt;
    const TokenProvider provider = tokens_;
    try {
        co_return co_await provider();
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("jeton d'identité indisponible"), QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

template <typename T>
void EmbeddedDocumentClient::settleLater(std::shared_ptr<ReplySlot<T>> slot, Result<T> result)
{
    // Resuming from the event loop keeps callers' code out of the client's own
    // loops; through the application object, an answer still reaches its
    // caller when the client is closed in between.
    QObject *context = QCoreApplication::instance();
    if (!context || context->thread() != thread())
        context = this;
    QMetaObject::invokeMethod(
        context, [slot = std::move(slot), r = std::move(result)]() mutable { slot->complete(std::move(r)); },
        Qt::QueuedConnection);
}

template <typename T, typename R>
QCoro::Task<R> EmbeddedDocumentClient::call(std::function<void(Token, EmbeddedDocumentServer::Reply<T>)> send,
                                            std::function<Result<R>(Result<T>)> process)
{
    if (state() == State::Offline)
        throw BackendException(offlineError());
    auto slot = std::make_shared<ReplySlot<R>>();
    const quint64 callId = nextCallId_++;
    calls_.insert(callId, [this, slot](const BackendError &e) { settleLater(slot, Result<R>(e)); });
    std::function<void(Token)> dispatch = [this, send = std::move(send), process = std::move(process), callId,
                                           slot](Token token) {
        if (!calls_.contains(callId))
            return; // failed meanwhile (the link dropped)
        const quint64 epoch = epoch_;
        sendOut([this, send, process, token, epoch, callId, slot] {
            send(token, [this, process, epoch, callId, slot](Result<T> r) {
                receive(epoch, [this, process, callId, slot, r = std::move(r)] {
                    if (calls_.remove(callId))
                        settleLater(slot, process(r));
                });
            });
        });
    };
    return runCall<R>(QPointer<EmbeddedDocumentClient>(this), std::move(slot), std::move(dispatch));
}

template <typename R>
QCoro::Task<R> EmbeddedDocumentClient::runCall(QPointer<EmbeddedDocumentClient> self,
                                               std::shared_ptr<ReplySlot<R>> slot,
                                               std::function<void(Token)> dispatch)
{
    const Token token = co_await self->fetchToken();
    if (!self)
        throw BackendException(closedError());
    dispatch(token);
    co_return co_await embedded::awaitSlot(slot);
}

// ---------------------------------------------------------------------------
// Cache

bool EmbeddedDocumentClient::cacheTransactionStillOpen()
{
    if (cacheTxnOpen_ && sqlite3_get_autocommit(db_)) {
        // SQLite rolled it back by itself (some disk errors do): whatever
        // it held is gone, as after a crash.
        cacheTxnOpen_ = false;
        cacheCommitTimer_.stop();
        forgetMemos();
        if (uncommittedAckFloor_)
            lowerFloor(lostAckFloor_, uncommittedAckFloor_);
        uncommittedAckFloor_ = 0;
        log::failure(kTag, QStringLiteral("enregistrement du cache impossible"),
                     QStringLiteral("transaction annulée par la base"));
    }
    return cacheTxnOpen_;
}

bool EmbeddedDocumentClient::readyForCacheWork()
{
    applyAcks();
    return cacheTransactionStillOpen();
}

Status EmbeddedDocumentClient::beginCacheTransaction()
{
    Status s = statements_->exec("BEGIN IMMEDIATE");
    if (s)
        cacheTxnOpen_ = true;
    return s;
}

Status EmbeddedDocumentClient::commitCache()
{
    applyAcks();
    return commitOpenTransaction();
}

Status EmbeddedDocumentClient::commitOpenTransaction()
{
    if (!cacheTransactionStillOpen())
        return Ok{};
    cacheCommitTimer_.stop();
    Status s = statements_->exec("COMMIT");
    if (!s && !sqlite3_get_autocommit(db_))
        statements_->exec("ROLLBACK"); // what a crash would have left
    cacheTxnOpen_ = false;
    if (!s) {
        forgetMemos();
        // The rows of those acknowledged batches are still in the file: the
        // server keeps their records for the session that will send them again.
        if (uncommittedAckFloor_)
            lowerFloor(lostAckFloor_, uncommittedAckFloor_);
        log::failure(kTag, QStringLiteral("enregistrement du cache impossible"), s.error().toString());
    }
    uncommittedAckFloor_ = 0;
    return s;
}

void EmbeddedDocumentClient::scheduleCacheCommit()
{
    if (cacheCommitTimer_.isActive())
        return;
    cacheCommitTimer_.start(ackCommitDelayMs_);
}

qint64 EmbeddedDocumentClient::ackedBelow() const
{
    qint64 below = batches_.empty() ? nextBatchId_ : batches_.front()->id;
    // Acknowledged batches whose rows are still in the file (their removal
    // not yet applied, or not yet committed) keep their records on the server.
    for (const AckedBatch &a : unappliedAcks_)
        below = std::min(below, a.batch->id);
    for (const qint64 floor : {uncommittedAckFloor_, lostAckFloor_}) {
        if (floor && floor < below)
            below = floor;
    }
    return below;
}

const std::optional<Document> *EmbeddedDocumentClient::Memo::find(const QString &key) const
{
    if (const auto it = recent_.constFind(key); it != recent_.constEnd())
        return &*it;
    if (const auto it = older_.constFind(key); it != older_.constEnd())
        return &*it;
    return nullptr;
}

void EmbeddedDocumentClient::Memo::remember(const QString &key, std::optional<Document> doc)
{
    // Two generations: the documents touched since the last turn stay known
    // a generation longer, without any bookkeeping per use.
    // A key lives in one generation at most: an older version never shows.
    older_.remove(key);
    if (recent_.size() >= kGeneration && !recent_.contains(key))
        older_ = std::exchange(recent_, {});
    recent_.insert(key, std::move(doc));
}

void EmbeddedDocumentClient::Memo::remember(QList<DocumentChange> &&stored)
{
    for (DocumentChange &c : stored)
        remember(c.path.toString(), std::move(c.after));
}

std::optional<std::optional<Document>> EmbeddedDocumentClient::Memo::take(const QString &key)
{
    for (auto *generation : {&recent_, &older_}) {
        if (auto it = generation->find(key); it != generation->end()) {
            std::optional<Document> doc = std::move(*it);
            generation->erase(it);
            return doc;
        }
    }
    return std::nullopt;
}

void EmbeddedDocumentClient::Memo::forget()
{
    recent_.clear();
    older_.clear();
}

void EmbeddedDocumentClient::forgetMemos()
{
    localMemo_.forget();
    remoteMemo_.forget();
}

namespace {
// The path of a document's collection, from the document's own.
QString collectionOf(const QString &documentKey)
{
    return documentKey.left(documentKey.lastIndexOf(QLatin1Char('/')));
}
} // namespace

void EmbeddedDocumentClient::addPending(const ResourcePath &path, const QString &key)
{
    Pending &p = pending_[key];
    if (p.count++ == 0) {
        p.path = path;
        ++pendingPerCollection_[collectionOf(key)];
    }
}

void EmbeddedDocumentClient::removePending(const QString &key)
{
    const auto p = pending_.find(key);
    if (p == pending_.end() || --p->count > 0)
        return;
    pending_.erase(p);
    const auto c = pendingPerCollection_.find(collectionOf(key));
    if (c != pendingPerCollection_.end() && --*c <= 0)
        pendingPerCollection_.erase(c);
}

Result<std::optional<Document>> EmbeddedDocumentClient::remoteVersion(const ResourcePath &path, const QString &key)
{
    if (const std::optional<Document> *known = remoteMemo_.find(key))
        return *known;
    auto r = remote_->get(path);
    if (r)
        remoteMemo_.remember(key, *r);
    return r;
}

std::optional<Document> EmbeddedDocumentClient::withQueuedWrites(const ResourcePath &path,
                                                                 std::optional<Document> doc) const
{
    for (const auto &b : batches_) {
        const ApplyContext ctx{true, b->localTime};
        for (const WriteOp &op : b->writes) {
            if (!(op.path == path))
                continue;
            // A write this device cannot apply (an update of a document it
            // has not seen) stays queued: the server decides.
            if (auto next = applyWrite(op, doc, ctx))
                doc = std::move(*next);
        }
    }
    return doc;
}

bool EmbeddedDocumentClient::touchedByUnappliedAck(const ResourcePath &path) const
{
    for (const AckedBatch &a : unappliedAcks_) {
        for (const WriteOp &op : std::as_const(a.batch->writes)) {
            if (op.path == path)
                return true;
        }
        if (a.result) {
            for (const Document &d : a.result->docs) {
                if (d.path == path)
                    return true;
            }
            if (a.result->deleted.contains(path))
                return true;
        }
    }
    return false;
}

Result<std::optional<Document>> EmbeddedDocumentClient::localVersion(const ResourcePath &path)
{
    return localVersion(path, path.toString());
}

Result<std::optional<Document>> EmbeddedDocumentClient::localVersion(const ResourcePath &path, const QString &key)
{
    // The cache work of acknowledgements that do not touch this document
    // may wait (for the caller to be waiting on the server).
    if (touchedByUnappliedAck(path))
        applyAcks();
    if (!hasPending(key))
        return remoteVersion(path, key);
    if (const std::optional<Document> *known = localMemo_.find(key))
        return *known;
    auto remote = remoteVersion(path, key);
    if (!remote)
        return remote;
    std::optional<Document> doc = withQueuedWrites(path, std::move(*remote));
    localMemo_.remember(key, doc);
    return doc;
}

Result<QList<Document>> EmbeddedDocumentClient::localVersions(const QList<ResourcePath> &paths)
{
    QList<Document> out;
    out.reserve(paths.size());
    for (const ResourcePath &p : paths) {
        auto doc = localVersion(p);
        if (!doc)
            return doc.error();
        if (*doc)
            out.append(std::move(**doc));
    }
    return out;
}

Result<QList<Document>> EmbeddedDocumentClient::localQuery(const QuerySpec &query)
{
    applyAcks();
    if (!pendingPerCollection_.contains(query.collection.toString()))
        return remote_->query(query);
    // The queued writes may take documents out of the server's result or
    // bring others in: the server versions are read past the limit by as
    // many documents as the queue touches, the queued ones replaced by
    // their local versions, and the query applied again to the whole.
    QSet<QString> queued;
    QList<ResourcePath> queuedPaths;
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        if (it->path.parent() == query.collection) {
            queued.insert(it.key());
            queuedPaths.append(it->path);
        }
    }
    QuerySpec wider = query;
    if (wider.limit)
        *wider.limit += queuedPaths.size();
    auto docs = remote_->query(wider);
    if (!docs)
        return docs.error();
    docs->removeIf([&queued](const Document &d) { return queued.contains(d.path.toString()); });
    auto local = localVersions(queuedPaths);
    if (!local)
        return local.error();
    docs->append(std::move(*local));
    return query.apply(std::move(*docs));
}

Status EmbeddedDocumentClient::storeRemote(QList<Document> upserts, const QList<ResourcePath> &deletes)
{
    if (!upserts.isEmpty()) {
        // One change per document (an answer naming one twice: its last
        // version holds), with the version it replaces, which decides which
        // index entries go: remembered, or read.
        QList<DocumentChange> fresh;
        fresh.reserve(upserts.size());
        ChangeSlots slots(upserts.size());
        for (Document &d : upserts) {
            if (const qsizetype at = slots.find(fresh, d.path); at >= 0) {
                fresh[at].after = std::move(d);
                continue;
            }
            const QString key = d.path.toString();
            localMemo_.take(key);
            DocumentChange c{d.path, std::nullopt, std::nullopt};
            if (auto known = remoteMemo_.take(key)) {
                c.before = std::move(*known);
            } else {
                auto stored = remote_->get(d.path);
                if (!stored)
                    return stored.error();
                c.before = std::move(*stored);
            }
            c.after = std::move(d);
            slots.added(c.path, fresh.size());
            fresh.append(std::move(c));
        }
        for (qsizetype i = fresh.size() - 1; i >= 0; --i) {
            DocumentChange &c = fresh[i];
            if (c.before && c.after->updateTime < c.before->updateTime) {
                // An older answer overtaken by a newer push: the stored version stays.
                remoteMemo_.remember(c.path.toString(), std::move(c.before));
                fresh.removeAt(i);
            }
        }
        // The transaction of the caller rolls back whenever this fails.
        auto r = remote_->replaceInTransaction(std::move(fresh));
        if (!r)
            return r.error();
        remoteMemo_.remember(std::move(*r));
    }
    if (!deletes.isEmpty()) {
        auto r = remote_->put({}, deletes);
        if (!r)
            return r.error();
        for (const ResourcePath &p : deletes) {
            const QString key = p.toString();
            localMemo_.take(key);
            remoteMemo_.remember(key, std::nullopt);
        }
    }
    return Ok{};
}

Result<DocumentRead> EmbeddedDocumentClient::cachedDocument(const ResourcePath &path, bool fromCache,
                                                            bool requirePresent)
{
    const QString key = path.toString();
    auto r = localVersion(path, key);
    if (!r)
        return r.error();
    const bool pending = hasPending(key);
    if (requirePresent && !*r && !pending)
        return firestoreError(code::Unavailable,
                              QStringLiteral("Document absent du cache local : %1").arg(path.toString()));
    return DocumentRead{path, std::move(*r), SnapshotMetadata{fromCache, pending}};
}

QueryView EmbeddedDocumentClient::toView(const QList<Document> &docs, bool fromCache) const
{
    QueryView view;
    view.metadata.fromCache = fromCache;
    view.docs.reserve(docs.size());
    for (const Document &d : docs) {
        const bool pending = hasPending(d.path.toString());
        view.metadata.hasPendingWrites = view.metadata.hasPendingWrites || pending;
        view.docs.append(ViewDocument{d, pending});
    }
    return view;
}

Result<QueryView> EmbeddedDocumentClient::syncedQuery(const QuerySpec &query,
                                                      const QHash<QString, ResourcePath> &serverSet)
{
    // The server's result with this device's unconfirmed writes laid over it.
    QList<ResourcePath> paths = serverSet.values();
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        if (!serverSet.contains(it.key()) && it->path.parent() == query.collection)
            paths.append(it->path);
    }
    auto docs = localVersions(paths);
    if (!docs)
        return docs.error();
    return toView(query.apply(std::move(*docs)), false);
}

// ---------------------------------------------------------------------------
// Reads

QCoro::Task<DocumentRead> EmbeddedDocumentClient::serverGet(const ResourcePath &path)
{
    return call<std::optional<Document>, DocumentRead>(
        [this, path](Token token, EmbeddedDocumentServer::Reply<std::optional<Document>> reply) {
            server_->get(connection_, std::move(token), path, std::move(reply));
        },
        [this, path](Result<std::optional<Document>> r) -> Result<DocumentRead> {
            if (!r)
                return r.error();
            CacheWork work(*this);
            if (!work.begun())
                return work.begun().error();
            QList<Document> upserts;
            QList<ResourcePath> deletes;
            if (*r)
                upserts.append(std::move(**r));
            else
                deletes.append(path);
            if (auto s = storeRemote(std::move(upserts), deletes); !s)
                return s.error();
            if (auto s = work.keep(true); !s)
                return s.error();
            markDirty({path});
            return cachedDocument(path, false, false);
        });
}

QCoro::Task<DocumentRead> EmbeddedDocumentClient::getDocument(ResourcePath path, Source source)
{
    if (!path.isDocument())
        throw BackendException(invalidDocumentPath(path));
    const bool useCache = source == Source::Cache || (source == Source::Default && isOffline());
    if (!useCache) {
        try {
            co_return co_await serverGet(path);
        } catch (const BackendException &e) {
            if (source != Source::Default || !e.error().is(code::Unavailable))
                throw;
        }
    }
    co_return cachedDocument(path, true, true).take();
}

QCoro::Task<std::optional<DocumentRead>> EmbeddedDocumentClient::getCachedDocument(ResourcePath path)
{
    if (!path.isDocument())
        throw BackendException(invalidDocumentPath(path));
    Result<DocumentRead> read = cachedDocument(path, true, false);
    if (!read)
        throw BackendException(read.error());
    if (!read->doc && !read->metadata.hasPendingWrites)
        co_return std::nullopt;
    co_return std::move(*read);
}

QCoro::Task<QueryView> EmbeddedDocumentClient::serverQuery(const QuerySpec &query)
{
    return call<QList<Document>, QueryView>(
        [this, query](Token token, EmbeddedDocumentServer::Reply<QList<Document>> reply) {
            server_->query(connection_, std::move(token), query, std::move(reply));
        },
        [this, query](Result<QList<Document>> r) -> Result<QueryView> {
            if (!r)
                return r.error();
            CacheWork work(*this);
            if (!work.begun())
                return work.begun().error();
            QList<ResourcePath> paths;
            QHash<QString, ResourcePath> set;
            for (const Document &d : *r) {
                paths.append(d.path);
                set.insert(d.path.toString(), d.path);
            }
            if (auto s = storeRemote(std::move(*r), {}); !s)
                return s.error();
            if (auto s = work.keep(true); !s)
                return s.error();
            markDirty(paths);
            return syncedQuery(query, set);
        });
}

QCoro::Task<QueryView> EmbeddedDocumentClient::runQuery(QuerySpec query, Source source)
{
    if (auto s = query.validate(); !s)
        throw BackendException(s.error());
    const bool useCache = source == Source::Cache || (source == Source::Default && isOffline());
    if (!useCache) {
        try {
            co_return co_await serverQuery(query);
        } catch (const BackendException &e) {
            if (source != Source::Default || !e.error().is(code::Unavailable))
                throw;
        }
    }
    auto docs = localQuery(query);
    co_return toView(docs.take(), true);
}

QCoro::Task<qint64> EmbeddedDocumentClient::runCount(QuerySpec query)
{
    if (auto s = query.validate(); !s)
        throw BackendException(s.error());
    return call<qint64, qint64>(
        [this, query](Token token, EmbeddedDocumentServer::Reply<qint64> reply) {
            server_->count(connection_, std::move(token), query, std::move(reply));
        },
        [](Result<qint64> r) { return r; });
}

// ---------------------------------------------------------------------------
// Writes

namespace {
QCoro::Task<void> awaitAck(std::shared_ptr<ReplySlot<Ok>> slot)
{
    co_await embedded::awaitSlot(std::move(slot));
}
} // namespace

QCoro::Task<void> EmbeddedDocumentClient::write(QList<WriteOp> writes)
{
    auto slot = std::make_shared<ReplySlot<Ok>>();
    if (auto s = enqueue(writes, slot); !s)
        slot->complete(s.error());
    return awaitAck(slot);
}

Status EmbeddedDocumentClient::enqueue(const QList<WriteOp> &writes, std::shared_ptr<ReplySlot<Ok>> ack)
{
    for (const WriteOp &op : writes) {
        if (auto s = op.validate(); !s)
            return s;
    }
    if (writes.isEmpty()) {
        ack->complete(Ok{});
        return Ok{};
    }
    const qint64 id = nextBatchId_;
    const Timestamp localTime = Timestamp::fromMicros(Timestamp::now().toMicros());
    // The queued row is all this write stores: the local view lays it over
    // the server versions as they are read. It is committed with whatever
    // the cache's open transaction already holds, without a savepoint: each
    // statement fails whole and a failed commit undoes everything (the
    // acknowledgements it held are then counted as lost).
    const bool joined = cacheTransactionStillOpen();
    if (!joined) {
        if (auto s = beginCacheTransaction(); !s)
            return s;
    }
    const auto abandon = [this, joined](Status s) {
        if (!joined) {
            statements_->exec("ROLLBACK");
            cacheTxnOpen_ = false;
        }
        return s;
    };
    qint64 reserved = reservedBatchIds_;
    if (id >= reservedBatchIds_) {
        // Ids are set aside a block at a time: after a restart the queue
        // goes on past the block, above every id it may have used.
        Statement meta(*statements_, "INSERT INTO client_meta(key, value) VALUES('next_batch_id', ?1) "
                                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        meta.bind(1, id + kBatchIdBlock);
        if (auto s = meta.run(QStringLiteral("Mise en file de l'écriture impossible")); !s)
            return abandon(s);
        reserved = id + kBatchIdBlock;
    }
    {
        Statement ins(*statements_, "INSERT INTO client_pending(batch_id, ops, created_us) VALUES(?1, ?2, ?3)");
        ins.bind(1, id).bind(2, embedded::encodeWrites(writes)).bind(3, localTime.toMicros());
        if (auto s = ins.run(QStringLiteral("Mise en file de l'écriture impossible")); !s)
            return abandon(s);
    }
    auto batch = std::make_unique<Batch>();
    batch->id = id;
    batch->writes = writes;
    batch->localTime = localTime;
    batch->ack = std::move(ack);
    batches_.push_back(std::move(batch));
    QList<ResourcePath> paths;
    paths.reserve(writes.size());
    for (const WriteOp &op : writes) {
        addPending(op.path, op.path.toString());
        paths.append(op.path);
    }
    // With its id in a block already on disk, the write goes to the server
    // before its row is committed: the commit then runs while the server
    // works, together with the cache work of the acknowledgements still
    // waiting (one commit per write). A crash in between leaves no row: the
    // server then holds the write once, or not at all, and the id is never
    // given out again. A block still to set aside is committed first.
    if (id < reservedBatchIds_)
        pumpSend();
    applyAcks();
    if (const Status committed = commitOpenTransaction(); !committed) {
        const auto queued = findBatch(id);
        if (queued == batches_.end() || (*queued)->sent) {
            // Already with the server, whose answer reaches the caller: only
            // this session still holds the write.
            log::failure(kTag, QStringLiteral("écriture envoyée sans être gardée dans le cache"),
                         committed.error().toString());
        } else {
            batches_.erase(queued);
            for (const WriteOp &op : writes)
                removePending(op.path.toString());
            return committed;
        }
    } else {
        reservedBatchIds_ = reserved;
    }
    nextBatchId_ = id + 1;
    // A local version already worked out (read since the document was first
    // queued) gets this write too; the others are worked out when read.
    const ApplyContext ctx{true, localTime};
    for (const WriteOp &op : writes) {
        const QString key = op.path.toString();
        if (auto known = localMemo_.take(key)) {
            std::optional<Document> doc = std::move(*known);
            if (auto next = applyWrite(op, doc, ctx))
                doc = std::move(*next);
            localMemo_.remember(key, std::move(doc));
        }
    }
    markDirty(paths);
    pumpSend();
    return Ok{};
}

void EmbeddedDocumentClient::pumpSend()
{
    if (sending_ || state() == State::Offline || batches_.empty())
        return;
    sending_ = true;
    async::fireAndForget(sendLoop(), kTag);
}

QCoro::Task<void> EmbeddedDocumentClient::sendLoop()
{
    QPointer<EmbeddedDocumentClient> self(this);
    for (;;) {
        if (state() == State::Offline)
            break;
        Batch *next = nullptr;
        for (auto &b : batches_) {
            if (!b->inFlight) {
                next = b.get();
                break;
            }
        }
        if (!next)
            break;
        const qint64 id = next->id;
        const quint64 epoch = epoch_;
        next->inFlight = true;
        const Token token = co_await fetchToken();
        if (!self)
            co_return;
        if (epoch != epoch_)
            continue; // the link dropped meanwhile: start again from the first unsent batch
        if (!token) {
            // Sent without identity the writes would be refused for good: they
            // wait for identityChanged().
            markUnsent(id);
            log::line(kTag, QStringLiteral("écritures en attente : aucune identité, envoi différé"));
            break;
        }
        sendBatch(id, token, epoch);
    }
    sending_ = false;
}

void EmbeddedDocumentClient::markUnsent(qint64 batchId)
{
    if (auto it = findBatch(batchId); it != batches_.end())
        (*it)->inFlight = false;
}

std::vector<std::unique_ptr<EmbeddedDocumentClient::Batch>>::iterator EmbeddedDocumentClient::findBatch(qint64 id)
{
    return std::find_if(batches_.begin(), batches_.end(), [id](const auto &b) { return b->id == id; });
}

void EmbeddedDocumentClient::identityChanged()
{
    pumpSend();
    if (state() == State::Offline)
        return;
    for (auto &[id, view] : views_) {
        if (view->targetId) {
            targets_.remove(view->targetId);
            server_->unlisten(connection_, view->targetId);
        }
        startTarget(*view);
    }
}

void EmbeddedDocumentClient::sendBatch(qint64 batchId, const Token &token, quint64 epoch)
{
    auto it = findBatch(batchId);
    if (it == batches_.end())
        return;
    BatchRequest req;
    req.clientId = clientId_;
    req.batchId = batchId;
    req.ackedBelow = ackedBelow();
    req.writes = (*it)->writes;
    (*it)->sent = true;
    sentAt_ = spin::Clock::now();
    postedBeforeSend_ = mailbox_->posted();
    awaitAnswerAwake_ = quickAnswers_;
    sendOut([this, req = std::move(req), token, epoch] {
        server_->commitBatch(connection_, token, req, [this, epoch, id = req.batchId](Result<WriteAck> r) {
            receive(epoch, [this, id, r = std::move(r)]() mutable { onAck(id, std::move(r)); });
        });
    });
}

void EmbeddedDocumentClient::onAck(qint64 batchId, Result<WriteAck> result)
{
    auto it = findBatch(batchId);
    if (it == batches_.end())
        return;
    std::unique_ptr<Batch> batch = std::move(*it);
    batches_.erase(it);
    quickAnswers_ = spin::Clock::now() - sentAt_ < kQuickAnswer;
    awaitAnswerAwake_ = false;
    QList<ResourcePath> paths;
    for (const WriteOp &op : batch->writes) {
        const QString key = op.path.toString();
        paths.append(op.path);
        removePending(key);
        localMemo_.take(key); // without this write now (a refused one disappears from the local view)
    }
    if (result) {
        for (const Document &d : result->docs)
            paths.append(d.path);
        paths.append(result->deleted);
    } else {
        log::failure(kTag, QStringLiteral("écriture refusée par le serveur"), result.error().toString());
    }
    std::shared_ptr<ReplySlot<Ok>> ack = batch->ack;
    Result<Ok> answer = result ? Result<Ok>(Ok{}) : Result<Ok>(result.error());
    unappliedAcks_.push_back(AckedBatch{std::move(batch), std::move(result)});
    markDirty(paths);
    // The cache catches up once the caller has resumed (who then mostly waits
    // on something else), and before anything reads or changes it: the
    // caller first, then the cache work.
    const bool fromMailbox = std::exchange(fromMailbox_, false);
    if (ack && fromMailbox && !ackApplyScheduled_) {
        // Delivered from the event loop, with nothing of the client below:
        // the caller resumes here, after the client's own bookkeeping, rather
        // than one more turn of the loop later (a wake-up of the thread and a
        // poll, per confirmed write).
        checkWaiters();
        QPointer<EmbeddedDocumentClient> self(this);
        ack->complete(std::move(answer));
        if (self)
            self->applyAcksWhileWaiting();
        return;
    }
    fromMailbox_ = fromMailbox;
    const bool scheduleApply = !std::exchange(ackApplyScheduled_, true);
    if (ack) {
        QObject *context = QCoreApplication::instance();
        if (!context || context->thread() != thread())
            context = this;
        QMetaObject::invokeMethod(
            context,
            [slot = std::move(ack), r = std::move(answer),
             self = QPointer<EmbeddedDocumentClient>(this), scheduleApply]() mutable {
                slot->complete(std::move(r));
                if (scheduleApply && self) {
                    self->ackApplyScheduled_ = false;
                    self->applyAcksWhileWaiting();
                }
            },
            Qt::QueuedConnection);
    } else if (scheduleApply) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                ackApplyScheduled_ = false;
                applyAcksWhileWaiting();
            },
            Qt::QueuedConnection);
    }
    checkWaiters();
}

void EmbeddedDocumentClient::awaitQuickAnswer()
{
    if (!std::exchange(awaitAnswerAwake_, false))
        return;
    spin::until(sentAt_ + kQuickAnswer, [this] { return mailbox_->posted() != postedBeforeSend_; });
}

void EmbeddedDocumentClient::applyAcks()
{
    if (applyingAcks_ || unappliedAcks_.empty())
        return;
    applyingAcks_ = true;
    std::vector<AckedBatch> acks = std::exchange(unappliedAcks_, {});
    for (AckedBatch &a : acks)
        applyAck(a.batch->id, std::move(a.result));
    applyingAcks_ = false;
}

void EmbeddedDocumentClient::applyAcksWhileWaiting()
{
    applyAcks();
    // While the server works on a write sent meanwhile the client has nothing
    // else to do: the acknowledged batches' cache pages are committed now
    // (a write sent since has already committed them with its queued row),
    // and the next write's transaction is opened ahead (committed by the
    // timer if no write comes).
    if (std::none_of(batches_.begin(), batches_.end(), [](const auto &b) { return b->sent; }))
        return;
    if (cacheTransactionStillOpen() && !commitOpenTransaction())
        return;
    if (beginCacheTransaction())
        scheduleCacheCommit();
}

void EmbeddedDocumentClient::applyAck(qint64 batchId, Result<WriteAck> result)
{
    Status st = Ok{};
    {
        CacheWork work(*this);
        st = work.begun();
        if (st) {
            Statement del(*statements_, "DELETE FROM client_pending WHERE batch_id = ?1");
            del.bind(1, batchId);
            st = del.run(QStringLiteral("Retrait de l'écriture confirmée impossible"));
        }
        if (st && result)
            st = storeRemote(std::move(result->docs), result->deleted);
        if (st) {
            // Its row is removed with the cache's next commit.
            lowerFloor(uncommittedAckFloor_, batchId);
            st = work.keep(false);
        }
    }
    if (!st) {
        // The batch's row stays in the file: a later session sends it again.
        lowerFloor(lostAckFloor_, batchId);
        log::failure(kTag, QStringLiteral("mise à jour du cache après la réponse du serveur impossible"),
                     st.error().toString());
    }
}

void EmbeddedDocumentClient::checkWaiters()
{
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        const qint64 upTo = it->upTo;
        const bool remaining =
            std::any_of(batches_.begin(), batches_.end(), [upTo](const auto &b) { return b->id <= upTo; });
        if (remaining) {
            ++it;
            continue;
        }
        settleLater(it->slot, Result<Ok>(Ok{}));
        it = waiters_.erase(it);
    }
}

quint64 EmbeddedDocumentClient::durabilityMark() const
{
    return server_->durabilityMark();
}

bool EmbeddedDocumentClient::isDurable(quint64 mark) const
{
    return server_->isDurable(mark);
}

namespace {

// The server tells from its own thread; the slot completes on the client's.
std::function<void(bool)> completeOn(QObject *home, std::shared_ptr<ReplySlot<bool>> slot)
{
    return [home = QPointer<QObject>(home), slot](bool durable) {
        QMetaObject::invokeMethod(home.data(), [slot, durable] { slot->complete(durable); }, Qt::QueuedConnection);
    };
}

QCoro::Task<bool> awaitDurable(std::shared_ptr<ReplySlot<bool>> slot)
{
    co_return co_await embedded::awaitSlot(std::move(slot));
}

} // namespace

QCoro::Task<bool> EmbeddedDocumentClient::waitUntilDurable(quint64 mark)
{
    auto slot = std::make_shared<ReplySlot<bool>>();
    if (server_->isDurable(mark))
        slot->complete(true);
    else
        server_->whenDurable(mark, completeOn(this, slot));
    return awaitDurable(std::move(slot));
}

QCoro::Task<void> EmbeddedDocumentClient::waitForPendingWrites()
{
    if (batches_.empty())
        co_return;
    auto slot = std::make_shared<ReplySlot<Ok>>();
    waiters_.append(Waiter{batches_.back()->id, slot});
    co_await embedded::awaitSlot(slot);
}

// ---------------------------------------------------------------------------
// Transactions

QCoro::Task<std::optional<Document>> EmbeddedDocumentClient::transactionGet(ResourcePath path)
{
    if (!path.isDocument())
        throw BackendException(invalidDocumentPath(path));
    return call<std::optional<Document>, std::optional<Document>>(
        [this, path](Token token, EmbeddedDocumentServer::Reply<std::optional<Document>> reply) {
            server_->get(connection_, std::move(token), path, std::move(reply));
        },
        [](Result<std::optional<Document>> r) { return r; });
}

QCoro::Task<void> EmbeddedDocumentClient::transactionCommit(QList<TransactionRead> reads, QList<WriteOp> writes,
                                                            std::shared_ptr<const bool> cancelled)
{
    for (const WriteOp &op : writes) {
        if (auto s = op.validate(); !s)
            throw BackendException(s.error());
    }
    QCoro::Task<Ok> committed = call<WriteAck, Ok>(
        [this, reads, writes, cancelled](Token token, EmbeddedDocumentServer::Reply<WriteAck> reply) {
            if (cancelled && *cancelled) {
                reply(firestoreError(code::DeadlineExceeded, QStringLiteral("Délai de la transaction dépassé.")));
                return;
            }
            server_->commitTransaction(connection_, std::move(token), reads, writes, std::move(reply));
        },
        [this](Result<WriteAck> r) -> Result<Ok> {
            if (!r)
                return r.error();
            CacheWork work(*this);
            if (!work.begun())
                return work.begun().error();
            QList<ResourcePath> paths = r->deleted;
            for (const Document &d : r->docs)
                paths.append(d.path);
            if (auto s = storeRemote(std::move(r->docs), r->deleted); !s)
                return s.error();
            if (auto s = work.keep(true); !s)
                return s.error();
            markDirty(paths);
            return Ok{};
        });
    return embedded::discardValue(std::move(committed));
}

// ---------------------------------------------------------------------------
// Views

Subscription EmbeddedDocumentClient::listenDocument(ResourcePath path, bool includeMetadataChanges,
                                                    DocumentViewHandler onNext, ViewErrorHandler onError)
{
    if (!path.isDocument())
        return refuseView(std::move(onError), invalidDocumentPath(path));
    auto view = std::make_shared<View>();
    view->isDocument = true;
    view->docPath = std::move(path);
    view->includeMetadata = includeMetadataChanges;
    view->onDocument = std::move(onNext);
    view->onError = std::move(onError);
    return openView(std::move(view));
}

Subscription EmbeddedDocumentClient::listenQuery(QuerySpec query, bool includeMetadataChanges,
                                                 QueryViewHandler onNext, ViewErrorHandler onError)
{
    if (auto s = query.validate(); !s)
        return refuseView(std::move(onError), s.error());
    auto view = std::make_shared<View>();
    view->query = std::move(query);
    view->includeMetadata = includeMetadataChanges;
    view->onQuery = std::move(onNext);
    view->onError = std::move(onError);
    return openView(std::move(view));
}

Subscription EmbeddedDocumentClient::refuseView(ViewErrorHandler onError, BackendError error)
{
    // Told from the event loop, as every other answer of a listener.
    QMetaObject::invokeMethod(
        this, [onError = std::move(onError), error = std::move(error)] { if (onError) onError(error); },
        Qt::QueuedConnection);
    return Subscription();
}

Subscription EmbeddedDocumentClient::openView(std::shared_ptr<View> view)
{
    view->id = nextViewId_++;
    views_[view->id] = view;
    // The cache's first answer is queued before the server is asked, so that a
    // quick server answer (queued from its thread) can never overtake it.
    scheduleFlush();
    startTarget(*view);
    return Subscription([self = QPointer<EmbeddedDocumentClient>(this), id = view->id] {
        if (self)
            self->stopView(id);
    });
}

void EmbeddedDocumentClient::startTarget(View &view)
{
    if (state() == State::Offline)
        return;
    const qint64 targetId = nextTargetId_++;
    view.targetId = targetId;
    view.current = false;
    view.serverSet.clear();
    targets_.insert(targetId, view.id);
    ListenTarget target;
    if (view.isDocument)
        target.document = view.docPath;
    else
        target.query = view.query;
    async::fireAndForget(listenWithToken(targetId, epoch_, std::move(target)), kTag);
}

QCoro::Task<void> EmbeddedDocumentClient::listenWithToken(qint64 targetId, quint64 epoch, ListenTarget target)
{
    QPointer<EmbeddedDocumentClient> self(this);
    const Token token = co_await fetchToken();
    if (!self || epoch != epoch_ || !targets_.contains(targetId))
        co_return;
    sendListen(targetId, token, target);
}

void EmbeddedDocumentClient::sendListen(qint64 targetId, const Token &token, const ListenTarget &target)
{
    sendOut([this, token, targetId, target] {
        if (targets_.contains(targetId)) // not stopped while the link held the request
            server_->listen(connection_, token, targetId, target);
    });
}

void EmbeddedDocumentClient::stopView(qint64 id)
{
    auto it = views_.find(id);
    if (it == views_.end())
        return;
    if (const qint64 targetId = it->second->targetId) {
        targets_.remove(targetId);
        if (state() != State::Offline)
            server_->unlisten(connection_, targetId);
    }
    views_.erase(it);
}

void EmbeddedDocumentClient::onPush(const TargetUpdate &update)
{
    switch (state()) {
    case State::Offline: return;
    case State::Frozen: heldIn_.append([this, update] { applyPush(update); }); return;
    case State::Online: applyPush(update); return;
    }
}

void EmbeddedDocumentClient::applyPush(const TargetUpdate &u)
{
    const auto t = targets_.constFind(u.targetId);
    if (t == targets_.constEnd())
        return; // a target this device has already left
    auto vit = views_.find(*t);
    if (vit == views_.end()) {
        targets_.remove(u.targetId);
        return;
    }
    std::shared_ptr<View> view = vit->second;
    if (u.error) {
        targets_.remove(u.targetId);
        views_.erase(vit);
        log::failure(kTag, QStringLiteral("écoute refusée par le serveur"), u.error->toString());
        QMetaObject::invokeMethod(
            this, [view, e = *u.error] { if (view->onError) view->onError(e); }, Qt::QueuedConnection);
        return;
    }

    QList<ResourcePath> paths = u.deletes;
    for (const Document &d : u.upserts)
        paths.append(d.path);
    if (!paths.isEmpty()) {
        CacheWork work(*this);
        Status st = work.begun();
        if (st)
            st = storeRemote(u.upserts, u.deletes);
        if (st)
            st = work.keep(false);
        if (!st)
            log::failure(kTag, QStringLiteral("mise à jour du cache depuis le serveur impossible"),
                         st.error().toString());
    }
    for (const ResourcePath &p : u.added)
        view->serverSet.insert(p.toString(), p);
    for (const ResourcePath &p : u.removed)
        view->serverSet.remove(p.toString());
    view->current = true;
    view->dirty = true;
    markDirty(paths);
    scheduleFlush();
}

void EmbeddedDocumentClient::markDirty(const QList<ResourcePath> &paths)
{
    if (views_.empty())
        return; // a view starts dirty: it reads everything at its first turn
    for (const ResourcePath &p : paths) {
        dirtyDocs_.insert(p.toString());
        dirtyCollections_.insert(p.parentString());
    }
    if (!paths.isEmpty())
        scheduleFlush();
}

void EmbeddedDocumentClient::scheduleFlush()
{
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { flushViews(); }, Qt::QueuedConnection);
}

void EmbeddedDocumentClient::flushViews()
{
    flushScheduled_ = false;
    const QSet<QString> docs = std::exchange(dirtyDocs_, {});
    const QSet<QString> collections = std::exchange(dirtyCollections_, {});
    QList<std::shared_ptr<View>> run;
    for (auto &[id, view] : views_) {
        const bool touched = view->isDocument ? docs.contains(view->docPath.toString())
                                              : collections.contains(view->query.collection.toString());
        if (view->dirty || touched) {
            view->dirty = false;
            run.append(view);
        }
    }
    QPointer<EmbeddedDocumentClient> self(this);
    for (const auto &view : run) {
        if (!self)
            return; // a listener closed the client
        const auto it = views_.find(view->id);
        if (it == views_.end() || it->second != view)
            continue; // stopped by an earlier listener
        evaluate(*view);
    }
}

void EmbeddedDocumentClient::evaluate(View &v)
{
    const bool offline = isOffline();
    if (v.isDocument) {
        auto r = cachedDocument(v.docPath, !v.current, false);
        if (!r) {
            log::failure(kTag, QStringLiteral("lecture du cache pour une écoute impossible"), r.error().toString());
            return;
        }
        const DocumentRead &read = *r;
        if (!v.delivered) {
            // Nothing cached yet: wait for the server rather than announce an absence.
            if (!v.current && !read.doc && !read.metadata.hasPendingWrites && !offline)
                return;
        } else {
            const bool docChanged = read.doc.has_value() != v.lastDoc.has_value()
                                    || (read.doc && read.doc->fields != v.lastDoc->fields);
            const bool metaChanged = read.metadata != v.lastMeta;
            v.lastDoc = read.doc;
            v.lastMeta = read.metadata;
            if (!docChanged && !(v.includeMetadata && metaChanged))
                return;
        }
        v.delivered = true;
        v.lastDoc = read.doc;
        v.lastMeta = read.metadata;
        if (v.onDocument)
            v.onDocument(read);
        return;
    }

    Result<QueryView> r = v.current ? syncedQuery(v.query, v.serverSet) : [&]() -> Result<QueryView> {
        auto docs = localQuery(v.query);
        if (!docs)
            return docs.error();
        return toView(*docs, true);
    }();
    if (!r) {
        log::failure(kTag, QStringLiteral("lecture du cache pour une écoute impossible"), r.error().toString());
        return;
    }
    QueryView view = std::move(*r);
    view.metadata.fromCache = !v.current;

    if (!v.delivered) {
        if (!v.current && view.docs.isEmpty() && !offline)
            return;
        for (int i = 0; i < view.docs.size(); ++i)
            view.changes.append(ViewChange{ViewChange::Type::Added, view.docs.at(i), -1, i});
        v.delivered = true;
        v.lastDocs = view.docs;
        v.lastMeta = view.metadata;
        if (v.onQuery)
            v.onQuery(view);
        return;
    }

    struct Raw
    {
        ViewChange::Type type;
        ViewDocument doc;
        bool metadataOnly;
    };
    QHash<QString, int> oldIndex;
    for (int i = 0; i < v.lastDocs.size(); ++i)
        oldIndex.insert(v.lastDocs.at(i).doc.path.toString(), i);
    QSet<QString> inNew;
    QList<Raw> raw;
    bool docsChanged = false;
    bool metaChanged = view.metadata != v.lastMeta;
    for (const ViewDocument &nd : view.docs) {
        const QString key = nd.doc.path.toString();
        inNew.insert(key);
        const auto o = oldIndex.constFind(key);
        if (o == oldIndex.constEnd()) {
            raw.append(Raw{ViewChange::Type::Added, nd, false});
            docsChanged = true;
        } else {
            const ViewDocument &od = v.lastDocs.at(*o);
            if (od.doc.fields != nd.doc.fields) {
                raw.append(Raw{ViewChange::Type::Modified, nd, false});
                docsChanged = true;
            } else if (od.hasPendingWrites != nd.hasPendingWrites) {
                raw.append(Raw{ViewChange::Type::Modified, nd, true});
                metaChanged = true;
            }
        }
    }
    for (const ViewDocument &od : v.lastDocs) {
        if (!inNew.contains(od.doc.path.toString())) {
            raw.append(Raw{ViewChange::Type::Removed, od, false});
            docsChanged = true;
        }
    }
    const bool raise = docsChanged || (v.includeMetadata && metaChanged);
    QList<Document> tracker;
    tracker.reserve(v.lastDocs.size());
    for (const ViewDocument &od : v.lastDocs)
        tracker.append(od.doc);
    v.lastDocs = view.docs;
    v.lastMeta = view.metadata;
    if (!raise)
        return;

    const QuerySpec &query = v.query;
    if (!v.includeMetadata)
        raw.removeIf([](const Raw &c) { return c.metadataOnly; });
    std::stable_sort(raw.begin(), raw.end(), [&query](const Raw &a, const Raw &b) {
        if (typeRank(a.type) != typeRank(b.type))
            return typeRank(a.type) < typeRank(b.type);
        return query.compare(a.doc.doc, b.doc.doc) < 0;
    });
    // Indexes as if the changes were applied one after the other to the
    // previous, ordered result.
    for (const Raw &c : raw) {
        ViewChange change{c.type, c.doc, -1, -1};
        if (c.type != ViewChange::Type::Added) {
            for (int i = 0; i < tracker.size(); ++i) {
                if (tracker.at(i).path == c.doc.doc.path) {
                    change.oldIndex = i;
                    tracker.removeAt(i);
                    break;
                }
            }
        }
        if (c.type != ViewChange::Type::Removed) {
            const auto pos = std::lower_bound(tracker.begin(), tracker.end(), c.doc.doc,
                                              [&query](const Document &a, const Document &b) {
                                                  return query.compare(a, b) < 0;
                                              });
            change.newIndex = int(pos - tracker.begin());
            tracker.insert(pos, c.doc.doc);
        }
        view.changes.append(std::move(change));
    }
    if (v.onQuery)
        v.onQuery(view);
}

} // namespace kovra::backend
