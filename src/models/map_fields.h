#pragma once
// Reading the fields of a stored document (a QVariantMap from
// kovra::backend::mapToVariant) into records: the rules every record shares.
// A null value (the database's null, or an invalid QVariant) counts as
// missing; a flag is true only for a QVariant of type bool holding true.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

namespace kovra {

// A stored field holds a value of another kind than the record expects:
// the record is not built.
class RecordTypeError : public std::runtime_error
{
public:
    RecordTypeError(const QString &record, const QString &key, const QString &expected);
    const QString &record() const { return record_; }
    const QString &key() const { return key_; }

private:
    QString record_;
    QString key_;
};

namespace fields {

bool isNull(const QVariant &v);
bool isText(const QVariant &v);
bool isList(const QVariant &v);
bool isMap(const QVariant &v);

// The stored boolean true; anything else (text "true", 1, null, missing) is false.
bool isTrue(const QVariant &v);
// True unless the stored value is the boolean false.
bool isNotFalse(const QVariant &v);
// The stored value when it is a boolean, else absent.
std::optional<bool> optionalBool(const QVariant &v);

// The text form of any stored value: texts as they are, integers
// as digits (12 -> "12"), other numbers with a decimal point (12.0 -> "12.0"),
// booleans "true"/"false", null "null", a time in ISO form.
QString textForm(const QVariant &v);

// The text under the key; missing or null gives the fallback; any other
// kind throws RecordTypeError.
QString text(const QVariantMap &m, const QString &key, const QString &record, const QString &fallback = {});
// The same, absent when missing or null.
std::optional<QString> optionalText(const QVariantMap &m, const QString &key, const QString &record);
// Throws RecordTypeError when the key holds a value that is neither null nor text.
void requireTextOrNull(const QVariantMap &m, const QString &key, const QString &record);

// Missing or null gives an empty list; a list gives the text form of each
// element; any other kind throws RecordTypeError.
QStringList textList(const QVariantMap &m, const QString &key, const QString &record);

// Tab keys: only a list counts; text elements are trimmed and kept when not
// empty, other elements skipped; anything else gives an empty list.
QStringList tabKeys(const QVariant &v);

// The map under the key, or an empty map when the value is not a map.
QVariantMap mapOrEmpty(const QVariant &v);

} // namespace fields
} // namespace kovra
