#include "models/tenant.h"

#include "models/house_workspace.h"
#include "models/map_fields.h"

#include <algorithm>

namespace kovra {
namespace {

const QString kTenantRecord = QStringLiteral("Espace de travail");
const QString kCrmRecord = QStringLiteral("Liaison CRM");

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

QString colourText(const QColor &c)
{
    const QRgb argb = c.rgba();
    if (qAlpha(argb) == 0xFF)
        return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TenantModules TenantModules::fromMap(const QString &tenantId, const QVariantMap &data)
{
    const QVariant whatsapp = data.value(QStringLiteral("whatsapp"));
    const bool whatsappOn = fields::isNull(whatsapp) ? house::isHouse(tenantId) : fields::isTrue(whatsapp);
    return TenantModules(whatsappOn, fields::isTrue(data.value(QStringLiteral("email"))));
}

QVariantMap TenantModules::toMap() const
{
    return {{QStringLiteral("whatsapp"), whatsapp_}, {QStringLiteral("email"), email_}};
}

QColor Tenant::defaultBrandColor()
{
    return QColor::fromRgba(0xFFE4322B);
}

QColor Tenant::parseBrandColor(const QString &text)
{
    if (text.isEmpty())
        return defaultBrandColor();
    QString hex = text;
    hex.remove(QLatin1Char('#'));
    hex = hex.trimmed();
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    // More than 16 digits does not fit the number the colour is read from.
    if (hex.isEmpty() || hex.size() > 16 || !std::all_of(hex.cbegin(), hex.cend(), isHexDigit))
        return defaultBrandColor();
    bool ok = false;
    const qulonglong value = hex.toULongLong(&ok, 16);
    if (!ok)
        return defaultBrandColor();
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFull));
}

Tenant Tenant::fromMap(const QString &id, const QVariantMap &m)
{
    for (const char *key : {"displayName", "name", "logoUrl", "brandColor", "status"})
        fields::requireTextOrNull(m, QString::fromLatin1(key), kTenantRecord);
    const QVariantMap whatsapp = fields::mapOrEmpty(m.value(QStringLiteral("whatsapp")));
    for (const char *key : {"verifiedName", "displayPhoneNumber"})
        fields::requireTextOrNull(whatsapp, QString::fromLatin1(key), kTenantRecord + QStringLiteral(" (whatsapp)"));
    fields::requireTextOrNull(fields::mapOrEmpty(m.value(QStringLiteral("email"))), QStringLiteral("senderEmail"),
                              kTenantRecord + QStringLiteral(" (email)"));

    Tenant t;
    t.id_ = id;
    t.displayName_ = fields::optionalText(m, QStringLiteral("displayName"), kTenantRecord)
                         .value_or(fields::text(m, QStringLiteral("name"), kTenantRecord));
    t.logoUrl_ = fields::optionalText(m, QStringLiteral("logoUrl"), kTenantRecord);
    t.brandColor_ = parseBrandColor(fields::text(m, QStringLiteral("brandColor"), kTenantRecord));
    const QVariant sector = m.value(QStringLiteral("sectorId"));
    t.sectorId_ = fields::isNull(sector) ? QString() : fields::textForm(sector).trimmed();
    t.verifiedName_ = fields::text(whatsapp, QStringLiteral("verifiedName"), kTenantRecord);
    t.displayPhoneNumber_ = fields::text(whatsapp, QStringLiteral("displayPhoneNumber"), kTenantRecord);
    t.modules_ = TenantModules::fromMap(id, fields::mapOrEmpty(m.value(QStringLiteral("modules"))));
    t.defaultTabs_ = fields::tabKeys(m.value(QStringLiteral("defaultTabs")));
    return t;
}

QVariantMap Tenant::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("displayName"), displayName_);
    if (logoUrl_)
        m.insert(QStringLiteral("logoUrl"), *logoUrl_);
    m.insert(QStringLiteral("brandColor"), colourText(brandColor_));
    m.insert(QStringLiteral("sectorId"), sectorId_);
    m.insert(QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("verifiedName"), verifiedName_},
                                                     {QStringLiteral("displayPhoneNumber"), displayPhoneNumber_}});
    m.insert(QStringLiteral("modules"), modules_.toMap());
    m.insert(QStringLiteral("defaultTabs"), defaultTabs_);
    return m;
}

QString Tenant::headerName(const QString &brandName) const
{
    const QString name = displayName_.trimmed();
    if (!name.isEmpty())
        return name;
    const QString verified = verifiedName_.trimmed();
    if (!verified.isEmpty())
        return verified;
    return brandName;
}

TenantCrmConfig TenantCrmConfig::fromMap(const QVariantMap &m)
{
    TenantCrmConfig c;
    c.enabled_ = fields::isTrue(m.value(QStringLiteral("enabled")));
    c.endpoint_ = fields::text(m, QStringLiteral("endpoint"), kCrmRecord);
    c.label_ = fields::text(m, QStringLiteral("label"), kCrmRecord);
    c.hasToken_ = fields::isTrue(m.value(QStringLiteral("hasToken")));
    c.legacy_ = fields::isTrue(m.value(QStringLiteral("legacy")));
    c.configured_ = fields::isTrue(m.value(QStringLiteral("configured")));
    c.updatedByEmail_ = fields::optionalText(m, QStringLiteral("updatedByEmail"), kCrmRecord);
    return c;
}

QVariantMap TenantCrmConfig::toMap() const
{
    QVariantMap m{{QStringLiteral("enabled"), enabled_},   {QStringLiteral("endpoint"), endpoint_},
                  {QStringLiteral("label"), label_},       {QStringLiteral("hasToken"), hasToken_},
                  {QStringLiteral("legacy"), legacy_},     {QStringLiteral("configured"), configured_}};
    if (updatedByEmail_)
        m.insert(QStringLiteral("updatedByEmail"), *updatedByEmail_);
    return m;
}

} // namespace kovra
