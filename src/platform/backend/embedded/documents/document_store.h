#pragma once
// Documents kept in one SQLite database: the server's authoritative store
// and, on the device, the cache's copy of what the server sent.
//
// Synchronous and single-threaded: the owner calls it from one thread.
// Queries are served by indexes the store creates itself the first time a
// query shape needs them (like composite indexes of a hosted database, but
// automatic), and keeps up to date on every later write. Every multi-row
// change runs inside a SAVEPOINT, so callers may wrap several calls in one
// transaction of their own on connection().
#include "platform/backend/model/query_spec.h"
#include "platform/backend/model/write_op.h"

#include <QHash>
#include <functional>
#include <memory>

struct sqlite3;

namespace kovra::backend {

struct DocumentChange
{
    ResourcePath path;
    std::optional<Document> before; // nullopt: did not exist
    std::optional<Document> after;  // nullopt: deleted
};

// Where a document already stands in a list of changes being built: a look
// along the list for the few documents of a usual batch (cheaper than
// hashing their paths), a hash of the paths beyond.
class ChangeSlots
{
public:
    explicit ChangeSlots(qsizetype expected) : hashed_(expected > kLinear) {}
    // The index of the path's change in `changes`, -1 when it has none yet.
    qsizetype find(const QList<DocumentChange> &changes, const ResourcePath &path) const
    {
        if (hashed_)
            return slots_.value(path.toString(), -1);
        for (qsizetype i = 0; i < changes.size(); ++i) {
            if (changes[i].path == path)
                return i;
        }
        return -1;
    }
    // Call when the path's change is appended at `at`.
    void added(const ResourcePath &path, qsizetype at)
    {
        if (hashed_)
            slots_.insert(path.toString(), at);
    }

private:
    static constexpr qsizetype kLinear = 16;
    bool hashed_;
    QHash<QString, qsizetype> slots_;
};

class DocumentStore
{
public:
    ~DocumentStore();

    // The settings of a store in its own file (benchmarks give their raw
    // baselines the same).
    static constexpr const char *kFileSettings = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                                 " PRAGMA cache_size=-65536; PRAGMA mmap_size=268435456;"
                                                 " PRAGMA temp_store=MEMORY;";
    // Opens (creating when needed) a store in its own file with kFileSettings, busy timeout 5000 ms.
    static Result<std::unique_ptr<DocumentStore>> open(const QString &file);
    // Uses tables named <prefix>... in a connection owned by the caller.
    static Result<std::unique_ptr<DocumentStore>> attach(sqlite3 *db, const QString &tablePrefix);

    sqlite3 *connection() const;

    Result<std::optional<Document>> get(const ResourcePath &path);
    Result<QList<Document>> getMany(const QList<ResourcePath> &paths); // missing ones left out
    Result<QList<Document>> query(const QuerySpec &q);                 // validates first
    Result<qint64> count(const QuerySpec &q);                          // honours the limit

    // Applies the writes atomically in order (each sees the previous ones);
    // all or nothing. "failed-precondition", "not-found", "invalid-argument"
    // as applyWrite says; "data-loss" if a stored document is corrupt.
    Result<QList<DocumentChange>> commit(const QList<WriteOp> &writes, const ApplyContext &ctx);

    // Stores whole documents as given and removes the listed ones, atomically.
    Result<QList<DocumentChange>> put(const QList<Document> &upserts, const QList<ResourcePath> &deletes);

    // As put, for a caller that has just read, in its current transaction on
    // connection(), the stored version of each document it changes: `before`
    // must be that version (it decides which index entries go) and is not
    // read again; `after` is stored (nullopt: removed). Several changes of one
    // document count as one: its first `before`, its last `after`.
    Result<QList<DocumentChange>> replace(QList<DocumentChange> changes);
    // As replace, inside a transaction the caller rolls back whenever this
    // fails: no savepoint of its own (every page it changes would otherwise
    // be copied aside first), so a failure may leave part of it written.
    Result<QList<DocumentChange>> replaceInTransaction(QList<DocumentChange> changes);

    // Called synchronously after each successful commit or put, with its changes.
    int addObserver(std::function<void(const QList<DocumentChange> &)> observer);
    void removeObserver(int token);

private:
    struct Impl;
    explicit DocumentStore(std::unique_ptr<Impl> impl);
    Result<QList<DocumentChange>> replaceChanges(QList<DocumentChange> changes, bool ownSavepoint);
    std::unique_ptr<Impl> d_;
};

} // namespace kovra::backend
