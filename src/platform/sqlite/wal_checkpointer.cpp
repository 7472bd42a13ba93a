#include "platform/sqlite/wal_checkpointer.h"

#include <sqlite3.h>

#include <chrono>

namespace kovra::sqlite {

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(sqlite3 *db)
{
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return nullptr;
    sqlite3 *own = nullptr;
    if (sqlite3_open_v2(file, &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(own);
        return nullptr;
    }
    // At this level a checkpoint still flushes the log before it copies and
    // the file after; nothing more is needed of the helper's connection.
    if (sqlite3_exec(own, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(own);
        return nullptr;
    }
    return std::unique_ptr<WalCheckpointer>(new WalCheckpointer(db, own));
}

WalCheckpointer::WalCheckpointer(sqlite3 *owner, sqlite3 *own) : owner_(owner), own_(own)
{
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("kovra-wal-copy"));
    thread_->start();
    sqlite3_wal_hook(owner_, &WalCheckpointer::afterCommit, this);
}

WalCheckpointer::~WalCheckpointer()
{
    sqlite3_wal_autocheckpoint(owner_, kStartFrames); // replaces the hook
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_->wait();
    sqlite3_close_v2(own_);
}

int WalCheckpointer::afterCommit(void *self, sqlite3 *db, const char *schema, int frames)
{
    auto *me = static_cast<WalCheckpointer *>(self);
    me->commits_.fetch_add(1, std::memory_order_relaxed);
    me->logFrames_.store(frames);
    if (frames >= kStartFrames && frames < kInlineFrames && me->idle_.load()) {
        // The thread copied everything before this commit and sleeps: ask it
        // for a round once the writer is quiet.
        me->idle_.store(false);
        {
            std::lock_guard lock(me->mutex_);
            me->quietWanted_ = true;
        }
        me->wake_.notify_one();
    }
    if (frames < me->signalledAt_)
        me->signalledAt_ = 0; // the log started again from its beginning
    if (frames < kStartFrames)
        return SQLITE_OK;
    if (frames >= kInlineFrames) {
        std::unique_lock copying(me->checkpointing_, std::try_to_lock);
        if (!copying && frames >= 2 * kInlineFrames)
            copying.lock();
        if (copying) {
            sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            return SQLITE_OK;
        }
    }
    if (frames - me->signalledAt_ < kStepFrames)
        return SQLITE_OK;
    me->signalledAt_ = frames;
    {
        std::lock_guard lock(me->mutex_);
        me->wanted_ = true;
    }
    me->wake_.notify_one();
    return SQLITE_OK;
}

void WalCheckpointer::run()
{
    std::unique_lock lock(mutex_);
    bool leftOver = false;
    for (;;) {
        if (leftOver) {
            // Pages remain after the last round: copy them once no commit has
            // come for kQuietMs, unless a signal asks for a round sooner.
            const quint64 seen = commits_.load(std::memory_order_relaxed);
            const bool woken = wake_.wait_for(lock, std::chrono::milliseconds(kQuietMs),
                                              [this] { return wanted_ || stop_; });
            if (!woken && commits_.load(std::memory_order_relaxed) != seen)
                continue; // still writing: wait for quiet again
        } else {
            idle_.store(true);
            // A commit made between the last round and idle_ did not ask.
            const int frames = logFrames_.load();
            if (!stuck_ && frames >= kStartFrames && frames > copiedBefore_) {
                idle_.store(false);
                leftOver = true;
                continue;
            }
            wake_.wait(lock, [this] { return wanted_ || stop_ || quietWanted_; });
            idle_.store(false);
            if (quietWanted_ && !wanted_ && !stop_) {
                quietWanted_ = false;
                leftOver = true;
                continue;
            }
            quietWanted_ = false;
        }
        if (stop_)
            return;
        wanted_ = false;
        lock.unlock();
        leftOver = copyRound();
        lock.lock();
    }
}

bool WalCheckpointer::copyRound()
{
    int logged = 0, copied = 0;
    {
        // Never waits for the writer; what it has not copied, the next round does.
        std::lock_guard copying(checkpointing_);
        if (sqlite3_wal_checkpoint_v2(own_, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) != SQLITE_OK) {
            stuck_ = true;
            return false;
        }
    }
    // A round that copied nothing new (a reader holds an old snapshot) does
    // not call for another: the next signal will.
    const bool progressed = copied != copiedBefore_;
    copiedBefore_ = copied;
    stuck_ = copied < logged && !progressed;
    return copied < logged && progressed;
}

} // namespace kovra::sqlite
