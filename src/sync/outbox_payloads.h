#pragma once
// The payloads of the chat kinds of the outbox (JSON objects, string keys),
// as the local-first chat repository queues them, and the record of a new
// queued operation. The drain reads them back under the same keys.
#include "db/tables.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra::sync::outbox {

// The quoted message of a reply.
struct ReplyTo
{
    QString wamid;
    QString text;
    bool fromMe = false;
};

// "send_text": "text", "clientAt" (milliseconds), and with a reply
// "replyToWamid", "replyToText", "replyToFromMe". The optimistic message
// identifier travels in the row, not the payload.
QJsonObject sendTextPayload(const QString &text, qint64 clientAtMs, const std::optional<ReplyTo> &replyTo = {});
// "mark_read", "mark_unread": the empty object.
QJsonObject emptyPayload();
// "rename_contact": "name".
QJsonObject renameContactPayload(const QString &name);
// "update_voravoda": "voravoda", the customer details map.
QJsonObject updateVoravodaPayload(const QVariantMap &voravoda);
// "update_city": "city", null when none.
QJsonObject updateCityPayload(const std::optional<QString> &city);
// "set_worker": "worker".
QJsonObject setWorkerPayload(bool worker);
// "set_stage": "stage", "lostReason", "note", each null when none.
QJsonObject setStagePayload(const std::optional<QString> &stage, const std::optional<QString> &lostReason,
                            const std::optional<QString> &note);
// "set_blocked": "blocked".
QJsonObject setBlockedPayload(bool blocked);

// The compact JSON text stored in outbox.payload_json.
QString payloadText(const QJsonObject &payload);

// A new queued operation: a random UUID version 4 (without braces) as local
// identifier, created and updated at `nowMs`, the conversation for a chat
// kind (none for a workspace kind) and the optimistic message of a
// "send_text". Status, attempts and last error are left to their defaults.
db::OutboxCompanion nouvelleOperation(const QString &tenantId, const QString &kind, const QJsonObject &payload,
                                      qint64 nowMs, const std::optional<QString> &conversationId = {},
                                      const std::optional<QString> &optimisticMessageId = {});

} // namespace kovra::sync::outbox
