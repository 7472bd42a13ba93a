// The analytics answer read into records: lenient numbers, texts and flags,
// strict sub-maps and lists.
#include "models/analytics_report.h"
#include "models/map_fields.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(AnalyticsReport, TheEmptyMapIsAnEmptyReport)
{
    const AnalyticsReport r = AnalyticsReport::fromMap({});
    const QDateTime epoque = QDateTime::fromMSecsSinceEpoch(0);
    EXPECT_EQ(r.from, epoque);
    EXPECT_EQ(r.to, epoque);
    EXPECT_EQ(r.generatedAt, epoque);
    EXPECT_EQ(r.totals.conversations, 0);
    EXPECT_FALSE(r.totals.callAnswerRate.has_value());
    EXPECT_FALSE(r.response.firstResponseMedianSec.has_value());
    EXPECT_FALSE(r.reactivity.medianSec.has_value());
    EXPECT_TRUE(r.byDay.isEmpty());
    EXPECT_TRUE(r.events.isEmpty());
    EXPECT_FALSE(r.partial);
    EXPECT_EQ(r.open + r.pending + r.resolved, 0);
    EXPECT_EQ(r.scannedConversations + r.scannedMessages, 0);
    EXPECT_TRUE(r.isEmpty());
}

TEST(AnalyticsReport, ReadingRules)
{
    const AnalyticsReport r = AnalyticsReport::fromMap({
        {"from", 1741132800000.0},
        {"totals", QVariantMap{{"conversations", 12.5}, {"callAnswerRate", 1}, {"messagesIn", "40"}}},
        {"byDay", QVariantList{QStringLiteral("2025-03-05"), QVariantMap{{"date", "2025-03-05"}, {"in", 3}}}},
        {"partial", QStringLiteral("true")},
        {"statuses", QVariantMap{{"open", 4}}},
        {"response", QVariantMap{{"firstResponseMedianSec", 90.9}}},
        {"events", QVariantList{QVariantMap{{"event", "Purchase"}, {"at", 1000}, {"phone", 243812345678LL}}}},
        {"byStage", QVariantList{QVariantMap{{"stage", "Gagné"}, {"isWon", true}, {"isLost", 1}, {"ageMedianDays", 2}}}},
        {"automation", QVariantMap{{"byReason", QVariantList{1, QVariantMap{{"reason", "mot-clé"}}}}}},
        {"fidelisation", QVariantMap{{"renouvellements", 3}}},
    });
    EXPECT_EQ(r.from, QDateTime::fromMSecsSinceEpoch(1741132800000LL));
    EXPECT_EQ(r.totals.conversations, 12);
    ASSERT_TRUE(r.totals.callAnswerRate.has_value());
    EXPECT_DOUBLE_EQ(*r.totals.callAnswerRate, 1.0);
    EXPECT_EQ(r.totals.messagesIn, 0) << "a text is not a number";
    ASSERT_EQ(r.byDay.size(), 1);
    EXPECT_EQ(r.byDay[0].in, 3);
    EXPECT_FALSE(r.partial);
    EXPECT_EQ(r.open, 4);
    EXPECT_EQ(r.pending, 0);
    EXPECT_EQ(r.response.firstResponseMedianSec, 90);
    ASSERT_EQ(r.events.size(), 1);
    EXPECT_EQ(r.events[0].phone, QStringLiteral("243812345678"));
    EXPECT_EQ(r.events[0].at, QDateTime::fromMSecsSinceEpoch(1000));
    ASSERT_EQ(r.byStage.size(), 1);
    EXPECT_TRUE(r.byStage[0].isWon);
    EXPECT_FALSE(r.byStage[0].isLost);
    EXPECT_EQ(r.byStage[0].ageMedianDays, 2.0);
    EXPECT_EQ(r.automation.byReason.size(), 1);
    EXPECT_EQ(r.fidelisation.donnees.value(QStringLiteral("renouvellements")), 3);
    EXPECT_FALSE(r.isEmpty());
}

TEST(AnalyticsReport, EmptinessLooksAtMessagesAndConversationsOnly)
{
    EXPECT_TRUE(AnalyticsReport::fromMap({{"totals", QVariantMap{{"conversations", 0}, {"messagesIn", 0}, {"callsIn", 5}}}})
                    .isEmpty());
    EXPECT_FALSE(AnalyticsReport::fromMap({{"totals", QVariantMap{{"messagesAuto", 1}}}}).isEmpty());
}

TEST(AnalyticsReport, AValueOfTheWrongKindFailsTheReading)
{
    const struct
    {
        const char *cas;
        QVariantMap carte;
    } cas[] = {
        {"totals en liste", {{"totals", QVariantList{}}}},
        {"byAgent en table", {{"byAgent", QVariantMap{}}}},
        {"médiane en texte", {{"response", QVariantMap{{"replyMedianSec", "12"}}}}},
        {"médiane d'un agent", {{"byAgent", QVariantList{QVariantMap{{"firstResponseMedianSec", true}}}}}},
        {"buckets", {{"reactivity", QVariantMap{{"buckets", 3}}}}},
    };
    for (const auto &c : cas)
        EXPECT_THROW(AnalyticsReport::fromMap(c.carte), RecordTypeError) << c.cas;
    EXPECT_NO_THROW(AnalyticsReport::fromMap({{"totals", QVariant()}, {"byDay", QVariant()}}));
}

} // namespace
