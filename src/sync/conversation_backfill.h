#pragma once
// Copies every conversation of the workspace into the local store, page by
// page from the newest, with a cursor in the preferences so that an
// interrupted pass resumes at the next start; after a complete pass from the
// top, removes the local conversations the server no longer has. Also
// fetches one page of older conversations when the inbox scrolls past what
// is stored.
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {

namespace db {
class AppDatabase;
}

// Waits of a pass (tests shorten them).
struct BackfillTimings
{
    int cacheRetryMs = 5000;  // after a page answered from the cache
    int betweenPagesMs = 400; // between two full pages
};

class ConversationBackfill
{
public:
    static constexpr int kPage = 300;
    using Timings = BackfillTimings;

    ConversationBackfill(db::AppDatabase &db, QString tenantId, Timings timings = {},
                         std::function<qint64()> now = {});
    ~ConversationBackfill();

    // True when the pass is complete (or was complete less than 24 h ago);
    // false when it stopped early (already running, offline, failed).
    QCoro::Task<bool> runFull();
    // Up to `limit` conversations older than `before`, only those visible to
    // the first 30 of `visibleTo` when given; answers the number fetched.
    // Failures reach the caller.
    QCoro::Task<int> fetchOlder(QDateTime before, int limit, std::optional<QStringList> visibleTo);

    bool running() const;

    // Preference keys of a workspace.
    static QString cursorKey(const QString &tenantId);
    static QString doneKey(const QString &tenantId);
    static QString atKey(const QString &tenantId);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace kovra
