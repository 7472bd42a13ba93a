#include "platform/backend/embedded/documents/document_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kovra::backend;

namespace {

ResourcePath R(const QString &p)
{
    return ResourcePath::parse(p).value();
}

FieldPath F(const char *p)
{
    return FieldPath::parse(QString::fromUtf8(p)).value();
}

QStringList ids(const QList<Document> &docs)
{
    QStringList out;
    for (const Document &d : docs)
        out << d.id();
    return out;
}

qint64 scalar(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    qint64 v = -1;
    if (sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

class DocumentStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        auto s = DocumentStore::open(dir_.filePath("store.db"));
        ASSERT_TRUE(s.ok()) << s.error().toString().toStdString();
        store_ = std::move(*s);
    }

    QList<DocumentChange> commit(const QList<WriteOp> &writes, Timestamp at = Timestamp{100, 0})
    {
        auto r = store_->commit(writes, ApplyContext{false, at});
        EXPECT_TRUE(r.ok()) << r.error().toString().toStdString();
        return r.ok() ? *r : QList<DocumentChange>();
    }

    void set(const QString &path, Map fields, Timestamp at = Timestamp{100, 0})
    {
        commit({WriteOp::set(R(path), std::move(fields))}, at);
    }

    QList<Document> all(const QString &collection)
    {
        QuerySpec q;
        q.collection = R(collection);
        return store_->query(q).value();
    }

    // The store's answer must be what the reference evaluation gives over
    // every document of the collection.
    void expectSameAsApply(const QuerySpec &q)
    {
        auto got = store_->query(q);
        ASSERT_TRUE(got.ok()) << got.error().toString().toStdString();
        const QList<Document> want = q.apply(all(q.collection.toString()));
        EXPECT_EQ(ids(*got), ids(want)) << q.canonicalId().toStdString();
        EXPECT_EQ(*got, want);
        auto n = store_->count(q);
        ASSERT_TRUE(n.ok());
        EXPECT_EQ(*n, want.size());
    }

    QTemporaryDir dir_;
    std::unique_ptr<DocumentStore> store_;
};

TEST_F(DocumentStoreTest, StoresDocumentsWithTypesAndTimes)
{
    const Map fields{{"n", Value(1)},
                     {"d", Value(1.0)},
                     {"s", Value("é")},
                     {"when", Value(Timestamp{5, 123'456'000})},
                     {"nested", Value(Map{{"list", Value(Array{Value(true), Value::bytes("x")})}})}};
    const auto changes = commit({WriteOp::set(R("c/a"), fields)}, Timestamp{100, 1'234'567});
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes[0].before);
    ASSERT_TRUE(changes[0].after);

    auto got = store_->get(R("c/a"));
    ASSERT_TRUE(got.ok());
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(Value((*got)->fields), Value(fields));
    EXPECT_EQ((*got)->fields.at("n").type(), ValueType::Integer);
    EXPECT_EQ((*got)->updateTime, (Timestamp{100, 1'234'000}));
    EXPECT_EQ((*got)->createTime, (Timestamp{100, 1'234'000}));
    EXPECT_EQ(**got, *changes[0].after);

    commit({WriteOp::update(R("c/a"), {{"n", Value(2)}})}, Timestamp{200, 0});
    got = store_->get(R("c/a"));
    EXPECT_EQ((*got)->createTime, (Timestamp{100, 1'234'000}));
    EXPECT_EQ((*got)->updateTime, (Timestamp{200, 0}));

    EXPECT_FALSE(store_->get(R("c/missing")).value().has_value());
    EXPECT_EQ(store_->get(R("c")).error().code, QStringLiteral("invalid-argument"));

    set("c/b", {{"x", Value(1)}});
    auto many = store_->getMany({R("c/b"), R("c/none"), R("c/a")});
    ASSERT_TRUE(many.ok());
    EXPECT_EQ(ids(*many), (QStringList{"b", "a"}));
}

TEST_F(DocumentStoreTest, SubCollectionsAreSeparateCollections)
{
    set("c/a", {{"x", Value(1)}});
    set("c/a/sub/s1", {{"x", Value(1)}});
    set("c/b", {{"x", Value(1)}});
    set("other/z", {{"x", Value(1)}});
    EXPECT_EQ(ids(all("c")), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(all("c/a/sub")), (QStringList{"s1"}));

    commit({WriteOp::remove(R("c/a"))});
    EXPECT_EQ(ids(all("c")), (QStringList{"b"}));
    EXPECT_EQ(ids(all("c/a/sub")), (QStringList{"s1"}));

    QuerySpec q;
    q.collection = R("c");
    q.filters = {{F("x"), FilterOp::Equal, Value(1)}};
    EXPECT_EQ(ids(store_->query(q).value()), (QStringList{"b"}));
}

TEST_F(DocumentStoreTest, BatchWritesSeeEarlierWritesAndReportOneChangePerDocument)
{
    set("c/a", {{"n", Value(1)}});
    const auto changes = commit({WriteOp::update(R("c/a"), {{"n", Value::increment(qint64(1))}}),
                                 WriteOp::set(R("c/b"), {{"n", Value(10)}}),
                                 WriteOp::update(R("c/b"), {{"n", Value::increment(qint64(5))}}),
                                 WriteOp::update(R("c/a"), {{"n", Value::increment(qint64(1))}}),
                                 WriteOp::remove(R("c/never")),
                                 WriteOp::set(R("c/gone"), {{"n", Value(0)}}),
                                 WriteOp::remove(R("c/gone"))},
                                Timestamp{300, 0});
    ASSERT_EQ(changes.size(), 2); // c/never and c/gone left no trace
    EXPECT_EQ(changes[0].path, R("c/a"));
    EXPECT_EQ(changes[0].before->fields.at("n"), Value(1));
    EXPECT_EQ(changes[0].after->fields.at("n"), Value(3));
    EXPECT_EQ(changes[1].path, R("c/b"));
    EXPECT_FALSE(changes[1].before);
    EXPECT_EQ(changes[1].after->fields.at("n"), Value(15));
    EXPECT_FALSE(store_->get(R("c/gone")).value());
    EXPECT_TRUE(store_->commit({}, ApplyContext{}).ok());
}

TEST_F(DocumentStoreTest, FailedBatchLeavesNothingWritten)
{
    set("c/a", {{"n", Value(1)}, {"s", Value("open")}});
    QuerySpec q;
    q.collection = R("c");
    q.filters = {{F("s"), FilterOp::Equal, Value("open")}};
    ASSERT_EQ(ids(store_->query(q).value()), (QStringList{"a"})); // builds an index

    int notified = 0;
    store_->addObserver([&](const QList<DocumentChange> &) { ++notified; });

    struct Case
    {
        const char *name;
        WriteOp third;
        const char *code;
    };
    WriteOp stale = WriteOp::update(R("c/a"), {{"n", Value(5)}});
    stale.precondition = Precondition{Precondition::Kind::UpdateTime, Timestamp{1, 0}};
    const Case cases[] = {
        {"update of a missing document", WriteOp::update(R("c/missing"), {{"n", Value(1)}}), "not-found"},
        {"stale precondition", stale, "failed-precondition"},
        {"invalid write", WriteOp::set(R("c/x"), {{"n", Value::deleteField()}}), "invalid-argument"},
    };
    for (const Case &c : cases) {
        auto r = store_->commit({WriteOp::set(R("c/new1"), {{"s", Value("open")}}),
                                 WriteOp::update(R("c/a"), {{"s", Value("closed")}}), c.third,
                                 WriteOp::set(R("c/new2"), {{"s", Value("open")}})},
                                ApplyContext{false, Timestamp{400, 0}});
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().code, QString::fromLatin1(c.code)) << c.name;
        EXPECT_FALSE(store_->get(R("c/new1")).value()) << c.name;
        EXPECT_FALSE(store_->get(R("c/new2")).value()) << c.name;
        EXPECT_EQ(store_->get(R("c/a")).value()->fields.at("s"), Value("open")) << c.name;
        EXPECT_EQ(ids(store_->query(q).value()), (QStringList{"a"})) << c.name;
    }
    EXPECT_EQ(notified, 0);
    // The store still works after the rollbacks.
    commit({WriteOp::set(R("c/new1"), {{"s", Value("open")}})});
    EXPECT_EQ(ids(store_->query(q).value()), (QStringList{"a", "new1"}));
    EXPECT_EQ(notified, 1);
}

TEST_F(DocumentStoreTest, CorruptRowGivesDataLoss)
{
    set("c/a", {{"n", Value(1)}});
    set("c/b", {{"n", Value(2)}});
    set("c/ok", {{"n", Value(3)}});
    sqlite3 *db = store_->connection();
    struct Corruption
    {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray good = Document{R("c/b"), Map{{"n", Value(2)}}, {}, {}}.encodeFields();
    const Corruption corruptions[] = {
        {"garbage", QByteArray("\x01\xff\xff\xff\x02garbage", 12)},
        {"truncated", good.left(good.size() - 1)},
        {"unknown format", QByteArray("\x09\x00", 2)},
        {"empty", QByteArray()},
    };
    for (const Corruption &c : corruptions) {
        sqlite3_stmt *s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE documents SET fields = ?1 WHERE collection = 'c' AND id = 'b'", -1, &s,
                                     nullptr),
                  SQLITE_OK);
        sqlite3_bind_blob(s, 1, c.bytes.constData(), int(c.bytes.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);

        EXPECT_EQ(store_->get(R("c/b")).error().code, QStringLiteral("data-loss")) << c.name;
        EXPECT_TRUE(store_->get(R("c/b")).error().message.contains(QStringLiteral("c/b"))) << c.name;
        EXPECT_TRUE(store_->get(R("c/a")).ok()) << c.name;
        EXPECT_EQ(store_->getMany({R("c/a"), R("c/b")}).error().code, QStringLiteral("data-loss"));

        QuerySpec scan;
        scan.collection = R("c");
        EXPECT_EQ(store_->query(scan).error().code, QStringLiteral("data-loss")) << c.name;
        QuerySpec indexed = scan;
        indexed.orderBy = {{F("n"), true}};
        indexed.limit = 1;
        EXPECT_EQ(store_->query(indexed).error().code, QStringLiteral("data-loss")) << c.name;
        auto r = store_->commit({WriteOp::update(R("c/b"), {{"n", Value(5)}})}, ApplyContext{});
        EXPECT_EQ(r.error().code, QStringLiteral("data-loss")) << c.name;
        // Writes that do not read the bad row still go through.
        EXPECT_TRUE(store_->commit({WriteOp::update(R("c/ok"), {{"n", Value(4)}})}, ApplyContext{}).ok());
    }
    // Storing a whole document over the bad one repairs it, index entries included.
    auto repaired = store_->put({Document{R("c/b"), {{"n", Value(9)}}, {}, {}}}, {});
    ASSERT_TRUE(repaired.ok()) << repaired.error().toString().toStdString();
    EXPECT_FALSE(repaired->at(0).before);
    EXPECT_EQ(store_->get(R("c/b")).value()->fields.at("n"), Value(9));
    QuerySpec indexed;
    indexed.collection = R("c");
    indexed.orderBy = {{F("n"), true}};
    EXPECT_EQ(ids(store_->query(indexed).value()), (QStringList{"b", "ok", "a"}));
}

TEST_F(DocumentStoreTest, ObserversSeeBeforeAndAfter)
{
    QList<QList<DocumentChange>> seen;
    const int token = store_->addObserver([&](const QList<DocumentChange> &c) { seen.append(c); });

    set("c/a", {{"n", Value(1)}}, Timestamp{10, 0});
    commit({WriteOp::update(R("c/a"), {{"n", Value(2)}}), WriteOp::set(R("c/b"), {{"m", Value(1)}})}, Timestamp{20, 0});
    commit({WriteOp::remove(R("c/a"))}, Timestamp{30, 0});

    ASSERT_EQ(seen.size(), 3);
    ASSERT_EQ(seen[0].size(), 1);
    EXPECT_FALSE(seen[0][0].before);
    EXPECT_EQ(seen[0][0].after->fields.at("n"), Value(1));
    ASSERT_EQ(seen[1].size(), 2);
    EXPECT_EQ(seen[1][0].before->fields.at("n"), Value(1));
    EXPECT_EQ(seen[1][0].before->updateTime, (Timestamp{10, 0}));
    EXPECT_EQ(seen[1][0].after->fields.at("n"), Value(2));
    EXPECT_EQ(seen[1][0].after->updateTime, (Timestamp{20, 0}));
    EXPECT_EQ(seen[1][1].path, R("c/b"));
    EXPECT_FALSE(seen[1][1].before);
    EXPECT_EQ(seen[2][0].before->fields.at("n"), Value(2));
    EXPECT_FALSE(seen[2][0].after);

    // put: stored as given, deletions of missing documents are no change.
    Document given{R("c/p"), {{"k", Value("v")}}, Timestamp{1, 5000}, Timestamp{2, 7000}};
    auto r = store_->put({given}, {R("c/b"), R("c/none")});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(seen.size(), 4);
    ASSERT_EQ(seen[3].size(), 2);
    EXPECT_EQ(*seen[3][0].after, given);
    EXPECT_EQ(store_->get(R("c/p")).value(), given);
    EXPECT_EQ(seen[3][1].path, R("c/b"));
    EXPECT_FALSE(seen[3][1].after);

    store_->removeObserver(token);
    set("c/z", {});
    EXPECT_EQ(seen.size(), 4);

    EXPECT_EQ(store_->put({Document{R("c/q"), {{"t", Value::serverTimestamp()}}, {}, {}}}, {}).error().code,
              QStringLiteral("invalid-argument"));
}

TEST_F(DocumentStoreTest, IndexesAreCreatedOnceAndFollowEveryChange)
{
    for (int i = 0; i < 40; ++i) {
        Map f{{"status", Value(i % 3 == 0 ? "open" : "closed")}, {"updatedAt", Value(Timestamp{1000 + i, 0})},
              {"tags", Value(Array{Value(QStringLiteral("t%1").arg(i % 4)), Value("all")})}};
        if (i % 7 == 0)
            f.erase("updatedAt");
        set(QStringLiteral("inbox/m%1").arg(i, 2, 10, QLatin1Char('0')), f);
    }
    sqlite3 *db = store_->connection();
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM index_defs"), 0);

    QuerySpec q;
    q.collection = R("inbox");
    q.filters = {{F("status"), FilterOp::Equal, Value("open")}};
    q.orderBy = {{F("updatedAt"), true}};
    q.limit = 3;
    expectSameAsApply(q);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM index_defs"), 1);
    // Documents lacking updatedAt have no entry.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM index_entries"), 40 - 6);
    expectSameAsApply(q);
    q.orderBy[0].descending = false; // the same index serves the other direction
    expectSameAsApply(q);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM index_defs"), 1);

    QuerySpec tags;
    tags.collection = R("inbox");
    tags.filters = {{F("tags"), FilterOp::ArrayContainsAny, Value(Array{Value("t1"), Value("t2"), Value("all")})}};
    tags.orderBy = {{F("updatedAt"), true}};
    tags.limit = 5;
    expectSameAsApply(tags);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM index_defs"), 2);

    // Changes after creation: field changes, removal, deletion, new documents.
    q.orderBy[0].descending = true;
    commit({WriteOp::update(R("inbox/m01"), {{"status", Value("open")}, {"updatedAt", Value(Timestamp{5000, 0})}}),
            WriteOp::update(R("inbox/m03"), {{"updatedAt", Value::deleteField()}}),
            WriteOp::remove(R("inbox/m06")),
            WriteOp::set(R("inbox/m99"), {{"status", Value("open")}, {"updatedAt", Value(Timestamp{4000, 0})},
                                          {"tags", Value(Array{Value("t2")})}}),
            WriteOp::merge(R("inbox/m09"), {{"tags", Value::arrayUnion({Value("t1")})}})});
    expectSameAsApply(q);
    EXPECT_EQ(ids(store_->query(q).value()), (QStringList{"m01", "m99", "m39"}));
    expectSameAsApply(tags);
    ASSERT_TRUE(store_->put({}, {R("inbox/m01")}).ok());
    expectSameAsApply(q);
    expectSameAsApply(tags);
    q.limit.reset();
    expectSameAsApply(q);
    // Every entry still points at a document.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM index_entries e LEFT JOIN documents d"
                         " ON d.collection = e.collection AND d.id = e.doc_id WHERE d.id IS NULL"),
              0);
}

// replace on its own, and within a transaction of the caller's (committed
// when it succeeds, rolled back when it fails).
class DocumentStoreReplaceTest : public DocumentStoreTest
{
protected:
    Result<QList<DocumentChange>> doReplace(const QList<DocumentChange> &changes)
    {
        if (!inTransaction_)
            return store_->replace(changes);
        EXPECT_EQ(sqlite3_exec(store_->connection(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto r = store_->replaceInTransaction(changes);
        EXPECT_EQ(sqlite3_exec(store_->connection(), r ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        return r;
    }

    void storesVersionsWorkedOutFromAReadAndKeepsIndexesRight(bool inTransaction);
    bool inTransaction_ = false;
};

void DocumentStoreReplaceTest::storesVersionsWorkedOutFromAReadAndKeepsIndexesRight(bool inTransaction)
{
    inTransaction_ = inTransaction;
    for (int i = 0; i < 12; ++i)
        set(QStringLiteral("inbox/m%1").arg(i, 2, 10, QLatin1Char('0')),
            {{"status", Value(i % 2 == 0 ? "open" : "closed")}, {"updatedAt", Value(Timestamp{1000 + i, 0})},
             {"tags", Value(Array{Value(QStringLiteral("t%1").arg(i % 3))})}});
    QuerySpec q;
    q.collection = R("inbox");
    q.filters = {{F("status"), FilterOp::Equal, Value("open")}};
    q.orderBy = {{F("updatedAt"), true}};
    expectSameAsApply(q); // builds the indexes that the changes must keep right
    QuerySpec tags;
    tags.collection = R("inbox");
    tags.filters = {{F("tags"), FilterOp::ArrayContains, Value("t1")}};
    tags.orderBy = {{F("updatedAt"), false}};
    expectSameAsApply(tags);

    QList<QList<DocumentChange>> seen;
    const int observer = store_->addObserver([&](const QList<DocumentChange> &c) { seen.append(c); });
    auto read = [&](const char *path) { return store_->get(R(QString::fromLatin1(path))).value(); };
    auto with = [](std::optional<Document> d, const char *field, Value v, Timestamp at) {
        d->fields[QString::fromLatin1(field)] = std::move(v);
        d->updateTime = at;
        return d;
    };
    const std::optional<Document> m01 = read("inbox/m01"), m02 = read("inbox/m02"), m03 = read("inbox/m03");
    Document fresh{R("inbox/m50"), {{"status", Value("open")}, {"updatedAt", Value(Timestamp{3000, 0})}}, {2000, 0},
                   {2000, 1500}};
    QList<DocumentChange> changes{
        {R("inbox/m01"), m01, with(m01, "status", Value("open"), {2001, 0})},
        {R("inbox/m02"), m02, std::nullopt},
        // Twice the same document: the first version read, the last one written.
        {R("inbox/m03"), m03, with(m03, "updatedAt", Value(Timestamp{5000, 0}), {2002, 0})},
        {R("inbox/m50"), std::nullopt, fresh},
        {R("inbox/none"), std::nullopt, std::nullopt},
        {R("inbox/m03"), with(m03, "updatedAt", Value(Timestamp{5000, 0}), {2002, 0}),
         with(m03, "tags", Value(Array{Value("t1")}), {2003, 0})},
    };
    auto r = doReplace(changes);
    ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
    ASSERT_EQ(r->size(), 4);
    ASSERT_EQ(seen.size(), 1);
    ASSERT_EQ(seen[0].size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[0][i].path, r->at(i).path);
        EXPECT_EQ(seen[0][i].after, r->at(i).after);
    }
    EXPECT_EQ(r->at(1).before, m02);
    EXPECT_FALSE(r->at(1).after);
    EXPECT_EQ(r->at(2).path, R("inbox/m03"));
    EXPECT_EQ(r->at(2).before, m03);
    EXPECT_EQ(r->at(2).after->updateTime, (Timestamp{2003, 0}));

    EXPECT_FALSE(store_->get(R("inbox/m02")).value());
    const Document m03Now = store_->get(R("inbox/m03")).value().value();
    EXPECT_EQ(m03Now.fields.at("updatedAt"), Value(Timestamp{1003, 0}));
    EXPECT_EQ(m03Now.fields.at("tags"), Value(Array{Value("t1")}));
    EXPECT_EQ(store_->get(R("inbox/m50")).value()->updateTime, (Timestamp{2000, 1000})); // kept to the microsecond
    expectSameAsApply(q);
    expectSameAsApply(tags);
    EXPECT_EQ(ids(store_->query(tags).value()), (QStringList{"m01", "m03", "m04", "m07", "m10"}));
    QuerySpec formerTag = tags; // m03 left it: its entry must have gone with its stored version
    formerTag.filters = {{F("tags"), FilterOp::ArrayContains, Value("t0")}};
    expectSameAsApply(formerTag);
    EXPECT_EQ(ids(store_->query(formerTag).value()), (QStringList{"m00", "m06", "m09"}));
    EXPECT_EQ(scalar(store_->connection(), "SELECT count(*) FROM index_entries e LEFT JOIN documents d"
                                           " ON d.collection = e.collection AND d.id = e.doc_id WHERE d.id IS NULL"),
              0);

    // Refused as put refuses: nothing of it is kept.
    auto marker = with(m01, "at", Value::serverTimestamp(), {2100, 0});
    EXPECT_EQ(doReplace({{R("inbox/m01"), read("inbox/m01"), marker}, {R("inbox/m60"), std::nullopt, fresh}})
                  .error()
                  .code,
              QStringLiteral("invalid-argument"));
    EXPECT_EQ(doReplace({{R("inbox"), std::nullopt, fresh}}).error().code, QStringLiteral("invalid-argument"));
    EXPECT_FALSE(store_->get(R("inbox/m60")).value());
    EXPECT_EQ(seen.size(), 1);
    store_->removeObserver(observer);
}

TEST_F(DocumentStoreReplaceTest, ReplaceStoresVersionsWorkedOutFromAReadAndKeepsIndexesRight)
{
    storesVersionsWorkedOutFromAReadAndKeepsIndexesRight(false);
}

TEST_F(DocumentStoreReplaceTest, ReplaceInTransactionStoresTheSameAndLeavesNothingWhenRolledBack)
{
    storesVersionsWorkedOutFromAReadAndKeepsIndexesRight(true);

    // Rolled back by the caller after it succeeded: neither versions nor
    // index entries of it remain, and the store goes on as before.
    QuerySpec open;
    open.collection = R("inbox");
    open.filters = {{F("status"), FilterOp::Equal, Value("open")}};
    open.orderBy = {{F("updatedAt"), true}};
    const QList<Document> before = store_->query(open).value();
    const qint64 entries = scalar(store_->connection(), "SELECT count(*) FROM index_entries");
    const std::optional<Document> m04 = store_->get(R("inbox/m04")).value();
    std::optional<Document> closed = m04;
    closed->fields[QStringLiteral("status")] = Value("closed");
    closed->updateTime = Timestamp{4000, 0};
    Document added{R("inbox/m70"), {{"status", Value("open")}, {"updatedAt", Value(Timestamp{9000, 0})}}, {4000, 0},
                   {4000, 0}};
    ASSERT_EQ(sqlite3_exec(store_->connection(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto r = store_->replaceInTransaction({{R("inbox/m04"), m04, closed}, {R("inbox/m70"), std::nullopt, added}});
    ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
    EXPECT_NE(ids(store_->query(open).value()), ids(before)); // seen inside the transaction
    ASSERT_EQ(sqlite3_exec(store_->connection(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(store_->query(open).value(), before);
    EXPECT_EQ(store_->get(R("inbox/m04")).value(), m04);
    EXPECT_FALSE(store_->get(R("inbox/m70")).value());
    EXPECT_EQ(scalar(store_->connection(), "SELECT count(*) FROM index_entries"), entries);
    expectSameAsApply(open);
}

TEST_F(DocumentStoreReplaceTest, ManyChangesOfTheSameDocumentsCountOncePerDocument)
{
    // Below and above the size where changes stop being matched one by one.
    for (const int docs : {4, 20}) {
        SCOPED_TRACE(docs);
        const QString coll = QStringLiteral("bulk%1").arg(docs);
        for (int d = 0; d < docs; ++d)
            set(QStringLiteral("%1/d%2").arg(coll).arg(d), {{"v", Value(0)}});
        QList<DocumentChange> changes;
        for (int round = 1; round <= 3; ++round) {
            for (int d = 0; d < docs; ++d) {
                const ResourcePath path = R(QStringLiteral("%1/d%2").arg(coll).arg(d));
                const std::optional<Document> before = store_->get(path).value();
                ASSERT_TRUE(before);
                Document after = *before;
                after.fields[QStringLiteral("v")] = Value(round * 100 + d);
                after.updateTime = Timestamp{200 + round, 0};
                // Only the first `before` counts: later ones are what the earlier changes left.
                changes.append({path, round == 1 ? before : std::nullopt, after});
            }
        }
        auto r = store_->replace(changes);
        ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
        ASSERT_EQ(r->size(), docs);
        for (int d = 0; d < docs; ++d) {
            EXPECT_EQ(r->at(d).path, R(QStringLiteral("%1/d%2").arg(coll).arg(d)));
            ASSERT_TRUE(r->at(d).before);
            EXPECT_EQ(r->at(d).before->fields.at("v"), Value(0));
            EXPECT_EQ(store_->get(r->at(d).path).value()->fields.at("v"), Value(300 + d));
        }
    }
}

TEST_F(DocumentStoreTest, IndexQueryIsOneRangeScan)
{
    set("c/a", {{"s", Value(1)}, {"t", Value(2)}});
    QuerySpec q;
    q.collection = R("c");
    q.filters = {{F("s"), FilterOp::Equal, Value(1)}};
    q.orderBy = {{F("t"), true}};
    q.limit = 50;
    ASSERT_TRUE(store_->query(q).ok());
    sqlite3 *db = store_->connection();
    sqlite3_stmt *s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "EXPLAIN QUERY PLAN SELECT e.key, d.id, d.fields, d.create_us, d.update_us FROM"
                                 " index_entries AS e JOIN documents AS d ON d.collection = e.collection AND"
                                 " d.id = e.doc_id WHERE e.collection = ?1 AND e.index_id = ?2 AND e.key >= ?3 AND"
                                 " e.key < ?4 ORDER BY e.key DESC LIMIT ?5",
                                 -1, &s, nullptr),
              SQLITE_OK);
    QStringList plan;
    while (sqlite3_step(s) == SQLITE_ROW)
        plan << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
    const QString text = plan.join(QLatin1Char('|'));
    EXPECT_TRUE(text.contains(QStringLiteral("SEARCH e USING PRIMARY KEY"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE"))) << text.toStdString();
}

TEST_F(DocumentStoreTest, CountHonoursTheLimit)
{
    for (int i = 0; i < 12; ++i)
        set(QStringLiteral("c/d%1").arg(i, 2, 10, QLatin1Char('0')), {{"g", Value(i % 2)}, {"t", Value(Array{Value(i % 3)})}});
    QuerySpec q;
    q.collection = R("c");
    EXPECT_EQ(store_->count(q).value(), 12);
    q.limit = 5;
    EXPECT_EQ(store_->count(q).value(), 5);
    q.filters = {{F("g"), FilterOp::Equal, Value(1)}};
    q.limit.reset();
    EXPECT_EQ(store_->count(q).value(), 6);
    q.limit = 4;
    EXPECT_EQ(store_->count(q).value(), 4);
    q.filters = {{F("t"), FilterOp::ArrayContainsAny, Value(Array{Value(0), Value(1)})}};
    q.limit.reset();
    EXPECT_EQ(store_->count(q).value(), 8);
    q.limit = 0;
    EXPECT_EQ(store_->count(q).value(), 0);
    q.limit = -2;
    EXPECT_EQ(store_->count(q).error().code, QStringLiteral("invalid-argument"));
}

TEST_F(DocumentStoreTest, AttachUsesPrefixedTablesInTheCallersConnection)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.filePath("shared.db").toUtf8().constData(), &db), SQLITE_OK);
    {
        auto a = DocumentStore::attach(db, "srv_");
        auto b = DocumentStore::attach(db, "cache_");
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ((*a)->connection(), db);
        ASSERT_TRUE((*a)->commit({WriteOp::set(R("c/x"), {{"v", Value(1)}})}, ApplyContext{}).ok());
        EXPECT_TRUE((*a)->get(R("c/x")).value());
        EXPECT_FALSE((*b)->get(R("c/x")).value());
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM srv_documents"), 1);
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM cache_documents"), 0);

        // Calls inside a transaction of the caller roll back with it.
        ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        QuerySpec q;
        q.collection = R("c");
        q.orderBy = {{F("v"), false}};
        ASSERT_TRUE((*a)->query(q).ok()); // creates an index inside the transaction
        ASSERT_TRUE((*a)->commit({WriteOp::set(R("c/y"), {{"v", Value(2)}})}, ApplyContext{}).ok());
        ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_FALSE((*a)->get(R("c/y")).value());
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM srv_index_defs"), 0);
        ASSERT_TRUE((*a)->commit({WriteOp::set(R("c/z"), {{"v", Value(0)}})}, ApplyContext{}).ok());
        EXPECT_EQ(ids((*a)->query(q).value()), (QStringList{"z", "x"}));

        EXPECT_EQ(DocumentStore::attach(db, "x; DROP TABLE y").error().code, QStringLiteral("invalid-argument"));
    }
    sqlite3_close(db);
}

TEST_F(DocumentStoreTest, IndexCreatedByAnotherConnectionIsMaintained)
{
    auto other = DocumentStore::open(dir_.filePath("store.db"));
    ASSERT_TRUE(other.ok());
    set("c/a", {{"s", Value("x")}, {"n", Value(1)}});
    ASSERT_TRUE((*other)->commit({WriteOp::set(R("c/b"), {{"s", Value("x")}, {"n", Value(2)}})}, ApplyContext{}).ok());

    QuerySpec q;
    q.collection = R("c");
    q.filters = {{F("s"), FilterOp::Equal, Value("x")}};
    q.orderBy = {{F("n"), true}};
    EXPECT_EQ(ids(store_->query(q).value()), (QStringList{"b", "a"})); // index created here

    ASSERT_TRUE((*other)->commit({WriteOp::set(R("c/c"), {{"s", Value("x")}, {"n", Value(3)}}),
                                  WriteOp::update(R("c/a"), {{"n", Value(9)}})},
                                 ApplyContext{})
                    .ok());
    EXPECT_EQ(ids(store_->query(q).value()), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(ids((*other)->query(q).value()), (QStringList{"a", "c", "b"}));
}

TEST_F(DocumentStoreTest, QueriesAreValidatedFirst)
{
    QuerySpec q;
    q.collection = R("c/d");
    EXPECT_EQ(store_->query(q).error().code, QStringLiteral("invalid-argument"));
    q.collection = R("c");
    q.filters = {{F("a"), FilterOp::In, Value(Array(31, Value(1)))}};
    EXPECT_EQ(store_->query(q).error().code, QStringLiteral("invalid-argument"));
    EXPECT_EQ(store_->count(q).error().code, QStringLiteral("invalid-argument"));
}

TEST_F(DocumentStoreTest, OpenRefusesAFileThatIsNotADatabase)
{
    QFile f(dir_.filePath("junk.db"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
    f.close();
    auto s = DocumentStore::open(dir_.filePath("junk.db"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, QStringLiteral("data-loss"));
}

} // namespace
