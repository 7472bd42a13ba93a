#pragma once
// The broadcast campaigns as the application reads them. The server
// functions that send a campaign batch by batch create and update one
// document per campaign (tenants/<tenantId>/campaigns/<id>); the application
// never writes them. `Campaign` is one such document, `CampaignFailure` one
// recipient it failed to reach, `CampaignDetail` the answer of
// "campaignDetail" with the template statistics (`CampaignMeta`) that the
// WhatsApp side publishes for the campaign's window, and `CampaignStats` the
// per-campaign row of the activity report ("byCampaign").
//
// Campaign records are strict: a counter holding anything but a number, or
// a failure list that is not a list, fails the whole record
// (RecordTypeError), so that the history shows a reading error rather than
// wrong figures. `CampaignStats` is lenient and never fails.
#include "models/template_analytics.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct CampaignFailure
{
    // The conversation identifier (WhatsApp) or the e-mail address.
    QString recipient;
    // The contact's name, else the recipient.
    QString label;
    // The server's reason, possibly empty.
    QString error;

    static CampaignFailure fromMap(const QVariantMap &m);
};

struct Campaign
{
    QString id;
    QString channel; // "whatsapp" or "email"
    QString templateName;
    QString subject;
    QString audience;
    QString city;
    int recipients = 0;
    int sent = 0;
    int delivered = 0;
    int read = 0;
    int failed = 0;
    int reactions = 0;
    int noEmail = 0;
    int noIdm = 0;
    int noDate = 0;
    int remaining = 0;
    // Emoji -> count, only counts above 0.
    QMap<QString, int> reactionEmojis;
    // "failedContacts" then "failures", in list order, duplicates kept.
    QList<CampaignFailure> failures;
    std::optional<QDateTime> at;
    QString byName;

    // Throws RecordTypeError on a value of the wrong kind.
    static Campaign fromMap(const QString &id, const QVariantMap &m);

    // The subject, else the template's name, else "Campagne".
    QString title() const;
    bool isWhatsApp() const { return channel == QLatin1String("whatsapp"); }
};

struct CampaignMeta
{
    int sent = 0;
    int clicked = 0;
    QList<TemplateDailyPoint> series;

    static CampaignMeta fromMap(const QVariantMap &m);
};

struct CampaignDetail
{
    Campaign campaign;
    std::optional<CampaignMeta> meta;
    QString reason;
    QString reasonCode;

    static CampaignDetail fromMap(const QVariantMap &m);

    // The statistics are missing because template insights are off for the account.
    bool insightsOff() const { return reasonCode == QLatin1String("insights"); }
};

// One row of the activity report's per-campaign table.
struct CampaignStats
{
    QString sourceId, title;
    qint64 contacts = 0, newContacts = 0, conversions = 0;

    static CampaignStats fromMap(const QVariantMap &m);

    // Conversions per contact in percent with one decimal (1 of 3: 33.3);
    // none below one contact.
    std::optional<double> rate() const;
};

namespace campaign_fields {
// The reading rules of the campaign records, shared with the screens that
// read a server function's answer the same way.
// The text form, empty when absent or null.
QString text(const QVariantMap &m, const QString &key);
// A database time as it is; a number as seconds since 1970 (UTC); else none.
std::optional<QDateTime> date(const QVariant &v);
} // namespace campaign_fields

} // namespace kovra
