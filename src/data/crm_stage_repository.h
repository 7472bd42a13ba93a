#pragma once
// Tells the server that conversations reached a won sales stage, so that
// their contacts are updated in the CRM, and learns how many were. Never
// raises: a failed push is logged and counts as nothing done.
#include "data/callable_client.h"

#include <QCoroTask>
#include <QStringList>

namespace kovra {

class CrmStageRepository
{
public:
    static inline const QString kFunction = QStringLiteral("syncContactStage");

    // Calls through the application's backend.
    CrmStageRepository() = default;
    explicit CrmStageRepository(CallableClient client) : client_(std::move(client)) {}

    // The number of contacts the server updated ("synced"); 0 for an empty
    // list (no call), an answer without a number, or any failure.
    QCoro::Task<int> syncWonAll(QStringList conversationIds) const;
    // Whether the server updated the contact of this conversation.
    QCoro::Task<bool> syncWon(QString conversationId) const;

private:
    CallableClient client_;
};

} // namespace kovra
