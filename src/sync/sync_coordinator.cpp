#include "sync/sync_coordinator.h"

#include "data/firestore_chat_repository.h"
#include "data/resilient_reads.h"
#include "db/app_database.h"
#include "db/message_dao.h"
#include "db/outbox_dao.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/network_service.h"
#include "services/envois_en_attente.h"
#include "services/texte_erreur.h"
#include "sync/relais_reseau.h"
#include "sync/sync_engines.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QDateTime>
#include <QUuid>

namespace kovra {

namespace {

const QString kSync = QStringLiteral("SYNC");
const QString kOutbox = QStringLiteral("OUTBOX");

qint64 maintenantMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Before each pass of the drain: while the live link works, the document
// database first sends the device's own pending writes, so that queued
// changes never overtake them.
QCoro::Task<void> ecrituresEnAttente()
{
    if (RelaisReseau::instance().actif())
        co_return;
    backend::Firestore *firestore = backend::BackendServices::current().firestore;
    if (firestore)
        co_await firestore->waitForPendingWrites();
}

QCoro::Task<void> retention(db::AppDatabase *database, QString tenantId)
{
    try {
        auto trim = database->messageDao().trimAll(tenantId);
        const int n = co_await trim;
        if (n > 0)
            log::line(kSync, QStringLiteral("rétention : %1 message(s) froid(s) purgé(s)").arg(n));
    } catch (...) {
        log::failure(kSync, QStringLiteral("rétention en échec"), texteErreur(std::current_exception()));
    }
}

db::OutboxCompanion ligneArgent(const QString &tenantId, const QString &kind, const QVariantMap &payload)
{
    const qint64 now = maintenantMs();
    return db::OutboxCompanion::insert(QUuid::createUuid().toString(QUuid::WithoutBraces), tenantId, kind,
                                       jsonEncodeSafe(payload), now, now);
}

} // namespace

struct SyncCoordinator::ConversationWatch
{
    std::unique_ptr<MessageSyncEngine> messages;
    std::unique_ptr<ConversationDocSyncEngine> document;
};

SyncCoordinator::SyncCoordinator(QObject *parent) : QObject(parent) {}

SyncCoordinator::~SyncCoordinator() = default;

SyncCoordinator &SyncCoordinator::instance()
{
    static SyncCoordinator *coordinator = new SyncCoordinator;
    return *coordinator;
}

db::AppDatabase &SyncCoordinator::db()
{
    if (!db_) {
        if (!ownDb_)
            ownDb_ = db::AppDatabase::defaults();
        db_ = ownDb_.get();
    }
    return *db_;
}

void SyncCoordinator::useDatabase(db::AppDatabase *database)
{
    stop();
    drain_.reset();
    if (database != db_) {
        // A stopped drain may still be sending for the store that goes away.
        for (const std::weak_ptr<OutboxDrain> &d : std::as_const(drainsArretes_))
            if (const std::shared_ptr<OutboxDrain> drain = d.lock())
                drain->lacherLaBase();
        drainsArretes_.clear();
    }
    db_ = database;
}

void SyncCoordinator::start(const QString &tenantId, const QString &uid)
{
    if (tenantId.isEmpty() || tenantId == tenantId_)
        return;
    stop();
    tenantId_ = tenantId;
    const quint64 session = ++session_;
    db::AppDatabase &base = db();

    prefetcher_ = std::make_shared<MessagePrefetcher>(base, tenantId, timings_.prefetch);
    std::weak_ptr<MessagePrefetcher> prefetcher = prefetcher_;
    conversations_ = std::make_unique<ConversationSyncEngine>(
        base, tenantId, [this, prefetcher](QString conversationId, qint64 lastMessageTimeMs) {
            if (watched_.contains(conversationId))
                return;
            if (auto p = prefetcher.lock())
                async::fireAndForget(p->refreshIfStale(conversationId, lastMessageTimeMs), kSync);
        });
    conversations_->start();
    counters_ = std::make_unique<CountersSyncEngine>(base, tenantId);
    counters_->start(uid);
    backfill_ = std::make_shared<ConversationBackfill>(base, tenantId, timings_.backfill);

    RelaisReseau::instance().brancher([this]() -> db::AppDatabase * { return started() ? &db() : nullptr; },
                                      [this] {
                                          QStringList recents = recency_;
                                          std::reverse(recents.begin(), recents.end());
                                          return recents;
                                      },
                                      [this] { return tenantId_; });

    maybeStartOutbox();
    log::line(kSync, QStringLiteral("coordinateur démarré pour ") + tenantId);

    async::fireAndForget(rattrapageDiffere(session), kSync);
    async::fireAndForget(prechauffageDiffere(session), kSync);
    async::fireAndForget(menageDiffere(session), kSync);
}

void SyncCoordinator::stop()
{
    if (conversations_)
        conversations_->stop();
    if (counters_)
        counters_->stop();
    for (const auto &watch : std::as_const(watched_)) {
        watch->messages->stop();
        watch->document->stop();
    }
    watched_.clear();
    recency_.clear();

    conversations_.reset();
    counters_.reset();
    backfill_.reset();
    if (prefetcher_)
        prefetcher_->dispose();
    prefetcher_.reset();

    disconnect(reseau_);
    if (drain_) {
        drain_->dispose();
        if (drain_->running())
            drainsArretes_.append(drain_);
    }
    drain_.reset();

    tenantId_.clear();
}

void SyncCoordinator::configureOutbox(const QString &tenantId, std::shared_ptr<FirestoreChatRepository> repository)
{
    repositoryTenant_ = tenantId;
    repository_ = std::move(repository);
    maybeStartOutbox();
}

void SyncCoordinator::maybeStartOutbox()
{
    if (!started() || !repository_ || repositoryTenant_ != tenantId_ || drain_)
        return;
    drain_ = OutboxDrain::create(db(), tenantId_, repository_, ecrituresEnAttente, timings_.drain);
    PhotosEnAttente::instance().demarrer(tenantId_);
    FichiersTravailleur::instance().demarrer(tenantId_);
    log::line(kOutbox, QStringLiteral("videur de file démarré pour ") + tenantId_);
    drain_->poke();
    reseau_ = connect(&NetworkService::instance(), &NetworkService::enLigneChanged, this,
                      &SyncCoordinator::reseauPourOutbox);
}

void SyncCoordinator::reseauPourOutbox(bool enLigne)
{
    if (enLigne && drain_)
        drain_->poke();
}

void SyncCoordinator::pokeOutbox()
{
    if (drain_)
        drain_->poke();
}

QCoro::Task<bool> SyncCoordinator::enqueueArgent(QString kind, QVariantMap payload)
{
    if (!drain_ || !started())
        co_return false;
    try {
        db::OutboxCompanion row = ligneArgent(tenantId_, kind, payload);
        auto stored = db().outboxDao().enqueue(std::move(row));
        co_await stored;
    } catch (...) {
        log::line(kOutbox, QStringLiteral("mise en file impossible (") + kind + QStringLiteral(") : ") +
                               texteErreur(std::current_exception()));
        co_return false;
    }
    pokeOutbox();
    co_return true;
}

void SyncCoordinator::watchConversationMessages(const QString &conversationId, int limit)
{
    if (!started() || conversationId.isEmpty())
        return;
    if (auto it = watched_.find(conversationId); it != watched_.end()) {
        recency_.removeAll(conversationId);
        recency_.append(conversationId);
        if ((*it)->messages->limit() < limit)
            (*it)->messages->start(limit);
        return;
    }
    auto watch = std::make_shared<ConversationWatch>();
    watch->messages = std::make_unique<MessageSyncEngine>(db(), tenantId_, conversationId);
    watch->messages->start(limit);
    watch->document = std::make_unique<ConversationDocSyncEngine>(db(), tenantId_, conversationId);
    watch->document->start();
    watched_.insert(conversationId, watch);
    recency_.append(conversationId);
    while (recency_.size() > kMaxWatched) {
        const QString oldest = recency_.takeFirst();
        if (auto old = watched_.take(oldest)) {
            old->messages->stop();
            old->document->stop();
        }
    }
}

int SyncCoordinator::messageLimit(const QString &conversationId) const
{
    auto it = watched_.constFind(conversationId);
    return it == watched_.constEnd() ? 0 : (*it)->messages->limit();
}

QCoro::Task<int> SyncCoordinator::fetchOlderConversations(QDateTime before, int limit,
                                                          std::optional<QStringList> visibleTo)
{
    std::shared_ptr<ConversationBackfill> backfill = backfill_;
    if (!backfill)
        co_return 0;
    auto fetch = backfill->fetchOlder(std::move(before), limit, std::move(visibleTo));
    co_return co_await fetch;
}

QCoro::Task<void> SyncCoordinator::rattrapageDiffere(quint64 session)
{
    const QList<int> attentes = timings_.rattrapageMs;
    for (int attente : attentes) {
        co_await async::sleep(attente);
        if (!sessionCourante(session))
            co_return;
        std::shared_ptr<ConversationBackfill> backfill = backfill_;
        if (!backfill)
            co_return;
        auto passe = backfill->runFull();
        if (co_await passe)
            co_return;
    }
    if (sessionCourante(session))
        log::line(kSync, QStringLiteral("rattrapage : abandon pour cette session (reprendra au prochain démarrage, "
                                        "curseur conservé)"));
}

QCoro::Task<void> SyncCoordinator::prechauffageDiffere(quint64 session)
{
    co_await async::sleep(timings_.prechauffageMs);
    if (!sessionCourante(session))
        co_return;
    std::shared_ptr<MessagePrefetcher> prefetcher = prefetcher_;
    if (!prefetcher)
        co_return;
    auto warm = prefetcher->warmTop();
    co_await warm;
}

QCoro::Task<void> SyncCoordinator::menageDiffere(quint64 session)
{
    co_await async::sleep(timings_.menageMs);
    if (!sessionCourante(session))
        co_return;
    auto menage = retention(&db(), tenantId_);
    co_await menage;
}

void SyncCoordinator::reinitialiser()
{
    stop();
    repository_.reset();
    repositoryTenant_.clear();
    timings_ = SyncTimings{};
    useDatabase(nullptr);
    ownDb_.reset();
}

} // namespace kovra
