// The template record read from "listTemplates" (defaults, strict kinds,
// texts of its components, labels, variables and their filling, the dynamic
// link button) and the template statistics read from "templateAnalytics".
#include "models/map_fields.h"
#include "models/template_analytics.h"
#include "models/whatsapp_template.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

QVariantMap composant(const char *type, QVariantMap autres = {})
{
    autres.insert(QStringLiteral("type"), QString::fromLatin1(type));
    return autres;
}

WhatsAppTemplate avec(QVariantList composants)
{
    return WhatsAppTemplate::fromMap({{"name", "m"}, {"components", composants}});
}

} // namespace

TEST(WhatsAppTemplateTest, ANameAloneTakesEveryDefault)
{
    const WhatsAppTemplate t = WhatsAppTemplate::fromMap({{"name", "bienvenue"}});
    EXPECT_EQ(t.name, "bienvenue");
    EXPECT_FALSE(t.id);
    EXPECT_EQ(t.status, "PENDING");
    EXPECT_EQ(t.category, "UTILITY");
    EXPECT_EQ(t.language, "");
    EXPECT_FALSE(t.rejectedReason);
    EXPECT_TRUE(t.components.isEmpty());
    EXPECT_EQ(t.bodyText(), "");
    EXPECT_FALSE(t.headerText());
    EXPECT_FALSE(t.footerText());
    EXPECT_EQ(t.headerFormat(), "");
    EXPECT_FALSE(t.veutImage());
    EXPECT_TRUE(t.buttonLabels().isEmpty());
    EXPECT_EQ(t.variableCount(), 0);
    EXPECT_FALSE(t.dynamicUrlButtonIndex());
    EXPECT_FALSE(t.dynamicUrlButtonUrl());
    EXPECT_FALSE(t.renderHeader({"a"}));

    const WhatsAppTemplate nuls = WhatsAppTemplate::fromMap(
        {{"id", QVariant::fromValue(nullptr)}, {"status", QVariant::fromValue(nullptr)}, {"rejected_reason", "Spam"}});
    EXPECT_EQ(nuls.status, "PENDING");
    EXPECT_EQ(nuls.rejectedReason, "Spam");
}

TEST(WhatsAppTemplateTest, AValueOfTheWrongKindFailsTheRecord)
{
    const struct
    {
        const char *cas;
        QVariantMap map;
    } cas[] = {
        {"numeric name", {{"name", 12}}},
        {"numeric id", {{"id", 42}}},
        {"status as a list", {{"status", QVariantList{"APPROVED"}}}},
        {"components as a map", {{"components", QVariantMap{{"type", "BODY"}}}}},
        {"a component that is a text", {{"components", QVariantList{"BODY"}}}},
    };
    for (const auto &c : cas)
        EXPECT_THROW(WhatsAppTemplate::fromMap(c.map), RecordTypeError) << c.cas;
}

TEST(WhatsAppTemplateTest, ComponentsAreFoundByTheirTypeInAnyCase)
{
    const WhatsAppTemplate t = avec({composant("header", {{"format", "image"}}),
                                     composant("body", {{"text", "Bonjour"}, {"extra", 1}}),
                                     composant("BODY", {{"text", "second"}}), QVariantMap{{"text", "sans type"}},
                                     composant("Footer", {{"text", "Kovra"}})});
    EXPECT_EQ(t.bodyText(), "Bonjour");
    EXPECT_EQ(t.headerFormat(), "IMAGE");
    EXPECT_TRUE(t.veutImage());
    EXPECT_FALSE(t.headerText()); // a media header has no text
    EXPECT_EQ(t.footerText(), "Kovra");
    // Unread keys stay as received.
    EXPECT_EQ(t.component("BODY")->value("extra").toInt(), 1);
}

TEST(WhatsAppTemplateTest, ButtonLabelsTakeTheFirstPresentKey)
{
    const WhatsAppTemplate t = avec({composant(
        "BUTTONS", {{"buttons", QVariantList{QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Oui"}},
                                             QVariantMap{{"type", "PHONE_NUMBER"}, {"phone_number", "+243810000000"}},
                                             QVariantMap{{"type", "URL"}, {"text", ""}, {"url", "https://k.cd"}},
                                             QVariantMap{{"type", "URL"}, {"text", QVariant::fromValue(nullptr)},
                                                         {"url", "https://k.cd/a"}},
                                             "pas un bouton", QVariantMap{{"text", 7}}}}})});
    // A present empty text wins over the address and is dropped; a null one
    // does not; numbers are given in their text form.
    EXPECT_EQ(t.buttonLabels(), (QStringList{"Oui", "+243810000000", "https://k.cd/a", "7"}));
}

TEST(WhatsAppTemplateTest, TheDynamicLinkButtonIsTheFirstUrlWithTheExactMarker)
{
    const auto boutons = [](QVariantList liste) { return avec({composant("BUTTONS", {{"buttons", liste}})}); };
    const WhatsAppTemplate t = boutons({QVariantMap{{"type", "URL"}, {"url", "https://k.cd/fixe"}},
                                        QVariantMap{{"type", "url"}, {"url", "https://k.cd/suivi/{{1}}"}}});
    EXPECT_EQ(t.dynamicUrlButtonIndex(), 1);
    EXPECT_EQ(t.dynamicUrlButtonUrl(), "https://k.cd/suivi/{{1}}");

    // Positions count every button, whatever its type.
    const WhatsAppTemplate mixte = boutons({QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Oui"}},
                                            QVariantMap{{"type", "PHONE_NUMBER"}, {"url", "{{1}}"}},
                                            QVariantMap{{"type", "URL"}, {"url", "https://k.cd/{{1}}"}}});
    EXPECT_EQ(mixte.dynamicUrlButtonIndex(), 2);

    const WhatsAppTemplate espaces = boutons({QVariantMap{{"type", "URL"}, {"url", "https://k.cd/{{ 1 }}"}}});
    EXPECT_FALSE(espaces.dynamicUrlButtonIndex());
    EXPECT_FALSE(espaces.dynamicUrlButtonUrl());
}

TEST(WhatsAppTemplateTest, VariablesAreCountedAsWritten)
{
    const struct
    {
        const char *corps;
        int n;
    } cas[] = {
        {"Bonjour {{1}} et {{1}}", 1},
        {"Bonjour {{1}} et {{ 1 }}", 2},
        {"{{1}} puis {{3}}", 2},
        {"{{12}} {{1}} {{ 2}}", 3},
        {"{1} {{a}} {{}}", 0},
    };
    for (const auto &c : cas)
        EXPECT_EQ(avec({composant("BODY", {{"text", QString::fromUtf8(c.corps)}})}).variableCount(), c.n) << c.corps;
    // Only the body is counted.
    EXPECT_EQ(avec({composant("HEADER", {{"text", "{{1}}"}}), composant("BODY", {{"text", "x"}})}).variableCount(), 0);
}

TEST(WhatsAppTemplateTest, FillingReplacesEachNumberInTurnAndLiterally)
{
    const QString corps = QStringLiteral("Cher {{1}}, votre {{ 2 }} ({{1}}) — {{10}} {{12}}");
    const struct
    {
        const char *cas;
        QStringList valeurs;
        const char *attendu;
    } cas[] = {
        {"two values", {"Awa", "colis"}, "Cher Awa, votre colis (Awa) — {{10}} {{12}}"},
        {"one value", {"Awa"}, "Cher Awa, votre {{ 2 }} (Awa) — {{10}} {{12}}"},
        {"no value", {}, "Cher {{1}}, votre {{ 2 }} ({{1}}) — {{10}} {{12}}"},
        {"special characters", {"\\1 $1 &", "%2"}, "Cher \\1 $1 &, votre %2 (\\1 $1 &) — {{10}} {{12}}"},
        {"a value holding the next marker", {"{{2}}", "B"}, "Cher B, votre B (B) — {{10}} {{12}}"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(WhatsAppTemplate::fillVariables(corps, c.valeurs), QString::fromUtf8(c.attendu)) << c.cas;

    const WhatsAppTemplate t = avec({composant("HEADER", {{"format", "TEXT"}, {"text", "Offre {{1}}"}}),
                                     composant("BODY", {{"text", "Bonjour {{1}}"}})});
    EXPECT_EQ(t.renderBody({"Awa"}), "Bonjour Awa");
    EXPECT_EQ(t.renderHeader({"Awa"}), "Offre Awa");
    EXPECT_EQ(avec({composant("BODY", {{"text", "x"}})}).renderHeader({"Awa"}), std::nullopt);
}

// ------------------------------------------------------------ Statistics

TEST(TemplateAnalyticsTest, AnEmptyAnswerReadsAsNothing)
{
    const TemplateAnalytics a = TemplateAnalytics::fromMap({});
    EXPECT_EQ(a.sent + a.delivered + a.read + a.clicked, 0);
    EXPECT_TRUE(a.daily.isEmpty());
    EXPECT_FALSE(a.cost);
    EXPECT_EQ(a.series, 0);
    EXPECT_EQ(a.points, 0);
    EXPECT_FALSE(a.notice);
    EXPECT_FALSE(a.activation);
}

TEST(TemplateAnalyticsTest, AFullAnswerIsReadWithItsSeries)
{
    const QVariantMap reponse{
        {"totals", QVariantMap{{"sent", 12.9}, {"delivered", 11}, {"read", 7}, {"clicked", qint64(2)}}},
        {"daily", QVariantList{QVariantMap{{"start", 86400}, {"sent", 5}}, QVariantMap{{"sent", 7}, {"read", -1.5}}}},
        {"cost", QVariantMap{{"category", "MARKETING"}, {"currency", "USD"}, {"unit", 0.0125}, {"estimated", 1},
                             {"categoryCost", 4.5}, {"categoryConversations", 360.7}}},
        {"debug", QVariantMap{{"series", 2}, {"points", 9}, {"notice", "Données partielles"}}},
        {"activation", "Statistiques activées"},
        {"start", 0},
        {"end", 86400},
    };
    const TemplateAnalytics a = TemplateAnalytics::fromMap(reponse);
    EXPECT_EQ(a.sent, 12);
    EXPECT_EQ(a.delivered, 11);
    EXPECT_EQ(a.read, 7);
    EXPECT_EQ(a.clicked, 2);
    ASSERT_EQ(a.daily.size(), 2);
    EXPECT_EQ(a.daily.at(0).start.toUTC(), QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(a.daily.at(0).start.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(a.daily.at(1).start.toUTC(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(a.daily.at(1).read, -1);
    ASSERT_TRUE(a.cost);
    EXPECT_EQ(a.cost->category, "MARKETING");
    EXPECT_DOUBLE_EQ(a.cost->unit, 0.0125);
    EXPECT_DOUBLE_EQ(a.cost->estimated, 1.0);
    EXPECT_EQ(a.cost->categoryConversations, 360);
    EXPECT_EQ(a.series, 2);
    EXPECT_EQ(a.points, 9);
    EXPECT_EQ(a.notice, "Données partielles");
    EXPECT_EQ(a.activation, "Statistiques activées");

    // A point without a start, or with a null one, is at the epoch.
    EXPECT_EQ(TemplateDailyPoint::fromMap({{"start", QVariant::fromValue(nullptr)}}).start.toMSecsSinceEpoch(), 0);
}

TEST(TemplateAnalyticsTest, AnyWrongKindFailsTheWholeRead)
{
    const struct
    {
        const char *cas;
        QVariantMap reponse;
    } cas[] = {
        {"daily as a map", {{"daily", QVariantMap{}}}},
        {"a day that is a number", {{"daily", QVariantList{3}}}},
        {"a total as text", {{"totals", QVariantMap{{"sent", "12"}}}}},
        {"totals as a list", {{"totals", QVariantList{}}}},
        {"a start as text", {{"daily", QVariantList{QVariantMap{{"start", "hier"}}}}}},
        {"debug as text", {{"debug", "rien"}}},
        {"a numeric notice", {{"debug", QVariantMap{{"notice", 3}}}}},
        {"a numeric activation", {{"activation", 1}}},
        {"a numeric currency", {{"cost", QVariantMap{{"currency", 978}}}}},
        {"a period as text", {{"end", "demain"}}},
    };
    for (const auto &c : cas)
        EXPECT_THROW(TemplateAnalytics::fromMap(c.reponse), RecordTypeError) << c.cas;
    // A cost that is not a map is simply no cost.
    EXPECT_FALSE(TemplateAnalytics::fromMap({{"cost", QVariantList{1}}}).cost);
}
