#include "platform/backend/model/paths.h"
#include "platform/backend/model/value.h"
#include "platform/model/value_generator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace kovra::backend;

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

int keyOrder(const QByteArray &a, const QByteArray &b)
{
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (c != 0)
        return sign(c);
    return sign(int(a.size() > b.size()) - int(a.size() < b.size()));
}

QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

struct Ranked
{
    int rank;
    Value value;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 k2p53 = qint64(1) << 53;

// Representative values in the database's order; equal ranks compare equal.
std::vector<Ranked> orderedTable()
{
    return {
        {0, Value()},
        {1, Value(false)},
        {2, Value(true)},
        {3, Value(kNaN)},
        {4, Value(-kInf)},
        {5, Value(kMin)},
        {5, Value(-9223372036854775808.0)},
        {6, Value(kMin + 1)},
        {7, Value(-1.5)},
        {8, Value(-1)},
        {8, Value(-1.0)},
        {9, Value(0)},
        {9, Value(0.0)},
        {9, Value(-0.0)},
        {10, Value(0.5)},
        {11, Value(1)},
        {11, Value(1.0)},
        {12, Value(k2p53)},
        {12, Value(9007199254740992.0)},
        {13, Value(k2p53 + 1)},
        {14, Value(k2p53 + 2)},
        {14, Value(9007199254740994.0)},
        {15, Value(kMax - 1)},
        {16, Value(kMax)},
        {17, Value(9223372036854775808.0)},
        {18, Value(kInf)},
        {19, Value(Timestamp{-1, 999'999'000})},
        {20, Value(Timestamp{0, 0})},
        {21, Value(Timestamp{0, 1000})},
        {22, Value(Timestamp{1'700'000'000, 0})},
        {23, Value(PendingServerTimestamp{Timestamp{0, 0}})},
        {24, Value(PendingServerTimestamp{Timestamp{5, 0}})},
        {25, Value("")},
        {26, Value(QString(QChar(0)))},
        {27, Value(QString(QChar(0)) + QLatin1Char('a'))},
        {28, Value("A")},
        {29, Value("a")},
        {30, Value(QString(QStringLiteral("a")) + QChar(0))},
        {31, Value("ab")},
        {32, Value(QStringLiteral("\u00e9"))},
        {33, Value(QStringLiteral("\ue000"))},
        {34, Value(QStringLiteral("\ufffd"))},
        {35, Value(fromUcs4(0x1F600))},
        {36, Value(fromUcs4(0x1F600) + QLatin1Char('a'))},
        {37, Value::bytes(QByteArray())},
        {38, Value::bytes(QByteArray(1, '\0'))},
        {39, Value::bytes(QByteArray("\x01\xff", 2))},
        {40, Value::bytes(QByteArray("\xff", 1))},
        {41, Value::reference("a/b")},
        {42, Value::reference("a/b/c/d")},
        {43, Value::reference("a/z")},
        {44, Value::reference("a-/a")},
        {45, Value::reference("b/a")},
        {46, Value(GeoPoint{-10, 5})},
        {47, Value(GeoPoint{0, 0})},
        {48, Value(GeoPoint{0, 1})},
        {49, Value(GeoPoint{10, -5})},
        {50, Value(Array{})},
        {51, Value(Array{Value()})},
        {52, Value(Array{Value(1)})},
        {52, Value(Array{Value(1.0)})},
        {53, Value(Array{Value(1), Value("a")})},
        {54, Value(Array{Value(2)})},
        {55, Value(Array{Value("a")})},
        {56, Value(Map{})},
        {57, Value(Map{{"a", Value(1)}})},
        {57, Value(Map{{"a", Value(1.0)}})},
        {58, Value(Map{{"a", Value(1)}, {"b", Value(0)}})},
        {59, Value(Map{{"a", Value(2)}})},
        {60, Value(Map{{"b", Value(0)}})},
        {61, Value(Map{{QStringLiteral("\ue000"), Value(1)}})},
        {62, Value(Map{{fromUcs4(0x1F600), Value(1)}})},
    };
}

TEST(BackendValue, OrderTableHoldsForEveryPair)
{
    const auto table = orderedTable();
    for (const Ranked &a : table) {
        for (const Ranked &b : table) {
            const int expected = sign(a.rank - b.rank);
            EXPECT_EQ(sign(compare(a.value, b.value)), expected)
                << a.value.debugString().toStdString() << " vs " << b.value.debugString().toStdString();
            EXPECT_EQ(keyOrder(a.value.indexKey(), b.value.indexKey()), expected)
                << "key of " << a.value.debugString().toStdString() << " vs "
                << b.value.debugString().toStdString();
        }
    }
}

TEST(BackendValue, StrictEqualityKeepsTypes)
{
    struct Case
    {
        Value a, b;
        bool equal;
    };
    const Case cases[] = {
        {Value(1), Value(1), true},
        {Value(1), Value(1.0), false},
        {Value(kNaN), Value(kNaN), true},
        {Value(0.0), Value(-0.0), true},
        {Value("a"), Value::bytes("a"), false},
        {Value("a/b"), Value::reference("a/b"), false},
        {Value(Array{Value(1), Value(Map{{"x", Value("y")}})}), Value(Array{Value(1), Value(Map{{"x", Value("y")}})}),
         true},
        {Value(Array{Value(1)}), Value(Array{Value(1.0)}), false},
        {Value(Map{{"a", Value(1)}}), Value(Map{{"a", Value(1)}, {"b", Value()}}), false},
        {Value(Timestamp{1, 1000}), Value(Timestamp{1, 1999}), true}, // kept to the microsecond
        {Value(PendingServerTimestamp{Timestamp{1, 0}}), Value(Timestamp{1, 0}), false},
        {Value::increment(qint64(1)), Value::increment(qint64(1)), true},
        {Value::increment(qint64(1)), Value::increment(1.0), false},
        {Value::serverTimestamp(), Value::deleteField(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.debugString().toStdString() << " / " << c.b.debugString().toStdString();
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(BackendValue, TypedReadsFallBackOnWrongType)
{
    EXPECT_TRUE(Value(true).toBool());
    EXPECT_FALSE(Value(1).toBool());
    EXPECT_EQ(Value(42).toInt(), 42);
    EXPECT_EQ(Value(4.2).toInt(-1), -1);
    EXPECT_DOUBLE_EQ(Value(42).toDouble(), 42.0);
    EXPECT_DOUBLE_EQ(Value("x").toDouble(3.5), 3.5);
    EXPECT_EQ(Value(7).toString(), QString());
    EXPECT_TRUE(Value("x").toArray().empty());
    EXPECT_TRUE(Value(1).toMap().empty());
    EXPECT_EQ(Value(1).sentinel(), nullptr);
    EXPECT_EQ(Value(Timestamp{3, 123'456'789}).toTimestamp(), (Timestamp{3, 123'456'000}));
    EXPECT_EQ(Value::reference("a/b").referencePath(), QStringLiteral("a/b"));
    EXPECT_EQ(Value(1).type(), ValueType::Integer);
    EXPECT_EQ(Value(1.0).type(), ValueType::Double);

    const Value nested(Map{{"a", Value(Map{{"b", Value(Array{Value(1)})}})}, {"c", Value(2)}});
    ASSERT_NE(nested.at(FieldPath::parse("a.b").value()), nullptr);
    EXPECT_EQ(*nested.at(FieldPath::parse("a.b").value()), Value(Array{Value(1)}));
    EXPECT_EQ(nested.at(FieldPath::parse("c.d").value()), nullptr);
    EXPECT_EQ(nested.at(FieldPath::parse("x").value()), nullptr);

    EXPECT_TRUE(Value(Map{{"a", Value(Map{{"t", Value::serverTimestamp()}})}}).containsSentinel());
    EXPECT_FALSE(nested.containsSentinel());
}

TEST(BackendValue, TimestampConversions)
{
    EXPECT_EQ(Timestamp::fromMillis(-1), (Timestamp{-1, 999'000'000}));
    EXPECT_EQ(Timestamp::fromMillis(1500), (Timestamp{1, 500'000'000}));
    EXPECT_EQ(Timestamp::fromMicros(-1), (Timestamp{-1, 999'999'000}));
    EXPECT_EQ((Timestamp{-1, 999'999'000}).toMicros(), -1);
    EXPECT_EQ((Timestamp{2, 1'999'999}).toMillis(), 2001);
    EXPECT_EQ((Timestamp{2, 1'999'999}).truncatedToMicros(), (Timestamp{2, 1'999'000}));
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    EXPECT_EQ(Timestamp::fromDateTime(dt).toDateTime(), dt);
    EXPECT_LT((Timestamp{1, 0}), (Timestamp{1, 1}));
    const Timestamp now = Timestamp::now();
    EXPECT_LE(std::abs(now.toMillis() - QDateTime::currentMSecsSinceEpoch()), 1000);
}

std::vector<Value> roundTripValues()
{
    std::vector<Value> out;
    for (const Ranked &r : orderedTable())
        out.push_back(r.value);
    out.push_back(Value(Timestamp{-62'000'000'000, 123'456'000}));
    out.push_back(Value(PendingServerTimestamp{Timestamp{12, 123'456'789}}));
    out.push_back(Value(QStringLiteral("Façade « été » ") + fromUcs4(0x1F600)));
    out.push_back(Value::bytes(QByteArray(1000, '\x7f')));
    Map deep{{"list", Value(Array{Value(1), Value(2.5), Value(Map{{"k", Value(Array{Value(), Value(true)})}})})},
             {"empty", Value(Map{})},
             {"when", Value(Timestamp{5, 6000})}};
    out.push_back(Value(deep));
    return out;
}

TEST(BackendValue, EncodeDecodeRoundTrip)
{
    for (const Value &v : roundTripValues()) {
        const std::optional<Value> back = Value::decode(v.encode());
        ASSERT_TRUE(back.has_value()) << v.debugString().toStdString();
        EXPECT_EQ(*back, v) << v.debugString().toStdString();
        EXPECT_EQ(back->type(), v.type());
    }
    // Integers keep their type and every bit.
    for (qint64 i : {qint64(0), qint64(-1), kMin, kMax, k2p53 + 1}) {
        const auto back = Value::decode(Value(i).encode());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type(), ValueType::Integer);
        EXPECT_EQ(back->toInt(), i);
    }
    // Small values stay small: no text format in storage.
    EXPECT_LE(Value(5).encode().size(), 2);
    EXPECT_LE(Value("abc").encode().size(), 5);
}

TEST(BackendValue, DecodeRefusesCorruptInputWithoutCrashing)
{
    kovra::test::ValueGenerator gen(7);
    QRandomGenerator rng(11);
    for (int i = 0; i < 400; ++i) {
        const QByteArray bytes = gen.any().encode();
        // The form is self-delimiting: no proper prefix decodes.
        for (qsizetype n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(Value::decode(QByteArrayView(bytes).first(n))) << n;
        EXPECT_FALSE(Value::decode(QByteArray(bytes + QByteArray(1, '\0'))));
        for (int flip = 0; flip < 8 && !bytes.isEmpty(); ++flip) {
            QByteArray corrupt = bytes;
            const int at = int(rng.bounded(quint32(corrupt.size())));
            corrupt[at] = char(corrupt[at] ^ char(1 << rng.bounded(8)));
            (void)Value::decode(corrupt); // must not crash nor read out of bounds
        }
    }
    for (int i = 0; i < 2000; ++i) {
        QByteArray garbage(int(rng.bounded(40)), Qt::Uninitialized);
        for (char &c : garbage)
            c = char(rng.bounded(256));
        (void)Value::decode(garbage);
    }
    // Huge announced lengths and counts, invalid UTF-8, deep nesting.
    EXPECT_FALSE(Value::decode(QByteArray("\x07\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 10)));
    EXPECT_FALSE(Value::decode(QByteArray("\x0b\xff\xff\xff\xff\x0f", 6)));
    EXPECT_FALSE(Value::decode(QByteArray("\x07\x02\xc3\x28", 4)));
    EXPECT_FALSE(Value::decode(QByteArray("\x03\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 11)));
    QByteArray nested;
    for (int i = 0; i < 100'000; ++i)
        nested.append("\x0b\x01", 2);
    nested.append('\0');
    EXPECT_FALSE(Value::decode(nested));
    // A map with keys out of order or repeated is refused.
    EXPECT_FALSE(Value::decode(QByteArray("\x0c\x02\x01" "b" "\x00\x01" "a" "\x00", 8)));
    EXPECT_FALSE(Value::decode(QByteArray("\x0c\x02\x01" "a" "\x00\x01" "a" "\x00", 8)));
    EXPECT_TRUE(Value::decode(QByteArray("\x0c\x02\x01" "a" "\x00\x01" "b" "\x00", 8)));
    EXPECT_FALSE(Value::decode(QByteArray()));
}

TEST(BackendValue, IndexKeyAgreesWithCompareOnRandomValues)
{
    kovra::test::ValueGenerator gen(2024);
    std::vector<Value> values;
    for (int i = 0; i < 3000; ++i)
        values.push_back(gen.any());
    std::vector<QByteArray> keys;
    for (const Value &v : values)
        keys.push_back(v.indexKey());

    int equalPairs = 0;
    auto check = [&](size_t i, size_t j) {
        const int c = sign(compare(values[i], values[j]));
        ASSERT_EQ(c, -sign(compare(values[j], values[i])));
        ASSERT_EQ(keyOrder(keys[i], keys[j]), c)
            << values[i].debugString().toStdString() << " vs " << values[j].debugString().toStdString();
        equalPairs += c == 0;
    };
    for (size_t i = 0; i < 500; ++i) {
        for (size_t j = 0; j < 500; ++j)
            check(i, j);
    }
    QRandomGenerator rng(5);
    for (int n = 0; n < 200'000; ++n)
        check(rng.bounded(quint32(values.size())), rng.bounded(quint32(values.size())));
    EXPECT_GT(equalPairs, 1000); // the domains are small enough to give ties

    // Sorting by key sorts by value.
    std::vector<size_t> idx(values.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    for (size_t i = 1; i < idx.size(); ++i)
        ASSERT_LE(compare(values[idx[i - 1]], values[idx[i]]), 0);

    // And storage keeps what the key and the order see.
    for (const Value &v : values) {
        const auto back = Value::decode(v.encode());
        ASSERT_TRUE(back);
        ASSERT_EQ(*back, v);
    }
}

TEST(BackendValue, JsonRoundTrip)
{
    const Value values[] = {
        Value(),
        Value(true),
        Value(-12),
        Value(1.5),
        Value("texte"),
        Value(Timestamp{1'700'000'000, 123'456'000}),
        Value(Timestamp{-1, 999'999'000}),
        Value::bytes(QByteArray("\x00\x01\xfe", 3)),
        Value::reference("tenants/t1/items/x"),
        Value(GeoPoint{48.85, 2.35}),
        Value(Array{Value(1), Value("a"), Value(Map{{"k", Value(false)}})}),
        Value(Map{{"n", Value(Map{{"when", Value(Timestamp{3, 1000})}})}, {"list", Value(Array{})}}),
    };
    for (const Value &v : values) {
        const QJsonValue json = v.toJson();
        // Through text too, as the function host sees it.
        const QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
        const QJsonValue reparsed = QJsonDocument::fromJson(text).array().at(0);
        EXPECT_EQ(Value::fromJson(reparsed), v) << v.debugString().toStdString() << " " << text.toStdString();
    }
    EXPECT_EQ(Value(Timestamp{0, 1000}).toJson().toObject().value("__time__").toString(),
              QStringLiteral("1970-01-01T00:00:00.000001Z"));
    EXPECT_EQ(Value::fromJson(QJsonValue(2.0)).type(), ValueType::Integer);
    EXPECT_EQ(Value::fromJson(QJsonValue(2.5)).type(), ValueType::Double);
    EXPECT_EQ(Value::fromJson(QJsonValue(18014398509481988.0)).type(), ValueType::Double);
    EXPECT_EQ(Value::fromJson(QJsonObject{{"__time__", "2024-03-01T10:00:00.5+01:00"}}),
              Value(Timestamp{1'709'283'600, 500'000'000}));
    EXPECT_EQ(Value::fromJson(QJsonObject{{"__time__", 5}}).type(), ValueType::Map);
    EXPECT_TRUE(Value(PendingServerTimestamp{}).toJson().isNull());
}

TEST(BackendValue, VariantRoundTrip)
{
    const Value values[] = {
        Value(),
        Value(false),
        Value(kMax),
        Value(2.25),
        Value("é"),
        Value::bytes("raw"),
        Value(Timestamp{1'700'000'000, 123'000'000}),
        Value::reference("a/b"),
        Value(GeoPoint{1, 2}),
        Value(Array{Value(1), Value(Array{Value("x")})}),
        Value(Map{{"a", Value(Map{{"b", Value(3)}})}}),
        Value::increment(qint64(2)),
        Value::arrayUnion({Value("t")}),
    };
    for (const Value &v : values)
        EXPECT_EQ(Value::fromVariant(v.toVariant()), v) << v.debugString().toStdString();

    EXPECT_EQ(Value::fromVariant(QVariant(int(5))).type(), ValueType::Integer);
    EXPECT_EQ(Value::fromVariant(QVariant(QStringList{"a", "b"})), Value(Array{Value("a"), Value("b")}));
    EXPECT_TRUE(Value(PendingServerTimestamp{}).toVariant().isNull());

    const QVariantMap vm{{"name", "Awa"}, {"count", 3}, {"tags", QVariantList{"x", 1.5}},
                         {"at", QDateTime::fromMSecsSinceEpoch(5000, QTimeZone::utc())}};
    const Map m = mapFromVariant(vm);
    EXPECT_EQ(m.at("count"), Value(3));
    EXPECT_EQ(m.at("tags"), Value(Array{Value("x"), Value(1.5)}));
    EXPECT_EQ(m.at("at"), Value(Timestamp{5, 0}));
    EXPECT_EQ(mapToVariant(m), vm);
}

} // namespace
