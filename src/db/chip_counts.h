#pragma once
// The inbox filter-chip counts, as the server keeps them in the workspace's
// counter documents: "_all" for the workspace and one document per user.
// The chips are built from the live documents; the local copies in
// chip_counters are written by the counters synchronisation.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace kovra::db {

// Turns a stage or branch label into the key of its counter: lower case;
// à â ä -> a, é è ê ë -> e, î ï -> i, ô ö -> o, ù û ü -> u, ç -> c; every run
// of other characters than a-z and 0-9 -> "_"; no "_" at either end; at
// most 40 characters.
QString counterKey(const QString &label);

// The two counts of one branch.
struct BranchCount
{
    qint64 total = 0;
    qint64 unread = 0;
    bool operator==(const BranchCount &) const = default;
};

class ChipCounts
{
public:
    using Counters = QHash<QString, qint64>;

    ChipCounts() = default;
    ChipCounts(std::optional<Counters> workspace, std::optional<Counters> user)
        : workspace_(std::move(workspace)), user_(std::move(user))
    {
    }

    // A document's counters: its fields whose value is a number, as whole
    // numbers (fractions dropped); other fields are left out.
    static Counters countersFromData(const QJsonObject &data);

    // None when the "_all" document does not exist or could not be read:
    // the server's counts are then unavailable.
    const std::optional<Counters> &workspace() const { return workspace_; }
    const std::optional<Counters> &user() const { return user_; }

    // The workspace counter under `key`; 0 when missing.
    qint64 value(const QString &key) const;
    qint64 total() const { return value(QStringLiteral("total")); }
    qint64 unread() const { return value(QStringLiteral("unread")); }
    qint64 pending() const { return value(QStringLiteral("pending")); }
    qint64 resolved() const { return value(QStringLiteral("resolved")); }
    // The user's own count; 0 when the user's document is missing.
    qint64 mine() const;
    // "stage_" + counterKey(stage)
    qint64 stage(const QString &stageLabel) const;
    // "city_" and "cityUnread_" + counterKey(branch)
    BranchCount city(const QString &branchLabel) const;

    bool operator==(const ChipCounts &) const = default;

private:
    std::optional<Counters> workspace_;
    std::optional<Counters> user_;
};

} // namespace kovra::db
