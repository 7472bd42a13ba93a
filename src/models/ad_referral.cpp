#include "models/ad_referral.h"

#include "models/map_fields.h"

namespace kovra {

AdReferral AdReferral::fromMap(const QVariantMap &map)
{
    const QString record = QStringLiteral("AdReferral");
    AdReferral r;
    r.sourceId = fields::optionalText(map, QStringLiteral("sourceId"), record);
    r.sourceType = fields::optionalText(map, QStringLiteral("sourceType"), record);
    r.sourceUrl = fields::optionalText(map, QStringLiteral("sourceUrl"), record);
    r.mediaType = fields::optionalText(map, QStringLiteral("mediaType"), record);
    r.headline = fields::text(map, QStringLiteral("headline"), record);
    r.body = fields::text(map, QStringLiteral("body"), record);
    return r;
}

QString AdReferral::title() const
{
    if (const QString h = headline.trimmed(); !h.isEmpty())
        return h;
    if (const QString b = body.trimmed(); !b.isEmpty())
        return b;
    return QStringLiteral("Publicité");
}

} // namespace kovra
