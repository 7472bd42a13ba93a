#include "sync/document_fields.h"

#include "models/map_fields.h"

#include <cmath>

namespace kovra::docfields {

namespace {

const backend::Value *present(const backend::Map &data, const QString &key)
{
    const backend::Value *v = find(data, key);
    return v && !v->isNull() ? v : nullptr;
}

} // namespace

const backend::Value *find(const backend::Map &data, const QString &key)
{
    const auto it = data.find(key);
    return it == data.end() ? nullptr : &it->second;
}

std::optional<QString> optText(const backend::Map &data, const QString &key, const QString &record)
{
    const backend::Value *v = present(data, key);
    if (!v)
        return std::nullopt;
    if (v->type() != backend::ValueType::String)
        throw RecordTypeError(record, key, QStringLiteral("un texte"));
    return v->toString();
}

std::optional<qint64> optInt(const backend::Map &data, const QString &key, const QString &record)
{
    const backend::Value *v = present(data, key);
    if (!v)
        return std::nullopt;
    if (v->type() != backend::ValueType::Integer)
        throw RecordTypeError(record, key, QStringLiteral("un nombre entier"));
    return v->toInt();
}

std::optional<qint64> optWhole(const backend::Map &data, const QString &key, const QString &record)
{
    const backend::Value *v = present(data, key);
    if (!v)
        return std::nullopt;
    if (v->type() == backend::ValueType::Integer)
        return v->toInt();
    if (v->type() == backend::ValueType::Double && std::isfinite(v->toDouble()))
        return qint64(std::trunc(v->toDouble()));
    throw RecordTypeError(record, key, QStringLiteral("un nombre"));
}

std::optional<bool> optBool(const backend::Map &data, const QString &key, const QString &record)
{
    const backend::Value *v = present(data, key);
    if (!v)
        return std::nullopt;
    if (v->type() != backend::ValueType::Boolean)
        throw RecordTypeError(record, key, QStringLiteral("un booléen"));
    return v->toBool();
}

bool isTrue(const backend::Map &data, const QString &key)
{
    const backend::Value *v = find(data, key);
    return v && v->type() == backend::ValueType::Boolean && v->toBool();
}

std::optional<qint64> msOrNull(const backend::Value *value)
{
    if (!value)
        return std::nullopt;
    // A time the server has not stamped yet (a write made on this device,
    // offline) reads as the device's estimate, not as none: a conversation
    // answered offline must not show 1970 nor sink to the end of the list.
    if (const backend::PendingServerTimestamp *pending = value->pendingTimestamp())
        return pending->localEstimate.toMillis();
    if (value->type() != backend::ValueType::Timestamp)
        return std::nullopt;
    return value->toTimestamp().toMillis();
}

qint64 msOr0(const backend::Value *value)
{
    return msOrNull(value).value_or(0);
}

std::optional<QDateTime> dateOrNull(const std::optional<qint64> &ms)
{
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms);
}

} // namespace kovra::docfields
