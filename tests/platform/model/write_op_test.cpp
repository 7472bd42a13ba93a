#include "platform/backend/model/write_op.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kovra::backend;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

const Timestamp kCommit{1000, 5'000'123}; // stored to the microsecond: 5'000'000
const Timestamp kCommitStored{1000, 5'000'000};

ResourcePath docPath()
{
    return ResourcePath::parse("c/d").value();
}

Document existing()
{
    Document d;
    d.path = docPath();
    d.fields = Map{{"a", Value(1)},
                   {"n", Value(Map{{"x", Value(1)}, {"y", Value(2)}})},
                   {"arr", Value(Array{Value(1), Value("a")})},
                   {"s", Value("str")},
                   {"big", Value(kMax)},
                   {"low", Value(kMin)},
                   {"f", Value(2.5)}};
    d.createTime = Timestamp{10, 0};
    d.updateTime = Timestamp{20, 0};
    return d;
}

Map with(Map m, const QString &key, Value v)
{
    m.insert_or_assign(key, std::move(v));
    return m;
}

Map without(Map m, const QString &key)
{
    m.erase(key);
    return m;
}

WriteOp withPrecondition(WriteOp op, Precondition::Kind kind, Timestamp t = {})
{
    op.precondition = Precondition{kind, t};
    return op;
}

struct ApplyCase
{
    const char *name;
    WriteOp op;
    bool current;            // apply over existing() or over nothing
    bool local;              // ApplyContext::local
    std::optional<Map> want; // expected fields; nullopt: deleted
    const char *error = nullptr;
};

std::vector<ApplyCase> cases()
{
    const Map base = existing().fields;
    const ResourcePath p = docPath();
    std::vector<ApplyCase> c;
    c.push_back({"set replaces the document", WriteOp::set(p, {{"b", Value(2)}}), true, false, Map{{"b", Value(2)}}});
    c.push_back({"set creates", WriteOp::set(p, {{"b", Value(2)}}), false, false, Map{{"b", Value(2)}}});
    c.push_back({"merge merges nested maps",
                 WriteOp::merge(p, {{"n", Value(Map{{"y", Value(3)}, {"z", Value(4)}})}, {"b", Value(1)}}), true, false,
                 with(with(base, "n", Value(Map{{"x", Value(1)}, {"y", Value(3)}, {"z", Value(4)}})), "b", Value(1))});
    c.push_back({"merge deletes fields",
                 WriteOp::merge(p, {{"a", Value::deleteField()}, {"n", Value(Map{{"x", Value::deleteField()}})}}), true,
                 false, with(without(base, "a"), "n", Value(Map{{"y", Value(2)}}))});
    c.push_back({"merge deleting a missing nested field creates nothing",
                 WriteOp::merge(p, {{"q", Value(Map{{"x", Value::deleteField()}})}}), true, false, base});
    c.push_back({"merge turns a scalar into a map", WriteOp::merge(p, {{"a", Value(Map{{"k", Value(1)}})}}), true,
                 false, with(base, "a", Value(Map{{"k", Value(1)}}))});
    c.push_back({"merge with an empty map sets it", WriteOp::merge(p, {{"n", Value(Map{})}}), true, false,
                 with(base, "n", Value(Map{}))});
    c.push_back({"merge creates", WriteOp::merge(p, {{"b", Value(1)}}), false, false, Map{{"b", Value(1)}}});
    c.push_back({"update with dotted paths",
                 WriteOp::update(p, {{"n.y", Value(5)}, {"p.q.r", Value(true)}}), true, false,
                 with(with(base, "n", Value(Map{{"x", Value(1)}, {"y", Value(5)}})), "p",
                      Value(Map{{"q", Value(Map{{"r", Value(true)}})}}))});
    c.push_back({"update through a scalar replaces it", WriteOp::update(p, {{"a.b", Value(1)}}), true, false,
                 with(base, "a", Value(Map{{"b", Value(1)}}))});
    c.push_back({"update replaces a whole map", WriteOp::update(p, {{"n", Value(Map{{"k", Value(0)}})}}), true,
                 false, with(base, "n", Value(Map{{"k", Value(0)}}))});
    c.push_back({"update deletes fields", WriteOp::update(p, {{"n.x", Value::deleteField()}, {"s", Value::deleteField()}}),
                 true, false, with(without(base, "s"), "n", Value(Map{{"y", Value(2)}}))});
    c.push_back({"update of a missing document", WriteOp::update(p, {{"a", Value(2)}}), false, false, std::nullopt,
                 "not-found"});
    c.push_back({"delete", WriteOp::remove(p), true, false, std::nullopt});
    c.push_back({"delete of a missing document", WriteOp::remove(p), false, false, std::nullopt});
    c.push_back({"server timestamp on the server", WriteOp::merge(p, {{"t", Value::serverTimestamp()}}), true, false,
                 with(base, "t", Value(kCommitStored))});
    c.push_back({"server timestamp on the device", WriteOp::merge(p, {{"t", Value::serverTimestamp()}}), true, true,
                 with(base, "t", Value(PendingServerTimestamp{kCommitStored}))});
    c.push_back({"increment integer by integer", WriteOp::update(p, {{"a", Value::increment(qint64(2))}}), true, false,
                 with(base, "a", Value(3))});
    c.push_back({"increment integer by double", WriteOp::update(p, {{"a", Value::increment(0.5)}}), true, false,
                 with(base, "a", Value(1.5))});
    c.push_back({"increment double by integer", WriteOp::update(p, {{"f", Value::increment(qint64(1))}}), true, false,
                 with(base, "f", Value(3.5))});
    c.push_back({"increment saturates high", WriteOp::update(p, {{"big", Value::increment(qint64(5))}}), true, false,
                 base});
    c.push_back({"increment saturates low", WriteOp::update(p, {{"low", Value::increment(qint64(-1))}}), true, false,
                 base});
    c.push_back({"increment a string counts it as 0", WriteOp::update(p, {{"s", Value::increment(qint64(4))}}), true,
                 false, with(base, "s", Value(4))});
    c.push_back({"increment a missing field", WriteOp::merge(p, {{"m", Value::increment(1.5)}}), true, false,
                 with(base, "m", Value(1.5))});
    c.push_back({"increment inside a set starts from nothing", WriteOp::set(p, {{"a", Value::increment(qint64(7))}}),
                 true, false, Map{{"a", Value(7)}}});
    // 1.0 is the number 1 already held: numbers of both kinds are equal.
    c.push_back({"array union appends what is missing",
                 WriteOp::update(p, {{"arr", Value::arrayUnion({Value(1.0), Value("a"), Value(Map{{"m", Value(1)}}),
                                                                Value(Map{{"m", Value(1)}})})}}),
                 true, false, with(base, "arr", Value(Array{Value(1), Value("a"), Value(Map{{"m", Value(1)}})}))});
    c.push_back({"array union of equal numbers of both kinds keeps the first",
                 WriteOp::merge(p, {{"fresh", Value::arrayUnion({Value(2.0), Value(2), Value(3)})}}), true, false,
                 with(base, "fresh", Value(Array{Value(2.0), Value(3)}))});
    c.push_back({"array union over a scalar", WriteOp::update(p, {{"s", Value::arrayUnion({Value(2), Value(2)})}}),
                 true, false, with(base, "s", Value(Array{Value(2)}))});
    c.push_back({"nested marker in a merge",
                 WriteOp::merge(p, {{"n", Value(Map{{"t", Value::serverTimestamp()}})}}), true, false,
                 with(base, "n", Value(Map{{"t", Value(kCommitStored)}, {"x", Value(1)}, {"y", Value(2)}}))});
    c.push_back({"nested marker in an update value",
                 WriteOp::update(p, {{"p", Value(Map{{"t", Value::increment(qint64(1))}, {"u", Value("v")}})}}), true,
                 false, with(base, "p", Value(Map{{"t", Value(1)}, {"u", Value("v")}}))});
    c.push_back({"nested marker in a set", WriteOp::set(p, {{"n", Value(Map{{"t", Value::serverTimestamp()}})}}), true,
                 false, Map{{"n", Value(Map{{"t", Value(kCommitStored)}})}}});
    // Preconditions.
    c.push_back({"exists on a missing document",
                 withPrecondition(WriteOp::set(p, {}), Precondition::Kind::Exists), false, false, std::nullopt,
                 "failed-precondition"});
    c.push_back({"exists on a missing document, delete",
                 withPrecondition(WriteOp::remove(p), Precondition::Kind::Exists), false, false, std::nullopt,
                 "failed-precondition"});
    c.push_back({"not-exists on an existing document",
                 withPrecondition(WriteOp::set(p, {}), Precondition::Kind::NotExists), true, false, std::nullopt,
                 "failed-precondition"});
    c.push_back({"not-exists on a missing document",
                 withPrecondition(WriteOp::set(p, {{"a", Value(1)}}), Precondition::Kind::NotExists), false, false,
                 Map{{"a", Value(1)}}});
    c.push_back({"update time matches",
                 withPrecondition(WriteOp::update(p, {{"a", Value(9)}}), Precondition::Kind::UpdateTime,
                                  Timestamp{20, 0}),
                 true, false, with(base, "a", Value(9))});
    c.push_back({"update time differs",
                 withPrecondition(WriteOp::update(p, {{"a", Value(9)}}), Precondition::Kind::UpdateTime,
                                  Timestamp{20, 1000}),
                 true, false, std::nullopt, "failed-precondition"});
    // Invalid writes.
    c.push_back({"delete marker in a set", WriteOp::set(p, {{"a", Value::deleteField()}}), true, false, std::nullopt,
                 "invalid-argument"});
    c.push_back({"delete marker nested in an update value",
                 WriteOp::update(p, {{"n", Value(Map{{"x", Value::deleteField()}})}}), true, false, std::nullopt,
                 "invalid-argument"});
    c.push_back({"marker inside an array", WriteOp::set(p, {{"a", Value(Array{Value::serverTimestamp()})}}), true,
                 false, std::nullopt, "invalid-argument"});
    c.push_back({"marker inside an array union", WriteOp::update(p, {{"a", Value::arrayUnion({Value::increment(qint64(1))})}}),
                 true, false, std::nullopt, "invalid-argument"});
    c.push_back({"update without fields", WriteOp::update(p, {}), true, false, std::nullopt, "invalid-argument"});
    c.push_back({"update with an empty segment", WriteOp::update(p, {{"a..b", Value(1)}}), true, false, std::nullopt,
                 "invalid-argument"});
    c.push_back({"update with overlapping paths", WriteOp::update(p, {{"n", Value(1)}, {"n.x", Value(2)}}), true,
                 false, std::nullopt, "invalid-argument"});
    c.push_back({"write to a collection path", WriteOp::set(ResourcePath::parse("c").value(), {}), false, false,
                 std::nullopt, "invalid-argument"});
    return c;
}

TEST(BackendWriteOp, ApplyTable)
{
    for (const ApplyCase &c : cases()) {
        SCOPED_TRACE(c.name);
        const std::optional<Document> current = c.current ? std::optional<Document>(existing()) : std::nullopt;
        const ApplyContext ctx{c.local, kCommit};
        Result<std::optional<Document>> r = applyWrite(c.op, current, ctx);
        if (c.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().code, QString::fromLatin1(c.error));
            EXPECT_FALSE(r.error().message.isEmpty());
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
        if (!c.want) {
            EXPECT_FALSE(r->has_value());
            continue;
        }
        ASSERT_TRUE(r->has_value());
        const Document &d = **r;
        EXPECT_EQ(d.path, docPath());
        EXPECT_EQ(Value(d.fields), Value(*c.want)) << Value(d.fields).debugString().toStdString();
        EXPECT_EQ(d.updateTime, kCommitStored);
        EXPECT_EQ(d.createTime, (c.current ? Timestamp{10, 0} : kCommitStored));
    }
}

TEST(BackendWriteOp, IncrementKeepsNumberTypes)
{
    const ApplyContext ctx{false, kCommit};
    auto after = [&](Value field, Value by) {
        Document d = existing();
        d.fields.insert_or_assign("v", field);
        return applyWrite(WriteOp::update(docPath(), {{"v", by}}), d, ctx).value()->fields.at("v");
    };
    EXPECT_EQ(after(Value(2), Value::increment(qint64(3))).type(), ValueType::Integer);
    EXPECT_EQ(after(Value(2), Value::increment(1.0)).type(), ValueType::Double);
    EXPECT_EQ(after(Value(2.0), Value::increment(qint64(1))).type(), ValueType::Double);
    EXPECT_EQ(after(Value(), Value::increment(qint64(1))), Value(1));
    EXPECT_EQ(after(Value(kMin), Value::increment(qint64(-10))), Value(kMin));
    EXPECT_EQ(after(Value(-5), Value::increment(qint64(5))), Value(0));
}

TEST(BackendWriteOp, ValidateOnItsOwn)
{
    const ResourcePath p = docPath();
    EXPECT_TRUE(WriteOp::merge(p, {{"n", Value(Map{{"x", Value::deleteField()}})}}).validate());
    EXPECT_TRUE(WriteOp::update(p, {{"a.b", Value::deleteField()}}).validate());
    EXPECT_TRUE(WriteOp::remove(p).validate());
    EXPECT_FALSE(WriteOp::set(p, {{"", Value(1)}}).validate());
    EXPECT_FALSE(WriteOp::update(p, {{"__name__", Value(1)}}).validate());
    EXPECT_FALSE(WriteOp::merge(p, {{"a", Value(Array{Value(Map{{"x", Value::deleteField()}})})}}).validate());
    EXPECT_EQ(WriteOp::remove(ResourcePath()).validate().error().code, QStringLiteral("invalid-argument"));
}

} // namespace
