#include "models/analytics_report.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

#include <cmath>
#include <limits>

namespace kovra {

namespace analytics {

qint64 entier(const QVariant &v)
{
    if (!fields::isNumber(v))
        return 0;
    const double d = std::trunc(v.toDouble());
    if (fields::isWholeNumber(v))
        return v.toLongLong();
    if (std::isnan(d))
        return 0;
    // Beyond what a double tells exactly, the bound.
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(d);
}

std::optional<double> decimal(const QVariant &v)
{
    if (!fields::isNumber(v))
        return std::nullopt;
    return v.toDouble();
}

QDateTime moment(const QVariant &v)
{
    return QDateTime::fromMSecsSinceEpoch(entier(v));
}

QString texte(const QVariant &v)
{
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

bool drapeau(const QVariant &v) { return fields::isTrue(v); }

std::optional<qint64> entierOuRien(const QVariantMap &m, const QString &cle, const QString &record)
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v))
        return std::nullopt;
    if (!fields::isNumber(v))
        throw RecordTypeError(record, cle, QStringLiteral("un nombre"));
    return entier(v);
}

QVariantMap sousCarte(const QVariantMap &m, const QString &cle, const QString &record)
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v))
        return {};
    if (!fields::isMap(v))
        throw RecordTypeError(record, cle, QStringLiteral("une table"));
    return v.toMap();
}

QList<QVariantMap> listeDeCartes(const QVariantMap &m, const QString &cle, const QString &record)
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v))
        return {};
    if (!fields::isList(v))
        throw RecordTypeError(record, cle, QStringLiteral("une liste"));
    QList<QVariantMap> out;
    for (const QVariant &e : v.toList())
        if (fields::isMap(e))
            out.append(e.toMap());
    return out;
}

} // namespace analytics

using namespace analytics;

namespace {

template <typename R>
QList<R> records(const QVariantMap &m, const QString &cle, const QString &record)
{
    QList<R> out;
    for (const QVariantMap &e : listeDeCartes(m, cle, record))
        out.append(R::fromMap(e));
    return out;
}

qint64 n(const QVariantMap &m, const char *cle) { return entier(m.value(QLatin1String(cle))); }
std::optional<double> d(const QVariantMap &m, const char *cle) { return decimal(m.value(QLatin1String(cle))); }
QString t(const QVariantMap &m, const char *cle) { return texte(m.value(QLatin1String(cle))); }

} // namespace

ReportTotals ReportTotals::fromMap(const QVariantMap &m)
{
    ReportTotals r;
    r.conversations = n(m, "conversations");
    r.newContacts = n(m, "newContacts");
    r.messagesIn = n(m, "messagesIn");
    r.messagesOut = n(m, "messagesOut");
    r.messagesAuto = n(m, "messagesAuto");
    r.callsIn = n(m, "callsIn");
    r.callsMissed = n(m, "callsMissed");
    r.conversions = n(m, "conversions");
    r.clientsTotal = n(m, "clientsTotal");
    r.followUpActive = n(m, "followUpActive");
    r.emailsIn = n(m, "emailsIn");
    r.emailsOut = n(m, "emailsOut");
    r.callAnswerRate = d(m, "callAnswerRate");
    r.conversionRate = d(m, "conversionRate");
    return r;
}

ResponseStats ResponseStats::fromMap(const QVariantMap &m)
{
    const QString record = QStringLiteral("ResponseStats");
    ResponseStats r;
    r.firstResponseMedianSec = entierOuRien(m, QStringLiteral("firstResponseMedianSec"), record);
    r.firstResponseAvgSec = entierOuRien(m, QStringLiteral("firstResponseAvgSec"), record);
    r.firstResponseP90Sec = entierOuRien(m, QStringLiteral("firstResponseP90Sec"), record);
    r.replyMedianSec = entierOuRien(m, QStringLiteral("replyMedianSec"), record);
    r.answeredConversations = n(m, "answeredConversations");
    r.awaitingConversations = n(m, "awaitingConversations");
    r.responseRate = d(m, "responseRate");
    return r;
}

ReactivityBucket ReactivityBucket::fromMap(const QVariantMap &m) { return {t(m, "key"), n(m, "count")}; }

ReactivityStats ReactivityStats::fromMap(const QVariantMap &m)
{
    const QString record = QStringLiteral("ReactivityStats");
    ReactivityStats r;
    r.buckets = records<ReactivityBucket>(m, QStringLiteral("buckets"), record);
    r.replied = n(m, "replied");
    r.silent = n(m, "silent");
    r.medianSec = entierOuRien(m, QStringLiteral("medianSec"), record);
    r.replyRate = d(m, "replyRate");
    return r;
}

DayPoint DayPoint::fromMap(const QVariantMap &m)
{
    return {t(m, "date"), n(m, "in"), n(m, "out"), n(m, "newContacts"), n(m, "conversions"), n(m, "callsMissed")};
}

HourPoint HourPoint::fromMap(const QVariantMap &m) { return {n(m, "hour"), n(m, "in"), n(m, "out")}; }

StageCount StageCount::fromMap(const QVariantMap &m)
{
    return {t(m, "stage"), n(m, "count"), drapeau(m.value(QStringLiteral("isWon"))),
            drapeau(m.value(QStringLiteral("isLost"))), d(m, "ageMedianDays")};
}

LostReasonCount LostReasonCount::fromMap(const QVariantMap &m) { return {t(m, "reason"), n(m, "count")}; }

AgentStats AgentStats::fromMap(const QVariantMap &m)
{
    return {t(m, "name"),
            n(m, "conversations"),
            n(m, "messagesOut"),
            n(m, "resolved"),
            n(m, "conversions"),
            entierOuRien(m, QStringLiteral("firstResponseMedianSec"), QStringLiteral("AgentStats"))};
}

ConversionEvent ConversionEvent::fromMap(const QVariantMap &m)
{
    return {t(m, "event"), moment(m.value(QStringLiteral("at"))), t(m, "phone"), t(m, "name"), t(m, "fn"), t(m, "ln"),
            t(m, "sourceId"), t(m, "campaign"), t(m, "stage"), t(m, "agent")};
}

AutomationStats AutomationStats::fromMap(const QVariantMap &m)
{
    return {n(m, "autoStagedTotal"), n(m, "autoStagedPeriod"), d(m, "autoStagedShare"),
            listeDeCartes(m, QStringLiteral("byReason"), QStringLiteral("AutomationStats"))};
}

AnalyticsReport AnalyticsReport::fromMap(const QVariantMap &m)
{
    const QString record = QStringLiteral("AnalyticsReport");
    AnalyticsReport r;
    r.from = moment(m.value(QStringLiteral("from")));
    r.to = moment(m.value(QStringLiteral("to")));
    r.generatedAt = moment(m.value(QStringLiteral("generatedAt")));
    r.totals = ReportTotals::fromMap(sousCarte(m, QStringLiteral("totals"), record));
    r.response = ResponseStats::fromMap(sousCarte(m, QStringLiteral("response"), record));
    const QVariantMap statuts = sousCarte(m, QStringLiteral("statuses"), record);
    r.open = n(statuts, "open");
    r.pending = n(statuts, "pending");
    r.resolved = n(statuts, "resolved");
    r.byDay = records<DayPoint>(m, QStringLiteral("byDay"), record);
    r.byHour = records<HourPoint>(m, QStringLiteral("byHour"), record);
    r.byStage = records<StageCount>(m, QStringLiteral("byStage"), record);
    r.automation = AutomationStats::fromMap(sousCarte(m, QStringLiteral("automation"), record));
    r.reactivity = ReactivityStats::fromMap(sousCarte(m, QStringLiteral("reactivity"), record));
    r.byLostReason = records<LostReasonCount>(m, QStringLiteral("byLostReason"), record);
    r.fidelisation = FidelisationReport::fromMap(sousCarte(m, QStringLiteral("fidelisation"), record));
    r.byAgent = records<AgentStats>(m, QStringLiteral("byAgent"), record);
    r.byCampaign = records<CampaignStats>(m, QStringLiteral("byCampaign"), record);
    r.events = records<ConversionEvent>(m, QStringLiteral("events"), record);
    r.partial = drapeau(m.value(QStringLiteral("partial")));
    const QVariantMap examine = sousCarte(m, QStringLiteral("scanned"), record);
    r.scannedConversations = n(examine, "conversations");
    r.scannedMessages = n(examine, "messages");
    return r;
}

bool AnalyticsReport::isEmpty() const
{
    return totals.messagesIn + totals.messagesOut + totals.messagesAuto == 0 && totals.conversations == 0;
}

} // namespace kovra
