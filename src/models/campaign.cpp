#include "models/campaign.h"

#include "models/analytics_report.h"
#include "models/map_fields.h"
#include "models/number_fields.h"

#include <cmath>

namespace kovra {

namespace campaign_fields {

QString text(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

std::optional<QDateTime> date(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
    }
    if (!fields::isNumber(v))
        return std::nullopt;
    const double secondes = std::trunc(v.toDouble());
    if (!std::isfinite(secondes) || std::fabs(secondes) > 9.2e15)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(secondes) * 1000);
}

} // namespace campaign_fields

using namespace campaign_fields;
using analytics_fields::integer;

namespace {

const QString kCampaign = QStringLiteral("Campaign");

// The maps of a list value, in order; other elements skipped. Absent or
// null: none; a value that is not a list fails the record.
QList<QVariantMap> cartes(const QVariantMap &m, const QString &key, const QString &record)
{
    const QVariant v = m.value(key);
    QList<QVariantMap> out;
    if (fields::isNull(v))
        return out;
    if (!fields::isList(v))
        throw RecordTypeError(record, key, QStringLiteral("une liste"));
    for (const QVariant &e : v.toList())
        if (fields::isMap(e))
            out.append(e.toMap());
    return out;
}

} // namespace

CampaignFailure CampaignFailure::fromMap(const QVariantMap &m)
{
    CampaignFailure f;
    const QString convId = text(m, QStringLiteral("convId"));
    f.recipient = convId.isEmpty() ? text(m, QStringLiteral("email")) : convId;
    const QString name = text(m, QStringLiteral("name"));
    f.label = name.isEmpty() ? f.recipient : name;
    f.error = text(m, QStringLiteral("error"));
    return f;
}

Campaign Campaign::fromMap(const QString &id, const QVariantMap &m)
{
    Campaign c;
    c.id = id;
    const QVariant emojis = m.value(QStringLiteral("reactionEmojis"));
    if (fields::isMap(emojis)) {
        const QVariantMap em = emojis.toMap();
        for (auto it = em.cbegin(); it != em.cend(); ++it) {
            const int n = integer(em, it.key(), QStringLiteral("Campaign.reactionEmojis"));
            if (n > 0)
                c.reactionEmojis.insert(it.key(), n);
        }
    }
    for (const QString &key : {QStringLiteral("failedContacts"), QStringLiteral("failures")})
        for (const QVariantMap &f : cartes(m, key, kCampaign))
            c.failures.append(CampaignFailure::fromMap(f));

    c.channel = text(m, QStringLiteral("channel"));
    c.templateName = text(m, QStringLiteral("templateName"));
    c.subject = text(m, QStringLiteral("subject"));
    c.audience = text(m, QStringLiteral("audience"));
    c.city = text(m, QStringLiteral("city"));
    const auto n = [&m](const char *key) { return integer(m, QString::fromLatin1(key), kCampaign); };
    c.recipients = n("recipients");
    c.sent = n("sent");
    c.delivered = n("delivered");
    c.read = n("read");
    c.failed = n("failed");
    c.reactions = n("reactions");
    c.noEmail = n("noEmail");
    c.noIdm = n("noIdm");
    c.noDate = n("noDate");
    c.remaining = n("remaining");
    c.at = date(m.value(QStringLiteral("at")));
    c.byName = text(m, QStringLiteral("byName"));
    return c;
}

QString Campaign::title() const
{
    if (!subject.isEmpty())
        return subject;
    if (!templateName.isEmpty())
        return templateName;
    return QStringLiteral("Campagne");
}

CampaignMeta CampaignMeta::fromMap(const QVariantMap &m)
{
    const QString record = QStringLiteral("CampaignMeta");
    CampaignMeta meta;
    meta.sent = integer(m, QStringLiteral("sent"), record);
    meta.clicked = integer(m, QStringLiteral("clicked"), record);
    const QVariant series = m.value(QStringLiteral("series"));
    if (fields::isList(series))
        for (const QVariant &e : series.toList())
            if (fields::isMap(e))
                meta.series.append(TemplateDailyPoint::fromMap(e.toMap()));
    return meta;
}

CampaignDetail CampaignDetail::fromMap(const QVariantMap &m)
{
    const QString record = QStringLiteral("CampaignDetail");
    const QVariant brut = m.value(QStringLiteral("campaign"));
    QVariantMap campagne;
    if (!fields::isNull(brut)) {
        if (!fields::isMap(brut))
            throw RecordTypeError(record, QStringLiteral("campaign"), QStringLiteral("une table"));
        campagne = brut.toMap();
    }
    CampaignDetail d;
    d.campaign = Campaign::fromMap(text(campagne, QStringLiteral("id")), campagne);
    const QVariant meta = m.value(QStringLiteral("meta"));
    if (fields::isTrue(m.value(QStringLiteral("metaAvailable"))) && fields::isMap(meta))
        d.meta = CampaignMeta::fromMap(meta.toMap());
    d.reason = text(m, QStringLiteral("reason"));
    d.reasonCode = text(m, QStringLiteral("reasonCode"));
    return d;
}

CampaignStats CampaignStats::fromMap(const QVariantMap &m)
{
    const auto t = [&m](const char *key) { return analytics::texte(m.value(QString::fromLatin1(key))); };
    const auto n = [&m](const char *key) { return analytics::entier(m.value(QString::fromLatin1(key))); };
    return {t("sourceId"), t("title"), n("contacts"), n("newContacts"), n("conversions")};
}

std::optional<double> CampaignStats::rate() const
{
    if (contacts < 1)
        return std::nullopt;
    // std::round takes halves away from zero.
    return std::round(double(conversions) / double(contacts) * 1000.0) / 10.0;
}

} // namespace kovra
