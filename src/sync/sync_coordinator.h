#pragma once
// The single owner of the local-first machinery of the signed-in workspace:
// the local store (kept for the life of the process), the engines that mirror
// the workspace's conversations, counters and open conversations, the
// backfill, the prefetcher, the relay hook-up, the deferred catch-up,
// warm-up and retention, and the outbox drain, which exists once both the
// workspace and its remote chat repository are known. Every repository queues
// a workspace operation through enqueueArgent().
//
// Driven from outside: the home shell starts it after its first frame, the
// root's repository builder configures the outbox side, sign-out and the
// forced-close wipe stop it.
#include "sync/conversation_backfill.h"
#include "sync/message_prefetcher.h"
#include "sync/outbox_drain.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kovra {

namespace db {
class AppDatabase;
}
class ConversationSyncEngine;
class CountersSyncEngine;
class MessageSyncEngine;
class ConversationDocSyncEngine;
class FirestoreChatRepository;

struct SyncTimings
{
    QList<int> rattrapageMs{6000, 30000, 120000, 300000, 900000};
    int prechauffageMs = 3000;
    int menageMs = 45000;
    OutboxDrainSettings drain;
    BackfillTimings backfill;
    PrefetcherTimings prefetch;
};

class SyncCoordinator : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxWatched = 8;
    static constexpr int kDefaultMessageLimit = 80;

    static SyncCoordinator &instance();

    // The local store: the one the start-up gave (useDatabase), else
    // "kovra.sqlite" with its defaults, created on first use and kept.
    db::AppDatabase &db();
    // The start-up's store (not owned); null goes back to the coordinator's
    // own. Only while stopped.
    void useDatabase(db::AppDatabase *database);

    void start(const QString &tenantId, const QString &uid);
    void stop();
    void configureOutbox(const QString &tenantId, std::shared_ptr<FirestoreChatRepository> repository);
    // Queues a workspace operation; false when no queue is available (no
    // drain or no workspace) or when it could not be stored. Never throws.
    QCoro::Task<bool> enqueueArgent(QString kind, QVariantMap payload);
    void pokeOutbox();
    void watchConversationMessages(const QString &conversationId, int limit = kDefaultMessageLimit);
    QCoro::Task<int> fetchOlderConversations(QDateTime before, int limit, std::optional<QStringList> visibleTo);

    // State (diagnostics, tests).
    const QString &tenantId() const { return tenantId_; }
    bool started() const { return !tenantId_.isEmpty(); }
    const std::shared_ptr<OutboxDrain> &drain() const { return drain_; }
    // Watched conversations, least recently opened first.
    const QStringList &watchedConversations() const { return recency_; }
    // The message limit of a watched conversation (0 when not watched).
    int messageLimit(const QString &conversationId) const;

    // Tests: shorter waits, and back to the state at creation (stopped, no
    // repository, the store released).
    void setTimings(const SyncTimings &timings) { timings_ = timings; }
    const SyncTimings &timings() const { return timings_; }
    void reinitialiser();

private:
    explicit SyncCoordinator(QObject *parent = nullptr);
    ~SyncCoordinator() override;

    struct ConversationWatch;

    void maybeStartOutbox();
    void reseauPourOutbox(bool enLigne);
    QCoro::Task<void> rattrapageDiffere(quint64 session);
    QCoro::Task<void> prechauffageDiffere(quint64 session);
    QCoro::Task<void> menageDiffere(quint64 session);
    bool sessionCourante(quint64 session) const { return session == session_ && started(); }

    SyncTimings timings_;
    std::unique_ptr<db::AppDatabase> ownDb_;
    db::AppDatabase *db_ = nullptr;
    QString tenantId_;
    quint64 session_ = 0;
    std::unique_ptr<ConversationSyncEngine> conversations_;
    std::unique_ptr<CountersSyncEngine> counters_;
    std::shared_ptr<ConversationBackfill> backfill_;
    std::shared_ptr<MessagePrefetcher> prefetcher_;
    std::shared_ptr<OutboxDrain> drain_;
    // Stopped drains whose last pass was still under way.
    QList<std::weak_ptr<OutboxDrain>> drainsArretes_;
    std::shared_ptr<FirestoreChatRepository> repository_;
    QString repositoryTenant_;
    QHash<QString, std::shared_ptr<ConversationWatch>> watched_;
    QStringList recency_;
    QMetaObject::Connection reseau_;
};

} // namespace kovra
