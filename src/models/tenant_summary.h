#pragma once
// One row of the operator's list of workspaces. Only the identity of the
// workspace is held here; the console adds the rest of its row.
#include <QString>
#include <QVariantMap>

namespace kovra {

class TenantSummary
{
public:
    TenantSummary() = default;
    TenantSummary(QString id, QString name, QString displayName)
        : id_(std::move(id)), name_(std::move(name)), displayName_(std::move(displayName))
    {
    }

    // Each field is the key's text, or empty when the key is absent, null or not a text.
    static TenantSummary fromMap(const QVariantMap &data);
    QVariantMap toMap() const;

    const QString &id() const { return id_; }
    const QString &name() const { return name_; }
    const QString &displayName() const { return displayName_; }

    bool operator==(const TenantSummary &) const = default;

private:
    QString id_;
    QString name_;
    QString displayName_;
};

} // namespace kovra
