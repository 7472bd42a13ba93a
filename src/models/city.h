#pragma once
// A branch of the workspace (tenants/<tenantId>/cities/<cityId>): its name,
// which sales, cash entries, conversations and staff records copy, its three
// staff lists, what routes a new conversation to it, its time zone and its
// business sector.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

// One staff entry of a branch. No hours means all day; a start after the
// end means the slot runs past midnight.
struct CityAgent
{
    QString uid;
    QString name;
    std::optional<int> start;
    std::optional<int> end;

    // "uid" and "name" in their text form (empty when missing), "start" and
    // "end" as whole numbers (absent when missing or not a number).
    static CityAgent fromMap(const QVariantMap &data);
    // "uid" and "name" always; "start" and "end" only when set.
    QVariantMap toMap() const;

    bool operator==(const CityAgent &) const = default;
};

struct City
{
    QString cityId;
    QString name;
    QList<CityAgent> agents;    // on duty: the branch's conversations go to them in turn
    QList<CityAgent> relations; // customer-relation officers
    QList<CityAgent> cashiers;  // hold the branch's cash desk
    QString idSuc;
    QStringList adIds;
    QStringList keywords;
    int utcOffsetHours = 1;
    QString sectorId;
    QString sectorName;

    // Lenient: a list element that is not a map is no staff entry, a
    // missing or unreadable time zone is 1.
    static City fromMap(const QString &id, const QVariantMap &data);
    // The stored document: the three staff lists with their uid lists,
    // keywords trimmed and lower-cased, the branch identifier and the
    // sector trimmed; the name as it is. A default-constructed City is the
    // empty branch (no texts, no lists, time zone 1).
    QVariantMap toMap() const;

    // The uid of every entry, in list order, duplicates kept.
    QStringList agentUids() const;
    QStringList relationUids() const;
    QStringList cashierUids() const;

    bool operator==(const City &) const = default;
};

} // namespace kovra
