#include "db/connection.h"

#include "platform/sqlite/column_value.h"

#include "platform/files/private_files.h"

#include <QStringEncoder>
#include <sqlite3.h>

namespace kovra::db {

struct Statement::CacheEntry
{
    sqlite3_stmt *stmt = nullptr;
    bool inUse = false;
};

Statement::Statement(Connection *conn, sqlite3_stmt *stmt, CacheEntry *entry)
    : conn_(conn), stmt_(stmt), entry_(entry)
{
}

Statement::Statement(Statement &&other) noexcept
    : conn_(other.conn_), stmt_(std::exchange(other.stmt_, nullptr)), entry_(std::exchange(other.entry_, nullptr))
{
}

Statement::~Statement()
{
    if (!stmt_)
        return;
    if (entry_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        entry_->inUse = false;
    } else {
        sqlite3_finalize(stmt_);
    }
}

void Statement::fail(int rc) const
{
    conn_->fail(rc, QString::fromUtf8(sqlite3_sql(stmt_)));
}

Statement &Statement::bind(int index, std::nullptr_t)
{
    if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    // Bound in UTF-8, the file's encoding: a UTF-16 value is converted again
    // each time a statement compares it with a stored text. Encoded once,
    // into memory SQLite takes over (no copy of its own).
    QStringEncoder encoder(QStringEncoder::Utf8);
    auto *bytes = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(encoder.requiredSpace(value.size())) + 1));
    if (!bytes)
        fail(SQLITE_NOMEM);
    const char *end = encoder.appendToBuffer(bytes, value);
    // SQLite frees the bytes, even when the binding fails.
    const int rc = sqlite3_bind_text64(stmt_, index, bytes, sqlite3_uint64(end - bytes), sqlite3_free, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bind(int index, const char *value)
{
    if (!value)
        return bind(index, nullptr);
    if (int rc = sqlite3_bind_text(stmt_, index, value, -1, SQLITE_TRANSIENT); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bind(int index, int value)
{
    return bind(index, qint64(value));
}

Statement &Statement::bind(int index, bool value)
{
    return bind(index, qint64(value ? 1 : 0));
}

Statement &Statement::bind(int index, double value)
{
    if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &blob)
{
    if (int rc = sqlite3_bind_blob(stmt_, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bind(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return bind(index, nullptr);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return bind(index, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return bind(index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return bind(index, qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(index, value.toDouble());
    case QMetaType::QByteArray:
        return bind(index, value.toByteArray());
    default:
        return bind(index, value.toString());
    }
}

Statement &Statement::bindList(const QVariantList &args)
{
    for (int i = 0; i < args.size(); ++i)
        bind(i + 1, args.at(i));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

int Statement::run()
{
    while (step()) {
    }
    const int changed = sqlite3_changes(conn_->handle());
    // Ready to run again with new bindings (batches reuse the statement).
    sqlite3_reset(stmt_);
    return changed;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QByteArray Statement::columnName(int column) const
{
    return QByteArray(sqlite3_column_name(stmt_, column));
}

int Statement::columnIndex(QByteArrayView name) const
{
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        if (name == QByteArrayView(sqlite3_column_name(stmt_, i)))
            return i;
    }
    return -1;
}

int Statement::columnType(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

QString Statement::text(int column) const
{
    return sqlite::columnText(stmt_, column);
}

QVariant Statement::value(int column) const
{
    return sqlite::columnValue(stmt_, column);
}

const char *Statement::sql() const
{
    return sqlite3_sql(stmt_);
}

// ---------------------------------------------------------------------------

Connection::Connection(sqlite3 *db, QString path) : db_(db), path_(std::move(path)) {}

std::unique_ptr<Connection> Connection::open(const QString &path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseException(DatabaseError{sqliteCodeName(rc),
                                              QStringLiteral("ouverture de %1 impossible : %2").arg(path, message), rc,
                                              {}});
    }
    sqlite3_extended_result_codes(db, 1);
    // Its -wal and -shm files are created later with the file's own mode.
    platform::makePrivateDatabase(path);
    return std::unique_ptr<Connection>(new Connection(db, path));
}

Connection::~Connection()
{
    clearCache();
    sqlite3_close_v2(db_);
}

void Connection::clearCache()
{
    for (auto *entry : std::as_const(cache_)) {
        sqlite3_finalize(entry->stmt);
        delete entry;
    }
    cache_.clear();
}

void Connection::fail(int rc, const QString &context) const
{
    QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    if (!context.isEmpty())
        message += QStringLiteral(" — ") + context.simplified().left(200);
    throw DatabaseException(DatabaseError{sqliteCodeName(rc), message, rc, {}});
}

Statement Connection::prepare(const QByteArray &sql)
{
    auto it = cache_.constFind(sql);
    if (it != cache_.constEnd() && !(*it)->inUse) {
        (*it)->inUse = true;
        return Statement(this, (*it)->stmt, *it);
    }
    sqlite3_stmt *stmt = nullptr;
    const bool cache = it == cache_.constEnd();
    const int rc = sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), cache ? SQLITE_PREPARE_PERSISTENT : 0,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QString::fromUtf8(sql));
    if (!stmt)
        throw DatabaseException(QStringLiteral("error"), QStringLiteral("instruction vide : ") + QString::fromUtf8(sql));
    if (!cache)
        return Statement(this, stmt, nullptr);
    auto *entry = new Statement::CacheEntry{stmt, true};
    // The key must own its bytes: the caller's array may be raw data.
    cache_.insert(QByteArray(sql.constData(), sql.size()), entry);
    return Statement(this, stmt, entry);
}

void Connection::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseException(DatabaseError{sqliteCodeName(rc),
                                              message + QStringLiteral(" — ") + QString::fromUtf8(sql).left(200),
                                              rc,
                                              {}});
    }
}

int Connection::changes() const
{
    return sqlite3_changes(db_);
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

int Connection::traceThunk(unsigned type, void *ctx, void *p, void *x)
{
    auto *self = static_cast<Connection *>(ctx);
    if (type == SQLITE_TRACE_STMT && self->trace_) {
        const char *text = static_cast<const char *>(x);
        // Statements run from inside a trigger arrive as "-- ..." comments;
        // the statement's own text is more useful.
        if (text && text[0] == '-' && text[1] == '-')
            text = sqlite3_sql(static_cast<sqlite3_stmt *>(p));
        self->trace_(text ? text : "");
    }
    return 0;
}

void Connection::setTrace(std::function<void(const char *)> trace)
{
    trace_ = std::move(trace);
    sqlite3_trace_v2(db_, trace_ ? SQLITE_TRACE_STMT : 0, trace_ ? &Connection::traceThunk : nullptr, this);
}

// ---------------------------------------------------------------------------

// Transactions begin and end through cached statements: parsing BEGIN and
// COMMIT again for every write costs more than the write of a small row.
Transaction::Transaction(Connection &conn) : conn_(conn)
{
    if (!conn_.inTransaction()) {
        conn_.execute("BEGIN IMMEDIATE");
    } else {
        savepoint_ = "kovra_sp" + QByteArray::number(++conn_.savepointDepth_);
        conn_.prepare("SAVEPOINT " + savepoint_).run();
    }
}

Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        if (savepoint_.isEmpty()) {
            if (conn_.inTransaction())
                conn_.exec("ROLLBACK");
        } else {
            conn_.exec("ROLLBACK TO " + savepoint_);
            conn_.exec("RELEASE " + savepoint_);
            --conn_.savepointDepth_;
        }
    } catch (...) {
        // A failed rollback leaves SQLite to undo the transaction itself
        // (it has already done so when the failure aborted it).
    }
}

void Transaction::commit()
{
    if (savepoint_.isEmpty()) {
        conn_.execute("COMMIT");
    } else {
        conn_.prepare("RELEASE " + savepoint_).run();
        --conn_.savepointDepth_;
    }
    done_ = true;
}

} // namespace kovra::db
