#include "platform/backend/model/query_spec.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <list>
#include <string>

using namespace kovra::backend;

namespace {

FieldPath F(const char *p)
{
    return FieldPath::parse(QString::fromUtf8(p)).value();
}

ResourcePath R(const char *p)
{
    return ResourcePath::parse(QString::fromUtf8(p)).value();
}

QuerySpec base()
{
    QuerySpec q;
    q.collection = R("c");
    return q;
}

Array values(int n)
{
    Array a;
    for (int i = 0; i < n; ++i)
        a.push_back(Value(i));
    return a;
}

struct ValidationCase
{
    const char *name;
    QuerySpec q;
    bool valid;
};

TEST(BackendQuery, ValidationTable)
{
    std::vector<ValidationCase> cases;
    std::list<std::string> names; // case names made in a loop live here
    auto add = [&](const char *name, bool valid, const std::function<void(QuerySpec &)> &edit) {
        QuerySpec q = base();
        edit(q);
        cases.push_back({name, q, valid});
    };
    add("plain", true, [](QuerySpec &) {});
    add("document path", false, [](QuerySpec &q) { q.collection = R("c/d"); });
    add("empty path", false, [](QuerySpec &q) { q.collection = ResourcePath(); });
    add("sub-collection", true, [](QuerySpec &q) { q.collection = R("c/d/e"); });
    add("in with 30 values", true, [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::In, Value(values(30))}}; });
    add("in with 31 values", false, [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::In, Value(values(31))}}; });
    add("in with no value", false, [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::In, Value(Array{})}}; });
    add("in with a scalar", false, [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::In, Value(1)}}; });
    add("contains-any with 31 values", false,
        [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::ArrayContainsAny, Value(values(31))}}; });
    add("contains-any with 1 value", true,
        [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::ArrayContainsAny, Value(values(1))}}; });
    add("two contains", false, [](QuerySpec &q) {
        q.filters = {{F("a"), FilterOp::ArrayContains, Value(1)}, {F("b"), FilterOp::ArrayContains, Value(1)}};
    });
    add("contains and contains-any", false, [](QuerySpec &q) {
        q.filters = {{F("a"), FilterOp::ArrayContains, Value(1)},
                     {F("a"), FilterOp::ArrayContainsAny, Value(values(2))}};
    });
    add("two ranges on one field", true, [](QuerySpec &q) {
        q.filters = {{F("a"), FilterOp::GreaterThan, Value(1)}, {F("a"), FilterOp::LessThan, Value(5)}};
    });
    add("ranges on two fields", false, [](QuerySpec &q) {
        q.filters = {{F("a"), FilterOp::GreaterThan, Value(1)}, {F("b"), FilterOp::LessThan, Value(5)}};
    });
    add("range with its field ordered first", true, [](QuerySpec &q) {
        q.filters = {{F("a"), FilterOp::GreaterThan, Value(1)}};
        q.orderBy = {{F("a"), true}, {F("b"), false}};
    });
    add("range with another field ordered first", false, [](QuerySpec &q) {
        q.filters = {{F("a"), FilterOp::GreaterThan, Value(1)}};
        q.orderBy = {{F("b"), false}};
    });
    add("negative limit", false, [](QuerySpec &q) { q.limit = -1; });
    add("zero limit", true, [](QuerySpec &q) { q.limit = 0; });
    add("cursor as long as the order", true, [](QuerySpec &q) {
        q.orderBy = {{F("a"), false}};
        q.startAt = Bound{{Value(1), Value("id")}, true};
    });
    add("cursor longer than the order", false, [](QuerySpec &q) {
        q.orderBy = {{F("a"), false}};
        q.startAt = Bound{{Value(1), Value("id"), Value(3)}, true};
    });
    add("cursor name as a reference", true, [](QuerySpec &q) { q.endAt = Bound{{Value::reference("c/x")}, false}; });
    add("cursor name from elsewhere", false,
        [](QuerySpec &q) { q.endAt = Bound{{Value::reference("other/x")}, false}; });
    add("cursor name of the wrong type", false, [](QuerySpec &q) { q.startAt = Bound{{Value(3)}, true}; });
    add("name filter by id", true,
        [](QuerySpec &q) { q.filters = {{FieldPath::documentId(), FilterOp::Equal, Value("x")}}; });
    add("name filter by reference", true,
        [](QuerySpec &q) { q.filters = {{FieldPath::documentId(), FilterOp::GreaterThan, Value::reference("c/x")}}; });
    add("name filter outside the collection", false,
        [](QuerySpec &q) { q.filters = {{FieldPath::documentId(), FilterOp::Equal, Value::reference("d/x")}}; });
    add("name filter with a slash", false,
        [](QuerySpec &q) { q.filters = {{FieldPath::documentId(), FilterOp::Equal, Value("x/y")}}; });
    add("name in-filter with a bad value", false, [](QuerySpec &q) {
        q.filters = {{FieldPath::documentId(), FilterOp::In, Value(Array{Value("x"), Value(2)})}};
    });
    for (const auto &[op, opName] : {std::pair{FilterOp::LessThan, "<"}, std::pair{FilterOp::LessThanOrEqual, "<="},
                                     std::pair{FilterOp::GreaterThan, ">"}, std::pair{FilterOp::GreaterThanOrEqual, ">="}}) {
        names.push_back(std::string(opName) + " null");
        add(names.back().c_str(), false, [op](QuerySpec &q) { q.filters = {{F("a"), op, Value()}}; });
        names.push_back(std::string(opName) + " NaN");
        add(names.back().c_str(), false,
            [op](QuerySpec &q) { q.filters = {{F("a"), op, Value(std::numeric_limits<double>::quiet_NaN())}}; });
    }
    add("equal null", true, [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::Equal, Value()}}; });
    add("equal NaN", true,
        [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::Equal, Value(std::numeric_limits<double>::quiet_NaN())}}; });
    add("filter field with an empty segment", false, [](QuerySpec &q) {
        q.filters = {{FieldPath::fromSegments({QStringLiteral("a"), QString()}), FilterOp::Equal, Value(1)}};
    });
    add("order field with an empty segment", false,
        [](QuerySpec &q) { q.orderBy = {{FieldPath::fromSegments({QString(), QStringLiteral("b")}), false}}; });
    add("field segment holding a dot", true, [](QuerySpec &q) {
        q.filters = {{FieldPath::fromSegments({QStringLiteral("a.b")}), FilterOp::Equal, Value(1)}};
    });
    add("startAt with no value", false, [](QuerySpec &q) { q.startAt = Bound{{}, true}; });
    add("startAfter with no value", false, [](QuerySpec &q) { q.startAt = Bound{{}, false}; });
    add("endAt with no value", false, [](QuerySpec &q) { q.endAt = Bound{{}, true}; });
    add("endBefore with no value", false, [](QuerySpec &q) { q.endAt = Bound{{}, false}; });
    add("marker in a filter", false,
        [](QuerySpec &q) { q.filters = {{F("a"), FilterOp::Equal, Value::serverTimestamp()}}; });
    for (const ValidationCase &c : cases) {
        const Status st = c.q.validate();
        EXPECT_EQ(st.ok(), c.valid) << c.name;
        if (!st.ok()) {
            EXPECT_EQ(st.error().code, QStringLiteral("invalid-argument")) << c.name;
            EXPECT_TRUE(st.error().message.startsWith(QStringLiteral("Requête invalide"))) << c.name;
        }
    }
}

TEST(BackendQuery, NormalizedOrder)
{
    struct Case
    {
        QList<OrderBy> explicitOrder;
        QList<Filter> filters;
        QList<OrderBy> want;
    };
    const FieldPath name = FieldPath::documentId();
    const Case cases[] = {
        {{}, {}, {{name, false}}},
        {{{F("a"), true}}, {}, {{F("a"), true}, {name, true}}},
        {{}, {{F("b"), FilterOp::GreaterThan, Value(1)}}, {{F("b"), false}, {name, false}}},
        {{{F("b"), true}}, {{F("b"), FilterOp::GreaterThan, Value(1)}}, {{F("b"), true}, {name, true}}},
        {{{F("a"), false}, {F("b"), true}}, {}, {{F("a"), false}, {F("b"), true}, {name, true}}},
        {{{name, true}}, {}, {{name, true}}},
        {{}, {{F("a"), FilterOp::Equal, Value(1)}}, {{name, false}}},
    };
    for (const Case &c : cases) {
        QuerySpec q = base();
        q.orderBy = c.explicitOrder;
        q.filters = c.filters;
        EXPECT_EQ(q.normalizedOrder(), c.want);
    }
}

Document doc(const char *id, Map fields)
{
    Document d;
    d.path = R("c").child(QString::fromUtf8(id)).value();
    d.fields = std::move(fields);
    return d;
}

QStringList ids(const QList<Document> &docs)
{
    QStringList out;
    for (const Document &d : docs)
        out << d.id();
    return out;
}

QList<Document> mixedDocs()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        doc("d1", {{"n", Value(1)}, {"s", Value("x")}, {"tags", Value(Array{Value("a"), Value("b")})},
                   {"m", Value(Map{{"k", Value(1)}})}}),
        doc("d2", {{"n", Value(1.0)}, {"s", Value("y")}, {"tags", Value(Array{Value("b")})}}),
        doc("d3", {{"n", Value("1")}, {"s", Value("x")}}),
        doc("d4", {{"n", Value(2)}, {"tags", Value("a")}}),
        doc("d5", {{"s", Value("x")}}),
        doc("d6", {{"n", Value(nan)}}),
        doc("d7", {{"n", Value()}}),
        doc("d8", {{"n", Value(Timestamp{5, 0})}}),
    };
}

TEST(BackendQuery, FiltersFollowTheDatabaseRules)
{
    struct Case
    {
        const char *name;
        QList<Filter> filters;
        QList<OrderBy> order;
        QStringList want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FieldPath name = FieldPath::documentId();
    const Case cases[] = {
        {"1 equals 1.0", {{F("n"), FilterOp::Equal, Value(1)}}, {}, {"d1", "d2"}},
        {"1.0 equals 1", {{F("n"), FilterOp::Equal, Value(1.0)}}, {}, {"d1", "d2"}},
        {"range keeps numbers only", {{F("n"), FilterOp::GreaterThan, Value(0)}}, {}, {"d1", "d2", "d4"}},
        {"range below keeps NaN, first of the numbers",
         {{F("n"), FilterOp::LessThan, Value(5)}},
         {},
         {"d6", "d1", "d2", "d4"}},
        {"range on strings", {{F("n"), FilterOp::GreaterThanOrEqual, Value("")}}, {}, {"d3"}},
        {"range on timestamps", {{F("n"), FilterOp::LessThanOrEqual, Value(Timestamp{9, 0})}}, {}, {"d8"}},
        {"equal null", {{F("n"), FilterOp::Equal, Value()}}, {}, {"d7"}},
        {"equal NaN", {{F("n"), FilterOp::Equal, Value(nan)}}, {}, {"d6"}},
        {"array contains", {{F("tags"), FilterOp::ArrayContains, Value("a")}}, {}, {"d1"}},
        {"array contains any",
         {{F("tags"), FilterOp::ArrayContainsAny, Value(Array{Value("z"), Value("b")})}},
         {},
         {"d1", "d2"}},
        {"in", {{F("n"), FilterOp::In, Value(Array{Value(1), Value("1")})}}, {}, {"d1", "d2", "d3"}},
        {"dotted equality", {{F("m.k"), FilterOp::Equal, Value(1.0)}}, {}, {"d1"}},
        {"order leaves out documents lacking the field", {}, {{F("s"), false}}, {"d1", "d3", "d5", "d2"}},
        {"order descending ties by name descending", {}, {{F("s"), true}}, {"d2", "d5", "d3", "d1"}},
        {"order across types", {}, {{F("n"), false}}, {"d7", "d6", "d1", "d2", "d4", "d8", "d3"}},
        {"two equalities", {{F("s"), FilterOp::Equal, Value("x")}, {F("n"), FilterOp::Equal, Value(1)}}, {}, {"d1"}},
        {"name equality by id", {{name, FilterOp::Equal, Value("d3")}}, {}, {"d3"}},
        {"name range by reference", {{name, FilterOp::GreaterThan, Value::reference("c/d5")}}, {}, {"d6", "d7", "d8"}},
        {"name in", {{name, FilterOp::In, Value(Array{Value("d2"), Value::reference("c/d4")})}}, {}, {"d2", "d4"}},
    };
    for (const Case &c : cases) {
        QuerySpec q = base();
        q.filters = c.filters;
        q.orderBy = c.order;
        ASSERT_TRUE(q.validate()) << c.name;
        EXPECT_EQ(ids(q.apply(mixedDocs())), c.want) << c.name;
    }
}

TEST(BackendQuery, DocumentsOutsideTheCollectionNeverMatch)
{
    QuerySpec q = base();
    Document sub = doc("d1", {});
    sub.path = R("c/d1/sub/x");
    Document other = doc("d1", {});
    other.path = R("e/d1");
    EXPECT_TRUE(q.matches(doc("d1", {})));
    EXPECT_FALSE(q.matches(sub));
    EXPECT_FALSE(q.matches(other));
}

TEST(BackendQuery, CursorsAndLimits)
{
    QList<Document> docs;
    const char *groups = "aabbbc";
    for (int i = 0; i < 6; ++i)
        docs << doc(QByteArray(1, char('p' + i)).constData(), {{"g", Value(QString(QLatin1Char(groups[i])))}, {"n", Value(i)}});
    // ids p..u; g = a a b b b c; n = 0..5
    struct Case
    {
        const char *name;
        QList<OrderBy> order;
        std::optional<Bound> start, end;
        std::optional<qint64> limit;
        QStringList want;
    };
    const Case cases[] = {
        {"start at", {{F("n"), false}}, Bound{{Value(2)}, true}, {}, {}, {"r", "s", "t", "u"}},
        {"start after", {{F("n"), false}}, Bound{{Value(2)}, false}, {}, {}, {"s", "t", "u"}},
        {"end at", {{F("n"), false}}, {}, Bound{{Value(2.0)}, true}, {}, {"p", "q", "r"}},
        {"end before", {{F("n"), false}}, {}, Bound{{Value(2)}, false}, {}, {"p", "q"}},
        {"descending start at", {{F("n"), true}}, Bound{{Value(2)}, true}, {}, {}, {"r", "q", "p"}},
        {"descending window", {{F("n"), true}}, Bound{{Value(4)}, false}, Bound{{Value(1)}, true}, {}, {"s", "r", "q"}},
        {"prefix cursor on a tie", {{F("g"), false}}, Bound{{Value("b")}, false}, {}, {}, {"u"}},
        {"cursor with the name", {{F("g"), false}}, Bound{{Value("b"), Value("s")}, false}, {}, {}, {"t", "u"}},
        {"cursor with a reference", {{F("g"), true}}, Bound{{Value("b"), Value::reference("c/s")}, false}, {}, {},
         {"r", "q", "p"}},
        {"cursor of another type", {{F("n"), false}}, Bound{{Value("a")}, true}, {}, {}, {}},
        {"name cursor only", {}, Bound{{Value("s")}, true}, {}, std::optional<qint64>(2), {"s", "t"}},
        {"limit", {{F("n"), true}}, {}, {}, std::optional<qint64>(2), {"u", "t"}},
        {"limit zero", {}, {}, {}, std::optional<qint64>(0), {}},
    };
    for (const Case &c : cases) {
        QuerySpec q = base();
        q.orderBy = c.order;
        q.startAt = c.start;
        q.endAt = c.end;
        q.limit = c.limit;
        ASSERT_TRUE(q.validate()) << c.name;
        EXPECT_EQ(ids(q.apply(docs)), c.want) << c.name;
    }

    QuerySpec q = base();
    q.orderBy = {{F("g"), true}};
    EXPECT_EQ(q.boundValuesFor(docs[3]), (Array{Value("b"), Value::reference("c/s")}));
    q.startAt = Bound{q.boundValuesFor(docs[3]), false};
    EXPECT_EQ(ids(q.apply(docs)), (QStringList{"r", "q", "p"}));
    EXPECT_TRUE(q.withinBounds(docs[2]));
    EXPECT_FALSE(q.withinBounds(docs[3]));
    EXPECT_LT(q.compare(docs[5], docs[0]), 0);
}

TEST(BackendQuery, CanonicalIdIdentifiesTheQuery)
{
    QuerySpec a = base();
    a.filters = {{F("s"), FilterOp::Equal, Value("x")}};
    a.orderBy = {{F("n"), true}};
    a.limit = 10;
    QuerySpec b = a;
    EXPECT_EQ(a.canonicalId(), b.canonicalId());
    b.limit = 11;
    EXPECT_NE(a.canonicalId(), b.canonicalId());
    b = a;
    b.filters[0].value = Value("y");
    EXPECT_NE(a.canonicalId(), b.canonicalId());
    b = a;
    b.orderBy[0].descending = false;
    EXPECT_NE(a.canonicalId(), b.canonicalId());
    b = a;
    b.startAt = Bound{{Value(1)}, true};
    EXPECT_NE(a.canonicalId(), b.canonicalId());
    b.startAt->inclusive = false;
    QuerySpec c = a;
    c.startAt = Bound{{Value(1)}, true};
    EXPECT_NE(b.canonicalId(), c.canonicalId());
    b = a;
    b.collection = R("c/d/e");
    EXPECT_NE(a.canonicalId(), b.canonicalId());
}

} // namespace
