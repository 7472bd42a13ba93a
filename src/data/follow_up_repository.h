#pragma once
// The automatic follow-up plan of a conversation: four reminders due 1, 3, 7
// and 14 days after the plan starts. The plan lives in fields of the
// conversation document; each change is first echoed into the local
// conversation row (lists and counters follow at once), then merged into the
// document. The due follow-ups are read back from the local store.
#include "db/database.h"
#include "models/conversation.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <array>
#include <functional>

namespace kovra {

class FollowUpRepository
{
public:
    // Days after the start of the plan, by stage. A day is 24 hours added to
    // the instant, not a calendar day.
    static constexpr std::array<int, 4> kOffsetsDays{1, 3, 7, 14};
    static constexpr int kLastStage = 3;
    static constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

    // `nowMs`: the clock in milliseconds since 1970 (the system's when empty).
    explicit FollowUpRepository(QString tenantId, std::function<qint64()> nowMs = {});

    const QString &tenantId() const { return tenantId_; }

    // Each operation completes with the document write and fails with it;
    // the local echo is never undone and its own failure is ignored.

    // Stage 0, due one day from now; any hold on the plan is lifted.
    QCoro::Task<void> start(QString conversationId) const;
    QCoro::Task<void> stop(QString conversationId) const;
    // Due 24 hours from now, at the same stage.
    QCoro::Task<void> snooze(QString conversationId) const;
    // The next reminder, counted from the plan's start (from now when the
    // record has none); after the last one the plan stops.
    QCoro::Task<void> markDone(Conversation conversation) const;

    // Conversations whose follow-up is due by the end of today (23:59:59
    // local time, fixed when called), earliest due first; their count.
    Subscription watchDue(std::function<void(QList<Conversation>)> onValue, db::ErrorHandler onError = {}) const;
    Subscription watchDueCount(std::function<void(int)> onValue, db::ErrorHandler onError = {}) const;

    // Today's local date at 23:59:59, in milliseconds since 1970.
    qint64 endOfTodayMs() const;

private:
    qint64 now() const;

    QString tenantId_;
    std::function<qint64()> nowMs_;
};

} // namespace kovra
