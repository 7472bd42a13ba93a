#pragma once
// A helper thread that takes over the checkpoints of one SQLite connection
// (the local store's, the embedded backend's files), and tells how far the
// connection's commits have reached the disk.
#include <QThread>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

namespace kovra::sqlite {

// Copies the write-ahead log of a database file into the file itself on a
// thread of its own, instead of in the middle of a commit of the connection
// that writes (the copy and its two flushes to disk are most of what a
// checkpoint costs). What a commit promises does not change: the log is
// written as before, and a checkpoint still flushes it before copying.
// The log only starts again from its beginning once everything in it was
// copied when a write begins, which a thread chasing a busy writer seldom
// sees: the writer finishes the copy itself (the pages the thread has not
// done yet) once a round of the thread reached kInlineFrames - kStepFrames
// pages, so that little is left to it, or at kInlineFrames at the latest,
// and waits for the thread rather than let the log grow past twice that.
// Once the writer goes quiet (kQuietMs without a commit) the thread copies
// what the last round left, so that the file alone holds everything and the
// next write starts the log afresh.
//
// Durability: at synchronous=NORMAL a commit is in the log, not yet on the
// disk, when it returns; a power cut may take it back. The helper counts the
// owner's commits and knows how many of them are on the disk: those before
// a round that copied the whole log, or before a flush of the log asked for
// with whenDurable(). A caller that must not forget a commit (its outbox row,
// say) until it would survive a power cut takes commits() once its commit
// returned and waits for durableCommits() to pass it: one flush to disk for
// all the commits made meanwhile, instead of one per commit.
class WalCheckpointer
{
public:
    static constexpr int kStartFrames = 1000; // SQLite's own default threshold
    static constexpr int kStepFrames = 1000; // a round at most every this many pages: no more flushes than SQLite alone
    static constexpr int kInlineFrames = 4000;
    static constexpr int kQuietMs = 100;

    // Takes over the checkpoints of `db`, a connection in WAL mode on a file;
    // nothing (the connection checkpoints itself) for a database in memory or
    // when the helper's own connection cannot be opened.
    static std::unique_ptr<WalCheckpointer> start(sqlite3 *db);
    // Stops the thread and gives the checkpoints back to the connection;
    // call it on the connection's thread, before the connection closes.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Any thread. The owner's commits so far, and how many of them are on
    // the disk.
    quint64 commits() const { return commits_.load(std::memory_order_acquire); }
    quint64 durableCommits() const { return durable_.load(std::memory_order_acquire); }
    // Any thread: `done(true)` once the first `mark` commits are on the disk
    // (at once when they already are; else on the helper's thread, which
    // flushes the log without waiting for its next round), `done(false)` when
    // the helper stops first.
    void whenDurable(quint64 mark, std::function<void(bool)> done);

private:
    WalCheckpointer(sqlite3 *owner, sqlite3 *own);
    static int afterCommit(void *self, sqlite3 *db, const char *schema, int frames);
    void run();
    bool flushLog(); // helper's thread
    // One passive checkpoint (helper's thread); true when it copied the whole
    // log. Sets leftOver_ when pages remain that a round once the writer is
    // quiet may copy.
    bool copyRound();
    void advanceDurable(quint64 upTo);

    struct Waiter
    {
        quint64 mark;
        std::function<void(bool)> done;
    };

    sqlite3 *owner_;
    sqlite3 *own_;              // used by the thread only
    std::mutex checkpointing_;  // held by whichever side copies
    std::mutex mutex_;
    std::condition_variable wake_;
    int signalledAt_ = 0; // the writer's side only
    bool wanted_ = false;
    bool flushWanted_ = false;
    bool stop_ = false;
    std::vector<Waiter> waiters_; // under mutex_
    std::atomic<quint64> commits_{0};
    std::atomic<quint64> durable_{0};
    std::atomic<int> logFrames_{0}; // the log's size after the owner's last commit
    std::atomic<int> roundCopied_{0}; // pages of the log copied by the thread's last round
    std::atomic<bool> idle_{false}; // the thread sleeps with nothing left to copy
    bool quietWanted_ = false;      // under mutex_: pages came while the thread was idle
    // The helper's thread only.
    bool leftOver_ = false;  // the last round left pages behind
    bool stuck_ = false;     // the last round could copy nothing more (a reader holds an old snapshot)
    int copiedBefore_ = -1;  // pages copied by the last round
    std::unique_ptr<QThread> thread_;
};

} // namespace kovra::sqlite
