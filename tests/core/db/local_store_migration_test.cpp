// Opening store files written by every earlier version (1 to 11): each ends
// at the current version with the same schema as a new file and without losing a
// row. The old shapes are built here, with plain SQLite, from what each
// version added:
//   2 search table (7 columns)   3 local_accounts          4 conversations.blocked
//   5 search table (9 columns)   6 messages.transcript(+_status)
//   7 conversations.ai_muted     8 outbox_stock             9 (failed lines cleaned)
//  10 messages.extras_json    11 idx_outbox_file         12 idx_outbox_charges
#include "db/conversation_dao.h"
#include "store_fixture.h"

#include <QMap>
#include <sqlite3.h>

using namespace kovra::db;
using namespace kovra::db::testing;

namespace {

struct ColumnDef
{
    const char *definition;
    int since;
};

// clang-format off
const ColumnDef kConversations[] = {
    {R"("id" TEXT NOT NULL)", 1},
    {R"("tenant_id" TEXT NOT NULL)", 1},
    {R"("contact_name" TEXT NOT NULL DEFAULT '')", 1},
    {R"("contact_name_lower" TEXT NOT NULL DEFAULT '')", 1},
    {R"("phone" TEXT NOT NULL DEFAULT '')", 1},
    {R"("avatar_url" TEXT NULL)", 1},
    {R"("last_message_preview" TEXT NOT NULL DEFAULT '')", 1},
    {R"("last_message_time" INTEGER NOT NULL)", 1},
    {R"("unread_count" INTEGER NOT NULL DEFAULT 0)", 1},
    {R"("has_unread" INTEGER NOT NULL DEFAULT 0 CHECK ("has_unread" IN (0, 1)))", 1},
    {R"("last_from_me" INTEGER NOT NULL DEFAULT 0 CHECK ("last_from_me" IN (0, 1)))", 1},
    {R"("window_expires_at" INTEGER NULL)", 1},
    {R"("stage" TEXT NULL)", 1},
    {R"("stage_at" INTEGER NULL)", 1},
    {R"("lost_reason" TEXT NULL)", 1},
    {R"("stage_note" TEXT NULL)", 1},
    {R"("assigned_to" TEXT NULL)", 1},
    {R"("assigned_to_name" TEXT NULL)", 1},
    {R"("status" TEXT NOT NULL DEFAULT 'open')", 1},
    {R"("city" TEXT NULL)", 1},
    {R"("is_worker" INTEGER NOT NULL DEFAULT 0 CHECK ("is_worker" IN (0, 1)))", 1},
    {R"("ai_muted" INTEGER NOT NULL DEFAULT 0 CHECK ("ai_muted" IN (0, 1)))", 7},
    {R"("blocked" INTEGER NOT NULL DEFAULT 0 CHECK ("blocked" IN (0, 1)))", 4},
    {R"("invalid_phone" INTEGER NOT NULL DEFAULT 0 CHECK ("invalid_phone" IN (0, 1)))", 1},
    {R"("raw_phone" TEXT NOT NULL DEFAULT '')", 1},
    {R"("referral_json" TEXT NULL)", 1},
    {R"("free_window_expires_at" INTEGER NULL)", 1},
    {R"("external_origin_json" TEXT NULL)", 1},
    {R"("voravoda_json" TEXT NOT NULL DEFAULT '{}')", 1},
    {R"("follow_up_active" INTEGER NOT NULL DEFAULT 0 CHECK ("follow_up_active" IN (0, 1)))", 1},
    {R"("follow_up_due_at" INTEGER NULL)", 1},
    {R"("follow_up_stage" INTEGER NOT NULL DEFAULT 0)", 1},
    {R"("follow_up_started_at" INTEGER NULL)", 1},
    {R"("follow_up_blocked" INTEGER NOT NULL DEFAULT 0 CHECK ("follow_up_blocked" IN (0, 1)))", 1},
    {R"("server_updated_at" INTEGER NULL)", 1},
    {R"("local_dirty" INTEGER NOT NULL DEFAULT 0 CHECK ("local_dirty" IN (0, 1)))", 1},
    {R"(PRIMARY KEY ("tenant_id", "id"))", 1},
};

const ColumnDef kMessages[] = {
    {R"("id" TEXT NOT NULL)", 1},
    {R"("tenant_id" TEXT NOT NULL)", 1},
    {R"("conversation_id" TEXT NOT NULL)", 1},
    {R"("direction" TEXT NOT NULL)", 1},
    {R"("type" TEXT NOT NULL)", 1},
    {R"("message_text" TEXT NOT NULL DEFAULT '')", 1},
    {R"("timestamp" INTEGER NOT NULL)", 1},
    {R"("status" TEXT NOT NULL DEFAULT 'sent')", 1},
    {R"("media_url" TEXT NULL)", 1},
    {R"("mime_type" TEXT NULL)", 1},
    {R"("caption" TEXT NULL)", 1},
    {R"("media_size" INTEGER NULL)", 1},
    {R"("media_duration_ms" INTEGER NULL)", 1},
    {R"("agent_name" TEXT NULL)", 1},
    {R"("wamid" TEXT NULL)", 1},
    {R"("reply_to_wamid" TEXT NULL)", 1},
    {R"("reply_to_text" TEXT NULL)", 1},
    {R"("reply_to_from_me" INTEGER NULL CHECK ("reply_to_from_me" IN (0, 1)))", 1},
    {R"("template_header" TEXT NULL)", 1},
    {R"("template_footer" TEXT NULL)", 1},
    {R"("template_buttons_json" TEXT NULL)", 1},
    {R"("reaction" TEXT NULL)", 1},
    {R"("local_path" TEXT NULL)", 1},
    {R"("transcript" TEXT NULL)", 6},
    {R"("transcript_status" TEXT NULL)", 6},
    {R"("extras_json" TEXT NULL)", 10},
    {R"("server_updated_at" INTEGER NULL)", 1},
    {R"("local_dirty" INTEGER NOT NULL DEFAULT 0 CHECK ("local_dirty" IN (0, 1)))", 1},
    {R"(PRIMARY KEY ("tenant_id", "conversation_id", "id"))", 1},
};

const char *const kFixedTables[][2] = {
    {"1", R"(CREATE TABLE conversation_visibility ("tenant_id" TEXT NOT NULL, "conversation_id" TEXT NOT NULL, "token" TEXT NOT NULL, PRIMARY KEY ("tenant_id", "conversation_id", "token")))"},
    {"1", R"(CREATE TABLE outbox ("local_id" TEXT NOT NULL, "tenant_id" TEXT NOT NULL, "kind" TEXT NOT NULL, "conversation_id" TEXT NULL, "payload_json" TEXT NOT NULL, "local_media_path" TEXT NULL, "status" TEXT NOT NULL DEFAULT 'pending', "attempts" INTEGER NOT NULL DEFAULT 0, "last_error" TEXT NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, "optimistic_message_id" TEXT NULL, PRIMARY KEY ("tenant_id", "local_id")))"},
    {"1", R"(CREATE TABLE chip_counters ("tenant_id" TEXT NOT NULL, "doc_id" TEXT NOT NULL, "counters_json" TEXT NOT NULL DEFAULT '{}', "updated_at" INTEGER NULL, PRIMARY KEY ("tenant_id", "doc_id")))"},
    {"3", R"(CREATE TABLE local_accounts ("email" TEXT NOT NULL, "display_name" TEXT NOT NULL DEFAULT '', "tenant_id" TEXT NOT NULL DEFAULT '', "last_login_at" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("email")))"},
    {"8", R"(CREATE TABLE outbox_stock ("local_id" TEXT NOT NULL, "tenant_id" TEXT NOT NULL, "city_id" TEXT NOT NULL DEFAULT '', "product_id" TEXT NOT NULL, "type" TEXT NOT NULL, "delta" REAL NOT NULL, "created_at" INTEGER NOT NULL, PRIMARY KEY ("local_id", "product_id")))"},
};

const char *const kFts7 = R"(CREATE VIRTUAL TABLE conversations_fts USING fts5(tenant_id UNINDEXED, conversation_id UNINDEXED, contact_name, voravoda_entreprise, phone, email, idm_client, tokenize = "unicode61 remove_diacritics 2"))";
const char *const kFts9 = R"(CREATE VIRTUAL TABLE conversations_fts USING fts5(tenant_id UNINDEXED, conversation_id UNINDEXED, contact_name, voravoda_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client, tokenize = "unicode61 remove_diacritics 2"))";

// Early versions had only three indexes; the others came with version 5.
const char *const kIndexes[][2] = {
    {"1", "CREATE INDEX idx_conv_list ON conversations (tenant_id, last_message_time)"},
    {"5", "CREATE INDEX idx_conv_stage ON conversations (tenant_id, stage, last_message_time)"},
    {"5", "CREATE INDEX idx_conv_unread ON conversations (tenant_id, has_unread, last_message_time)"},
    {"5", "CREATE INDEX idx_conv_assigned ON conversations (tenant_id, assigned_to, last_message_time)"},
    {"5", "CREATE INDEX idx_conv_status ON conversations (tenant_id, status, last_message_time)"},
    {"5", "CREATE INDEX idx_conv_city ON conversations (tenant_id, city, last_message_time)"},
    {"5", "CREATE INDEX idx_conv_contact_name ON conversations (tenant_id, contact_name_lower)"},
    {"5", "CREATE INDEX idx_conv_followup_due ON conversations (tenant_id, follow_up_active, follow_up_due_at)"},
    {"5", "CREATE INDEX idx_visibility_lookup ON conversation_visibility (tenant_id, token, conversation_id)"},
    {"1", "CREATE INDEX idx_msg_by_conv ON messages (tenant_id, conversation_id, timestamp)"},
    {"5", "CREATE INDEX idx_msg_by_wamid ON messages (tenant_id, wamid)"},
    {"1", "CREATE INDEX idx_outbox_pending ON outbox (tenant_id, status, created_at)"},
    {"5", "CREATE INDEX idx_outbox_by_conv ON outbox (tenant_id, conversation_id, status)"},
    {"8", "CREATE INDEX idx_outbox_stock_ville ON outbox_stock (tenant_id, city_id)"},
    {"8", "CREATE INDEX idx_outbox_stock_piece ON outbox_stock (local_id)"},
};
// clang-format on

const char *const kBusinessC1 =
    R"({"entreprise":"Société Générale","telWhatsapp":"243811","telAppel":"243822","email":"awa@ex.com","idmClient":42})";

class RawDb
{
public:
    explicit RawDb(const QString &path)
    {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db_), SQLITE_OK);
    }
    ~RawDb() { sqlite3_close(db_); }
    void exec(const QByteArray &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << error << " — " << sql.constData();
            sqlite3_free(error);
        }
    }
    void exec(const QString &sql) { exec(sql.toUtf8()); }
    void exec(const char *sql) { exec(QByteArray(sql)); }

private:
    sqlite3 *db_ = nullptr;
};

QByteArray createTable(const char *name, const ColumnDef *defs, size_t n, int version)
{
    QByteArray sql = QByteArray("CREATE TABLE ") + name + " (";
    bool first = true;
    for (size_t i = 0; i < n; ++i) {
        if (defs[i].since > version)
            continue;
        sql += (first ? "" : ", ") + QByteArray(defs[i].definition);
        first = false;
    }
    return sql + ")";
}

QString sqlText(const QString &s)
{
    QString out = s;
    return QLatin1Char('\'') + out.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A store file as version `version` left it, with a few rows in every table.
void writeOldStore(const QString &path, int version)
{
    RawDb db(path);
    db.exec("BEGIN");
    db.exec(createTable("conversations", kConversations, std::size(kConversations), version));
    db.exec(createTable("messages", kMessages, std::size(kMessages), version));
    for (const auto &t : kFixedTables) {
        if (QByteArray(t[0]).toInt() <= version)
            db.exec(QByteArray(t[1]));
    }
    if (version >= 2)
        db.exec(QByteArray(version >= 5 ? kFts9 : kFts7));
    for (const auto &i : kIndexes) {
        if (QByteArray(i[0]).toInt() <= version)
            db.exec(QByteArray(i[1]));
    }

    db.exec(QStringLiteral("INSERT INTO conversations (id, tenant_id, contact_name, phone, last_message_time, "
                           "voravoda_json) VALUES ('c1', 'A', 'Awa Diallo', '243800', 30, %1)")
                .arg(sqlText(QString::fromUtf8(kBusinessC1))));
    db.exec(QStringLiteral("INSERT INTO conversations (id, tenant_id, contact_name, last_message_time) "
                           "VALUES ('c2', 'A', 'Jean', 20)"));
    db.exec(QStringLiteral("INSERT INTO conversations (id, tenant_id, contact_name, last_message_time, voravoda_json) "
                           "VALUES ('c3', 'B', 'Béatrice', 10, %1)")
                .arg(sqlText(QStringLiteral(R"({"entreprise":"Béta SARL"})"))));
    db.exec(QStringLiteral("INSERT INTO conversations (id, tenant_id, contact_name, last_message_time, voravoda_json) "
                           "VALUES ('c4', 'A', 'Kofi', 5, 'pas du json')"));
    db.exec(QStringLiteral("INSERT INTO conversation_visibility VALUES ('A', 'c1', '*')"));
    db.exec(QStringLiteral("INSERT INTO messages (id, tenant_id, conversation_id, direction, type, message_text, "
                           "timestamp) VALUES ('m1', 'A', 'c1', 'incoming', 'text', 'Bonjour', 30)"));
    db.exec(QStringLiteral("INSERT INTO chip_counters (tenant_id, doc_id, counters_json) "
                           "VALUES ('A', '_all', '{\"total\":3}')"));
    const QString sale = QStringLiteral(
        R"({"kind":"sale","delivered":true,"lines":[{"productId":"p1","nature":"produit","qte":2},{"productId":"p1","nature":"produit","qte":"1.5"},{"productId":"p2","nature":"service","qte":4}]})");
    const QString failedSale =
        QStringLiteral(R"({"kind":"sale","lines":[{"productId":"p3","nature":"produit","qte":1}]})");
    const QString entry = QStringLiteral(R"({"type":"entree","cityId":"b1","lines":[{"productId":"p4","qte":5}]})");
    const auto outbox = QStringLiteral("INSERT INTO outbox (local_id, tenant_id, kind, conversation_id, payload_json, "
                                       "status, created_at, updated_at) VALUES (%1, 'A', %2, %3, %4, %5, %6, %6)");
    db.exec(outbox.arg("'o1'", "'register_operation'", "NULL", sqlText(sale), "'pending'", "1"));
    db.exec(outbox.arg("'o2'", "'register_operation'", "NULL", sqlText(failedSale), "'failed'", "2"));
    db.exec(outbox.arg("'o3'", "'register_stock_moves'", "NULL", sqlText(entry), "'in_flight'", "3"));
    db.exec(outbox.arg("'o4'", "'send_text'", "'c1'", sqlText(QStringLiteral(R"({"text":"Salut"})")), "'pending'",
                       "4"));
    if (version >= 3)
        db.exec(QStringLiteral("INSERT INTO local_accounts VALUES ('awa@ex.com', 'Awa', 'A', 99)"));
    if (version >= 8) {
        db.exec(QStringLiteral("INSERT INTO outbox_stock VALUES ('o1', 'A', '', 'p1', 'vente', -3.5, 1)"));
        db.exec(QStringLiteral("INSERT INTO outbox_stock VALUES ('o3', 'A', 'b1', 'p4', 'entree', 5, 3)"));
        if (version == 8) // version 8 kept the lines of refused rows
            db.exec(QStringLiteral("INSERT INTO outbox_stock VALUES ('o2', 'A', '', 'p3', 'vente', -1, 2)"));
    }
    if (version >= 5) {
        db.exec(QStringLiteral("INSERT INTO conversations_fts VALUES ('A', 'c1', 'Awa Diallo', 'Société Générale', "
                               "'243800', '243811', '243822', 'awa@ex.com', '42')"));
        db.exec(QStringLiteral("INSERT INTO conversations_fts VALUES ('A', 'c2', 'Jean', '', '', '', '', '', '')"));
        db.exec(QStringLiteral("INSERT INTO conversations_fts VALUES ('B', 'c3', 'Béatrice', 'Béta SARL', '', '', '', "
                               "'', '')"));
        db.exec(QStringLiteral("INSERT INTO conversations_fts VALUES ('A', 'c4', 'Kofi', '', '', '', '', '', '')"));
    } else if (version >= 2) {
        db.exec(QStringLiteral("INSERT INTO conversations_fts VALUES ('A', 'c1', 'Awa Diallo', 'Société Générale', "
                               "'243800', 'awa@ex.com', '42')"));
    }
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    db.exec("COMMIT");
}

// The list of a table's definitions with commas at depth 0, sorted: equal
// for two tables with the same columns, whatever their order.
QString normalisedTable(const QString &sql)
{
    const int open = sql.indexOf(QLatin1Char('('));
    const int close = sql.lastIndexOf(QLatin1Char(')'));
    const QString body = sql.mid(open + 1, close - open - 1);
    QStringList parts;
    int depth = 0;
    QString current;
    for (QChar ch : body) {
        if (ch == QLatin1Char('('))
            ++depth;
        if (ch == QLatin1Char(')'))
            --depth;
        if (ch == QLatin1Char(',') && depth == 0) {
            parts << current.simplified();
            current.clear();
        } else {
            current += ch;
        }
    }
    parts << current.simplified();
    parts.sort();
    return sql.left(open).simplified() + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QMap<QString, QString> schemaOf(StoreTest &t, AppDatabase &store)
{
    QMap<QString, QString> out;
    const auto objects = await(store.db().customSelect(
        QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name")));
    for (const auto &o : objects) {
        const QString type = o.value("type").toString();
        const QString name = o.value("name").toString();
        QString shape = type + QStringLiteral(" on ") + o.value("tbl_name").toString() + QStringLiteral(": ");
        const QString sql = o.value("sql").toString();
        const bool plainTable = type == QLatin1String("table") && !sql.contains(QLatin1String("VIRTUAL")) &&
                                !name.startsWith(QLatin1String("conversations_fts_"));
        shape += plainTable ? normalisedTable(sql) : sql.simplified();
        const QString pragma = type == QLatin1String("table") ? QStringLiteral("table_info") : QStringLiteral("index_info");
        QStringList columns;
        for (const auto &c : await(store.db().customSelect(QStringLiteral("SELECT * FROM pragma_%1(?)").arg(pragma),
                                                           {name}))) {
            QStringList fields;
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() != QLatin1String("cid") && it.key() != QLatin1String("seqno"))
                    fields << it.key() + QLatin1Char('=') + it.value().toString();
            }
            columns << fields.join(QLatin1Char(' '));
        }
        columns.sort();
        out.insert(name, shape + QStringLiteral(" | ") + columns.join(QStringLiteral("; ")));
    }
    (void)t;
    return out;
}

class MigrationTest : public StoreTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(MigrationTest, OldStoreEndsAtTheCurrentVersionWithTheNewSchemaAndEveryRow)
{
    const int version = GetParam();
    store.reset();
    writeOldStore(path(), version);
    store = std::make_unique<AppDatabase>(path());

    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), AppDatabase::schemaVersion);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));

    QTemporaryDir freshDir;
    AppDatabase fresh(freshDir.filePath(QStringLiteral("kovra.sqlite")));
    const auto expected = schemaOf(*this, fresh);
    const auto actual = schemaOf(*this, *store);
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(actual.value(it.key()), it.value()) << qPrintable(it.key());
    await(fresh.close());

    // Every row kept, the added columns at their defaults.
    const auto conversations = await(store->db().read([](Connection &c) {
        auto s = c.prepare("SELECT * FROM conversations ORDER BY id");
        return readRows<ConversationRow>(s);
    }));
    ASSERT_EQ(idsOf(conversations), (QStringList{"c1", "c2", "c3", "c4"}));
    EXPECT_EQ(conversations[0].voravodaJson, QString::fromUtf8(kBusinessC1));
    EXPECT_FALSE(conversations[0].blocked);
    EXPECT_FALSE(conversations[0].aiMuted);
    const auto messages = await(store->db().read([](Connection &c) {
        auto s = c.prepare("SELECT * FROM messages");
        return readRows<MessageRow>(s);
    }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].messageText, QStringLiteral("Bonjour"));
    EXPECT_FALSE(messages[0].extrasJson.has_value());
    EXPECT_FALSE(messages[0].transcript.has_value());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM conversation_visibility")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox")).toInt(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT counters_json FROM chip_counters")).toString(),
              QStringLiteral("{\"total\":3}"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM local_accounts")).toInt(), version >= 3 ? 1 : 0);

    // The search table holds every column of every conversation.
    const auto fts = await(store->db().read([](Connection &c) {
        auto s = c.prepare("SELECT * FROM conversations_fts ORDER BY conversation_id");
        return readRows<ConversationsFt>(s);
    }));
    ASSERT_EQ(fts.size(), 4);
    ConversationsFt c1{"A", "c1", "Awa Diallo", "Société Générale", "243800", "243811", "243822", "awa@ex.com", "42"};
    EXPECT_EQ(fts[0], c1) << qPrintable(fts[0].toString());
    EXPECT_EQ(fts[2].voravodaEntreprise, QStringLiteral("Béta SARL"));
    EXPECT_EQ(fts[2].phoneAppel, QString(""));
    EXPECT_EQ(fts[3].voravodaEntreprise, QString("")); // business text that is not JSON
    // Every search row at its conversation's rowid.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM conversations_fts f JOIN conversations c "
                                    "ON c.rowid = f.rowid AND c.id = f.conversation_id AND c.tenant_id = f.tenant_id"))
                  .toInt(),
              4);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA application_id")).toLongLong(), schema::kSearchRowidsMark);
    auto &dao = store->conversationDao();
    EXPECT_EQ(idsOf(await(dao.searchFts("A", "societe generale", 10))), QStringList{"c1"});
    EXPECT_EQ(idsOf(await(dao.searchFts("A", "243822", 10))), QStringList{"c1"});
    EXPECT_EQ(idsOf(await(dao.searchFts("B", "beatrice", 10))), QStringList{"c3"});

    // The stock lines of the rows that are not refused, and none of o2.
    const auto lines = select(QStringLiteral("SELECT local_id, product_id, type, delta, city_id FROM outbox_stock "
                                             "ORDER BY local_id"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].value("local_id").toString(), QStringLiteral("o1"));
    EXPECT_EQ(lines[0].value("product_id").toString(), QStringLiteral("p1"));
    EXPECT_EQ(lines[0].value("delta").toDouble(), -3.5);
    EXPECT_EQ(lines[1].value("local_id").toString(), QStringLiteral("o3"));
    EXPECT_EQ(lines[1].value("type").toString(), QStringLiteral("entree"));
    EXPECT_EQ(lines[1].value("city_id").toString(), QStringLiteral("b1"));
    EXPECT_EQ(lines[1].value("delta").toDouble(), 5.0);
}

INSTANTIATE_TEST_SUITE_P(EveryEarlierVersion, MigrationTest, ::testing::Range(1, AppDatabase::schemaVersion));

class UpgradeEdgeTest : public StoreTest
{
protected:
    void reopen()
    {
        store = std::make_unique<AppDatabase>(path());
    }
};

TEST_F(UpgradeEdgeTest, VersionNineThatAlreadyHasExtrasJsonOpensWithoutASecondColumn)
{
    store.reset();
    writeOldStore(path(), 9);
    {
        RawDb raw(path());
        raw.exec(QByteArray("ALTER TABLE messages ADD COLUMN \"extras_json\" TEXT NULL"));
    }
    reopen();
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), AppDatabase::schemaVersion);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('messages') WHERE name = 'extras_json'"))
                  .toInt(),
              1);
}

TEST_F(UpgradeEdgeTest, VersionEightOnlyGainsExtrasJsonAndLosesRefusedLines)
{
    store.reset();
    writeOldStore(path(), 8);
    {
        // A line the rebuild would not make: step 7 must not run again.
        RawDb raw(path());
        raw.exec(QByteArray("INSERT INTO outbox_stock VALUES ('o1', 'A', '', 'p9', 'vente', -7, 1)"));
    }
    reopen();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox_stock WHERE local_id = 'o2'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox_stock WHERE product_id = 'p9'")).toInt(), 1);
}

TEST_F(UpgradeEdgeTest, AVersionAboveTheCurrentOneRunsNoStepAndBecomesTheCurrentOne)
{
    store.reset();
    {
        RawDb raw(path());
        raw.exec(createTable("conversations", kConversations, std::size(kConversations), 10));
        raw.exec("PRAGMA user_version = " + QByteArray::number(AppDatabase::schemaVersion + 1));
    }
    reopen();
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), AppDatabase::schemaVersion);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'local_accounts'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

TEST_F(UpgradeEdgeTest, AFailedUpgradeKeepsTheOldVersionAndRunsAgainNextTime)
{
    store.reset();
    writeOldStore(path(), 7);
    {
        RawDb raw(path());
        raw.exec(QByteArray("ALTER TABLE outbox RENAME TO outbox_ailleurs"));
    }
    reopen();
    EXPECT_THROW(await(store->conversationDao().count("A")), DatabaseException);
    await(store->close());
    {
        RawDb raw(path());
        // Nothing of the failed run stayed: the steps ran in one transaction.
        // (A raw handle reads the file's own state.)
        sqlite3 *db = nullptr;
        sqlite3_open(path().toUtf8().constData(), &db);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT (SELECT user_version FROM pragma_user_version), "
                               "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'outbox_stock')",
                           -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 7);
        EXPECT_EQ(sqlite3_column_int(s, 1), 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        raw.exec(QByteArray("ALTER TABLE outbox_ailleurs RENAME TO outbox"));
    }
    reopen();
    EXPECT_EQ(await(store->conversationDao().count("A")), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox_stock")).toInt(), 2);
}

TEST_F(UpgradeEdgeTest, StockRebuildReadsTheOutboxInPagesOfTwoThousand)
{
    store.reset();
    writeOldStore(path(), 7);
    {
        RawDb raw(path());
        raw.exec(QByteArray("BEGIN"));
        raw.exec(QByteArray("DELETE FROM outbox"));
        raw.exec(QByteArray(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4510) "
            "INSERT INTO outbox (local_id, tenant_id, kind, payload_json, status, created_at, updated_at) "
            "SELECT 'o' || i, 'A', 'register_operation', "
            "'{\"lines\":[{\"productId\":\"p' || i || '\",\"nature\":\"produit\",\"qte\":1}]}', "
            "CASE WHEN i > 4500 THEN 'failed' ELSE 'pending' END, i, i FROM n"));
        raw.exec(QByteArray("COMMIT"));
    }
    store = std::make_unique<AppDatabase>(path());
    std::atomic<int> pages{0};
    store->db().setStatementObserver([&](const QString &sql) {
        if (sql.contains(QLatin1String("FROM outbox WHERE status != 'failed'")))
            ++pages;
    });
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox_stock")).toInt(), 4500);
    EXPECT_EQ(pages.load(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM outbox_stock WHERE CAST(substr(local_id, 2) AS INTEGER) "
                                    "> 4500"))
                  .toInt(),
              0);
}

} // namespace
