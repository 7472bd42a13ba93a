#pragma once
// Typed reads of a hosted document's fields shared by the conversation and
// message mappers. Missing and null are the same; a value of another kind
// than asked throws RecordTypeError naming the record and the key.
#include "platform/backend/model/value.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace kovra::docfields {

const backend::Value *find(const backend::Map &data, const QString &key);

std::optional<QString> optText(const backend::Map &data, const QString &key, const QString &record);
std::optional<qint64> optInt(const backend::Map &data, const QString &key, const QString &record);
// Any number, the fraction dropped.
std::optional<qint64> optWhole(const backend::Map &data, const QString &key, const QString &record);
std::optional<bool> optBool(const backend::Map &data, const QString &key, const QString &record);
// True only for the boolean true; never throws.
bool isTrue(const backend::Map &data, const QString &key);

// Milliseconds of a database timestamp; anything else gives null / 0.
std::optional<qint64> msOrNull(const backend::Value *value);
qint64 msOr0(const backend::Value *value);

// A local date-time from milliseconds since the epoch.
std::optional<QDateTime> dateOrNull(const std::optional<qint64> &ms);

} // namespace kovra::docfields
