#pragma once
// Pieces shared by the two halves of the chat controller.
#include "models/conversation.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kovra::chat_detail {

// Milliseconds since 1970; 0 for a missing time.
qint64 msOf(const QDateTime &t);

// The first list then the second, each conversation once (its first
// occurrence), newest last message first.
QList<Conversation> fusionner(const QList<Conversation> &first, const QList<Conversation> &second);

// With `onlyMine`, the conversations assigned to `uid`; otherwise the list.
QList<Conversation> restreindre(const QList<Conversation> &list, bool onlyMine, const QString &uid);

// A task that is already done.
QCoro::Task<void> fini();

} // namespace kovra::chat_detail
