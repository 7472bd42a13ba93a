#pragma once
// A workspace (tenants/<tenantId>) as a record, with the records that live
// beside it: its channel modules, its link to an outside CRM, and one page of
// the operator's list of workspaces.
#include "models/tenant_summary.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

// The channel modules that the operator switches on for a workspace. With
// "whatsapp" off the workspace works in address-book mode.
class TenantModules
{
public:
    TenantModules() = default;
    TenantModules(bool whatsapp, bool email) : whatsapp_(whatsapp), email_(email) {}

    // "whatsapp": the stored boolean true; missing or null, on only for the
    // house workspace. "email": the stored boolean true.
    static TenantModules fromMap(const QString &tenantId, const QVariantMap &data);
    QVariantMap toMap() const;

    bool whatsapp() const { return whatsapp_; }
    bool email() const { return email_; }

    bool operator==(const TenantModules &) const = default;

private:
    bool whatsapp_ = false;
    bool email_ = false;
};

class Tenant
{
public:
    // The opaque red #E4322B.
    static QColor defaultBrandColor();
    // "#" removed, trimmed; six digits get an opaque alpha in front; the
    // number's bytes are alpha, red, green, blue. Empty or not hexadecimal:
    // the default red.
    static QColor parseBrandColor(const QString &text);

    Tenant() = default;

    // Throws RecordTypeError when "displayName", "name", "logoUrl",
    // "brandColor" or "status" is not a text, or the "whatsapp" map's
    // "verifiedName"/"displayPhoneNumber" or the "email" map's "senderEmail"
    // is present and not a text. A "whatsapp", "email" or "modules" value
    // that is not a map counts as empty; a "defaultTabs" that is not a list
    // as an empty list.
    static Tenant fromMap(const QString &id, const QVariantMap &data);
    QVariantMap toMap() const;

    const QString &id() const { return id_; }
    const QString &displayName() const { return displayName_; }
    const std::optional<QString> &logoUrl() const { return logoUrl_; }
    const QColor &brandColor() const { return brandColor_; }
    const QString &sectorId() const { return sectorId_; }
    const QString &verifiedName() const { return verifiedName_; }
    const QString &displayPhoneNumber() const { return displayPhoneNumber_; }
    const TenantModules &modules() const { return modules_; }
    const QStringList &defaultTabs() const { return defaultTabs_; }

    // displayName trimmed, else verifiedName trimmed, else the brand name.
    QString headerName(const QString &brandName) const;

    bool operator==(const Tenant &) const = default;

private:
    QString id_;
    QString displayName_;
    std::optional<QString> logoUrl_;
    QColor brandColor_ = defaultBrandColor();
    QString sectorId_;
    QString verifiedName_;
    QString displayPhoneNumber_;
    TenantModules modules_;
    QStringList defaultTabs_;
};

// A workspace's link to an outside CRM, as the operator console shows it.
class TenantCrmConfig
{
public:
    TenantCrmConfig() = default;

    // Throws RecordTypeError when "endpoint", "label" or "updatedByEmail"
    // holds something other than a text.
    static TenantCrmConfig fromMap(const QVariantMap &data);
    QVariantMap toMap() const;

    bool enabled() const { return enabled_; }
    const QString &endpoint() const { return endpoint_; }
    const QString &label() const { return label_; }
    bool hasToken() const { return hasToken_; }
    bool legacy() const { return legacy_; }
    bool configured() const { return configured_; }
    const std::optional<QString> &updatedByEmail() const { return updatedByEmail_; }

    bool operator==(const TenantCrmConfig &) const = default;

private:
    bool enabled_ = false;
    QString endpoint_;
    QString label_;
    bool hasToken_ = false;
    bool legacy_ = false;
    bool configured_ = false;
    std::optional<QString> updatedByEmail_;
};

// One page of the operator's list of workspaces.
class TenantParc
{
public:
    TenantParc() = default;
    TenantParc(QList<TenantSummary> tenants, QString defaultEndpoint, std::optional<QString> suivant)
        : tenants_(std::move(tenants)), defaultEndpoint_(std::move(defaultEndpoint)), suivant_(std::move(suivant))
    {
    }

    const QList<TenantSummary> &tenants() const { return tenants_; }
    // The default CRM endpoint that the list call returns.
    const QString &defaultEndpoint() const { return defaultEndpoint_; }
    // The cursor of the next page; absent on the last page.
    const std::optional<QString> &suivant() const { return suivant_; }

    bool operator==(const TenantParc &) const = default;

private:
    QList<TenantSummary> tenants_;
    QString defaultEndpoint_;
    std::optional<QString> suivant_;
};

} // namespace kovra
