// The store's query planner and indexes against the reference evaluation:
// random documents with mixed types and missing fields, random writes, and
// random queries whose answers must match QuerySpec::apply exactly.
#include "platform/backend/embedded/documents/document_store.h"
#include "platform/model/value_generator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kovra::backend;

namespace {

class Differential
{
public:
    explicit Differential(quint32 seed) : gen_(seed) { gen_.emptyKeys = false; }

    int below(int n) { return gen_.below(n); }
    bool chance(int p) { return gen_.chance(p); }

    QString id()
    {
        static const QStringList special{QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\ue000x"),
                                         QString::fromUtf8("\xf0\x9f\x98\x80"), QStringLiteral("Z"),
                                         QStringLiteral("a b")};
        if (chance(10))
            return special[below(int(special.size()))];
        return QStringLiteral("d%1").arg(below(60), 2, 10, QLatin1Char('0'));
    }

    // Values from small per-field domains so that filters hit often, with a
    // share of anything at all.
    Value fieldValue(const QString &field)
    {
        if (chance(12))
            return gen_.any();
        if (field == QLatin1String("a")) {
            switch (below(5)) {
            case 0: return Value(qint64(below(5)));
            case 1: return Value(double(below(5)));
            case 2: return Value(double(below(10)) / 2);
            case 3: return Value(QStringLiteral("s%1").arg(below(3)));
            default: return chance(50) ? Value() : Value(chance(50));
            }
        }
        if (field == QLatin1String("b"))
            return Value(QStringLiteral("open,closed,pending,done").split(QLatin1Char(',')).at(below(4)));
        if (field == QLatin1String("ts"))
            return Value(Timestamp{qint64(below(6)), qint32(below(2)) * 1000});
        if (field == QLatin1String("t")) {
            if (chance(15))
                return Value(QStringLiteral("t%1").arg(below(4)));
            Array a;
            const int n = below(4);
            for (int i = 0; i < n; ++i)
                a.push_back(chance(80) ? Value(QStringLiteral("t%1").arg(below(4))) : Value(qint64(below(3))));
            return Value(std::move(a));
        }
        if (field == QLatin1String("m")) {
            if (chance(15))
                return Value(1);
            Map m;
            if (chance(80))
                m.emplace(QStringLiteral("k"), chance(70) ? Value(qint64(below(3))) : Value(QStringLiteral("k")));
            if (chance(30))
                m.emplace(QStringLiteral("z"), Value(true));
            return Value(std::move(m));
        }
        return Value(qint64(below(3)));
    }

    Map fields()
    {
        Map m;
        for (const char *f : {"a", "b", "ts", "t", "m"}) {
            if (chance(80))
                m.emplace(QString::fromLatin1(f), fieldValue(QString::fromLatin1(f)));
        }
        return m;
    }

    WriteOp write(const ResourcePath &collection)
    {
        const ResourcePath path = collection.child(id()).value();
        switch (below(10)) {
        case 0: return WriteOp::remove(path);
        case 1:
        case 2: {
            Map data;
            const QString f = QStringList{"a", "b", "ts", "t", "m"}.at(below(5));
            data.emplace(f, chance(20) ? Value::deleteField() : fieldValue(f));
            return WriteOp::merge(path, data);
        }
        case 3: {
            Map data;
            switch (below(4)) {
            case 0: data.emplace(QStringLiteral("m.k"), Value(qint64(below(3)))); break;
            case 1: data.emplace(QStringLiteral("a"), Value::increment(qint64(1))); break;
            case 2: data.emplace(QStringLiteral("t"), Value::arrayUnion({Value(QStringLiteral("t%1").arg(below(4)))})); break;
            default: data.emplace(QStringLiteral("b"), Value::deleteField()); break;
            }
            return WriteOp::update(path, data);
        }
        default: return WriteOp::set(path, fields());
        }
    }

    Value filterValue(const QString &field)
    {
        if (field == QLatin1String("m.k"))
            return chance(80) ? Value(qint64(below(3))) : Value(QStringLiteral("k"));
        if (field == QLatin1String("t"))
            return chance(85) ? Value(QStringLiteral("t%1").arg(below(4))) : Value(qint64(below(3)));
        return fieldValue(field);
    }

    QuerySpec query(const ResourcePath &collection, const QList<Document> &docs)
    {
        static const QStringList fieldsForEq{"a", "b", "m.k", "ts", "m"};
        static const QStringList fieldsForRange{"a", "ts", "b"};
        static const QStringList fieldsForOrder{"a", "b", "ts", "m.k", "t"};
        QuerySpec q;
        q.collection = collection;
        const int eqCount = below(3);
        for (int i = 0; i < eqCount; ++i) {
            const QString f = fieldsForEq.at(below(int(fieldsForEq.size())));
            q.filters.append({FieldPath::parse(f).value(), FilterOp::Equal, filterValue(f)});
        }
        if (chance(20)) {
            const QString f = fieldsForEq.at(below(3));
            Array vals;
            const int n = 1 + below(4);
            for (int i = 0; i < n; ++i)
                vals.push_back(filterValue(f));
            q.filters.append({FieldPath::parse(f).value(), FilterOp::In, Value(vals)});
        }
        if (chance(25)) {
            if (chance(50)) {
                q.filters.append({FieldPath::parse("t").value(), FilterOp::ArrayContains, filterValue("t")});
            } else if (!std::any_of(q.filters.begin(), q.filters.end(),
                                    [](const Filter &f) { return f.op == FilterOp::In; })) {
                Array vals;
                const int n = 1 + below(3);
                for (int i = 0; i < n; ++i)
                    vals.push_back(filterValue("t"));
                q.filters.append({FieldPath::parse("t").value(), FilterOp::ArrayContainsAny, Value(vals)});
            }
        }
        std::optional<FieldPath> rangeField;
        if (chance(35)) {
            const QString f = fieldsForRange.at(below(int(fieldsForRange.size())));
            rangeField = FieldPath::parse(f).value();
            const int n = 1 + below(2);
            for (int i = 0; i < n; ++i) {
                const FilterOp op = std::array{FilterOp::LessThan, FilterOp::LessThanOrEqual, FilterOp::GreaterThan,
                                               FilterOp::GreaterThanOrEqual}[size_t(below(4))];
                q.filters.append({*rangeField, op, filterValue(f)});
            }
        }
        if (chance(8))
            q.filters.append({FieldPath::documentId(), chance(50) ? FilterOp::GreaterThan : FilterOp::Equal,
                              Value(id())});
        if (chance(70)) {
            const int n = 1 + below(2);
            if (rangeField && chance(50))
                q.orderBy.append({*rangeField, chance(50)});
            for (int i = 0; i < n; ++i) {
                if (rangeField && q.orderBy.isEmpty())
                    break;
                const QString f = fieldsForOrder.at(below(int(fieldsForOrder.size())));
                q.orderBy.append({FieldPath::parse(f).value(), chance(50)});
            }
            if (chance(5))
                q.orderBy.append({FieldPath::documentId(), chance(50)});
        }
        if (chance(40))
            q.limit = below(8);
        if (chance(30) && !docs.isEmpty()) {
            const Document &d = docs.at(below(int(docs.size())));
            Array values = q.boundValuesFor(d);
            values.resize(size_t(1 + below(int(values.size()))));
            if (chance(20))
                values.front() = filterValue(QStringLiteral("a"));
            (chance(50) ? q.startAt : q.endAt) = Bound{values, chance(50)};
        }
        return q;
    }

private:
    kovra::test::ValueGenerator gen_;
};

QStringList ids(const QList<Document> &docs)
{
    QStringList out;
    for (const Document &d : docs)
        out << d.id();
    return out;
}

TEST(BackendStoreDifferential, RandomQueriesMatchTheReferenceEvaluation)
{
    QTemporaryDir dir;
    auto opened = DocumentStore::open(dir.filePath("diff.db"));
    ASSERT_TRUE(opened.ok());
    DocumentStore &store = **opened;
    const ResourcePath collection = ResourcePath::parse("tenants/t1/items").value();

    std::map<QString, Document> model; // what the collection holds, kept from the commits' changes
    store.addObserver([&](const QList<DocumentChange> &changes) {
        for (const DocumentChange &c : changes) {
            if (c.after)
                model[c.path.toString()] = *c.after;
            else
                model.erase(c.path.toString());
        }
    });
    auto modelDocs = [&] {
        QList<Document> out;
        for (const auto &[k, d] : model)
            out.append(d);
        return out;
    };

    Differential rnd(20240611);
    int checked = 0, nonEmpty = 0, rejected = 0;
    qint64 tick = 1;
    for (int round = 0; round < 100; ++round) {
        // A batch of writes; a batch that fails (update of a missing
        // document) must leave the model untouched.
        QList<WriteOp> batch;
        const int n = round == 0 ? 80 : 1 + rnd.below(8);
        for (int i = 0; i < n; ++i)
            batch.append(rnd.write(collection));
        auto r = store.commit(batch, ApplyContext{false, Timestamp{++tick, 0}});
        if (!r.ok()) {
            ASSERT_EQ(r.error().code, QStringLiteral("not-found")) << r.error().toString().toStdString();
            ++rejected;
        }
        // A sub-collection document never shows up in the collection.
        if (round % 10 == 0) {
            ASSERT_TRUE(store.commit({WriteOp::set(collection.child("d01").value().child("sub").value().child("x").value(),
                                                   rnd.fields())},
                                     ApplyContext{false, Timestamp{++tick, 0}})
                            .ok());
            model.erase(QStringLiteral("tenants/t1/items/d01/sub/x"));
        }

        const QList<Document> docs = modelDocs();
        for (int k = 0; k < 25; ++k) {
            const QuerySpec q = rnd.query(collection, docs);
            if (!q.validate())
                continue;
            auto got = store.query(q);
            ASSERT_TRUE(got.ok()) << got.error().toString().toStdString() << " " << q.canonicalId().toStdString();
            const QList<Document> want = q.apply(docs);
            ASSERT_EQ(ids(*got), ids(want)) << q.canonicalId().toStdString();
            ASSERT_EQ(*got, want);
            auto count = store.count(q);
            ASSERT_TRUE(count.ok());
            ASSERT_EQ(*count, want.size()) << q.canonicalId().toStdString();
            ++checked;
            nonEmpty += !want.isEmpty();
        }
    }
    // The model and the store agree on the collection as a whole too.
    QuerySpec everything;
    everything.collection = collection;
    EXPECT_EQ(store.query(everything).value(), everything.apply(modelDocs()));
    EXPECT_EQ(store.query(everything).value().size(), qsizetype(model.size()));
    EXPECT_GT(checked, 1000);
    EXPECT_GT(nonEmpty, checked / 4);
    EXPECT_GT(rejected, 0);
    EXPECT_LT(rejected, 100);
    // Most shapes were served by indexes built on the way.
    sqlite3_stmt *s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(store.connection(), "SELECT count(*) FROM index_defs", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_GT(sqlite3_column_int(s, 0), 100);
    sqlite3_finalize(s);
}

} // namespace
