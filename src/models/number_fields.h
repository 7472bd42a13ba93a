#pragma once
// Numbers of stored documents: the database hands whole numbers and
// decimals over as different QVariant types; records that take "any
// number" accept both.
#include <QVariant>

#include <cmath>
#include <limits>

namespace kovra::fields {

// A stored whole number (any integer type).
inline bool isWholeNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A stored number, whole or not.
inline bool isNumber(const QVariant &v)
{
    const int id = v.metaType().id();
    return isWholeNumber(v) || id == QMetaType::Double || id == QMetaType::Float;
}

// The whole part of a stored number, kept within the range of int (a
// value out of range, infinite or not a number must not make the
// conversion undefined).
inline int wholePart(const QVariant &v)
{
    const double d = std::trunc(v.toDouble());
    if (std::isnan(d))
        return 0;
    if (d <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (d >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(d);
}

} // namespace kovra::fields
