#include "models/map_fields.h"

#include <QDateTime>
#include <QJsonDocument>
#include <cmath>

namespace kovra {

RecordTypeError::RecordTypeError(const QString &record, const QString &key, const QString &expected)
    : std::runtime_error(QStringLiteral("%1 : le champ « %2 » devrait être %3").arg(record, key, expected).toStdString()),
      record_(record),
      key_(key)
{
}

namespace fields {
namespace {

bool hasType(const QVariant &v, QMetaType::Type t)
{
    return v.metaType().id() == t;
}

QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (d == std::trunc(d) && std::fabs(d) < 1e21)
        return QString::number(d, 'f', 0) + QStringLiteral(".0");
    return QString::number(d, 'g', 17);
}

} // namespace

bool isNull(const QVariant &v)
{
    return !v.isValid() || hasType(v, QMetaType::Nullptr);
}

bool isText(const QVariant &v)
{
    return hasType(v, QMetaType::QString);
}

bool isList(const QVariant &v)
{
    return hasType(v, QMetaType::QVariantList) || hasType(v, QMetaType::QStringList);
}

bool isMap(const QVariant &v)
{
    return hasType(v, QMetaType::QVariantMap);
}

bool isTrue(const QVariant &v)
{
    return hasType(v, QMetaType::Bool) && v.toBool();
}

bool isNotFalse(const QVariant &v)
{
    return !(hasType(v, QMetaType::Bool) && !v.toBool());
}

std::optional<bool> optionalBool(const QVariant &v)
{
    if (hasType(v, QMetaType::Bool))
        return v.toBool();
    return std::nullopt;
}

QString textForm(const QVariant &v)
{
    if (isNull(v))
        return QStringLiteral("null");
    switch (v.metaType().id()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: return QString::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: return QString::number(v.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: return doubleText(v.toDouble());
    case QMetaType::QDateTime: return v.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QVariant &e : v.toList())
            parts << textForm(e);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap:
        return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
    default: break;
    }
    return v.toString();
}

QString text(const QVariantMap &m, const QString &key, const QString &record, const QString &fallback)
{
    return optionalText(m, key, record).value_or(fallback);
}

std::optional<QString> optionalText(const QVariantMap &m, const QString &key, const QString &record)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!isText(v))
        throw RecordTypeError(record, key, QStringLiteral("un texte"));
    return v.toString();
}

void requireTextOrNull(const QVariantMap &m, const QString &key, const QString &record)
{
    optionalText(m, key, record);
}

QStringList textList(const QVariantMap &m, const QString &key, const QString &record)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return {};
    if (!isList(v))
        throw RecordTypeError(record, key, QStringLiteral("une liste"));
    QStringList out;
    for (const QVariant &e : v.toList())
        out << textForm(e);
    return out;
}

QStringList tabKeys(const QVariant &v)
{
    QStringList out;
    if (!isList(v))
        return out;
    for (const QVariant &e : v.toList()) {
        if (!isText(e))
            continue;
        const QString key = e.toString().trimmed();
        if (!key.isEmpty())
            out << key;
    }
    return out;
}

QVariantMap mapOrEmpty(const QVariant &v)
{
    return isMap(v) ? v.toMap() : QVariantMap{};
}

} // namespace fields
} // namespace kovra
