#include "models/template_analytics.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

#include <cmath>

namespace kovra {

namespace analytics_fields {

int integer(const QVariantMap &m, const QString &key, const QString &record)
{
    const QVariant v = m.value(key);
    if (fields::isNull(v))
        return 0;
    if (!fields::isNumber(v))
        throw RecordTypeError(record, key, QStringLiteral("un nombre"));
    return fields::wholePart(v);
}

QDateTime timestamp(const QVariantMap &m, const QString &key, const QString &record)
{
    const QVariant v = m.value(key);
    qint64 secondes = 0;
    if (!fields::isNull(v)) {
        if (!fields::isNumber(v))
            throw RecordTypeError(record, key, QStringLiteral("un nombre"));
        secondes = fields::isWholeNumber(v) ? v.toLongLong() : qint64(std::trunc(v.toDouble()));
    }
    return QDateTime::fromMSecsSinceEpoch(secondes * 1000).toLocalTime();
}

} // namespace analytics_fields

namespace {

double reel(const QVariantMap &m, const QString &key, const QString &record)
{
    const QVariant v = m.value(key);
    if (fields::isNull(v))
        return 0.0;
    if (!fields::isNumber(v))
        throw RecordTypeError(record, key, QStringLiteral("un nombre"));
    return v.toDouble();
}

// A map under the key, or an empty map when absent or null; another kind throws.
QVariantMap sousObjet(const QVariantMap &m, const QString &key, const QString &record)
{
    const QVariant v = m.value(key);
    if (fields::isNull(v))
        return {};
    if (!fields::isMap(v))
        throw RecordTypeError(record, key, QStringLiteral("un objet"));
    return v.toMap();
}

} // namespace

TemplateDailyPoint TemplateDailyPoint::fromMap(const QVariantMap &m)
{
    static const QString r = QStringLiteral("TemplateDailyPoint");
    TemplateDailyPoint p;
    p.start = analytics_fields::timestamp(m, QStringLiteral("start"), r);
    p.sent = analytics_fields::integer(m, QStringLiteral("sent"), r);
    p.delivered = analytics_fields::integer(m, QStringLiteral("delivered"), r);
    p.read = analytics_fields::integer(m, QStringLiteral("read"), r);
    p.clicked = analytics_fields::integer(m, QStringLiteral("clicked"), r);
    return p;
}

TemplateCost TemplateCost::fromMap(const QVariantMap &m)
{
    static const QString r = QStringLiteral("TemplateCost");
    TemplateCost c;
    c.category = fields::text(m, QStringLiteral("category"), r);
    c.currency = fields::text(m, QStringLiteral("currency"), r);
    c.unit = reel(m, QStringLiteral("unit"), r);
    c.estimated = reel(m, QStringLiteral("estimated"), r);
    c.categoryCost = reel(m, QStringLiteral("categoryCost"), r);
    c.categoryConversations = analytics_fields::integer(m, QStringLiteral("categoryConversations"), r);
    return c;
}

TemplateAnalytics TemplateAnalytics::fromMap(const QVariantMap &m)
{
    static const QString r = QStringLiteral("TemplateAnalytics");
    TemplateAnalytics a;
    const QVariantMap totaux = sousObjet(m, QStringLiteral("totals"), r);
    a.sent = analytics_fields::integer(totaux, QStringLiteral("sent"), r);
    a.delivered = analytics_fields::integer(totaux, QStringLiteral("delivered"), r);
    a.read = analytics_fields::integer(totaux, QStringLiteral("read"), r);
    a.clicked = analytics_fields::integer(totaux, QStringLiteral("clicked"), r);
    const QVariant jours = m.value(QStringLiteral("daily"));
    if (!fields::isNull(jours)) {
        if (!fields::isList(jours))
            throw RecordTypeError(r, QStringLiteral("daily"), QStringLiteral("une liste"));
        for (const QVariant &j : jours.toList()) {
            if (!fields::isMap(j))
                throw RecordTypeError(r, QStringLiteral("daily"), QStringLiteral("une liste d'objets"));
            a.daily.append(TemplateDailyPoint::fromMap(j.toMap()));
        }
    }
    const QVariant cout = m.value(QStringLiteral("cost"));
    if (fields::isMap(cout))
        a.cost = TemplateCost::fromMap(cout.toMap());
    const QVariantMap debug = sousObjet(m, QStringLiteral("debug"), r);
    a.series = analytics_fields::integer(debug, QStringLiteral("series"), r);
    a.points = analytics_fields::integer(debug, QStringLiteral("points"), r);
    a.notice = fields::optionalText(debug, QStringLiteral("notice"), r);
    a.activation = fields::optionalText(m, QStringLiteral("activation"), r);
    // The period is not kept, but a malformed one fails the read all the same.
    analytics_fields::timestamp(m, QStringLiteral("start"), r);
    analytics_fields::timestamp(m, QStringLiteral("end"), r);
    return a;
}

} // namespace kovra
