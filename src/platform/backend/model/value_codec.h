#pragma once
// Private helpers shared by the backend's data model and its store: the
// code-point order of strings, the building blocks of the order-preserving index key,
// and the binary form of a field map.
#include "platform/backend/model/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <optional>

namespace kovra::backend::codec {

// Compares two strings in Unicode code-point order (the order of their UTF-8
// bytes), which differs from QString's UTF-16 order for supplementary
// characters against U+E000..U+FFFF.
int compareCodePoints(QStringView a, QStringView b);

// Index key of a string given as UTF-8: bytes with 0x00 escaped, then a
// terminator, so that a prefix sorts first and the form is prefix-free.
void appendEscapedKey(QByteArray &out, QByteArrayView utf8);

// The same for a string given as UTF-16, converted on the way.
void appendStringKey(QByteArray &out, QStringView s);

// Appends the UTF-8 form of a string (lone surrogates become U+FFFD, as
// QString::toUtf8 does) without an intermediate buffer.
void appendUtf8(QByteArray &out, QStringView s);

// The smallest byte string greater than every string starting with `key`
// (empty when none exists).
QByteArray prefixSuccessor(QByteArray key);

// Complements the bytes from `from` to the end: turns ascending order of a
// prefix-free component into descending order.
void invertFrom(QByteArray &key, qsizetype from);

// Binary form of a map of fields (no leading tag) and its reverse.
void encodeMapTo(QByteArray &out, const Map &map);
std::optional<Map> decodeMap(QByteArrayView bytes);

// Same type class for range filters: numbers together, then each other type.
int typeClass(const Value &v);

} // namespace kovra::backend::codec
