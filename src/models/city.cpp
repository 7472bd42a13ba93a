#include "models/city.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

namespace kovra {

namespace {

QString textOf(const QVariantMap &data, const QString &key)
{
    const QVariant v = data.value(key);
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

std::optional<int> wholeOf(const QVariant &v)
{
    if (!fields::isNumber(v))
        return std::nullopt;
    return fields::wholePart(v);
}

QList<CityAgent> agentsOf(const QVariantMap &data, const QString &key)
{
    QList<CityAgent> out;
    const QVariant v = data.value(key);
    if (!fields::isList(v))
        return out;
    for (const QVariant &e : v.toList()) {
        if (fields::isMap(e))
            out.append(CityAgent::fromMap(e.toMap()));
    }
    return out;
}

QStringList textsOf(const QVariantMap &data, const QString &key)
{
    QStringList out;
    const QVariant v = data.value(key);
    if (!fields::isList(v))
        return out;
    for (const QVariant &e : v.toList())
        out.append(fields::textForm(e));
    return out;
}

QStringList uidsOf(const QList<CityAgent> &entries)
{
    QStringList out;
    out.reserve(entries.size());
    for (const CityAgent &a : entries)
        out.append(a.uid);
    return out;
}

} // namespace

CityAgent CityAgent::fromMap(const QVariantMap &data)
{
    CityAgent a;
    a.uid = textOf(data, QStringLiteral("uid"));
    a.name = textOf(data, QStringLiteral("name"));
    a.start = wholeOf(data.value(QStringLiteral("start")));
    a.end = wholeOf(data.value(QStringLiteral("end")));
    return a;
}

QVariantMap CityAgent::toMap() const
{
    QVariantMap m{{QStringLiteral("uid"), uid}, {QStringLiteral("name"), name}};
    if (start)
        m.insert(QStringLiteral("start"), *start);
    if (end)
        m.insert(QStringLiteral("end"), *end);
    return m;
}

City City::fromMap(const QString &id, const QVariantMap &data)
{
    City c;
    c.cityId = id;
    c.name = textOf(data, QStringLiteral("name"));
    c.agents = agentsOf(data, QStringLiteral("agents"));
    c.relations = agentsOf(data, QStringLiteral("relations"));
    c.cashiers = agentsOf(data, QStringLiteral("cashiers"));
    c.idSuc = textOf(data, QStringLiteral("idSuc"));
    c.adIds = textsOf(data, QStringLiteral("adIds"));
    c.keywords = textsOf(data, QStringLiteral("keywords"));
    c.utcOffsetHours = wholeOf(data.value(QStringLiteral("utcOffsetHours"))).value_or(1);
    c.sectorId = textOf(data, QStringLiteral("sectorId"));
    c.sectorName = textOf(data, QStringLiteral("sectorName"));
    return c;
}

namespace {

QVariantList entriesOf(const QList<CityAgent> &entries)
{
    QVariantList out;
    for (const CityAgent &a : entries)
        out.append(a.toMap());
    return out;
}

} // namespace

QVariantMap City::toMap() const
{
    QStringList motsCles;
    for (const QString &k : keywords)
        motsCles.append(k.trimmed().toLower());
    return {{QStringLiteral("name"), name},
            {QStringLiteral("agents"), entriesOf(agents)},
            {QStringLiteral("agentUids"), agentUids()},
            {QStringLiteral("relations"), entriesOf(relations)},
            {QStringLiteral("relationUids"), relationUids()},
            {QStringLiteral("cashiers"), entriesOf(cashiers)},
            {QStringLiteral("cashierUids"), cashierUids()},
            {QStringLiteral("adIds"), adIds},
            {QStringLiteral("keywords"), motsCles},
            {QStringLiteral("utcOffsetHours"), utcOffsetHours},
            {QStringLiteral("idSuc"), idSuc.trimmed()},
            {QStringLiteral("sectorId"), sectorId.trimmed()},
            {QStringLiteral("sectorName"), sectorName.trimmed()}};
}

QStringList City::agentUids() const
{
    return uidsOf(agents);
}

QStringList City::relationUids() const
{
    return uidsOf(relations);
}

QStringList City::cashierUids() const
{
    return uidsOf(cashiers);
}

} // namespace kovra
