#pragma once
// Fills the newest messages of the conversations an agent is most likely to
// open (unread ones, then the most recent) shortly after start, and
// refreshes a conversation that is not open when the live conversation
// listener reports a newer last message for it.
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace kovra {

namespace db {
class AppDatabase;
}

struct PrefetcherTimings
{
    int betweenConversationsMs = 250;
};

class MessagePrefetcher
{
public:
    using Timings = PrefetcherTimings;

    MessagePrefetcher(db::AppDatabase &db, QString tenantId, Timings timings = {});
    ~MessagePrefetcher();

    QCoro::Task<void> warmTop();
    QCoro::Task<void> refreshIfStale(QString conversationId, qint64 lastMessageTimeMs);
    // A warm-up under way stops before its next conversation; later
    // refreshes do nothing.
    void dispose();

    bool disposed() const;
    bool warming() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace kovra
