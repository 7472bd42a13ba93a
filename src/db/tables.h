#pragma once
// The tables of the local store "kovra.sqlite" (schema version 10), one
// column list each, and the records generated from them:
//
// - a row record (`ConversationRow`...): one field per column, in column
//   order, typed as the column (text QString, integer qint64, real double,
//   boolean bool; std::optional where the column is nullable). Equality and
//   hash cover every field; `toJson()` gives field -> value in column order;
//   `toString()` gives "Name(field: value, ...)"; `map(statement, prefix)`
//   reads the current result row, finding each column under its SQL name,
//   or "<prefix>.<name>" for joined queries.
// - a companion (`ConversationsCompanion`...): each column absent or present
//   with a value. An insert writes only the present columns, so the others
//   take their SQL default; an update changes only the present ones.
//   `insert(...)` takes the required columns.
#include "db/table_schema.h"

namespace kovra::db {

// clang-format off
//        field                 column                    kind      null      default
#define KOVRA_DB_CONVERSATIONS_COLUMNS(C) \
    C(id,                  "id",                     Text,     NotNull,  NoDefault) \
    C(tenantId,            "tenant_id",              Text,     NotNull,  NoDefault) \
    C(contactName,         "contact_name",           Text,     NotNull,  "''") \
    C(contactNameLower,    "contact_name_lower",     Text,     NotNull,  "''") \
    C(phone,               "phone",                  Text,     NotNull,  "''") \
    C(avatarUrl,           "avatar_url",             Text,     Nullable, NoDefault) \
    C(lastMessagePreview,  "last_message_preview",   Text,     NotNull,  "''") \
    C(lastMessageTime,     "last_message_time",      Integer,  NotNull,  NoDefault) \
    C(unreadCount,         "unread_count",           Integer,  NotNull,  "0") \
    C(hasUnread,           "has_unread",             Boolean,  NotNull,  "0") \
    C(lastFromMe,          "last_from_me",           Boolean,  NotNull,  "0") \
    C(windowExpiresAt,     "window_expires_at",      Integer,  Nullable, NoDefault) \
    C(stage,               "stage",                  Text,     Nullable, NoDefault) \
    C(stageAt,             "stage_at",               Integer,  Nullable, NoDefault) \
    C(lostReason,          "lost_reason",            Text,     Nullable, NoDefault) \
    C(stageNote,           "stage_note",             Text,     Nullable, NoDefault) \
    C(assignedTo,          "assigned_to",            Text,     Nullable, NoDefault) \
    C(assignedToName,      "assigned_to_name",       Text,     Nullable, NoDefault) \
    C(status,              "status",                 Text,     NotNull,  "'open'") \
    C(city,                "city",                   Text,     Nullable, NoDefault) \
    C(isWorker,            "is_worker",              Boolean,  NotNull,  "0") \
    C(aiMuted,             "ai_muted",               Boolean,  NotNull,  "0") \
    C(blocked,             "blocked",                Boolean,  NotNull,  "0") \
    C(invalidPhone,        "invalid_phone",          Boolean,  NotNull,  "0") \
    C(rawPhone,            "raw_phone",              Text,     NotNull,  "''") \
    C(referralJson,        "referral_json",          Text,     Nullable, NoDefault) \
    C(freeWindowExpiresAt, "free_window_expires_at", Integer,  Nullable, NoDefault) \
    C(externalOriginJson,  "external_origin_json",   Text,     Nullable, NoDefault) \
    C(voravodaJson,        "voravoda_json",          Text,     NotNull,  "'{}'") \
    C(followUpActive,      "follow_up_active",       Boolean,  NotNull,  "0") \
    C(followUpDueAt,       "follow_up_due_at",       Integer,  Nullable, NoDefault) \
    C(followUpStage,       "follow_up_stage",        Integer,  NotNull,  "0") \
    C(followUpStartedAt,   "follow_up_started_at",   Integer,  Nullable, NoDefault) \
    C(followUpBlocked,     "follow_up_blocked",      Boolean,  NotNull,  "0") \
    C(serverUpdatedAt,     "server_updated_at",      Integer,  Nullable, NoDefault) \
    C(localDirty,          "local_dirty",            Boolean,  NotNull,  "0")

#define KOVRA_DB_MESSAGES_COLUMNS(C) \
    C(id,                  "id",                     Text,     NotNull,  NoDefault) \
    C(tenantId,            "tenant_id",              Text,     NotNull,  NoDefault) \
    C(conversationId,      "conversation_id",        Text,     NotNull,  NoDefault) \
    C(direction,           "direction",              Text,     NotNull,  NoDefault) \
    C(type,                "type",                   Text,     NotNull,  NoDefault) \
    C(messageText,         "message_text",           Text,     NotNull,  "''") \
    C(timestamp,           "timestamp",              Integer,  NotNull,  NoDefault) \
    C(status,              "status",                 Text,     NotNull,  "'sent'") \
    C(mediaUrl,            "media_url",              Text,     Nullable, NoDefault) \
    C(mimeType,            "mime_type",              Text,     Nullable, NoDefault) \
    C(caption,             "caption",                Text,     Nullable, NoDefault) \
    C(mediaSize,           "media_size",             Integer,  Nullable, NoDefault) \
    C(mediaDurationMs,     "media_duration_ms",      Integer,  Nullable, NoDefault) \
    C(agentName,           "agent_name",             Text,     Nullable, NoDefault) \
    C(wamid,               "wamid",                  Text,     Nullable, NoDefault) \
    C(replyToWamid,        "reply_to_wamid",         Text,     Nullable, NoDefault) \
    C(replyToText,         "reply_to_text",          Text,     Nullable, NoDefault) \
    C(replyToFromMe,       "reply_to_from_me",       Boolean,  Nullable, NoDefault) \
    C(templateHeader,      "template_header",        Text,     Nullable, NoDefault) \
    C(templateFooter,      "template_footer",        Text,     Nullable, NoDefault) \
    C(templateButtonsJson, "template_buttons_json",  Text,     Nullable, NoDefault) \
    C(reaction,            "reaction",               Text,     Nullable, NoDefault) \
    C(localPath,           "local_path",             Text,     Nullable, NoDefault) \
    C(transcript,          "transcript",             Text,     Nullable, NoDefault) \
    C(transcriptStatus,    "transcript_status",      Text,     Nullable, NoDefault) \
    C(extrasJson,          "extras_json",            Text,     Nullable, NoDefault) \
    C(serverUpdatedAt,     "server_updated_at",      Integer,  Nullable, NoDefault) \
    C(localDirty,          "local_dirty",            Boolean,  NotNull,  "0")

#define KOVRA_DB_VISIBILITY_COLUMNS(C) \
    C(tenantId,            "tenant_id",              Text,     NotNull,  NoDefault) \
    C(conversationId,      "conversation_id",        Text,     NotNull,  NoDefault) \
    C(token,               "token",                  Text,     NotNull,  NoDefault)

#define KOVRA_DB_FTS_COLUMNS(C) \
    C(tenantId,            "tenant_id",              Text,     NotNull,  NoDefault) \
    C(conversationId,      "conversation_id",        Text,     NotNull,  NoDefault) \
    C(contactName,         "contact_name",           Text,     NotNull,  NoDefault) \
    C(voravodaEntreprise,  "voravoda_entreprise",    Text,     NotNull,  NoDefault) \
    C(phone,               "phone",                  Text,     NotNull,  NoDefault) \
    C(phoneWhatsapp,       "phone_whatsapp",         Text,     NotNull,  NoDefault) \
    C(phoneAppel,          "phone_appel",            Text,     NotNull,  NoDefault) \
    C(email,               "email",                  Text,     NotNull,  NoDefault) \
    C(idmClient,           "idm_client",             Text,     NotNull,  NoDefault)

#define KOVRA_DB_OUTBOX_COLUMNS(C) \
    C(localId,             "local_id",               Text,     NotNull,  NoDefault) \
    C(tenantId,            "tenant_id",              Text,     NotNull,  NoDefault) \
    C(kind,                "kind",                   Text,     NotNull,  NoDefault) \
    C(conversationId,      "conversation_id",        Text,     Nullable, NoDefault) \
    C(payloadJson,         "payload_json",           Text,     NotNull,  NoDefault) \
    C(localMediaPath,      "local_media_path",       Text,     Nullable, NoDefault) \
    C(status,              "status",                 Text,     NotNull,  "'pending'") \
    C(attempts,            "attempts",               Integer,  NotNull,  "0") \
    C(lastError,           "last_error",             Text,     Nullable, NoDefault) \
    C(createdAt,           "created_at",             Integer,  NotNull,  NoDefault) \
    C(updatedAt,           "updated_at",             Integer,  NotNull,  NoDefault) \
    C(optimisticMessageId, "optimistic_message_id",  Text,     Nullable, NoDefault)

#define KOVRA_DB_OUTBOX_STOCK_COLUMNS(C) \
    C(localId,             "local_id",               Text,     NotNull,  NoDefault) \
    C(tenantId,            "tenant_id",              Text,     NotNull,  NoDefault) \
    C(cityId,              "city_id",                Text,     NotNull,  "''") \
    C(productId,           "product_id",             Text,     NotNull,  NoDefault) \
    C(type,                "type",                   Text,     NotNull,  NoDefault) \
    C(delta,               "delta",                  Real,     NotNull,  NoDefault) \
    C(createdAt,           "created_at",             Integer,  NotNull,  NoDefault)

#define KOVRA_DB_CHIP_COUNTERS_COLUMNS(C) \
    C(tenantId,            "tenant_id",              Text,     NotNull,  NoDefault) \
    C(docId,               "doc_id",                 Text,     NotNull,  NoDefault) \
    C(countersJson,        "counters_json",          Text,     NotNull,  "'{}'") \
    C(updatedAt,           "updated_at",             Integer,  Nullable, NoDefault)

#define KOVRA_DB_LOCAL_ACCOUNTS_COLUMNS(C) \
    C(email,               "email",                  Text,     NotNull,  NoDefault) \
    C(displayName,         "display_name",           Text,     NotNull,  "''") \
    C(tenantId,            "tenant_id",              Text,     NotNull,  "''") \
    C(lastLoginAt,         "last_login_at",          Integer,  NotNull,  "0")
// clang-format on

// One local conversation of a workspace; key (tenantId, id).
struct ConversationRow
{
    KOVRA_DB_ROW_RECORD(ConversationRow, KOVRA_DB_CONVERSATIONS_COLUMNS)
};

struct ConversationsCompanion
{
    KOVRA_DB_COMPANION(ConversationsCompanion, ConversationRow, KOVRA_DB_CONVERSATIONS_COLUMNS)
    static ConversationsCompanion insert(QString id, QString tenantId, qint64 lastMessageTime);
    // A copy marked as changed on this device (localDirty present and
    // true), with lastMessageTime replaced when given.
    ConversationsCompanion copyWith(std::optional<qint64> lastMessageTime = std::nullopt) const;
};

// One message of a conversation; key (tenantId, conversationId, id).
struct MessageRow
{
    KOVRA_DB_ROW_RECORD(MessageRow, KOVRA_DB_MESSAGES_COLUMNS)
};

struct MessagesCompanion
{
    KOVRA_DB_COMPANION(MessagesCompanion, MessageRow, KOVRA_DB_MESSAGES_COLUMNS)
    static MessagesCompanion insert(QString id, QString tenantId, QString conversationId, QString direction,
                                    QString type, qint64 timestamp);
};

// One visibility token of a conversation (a user id, or "*" for everyone);
// the three fields form the key.
struct ConversationVisibilityRow
{
    KOVRA_DB_ROW_RECORD(ConversationVisibilityRow, KOVRA_DB_VISIBILITY_COLUMNS)
};

struct ConversationVisibilityCompanion
{
    KOVRA_DB_COMPANION(ConversationVisibilityCompanion, ConversationVisibilityRow, KOVRA_DB_VISIBILITY_COLUMNS)
    static ConversationVisibilityCompanion insert(QString tenantId, QString conversationId, QString token);
};

// One row of the full-text table conversations_fts (written by explicit SQL
// only, never through a companion).
struct ConversationsFt
{
    KOVRA_DB_ROW_RECORD(ConversationsFt, KOVRA_DB_FTS_COLUMNS)
};

// One operation waiting for, or refused by, the hosted backend; key
// (tenantId, localId).
struct OutboxRow
{
    KOVRA_DB_ROW_RECORD(OutboxRow, KOVRA_DB_OUTBOX_COLUMNS)
};

struct OutboxCompanion
{
    KOVRA_DB_COMPANION(OutboxCompanion, OutboxRow, KOVRA_DB_OUTBOX_COLUMNS)
    static OutboxCompanion insert(QString localId, QString tenantId, QString kind, QString payloadJson,
                                  qint64 createdAt, qint64 updatedAt);
};

// One stock line of a queued sale or stock move; key (localId, productId).
struct OutboxStockData
{
    KOVRA_DB_ROW_RECORD(OutboxStockData, KOVRA_DB_OUTBOX_STOCK_COLUMNS)
};

struct OutboxStockCompanion
{
    KOVRA_DB_COMPANION(OutboxStockCompanion, OutboxStockData, KOVRA_DB_OUTBOX_STOCK_COLUMNS)
    static OutboxStockCompanion insert(QString localId, QString tenantId, QString productId, QString type,
                                       double delta, qint64 createdAt);
};

// A local copy of one counters document of a workspace; key (tenantId, docId).
struct ChipCounterRow
{
    KOVRA_DB_ROW_RECORD(ChipCounterRow, KOVRA_DB_CHIP_COUNTERS_COLUMNS)
};

struct ChipCountersCompanion
{
    KOVRA_DB_COMPANION(ChipCountersCompanion, ChipCounterRow, KOVRA_DB_CHIP_COUNTERS_COLUMNS)
    static ChipCountersCompanion insert(QString tenantId, QString docId);
};

// One account that signed in on this device; key email.
struct LocalAccountRow
{
    KOVRA_DB_ROW_RECORD(LocalAccountRow, KOVRA_DB_LOCAL_ACCOUNTS_COLUMNS)
};

struct LocalAccountsCompanion
{
    KOVRA_DB_COMPANION(LocalAccountsCompanion, LocalAccountRow, KOVRA_DB_LOCAL_ACCOUNTS_COLUMNS)
    static LocalAccountsCompanion insert(QString email);
};

// An index of the schema; a partial one keeps only the rows its condition
// holds for.
struct IndexInfo
{
    const char *name;
    const char *table;
    std::vector<const char *> columns;
    const char *member;          // the store's member that holds it
    const char *where = nullptr; // the condition of a partial index

    // CREATE INDEX <name> ON <table> (<columns>) [WHERE <where>];
    QByteArray createSql() const;
};

namespace schema {

inline constexpr int kSchemaVersion = 12;

// Written in PRAGMA application_id once every row of the search table sits
// at the rowid of its conversation's row (see ConversationDao).
inline constexpr qint64 kSearchRowidsMark = 0x4B4F5641;

// The outbox rows whose payload the drain's choice reads (sales, stock
// moves, payments, settlements), as a condition on `kind`: the condition of
// the partial index idx_outbox_charges, which a query uses only when its own
// WHERE holds this very text. Comparisons rather than IN: SQLite builds a
// temporary table for an IN list at every run of a statement that
// evaluates it, and every write of an outbox row evaluates it.
extern const char *const kOutboxChargesLues;

// The search table, with its tokenizer.
extern const char *const kCreateConversationsFts;

// Tables in creation order (the search table first, as a virtual table).
const std::vector<const TableInfo *> &tables();
// The seventeen indexes, in creation order.
const std::vector<IndexInfo> &indexes();
// Every creation statement, in order: the search table, the seven tables,
// the seventeen indexes.
QList<QByteArray> allSchemaEntities();

} // namespace schema

} // namespace kovra::db
