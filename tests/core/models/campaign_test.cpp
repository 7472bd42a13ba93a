// The campaign records as the server functions write and answer them:
// strict counters, dates in seconds, failures of two lists, the detail's
// optional template statistics, and the lenient per-campaign report row.
#include "models/campaign.h"
#include "models/map_fields.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(Campaign, ADocumentWithoutKeysReadsAsAnEmptyCampaign)
{
    const Campaign c = Campaign::fromMap(QStringLiteral("c1"), {});
    EXPECT_EQ(c.id, QStringLiteral("c1"));
    EXPECT_TRUE(c.channel.isEmpty());
    EXPECT_TRUE(c.templateName.isEmpty());
    EXPECT_TRUE(c.subject.isEmpty());
    EXPECT_EQ(c.recipients + c.sent + c.delivered + c.read + c.failed + c.reactions + c.noEmail + c.noIdm + c.noDate
                  + c.remaining,
              0);
    EXPECT_TRUE(c.reactionEmojis.isEmpty());
    EXPECT_TRUE(c.failures.isEmpty());
    EXPECT_FALSE(c.at.has_value());
    EXPECT_EQ(c.title(), QStringLiteral("Campagne"));
    EXPECT_FALSE(c.isWhatsApp());
}

TEST(Campaign, TitleChannelAndTexts)
{
    Campaign c = Campaign::fromMap("c", {{"channel", "whatsapp"}, {"templateName", "relance_demo"}, {"audience", 42}});
    EXPECT_TRUE(c.isWhatsApp());
    EXPECT_EQ(c.title(), QStringLiteral("relance_demo"));
    EXPECT_EQ(c.audience, QStringLiteral("42")) << "a number under a text key is its decimal text";
    c = Campaign::fromMap("c", {{"channel", "WhatsApp"}, {"templateName", "relance_demo"}, {"subject", "Promo"}});
    EXPECT_FALSE(c.isWhatsApp()) << "the channel is compared exactly";
    EXPECT_EQ(c.title(), QStringLiteral("Promo"));
}

struct DateCase
{
    const char *name;
    QVariant at;
    std::optional<QDateTime> expected;
};

TEST(Campaign, DatesAreSecondsOrDatabaseTimes)
{
    const QDateTime jour2 = QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC);
    const QDateTime stocke = QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::UTC);
    const DateCase cases[] = {
        {"seconds", QVariant(86400), jour2},
        {"seconds_with_a_fraction", QVariant(86400.9), jour2},
        {"database_time", QVariant(stocke), stocke},
        {"text", QVariant(QStringLiteral("2025-03-05")), std::nullopt},
        {"absent", QVariant(), std::nullopt},
        {"boolean", QVariant(true), std::nullopt},
    };
    for (const DateCase &c : cases) {
        const Campaign x = Campaign::fromMap("c", {{"at", c.at}});
        EXPECT_EQ(x.at.has_value(), c.expected.has_value()) << c.name;
        if (x.at && c.expected) {
            EXPECT_EQ(x.at->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.name;
        }
    }
}

struct StrictCase
{
    const char *name;
    QVariantMap doc;
    bool fails;
};

TEST(Campaign, CountersAreStrictNumbers)
{
    const StrictCase cases[] = {
        {"decimal_truncated", {{"recipients", 12.9}}, false},
        {"text_number", {{"recipients", "12"}}, true},
        {"boolean", {{"sent", true}}, true},
        {"null_is_zero", {{"failed", QVariant::fromValue(nullptr)}}, false},
        {"emoji_count_text", {{"reactionEmojis", QVariantMap{{"👍", "3"}}}}, true},
        {"emojis_not_a_map", {{"reactionEmojis", "👍"}}, false},
        {"failures_not_a_list", {{"failures", QVariantMap{{"name", "A"}}}}, true},
        {"failed_contacts_not_a_list", {{"failedContacts", "x"}}, true},
    };
    for (const StrictCase &c : cases) {
        if (c.fails)
            EXPECT_THROW(Campaign::fromMap("c", c.doc), RecordTypeError) << c.name;
        else
            EXPECT_NO_THROW(Campaign::fromMap("c", c.doc)) << c.name;
    }
    EXPECT_EQ(Campaign::fromMap("c", {{"recipients", 12.9}, {"remaining", -3.7}}).recipients, 12);
    EXPECT_EQ(Campaign::fromMap("c", {{"remaining", -3.7}}).remaining, -3);
}

TEST(Campaign, EmojisKeepOnlyPositiveCounts)
{
    const Campaign c = Campaign::fromMap("c", {{"reactionEmojis", QVariantMap{{"👍", 3}, {"❤", 0}, {"😂", 1.5}}}});
    EXPECT_EQ(c.reactionEmojis, (QMap<QString, int>{{"👍", 3}, {"😂", 1}}));
}

TEST(Campaign, FailuresJoinBothListsInOrder)
{
    const Campaign c = Campaign::fromMap(
        "c", {{"failedContacts", QVariantList{QVariantMap{{"convId", "243810000001"}, {"name", "Rose"}, {"error", "131026"}}}},
              {"failures", QVariantList{QVariantMap{{"convId", ""}, {"name", ""}, {"email", "jean@exemple.cd"}},
                                        QStringLiteral("pas une fiche"),
                                        QVariantMap{{"convId", "243810000001"}, {"name", "Rose"}}}}});
    ASSERT_EQ(c.failures.size(), 3);
    EXPECT_EQ(c.failures[0].recipient, QStringLiteral("243810000001"));
    EXPECT_EQ(c.failures[0].label, QStringLiteral("Rose"));
    EXPECT_EQ(c.failures[0].error, QStringLiteral("131026"));
    EXPECT_EQ(c.failures[1].recipient, QStringLiteral("jean@exemple.cd"));
    EXPECT_EQ(c.failures[1].label, QStringLiteral("jean@exemple.cd"));
    EXPECT_TRUE(c.failures[1].error.isEmpty());
    EXPECT_EQ(c.failures[2].recipient, QStringLiteral("243810000001")) << "duplicates kept";
}

TEST(CampaignDetail, StatisticsOnlyWhenAvailableAndGiven)
{
    CampaignDetail d = CampaignDetail::fromMap({{"campaign", QVariantMap{{"id", "c9"}, {"sent", 4}}},
                                                {"metaAvailable", true},
                                                {"reasonCode", "insights"},
                                                {"reason", "Statistiques coupées"}});
    EXPECT_EQ(d.campaign.id, QStringLiteral("c9"));
    EXPECT_EQ(d.campaign.sent, 4);
    EXPECT_FALSE(d.meta.has_value()) << "available but no map";
    EXPECT_TRUE(d.insightsOff());
    EXPECT_EQ(d.reason, QStringLiteral("Statistiques coupées"));

    d = CampaignDetail::fromMap({{"metaAvailable", "true"}, {"meta", QVariantMap{{"sent", 9}}}});
    EXPECT_FALSE(d.meta.has_value()) << "only the boolean true";
    EXPECT_EQ(d.campaign.title(), QStringLiteral("Campagne"));

    d = CampaignDetail::fromMap(
        {{"metaAvailable", true},
         {"meta", QVariantMap{{"sent", 120.7},
                              {"clicked", 3},
                              {"series", QVariantList{QVariantMap{{"start", 86400}, {"sent", 50}}, 7,
                                                      QVariantMap{{"start", 172800}, {"read", 2}}}}}}});
    ASSERT_TRUE(d.meta.has_value());
    EXPECT_EQ(d.meta->sent, 120);
    EXPECT_EQ(d.meta->clicked, 3);
    ASSERT_EQ(d.meta->series.size(), 2) << "elements that are not maps skipped";
    EXPECT_EQ(d.meta->series[0].sent, 50);
    EXPECT_EQ(d.meta->series[1].read, 2);
    EXPECT_FALSE(d.insightsOff());

    EXPECT_THROW(CampaignDetail::fromMap({{"campaign", "c9"}}), RecordTypeError);
    EXPECT_THROW(CampaignDetail::fromMap({{"campaign", QVariantMap{{"sent", "4"}}}}), RecordTypeError);
}

TEST(CampaignStats, LenientRowAndItsRate)
{
    const CampaignStats vide = CampaignStats::fromMap({{"contacts", "beaucoup"}, {"title", 7}});
    EXPECT_EQ(vide.contacts, 0);
    EXPECT_EQ(vide.title, QStringLiteral("7"));
    EXPECT_FALSE(vide.rate().has_value());
    struct
    {
        qint64 contacts, conversions;
        double rate;
    } cases[] = {{2, 1, 50.0}, {3, 1, 33.3}, {3, 2, 66.7}, {8, 1, 12.5}, {1000, 1, 0.1}};
    for (const auto &c : cases) {
        const CampaignStats s = CampaignStats::fromMap({{"contacts", c.contacts}, {"conversions", c.conversions}});
        ASSERT_TRUE(s.rate().has_value());
        EXPECT_DOUBLE_EQ(*s.rate(), c.rate) << c.contacts << " / " << c.conversions;
    }
}

} // namespace
