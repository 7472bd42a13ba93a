#include "models/tenant_summary.h"

#include "models/map_fields.h"

namespace kovra {

TenantSummary TenantSummary::fromMap(const QVariantMap &m)
{
    const auto textOf = [&m](const char *key) {
        const QVariant v = m.value(QString::fromLatin1(key));
        return fields::isText(v) ? v.toString() : QString();
    };
    return TenantSummary(textOf("id"), textOf("name"), textOf("displayName"));
}

QVariantMap TenantSummary::toMap() const
{
    return {{QStringLiteral("id"), id_}, {QStringLiteral("name"), name_}, {QStringLiteral("displayName"), displayName_}};
}

} // namespace kovra
