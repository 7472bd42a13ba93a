// Row records and companions: defaults, the insert check, the boolean
// checks, typed reading of stored values and the records' map and text forms.
#include "store_fixture.h"

#include <sqlite3.h>

using namespace kovra::db;
using namespace kovra::db::testing;

namespace {

class RecordsTest : public StoreTest
{
protected:
    template <typename Companion>
    void insert(const Companion &row)
    {
        await(store->db().transaction({}, [row](Connection &c) { insertOne(c, row, false); }));
    }

    template <typename Row>
    QList<Row> readAll(const QString &sql)
    {
        return await(store->db().read([sql](Connection &c) {
            auto s = c.prepare(sql);
            return readRows<Row>(s);
        }));
    }
};

TEST_F(RecordsTest, ConversationWithOnlyRequiredFieldsReadsBackWithDefaults)
{
    insert(ConversationsCompanion::insert(QStringLiteral("c1"), QStringLiteral("t1"), 1234));
    const auto rows = readAll<ConversationRow>(QStringLiteral("SELECT * FROM conversations"));
    ASSERT_EQ(rows.size(), 1);
    const ConversationRow &r = rows.first();
    ConversationRow expected;
    expected.id = QStringLiteral("c1");
    expected.tenantId = QStringLiteral("t1");
    expected.lastMessageTime = 1234;
    expected.status = QStringLiteral("open");
    expected.voravodaJson = QStringLiteral("{}");
    // Every other field: '' for texts, 0 and false for numbers and flags,
    // null for the optional ones.
    EXPECT_EQ(r, expected) << qPrintable(r.toString());
}

TEST_F(RecordsTest, MessageWithoutTextOrStatusReadsBackEmptyAndSent)
{
    auto m = MessagesCompanion::insert(QStringLiteral("m1"), QStringLiteral("t1"), QStringLiteral("c1"),
                                       QStringLiteral("incoming"), QStringLiteral("text"), 10);
    insert(m);
    const auto rows = readAll<MessageRow>(QStringLiteral("SELECT * FROM messages"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].messageText, QString(""));
    EXPECT_EQ(rows[0].status, QStringLiteral("sent"));
    EXPECT_FALSE(rows[0].replyToFromMe.has_value());
    EXPECT_FALSE(rows[0].localDirty);
    EXPECT_FALSE(rows[0].extrasJson.has_value());
}

TEST_F(RecordsTest, ReplyToFromMeAcceptsNullZeroAndOneOnly)
{
    for (const std::optional<bool> v : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
        auto m = message(QStringLiteral("t"), QStringLiteral("c"), QStringLiteral("m%1").arg(v ? int(*v) : 9), 1);
        m.replyToFromMe = v;
        insert(m);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM messages")).toInt(), 3);
    EXPECT_THROW(exec(QStringLiteral("UPDATE messages SET reply_to_from_me = 2")), DatabaseException);
}

TEST_F(RecordsTest, OutboxRowWithOnlyRequiredColumnsTakesItsDefaults)
{
    insert(OutboxCompanion::insert(QStringLiteral("l1"), QStringLiteral("t1"), QStringLiteral("send_text"),
                                   QStringLiteral("{}"), 5, 5));
    const auto rows = readAll<OutboxRow>(QStringLiteral("SELECT * FROM outbox"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, QStringLiteral("pending"));
    EXPECT_EQ(rows[0].attempts, 0);
    EXPECT_FALSE(rows[0].conversationId.has_value());
    EXPECT_FALSE(rows[0].localMediaPath.has_value());
    EXPECT_FALSE(rows[0].lastError.has_value());
    EXPECT_FALSE(rows[0].optimisticMessageId.has_value());
}

TEST_F(RecordsTest, InsertCheckNamesEveryMissingRequiredField)
{
    OutboxCompanion row;
    row.localId = QStringLiteral("l1");
    row.tenantId = QStringLiteral("t1");
    row.kind = QStringLiteral("send_text");
    row.payloadJson = QStringLiteral("{}");
    row.createdAt = 5; // updated_at missing
    try {
        insert(row);
        FAIL() << "insert accepted";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("validation"));
        EXPECT_EQ(e.error().fields, QStringList{QStringLiteral("updatedAt")});
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox")).toInt(), 0);

    MessagesCompanion empty;
    QStringList missing;
    for (const QString &p : empty.validateIntegrity(true))
        missing << p.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(missing, (QStringList{"id", "tenantId", "conversationId", "direction", "type", "timestamp"}));
    EXPECT_TRUE(empty.validateIntegrity(false).isEmpty());
}

TEST_F(RecordsTest, OneInvalidRowOfABatchWritesNothing)
{
    QList<MessagesCompanion> rows{message("t", "c", "m1", 1), message("t", "c", "m2", 2)};
    rows[1].timestamp = Field<qint64>::absent();
    EXPECT_THROW(await(store->messageDao().upsertBatch(rows)), DatabaseException);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM messages")).toInt(), 0);
}

TEST_F(RecordsTest, ChipCountersAndLocalAccountsDefaults)
{
    insert(ChipCountersCompanion::insert(QStringLiteral("t1"), QStringLiteral("_all")));
    insert(LocalAccountsCompanion::insert(QStringLiteral("a@b.c")));
    const auto counters = readAll<ChipCounterRow>(QStringLiteral("SELECT * FROM chip_counters"));
    ASSERT_EQ(counters.size(), 1);
    EXPECT_EQ(counters[0].countersJson, QStringLiteral("{}"));
    EXPECT_FALSE(counters[0].updatedAt.has_value());
    const auto accounts = readAll<LocalAccountRow>(QStringLiteral("SELECT * FROM local_accounts"));
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].displayName, QString(""));
    EXPECT_EQ(accounts[0].tenantId, QString(""));
    EXPECT_EQ(accounts[0].lastLoginAt, 0);
}

TEST_F(RecordsTest, TwoStockLinesOfOneRowForOneProductCannotCoexist)
{
    insert(OutboxStockCompanion::insert("l1", "t1", "p1", "vente", -1, 5));
    try {
        insert(OutboxStockCompanion::insert("l1", "t1", "p1", "vente", -2, 5));
        FAIL() << "second line accepted";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("constraint"));
    }
    const auto lines = readAll<OutboxStockData>(QStringLiteral("SELECT * FROM outbox_stock"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].delta, -1.0);
    EXPECT_EQ(lines[0].cityId, QString(""));
}

// Every boolean column of every table refuses 2 through its CHECK.
TEST_F(RecordsTest, EveryBooleanColumnRefusesTwo)
{
    insert(ConversationsCompanion::insert("c1", "t1", 1));
    insert(message("t1", "c1", "m1", 1));
    int checked = 0;
    for (const TableInfo *table : schema::tables()) {
        for (const ColumnInfo &col : table->columns) {
            if (col.kind != SqlKind::Boolean)
                continue;
            ++checked;
            const QString sql = QStringLiteral("UPDATE %1 SET \"%2\" = 2").arg(table->name, col.name);
            try {
                exec(sql);
                ADD_FAILURE() << "accepted: " << qPrintable(sql);
            } catch (const DatabaseException &e) {
                EXPECT_EQ(e.error().sqliteCode, SQLITE_CONSTRAINT_CHECK) << qPrintable(sql);
            }
        }
    }
    EXPECT_EQ(checked, 11); // 9 in conversations, 2 in messages
}

TEST_F(RecordsTest, ReadingNullFromNotNullColumnFailsTheQuery)
{
    try {
        await(store->db().read([](Connection &c) {
            auto s = c.prepare("SELECT 'a' AS email, NULL AS display_name, '' AS tenant_id, 0 AS last_login_at");
            return readRows<LocalAccountRow>(s);
        }));
        FAIL() << "read accepted";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("null-value"));
        EXPECT_TRUE(e.toString().contains(QStringLiteral("local_accounts.display_name")));
    }
}

TEST_F(RecordsTest, CorruptStoredValuesGiveClearErrors)
{
    struct Case
    {
        const char *sql;
        const char *code;
    };
    const Case cases[] = {
        {"UPDATE conversations SET last_message_time = 'hier'", "type"},
        {"UPDATE conversations SET unread_count = 2.5", "type"},
        {"UPDATE conversations SET contact_name = x'00ff'", "type"},
    };
    for (const Case &k : cases) {
        await(store->conversationDao().upsertBatch("t1", {conversation("t1", "c1", 10)}));
        exec(QString::fromLatin1(k.sql));
        try {
            readAll<ConversationRow>(QStringLiteral("SELECT * FROM conversations"));
            ADD_FAILURE() << "read accepted after " << k.sql;
        } catch (const DatabaseException &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(k.code)) << k.sql;
        }
    }
}

TEST_F(RecordsTest, JoinedQueryFindsColumnsUnderTheirPrefix)
{
    await(store->conversationDao().upsertBatch("t1", {conversation("t1", "c1", 10, "Awa")}));
    await(store->messageDao().upsertBatch({message("t1", "c1", "m1", 7)}));
    const auto pair = await(store->db().read([](Connection &c) {
        auto s = c.prepare("SELECT c.id AS \"c.id\", c.tenant_id AS \"c.tenant_id\", c.contact_name AS "
                           "\"c.contact_name\", c.last_message_time AS \"c.last_message_time\", "
                           "c.status AS \"c.status\", m.* FROM conversations c JOIN messages m "
                           "ON m.conversation_id = c.id");
        EXPECT_TRUE(s.step());
        // The conversation's NOT NULL columns left out of this query fail
        // the read; the message is whole.
        std::optional<QString> conversationFailure;
        try {
            ConversationRow::map(s, "c");
        } catch (const DatabaseException &e) {
            conversationFailure = e.code();
        }
        return std::make_pair(conversationFailure, MessageRow::map(s));
    }));
    EXPECT_EQ(pair.first, QStringLiteral("missing-column"));
    EXPECT_EQ(pair.second.id, QStringLiteral("m1"));
    EXPECT_EQ(pair.second.timestamp, 7);

    const auto rows = await(store->db().read([](Connection &c) {
        QByteArray cols;
        for (const ColumnInfo &col : ConversationRow::table().columns)
            cols += QByteArray(cols.isEmpty() ? "" : ", ") + "c." + col.name + " AS \"c." + col.name + '"';
        auto s = c.prepare("SELECT " + cols + ", 1 AS id FROM conversations c");
        return readRows<ConversationRow>(s, "c");
    }));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, QStringLiteral("c1"));
    EXPECT_EQ(rows[0].contactName, QStringLiteral("Awa"));
}

TEST(RecordForms, MapFormAndTextFormFollowColumnOrder)
{
    LocalAccountRow r;
    r.email = QStringLiteral("a@b.c");
    r.displayName = QStringLiteral("Awa");
    r.tenantId = QStringLiteral("t1");
    r.lastLoginAt = 42;
    const FieldList json = r.toJson();
    QStringList keys;
    for (const auto &kv : json)
        keys << kv.first;
    EXPECT_EQ(keys, (QStringList{"email", "displayName", "tenantId", "lastLoginAt"}));
    EXPECT_EQ(json[3].second.toLongLong(), 42);
    EXPECT_EQ(r.toString(), QStringLiteral("LocalAccountRow(email: a@b.c, displayName: Awa, tenantId: t1, lastLoginAt: 42)"));

    ChipCounterRow c;
    c.tenantId = "t";
    c.docId = "_all";
    c.countersJson = "{}";
    EXPECT_EQ(c.toString(), QStringLiteral("ChipCounterRow(tenantId: t, docId: _all, countersJson: {}, updatedAt: null)"));
    // Null fields stay out of the column form.
    QStringList columns;
    for (const auto &kv : c.toColumns())
        columns << kv.first;
    EXPECT_EQ(columns, (QStringList{"tenant_id", "doc_id", "counters_json"}));
}

TEST(RecordForms, EqualityAndHashCoverEveryField)
{
    ConversationRow a;
    a.id = "c1";
    ConversationRow b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.localDirty = true;
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    b = a;
    b.avatarUrl = QString();
    EXPECT_NE(a, b); // an empty text is not a null
}

TEST(RecordForms, CompanionWritesOnlyPresentColumns)
{
    auto c = ConversationsCompanion::insert("c1", "t1", 5);
    c.city = std::nullopt; // present, null
    QStringList columns;
    for (const auto &kv : c.toColumns())
        columns << kv.first;
    EXPECT_EQ(columns, (QStringList{"id", "tenant_id", "last_message_time", "city"}));
    const auto copy = c.copyWith(99);
    EXPECT_TRUE(copy.localDirty.present());
    EXPECT_TRUE(copy.localDirty.value());
    EXPECT_EQ(copy.lastMessageTime.value(), 99);
    EXPECT_EQ(copy.city, c.city);
}

} // namespace
