#pragma once
// Conversations between their three shapes: the hosted document's data, the
// local row, and the model the screens show. Pure functions; only the
// document-to-row mapping reads the clock (serverUpdatedAt).
#include "db/tables.h"
#include "models/conversation.h"
#include "platform/backend/model/value.h"

#include <QStringList>

namespace kovra {

// Every column present except localDirty. A text, whole number or flag key
// holding another kind, or "voravoda" present but not a map, throws
// RecordTypeError; times and the JSON maps never fail (0, null).
db::ConversationsCompanion conversationCompanionFromData(const QString &tenantId, const QString &conversationId,
                                                         const backend::Map &data);

// The text form of each element of "visibleTo" when it is a list, else empty.
QStringList visibilityTokensFromData(const backend::Map &data);

// Never fails on stored JSON: an unreadable referral or origin is null, an
// unreadable business JSON gives the empty details.
Conversation conversationFromRow(const db::ConversationRow &row);
// Each row in turn, in order.
QList<Conversation> conversationsFromRows(const QList<db::ConversationRow> &rows);

} // namespace kovra
