// The stock lines of a queued operation, the counter keys and the chip
// counts.
#include "db/chip_counts.h"
#include "db/stock_lines.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kovra::db;

namespace {

struct Line
{
    QString product;
    QString type;
    double delta;
    QString city;
};

QList<Line> linesOf(const char *kind, const char *payload)
{
    QList<Line> out;
    for (const auto &c : lignesStockDeLaCharge(77, QString::fromLatin1(kind), "l1", QString::fromUtf8(payload), "t1")) {
        EXPECT_EQ(c.localId.value(), QStringLiteral("l1"));
        EXPECT_EQ(c.tenantId.value(), QStringLiteral("t1"));
        EXPECT_EQ(c.createdAt.value(), 77);
        out << Line{c.productId.value(), c.type.value(), c.delta.value(),
                    c.cityId.present() ? c.cityId.value() : QStringLiteral("<absent>")};
    }
    return out;
}

TEST(StockLines, EachKindAndPayloadGivesItsLines)
{
    struct Case
    {
        const char *name;
        const char *kind;
        const char *payload;
        QList<Line> expected;
    };
    const Case cases[] = {
        {"vente livrée", "register_operation",
         R"({"delivered":true,"lines":[{"productId":"A","nature":"produit","qte":2},)"
         R"({"productId":"A","nature":"produit","qte":"1.5"},{"productId":"B","nature":"service","qte":4}]})",
         {{"A", "vente", -3.5, "<absent>"}}},
        {"vente sans livraison dite", "register_operation",
         R"({"lines":[{"productId":"B","nature":"produit","qte":1},{"productId":"A","nature":"produit","qte":2}]})",
         {{"B", "vente", -1, "<absent>"}, {"A", "vente", -2, "<absent>"}}},
        {"vente de zéro", "register_operation", R"({"lines":[{"productId":"A","nature":"produit","qte":"x"}]})",
         {{"A", "vente", -0.0, "<absent>"}}},
        {"non livrée", "register_operation",
         R"({"delivered":false,"lines":[{"productId":"A","nature":"produit","qte":2}]})", {}},
        {"démonstration", "register_operation",
         R"({"kind":"demo","lines":[{"productId":"A","nature":"produit","qte":2}]})", {}},
        {"lignes absentes", "register_operation", R"({"delivered":true})", {}},
        {"lignes vides ou sans produit", "register_operation",
         R"({"lines":[1,"x",{"nature":"produit","qte":2},{"productId":"","nature":"produit","qte":2}]})", {}},
        {"entrée", "register_stock_moves",
         R"({"type":"entree","cityId":"b1","lines":[{"productId":"A","qte":5},{"productId":"A","qte":"2"}]})",
         {{"A", "entree", 7, "b1"}}},
        {"sortie", "register_stock_moves", R"({"type":"sortie","cityId":"b2","lines":[{"productId":"A","qte":3}]})",
         {{"A", "sortie", -3, "b2"}}},
        {"inventaire à zéro", "register_stock_moves",
         R"({"type":"inventaire","lines":[{"productId":"A","qte":0}]})", {{"A", "inventaire", 0, ""}}},
        {"entrée de zéro", "register_stock_moves", R"({"type":"entree","lines":[{"productId":"A","qte":0}]})", {}},
        {"type inconnu", "register_stock_moves", R"({"type":"transfert","lines":[{"productId":"A","qte":4}]})", {}},
        {"entrée à valider", "register_stock_moves",
         R"({"type":"entree","aValider":true,"lines":[{"productId":"A","qte":4}]})", {}},
        {"pas un objet", "register_operation", R"([1,2])", {}},
        {"pas du JSON", "register_stock_moves", "{lines", {}},
        {"autre genre", "send_text", R"({"lines":[{"productId":"A","nature":"produit","qte":2}]})", {}},
    };
    for (const Case &k : cases) {
        const QList<Line> actual = linesOf(k.kind, k.payload);
        ASSERT_EQ(actual.size(), k.expected.size()) << k.name;
        for (int i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].product, k.expected[i].product) << k.name;
            EXPECT_EQ(actual[i].type, k.expected[i].type) << k.name;
            EXPECT_DOUBLE_EQ(actual[i].delta, k.expected[i].delta) << k.name;
            EXPECT_EQ(actual[i].city, k.expected[i].city) << k.name;
        }
    }
}

TEST(CounterKey, LabelsBecomeKeys)
{
    struct Case
    {
        const char *label;
        const char *key;
    };
    const Case cases[] = {
        {"Équipe Nord", "equipe_nord"},
        {"  --Zone/Est--  ", "zone_est"},
        {"Prospect à relancer", "prospect_a_relancer"},
        {"Çà et là, où ? Île", "ca_et_la_ou_ile"},
        {"Señor Œuvre", "se_or_uvre"},
        {"!!!", ""},
        {"", ""},
        {"Agence 12 / Kinshasa", "agence_12_kinshasa"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(counterKey(QString::fromUtf8(k.label)), QString::fromUtf8(k.key)) << k.label;
    const QString fifty(50, QLatin1Char('a'));
    EXPECT_EQ(counterKey(fifty), QString(40, QLatin1Char('a')));
}

TEST(ChipCounts, ReadsTheWorkspaceAndUserCounters)
{
    const auto all = ChipCounts::countersFromData(
        QJsonDocument::fromJson(R"({"total":30,"unread":12.7,"resolved":"9","stage_prospect_a_relancer":4,)"
                                R"("city_goma":6,"cityUnread_goma":2,"meta":{"x":1}})")
            .object());
    EXPECT_EQ(all.value("unread"), 12);
    EXPECT_FALSE(all.contains("resolved")); // a text is left out
    EXPECT_FALSE(all.contains("meta"));

    const ChipCounts counts(all, std::nullopt);
    EXPECT_EQ(counts.total(), 30);
    EXPECT_EQ(counts.unread(), 12);
    EXPECT_EQ(counts.pending(), 0);
    EXPECT_EQ(counts.resolved(), 0);
    EXPECT_EQ(counts.mine(), 0); // the user's document is missing
    EXPECT_EQ(counts.stage("Prospect à relancer"), 4);
    EXPECT_EQ(counts.city("Goma"), (BranchCount{6, 2}));
    EXPECT_EQ(counts.city("Bukavu"), (BranchCount{0, 0}));
    EXPECT_TRUE(counts.workspace().has_value());

    const ChipCounts unavailable(std::nullopt, ChipCounts::Counters{{"mine", 3}});
    EXPECT_FALSE(unavailable.workspace().has_value());
    EXPECT_EQ(unavailable.total(), 0);
    EXPECT_EQ(unavailable.mine(), 3);
}

} // namespace
