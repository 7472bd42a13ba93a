#pragma once
// The statistics of one WhatsApp template over a period, as the
// "templateAnalytics" function answers (TemplateRepository::analytics): the
// totals sent, delivered, read and clicked, the series day by day, the cost
// of the template's category and the server's diagnosis when the figures are
// empty. `TemplateDailyPoint` is also the day of a campaign's series (the
// campaign records read it), charted by the campaign detail and the template
// analytics screens.
//
// Reading is strict: a value of the wrong kind anywhere fails the whole read
// with RecordTypeError, so no partial result is ever shown.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct TemplateDailyPoint
{
    QDateTime start; // local time; the answer gives seconds since 1970 UTC
    int sent = 0;
    int delivered = 0;
    int read = 0;
    int clicked = 0;

    static TemplateDailyPoint fromMap(const QVariantMap &m);
};

struct TemplateCost
{
    QString category; // "UTILITY", "MARKETING", "AUTHENTICATION" as Meta names it
    QString currency;
    double unit = 0.0;         // average cost of one message sent
    double estimated = 0.0;    // the template's estimated cost over the period
    double categoryCost = 0.0; // billed for the whole category over the period
    int categoryConversations = 0;

    static TemplateCost fromMap(const QVariantMap &m);
};

struct TemplateAnalytics
{
    int sent = 0;
    int delivered = 0;
    int read = 0;
    int clicked = 0;
    QList<TemplateDailyPoint> daily;
    std::optional<TemplateCost> cost;
    int series = 0; // data series Meta returned ("debug")
    int points = 0; // data points Meta returned ("debug")
    std::optional<QString> notice;
    std::optional<QString> activation;

    static TemplateAnalytics fromMap(const QVariantMap &m);
};

namespace analytics_fields {
// Absent or null: 0; any number: its whole part; another kind throws.
int integer(const QVariantMap &m, const QString &key, const QString &record);
// Seconds since 1970 UTC by the integer rule, as a local date-time.
QDateTime timestamp(const QVariantMap &m, const QString &key, const QString &record);
} // namespace analytics_fields

} // namespace kovra
