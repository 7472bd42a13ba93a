#include "db/database.h"

#include "platform/sqlite/file_health.h"
#include "platform/sqlite/wal_checkpointer.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <deque>
#include <sqlite3.h>
#include <vector>

namespace kovra::db {

namespace detail {

QObject *homeObject()
{
    auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return app;
    thread_local std::unique_ptr<QObject> home;
    if (!home)
        home = std::make_unique<QObject>();
    return home.get();
}

DatabaseError toError(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const DatabaseException &ex) {
        return ex.error();
    } catch (const std::exception &ex) {
        return DatabaseError{QStringLiteral("error"), QString::fromUtf8(ex.what()), 0, {}};
    } catch (...) {
        return DatabaseError{QStringLiteral("error"), QStringLiteral("erreur inconnue"), 0, {}};
    }
}

void reportUnhandled(const DatabaseError &error)
{
    log::failure(QStringLiteral("SYNC"), QStringLiteral("requête surveillée en échec"), error.toString());
}

} // namespace detail

namespace {

int synchronousLevel(Connection &c)
{
    auto s = c.prepare("PRAGMA synchronous");
    return s.step() ? int(s.int64(0)) : 2;
}

void setSynchronousLevel(Connection &c, int level)
{
    c.exec(QByteArray("PRAGMA synchronous=") + QByteArray::number(level));
}

} // namespace

// Owns the connection and the queue of work. The queue is its own (not the
// Qt event loop's), so work reaches the worker whatever the state of the
// application object, at shutdown included; only results travel through
// the callers' event loops.
class DbWorker
{
public:
    DbWorker(std::function<QString()> resolvePath, MigrationStrategy migration)
        : resolvePath_(std::move(resolvePath)), migration_(std::move(migration))
    {
    }

    // Any thread: queues the task behind the work already waiting.
    void push(std::function<void()> task)
    {
        {
            std::lock_guard lock(queueMutex_);
            queue_.push_back(std::move(task));
        }
        queued_.release();
    }

    // The worker thread's body: runs the tasks one at a time until close().
    // It sleeps on a count of queued tasks rather than on a condition
    // variable: a mutex taken back after a condition wait is marked as
    // contended, and its next release costs a system call for nobody, once
    // per task.
    void loop()
    {
        while (!stopped_) {
            queued_.acquire();
            std::function<void()> task;
            {
                std::lock_guard lock(queueMutex_);
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    void setDamageNotice(std::function<void(const QString &)> notice, QPointer<QObject> home)
    {
        std::lock_guard lock(observerMutex_);
        notice_ = std::move(notice);
        noticeHome_ = std::move(home);
    }

    void setObserver(std::function<void(const QString &)> observer)
    {
        std::lock_guard lock(observerMutex_);
        observer_ = std::move(observer);
    }

    void runJob(detail::Job &job)
    {
        std::exception_ptr error;
        bool changed = false;
        try {
            Connection &c = connection();
            if (job.mode != detail::JobMode::RelaxedTransaction && relaxed_) {
                // Every other job commits at the connection's own level.
                setSynchronousLevel(c, ordinarySync_);
                relaxed_ = false;
            }
            switch (job.mode) {
            case detail::JobMode::Read:
                job.body(c);
                break;
            case detail::JobMode::Write:
                changed = true;
                job.body(c);
                break;
            case detail::JobMode::Transaction: {
                Transaction t(c);
                job.body(c);
                t.commit();
                changed = true;
                break;
            }
            case detail::JobMode::RelaxedTransaction: {
                // In WAL mode the next ordinary commit syncs these frames too.
                // Nothing else changes the level: read once per connection.
                // The relaxed level stays while relaxed jobs follow one
                // another (the drain's steps), instead of being set and set
                // back (a statement parsed each time) around every one.
                if (ordinarySync_ < 0)
                    ordinarySync_ = synchronousLevel(c);
                if (!relaxed_) {
                    c.exec("PRAGMA synchronous=NORMAL");
                    relaxed_ = true;
                }
                Transaction t(c);
                job.body(c);
                t.commit();
                changed = true;
                break;
            }
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (changed && !job.tables.isEmpty())
            invalidate(job.tables);
        if (job.done)
            job.done(error);
    }

    void addWatch(const std::shared_ptr<detail::WatchBase> &watch)
    {
        if (!watch->active.load())
            return;
        Connection *c = nullptr;
        try {
            c = &connection();
        } catch (...) {
            watch->fail(detail::toError(std::current_exception()));
            return;
        }
        // Cancelled watches leave the list here and at every write.
        std::erase_if(watches_, [](const auto &w) { return !w->active.load(); });
        watches_.push_back(watch);
        watch->run(*c);
    }

    void close()
    {
        for (auto &w : watches_)
            w->active.store(false);
        watches_.clear();
        checkpointer_.reset(); // hands the checkpoints back before the connection goes
        const bool wasOpen = conn_ != nullptr;
        conn_.reset();
        if (wasOpen)
            sqlite::stampClosed(path_);
        closed_ = true;
        stopped_ = true; // the loop ends after this task
    }

private:
    Connection &connection()
    {
        if (closed_)
            throw DatabaseException(QStringLiteral("closed"), QStringLiteral("la base locale est fermée"));
        if (conn_)
            return *conn_;
        if (openError_)
            std::rethrow_exception(openError_);
        try {
            open();
        } catch (...) {
            checkpointer_.reset();
            conn_.reset();
            openError_ = std::current_exception();
            throw;
        }
        return *conn_;
    }

    void open()
    {
        const QString path = resolvePath_ ? resolvePath_() : QString();
        if (path.isEmpty())
            throw DatabaseException(QStringLiteral("no-folder"),
                                    QStringLiteral("dossier de la base locale introuvable"));
        std::optional<Recovery> recovery = setAsideIfDamaged(path);
        path_ = path;
        conn_ = Connection::open(path);
        ordinarySync_ = -1;
        relaxed_ = false;
        // The migration itself may meet a lock held by another connection
        // to the same file (a background ingest): let it wait like any
        // statement would.
        sqlite3_busy_timeout(conn_->handle(), 5000);
        {
            std::lock_guard lock(observerMutex_);
            if (observer_) {
                auto observer = observer_;
                conn_->setTrace([observer](const char *sql) { observer(QString::fromUtf8(sql)); });
            }
        }
        Connection &c = *conn_;
        int version = 0;
        {
            auto s = c.prepare("PRAGMA user_version");
            if (s.step())
                version = int(s.int64(0));
        }
        const int target = migration_.schemaVersion;
        if (version == 0) {
            Transaction t(c);
            if (migration_.onCreate)
                migration_.onCreate(c);
            t.commit();
        } else if (version < target) {
            Transaction t(c);
            if (migration_.onUpgrade)
                migration_.onUpgrade(c, version, target);
            t.commit();
        }
        // Before the before-open handler, which may tidy what was carried.
        if (recovery)
            carryOver(c, *recovery);
        if (migration_.beforeOpen)
            migration_.beforeOpen(c);
        if (version != target)
            c.exec(QByteArray("PRAGMA user_version = ") + QByteArray::number(target));
        startCheckpointer(c);
    }

    struct Recovery
    {
        QString aside;
        std::vector<std::pair<QString, sqlite::SalvagedTable>> tables;
    };

    // A damaged file goes aside before anything opens it for writing; what
    // only it held is read back from there.
    std::optional<Recovery> setAsideIfDamaged(const QString &path)
    {
        const sqlite::FileHealth health = sqlite::checkFile(path);
        if (!health.damaged())
            return std::nullopt;
        log::failure(QStringLiteral("BASE"), QStringLiteral("base locale endommagée : %1").arg(path), health.detail);
        const std::optional<QString> aside = sqlite::setAside(path, QDateTime::currentDateTime());
        if (!aside)
            throw DatabaseException(QStringLiteral("corrupt"),
                                    QStringLiteral("la base locale %1 est endommagée et ne peut pas être mise de côté")
                                        .arg(QDir::toNativeSeparators(path)));
        Recovery recovery;
        recovery.aside = *aside;
        for (const QString &table : std::as_const(migration_.keptOnDamage))
            recovery.tables.emplace_back(table, sqlite::salvageTable(*aside, table));
        return recovery;
    }

    // Rows carried into the new file and rows that could not be, per table
    // (lost -1: not known).
    struct Carried
    {
        int kept = 0;
        int lost = 0;
    };

    static Carried carryTable(Connection &c, const QString &table, const sqlite::SalvagedTable &salvaged)
    {
        Carried out;
        out.lost = salvaged.lost;
        QStringList now;
        {
            auto info = c.prepare("PRAGMA table_info(\"" + table.toUtf8() + "\")");
            while (info.step())
                now.append(info.text(1));
        }
        QList<int> picked;
        QStringList names;
        for (int i = 0; i < salvaged.columns.size(); ++i) {
            if (now.contains(salvaged.columns.at(i))) {
                picked.append(i);
                names.append(QLatin1Char('"') + salvaged.columns.at(i) + QLatin1Char('"'));
            }
        }
        const QByteArray sql = "INSERT OR IGNORE INTO \"" + table.toUtf8() + "\"(" + names.join(u',').toUtf8()
                               + ") VALUES(" + QByteArray("?,").repeated(names.size()).chopped(1) + ")";
        for (const QVariantList &row : salvaged.rows) {
            bool carried = false;
            if (!names.isEmpty()) {
                QVariantList values;
                for (int i : std::as_const(picked))
                    values.append(row.at(i));
                try {
                    auto insert = c.prepare(sql);
                    insert.bindList(values);
                    insert.step();
                    carried = c.changes() > 0;
                } catch (const DatabaseException &) {
                }
            }
            if (carried)
                ++out.kept;
            else if (out.lost >= 0)
                ++out.lost;
        }
        return out;
    }

    void carryOver(Connection &c, const Recovery &recovery)
    {
        std::vector<Carried> carried;
        {
            Transaction t(c);
            for (const auto &[table, salvaged] : recovery.tables)
                carried.push_back(carryTable(c, table, salvaged));
            t.commit();
        }
        // The first table counts the pieces of work; the others hold their parts.
        const Carried pieces = carried.empty() ? Carried{} : carried.front();
        bool partsLost = false;
        for (size_t i = 1; i < carried.size(); ++i)
            partsLost = partsLost || carried[i].lost != 0;
        const int kept = pieces.kept;
        const int lost = pieces.lost;
        const bool lostUnknown = lost < 0;
        const QString aside = QDir::toNativeSeparators(recovery.aside);
        const QString what = migration_.keptRowsName;
        log::line(QStringLiteral("BASE"), QStringLiteral("base locale recréée ; l'ancienne est conservée sous %1 ; "
                                                         "%2 ligne(s) reprise(s), %3 perdue(s)")
                                              .arg(recovery.aside)
                                              .arg(kept)
                                              .arg(lostUnknown ? QStringLiteral("nombre inconnu de") : QString::number(lost)));
        QString text = QStringLiteral("La base locale était endommagée : elle est conservée sous « %1 » et une "
                                      "nouvelle base a été créée ; les conversations seront rechargées depuis le serveur.")
                           .arg(aside);
        if (lostUnknown)
            text += QStringLiteral(" Des %1 n'ont pas pu être lues : vérifiez vos dernières saisies.").arg(what);
        else if (lost > 0)
            text += QStringLiteral(" %1 %2 n'ont pas pu être récupérées : vérifiez vos dernières saisies.").arg(lost).arg(what);
        else if (kept > 0 && !partsLost)
            text += QStringLiteral(" Les %1 %2 ont toutes été récupérées.").arg(kept).arg(what);
        if (partsLost)
            text += QStringLiteral(" Une partie du détail des %1 récupérées n'a pas pu être lue : vérifiez vos "
                                   "dernières saisies.")
                        .arg(what);
        std::function<void(const QString &)> notice;
        QPointer<QObject> home;
        {
            std::lock_guard lock(observerMutex_);
            notice = notice_;
            home = noticeHome_;
        }
        if (notice && home)
            QMetaObject::invokeMethod(home.data(), [notice, text] { notice(text); }, Qt::QueuedConnection);
    }

    // The copy of the write-ahead log into the file (and its two flushes to
    // disk) leaves the worker: a write waits neither for it nor for its disk.
    void startCheckpointer(Connection &c)
    {
        auto s = c.prepare("PRAGMA journal_mode");
        if (s.step() && s.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            checkpointer_ = sqlite::WalCheckpointer::start(c.handle());
    }

    void invalidate(const QStringList &tables)
    {
        std::vector<std::shared_ptr<detail::WatchBase>> keep;
        keep.reserve(watches_.size());
        for (auto &w : watches_) {
            if (!w->active.load())
                continue;
            keep.push_back(w);
            if (w->scheduled)
                continue;
            bool hit = false;
            for (const auto &t : tables) {
                if (w->tables.contains(t)) {
                    hit = true;
                    break;
                }
            }
            if (!hit)
                continue;
            w->scheduled = true;
            // Queued behind the work already waiting, so a burst of writes
            // gives one re-run.
            push([this, w] {
                w->scheduled = false;
                if (!w->active.load() || closed_)
                    return;
                try {
                    w->run(connection());
                } catch (...) {
                    w->fail(detail::toError(std::current_exception()));
                }
            });
        }
        watches_ = std::move(keep);
    }

    std::function<QString()> resolvePath_;
    MigrationStrategy migration_;
    QString path_; // of the connection once opened
    std::unique_ptr<Connection> conn_;
    std::unique_ptr<sqlite::WalCheckpointer> checkpointer_; // goes before the connection
    int ordinarySync_ = -1; // the connection's own synchronous level, once read
    bool relaxed_ = false;  // the connection is at the relaxed level (NORMAL)
    std::exception_ptr openError_;
    bool closed_ = false;
    std::vector<std::shared_ptr<detail::WatchBase>> watches_;
    std::mutex observerMutex_;
    std::function<void(const QString &)> observer_;
    std::function<void(const QString &)> notice_;
    QPointer<QObject> noticeHome_;
    std::mutex queueMutex_;
    QSemaphore queued_; // one per task in queue_
    std::deque<std::function<void()>> queue_;
    bool stopped_ = false; // worker only
};

namespace {

class WorkerThread : public QThread
{
public:
    explicit WorkerThread(DbWorker *worker) : worker_(worker) {}

protected:
    void run() override { worker_->loop(); }

private:
    DbWorker *worker_;
};

} // namespace

Database::Database(QString path, MigrationStrategy migration, QObject *parent)
    : Database([path] { return path; }, std::move(migration), parent)
{
}

Database::Database(std::function<QString()> resolvePath, MigrationStrategy migration, QObject *parent)
    : QObject(parent)
{
    worker_ = new DbWorker(std::move(resolvePath), std::move(migration));
    thread_ = std::make_unique<WorkerThread>(worker_);
    thread_->setObjectName(QStringLiteral("kovra-base-locale"));
}

Database::~Database()
{
    bool started = false;
    {
        std::lock_guard lock(startMutex_);
        started = threadStarted_;
    }
    if (started) {
        if (!closed_.exchange(true))
            worker_->push([w = worker_] { w->close(); });
        thread_->wait();
    }
    delete worker_;
}

void Database::post(std::function<void()> fn)
{
    {
        std::lock_guard lock(startMutex_);
        if (!threadStarted_) {
            threadStarted_ = true;
            thread_->start();
        }
    }
    worker_->push(std::move(fn));
}

void Database::submit(detail::Job job)
{
    if (closed_.load()) {
        if (job.done)
            job.done(std::make_exception_ptr(
                DatabaseException(QStringLiteral("closed"), QStringLiteral("la base locale est fermée"))));
        return;
    }
    post([w = worker_, job = std::move(job)]() mutable { w->runJob(job); });
}

void Database::registerWatch(std::shared_ptr<detail::WatchBase> watch)
{
    if (closed_.load()) {
        watch->fail(DatabaseError{QStringLiteral("closed"), QStringLiteral("la base locale est fermée"), 0, {}});
        return;
    }
    post([w = worker_, watch] { w->addWatch(watch); });
}

void Database::setStatementObserver(std::function<void(const QString &)> observer)
{
    worker_->setObserver(std::move(observer));
}

void Database::setDamageNotice(std::function<void(const QString &)> notice)
{
    worker_->setDamageNotice(std::move(notice), detail::homeObject());
}

QCoro::Task<void> Database::customStatement(QString sql, QVariantList args)
{
    return write({}, [sql, args](Connection &c) {
        auto s = c.prepare(sql);
        s.bindList(args);
        s.run();
    });
}

QCoro::Task<int> Database::customUpdate(QString sql, QVariantList args, QStringList updates)
{
    return write(std::move(updates), [sql, args](Connection &c) {
        auto s = c.prepare(sql);
        s.bindList(args);
        return s.run();
    });
}

namespace {

QList<QVariantMap> selectMaps(Connection &c, const QString &sql, const QVariantList &args)
{
    auto s = c.prepare(sql);
    s.bindList(args);
    QList<QVariantMap> rows;
    QStringList names;
    for (int i = 0; i < s.columnCount(); ++i)
        names << QString::fromUtf8(s.columnName(i));
    while (s.step()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), s.value(i));
        rows << row;
    }
    return rows;
}

} // namespace

QCoro::Task<QList<QVariantMap>> Database::customSelect(QString sql, QVariantList args)
{
    return read([sql, args](Connection &c) { return selectMaps(c, sql, args); });
}

Subscription Database::watchCustomSelect(QString sql, QVariantList args, QStringList readsFrom,
                                         std::function<void(QList<QVariantMap>)> onRows, ErrorHandler onError)
{
    return watch<QList<QVariantMap>>(
        std::move(readsFrom), [sql, args](Connection &c) { return selectMaps(c, sql, args); }, std::move(onRows),
        std::move(onError));
}

QCoro::Task<void> Database::close()
{
    auto state = std::make_shared<detail::CallState<void>>();
    state->value.emplace();
    bool started = false;
    {
        std::lock_guard lock(startMutex_);
        started = threadStarted_;
    }
    if (closed_.exchange(true) || !started) {
        // Already closed, or never opened: no file to release, no thread to stop.
        state->finished = true;
        return detail::awaitState<void>(std::move(state));
    }
    auto done = detail::finisher<void>(state);
    worker_->push([w = worker_, done] {
        w->close();
        done({});
    });
    return detail::awaitState<void>(std::move(state));
}

} // namespace kovra::db
