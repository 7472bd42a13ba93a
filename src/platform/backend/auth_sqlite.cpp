#include "platform/backend/auth_sqlite.h"

#include "platform/backend/auth.h"

#include <sqlite3.h>

namespace kovra::backend::authsql {

Result<std::unique_ptr<Connection>> Connection::open(const QString &path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return authError(code::Internal,
                         QStringLiteral("Impossible d'ouvrir la base d'authentification %1 : %2").arg(path, message));
    }
    std::unique_ptr<Connection> connection(new Connection(db));
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    // A file that is not a database only shows itself on the first read.
    if (auto s = connection->exec("PRAGMA journal_mode=WAL"); !s)
        return s.error();
    if (auto s = connection->exec("PRAGMA foreign_keys=ON"); !s)
        return s.error();
    return connection;
}

Connection::~Connection()
{
    for (auto &[sql, cached] : statements_)
        sqlite3_finalize(cached.stmt);
    sqlite3_close_v2(db_);
}

Status Connection::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
        sqlite3_free(message);
        return authError(code::Internal, QStringLiteral("Erreur de la base d'authentification : %1").arg(text));
    }
    return Ok{};
}

Status Connection::run(const char *sql)
{
    Statement st(*this, sql);
    st.next();
    if (st.failed())
        return authError(code::Internal,
                         QStringLiteral("Erreur de la base d'authentification : %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    return Ok{};
}

Statement Connection::prepare(const char *sql)
{
    return Statement(*this, sql);
}

BackendError Connection::error(const QString &what) const
{
    return authError(code::Internal, QStringLiteral("%1 : %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db_))));
}

int Connection::changes() const
{
    return sqlite3_changes(db_);
}

Statement::Statement(Connection &connection, const char *sql)
    : connection_(connection)
{
    auto it = connection.statements_.find(std::string_view(sql));
    if (it == connection.statements_.end()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(connection.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            failed_ = true;
            return;
        }
        it = connection.statements_.emplace(std::string(sql), Connection::Cached{stmt, false}).first;
    }
    if (it->second.inUse) {
        // Already stepping further up the stack: a statement of its own.
        if (sqlite3_prepare_v2(connection.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            failed_ = true;
        }
        return;
    }
    it->second.inUse = true;
    borrowed_ = &it->second;
    stmt_ = it->second.stmt;
}

Statement::~Statement()
{
    if (borrowed_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        borrowed_->inUse = false;
    } else {
        sqlite3_finalize(stmt_);
    }
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    if (!failed_ && sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        failed_ = true;
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    if (!failed_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        failed_ = true;
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &value)
{
    if (!failed_ &&
        sqlite3_bind_blob(stmt_, index, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        failed_ = true;
    return *this;
}

bool Statement::next()
{
    if (failed_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failed_ = true;
    return false;
}

Status Statement::run()
{
    next();
    if (failed_)
        return error(QStringLiteral("Écriture impossible dans la base d'authentification"));
    return Ok{};
}

BackendError Statement::error(const QString &what) const
{
    return connection_.error(what);
}

QString Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column)) : QString();
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QByteArray Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    return data ? QByteArray(data, sqlite3_column_bytes(stmt_, column)) : QByteArray();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Connection &connection)
    : connection_(connection)
    , begun_(connection.run("BEGIN IMMEDIATE"))
{
    open_ = begun_.ok();
}

Transaction::~Transaction()
{
    if (open_)
        connection_.run("ROLLBACK");
}

Status Transaction::commit()
{
    if (!open_)
        return begun_;
    auto s = connection_.run("COMMIT");
    if (s)
        open_ = false;
    return s;
}

} // namespace kovra::backend::authsql
