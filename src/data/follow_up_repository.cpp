#include "data/follow_up_repository.h"

#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "sync/conversation_mapper.h"
#include "sync/sync_coordinator.h"

#include <QDateTime>
#include <algorithm>

namespace kovra {

using backend::Map;
using backend::Timestamp;
using backend::Value;

namespace {

backend::DocumentRef conversationDocument(const QString &tenantId, const QString &conversationId)
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return db->doc(QStringLiteral("tenants/") + tenantId + QStringLiteral("/conversations/") + conversationId);
}

// The local row follows at once so that lists and counters move before the
// server answers; a device without a usable store still writes the document.
QCoro::Task<void> echoLocal(QString tenantId, QString conversationId, db::ConversationsCompanion changes)
{
    try {
        QCoro::Task<int> applied =
            SyncCoordinator::instance().db().conversationDao().applyLocal(tenantId, conversationId, std::move(changes));
        co_await std::move(applied);
    } catch (...) {
    }
}

QCoro::Task<void> applyChange(QString tenantId, QString conversationId, db::ConversationsCompanion echo, Map fields)
{
    QCoro::Task<void> echoed = echoLocal(tenantId, conversationId, std::move(echo));
    co_await std::move(echoed);
    const backend::DocumentRef document = conversationDocument(tenantId, conversationId);
    QCoro::Task<void> written = document.set(std::move(fields), true);
    co_await std::move(written);
}

Value at(qint64 ms)
{
    return Value(Timestamp::fromMillis(ms));
}

} // namespace

FollowUpRepository::FollowUpRepository(QString tenantId, std::function<qint64()> nowMs)
    : tenantId_(std::move(tenantId)), nowMs_(std::move(nowMs))
{
}

qint64 FollowUpRepository::now() const
{
    return nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<void> FollowUpRepository::start(QString conversationId) const
{
    const qint64 t = now();
    const qint64 due = t + kOffsetsDays[0] * kDayMs;
    db::ConversationsCompanion echo;
    echo.followUpActive = true;
    echo.followUpDueAt = std::optional<qint64>(due);
    echo.followUpStage = qint64(0);
    echo.followUpStartedAt = std::optional<qint64>(t);
    echo.followUpBlocked = false;
    Map fields;
    fields[QStringLiteral("followUpActive")] = Value(true);
    fields[QStringLiteral("followUpStartedAt")] = at(t);
    fields[QStringLiteral("followUpStage")] = Value(0);
    fields[QStringLiteral("followUpDueAt")] = at(due);
    fields[QStringLiteral("followUpBlocked")] = Value::deleteField();
    fields[QStringLiteral("followUpBlockedReason")] = Value::deleteField();
    return applyChange(tenantId_, std::move(conversationId), std::move(echo), std::move(fields));
}

QCoro::Task<void> FollowUpRepository::stop(QString conversationId) const
{
    db::ConversationsCompanion echo;
    echo.followUpActive = false;
    echo.followUpDueAt = std::optional<qint64>();
    Map fields;
    fields[QStringLiteral("followUpActive")] = Value(false);
    fields[QStringLiteral("followUpDueAt")] = Value();
    return applyChange(tenantId_, std::move(conversationId), std::move(echo), std::move(fields));
}

QCoro::Task<void> FollowUpRepository::snooze(QString conversationId) const
{
    const qint64 due = now() + kDayMs;
    db::ConversationsCompanion echo;
    echo.followUpDueAt = std::optional<qint64>(due);
    Map fields;
    fields[QStringLiteral("followUpDueAt")] = at(due);
    return applyChange(tenantId_, std::move(conversationId), std::move(echo), std::move(fields));
}

QCoro::Task<void> FollowUpRepository::markDone(Conversation conversation) const
{
    // A stage below 0 can only come from a damaged document: it counts as 0
    // rather than reading outside the offsets.
    const int next = std::max(conversation.followUpStage, 0) + 1;
    if (next > kLastStage)
        return stop(conversation.id);
    const qint64 base =
        conversation.followUpStartedAt ? conversation.followUpStartedAt->toMSecsSinceEpoch() : now();
    const qint64 due = base + kOffsetsDays[size_t(next)] * kDayMs;
    db::ConversationsCompanion echo;
    echo.followUpStage = qint64(next);
    echo.followUpDueAt = std::optional<qint64>(due);
    Map fields;
    fields[QStringLiteral("followUpStage")] = Value(next);
    fields[QStringLiteral("followUpDueAt")] = at(due);
    return applyChange(tenantId_, conversation.id, std::move(echo), std::move(fields));
}

qint64 FollowUpRepository::endOfTodayMs() const
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(now()).date();
    return QDateTime(today, QTime(23, 59, 59)).toMSecsSinceEpoch();
}

Subscription FollowUpRepository::watchDue(std::function<void(QList<Conversation>)> onValue,
                                          db::ErrorHandler onError) const
{
    auto deliver = [onValue = std::move(onValue)](QList<db::ConversationRow> rows) {
        if (onValue)
            onValue(conversationsFromRows(rows));
    };
    return SyncCoordinator::instance().db().conversationDao().watchFollowUpsDue(tenantId_, endOfTodayMs(),
                                                                              std::move(deliver), std::move(onError));
}

Subscription FollowUpRepository::watchDueCount(std::function<void(int)> onValue, db::ErrorHandler onError) const
{
    auto deliver = [onValue = std::move(onValue)](QList<db::ConversationRow> rows) {
        if (onValue)
            onValue(int(rows.size()));
    };
    return SyncCoordinator::instance().db().conversationDao().watchFollowUpsDue(tenantId_, endOfTodayMs(),
                                                                              std::move(deliver), std::move(onError));
}

} // namespace kovra
