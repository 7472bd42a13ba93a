#pragma once
// A helper thread that takes over the checkpoints of one SQLite connection
// (the local store's, the embedded backend's files).
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

struct sqlite3;

namespace kovra::sqlite {

// Copies the write-ahead log of a database file into the file itself on a
// thread of its own, instead of in the middle of a commit of the connection
// that writes (the copy and its two flushes to disk are most of what a
// checkpoint costs). What a commit promises does not change: the log is
// written as before, and a checkpoint still flushes it before copying.
// The log only starts again from its beginning once everything in it was
// copied when a write begins, which a thread chasing a busy writer seldom
// sees: at kInlineFrames the writer finishes the copy itself (the few pages
// the thread has not done yet), and waits for the thread rather than let the
// log grow past twice that. Once the writer goes quiet (kQuietMs without a
// commit) the thread copies what the last round left, so that the file alone
// holds everything and the next write starts the log afresh.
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

private:
    WalCheckpointer(sqlite3 *owner, sqlite3 *own);
    static int afterCommit(void *self, sqlite3 *db, const char *schema, int frames);
    void run();
    // One passive checkpoint; true when pages were left uncopied and this
    // round copied some (another round, once the writer is quiet, may finish).
    bool copyRound();

    sqlite3 *owner_;
    sqlite3 *own_;              // used by the thread only
    std::mutex checkpointing_;  // held by whichever side copies
    std::mutex mutex_;
    std::condition_variable wake_;
    int signalledAt_ = 0; // the writer's side only
    std::atomic<quint64> commits_{0};
    std::atomic<int> logFrames_{0};   // the log's size after the last commit
    std::atomic<bool> idle_{false};   // the thread sleeps with nothing left to copy
    bool quietWanted_ = false;        // under mutex_: pages came while the thread was idle
    int copiedBefore_ = -1; // the thread's side only: pages copied by its last round
    bool stuck_ = false;    // the thread's side only: its last round could copy nothing more
    bool wanted_ = false;
    bool stop_ = false;
    std::unique_ptr<QThread> thread_;
};

} // namespace kovra::sqlite
