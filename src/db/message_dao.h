#pragma once
// The local messages of the workspace's conversations. Watches emit on
// registration and again after every write to `messages` made through the
// same store, the retention included.
#include "db/database.h"
#include "db/tables.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <optional>

namespace kovra::db {

class MessageDao
{
public:
    // Messages kept per conversation by the retention, locally changed ones
    // aside.
    static constexpr int kRetention = 100;

    explicit MessageDao(Database &db) : db_(db) {}

    // In one batch, inserts every record, replacing the row with the same
    // key whole (absent fields take their defaults: status "sent",
    // localDirty false). Nothing for an empty list.
    QCoro::Task<void> upsertBatch(QList<MessagesCompanion> rows);
    // The same, inside a transaction of the caller's that declares `messages`.
    static void upsertIn(Connection &c, const QList<MessagesCompanion> &rows);

    QCoro::Task<bool> exists(QString tenantId, QString conversationId, QString messageId);
    // The same, inside a transaction of the caller's.
    static bool existsIn(Connection &c, const QString &tenantId, const QString &conversationId,
                         const QString &messageId);

    // Sets the status of one stored message (nothing else); answers the
    // rows changed (0 when the message is not stored).
    QCoro::Task<int> setLocalStatus(QString tenantId, QString conversationId, QString messageId, QString status);

    // The newest messages of the conversation, newest first, at most `limit`.
    Subscription watchForConversation(QString tenantId, QString conversationId, int limit,
                                      std::function<void(QList<MessageRow>)> onRows, ErrorHandler onError = {});

    // At most `limit` messages of the conversation stamped at or before
    // `jusquAMs`, newest first: the page of history above the oldest one
    // shown (the caller drops those of that instant it already holds).
    QCoro::Task<QList<MessageRow>> pageJusquA(QString tenantId, QString conversationId, qint64 jusquAMs, int limit);

    QCoro::Task<int> deleteForConversation(QString tenantId, QString conversationId);

    // Deletes one message of a conversation; answers the rows deleted (0
    // when it is not stored).
    QCoro::Task<int> deleteOne(QString tenantId, QString conversationId, QString messageId);

    // The retention: leaves every conversation of the workspace with its 100
    // newest messages that are not locally changed (those are never counted
    // nor removed). Answers the rows deleted.
    QCoro::Task<int> trimAll(QString tenantId);

    // Whether the conversation holds an outgoing message whose status is
    // still "pending" or "queued" (the server has not told its fate yet).
    QCoro::Task<bool> hasOutgoingAwaitingStatus(QString tenantId, QString conversationId);

    // The greatest timestamp of the conversation, none without messages.
    QCoro::Task<std::optional<qint64>> newestTimestamp(QString tenantId, QString conversationId);

private:
    Database &db_;
};

} // namespace kovra::db
