#include "db/table_schema.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <sqlite3.h>

namespace kovra::db {

int TableInfo::indexOf(QByteArrayView column) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (column == QByteArrayView(columns[i].name))
            return int(i);
    }
    return -1;
}

namespace {

const char *sqlType(SqlKind kind)
{
    switch (kind) {
    case SqlKind::Text: return "TEXT";
    case SqlKind::Integer: return "INTEGER";
    case SqlKind::Real: return "REAL";
    case SqlKind::Boolean: return "INTEGER";
    }
    return "TEXT";
}

QByteArray quoted(const char *name)
{
    return QByteArray("\"") + name + '"';
}

} // namespace

QByteArray columnDefinition(const ColumnInfo &column)
{
    QByteArray out = quoted(column.name) + ' ' + sqlType(column.kind) + (column.nullable ? " NULL" : " NOT NULL");
    if (column.defaultSql)
        out += QByteArray(" DEFAULT ") + column.defaultSql;
    if (column.kind == SqlKind::Boolean)
        out += " CHECK (" + quoted(column.name) + " IN (0, 1))";
    return out;
}

QByteArray createTableSql(const TableInfo &table)
{
    QByteArray out = QByteArray("CREATE TABLE IF NOT EXISTS ") + table.name + " (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += columnDefinition(table.columns[i]);
    }
    if (!table.primaryKey.empty()) {
        out += ", PRIMARY KEY (";
        for (size_t i = 0; i < table.primaryKey.size(); ++i) {
            if (i > 0)
                out += ", ";
            out += quoted(table.primaryKey[i]);
        }
        out += ')';
    }
    return out + ");";
}

namespace {

struct SqlKey
{
    const TableInfo *table;
    quint64 mask;
    int kind; // 0 insert, 1 insert or replace, 2 update, 3 upsert
    QByteArray where;
    bool operator==(const SqlKey &) const = default;
};

size_t qHash(const SqlKey &k, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(k.table), k.mask, k.kind, k.where);
}

// Per worker thread: the texts are built once per shape of companion.
QHash<SqlKey, QByteArray> &sqlCache()
{
    thread_local QHash<SqlKey, QByteArray> cache;
    return cache;
}

} // namespace

const QByteArray &insertSql(const TableInfo &table, quint64 mask, bool orReplace)
{
    SqlKey key{&table, mask, orReplace ? 1 : 0, {}};
    auto &cache = sqlCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QByteArray cols;
    QByteArray marks;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (!(mask & (quint64(1) << i)))
            continue;
        if (!cols.isEmpty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += quoted(table.columns[i].name);
        marks += '?';
    }
    QByteArray sql = QByteArray(orReplace ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + table.name;
    if (cols.isEmpty())
        sql += " DEFAULT VALUES";
    else
        sql += " (" + cols + ") VALUES (" + marks + ')';
    return *cache.insert(key, sql);
}

const QByteArray &upsertSql(const TableInfo &table, quint64 mask)
{
    SqlKey key{&table, mask, 3, {}};
    auto &cache = sqlCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QByteArray sql = insertSql(table, mask, false);
    QByteArray keyColumns;
    for (const char *k : table.primaryKey)
        keyColumns += (keyColumns.isEmpty() ? "" : ", ") + quoted(k);
    QByteArray sets;
    for (const ColumnInfo &col : table.columns) {
        const bool inKey = std::any_of(table.primaryKey.begin(), table.primaryKey.end(),
                                       [&](const char *k) { return qstrcmp(k, col.name) == 0; });
        if (inKey)
            continue;
        sets += (sets.isEmpty() ? "" : ", ") + quoted(col.name) + " = excluded." + quoted(col.name);
    }
    sql += " ON CONFLICT (" + keyColumns + ") DO UPDATE SET " + sets + " RETURNING rowid";
    return *cache.insert(key, sql);
}

const QByteArray &updateSql(const TableInfo &table, quint64 mask, const std::vector<const char *> &where)
{
    QByteArray whereText;
    for (size_t i = 0; i < where.size(); ++i) {
        if (i > 0)
            whereText += " AND ";
        whereText += quoted(where[i]) + " = ?";
    }
    SqlKey key{&table, mask, 2, whereText};
    auto &cache = sqlCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QByteArray sets;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (!(mask & (quint64(1) << i)))
            continue;
        if (!sets.isEmpty())
            sets += ", ";
        sets += quoted(table.columns[i].name) + " = ?";
    }
    QByteArray sql = QByteArray("UPDATE ") + table.name + " SET " + sets + " WHERE " + whereText;
    return *cache.insert(key, sql);
}

QStringList validateMask(const TableInfo &table, quint64 mask, bool inserting)
{
    QStringList problems;
    if (!inserting)
        return problems;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnInfo &col = table.columns[i];
        if (col.required() && !(mask & (quint64(1) << i)))
            problems << QString::fromLatin1(col.field) + QStringLiteral(" : valeur requise");
    }
    return problems;
}

void throwIfInvalid(const TableInfo &table, const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    QStringList fields;
    for (const QString &p : problems) {
        const QString field = p.section(QLatin1Char(' '), 0, 0);
        if (!fields.contains(field))
            fields << field;
    }
    throw DatabaseException(DatabaseError{QStringLiteral("validation"),
                                          QStringLiteral("insertion refusée dans %1 : %2")
                                              .arg(QString::fromLatin1(table.name), problems.join(QStringLiteral(", "))),
                                          0, fields});
}

std::vector<int> resolveColumns(const Statement &s, const TableInfo &table, QByteArrayView prefix)
{
    const int n = s.columnCount();
    // SELECT * and RETURNING * of a table created from its TableInfo give
    // its columns in its own order: no name to build or look for.
    if (prefix.isEmpty() && size_t(n) == table.columns.size()) {
        std::vector<int> positions(table.columns.size());
        bool inOrder = true;
        for (int i = 0; i < n && inOrder; ++i) {
            positions[size_t(i)] = i;
            inOrder = QByteArrayView(sqlite3_column_name(s.handle(), i)) == QByteArrayView(table.columns[size_t(i)].name);
        }
        if (inOrder)
            return positions;
    }
    std::vector<QByteArray> names;
    names.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        names.push_back(s.columnName(i));
    std::vector<int> positions(table.columns.size(), -1);
    for (size_t c = 0; c < table.columns.size(); ++c) {
        QByteArray wanted = prefix.isEmpty() ? QByteArray(table.columns[c].name)
                                             : prefix.toByteArray() + '.' + table.columns[c].name;
        for (int i = 0; i < n; ++i) {
            if (names[size_t(i)] == wanted) {
                positions[c] = i;
                break;
            }
        }
    }
    return positions;
}

namespace detail {

void columnFailure(const TableInfo &table, const ColumnInfo &column, const QString &code, const QString &what)
{
    throw DatabaseException(DatabaseError{
        code,
        QStringLiteral("%1.%2 : %3").arg(QString::fromLatin1(table.name), QString::fromLatin1(column.name), what),
        0,
        {QString::fromLatin1(column.field)}});
}

namespace {

[[noreturn]] void nullFailure(const TableInfo &table, const ColumnInfo &column)
{
    columnFailure(table, column, QStringLiteral("null-value"), QStringLiteral("NULL dans une colonne NOT NULL"));
}

[[noreturn]] void typeFailure(const TableInfo &table, const ColumnInfo &column, int type)
{
    static const char *names[] = {"?", "INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
    columnFailure(table, column, QStringLiteral("type"),
                  QStringLiteral("valeur %1 inattendue").arg(QString::fromLatin1(names[type >= 1 && type <= 5 ? type : 0])));
}

} // namespace

QString readText(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column)
{
    switch (s.columnType(index)) {
    case SQLITE_TEXT:
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return s.text(index);
    case SQLITE_NULL:
        nullFailure(table, column);
    default:
        typeFailure(table, column, s.columnType(index));
    }
}

qint64 readInteger(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column)
{
    switch (s.columnType(index)) {
    case SQLITE_INTEGER:
        return s.int64(index);
    case SQLITE_FLOAT: {
        // INTEGER affinity keeps a REAL only when it is not whole.
        const double d = s.real(index);
        if (d == double(qint64(d)))
            return qint64(d);
        typeFailure(table, column, SQLITE_FLOAT);
    }
    case SQLITE_NULL:
        nullFailure(table, column);
    default:
        typeFailure(table, column, s.columnType(index));
    }
}

double readReal(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column)
{
    switch (s.columnType(index)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return s.real(index);
    case SQLITE_NULL:
        nullFailure(table, column);
    default:
        typeFailure(table, column, s.columnType(index));
    }
}

bool readBoolean(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column)
{
    const int type = s.columnType(index);
    if (type == SQLITE_NULL)
        nullFailure(table, column);
    if (type != SQLITE_INTEGER)
        typeFailure(table, column, type);
    const qint64 v = s.int64(index);
    if (v != 0 && v != 1)
        columnFailure(table, column, QStringLiteral("type"), QStringLiteral("booléen hors de 0 et 1 : %1").arg(v));
    return v == 1;
}

QVariant toVariant(const QString &v)
{
    return QVariant(v);
}
QVariant toVariant(qint64 v)
{
    return QVariant(v);
}
QVariant toVariant(double v)
{
    return QVariant(v);
}
QVariant toVariant(bool v)
{
    return QVariant(v);
}

QString toText(const QString &v)
{
    return v;
}
QString toText(qint64 v)
{
    return QString::number(v);
}
QString toText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
QString toText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace detail

} // namespace kovra::db
