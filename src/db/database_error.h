#pragma once
// Failures of the local store. Every failure carries a short code and a
// message; its text form is "[base_locale/<code>] <message>".
//
// Codes: the SQLite result family in lower case for database errors
// ("constraint", "busy", "corrupt", "cantopen", "error"...), and for the
// checks of the access layer itself:
//   "validation"   an insert or update refused before any SQL (fields named)
//   "null-value"   a NULL read from a NOT NULL column
//   "type"         a stored value whose type does not suit its column
//   "missing-column" a NOT NULL column absent from a result
//   "closed"       the store was closed
//   "no-folder"    the store's folder could not be found
#include <QString>
#include <QStringList>
#include <exception>

namespace kovra::db {

struct DatabaseError
{
    QString code;
    QString message;
    int sqliteCode = 0;  // extended result code, 0 when the error is not SQLite's
    QStringList fields;  // for "validation": the fields at fault

    QString toString() const;
};

class DatabaseException : public std::exception
{
public:
    explicit DatabaseException(DatabaseError error);
    DatabaseException(const QString &code, const QString &message);
    const DatabaseError &error() const { return error_; }
    const QString &code() const { return error_.code; }
    QString toString() const { return error_.toString(); }
    const char *what() const noexcept override { return what_.constData(); }

private:
    DatabaseError error_;
    QByteArray what_;
};

// The code family of an SQLite result code ("constraint" for
// SQLITE_CONSTRAINT_CHECK...).
QString sqliteCodeName(int resultCode);

// Text of any exception caught as std::exception_ptr, for logs and callers.
QString errorText(const std::exception_ptr &error);

} // namespace kovra::db
