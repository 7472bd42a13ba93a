#include "platform/backend/embedded/auth/auth_sqlite.h"

#include "platform/backend/auth.h"
#include "platform/backend/embedded/embedded_support.h"

#include <atomic>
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
    {
        auto mode = connection->prepare("PRAGMA journal_mode=WAL");
        if (mode.next())
            connection->wal_ = mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        if (mode.failed())
            return authError(code::Internal, QStringLiteral("Erreur de la base d'authentification : %1")
                                                 .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    if (auto s = connection->exec("PRAGMA foreign_keys=ON"); !s)
        return s.error();
    return connection;
}

Connection::Connection(sqlite3 *db) : db_(db), statements_(std::make_unique<embedded::StatementCache>(db)) {}

Connection::~Connection()
{
    statements_.reset();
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

std::optional<Connection::CommitMark> Connection::commitMark() const
{
    if (!wal_)
        return std::nullopt;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return std::nullopt;
    // The first region of the index, mapped by the connection's first read;
    // asked without extending it, so a file never read maps nothing here.
    void volatile *region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || !region)
        return std::nullopt;
    // The index opens with two copies of its 48-byte head. A commit writes
    // the second copy, then the first: both equal means no commit is half
    // published, and any commit since an earlier mark changed them (the
    // log's last frame and change counter, or its salt when it started over).
    const auto *head = static_cast<const volatile quint32 *>(region);
    CommitMark first, second;
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = head[i];
    std::atomic_thread_fence(std::memory_order_acquire);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = head[second.size() + i];
    if (first != second || first[3] == 0) // byte 12: the head is initialised
        return std::nullopt;
    return first;
}

Statement::Statement(Connection &connection, const char *sql)
    : connection_(connection), stmt_(connection.statements_->acquire(sql)), failed_(stmt_ == nullptr)
{
}

Statement::~Statement()
{
    connection_.statements_->release(stmt_);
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
