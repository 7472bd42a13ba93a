#include "models/message.h"

#include "data/resilient_reads.h"
#include "models/map_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace kovra {

namespace {

const backend::Value *find(const backend::Map &m, const char *key)
{
    const auto it = m.find(QString::fromLatin1(key));
    return it == m.end() ? nullptr : &it->second;
}

const backend::Value *firstNumber(const backend::Map &m, const char *key, const char *otherKey)
{
    const backend::Value *v = find(m, key);
    if (v && !v->isNull())
        return v->isNumber() ? v : nullptr;
    v = find(m, otherKey);
    return v && v->isNumber() ? v : nullptr;
}

QString jsonString(const QString &s)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString numberJson(const backend::Value &v)
{
    if (v.type() == backend::ValueType::Integer)
        return QString::number(v.toInt());
    const QByteArray wrapped = QJsonDocument(QJsonArray{v.toDouble()}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString textOrEmpty(const backend::Value *v)
{
    if (!v || v->isNull())
        return {};
    return fields::textForm(v->toVariant());
}

// The JSON of any stored value, with the database's own kinds (times,
// references) encoded the way the rest of the store encodes them.
QString valueJson(const backend::Value &v)
{
    const QString wrapped = jsonEncodeSafe(backend::Map{{QStringLiteral("v"), v}});
    const QString prefix = QStringLiteral("{\"v\":");
    return wrapped.mid(prefix.size(), wrapped.size() - prefix.size() - 1);
}

} // namespace

std::optional<QString> extrasDepuisFirestore(const backend::Map &data)
{
    QStringList parts;
    if (const backend::Value *loc = find(data, "location"); loc && loc->type() == backend::ValueType::Map) {
        const backend::Map &m = loc->toMap();
        const backend::Value *lat = firstNumber(m, "lat", "latitude");
        const backend::Value *lng = firstNumber(m, "lng", "longitude");
        if (lat && lng) {
            parts << QStringLiteral("\"location\":{\"lat\":%1,\"lng\":%2,\"name\":%3,\"address\":%4}")
                         .arg(numberJson(*lat), numberJson(*lng), jsonString(textOrEmpty(find(m, "name"))),
                              jsonString(textOrEmpty(find(m, "address"))));
        }
    }
    if (const backend::Value *contacts = find(data, "contacts");
        contacts && contacts->type() == backend::ValueType::Array && !contacts->toArray().empty()) {
        parts << QStringLiteral("\"contacts\":") + valueJson(*contacts);
    }
    if (const backend::Value *fwd = find(data, "transfere");
        fwd && fwd->type() == backend::ValueType::String && !fwd->toString().isEmpty()) {
        parts << QStringLiteral("\"transfere\":") + jsonString(fwd->toString());
    }
    if (parts.isEmpty())
        return std::nullopt;
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace kovra
