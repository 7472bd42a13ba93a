#include "db/message_dao.h"

namespace kovra::db {

namespace {
const QStringList kMessages{QStringLiteral("messages")};
}

QCoro::Task<void> MessageDao::upsertBatch(QList<MessagesCompanion> rows)
{
    if (rows.isEmpty())
        return detail::ready();
    return db_.transaction(kMessages, [rows](Connection &c) { upsertIn(c, rows); });
}

void MessageDao::upsertIn(Connection &c, const QList<MessagesCompanion> &rows)
{
    if (!rows.isEmpty())
        insertAll(c, rows, true);
}

QCoro::Task<bool> MessageDao::exists(QString tenantId, QString conversationId, QString messageId)
{
    return db_.read([tenantId, conversationId, messageId](Connection &c) {
        return existsIn(c, tenantId, conversationId, messageId);
    });
}

bool MessageDao::existsIn(Connection &c, const QString &tenantId, const QString &conversationId,
                          const QString &messageId)
{
    auto s = c.prepare("SELECT 1 FROM messages WHERE tenant_id = ? AND conversation_id = ? AND id = ? LIMIT 1");
    s.bindAll(tenantId, conversationId, messageId);
    return s.step();
}

QCoro::Task<int> MessageDao::setLocalStatus(QString tenantId, QString conversationId, QString messageId,
                                            QString status)
{
    return db_.write(kMessages, [tenantId, conversationId, messageId, status](Connection &c) {
        return c.execute("UPDATE messages SET status = ? WHERE tenant_id = ? AND conversation_id = ? AND id = ?",
                         status, tenantId, conversationId, messageId);
    });
}

Subscription MessageDao::watchForConversation(QString tenantId, QString conversationId, int limit,
                                              std::function<void(QList<MessageRow>)> onRows, ErrorHandler onError)
{
    return db_.watch<QList<MessageRow>>(
        kMessages,
        [tenantId, conversationId, limit](Connection &c) {
            auto s = c.prepare("SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ? "
                               "ORDER BY timestamp DESC LIMIT ?");
            s.bindAll(tenantId, conversationId, limit);
            return readRows<MessageRow>(s);
        },
        std::move(onRows), std::move(onError));
}

QCoro::Task<QList<MessageRow>> MessageDao::pageJusquA(QString tenantId, QString conversationId, qint64 jusquAMs,
                                                      int limit)
{
    return db_.read([tenantId, conversationId, jusquAMs, limit](Connection &c) {
        auto s = c.prepare("SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ? AND timestamp <= ? "
                           "ORDER BY timestamp DESC LIMIT ?");
        s.bindAll(tenantId, conversationId, jusquAMs, limit);
        return readRows<MessageRow>(s);
    });
}

QCoro::Task<int> MessageDao::deleteForConversation(QString tenantId, QString conversationId)
{
    return db_.write(kMessages, [tenantId, conversationId](Connection &c) {
        return c.execute("DELETE FROM messages WHERE tenant_id = ? AND conversation_id = ?", tenantId, conversationId);
    });
}

QCoro::Task<int> MessageDao::deleteOne(QString tenantId, QString conversationId, QString messageId)
{
    return db_.write(kMessages, [tenantId, conversationId, messageId](Connection &c) {
        return c.execute("DELETE FROM messages WHERE tenant_id = ? AND conversation_id = ? AND id = ?", tenantId,
                         conversationId, messageId);
    });
}

QCoro::Task<int> MessageDao::trimAll(QString tenantId)
{
    return db_.write(kMessages, [tenantId](Connection &c) {
        auto s = c.prepare("DELETE FROM messages WHERE (tenant_id, conversation_id, id) IN ( SELECT tenant_id, "
                           "conversation_id, id FROM (  SELECT tenant_id, conversation_id, id,   ROW_NUMBER() OVER ( "
                           "    PARTITION BY conversation_id ORDER BY timestamp DESC) AS rn  FROM messages WHERE "
                           "tenant_id = ?1 AND local_dirty = 0 ) WHERE rn > ?2)");
        s.bind(1, tenantId).bind(2, kRetention);
        return s.run();
    });
}

QCoro::Task<bool> MessageDao::hasOutgoingAwaitingStatus(QString tenantId, QString conversationId)
{
    return db_.read([tenantId, conversationId](Connection &c) {
        auto s = c.prepare("SELECT 1 FROM messages WHERE tenant_id = ? AND conversation_id = ? "
                           "AND direction = 'outgoing' AND status IN ('pending', 'queued') LIMIT 1");
        s.bindAll(tenantId, conversationId);
        return s.step();
    });
}

QCoro::Task<std::optional<qint64>> MessageDao::newestTimestamp(QString tenantId, QString conversationId)
{
    return db_.read([tenantId, conversationId](Connection &c) -> std::optional<qint64> {
        auto s = c.prepare("SELECT MAX(timestamp) FROM messages WHERE tenant_id = ? AND conversation_id = ?");
        s.bindAll(tenantId, conversationId);
        if (!s.step() || s.isNull(0))
            return std::nullopt;
        return s.int64(0);
    });
}

} // namespace kovra::db
