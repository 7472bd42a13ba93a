#include "sync/sync_engines.h"

#include "data/resilient_reads.h"
#include "db/app_database.h"
#include "db/chip_counter_dao.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/texte_erreur.h"
#include "sync/conversation_mapper.h"
#include "sync/document_fields.h"
#include "sync/message_mapper.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QDateTime>
#include <exception>
#include <vector>

namespace kovra {

namespace {

using backend::QueryDocumentChange;

const QString kTag = QStringLiteral("SYNC");
const QString kLocalWriteFailed = QStringLiteral(" : échec d'écriture locale");
const QString kBroken = QStringLiteral(" en panne");

QString sourceOf(const backend::SnapshotMetadata &metadata)
{
    return metadata.fromCache ? QStringLiteral("CACHE") : QStringLiteral("SERVEUR");
}

// Fails the same way a closed backend does, so that a start without an
// installed backend is logged as a broken listener and nothing else.
backend::Firestore &firestore()
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        throw backend::BackendException(
            backend::firestoreError(backend::code::Unavailable, QStringLiteral("aucune base installée")));
    return *db;
}

QString tenantPath(const QString &tenantId)
{
    return QStringLiteral("tenants/") + tenantId;
}

// One listening period of an engine, from start() to stop(). Snapshot
// handlers hold it rather than the engine: once `live` is false (engine
// stopped, restarted or destroyed), a handler that wakes up touches nothing
// but what this record owns. The store is reached only before a handler's
// first suspension, while the engine is known to be alive.
struct Run
{
    db::AppDatabase *db = nullptr;
    QString tenantId;
    QString conversationId;
    ConversationSyncEngine::ChangeCallback onChange;
    bool live = true;
};

using RunPtr = std::shared_ptr<Run>;

// Awaits writes already queued on the store, in their order. The first
// failure is logged once and ends the handler (the later writes, queued
// already, run on their own).
QCoro::Task<bool> awaitWrites(std::vector<QCoro::Task<void>> writes, QString failureWhat)
{
    std::exception_ptr failure;
    for (QCoro::Task<void> &write : writes) {
        QCoro::Task<void> step = std::move(write);
        try {
            co_await std::move(step);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            break;
    }
    if (failure) {
        log::failure(kTag, failureWhat, texteErreur(failure));
        co_return false;
    }
    co_return true;
}

// ---------------------------------------------------------------------------
// Conversations

struct Touched
{
    QString conversationId;
    qint64 lastMessageTimeMs = 0;
};

QString conversationsFailure()
{
    return QStringLiteral("conversations") + kLocalWriteFailed;
}

// Kept out of the coroutines: GCC 12 cannot place QStringLiteral's data in
// a coroutine body.
void logConversationCounts(qsizetype updated, qsizetype removed, int local, const QString &source)
{
    log::line(kTag, QStringLiteral("conversations %1 maj, %2 suppr, %3 en base locale [%4]")
                        .arg(updated)
                        .arg(removed)
                        .arg(local)
                        .arg(source));
}

QCoro::Task<void> finishConversations(RunPtr run, std::vector<QCoro::Task<void>> writes, QCoro::Task<int> counting,
                                      QList<Touched> touched, qsizetype updated, qsizetype removed, QString source)
{
    QCoro::Task<bool> written = awaitWrites(std::move(writes), conversationsFailure());
    const bool ok = co_await std::move(written);
    if (!ok)
        co_return;
    for (const Touched &t : touched) {
        // The callback belongs to whoever started this run; once it is over
        // that owner may be gone.
        if (!run->live)
            break;
        if (run->onChange)
            run->onChange(t.conversationId, t.lastMessageTimeMs);
    }
    int local = 0;
    try {
        local = co_await std::move(counting);
    } catch (...) {
        log::failure(kTag, conversationsFailure(), texteErreur(std::current_exception()));
        co_return;
    }
    logConversationCounts(updated, removed, local, source);
}

// The last message time of the oldest conversation of a full window; none
// while the window holds fewer than its limit (nothing can have been pushed
// out of it).
std::optional<qint64> finDeFenetre(const backend::QuerySnapshot &snapshot)
{
    if (snapshot.size() < ConversationSyncEngine::kLimit)
        return std::nullopt;
    return docfields::msOr0(docfields::find(snapshot.docs().last().data(), QStringLiteral("lastMessageTime")));
}

// A conversation that only slid past the 300 most recent still exists on the
// server: the backfill stored it so that the inbox can scroll and search it
// offline, so its row stays. Only a conversation that leaves a window it
// still belongs to by its time was deleted.
bool sortieDeFenetre(const backend::DocumentSnapshot &doc, const std::optional<qint64> &fin)
{
    if (!fin)
        return false;
    return docfields::msOr0(docfields::find(doc.data(), QStringLiteral("lastMessageTime"))) <= *fin;
}

void onConversations(const RunPtr &run, const backend::QuerySnapshot &snapshot)
{
    if (!run->live)
        return;
    QList<db::ConversationsCompanion> updates;
    db::VisibilityMap tokens;
    QStringList removals;
    QList<Touched> touched;
    const bool notify = snapshot.docChanges().size() <= ConversationSyncEngine::kMaxChangesForCallback;
    const std::optional<qint64> fin = finDeFenetre(snapshot);
    try {
        for (const QueryDocumentChange &change : snapshot.docChanges()) {
            const QString id = change.doc.id();
            if (change.type == QueryDocumentChange::Type::Removed) {
                if (!sortieDeFenetre(change.doc, fin))
                    removals.append(id);
                continue;
            }
            const backend::Map data = change.doc.data();
            updates.append(conversationCompanionFromData(run->tenantId, id, data));
            tokens.append(qMakePair(id, visibilityTokensFromData(data)));
            if (!notify)
                continue;
            const auto time = data.find(QStringLiteral("lastMessageTime"));
            if (time != data.end() && time->second.type() == backend::ValueType::Timestamp)
                touched.append(Touched{id, time->second.toTimestamp().toMillis()});
        }
    } catch (...) {
        log::failure(kTag, conversationsFailure(), texteErreur(std::current_exception()));
        return;
    }
    // Queued here, before any suspension, so that the writes of overlapping
    // snapshots reach the store in the order the snapshots came.
    db::ConversationDao &dao = run->db->conversationDao();
    std::vector<QCoro::Task<void>> writes;
    if (!updates.isEmpty() || !tokens.isEmpty())
        writes.push_back(dao.upsertBatch(run->tenantId, updates, tokens));
    for (const QString &id : removals)
        writes.push_back(dao.deleteOne(run->tenantId, id));
    QCoro::Task<int> counting = dao.count(run->tenantId);
    async::fireAndForget(finishConversations(run, std::move(writes), std::move(counting), std::move(touched),
                                             updates.size(), removals.size(), sourceOf(snapshot.metadata())),
                         kTag);
}

// ---------------------------------------------------------------------------
// Messages

QString messagesFailure(const QString &conversationId)
{
    return QStringLiteral("messages ") + conversationId + kLocalWriteFailed;
}

void logMessageCounts(const QString &conversationId, qsizetype updated, qsizetype removed, const QString &source)
{
    log::line(kTag, QStringLiteral("messages %1 : %2 maj, %3 suppr [%4]")
                        .arg(conversationId)
                        .arg(updated)
                        .arg(removed)
                        .arg(source));
}

QCoro::Task<void> finishMessages(QString conversationId, std::vector<QCoro::Task<void>> writes, qsizetype updated,
                                 qsizetype removed, QString source)
{
    QCoro::Task<bool> written = awaitWrites(std::move(writes), messagesFailure(conversationId));
    const bool ok = co_await std::move(written);
    if (!ok)
        co_return;
    logMessageCounts(conversationId, updated, removed, source);
}

// The deletion as a task without value, to sit in the list of writes.
QCoro::Task<void> deleteMessage(QCoro::Task<int> deletion)
{
    co_await std::move(deletion);
}

void onMessages(const RunPtr &run, const backend::QuerySnapshot &snapshot)
{
    if (!run->live)
        return;
    QList<db::MessagesCompanion> updates;
    QStringList removals;
    try {
        for (const QueryDocumentChange &change : snapshot.docChanges()) {
            const QString id = change.doc.id();
            if (change.type == QueryDocumentChange::Type::Removed)
                removals.append(id);
            else
                updates.append(messageCompanionFromData(run->tenantId, run->conversationId, id, change.doc.data()));
        }
    } catch (...) {
        log::failure(kTag, messagesFailure(run->conversationId), texteErreur(std::current_exception()));
        return;
    }
    db::MessageDao &dao = run->db->messageDao();
    std::vector<QCoro::Task<void>> writes;
    if (!updates.isEmpty())
        writes.push_back(dao.upsertBatch(updates));
    for (const QString &id : removals)
        writes.push_back(deleteMessage(dao.deleteOne(run->tenantId, run->conversationId, id)));
    async::fireAndForget(finishMessages(run->conversationId, std::move(writes), updates.size(), removals.size(),
                                        sourceOf(snapshot.metadata())),
                         kTag);
}

// ---------------------------------------------------------------------------
// One conversation's document

QString ficheFailure(const QString &conversationId)
{
    return QStringLiteral("fiche ") + conversationId + kLocalWriteFailed;
}

QCoro::Task<void> finishFiche(QString conversationId, std::vector<QCoro::Task<void>> writes)
{
    QCoro::Task<bool> written = awaitWrites(std::move(writes), ficheFailure(conversationId));
    co_await std::move(written);
}

void onFiche(const RunPtr &run, const backend::DocumentSnapshot &snapshot)
{
    if (!run->live)
        return;
    db::ConversationDao &dao = run->db->conversationDao();
    std::vector<QCoro::Task<void>> writes;
    if (!snapshot.exists()) {
        // Only the server's word removes a conversation: a cache that lacks
        // the document (never read, or evicted) proves nothing.
        if (snapshot.metadata().fromCache)
            return;
        writes.push_back(dao.deleteOne(run->tenantId, run->conversationId));
    } else {
        QList<db::ConversationsCompanion> rows;
        db::VisibilityMap tokens;
        try {
            const backend::Map data = snapshot.data();
            rows.append(conversationCompanionFromData(run->tenantId, run->conversationId, data));
            tokens.append(qMakePair(run->conversationId, visibilityTokensFromData(data)));
        } catch (...) {
            log::failure(kTag, ficheFailure(run->conversationId), texteErreur(std::current_exception()));
            return;
        }
        writes.push_back(dao.upsertBatch(run->tenantId, rows, tokens));
    }
    async::fireAndForget(finishFiche(run->conversationId, std::move(writes)), kTag);
}

// ---------------------------------------------------------------------------
// Counters

QString countersFailure(const QString &docId)
{
    return QStringLiteral("compteurs ") + docId + kLocalWriteFailed;
}

QCoro::Task<void> finishCounters(QString docId, QCoro::Task<void> write)
{
    try {
        co_await std::move(write);
    } catch (...) {
        log::failure(kTag, countersFailure(docId), texteErreur(std::current_exception()));
    }
}

void onCounters(const RunPtr &run, const QString &docId, const backend::DocumentSnapshot &snapshot)
{
    // A counter document that does not exist (yet, or any more) leaves the
    // last copy in place.
    if (!run->live || !snapshot.exists())
        return;
    auto row = db::ChipCountersCompanion::insert(run->tenantId, docId);
    try {
        row.countersJson = jsonEncodeSafe(snapshot.data());
    } catch (...) {
        log::failure(kTag, countersFailure(docId), texteErreur(std::current_exception()));
        return;
    }
    row.updatedAt = QDateTime::currentMSecsSinceEpoch();
    QCoro::Task<void> write = run->db->chipCounterDao().upsert(row);
    async::fireAndForget(finishCounters(docId, std::move(write)), kTag);
}

// ---------------------------------------------------------------------------

// Opens a listener whose values go to `handler` while the run lasts; a
// listener error, or a failure to open it at all, is logged as "<what> en
// panne".
template <typename Source, typename Snapshot>
Subscription listenTo(const RunPtr &run, const Source &source, QString what,
                      std::function<void(const RunPtr &, const Snapshot &)> handler)
{
    const std::weak_ptr<Run> weak = run;
    auto onValue = [weak, handler](const Snapshot &snapshot) {
        if (const RunPtr r = weak.lock())
            handler(r, snapshot);
    };
    auto onError = [weak, what](const backend::BackendError &error) {
        const RunPtr r = weak.lock();
        if (r && r->live)
            log::failure(kTag, what + kBroken, error.toString());
    };
    return safeSnapshots(source).listen(std::move(onValue), std::move(onError));
}

void logBroken(const QString &what, const std::exception &e)
{
    log::failure(kTag, what + kBroken, QString::fromUtf8(e.what()));
}

RunPtr newRun(db::AppDatabase &db, const QString &tenantId, const QString &conversationId = {})
{
    auto run = std::make_shared<Run>();
    run->db = &db;
    run->tenantId = tenantId;
    run->conversationId = conversationId;
    return run;
}

void endRun(RunPtr &run)
{
    if (run)
        run->live = false;
    run.reset();
}

} // namespace

// ---------------------------------------------------------------------------
// ConversationSyncEngine

struct ConversationSyncEngine::State
{
    db::AppDatabase &db;
    QString tenantId;
    ChangeCallback onChange;
    RunPtr run;
    Subscription subscription;
};

ConversationSyncEngine::ConversationSyncEngine(db::AppDatabase &db, QString tenantId, ChangeCallback onChange)
    : state_(std::make_shared<State>(State{db, std::move(tenantId), std::move(onChange), {}, {}}))
{
}

ConversationSyncEngine::~ConversationSyncEngine()
{
    stop();
}

void ConversationSyncEngine::start()
{
    stop();
    RunPtr run = newRun(state_->db, state_->tenantId);
    run->onChange = state_->onChange;
    state_->run = run;
    const QString what = QStringLiteral("conversations");
    try {
        const backend::Query query = firestore()
                                         .collection(tenantPath(state_->tenantId) + QStringLiteral("/conversations"))
                                         .orderBy(QStringLiteral("lastMessageTime"), true)
                                         .limit(kLimit);
        state_->subscription = listenTo<backend::Query, backend::QuerySnapshot>(run, query, what, &onConversations);
    } catch (const std::exception &e) {
        logBroken(what, e);
        endRun(state_->run);
    }
}

void ConversationSyncEngine::stop()
{
    endRun(state_->run);
    state_->subscription.cancel();
}

bool ConversationSyncEngine::listening() const
{
    return state_->subscription.active();
}

// ---------------------------------------------------------------------------
// CountersSyncEngine

struct CountersSyncEngine::State
{
    db::AppDatabase &db;
    QString tenantId;
    RunPtr run;
    QStringList documents;
    std::vector<Subscription> subscriptions;
};

CountersSyncEngine::CountersSyncEngine(db::AppDatabase &db, QString tenantId)
    : state_(std::make_shared<State>(State{db, std::move(tenantId), {}, {}, {}}))
{
}

CountersSyncEngine::~CountersSyncEngine()
{
    stop();
}

void CountersSyncEngine::start(const QString &uid)
{
    stop();
    RunPtr run = newRun(state_->db, state_->tenantId);
    state_->run = run;
    QStringList ids{QStringLiteral("_all"), QStringLiteral("_pool")};
    // Without a user there is no document of one to follow (an empty
    // identifier is no document path).
    if (!uid.isEmpty() && !ids.contains(uid))
        ids.append(uid);
    for (const QString &id : ids) {
        const QString what = QStringLiteral("compteurs ") + id;
        try {
            const backend::DocumentRef document =
                firestore().doc(tenantPath(state_->tenantId) + QStringLiteral("/counters/") + id);
            std::function<void(const RunPtr &, const backend::DocumentSnapshot &)> handler =
                [id](const RunPtr &r, const backend::DocumentSnapshot &snapshot) { onCounters(r, id, snapshot); };
            state_->subscriptions.push_back(
                listenTo<backend::DocumentRef, backend::DocumentSnapshot>(run, document, what, std::move(handler)));
            state_->documents.append(id);
        } catch (const std::exception &e) {
            logBroken(what, e);
        }
    }
}

void CountersSyncEngine::stop()
{
    endRun(state_->run);
    auto subscriptions = std::move(state_->subscriptions);
    state_->subscriptions.clear();
    state_->documents.clear();
    for (Subscription &s : subscriptions)
        s.cancel();
}

QStringList CountersSyncEngine::followedDocuments() const
{
    return state_->documents;
}

// ---------------------------------------------------------------------------
// MessageSyncEngine

struct MessageSyncEngine::State
{
    db::AppDatabase &db;
    QString tenantId;
    QString conversationId;
    int limit = kDefaultLimit;
    RunPtr run;
    Subscription subscription;
};

MessageSyncEngine::MessageSyncEngine(db::AppDatabase &db, QString tenantId, QString conversationId)
    : state_(std::make_shared<State>(State{db, std::move(tenantId), std::move(conversationId), kDefaultLimit, {}, {}}))
{
}

MessageSyncEngine::~MessageSyncEngine()
{
    stop();
}

void MessageSyncEngine::start(int limit)
{
    stop();
    state_->limit = limit;
    RunPtr run = newRun(state_->db, state_->tenantId, state_->conversationId);
    state_->run = run;
    const QString what = QStringLiteral("messages ") + state_->conversationId;
    try {
        const backend::Query query = firestore()
                                         .collection(tenantPath(state_->tenantId) + QStringLiteral("/conversations/") +
                                                     state_->conversationId + QStringLiteral("/messages"))
                                         .orderBy(QStringLiteral("timestamp"), true)
                                         .limit(limit);
        state_->subscription = listenTo<backend::Query, backend::QuerySnapshot>(run, query, what, &onMessages);
    } catch (const std::exception &e) {
        logBroken(what, e);
        endRun(state_->run);
    }
}

void MessageSyncEngine::stop()
{
    endRun(state_->run);
    state_->subscription.cancel();
}

bool MessageSyncEngine::listening() const
{
    return state_->subscription.active();
}

int MessageSyncEngine::limit() const
{
    return state_->limit;
}

// ---------------------------------------------------------------------------
// ConversationDocSyncEngine

struct ConversationDocSyncEngine::State
{
    db::AppDatabase &db;
    QString tenantId;
    QString conversationId;
    RunPtr run;
    Subscription subscription;
};

ConversationDocSyncEngine::ConversationDocSyncEngine(db::AppDatabase &db, QString tenantId, QString conversationId)
    : state_(std::make_shared<State>(State{db, std::move(tenantId), std::move(conversationId), {}, {}}))
{
}

ConversationDocSyncEngine::~ConversationDocSyncEngine()
{
    stop();
}

void ConversationDocSyncEngine::start()
{
    stop();
    RunPtr run = newRun(state_->db, state_->tenantId, state_->conversationId);
    state_->run = run;
    const QString what = QStringLiteral("fiche ") + state_->conversationId;
    try {
        const backend::DocumentRef document = firestore().doc(tenantPath(state_->tenantId) +
                                                              QStringLiteral("/conversations/") +
                                                              state_->conversationId);
        state_->subscription =
            listenTo<backend::DocumentRef, backend::DocumentSnapshot>(run, document, what, &onFiche);
    } catch (const std::exception &e) {
        logBroken(what, e);
        endRun(state_->run);
    }
}

void ConversationDocSyncEngine::stop()
{
    endRun(state_->run);
    state_->subscription.cancel();
}

bool ConversationDocSyncEngine::listening() const
{
    return state_->subscription.active();
}

} // namespace kovra
