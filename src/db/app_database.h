#pragma once
// The local store "kovra.sqlite": its connection (Database), its schema at
// version 10 with the upgrade path from every earlier version, the wipe of
// one workspace's conversations, and its access objects, each created on
// first use and living as long as the store.
//
// Nothing touches the file until the first statement; that statement opens
// it on the worker thread, creates or upgrades the schema, then runs
// "PRAGMA journal_mode=WAL" and "PRAGMA busy_timeout=5000".
#include "db/database.h"
#include "db/tables.h"

#include <QCoroTask>
#include <memory>

namespace kovra::db {

class ConversationDao;
class MessageDao;
class AccountDao;
class OutboxDao;
class ChipCounterDao;

class AppDatabase
{
public:
    static constexpr int schemaVersion = schema::kSchemaVersion;

    // A store on this file (tests, a second short-lived connection).
    explicit AppDatabase(QString filePath);
    // The store "kovra.sqlite" in the user's Documents folder; the folder is
    // looked up when the first statement runs.
    static std::unique_ptr<AppDatabase> defaults();
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    // The connection: raw statements, batches, transactions and watches.
    Database &db() { return *db_; }

    ConversationDao &conversationDao();
    MessageDao &messageDao();
    AccountDao &accountDao();
    OutboxDao &outboxDao();
    ChipCounterDao &chipCounterDao();

    // The migration strategy of the store (creation, upgrade, before open).
    static MigrationStrategy migration();

    // Deletes one workspace's conversations, visibility rows, messages and
    // counters in one batch, then, as a statement of its own, its search
    // rows. The outbox, its stock lines, the local accounts and the other
    // workspaces stay. Errors reach the caller.
    QCoro::Task<void> oublierLesDiscussions(QString tenantId);

    // Ends the watches, then the connection.
    QCoro::Task<void> close();

    // Before an update is installed: folds the write-ahead log into the file
    // ("PRAGMA wal_checkpoint(TRUNCATE)", its failure ignored), then closes.
    // A failure of the close is only logged ("[AppUpdate] fermeture base : ").
    QCoro::Task<void> checkpointAndClose();

private:
    explicit AppDatabase(std::function<QString()> resolvePath);
    QCoro::Task<void> closeAfterCheckpoint();

    std::unique_ptr<Database> db_;
    std::unique_ptr<ConversationDao> conversationDao_;
    std::unique_ptr<MessageDao> messageDao_;
    std::unique_ptr<AccountDao> accountDao_;
    std::unique_ptr<OutboxDao> outboxDao_;
    std::unique_ptr<ChipCounterDao> chipCounterDao_;
};

namespace migration {

// The worker-side steps of the migration strategy, exposed for tests.
void onCreate(Connection &c);
void onUpgrade(Connection &c, int from, int to);
void beforeOpen(Connection &c);
// Adds the column unless the table already has one of that name.
void ajouterColonne(Connection &c, const TableInfo &table, const char *column);

} // namespace migration

} // namespace kovra::db
