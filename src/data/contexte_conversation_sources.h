#pragma once
// The live sources behind the context tiles of a conversation: the names of
// the workspace's won sales stages, the seller of the client's sales and the
// number of the client's open tickets. Each follows its query through a
// resilient stream and delivers on every change; none raises.
#include "data/resilient_stream.h"
#include "utils/subscription.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kovra {

// The ticket states that count as open.
const QStringList &statutsTicketOuverts();

// tenants/<t>/stages: the names of the stages whose "isWon" is true.
Subscription watchEtapesGagnantes(const QString &tenantId, std::function<void(QSet<QString>)> onValue,
                                  StreamErrorCallback onError = {});
// tenants/<t>/operations of the conversation, 10 newest: the trimmed
// "userName" of the first sale or invoice that has one (demonstration
// advances never count); none when no operation qualifies.
Subscription watchVendeur(const QString &tenantId, const QString &conversationId,
                          std::function<void(std::optional<QString>)> onValue, StreamErrorCallback onError = {});
// tenants/<t>/tickets of the conversation (at most 300): how many are open.
Subscription watchTicketsOuverts(const QString &tenantId, const QString &conversationId,
                                 std::function<void(int)> onValue, StreamErrorCallback onError = {});

} // namespace kovra
