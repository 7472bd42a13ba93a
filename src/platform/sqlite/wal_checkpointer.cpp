#include "platform/sqlite/wal_checkpointer.h"

#include <algorithm>
#include <chrono>
#include <sqlite3.h>

namespace kovra::sqlite {

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(sqlite3 *db)
{
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return nullptr;
    // The owner's file layer, so that both connections see the same files.
    sqlite3_vfs *vfs = nullptr;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs);
    sqlite3 *own = nullptr;
    if (sqlite3_open_v2(file, &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, vfs ? vfs->zName : nullptr) !=
        SQLITE_OK) {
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
    me->commits_.fetch_add(1, std::memory_order_acq_rel);
    if (frames < me->logFrames_.exchange(frames)) {
        // The log started again from its beginning.
        me->signalledAt_ = 0;
        me->roundCopied_.store(0);
    }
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
    if (frames < kStartFrames)
        return SQLITE_OK;
    // The thread's copy is far along: what it left (the pages of the commits
    // made during its round) is copied now, once, so that the log starts
    // again. A round of the log before it started again copied more than
    // this one holds.
    const int copied = me->roundCopied_.load();
    const bool fewLeft = copied >= kInlineFrames - kStepFrames && copied <= frames;
    if (frames >= kInlineFrames || fewLeft) {
        std::unique_lock copying(me->checkpointing_, std::try_to_lock);
        if (!copying && frames >= 2 * kInlineFrames)
            copying.lock();
        if (copying) {
            me->roundCopied_.store(0);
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

void WalCheckpointer::whenDurable(quint64 mark, std::function<void(bool)> done)
{
    {
        std::lock_guard lock(mutex_);
        if (durableCommits() < mark && !stop_) {
            waiters_.push_back(Waiter{mark, std::move(done)});
            flushWanted_ = true;
            wake_.notify_one();
            return;
        }
    }
    done(durableCommits() >= mark);
}

bool WalCheckpointer::flushLog()
{
    sqlite3_file *log = nullptr;
    sqlite3_file_control(own_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    if (!log || !log->pMethods) {
        // The helper's connection opens the log at its first read.
        sqlite3_exec(own_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
        sqlite3_file_control(own_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    }
    // Flushing the file flushes what every connection wrote into it.
    return log && log->pMethods && log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK;
}

bool WalCheckpointer::copyRound()
{
    int inLog = 0, copied = 0;
    {
        // Never waits for the writer; what it has not copied, the next round does.
        std::lock_guard copying(checkpointing_);
        if (sqlite3_wal_checkpoint_v2(own_, "main", SQLITE_CHECKPOINT_PASSIVE, &inLog, &copied) != SQLITE_OK) {
            stuck_ = true;
            leftOver_ = false;
            return false;
        }
    }
    // A round that copied nothing new does not call for another: the next
    // signal will.
    const bool progressed = copied != copiedBefore_;
    copiedBefore_ = copied;
    roundCopied_.store(copied);
    stuck_ = copied < inLog && !progressed;
    leftOver_ = copied < inLog && progressed;
    return copied == inLog;
}

void WalCheckpointer::advanceDurable(quint64 upTo)
{
    std::vector<Waiter> ready;
    {
        std::lock_guard lock(mutex_);
        if (upTo > durable_.load(std::memory_order_relaxed))
            durable_.store(upTo, std::memory_order_release);
        const auto waiting = std::stable_partition(waiters_.begin(), waiters_.end(),
                                                   [upTo](const Waiter &w) { return w.mark > upTo; });
        std::move(waiting, waiters_.end(), std::back_inserter(ready));
        waiters_.erase(waiting, waiters_.end());
    }
    for (Waiter &w : ready)
        w.done(true);
}

void WalCheckpointer::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (leftOver_) {
            // Pages remain after the last round: copy them once no commit has
            // come for kQuietMs, unless someone asks for a round or a flush sooner.
            const quint64 seen = commits();
            const bool woken = wake_.wait_for(lock, std::chrono::milliseconds(kQuietMs),
                                              [this] { return wanted_ || flushWanted_ || stop_; });
            if (!woken) {
                if (commits() != seen)
                    continue; // still writing: wait for quiet again
                wanted_ = true;
            }
        } else {
            idle_.store(true);
            // A commit made between the last round and idle_ did not ask.
            const int frames = logFrames_.load();
            if (!stuck_ && frames >= kStartFrames && frames > copiedBefore_) {
                idle_.store(false);
                leftOver_ = true;
                continue;
            }
            wake_.wait(lock, [this] { return wanted_ || flushWanted_ || quietWanted_ || stop_; });
            idle_.store(false);
            if (std::exchange(quietWanted_, false) && !wanted_ && !flushWanted_ && !stop_) {
                leftOver_ = true;
                continue;
            }
        }
        if (stop_)
            break;
        const bool round = std::exchange(wanted_, false);
        const bool flush = std::exchange(flushWanted_, false);
        lock.unlock();
        // Every commit counted here is wholly in the log already.
        const quint64 upTo = commits();
        bool onDisk = false;
        if (round) {
            // A round that copied the whole log flushed the file after it.
            onDisk = copyRound();
            // Commits made during the round are left for a quiet round too.
            leftOver_ = leftOver_ || commits() != upTo;
        }
        if (flush && !onDisk)
            onDisk = flushLog();
        if (onDisk) {
            advanceDurable(upTo);
        } else if (flush) {
            // The disk refused the flush: the waiters learn it rather than
            // wait for ever; they may ask again.
            lock.lock();
            std::vector<Waiter> failed = std::exchange(waiters_, {});
            lock.unlock();
            for (Waiter &w : failed)
                w.done(durableCommits() >= w.mark);
        }
        lock.lock();
    }
    std::vector<Waiter> left = std::exchange(waiters_, {});
    lock.unlock();
    for (Waiter &w : left)
        w.done(durableCommits() >= w.mark);
}

} // namespace kovra::sqlite
