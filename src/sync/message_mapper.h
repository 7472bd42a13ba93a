#pragma once
// Messages between their three shapes: the hosted document's data, the local
// row, and the model the thread shows.
#include "db/tables.h"
#include "models/message.h"
#include "platform/backend/model/value.h"

namespace kovra {

// Every column present except localDirty. A text, whole number or flag key
// holding another kind throws RecordTypeError; times never fail (0).
db::MessagesCompanion messageCompanionFromData(const QString &tenantId, const QString &conversationId,
                                               const QString &messageId, const backend::Map &data);

// Unknown statuses read as sent, unknown types as text; unreadable template
// buttons as null.
Message messageFromRow(const db::MessageRow &row);

} // namespace kovra
