#pragma once
// The messaging analytics computed by the server ("analyticsReport") as the
// dashboard, its exports and the agent pickers read them: a tree of immutable
// records built from the answer's map by fromMap. Readings are lenient — a
// missing key is never an error: whole numbers are truncated (else 0),
// decimals are absent unless a number is given, times are milliseconds since
// 1970 read as local date-times (missing: the epoch), flags are true only for
// the boolean true; a sub-map or a list of the wrong kind, or a nullable
// whole number given as anything but a number, fails with RecordTypeError.
// The records never go back to the server and are never stored.
#include "models/campaign.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

namespace analytics {
// The reading rules, shared by the records of other modules that the answer
// carries.
qint64 entier(const QVariant &v);
std::optional<double> decimal(const QVariant &v);
QDateTime moment(const QVariant &v);
QString texte(const QVariant &v);
bool drapeau(const QVariant &v);
std::optional<qint64> entierOuRien(const QVariantMap &m, const QString &cle, const QString &record);
QVariantMap sousCarte(const QVariantMap &m, const QString &cle, const QString &record);
// Maps of the list under the key, in order; entries that are not maps skipped.
QList<QVariantMap> listeDeCartes(const QVariantMap &m, const QString &cle, const QString &record);
} // namespace analytics

struct ReportTotals
{
    qint64 conversations = 0, newContacts = 0, messagesIn = 0, messagesOut = 0, messagesAuto = 0, callsIn = 0,
           callsMissed = 0, conversions = 0, clientsTotal = 0, followUpActive = 0, emailsIn = 0, emailsOut = 0;
    std::optional<double> callAnswerRate, conversionRate;
    static ReportTotals fromMap(const QVariantMap &m);
};

struct ResponseStats
{
    std::optional<qint64> firstResponseMedianSec, firstResponseAvgSec, firstResponseP90Sec, replyMedianSec;
    qint64 answeredConversations = 0, awaitingConversations = 0;
    std::optional<double> responseRate;
    static ResponseStats fromMap(const QVariantMap &m);
};

struct ReactivityBucket
{
    QString key;
    qint64 count = 0;
    static ReactivityBucket fromMap(const QVariantMap &m);
};

struct ReactivityStats
{
    QList<ReactivityBucket> buckets;
    qint64 replied = 0, silent = 0;
    std::optional<qint64> medianSec;
    std::optional<double> replyRate;
    static ReactivityStats fromMap(const QVariantMap &m);
};

struct DayPoint
{
    QString date;
    qint64 in = 0, out = 0, newContacts = 0, conversions = 0, callsMissed = 0;
    static DayPoint fromMap(const QVariantMap &m);
};

struct HourPoint
{
    qint64 hour = 0, in = 0, out = 0;
    static HourPoint fromMap(const QVariantMap &m);
};

struct StageCount
{
    QString stage;
    qint64 count = 0;
    bool isWon = false, isLost = false;
    std::optional<double> ageMedianDays;
    static StageCount fromMap(const QVariantMap &m);
};

struct LostReasonCount
{
    QString reason;
    qint64 count = 0;
    static LostReasonCount fromMap(const QVariantMap &m);
};

struct AgentStats
{
    QString name;
    qint64 conversations = 0, messagesOut = 0, resolved = 0, conversions = 0;
    std::optional<qint64> firstResponseMedianSec;
    static AgentStats fromMap(const QVariantMap &m);
};

struct ConversionEvent
{
    QString event;
    QDateTime at;
    QString phone, name, fn, ln, sourceId, campaign, stage, agent;
    static ConversionEvent fromMap(const QVariantMap &m);
};


// The automatic-stage statistics (the channel settings' record, as far as the
// analytics read it); the reasons are kept as given.
struct AutomationStats
{
    qint64 autoStagedTotal = 0, autoStagedPeriod = 0;
    std::optional<double> autoStagedShare;
    QList<QVariantMap> byReason;
    static AutomationStats fromMap(const QVariantMap &m);
};

// The renewals report travels as given until the client follow-up module
// reads it.
struct FidelisationReport
{
    QVariantMap donnees;
    static FidelisationReport fromMap(const QVariantMap &m) { return {m}; }
};

struct AnalyticsReport
{
    QDateTime from, to, generatedAt;
    ReportTotals totals;
    ResponseStats response;
    qint64 open = 0, pending = 0, resolved = 0;
    QList<DayPoint> byDay;
    QList<HourPoint> byHour;
    QList<StageCount> byStage;
    AutomationStats automation;
    ReactivityStats reactivity;
    QList<LostReasonCount> byLostReason;
    FidelisationReport fidelisation;
    QList<AgentStats> byAgent;
    QList<CampaignStats> byCampaign;
    QList<ConversionEvent> events;
    bool partial = false;
    qint64 scannedConversations = 0, scannedMessages = 0;

    static inline const QString kPlafondAtteint =
        QStringLiteral("Plafond d'analyse atteint : les chiffres ci-dessous sont un minimum. Réduisez la période pour "
                       "un total exact.");

    static AnalyticsReport fromMap(const QVariantMap &m);
    // No message in, out or automatic, and no active conversation.
    bool isEmpty() const;
};

} // namespace kovra
