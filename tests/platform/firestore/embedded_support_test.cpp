// The stored form of queued writes: write markers survive, corrupt input is refused.
#include "platform/backend/embedded/embedded_support.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using namespace kovra::backend;

QList<WriteOp> sampleWrites()
{
    auto path = [](const char *p) { return ResourcePath::parse(QString::fromLatin1(p)).take(); };
    WriteOp guarded = WriteOp::update(path("tenants/t1/items/b"), Map{{"a.b", Value::increment(2.5)}});
    guarded.precondition.kind = Precondition::Kind::UpdateTime;
    guarded.precondition.updateTime = Timestamp{1700000000, 123000};
    return {
        WriteOp::set(path("tenants/t1/items/a"),
                     Map{{"s", "é"}, {"n", 1}, {"d", 1.0}, {"at", Value::serverTimestamp()},
                         {"nested", Map{{"k", Value::increment(qint64(3))}, {"plain", Array{Value(1), Value("x")}}}}}),
        WriteOp::merge(path("tenants/t1/items/a"), Map{{"tags", Value::arrayUnion(Array{Value("a"), Value(2)})},
                                                       {"gone", Value::deleteField()}}),
        guarded,
        WriteOp::remove(path("tenants/t1/items/c")),
    };
}

TEST(EmbeddedWrites, RoundTripKeepsMarkersTypesAndPreconditions)
{
    const QList<WriteOp> writes = sampleWrites();
    const QByteArray bytes = embedded::encodeWrites(writes);
    auto decoded = embedded::decodeWrites(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toString().toStdString();
    ASSERT_EQ(decoded->size(), writes.size());
    EXPECT_EQ(embedded::encodeWrites(*decoded), bytes);
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const WriteOp &a = writes[i];
        const WriteOp &b = decoded->at(i);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.path, b.path);
        EXPECT_EQ(a.precondition.kind, b.precondition.kind);
        EXPECT_EQ(a.precondition.updateTime, b.precondition.updateTime);
        EXPECT_TRUE(b.validate().ok());
    }
    const Map &first = decoded->at(0).data;
    EXPECT_EQ(first.at("n").type(), ValueType::Integer);
    EXPECT_EQ(first.at("d").type(), ValueType::Double);
    ASSERT_TRUE(first.at("at").sentinel());
    EXPECT_EQ(first.at("at").sentinel()->kind, Sentinel::Kind::ServerTimestamp);
    const Sentinel *inc = first.at("nested").toMap().at("k").sentinel();
    ASSERT_TRUE(inc);
    EXPECT_EQ(inc->kind, Sentinel::Kind::Increment);
    EXPECT_EQ(inc->operand->type(), ValueType::Integer);
    const Sentinel *dbl = decoded->at(2).data.at("a.b").sentinel();
    ASSERT_TRUE(dbl);
    EXPECT_EQ(dbl->operand->type(), ValueType::Double);
    EXPECT_EQ(decoded->at(1).data.at("gone").sentinel()->kind, Sentinel::Kind::Delete);
}

// Queues written by earlier versions are read back, and queues written now
// by earlier versions: the stored form stays byte for byte the same.
TEST(EmbeddedWrites, StoredFormStaysTheSame)
{
    const QByteArray expected = QByteArray::fromHex(
        "4b57523100000004000000002400740065006e0061006e00740073002f00740031002f006900740065006d0073002f00"
        "6100000000000000000000000000000000050000000400610074010000000000020064000000000904000000000000f0"
        "3f00000002006e000000000203020000000c006e00650073007400650064020000000200000002006b01010100000002"
        "03060000000a0070006c00610069006e00000000070b02030207017800000002007300000000040702c3a90100000024"
        "00740065006e0061006e00740073002f00740031002f006900740065006d0073002f0061000000000000000000000000"
        "0000000002000000080067006f006e0065010300000000080074006100670073010201000000070b0207016103040200"
        "00002400740065006e0061006e00740073002f00740031002f006900740065006d0073002f006203000000006553f100"
        "0001e07800000001000000060061002e006201010100000009040000000000000440030000002400740065006e006100"
        "6e00740073002f00740031002f006900740065006d0073002f00630000000000000000000000000000000000");
    EXPECT_EQ(embedded::encodeWrites(sampleWrites()).toHex(), expected.toHex());
    auto decoded = embedded::decodeWrites(expected);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toString().toStdString();
    EXPECT_EQ(decoded->size(), sampleWrites().size());
}

TEST(EmbeddedWrites, CorruptOrTruncatedInputIsRefused)
{
    const QByteArray bytes = embedded::encodeWrites(sampleWrites());
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        auto r = embedded::decodeWrites(bytes.left(n));
        ASSERT_FALSE(r.ok()) << n;
        EXPECT_EQ(r.error().code, QStringLiteral("data-loss"));
    }
    for (qsizetype i = 0; i < bytes.size(); i += 7) {
        QByteArray flipped = bytes;
        flipped[i] = char(flipped[i] ^ 0x5A);
        (void)embedded::decodeWrites(flipped); // any answer but a crash
    }
    EXPECT_FALSE(embedded::decodeWrites(bytes + "x").ok());
}

TEST(EmbeddedWrites, PendingTimestampsReadAsNullAtAnyDepth)
{
    const Value pending = PendingServerTimestamp{Timestamp{5, 0}};
    const Map m{{"a", pending}, {"b", Map{{"c", pending}, {"d", 1}}}, {"e", Array{pending, Value(2)}}};
    const Map out = embedded::withoutPendingTimestamps(m);
    EXPECT_TRUE(out.at("a").isNull());
    EXPECT_TRUE(out.at("b").toMap().at("c").isNull());
    EXPECT_EQ(out.at("b").toMap().at("d").toInt(), 1);
    EXPECT_TRUE(out.at("e").toArray()[0].isNull());
    EXPECT_EQ(out.at("e").toArray()[1].toInt(), 2);
}

} // namespace
} // namespace kovra::test
