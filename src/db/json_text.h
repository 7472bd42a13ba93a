#pragma once
// How the store reads values out of JSON texts written by the program
// (payloads, business details).
#include <QJsonValue>
#include <QString>

namespace kovra::db {

// The text form of a JSON value: a text as is, a whole number without
// decimals, another number in its shortest form, a boolean as true/false,
// null or absent as the empty text, an object or list as compact JSON.
QString jsonValueText(const QJsonValue &value);

} // namespace kovra::db
