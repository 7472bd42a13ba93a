#include "db/app_database.h"

#include "db/account_dao.h"
#include "db/chip_counter_dao.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "db/outbox_dao.h"
#include "db/stock_lines.h"
#include "utils/app_folders.h"
#include "utils/log.h"

#include <QDir>

namespace kovra::db {

namespace migration {

namespace {

const char *const kFileName = "kovra.sqlite";

// A business value of voravoda_json, '' when absent. The guard keeps one
// malformed JSON text from failing the whole upgrade (json_extract refuses
// it); such a row gets empty business columns, as the conversation writer
// gives it.
QByteArray business(const char *expr)
{
    return QByteArray("CASE WHEN json_valid(voravoda_json) THEN COALESCE(") + expr + ", '') ELSE '' END";
}

void recreateSearchTable(Connection &c)
{
    c.exec("DROP TABLE IF EXISTS conversations_fts");
    c.exec(schema::kCreateConversationsFts);
}

// Step 1 (below version 2): the search table without the two phone columns
// of the business details, which step 4 adds right after.
void fillSearchTableV2(Connection &c)
{
    c.exec("INSERT INTO conversations_fts(rowid, tenant_id, conversation_id, contact_name, voravoda_entreprise, phone, "
           "email, idm_client) SELECT rowid, tenant_id, id, contact_name, " +
           business("json_extract(voravoda_json, '$.entreprise')") + ", phone, " +
           business("json_extract(voravoda_json, '$.email')") + ", " +
           business("CAST(json_extract(voravoda_json, '$.idmClient') AS TEXT)") + " FROM conversations");
}

// Step 4 (below version 5): every column, in the search table's order. Each
// row goes at the rowid of its conversation (see ConversationDao).
void fillSearchTable(Connection &c)
{
    c.exec("INSERT INTO conversations_fts(rowid, tenant_id, conversation_id, contact_name, voravoda_entreprise, phone, "
           "phone_whatsapp, phone_appel, email, idm_client) SELECT rowid, tenant_id, id, contact_name, " +
           business("json_extract(voravoda_json, '$.entreprise')") + ", phone, " +
           business("json_extract(voravoda_json, '$.telWhatsapp')") + ", " +
           business("json_extract(voravoda_json, '$.telAppel')") + ", " +
           business("json_extract(voravoda_json, '$.email')") + ", " +
           business("CAST(json_extract(voravoda_json, '$.idmClient') AS TEXT)") + " FROM conversations");
}

// The upgrade steps create no index; a store upgraded from an early version
// would lack those its version did not have. They are added here so that
// every store, new or upgraded, serves the same queries the same way.
void createMissingIndexes(Connection &c)
{
    for (const IndexInfo &index : schema::indexes()) {
        auto s = c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
        s.bindAll(QString::fromLatin1(index.name));
        const bool exists = s.step();
        if (!exists)
            c.exec(index.createSql());
    }
}

void markSearchRowids(Connection &c)
{
    c.exec("PRAGMA application_id = " + QByteArray::number(schema::kSearchRowidsMark));
}

// A file whose search rows may sit at other rowids than their conversations'
// (written by an earlier program, or by another one since) gets its search
// table rebuilt from the conversations, once.
void ensureSearchRowids(Connection &c)
{
    {
        auto s = c.prepare("PRAGMA application_id");
        if (s.step() && s.int64(0) == schema::kSearchRowidsMark)
            return;
    }
    {
        auto s = c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'conversations'");
        if (!s.step())
            return; // nothing to index
    }
    Transaction t(c);
    recreateSearchTable(c);
    fillSearchTable(c);
    markSearchRowids(c);
    t.commit();
}

} // namespace

void ajouterColonne(Connection &c, const TableInfo &table, const char *column)
{
    const int i = table.indexOf(column);
    Q_ASSERT(i >= 0);
    {
        auto s = c.prepare(QByteArray("PRAGMA table_info(") + table.name + ")");
        while (s.step()) {
            if (s.text(1) == QLatin1String(column))
                return;
        }
    }
    c.exec(QByteArray("ALTER TABLE ") + table.name + " ADD COLUMN " + columnDefinition(table.columns[size_t(i)]) +
           ';');
}

void onCreate(Connection &c)
{
    for (const QByteArray &sql : schema::allSchemaEntities())
        c.exec(sql);
    markSearchRowids(c);
}

void onUpgrade(Connection &c, int from, int /*to*/)
{
    const TableInfo &conversations = ConversationRow::table();
    const TableInfo &messages = MessageRow::table();
    if (from < 2) {
        recreateSearchTable(c);
        fillSearchTableV2(c);
    }
    if (from < 3)
        c.exec(createTableSql(LocalAccountRow::table()));
    if (from < 4)
        ajouterColonne(c, conversations, "blocked");
    if (from < 5) {
        recreateSearchTable(c);
        fillSearchTable(c);
        markSearchRowids(c);
    }
    if (from < 6) {
        ajouterColonne(c, messages, "transcript");
        ajouterColonne(c, messages, "transcript_status");
    }
    if (from < 7)
        ajouterColonne(c, conversations, "ai_muted");
    if (from < 8) {
        c.exec(createTableSql(OutboxStockData::table()));
        reconstruireIndexStock(c);
    }
    // Threshold 10 before threshold 9, as the steps were shipped.
    if (from < 10)
        ajouterColonne(c, messages, "extras_json");
    if (from < 9)
        c.exec("DELETE FROM outbox_stock WHERE local_id IN (SELECT local_id FROM outbox WHERE status = 'failed')");
    // Versions 11 and 12 add only indexes (idx_outbox_file, idx_outbox_charges),
    // created here.
    createMissingIndexes(c);
}

void beforeOpen(Connection &c)
{
    c.exec("PRAGMA journal_mode=WAL");
    c.exec("PRAGMA busy_timeout=5000");
    ensureSearchRowids(c);
    // Stock lines are written and deleted with their piece; only a damaged
    // file carried over can leave lines whose piece was lost, which would
    // count as stock still queued.
    bool bothTables = false;
    {
        auto s = c.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('outbox', 'outbox_stock')");
        bothTables = s.step() && s.int64(0) == 2;
    }
    if (bothTables)
        c.exec("DELETE FROM outbox_stock WHERE NOT EXISTS (SELECT 1 FROM outbox o "
               "WHERE o.tenant_id = outbox_stock.tenant_id AND o.local_id = outbox_stock.local_id)");
}

} // namespace migration

MigrationStrategy AppDatabase::migration()
{
    MigrationStrategy m;
    m.schemaVersion = schemaVersion;
    m.onCreate = &migration::onCreate;
    m.onUpgrade = &migration::onUpgrade;
    m.beforeOpen = &migration::beforeOpen;
    // The rest is a copy of the server's, or of what the outbox sends.
    m.keptOnDamage = {QStringLiteral("outbox"), QStringLiteral("outbox_stock")};
    m.keptRowsName = QStringLiteral("opérations en attente d'envoi");
    return m;
}

AppDatabase::AppDatabase(QString filePath)
    : db_(std::make_unique<Database>(std::move(filePath), migration()))
{
}

AppDatabase::AppDatabase(std::function<QString()> resolvePath)
    : db_(std::make_unique<Database>(std::move(resolvePath), migration()))
{
}

std::unique_ptr<AppDatabase> AppDatabase::defaults()
{
    return std::unique_ptr<AppDatabase>(new AppDatabase([]() -> QString {
        const QString folder = AppFolders::documentsDir();
        if (folder.isEmpty())
            return {};
        return QDir(folder).filePath(QString::fromLatin1(migration::kFileName));
    }));
}

AppDatabase::~AppDatabase() = default;

ConversationDao &AppDatabase::conversationDao()
{
    if (!conversationDao_)
        conversationDao_ = std::make_unique<ConversationDao>(*db_);
    return *conversationDao_;
}

MessageDao &AppDatabase::messageDao()
{
    if (!messageDao_)
        messageDao_ = std::make_unique<MessageDao>(*db_);
    return *messageDao_;
}

AccountDao &AppDatabase::accountDao()
{
    if (!accountDao_)
        accountDao_ = std::make_unique<AccountDao>(*db_);
    return *accountDao_;
}

OutboxDao &AppDatabase::outboxDao()
{
    if (!outboxDao_)
        outboxDao_ = std::make_unique<OutboxDao>(*db_);
    return *outboxDao_;
}

ChipCounterDao &AppDatabase::chipCounterDao()
{
    if (!chipCounterDao_)
        chipCounterDao_ = std::make_unique<ChipCounterDao>(*db_);
    return *chipCounterDao_;
}

namespace {
const QStringList kWipedTables{QStringLiteral("conversations"), QStringLiteral("conversation_visibility"),
                               QStringLiteral("messages"), QStringLiteral("chip_counters")};
// Outside the coroutine: GCC 12 cannot place QStringLiteral's data in one.
const QString kAppUpdateTag = QStringLiteral("AppUpdate");
const QString kCloseFailure = QStringLiteral("fermeture base");
} // namespace

QCoro::Task<void> AppDatabase::oublierLesDiscussions(QString tenantId)
{
    return db_->write(kWipedTables, [tenantId](Connection &c) {
        {
            Transaction t(c);
            c.execute("DELETE FROM conversations WHERE tenant_id = ?", tenantId);
            c.execute("DELETE FROM conversation_visibility WHERE tenant_id = ?", tenantId);
            c.execute("DELETE FROM messages WHERE tenant_id = ?", tenantId);
            c.execute("DELETE FROM chip_counters WHERE tenant_id = ?", tenantId);
            t.commit();
        }
        // After the batch, as a statement of its own.
        c.execute("DELETE FROM conversations_fts WHERE tenant_id = ?", tenantId);
    });
}

QCoro::Task<void> AppDatabase::close()
{
    return db_->close();
}

QCoro::Task<void> AppDatabase::closeAfterCheckpoint()
{
    // Queued before the close, so it runs first.
    auto checkpoint = db_->write({}, [](Connection &c) {
        try {
            c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const DatabaseException &) {
            // The log stays beside the file; the next opening folds it in.
        }
    });
    (void)checkpoint;
    return db_->close();
}

QCoro::Task<void> AppDatabase::checkpointAndClose()
{
    QCoro::Task<void> closing = closeAfterCheckpoint();
    try {
        co_await closing;
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        log::failure(kAppUpdateTag, kCloseFailure, error);
    }
}

} // namespace kovra::db
