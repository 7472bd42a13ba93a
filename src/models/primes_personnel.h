#pragma once
// The staff-bonus settings of a workspace
// (tenants/<tenantId>/automations/primesPersonnel): whether bonuses are cut
// and from which month.
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

class PrimesPersonnel
{
public:
    // Not cut, no start month.
    PrimesPersonnel() = default;
    PrimesPersonnel(bool coupees, QString depuis);

    // Cut when "coupees" is the boolean true; the month is the text form of
    // "depuis" when it reads "YYYY-MM", else empty. No map: the defaults.
    static PrimesPersonnel fromMap(const std::optional<QVariantMap> &data);
    QVariantMap toMap() const;

    bool coupees() const { return coupees_; }
    const QString &depuis() const { return depuis_; }

    // Not cut, "commercial" and "conseiller" never cut; otherwise cut when no
    // start month is set or the month ("YYYY-MM", by default the current
    // bonus month) is on or after it.
    bool coupeesPour(const QString &role, const std::optional<QString> &month = std::nullopt) const;
    bool visiblesPour(const QString &role, const std::optional<QString> &month = std::nullopt) const
    {
        return !coupeesPour(role, month);
    }

    // The bonus month of a moment: its month in UTC plus one hour ("YYYY-MM").
    static QString bonusMonth(const QDateTime &at);
    static QString currentBonusMonth() { return bonusMonth(QDateTime::currentDateTimeUtc()); }

    bool operator==(const PrimesPersonnel &) const = default;

private:
    bool coupees_ = false;
    QString depuis_;
};

} // namespace kovra
