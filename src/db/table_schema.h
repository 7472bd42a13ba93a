#pragma once
// How the store's tables are described once and used everywhere: column
// descriptions (SQL name, type, nullability, default), the row records and
// companions built from them (tables.h), the SQL that creates a table, and
// the typed, checked reading and writing of rows.
//
// Conventions of every table: TEXT, INTEGER (64-bit) and REAL columns;
// booleans are INTEGER 0/1 with CHECK ("col" IN (0, 1)), also when nullable;
// defaults are SQL DEFAULT clauses; a column NOT NULL without default is
// required at insert.
#include "db/connection.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <concepts>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace kovra::db {

enum class SqlKind { Text, Integer, Real, Boolean };

// Words of the column lists of tables.h.
inline constexpr bool NotNull = false;
inline constexpr bool Nullable = true;
inline constexpr const char *NoDefault = nullptr;

struct ColumnInfo
{
    const char *field;      // record field, camelCase
    const char *name;       // SQL column
    SqlKind kind;
    bool nullable;
    const char *defaultSql; // SQL literal of the DEFAULT clause, or null

    bool required() const { return !nullable && !defaultSql; }
};

struct TableInfo
{
    const char *name;
    const char *recordName;
    std::span<const ColumnInfo> columns;
    std::vector<const char *> primaryKey;
    bool virtualTable = false; // the full-text table: written by explicit SQL only

    int indexOf(QByteArrayView column) const;
};

template <SqlKind K>
struct SqlBaseType;
template <>
struct SqlBaseType<SqlKind::Text>
{
    using type = QString;
};
template <>
struct SqlBaseType<SqlKind::Integer>
{
    using type = qint64;
};
template <>
struct SqlBaseType<SqlKind::Real>
{
    using type = double;
};
template <>
struct SqlBaseType<SqlKind::Boolean>
{
    using type = bool;
};

// The C++ type of a column: the base type, in std::optional when nullable.
template <SqlKind K, bool N>
using FieldType = std::conditional_t<N, std::optional<typename SqlBaseType<K>::type>, typename SqlBaseType<K>::type>;

// One entry of a companion: absent (the column is not written), or present
// with a value, which for a nullable column may be null (std::nullopt).
template <typename T>
class Field
{
public:
    Field() = default;
    template <typename U>
        requires(!std::same_as<std::remove_cvref_t<U>, Field> && std::constructible_from<T, U &&>)
    Field(U &&value) : present_(true), value_(std::forward<U>(value))
    {
    }
    static Field absent() { return Field(); }

    bool present() const { return present_; }
    const T &value() const { return value_; }
    bool operator==(const Field &) const = default;

private:
    bool present_ = false;
    T value_{};
};

// "col" TYPE NULL|NOT NULL [DEFAULT x] [CHECK ("col" IN (0, 1))]
QByteArray columnDefinition(const ColumnInfo &column);
// CREATE TABLE IF NOT EXISTS <name> (<columns>, PRIMARY KEY (...));
QByteArray createTableSql(const TableInfo &table);

// SQL of an insert of the present columns (bit i of the mask = column i).
const QByteArray &insertSql(const TableInfo &table, quint64 mask, bool orReplace);
// INSERT INTO <table> (<present columns>) VALUES (...) ON CONFLICT (<key>)
// DO UPDATE SET <every other column> = excluded.<column> RETURNING rowid:
// the row with the same key is replaced whole (absent columns take their
// defaults) but keeps its rowid.
const QByteArray &upsertSql(const TableInfo &table, quint64 mask);
// UPDATE <table> SET <present columns> = ? ... WHERE <where> = ? AND ...
const QByteArray &updateSql(const TableInfo &table, quint64 mask, const std::vector<const char *> &where);

// Typed, checked reading of one result column. A NULL in a NOT NULL column,
// a value whose type does not suit the column, or a NOT NULL column absent
// from the result fails with DatabaseException.
namespace detail {
[[noreturn]] void columnFailure(const TableInfo &table, const ColumnInfo &column, const QString &code,
                                const QString &what);
QString readText(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column);
qint64 readInteger(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column);
double readReal(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column);
bool readBoolean(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column);

template <typename T>
T readBase(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column)
{
    if constexpr (std::is_same_v<T, QString>)
        return readText(s, index, table, column);
    else if constexpr (std::is_same_v<T, qint64>)
        return readInteger(s, index, table, column);
    else if constexpr (std::is_same_v<T, double>)
        return readReal(s, index, table, column);
    else
        return readBoolean(s, index, table, column);
}

template <typename T>
struct IsOptional : std::false_type
{
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

template <typename T>
T readColumn(const Statement &s, int index, const TableInfo &table, const ColumnInfo &column)
{
    if constexpr (IsOptional<T>::value) {
        if (index < 0 || s.isNull(index))
            return std::nullopt;
        return readBase<typename T::value_type>(s, index, table, column);
    } else {
        if (index < 0)
            columnFailure(table, column, QStringLiteral("missing-column"), QStringLiteral("colonne absente du résultat"));
        return readBase<T>(s, index, table, column);
    }
}

QVariant toVariant(const QString &v);
QVariant toVariant(qint64 v);
QVariant toVariant(double v);
QVariant toVariant(bool v);
template <typename T>
QVariant toVariant(const std::optional<T> &v)
{
    return v ? toVariant(*v) : QVariant();
}

QString toText(const QString &v);
QString toText(qint64 v);
QString toText(double v);
QString toText(bool v);
template <typename T>
QString toText(const std::optional<T> &v)
{
    return v ? toText(*v) : QStringLiteral("null");
}

template <typename T>
size_t hashValue(const T &v, size_t seed)
{
    if constexpr (IsOptional<T>::value)
        return v ? qHash(*v, seed) : qHash(-1, seed);
    else
        return qHash(v, seed);
}
} // namespace detail

// Column positions of a table's columns in a result, resolved once per
// statement: "<prefix>.<column>" when a prefix is given (joined queries),
// else "<column>".
std::vector<int> resolveColumns(const Statement &s, const TableInfo &table, QByteArrayView prefix = {});

template <typename Row>
Row readRow(const Statement &s, const std::vector<int> &positions)
{
    Row row;
    const TableInfo &table = Row::table();
    row.visit([&](int i, auto &field) {
        using T = std::remove_cvref_t<decltype(field)>;
        field = detail::readColumn<T>(s, positions[size_t(i)], table, table.columns[size_t(i)]);
    });
    return row;
}

// Reads every remaining row of the statement.
template <typename Row>
QList<Row> readRows(Statement &s, QByteArrayView prefix = {})
{
    QList<Row> rows;
    std::vector<int> positions;
    while (s.step()) {
        if (positions.empty())
            positions = resolveColumns(s, Row::table(), prefix);
        rows.append(readRow<Row>(s, positions));
    }
    return rows;
}

// The first row, or nothing.
template <typename Row>
std::optional<Row> readOne(Statement &s, QByteArrayView prefix = {})
{
    if (!s.step())
        return std::nullopt;
    return readRow<Row>(s, resolveColumns(s, Row::table(), prefix));
}

// Field name -> value, in column order (the records' map form).
using FieldList = QList<QPair<QString, QVariant>>;

template <typename Row>
FieldList rowToJson(const Row &row)
{
    FieldList out;
    const TableInfo &table = Row::table();
    row.visit([&](int i, const auto &field) {
        out.append({QString::fromLatin1(table.columns[size_t(i)].field), detail::toVariant(field)});
    });
    return out;
}

// Column name -> value; null fields left out (they stay NULL or default).
template <typename Row>
FieldList rowToColumns(const Row &row)
{
    FieldList out;
    const TableInfo &table = Row::table();
    row.visit([&](int i, const auto &field) {
        QVariant v = detail::toVariant(field);
        if (v.isValid())
            out.append({QString::fromLatin1(table.columns[size_t(i)].name), v});
    });
    return out;
}

// "Name(field: value, field: value)"
template <typename Row>
QString rowToString(const Row &row)
{
    QString out = QString::fromLatin1(Row::table().recordName) + QLatin1Char('(');
    const TableInfo &table = Row::table();
    row.visit([&](int i, const auto &field) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += QString::fromLatin1(table.columns[size_t(i)].field) + QStringLiteral(": ") + detail::toText(field);
    });
    return out + QLatin1Char(')');
}

template <typename Row>
size_t rowHash(const Row &row, size_t seed)
{
    row.visit([&](int, const auto &field) { seed = detail::hashValue(field, seed) ^ (seed << 1); });
    return seed;
}

template <typename Companion>
quint64 presentMask(const Companion &c)
{
    quint64 mask = 0;
    c.visit([&](int i, const auto &field) {
        if (field.present())
            mask |= quint64(1) << i;
    });
    return mask;
}

// Column name -> value of the present columns.
template <typename Companion>
FieldList companionToColumns(const Companion &c)
{
    FieldList out;
    const TableInfo &table = Companion::table();
    c.visit([&](int i, const auto &field) {
        if (field.present())
            out.append({QString::fromLatin1(table.columns[size_t(i)].name), detail::toVariant(field.value())});
    });
    return out;
}

// Problems of a companion, one per field ("field : requis"). Inserting, the
// required columns must be present; present values already have their
// column's type and nullability by construction.
QStringList validateMask(const TableInfo &table, quint64 mask, bool inserting);
// Throws a "validation" DatabaseException naming the fields at fault.
void throwIfInvalid(const TableInfo &table, const QStringList &problems);

// Binds the present fields in column order from parameter `first`; returns
// the next free parameter.
template <typename Companion>
int bindPresent(Statement &s, const Companion &c, int first = 1)
{
    int p = first;
    c.visit([&](int, const auto &field) {
        if (field.present())
            s.bind(p++, field.value());
    });
    return p;
}

// Inserts companions one after the other, reusing the prepared statement
// while the present columns stay the same. Every companion is checked
// before any SQL runs: one invalid companion writes nothing.
template <typename Companion>
void insertAll(Connection &c, const QList<Companion> &rows, bool orReplace)
{
    const TableInfo &table = Companion::table();
    std::vector<quint64> masks;
    masks.reserve(size_t(rows.size()));
    QStringList problems;
    for (const auto &row : rows) {
        const quint64 mask = presentMask(row);
        problems += validateMask(table, mask, true);
        masks.push_back(mask);
    }
    throwIfInvalid(table, problems);
    std::optional<Statement> stmt;
    quint64 current = ~quint64(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (masks[size_t(i)] != current) {
            stmt.reset();
            current = masks[size_t(i)];
            stmt.emplace(c.prepare(insertSql(table, current, orReplace)));
        }
        bindPresent(*stmt, rows.at(i));
        stmt->run();
    }
}

template <typename Companion>
void insertOne(Connection &c, const Companion &row, bool orReplace)
{
    insertAll<Companion>(c, QList<Companion>{row}, orReplace);
}

} // namespace kovra::db

// Building blocks of the row records and companions of tables.h, generated from one
// column list per table: C(field, "column", Kind, NotNull|Nullable, default).
#define KOVRA_DB_ROW_FIELD(field, column, kind, nullable, dflt) \
    ::kovra::db::FieldType<::kovra::db::SqlKind::kind, ::kovra::db::nullable> field{};
#define KOVRA_DB_COMPANION_FIELD(field, column, kind, nullable, dflt) \
    ::kovra::db::Field<::kovra::db::FieldType<::kovra::db::SqlKind::kind, ::kovra::db::nullable>> field;
#define KOVRA_DB_VISIT_FIELD(field, column, kind, nullable, dflt) f(i_++, field);
#define KOVRA_DB_COLUMN_INFO(field, column, kind, nullable, dflt) \
    ::kovra::db::ColumnInfo{#field, column, ::kovra::db::SqlKind::kind, ::kovra::db::nullable, dflt},

#define KOVRA_DB_VISITORS(LIST)          \
    template <typename F>                \
    void visit(F &&f) const              \
    {                                    \
        int i_ = 0;                      \
        LIST(KOVRA_DB_VISIT_FIELD)       \
    }                                    \
    template <typename F>                \
    void visit(F &&f)                    \
    {                                    \
        int i_ = 0;                      \
        LIST(KOVRA_DB_VISIT_FIELD)       \
    }

#define KOVRA_DB_ROW_RECORD(Name, LIST)                                                                     \
    LIST(KOVRA_DB_ROW_FIELD)                                                                                \
    static const ::kovra::db::TableInfo &table();                                                           \
    KOVRA_DB_VISITORS(LIST)                                                                                 \
    /* Builds the record from the current row of `s`; see readRow. */                                      \
    static Name map(const ::kovra::db::Statement &s, QByteArrayView prefix = {})                            \
    {                                                                                                       \
        return ::kovra::db::readRow<Name>(s, ::kovra::db::resolveColumns(s, table(), prefix));              \
    }                                                                                                       \
    ::kovra::db::FieldList toJson() const { return ::kovra::db::rowToJson(*this); }                         \
    ::kovra::db::FieldList toColumns() const { return ::kovra::db::rowToColumns(*this); }                   \
    QString toString() const { return ::kovra::db::rowToString(*this); }                                    \
    bool operator==(const Name &) const = default;                                                          \
    friend size_t qHash(const Name &row, size_t seed = 0) { return ::kovra::db::rowHash(row, seed); }

#define KOVRA_DB_COMPANION(Name, Row, LIST)                                                                 \
    LIST(KOVRA_DB_COMPANION_FIELD)                                                                          \
    using RowType = Row;                                                                                    \
    static const ::kovra::db::TableInfo &table() { return Row::table(); }                                  \
    KOVRA_DB_VISITORS(LIST)                                                                                 \
    ::kovra::db::FieldList toColumns() const { return ::kovra::db::companionToColumns(*this); }             \
    QStringList validateIntegrity(bool inserting) const                                                     \
    {                                                                                                       \
        return ::kovra::db::validateMask(table(), ::kovra::db::presentMask(*this), inserting);              \
    }                                                                                                       \
    bool operator==(const Name &) const = default;
