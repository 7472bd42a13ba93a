#include "db/database_error.h"

#include <sqlite3.h>

namespace kovra::db {

QString DatabaseError::toString() const
{
    return QStringLiteral("[base_locale/%1] %2").arg(code, message);
}

DatabaseException::DatabaseException(DatabaseError error)
    : error_(std::move(error)), what_(error_.toString().toUtf8())
{
}

DatabaseException::DatabaseException(const QString &code, const QString &message)
    : DatabaseException(DatabaseError{code, message, 0, {}})
{
}

QString sqliteCodeName(int resultCode)
{
    switch (resultCode & 0xff) {
    case SQLITE_ERROR: return QStringLiteral("error");
    case SQLITE_INTERNAL: return QStringLiteral("internal");
    case SQLITE_PERM: return QStringLiteral("perm");
    case SQLITE_ABORT: return QStringLiteral("abort");
    case SQLITE_BUSY: return QStringLiteral("busy");
    case SQLITE_LOCKED: return QStringLiteral("locked");
    case SQLITE_NOMEM: return QStringLiteral("nomem");
    case SQLITE_READONLY: return QStringLiteral("readonly");
    case SQLITE_INTERRUPT: return QStringLiteral("interrupt");
    case SQLITE_IOERR: return QStringLiteral("ioerr");
    case SQLITE_CORRUPT: return QStringLiteral("corrupt");
    case SQLITE_NOTFOUND: return QStringLiteral("notfound");
    case SQLITE_FULL: return QStringLiteral("full");
    case SQLITE_CANTOPEN: return QStringLiteral("cantopen");
    case SQLITE_PROTOCOL: return QStringLiteral("protocol");
    case SQLITE_SCHEMA: return QStringLiteral("schema");
    case SQLITE_TOOBIG: return QStringLiteral("toobig");
    case SQLITE_CONSTRAINT: return QStringLiteral("constraint");
    case SQLITE_MISMATCH: return QStringLiteral("mismatch");
    case SQLITE_MISUSE: return QStringLiteral("misuse");
    case SQLITE_RANGE: return QStringLiteral("range");
    case SQLITE_NOTADB: return QStringLiteral("notadb");
    default: return QStringLiteral("sqlite-%1").arg(resultCode);
    }
}

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

} // namespace kovra::db
