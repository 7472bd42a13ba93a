#include "db/tables.h"

namespace kovra::db {

namespace {

const ColumnInfo kConversationColumns[] = {KOVRA_DB_CONVERSATIONS_COLUMNS(KOVRA_DB_COLUMN_INFO)};
const ColumnInfo kMessageColumns[] = {KOVRA_DB_MESSAGES_COLUMNS(KOVRA_DB_COLUMN_INFO)};
const ColumnInfo kVisibilityColumns[] = {KOVRA_DB_VISIBILITY_COLUMNS(KOVRA_DB_COLUMN_INFO)};
const ColumnInfo kFtsColumns[] = {KOVRA_DB_FTS_COLUMNS(KOVRA_DB_COLUMN_INFO)};
const ColumnInfo kOutboxColumns[] = {KOVRA_DB_OUTBOX_COLUMNS(KOVRA_DB_COLUMN_INFO)};
const ColumnInfo kOutboxStockColumns[] = {KOVRA_DB_OUTBOX_STOCK_COLUMNS(KOVRA_DB_COLUMN_INFO)};
const ColumnInfo kChipCounterColumns[] = {KOVRA_DB_CHIP_COUNTERS_COLUMNS(KOVRA_DB_COLUMN_INFO)};
const ColumnInfo kLocalAccountColumns[] = {KOVRA_DB_LOCAL_ACCOUNTS_COLUMNS(KOVRA_DB_COLUMN_INFO)};

const TableInfo kConversationsFts{"conversations_fts", "ConversationsFt", kFtsColumns, {}, true};
const TableInfo kConversations{"conversations", "ConversationRow", kConversationColumns, {"tenant_id", "id"}};
const TableInfo kVisibility{"conversation_visibility",
                            "ConversationVisibilityRow",
                            kVisibilityColumns,
                            {"tenant_id", "conversation_id", "token"}};
const TableInfo kMessages{"messages", "MessageRow", kMessageColumns, {"tenant_id", "conversation_id", "id"}};
const TableInfo kOutbox{"outbox", "OutboxRow", kOutboxColumns, {"tenant_id", "local_id"}};
const TableInfo kOutboxStock{"outbox_stock", "OutboxStockData", kOutboxStockColumns, {"local_id", "product_id"}};
const TableInfo kChipCounters{"chip_counters", "ChipCounterRow", kChipCounterColumns, {"tenant_id", "doc_id"}};
const TableInfo kLocalAccounts{"local_accounts", "LocalAccountRow", kLocalAccountColumns, {"email"}};

} // namespace

const TableInfo &ConversationRow::table()
{
    return kConversations;
}
const TableInfo &MessageRow::table()
{
    return kMessages;
}
const TableInfo &ConversationVisibilityRow::table()
{
    return kVisibility;
}
const TableInfo &ConversationsFt::table()
{
    return kConversationsFts;
}
const TableInfo &OutboxRow::table()
{
    return kOutbox;
}
const TableInfo &OutboxStockData::table()
{
    return kOutboxStock;
}
const TableInfo &ChipCounterRow::table()
{
    return kChipCounters;
}
const TableInfo &LocalAccountRow::table()
{
    return kLocalAccounts;
}

ConversationsCompanion ConversationsCompanion::insert(QString id, QString tenantId, qint64 lastMessageTime)
{
    ConversationsCompanion c;
    c.id = std::move(id);
    c.tenantId = std::move(tenantId);
    c.lastMessageTime = lastMessageTime;
    return c;
}

ConversationsCompanion ConversationsCompanion::copyWith(std::optional<qint64> lastMessageTime) const
{
    ConversationsCompanion c = *this;
    if (lastMessageTime)
        c.lastMessageTime = *lastMessageTime;
    c.localDirty = true;
    return c;
}

MessagesCompanion MessagesCompanion::insert(QString id, QString tenantId, QString conversationId, QString direction,
                                            QString type, qint64 timestamp)
{
    MessagesCompanion c;
    c.id = std::move(id);
    c.tenantId = std::move(tenantId);
    c.conversationId = std::move(conversationId);
    c.direction = std::move(direction);
    c.type = std::move(type);
    c.timestamp = timestamp;
    return c;
}

ConversationVisibilityCompanion ConversationVisibilityCompanion::insert(QString tenantId, QString conversationId,
                                                                        QString token)
{
    ConversationVisibilityCompanion c;
    c.tenantId = std::move(tenantId);
    c.conversationId = std::move(conversationId);
    c.token = std::move(token);
    return c;
}

OutboxCompanion OutboxCompanion::insert(QString localId, QString tenantId, QString kind, QString payloadJson,
                                        qint64 createdAt, qint64 updatedAt)
{
    OutboxCompanion c;
    c.localId = std::move(localId);
    c.tenantId = std::move(tenantId);
    c.kind = std::move(kind);
    c.payloadJson = std::move(payloadJson);
    c.createdAt = createdAt;
    c.updatedAt = updatedAt;
    return c;
}

OutboxStockCompanion OutboxStockCompanion::insert(QString localId, QString tenantId, QString productId, QString type,
                                                  double delta, qint64 createdAt)
{
    OutboxStockCompanion c;
    c.localId = std::move(localId);
    c.tenantId = std::move(tenantId);
    c.productId = std::move(productId);
    c.type = std::move(type);
    c.delta = delta;
    c.createdAt = createdAt;
    return c;
}

ChipCountersCompanion ChipCountersCompanion::insert(QString tenantId, QString docId)
{
    ChipCountersCompanion c;
    c.tenantId = std::move(tenantId);
    c.docId = std::move(docId);
    return c;
}

LocalAccountsCompanion LocalAccountsCompanion::insert(QString email)
{
    LocalAccountsCompanion c;
    c.email = std::move(email);
    return c;
}

QByteArray IndexInfo::createSql() const
{
    QByteArray out = QByteArray("CREATE INDEX ") + name + " ON " + table + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += columns[i];
    }
    out += ')';
    if (where)
        out += QByteArray(" WHERE ") + where;
    return out + ';';
}

namespace schema {

const char *const kOutboxChargesLues = "(kind = 'register_operation' OR kind = 'register_stock_moves' "
                                       "OR kind = 'register_payment' OR kind = 'settle_debt')";

const char *const kCreateConversationsFts =
    "CREATE VIRTUAL TABLE IF NOT EXISTS conversations_fts USING fts5(tenant_id UNINDEXED, conversation_id UNINDEXED, "
    "contact_name, voravoda_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client, "
    "tokenize = \"unicode61 remove_diacritics 2\");";

const std::vector<const TableInfo *> &tables()
{
    static const std::vector<const TableInfo *> all{&kConversationsFts, &kConversations, &kVisibility, &kMessages,
                                                    &kOutbox,           &kOutboxStock,   &kChipCounters, &kLocalAccounts};
    return all;
}

const std::vector<IndexInfo> &indexes()
{
    static const std::vector<IndexInfo> all{
        {"idx_conv_list", "conversations", {"tenant_id", "last_message_time"}, "idxConvList"},
        {"idx_conv_stage", "conversations", {"tenant_id", "stage", "last_message_time"}, "idxConvStage"},
        {"idx_conv_unread", "conversations", {"tenant_id", "has_unread", "last_message_time"}, "idxConvUnread"},
        {"idx_conv_assigned", "conversations", {"tenant_id", "assigned_to", "last_message_time"}, "idxConvAssigned"},
        {"idx_conv_status", "conversations", {"tenant_id", "status", "last_message_time"}, "idxConvStatus"},
        {"idx_conv_city", "conversations", {"tenant_id", "city", "last_message_time"}, "idxConvCity"},
        {"idx_conv_contact_name", "conversations", {"tenant_id", "contact_name_lower"}, "idxConvContactName"},
        {"idx_conv_followup_due",
         "conversations",
         {"tenant_id", "follow_up_active", "follow_up_due_at"},
         "idxConvFollowupDue"},
        {"idx_visibility_lookup",
         "conversation_visibility",
         {"tenant_id", "token", "conversation_id"},
         "idxVisibilityLookup"},
        {"idx_msg_by_conv", "messages", {"tenant_id", "conversation_id", "timestamp"}, "idxMsgByConv"},
        {"idx_msg_by_wamid", "messages", {"tenant_id", "wamid"}, "idxMsgByWamid"},
        {"idx_outbox_pending", "outbox", {"tenant_id", "status", "created_at"}, "idxOutboxPending"},
        {"idx_outbox_by_conv", "outbox", {"tenant_id", "conversation_id", "status"}, "idxOutboxByConv"},
        {"idx_outbox_stock_ville", "outbox_stock", {"tenant_id", "city_id"}, "idxOutboxStockVille"},
        {"idx_outbox_stock_piece", "outbox_stock", {"local_id"}, "idxOutboxStockPiece"},
        // The rows of one state in the order they were queued (the rowid
        // closes every key): the drain's reads, without a sort.
        {"idx_outbox_file", "outbox", {"tenant_id", "status"}, "idxOutboxFile"},
        // The same for the pieces whose payload the drain's choice reads
        // alone: a drain of texts sees in one seek that none of them waits
        // behind the row it sends.
        {"idx_outbox_charges", "outbox", {"tenant_id", "status"}, "idxOutboxCharges", kOutboxChargesLues},
    };
    return all;
}

QList<QByteArray> allSchemaEntities()
{
    QList<QByteArray> out;
    for (const TableInfo *t : tables())
        out << (t->virtualTable ? QByteArray(kCreateConversationsFts) : createTableSql(*t));
    for (const IndexInfo &i : indexes())
        out << i.createSql();
    return out;
}

} // namespace schema

} // namespace kovra::db
