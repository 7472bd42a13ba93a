#include "platform/backend/embedded/documents/document_store.h"

#include "platform/backend/model/value_codec.h"
#include "utils/log.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <sqlite3.h>

#define KOVRA_TRY(expr)                                                                                      \
    do {                                                                                                     \
        if (auto kovraTryResult_ = (expr); !kovraTryResult_.ok())                                            \
            return kovraTryResult_.error();                                                                  \
    } while (0)

namespace kovra::backend {

namespace {

const QString kLogTag = QStringLiteral("STORE");

// ---------------------------------------------------------------------------
// Index shapes and their entries

struct IndexComponent
{
    FieldPath field;
    bool element = false;  // one entry per distinct array element
    bool inverted = false; // descending relative to the scan direction
};

struct IndexDef
{
    qint64 id = 0;
    QString shape;
    std::vector<IndexComponent> comps;
};

QString shapeText(const std::vector<IndexComponent> &comps)
{
    QJsonArray all;
    for (const IndexComponent &c : comps) {
        QJsonArray one{c.element ? QStringLiteral("e") : QStringLiteral("v"), c.inverted};
        for (const QString &s : c.field.segments())
            one.append(s);
        all.append(one);
    }
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

std::optional<std::vector<IndexComponent>> parseShape(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    std::vector<IndexComponent> comps;
    for (const QJsonValue &v : doc.array()) {
        const QJsonArray one = v.toArray();
        if (one.size() < 3 || !one.at(0).isString() || !one.at(1).isBool())
            return std::nullopt;
        QStringList segs;
        for (qsizetype i = 2; i < one.size(); ++i) {
            if (!one.at(i).isString())
                return std::nullopt;
            segs.append(one.at(i).toString());
        }
        comps.push_back(IndexComponent{FieldPath::fromSegments(segs), one.at(0).toString() == QLatin1String("e"),
                                       one.at(1).toBool()});
    }
    return comps;
}

void appendNameKey(QByteArray &out, const QString &id)
{
    codec::appendStringKey(out, id);
}

// The keys of a document in an index; none when it lacks an indexed field.
std::vector<QByteArray> entryKeys(const std::vector<IndexComponent> &comps, const Document &doc)
{
    std::vector<QByteArray> keys{QByteArray()};
    keys.front().reserve(64);
    for (const IndexComponent &c : comps) {
        const Value *v = doc.field(c.field);
        if (!v)
            return {};
        if (!c.element) {
            for (QByteArray &k : keys) {
                const qsizetype from = k.size();
                v->appendIndexKey(k);
                if (c.inverted)
                    codec::invertFrom(k, from);
            }
            continue;
        }
        if (v->type() != ValueType::Array || v->toArray().empty())
            return {};
        std::vector<QByteArray> elementKeys;
        for (const Value &e : v->toArray()) {
            QByteArray elementKey = e.indexKey();
            if (c.inverted)
                codec::invertFrom(elementKey, 0);
            elementKeys.push_back(std::move(elementKey));
        }
        std::sort(elementKeys.begin(), elementKeys.end());
        elementKeys.erase(std::unique(elementKeys.begin(), elementKeys.end()), elementKeys.end());
        std::vector<QByteArray> next;
        next.reserve(keys.size() * elementKeys.size());
        for (const QByteArray &k : keys) {
            for (const QByteArray &p : elementKeys)
                next.push_back(k + p);
        }
        keys = std::move(next);
    }
    const QString id = doc.id();
    for (QByteArray &k : keys)
        appendNameKey(k, id);
    return keys;
}

// ---------------------------------------------------------------------------
// Query plans

struct KeyRange
{
    QByteArray lo; // keys >= lo
    QByteArray hi; // keys < hi
    qsizetype prefixSize = 0;
};

struct Plan
{
    enum class Kind { Empty, ByNames, NameScan, Index, Scan };
    Kind kind = Kind::Scan;
    QList<ResourcePath> names;
    QByteArray idLo, idHi; // NameScan: UTF-8 bounds of the id, >= lo and < hi
    std::vector<IndexComponent> shape;
    std::vector<KeyRange> ranges;
    bool descending = false;
};

// Above every key: keys start with a type tag, a complemented tag or UTF-8.
const QByteArray kKeyTop = QByteArray(1, char(0xFF));

void raiseLower(QByteArray &lo, const QByteArray &candidate)
{
    if (lo < candidate)
        lo = candidate;
}

void lowerUpper(QByteArray &hi, const QByteArray &candidate)
{
    if (candidate < hi)
        hi = candidate;
}

QByteArray successor(const QByteArray &key)
{
    QByteArray s = codec::prefixSuccessor(key);
    return s.isEmpty() ? kKeyTop : s;
}

QString idOfName(const Value &v)
{
    if (v.type() == ValueType::String)
        return v.toString();
    const QString path = v.referencePath();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<ResourcePath> nameToPath(const Value &v, const ResourcePath &collection)
{
    Result<ResourcePath> p = v.type() == ValueType::String ? collection.child(v.toString())
                                                            : ResourcePath::parse(v.referencePath());
    if (!p || !p->isImmediateChildOf(collection))
        return std::nullopt;
    return *p;
}

// Narrows a key range to a range filter on the first order component, which
// only matches values of the filter value's type class.
void applyRangeFilter(KeyRange &r, const QByteArray &prefix, const Filter &f, bool inverted)
{
    QByteArray kv = f.value.indexKey();
    const uchar tag = uchar(kv.front());
    if (inverted)
        codec::invertFrom(kv, 0);
    const QByteArray bound = prefix + kv;
    const uchar classTag = inverted ? uchar(~tag) : tag;
    raiseLower(r.lo, prefix + QByteArray(1, char(classTag)));
    lowerUpper(r.hi, prefix + QByteArray(1, char(classTag + 1)));

    bool lowerSide = f.op == FilterOp::GreaterThan || f.op == FilterOp::GreaterThanOrEqual;
    bool inclusive = f.op == FilterOp::GreaterThanOrEqual || f.op == FilterOp::LessThanOrEqual;
    if (inverted)
        lowerSide = !lowerSide;
    if (lowerSide)
        raiseLower(r.lo, inclusive ? bound : successor(bound));
    else
        lowerUpper(r.hi, inclusive ? successor(bound) : bound);
}

QByteArray cursorKey(const QByteArray &prefix, const Bound &b, const QList<OrderBy> &order,
                     const std::vector<IndexComponent> &orderComps)
{
    QByteArray c = prefix;
    for (size_t i = 0; i < b.values.size(); ++i) {
        if (order[qsizetype(i)].field.isDocumentId()) {
            appendNameKey(c, idOfName(b.values[i]));
            continue;
        }
        const qsizetype from = c.size();
        b.values[i].appendIndexKey(c);
        if (orderComps[i].inverted)
            codec::invertFrom(c, from);
    }
    return c;
}

// Cursors in key space: the scan runs in key order, or in reverse when the
// query's last order is descending.
void applyCursors(QByteArray &lo, QByteArray &hi, const QuerySpec &q, bool descending,
                  const std::function<QByteArray(const Bound &)> &keyOf,
                  const std::function<QByteArray(const QByteArray &)> &next)
{
    if (q.startAt) {
        const QByteArray c = keyOf(*q.startAt);
        if (!descending)
            raiseLower(lo, q.startAt->inclusive ? c : next(c));
        else
            lowerUpper(hi, q.startAt->inclusive ? next(c) : c);
    }
    if (q.endAt) {
        const QByteArray c = keyOf(*q.endAt);
        if (!descending)
            lowerUpper(hi, q.endAt->inclusive ? next(c) : c);
        else
            raiseLower(lo, q.endAt->inclusive ? c : next(c));
    }
}

Plan planQuery(const QuerySpec &q, const QList<OrderBy> &order)
{
    Plan plan;
    if (q.limit && *q.limit == 0) {
        plan.kind = Plan::Kind::Empty;
        return plan;
    }
    // Filters on the document name: fetch the named documents directly.
    for (const Filter &f : q.filters) {
        if (!f.field.isDocumentId() || (f.op != FilterOp::Equal && f.op != FilterOp::In))
            continue;
        plan.kind = Plan::Kind::ByNames;
        const Array values = f.op == FilterOp::In ? f.value.toArray() : Array{f.value};
        for (const Value &v : values) {
            if (auto p = nameToPath(v, q.collection); p && !plan.names.contains(*p))
                plan.names.append(*p);
        }
        return plan;
    }
    for (const Filter &f : q.filters) {
        if (f.field.isDocumentId())
            return plan; // a range on the name: scan the collection
    }

    const bool lastDesc = order.last().descending;
    if (q.filters.isEmpty() && order.size() == 1) {
        // Only the name order: the documents table is already in that order.
        plan.kind = Plan::Kind::NameScan;
        plan.descending = lastDesc;
        plan.idLo = QByteArray();
        plan.idHi = kKeyTop;
        auto keyOf = [](const Bound &b) { return b.values.empty() ? QByteArray() : idOfName(b.values[0]).toUtf8(); };
        auto next = [](const QByteArray &c) { return c + QByteArray(1, '\0'); };
        applyCursors(plan.idLo, plan.idHi, q, lastDesc, keyOf, next);
        if (!(plan.idLo < plan.idHi))
            plan.kind = Plan::Kind::Empty;
        return plan;
    }

    struct EqPart
    {
        FieldPath field;
        bool element;
        Array values;
    };
    std::vector<EqPart> eq;
    std::vector<const Filter *> ranges;
    int disjunctions = 0;
    for (const Filter &f : q.filters) {
        switch (f.op) {
        case FilterOp::Equal: eq.push_back({f.field, false, {f.value}}); break;
        case FilterOp::In:
            eq.push_back({f.field, false, f.value.toArray()});
            ++disjunctions;
            break;
        case FilterOp::ArrayContains: eq.push_back({f.field, true, {f.value}}); break;
        case FilterOp::ArrayContainsAny:
            eq.push_back({f.field, true, f.value.toArray()});
            ++disjunctions;
            break;
        default: ranges.push_back(&f); break;
        }
    }
    if (disjunctions > 1)
        return plan;
    std::stable_sort(eq.begin(), eq.end(), [](const EqPart &a, const EqPart &b) {
        if (a.field.segments() != b.field.segments())
            return a.field.segments() < b.field.segments();
        return a.element < b.element;
    });

    std::vector<IndexComponent> orderComps;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order[i].field.isDocumentId()) {
            if (i + 1 != order.size())
                return plan; // a name order before other orders: scan
            continue;
        }
        orderComps.push_back(IndexComponent{order[i].field, false, order[i].descending != lastDesc});
    }
    for (const Filter *f : ranges) {
        if (orderComps.empty() || !(orderComps.front().field == f->field))
            return plan;
    }

    plan.kind = Plan::Kind::Index;
    plan.descending = lastDesc;
    for (const EqPart &p : eq)
        plan.shape.push_back(IndexComponent{p.field, p.element, false});
    plan.shape.insert(plan.shape.end(), orderComps.begin(), orderComps.end());

    std::vector<QByteArray> prefixes{QByteArray()};
    for (const EqPart &p : eq) {
        std::vector<QByteArray> next;
        for (const QByteArray &pre : prefixes) {
            for (const Value &v : p.values) {
                QByteArray k = pre;
                v.appendIndexKey(k);
                next.push_back(std::move(k));
            }
        }
        prefixes = std::move(next);
    }
    std::sort(prefixes.begin(), prefixes.end());
    prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());

    for (const QByteArray &prefix : prefixes) {
        KeyRange r{prefix, prefix.isEmpty() ? kKeyTop : successor(prefix), prefix.size()};
        for (const Filter *f : ranges)
            applyRangeFilter(r, prefix, *f, orderComps.front().inverted);
        auto keyOf = [&](const Bound &b) { return cursorKey(prefix, b, order, orderComps); };
        applyCursors(r.lo, r.hi, q, lastDesc, keyOf, successor);
        if (r.lo < r.hi)
            plan.ranges.push_back(std::move(r));
    }
    if (plan.ranges.empty())
        plan.kind = Plan::Kind::Empty;
    return plan;
}

// ---------------------------------------------------------------------------
// SQLite helpers

BackendError sqlError(sqlite3 *db, int rc, const QString &what)
{
    const char *c = code::Internal;
    switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: c = code::DataLoss; break;
    case SQLITE_FULL: c = code::ResourceExhausted; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: c = code::Unavailable; break;
    default: break;
    }
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return firestoreError(c, QStringLiteral("Base de documents : %1 (%2).").arg(what, detail));
}

// A cached statement in use: reset when it goes out of scope.
class Stmt
{
public:
    explicit Stmt(sqlite3_stmt *s) : s_(s) {}
    ~Stmt() { sqlite3_reset(s_); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    void bindInt(int i, qint64 v) { sqlite3_bind_int64(s_, i, v); }
    void bindText(int i, const QByteArray &utf8)
    {
        sqlite3_bind_text(s_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindText(int i, const QString &s) { bindText(i, s.toUtf8()); }
    // For bytes that outlive the statement's use.
    void bindStatic(int i, const QByteArray &utf8)
    {
        sqlite3_bind_text(s_, i, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    }
    void bindBlobStatic(int i, const QByteArray &b)
    {
        sqlite3_bind_blob(s_, i, b.isEmpty() ? "" : b.constData(), int(b.size()), SQLITE_STATIC);
    }
    void bindBlob(int i, const QByteArray &b)
    {
        sqlite3_bind_blob(s_, i, b.isEmpty() ? "" : b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(s_); }
    sqlite3_stmt *get() const { return s_; }

    qint64 columnInt(int i) const { return sqlite3_column_int64(s_, i); }
    QString columnText(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s_, i)),
                                 sqlite3_column_bytes(s_, i));
    }
    QByteArrayView columnBlob(int i) const
    {
        const void *p = sqlite3_column_blob(s_, i);
        return QByteArrayView(static_cast<const char *>(p), p ? sqlite3_column_bytes(s_, i) : 0);
    }
    int columnType(int i) const { return sqlite3_column_type(s_, i); }

private:
    sqlite3_stmt *s_;
};

bool validPrefix(const QString &prefix)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]*$"));
    return re.match(prefix).hasMatch();
}

} // namespace

// ---------------------------------------------------------------------------

struct DocumentStore::Impl
{
    sqlite3 *db = nullptr;
    bool owned = false;
    QByteArray docs, entries, defs, meta; // table names
    QByteArray sqlLoad, sqlUpsert, sqlDeleteDoc, sqlInsertEntry, sqlDeleteEntry; // the statements of every write
    QHash<QByteArray, sqlite3_stmt *> statements;
    qint64 indexGeneration = -1;
    QHash<QString, std::vector<IndexDef>> indexes; // by collection path
    std::map<int, std::function<void(const QList<DocumentChange> &)>> observers;
    int nextObserver = 1;

    ~Impl()
    {
        for (sqlite3_stmt *s : std::as_const(statements))
            sqlite3_finalize(s);
        if (owned && db)
            sqlite3_close_v2(db);
    }

    BackendError fail(int rc, const QString &what) const { return sqlError(db, rc, what); }

    Result<sqlite3_stmt *> prepare(const QByteArray &sql)
    {
        if (sqlite3_stmt *s = statements.value(sql))
            return s;
        sqlite3_stmt *s = nullptr;
        const int rc = sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                                          nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            return fail(rc, QStringLiteral("préparation d'une requête"));
        }
        statements.insert(sql, s);
        return s;
    }

    Status exec(const QByteArray &sql, const QString &what)
    {
        Result<sqlite3_stmt *> s = prepare(sql);
        if (!s)
            return s.error();
        Stmt st(*s);
        const int rc = st.step();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return fail(rc, what);
        return Ok{};
    }

    void setTables(const QByteArray &prefix)
    {
        docs = prefix + "documents";
        entries = prefix + "index_entries";
        defs = prefix + "index_defs";
        meta = prefix + "store_meta";
        sqlLoad = "SELECT id, fields, create_us, update_us FROM " + docs + " WHERE collection = ?1 AND id = ?2";
        sqlUpsert = "INSERT INTO " + docs
                    + "(collection, id, fields, create_us, update_us) VALUES(?1, ?2, ?3, ?4, ?5)"
                      " ON CONFLICT(collection, id) DO UPDATE SET fields = excluded.fields,"
                      " create_us = excluded.create_us, update_us = excluded.update_us";
        sqlDeleteDoc = "DELETE FROM " + docs + " WHERE collection = ?1 AND id = ?2";
        sqlInsertEntry = "INSERT OR IGNORE INTO " + entries + "(collection, index_id, key, doc_id) VALUES(?1, ?2, ?3, ?4)";
        sqlDeleteEntry = "DELETE FROM " + entries + " WHERE collection = ?1 AND index_id = ?2 AND key = ?3 AND doc_id = ?4";
    }

    Status createSchema()
    {
        const QByteArray sql = "CREATE TABLE IF NOT EXISTS " + docs
                               + "(collection TEXT NOT NULL, id TEXT NOT NULL, fields BLOB NOT NULL,"
                                 " create_us INTEGER NOT NULL, update_us INTEGER NOT NULL,"
                                 " PRIMARY KEY(collection, id)) WITHOUT ROWID;"
                                 "CREATE TABLE IF NOT EXISTS "
                               + entries
                               + "(collection TEXT NOT NULL, index_id INTEGER NOT NULL, key BLOB NOT NULL,"
                                 " doc_id TEXT NOT NULL, PRIMARY KEY(collection, index_id, key, doc_id)) WITHOUT ROWID;"
                                 "CREATE TABLE IF NOT EXISTS "
                               + defs
                               + "(id INTEGER PRIMARY KEY, collection TEXT NOT NULL, shape TEXT NOT NULL,"
                                 " UNIQUE(collection, shape));"
                                 "CREATE TABLE IF NOT EXISTS "
                               + meta + "(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;";
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK)
            return fail(rc, QStringLiteral("création des tables"));
        return Ok{};
    }

    // -- savepoints -----------------------------------------------------------

    class Savepoint
    {
    public:
        explicit Savepoint(Impl *d) : d_(d) {}
        ~Savepoint()
        {
            if (active_) {
                d_->exec("ROLLBACK TO kovra_store", QStringLiteral("annulation"));
                d_->exec("RELEASE kovra_store", QStringLiteral("annulation"));
            }
        }
        Status begin()
        {
            KOVRA_TRY(d_->exec("SAVEPOINT kovra_store", QStringLiteral("début de transaction")));
            active_ = true;
            return Ok{};
        }
        Status release()
        {
            KOVRA_TRY(d_->exec("RELEASE kovra_store", QStringLiteral("validation de transaction")));
            active_ = false;
            return Ok{};
        }

    private:
        Impl *d_;
        bool active_ = false;
    };

    // -- documents --------------------------------------------------------------

    Result<Document> rowToDocument(const Stmt &st, int col, const ResourcePath &collection)
    {
        const QString id = st.columnText(col);
        Result<ResourcePath> path = collection.child(id);
        if (!path)
            return firestoreError(code::DataLoss, QStringLiteral("Identifiant de document illisible dans « %1 ».")
                                                      .arg(collection.toString()));
        return namedRowToDocument(st, col, std::move(*path));
    }

    // A row whose name is already known (it was looked up by it).
    Result<Document> namedRowToDocument(const Stmt &st, int col, ResourcePath path)
    {
        if (st.columnType(col + 1) != SQLITE_BLOB && st.columnType(col + 1) != SQLITE_NULL
            && st.columnType(col + 1) != SQLITE_TEXT)
            return firestoreError(code::DataLoss,
                                  QStringLiteral("Document « %1 » illisible : type de données inattendu.")
                                      .arg(path.toString()));
        Result<Map> fields = Document::decodeFields(st.columnBlob(col + 1));
        if (!fields)
            return firestoreError(code::DataLoss, QStringLiteral("Document « %1 » illisible : %2")
                                                      .arg(path.toString(), fields.error().message));
        Document doc;
        doc.path = std::move(path);
        doc.fields = std::move(*fields);
        doc.createTime = Timestamp::fromMicros(st.columnInt(col + 2));
        doc.updateTime = Timestamp::fromMicros(st.columnInt(col + 3));
        return doc;
    }

    Result<std::optional<Document>> load(const ResourcePath &path)
    {
        if (!path.isDocument())
            return firestoreError(code::InvalidArgument,
                                  QStringLiteral("Le chemin « %1 » ne désigne pas un document.").arg(path.toString()));
        return load(path, path.parentString().toUtf8(), path.lastSegment().toUtf8());
    }

    Result<std::optional<Document>> load(const ResourcePath &path, const QByteArray &coll, const QByteArray &id)
    {
        Result<sqlite3_stmt *> s = prepare(sqlLoad);
        if (!s)
            return s.error();
        Stmt st(*s);
        st.bindStatic(1, coll);
        st.bindStatic(2, id);
        const int rc = st.step();
        if (rc == SQLITE_DONE)
            return std::optional<Document>();
        if (rc != SQLITE_ROW)
            return fail(rc, QStringLiteral("lecture de « %1/%2 »").arg(QString::fromUtf8(coll), QString::fromUtf8(id)));
        Result<Document> doc = namedRowToDocument(st, 0, path);
        if (!doc)
            return doc.error();
        return std::optional<Document>(std::move(*doc));
    }

    Status storeRow(const Document &doc, const QByteArray &coll, const QByteArray &id)
    {
        Result<sqlite3_stmt *> s = prepare(sqlUpsert);
        if (!s)
            return s.error();
        const QByteArray fields = doc.encodeFields();
        Stmt st(*s);
        st.bindStatic(1, coll);
        st.bindStatic(2, id);
        st.bindBlobStatic(3, fields);
        st.bindInt(4, doc.createTime.toMicros());
        st.bindInt(5, doc.updateTime.toMicros());
        const int rc = st.step();
        if (rc != SQLITE_DONE)
            return fail(rc, QStringLiteral("écriture de « %1 »").arg(doc.path.toString()));
        return Ok{};
    }

    // Runs a statement bound to (collection, document id) that returns no row.
    Status runForDocument(const QByteArray &sql, const QByteArray &coll, const QByteArray &id, const QString &what)
    {
        Result<sqlite3_stmt *> s = prepare(sql);
        if (!s)
            return s.error();
        Stmt st(*s);
        st.bindStatic(1, coll);
        st.bindStatic(2, id);
        const int rc = st.step();
        if (rc != SQLITE_DONE)
            return fail(rc, QStringLiteral("%1 de « %2/%3 »").arg(what, QString::fromUtf8(coll), QString::fromUtf8(id)));
        return Ok{};
    }

    Status deleteRow(const QByteArray &coll, const QByteArray &id)
    {
        return runForDocument(sqlDeleteDoc, coll, id, QStringLiteral("suppression"));
    }

    // -- indexes ----------------------------------------------------------------

    Result<qint64> readGeneration()
    {
        Result<sqlite3_stmt *> s = prepare("SELECT value FROM " + meta + " WHERE key = 'index_generation'");
        if (!s)
            return s.error();
        Stmt st(*s);
        const int rc = st.step();
        if (rc == SQLITE_DONE)
            return qint64(0);
        if (rc != SQLITE_ROW)
            return fail(rc, QStringLiteral("lecture des index"));
        return st.columnInt(0);
    }

    // Reloads the index definitions when another connection, or a rolled
    // back transaction, changed them since they were read.
    Status refreshIndexes()
    {
        Result<qint64> gen = readGeneration();
        if (!gen)
            return gen.error();
        if (*gen == indexGeneration)
            return Ok{};
        Result<sqlite3_stmt *> s = prepare("SELECT id, collection, shape FROM " + defs + " ORDER BY id");
        if (!s)
            return s.error();
        QHash<QString, std::vector<IndexDef>> loaded;
        Stmt st(*s);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            IndexDef def;
            def.id = st.columnInt(0);
            def.shape = st.columnText(2);
            auto comps = parseShape(def.shape);
            if (!comps)
                return firestoreError(code::DataLoss, QStringLiteral("Définition d'index illisible : %1").arg(def.shape));
            def.comps = std::move(*comps);
            loaded[st.columnText(1)].push_back(std::move(def));
        }
        if (rc != SQLITE_DONE)
            return fail(rc, QStringLiteral("lecture des index"));
        indexes = std::move(loaded);
        indexGeneration = *gen;
        return Ok{};
    }

    Status writeEntry(const QByteArray &sql, const QByteArray &coll, qint64 indexId, const QByteArray &key,
                      const QByteArray &docId)
    {
        Result<sqlite3_stmt *> s = prepare(sql);
        if (!s)
            return s.error();
        Stmt st(*s);
        st.bindStatic(1, coll);
        st.bindInt(2, indexId);
        st.bindBlobStatic(3, key);
        st.bindStatic(4, docId);
        const int rc = st.step();
        if (rc != SQLITE_DONE)
            return fail(rc, QStringLiteral("mise à jour d'un index"));
        return Ok{};
    }

    // The index of this shape, built from the collection's documents the
    // first time a query needs it.
    Result<qint64> ensureIndex(const ResourcePath &collection, const std::vector<IndexComponent> &shape)
    {
        const QString coll = collection.toString();
        const QString text = shapeText(shape);
        for (const IndexDef &def : indexes.value(coll)) {
            if (def.shape == text)
                return def.id;
        }
        Savepoint sp(this);
        KOVRA_TRY(sp.begin());
        qint64 id;
        {
            Result<sqlite3_stmt *> s = prepare("INSERT INTO " + defs + "(collection, shape) VALUES(?1, ?2)");
            if (!s)
                return s.error();
            Stmt st(*s);
            st.bindText(1, coll);
            st.bindText(2, text);
            const int rc = st.step();
            if (rc != SQLITE_DONE)
                return fail(rc, QStringLiteral("création d'un index"));
            id = sqlite3_last_insert_rowid(db);
        }
        qint64 count = 0;
        {
            Result<sqlite3_stmt *> s = prepare("SELECT id, fields, create_us, update_us FROM " + docs
                                               + " WHERE collection = ?1");
            if (!s)
                return s.error();
            Stmt st(*s);
            st.bindText(1, coll);
            const QByteArray collUtf8 = coll.toUtf8();
            int rc;
            while ((rc = st.step()) == SQLITE_ROW) {
                Result<Document> doc = rowToDocument(st, 0, collection);
                if (!doc)
                    return doc.error();
                const QByteArray docId = doc->id().toUtf8();
                for (const QByteArray &k : entryKeys(shape, *doc))
                    KOVRA_TRY(writeEntry(sqlInsertEntry, collUtf8, id, k, docId));
                ++count;
            }
            if (rc != SQLITE_DONE)
                return fail(rc, QStringLiteral("construction d'un index"));
        }
        KOVRA_TRY(exec("INSERT INTO " + meta + "(key, value) VALUES('index_generation', 1)"
                       " ON CONFLICT(key) DO UPDATE SET value = value + 1",
                       QStringLiteral("enregistrement d'un index")));
        KOVRA_TRY(sp.release());
        Result<qint64> gen = readGeneration();
        if (!gen)
            return gen.error();
        // Our own change: keep the cache instead of reloading it, unless
        // someone else changed the definitions in between.
        if (*gen == indexGeneration + 1)
            indexGeneration = *gen;
        indexes[coll].push_back(IndexDef{id, text, shape});
        log::line(kLogTag, QStringLiteral("Index créé sur « %1 » (%2 documents) : %3").arg(coll).arg(count).arg(text));
        return id;
    }

    // -- query execution ----------------------------------------------------------

    struct ScanRow
    {
        QByteArray suffix;
        Document doc;
    };

    Status scanIndex(const ResourcePath &collection, qint64 indexId, const KeyRange &r, bool descending,
                     qint64 limit, bool keepSuffix, std::vector<ScanRow> &out)
    {
        const QByteArray sql = "SELECT e.key, d.id, d.fields, d.create_us, d.update_us FROM " + entries + " AS e JOIN "
                               + docs
                               + " AS d ON d.collection = e.collection AND d.id = e.doc_id"
                                 " WHERE e.collection = ?1 AND e.index_id = ?2 AND e.key >= ?3 AND e.key < ?4"
                                 " ORDER BY e.key "
                               + (descending ? "DESC" : "ASC") + " LIMIT ?5";
        Result<sqlite3_stmt *> s = prepare(sql);
        if (!s)
            return s.error();
        Stmt st(*s);
        bindIndexRange(st, collection, indexId, r, limit);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            Result<Document> doc = rowToDocument(st, 1, collection);
            if (!doc)
                return doc.error();
            ScanRow row{QByteArray(), std::move(*doc)};
            if (keepSuffix)
                row.suffix = st.columnBlob(0).sliced(std::min(r.prefixSize, st.columnBlob(0).size())).toByteArray();
            out.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE)
            return fail(rc, QStringLiteral("lecture d'un index"));
        return Ok{};
    }

    Result<QList<Document>> scanNames(const ResourcePath &collection, const Plan &plan, qint64 limit)
    {
        const QByteArray sql = "SELECT id, fields, create_us, update_us FROM " + docs
                               + " WHERE collection = ?1 AND id >= ?2 AND id < ?3 ORDER BY id "
                               + (plan.descending ? "DESC" : "ASC") + " LIMIT ?4";
        Result<sqlite3_stmt *> s = prepare(sql);
        if (!s)
            return s.error();
        Stmt st(*s);
        st.bindText(1, collection.toString());
        st.bindText(2, plan.idLo);
        st.bindText(3, plan.idHi);
        st.bindInt(4, limit);
        return readDocuments(st, collection);
    }

    // Every row of a statement selecting (id, fields, create_us, update_us).
    Result<QList<Document>> readDocuments(Stmt &st, const ResourcePath &collection)
    {
        QList<Document> out;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            Result<Document> doc = rowToDocument(st, 0, collection);
            if (!doc)
                return doc.error();
            out.append(std::move(*doc));
        }
        if (rc != SQLITE_DONE)
            return fail(rc, QStringLiteral("lecture de « %1 »").arg(collection.toString()));
        return out;
    }

    Result<QList<Document>> scanCollection(const ResourcePath &collection)
    {
        Result<sqlite3_stmt *> s = prepare("SELECT id, fields, create_us, update_us FROM " + docs
                                           + " WHERE collection = ?1");
        if (!s)
            return s.error();
        Stmt st(*s);
        st.bindText(1, collection.toString());
        return readDocuments(st, collection);
    }

    Result<QList<Document>> runQuery(const QuerySpec &q, const Plan &plan)
    {
        const qint64 limit = q.limit ? *q.limit : -1;
        switch (plan.kind) {
        case Plan::Kind::Empty: return QList<Document>();
        case Plan::Kind::ByNames: {
            QList<Document> candidates;
            for (const ResourcePath &p : plan.names) {
                Result<std::optional<Document>> d = load(p);
                if (!d)
                    return d.error();
                if (*d)
                    candidates.append(std::move(**d));
            }
            return q.apply(std::move(candidates));
        }
        case Plan::Kind::NameScan: return scanNames(q.collection, plan, limit);
        case Plan::Kind::Scan: {
            Result<QList<Document>> all = scanCollection(q.collection);
            if (!all)
                return all.error();
            return q.apply(std::move(*all));
        }
        case Plan::Kind::Index: break;
        }
        Result<qint64> indexId = ensureIndex(q.collection, plan.shape);
        if (!indexId)
            return indexId.error();
        const bool merge = plan.ranges.size() > 1;
        std::vector<ScanRow> rows;
        for (const KeyRange &r : plan.ranges)
            KOVRA_TRY(scanIndex(q.collection, *indexId, r, plan.descending, limit, merge, rows));
        if (merge) {
            // Each scan is in the query's order; the key after the equality
            // prefix orders rows across scans, and one document matching
            // several values has the same suffix each time.
            std::sort(rows.begin(), rows.end(), [&](const ScanRow &a, const ScanRow &b) {
                return plan.descending ? b.suffix < a.suffix : a.suffix < b.suffix;
            });
            rows.erase(std::unique(rows.begin(), rows.end(),
                                   [](const ScanRow &a, const ScanRow &b) { return a.suffix == b.suffix; }),
                       rows.end());
            if (limit >= 0 && rows.size() > size_t(limit))
                rows.resize(size_t(limit));
        }
        QList<Document> out;
        out.reserve(qsizetype(rows.size()));
        for (ScanRow &r : rows)
            out.append(std::move(r.doc));
        return out;
    }

    // Parameters ?1..?5 of the index range statements.
    static void bindIndexRange(Stmt &st, const ResourcePath &collection, qint64 indexId, const KeyRange &r,
                               qint64 limit)
    {
        st.bindText(1, collection.toString());
        st.bindInt(2, indexId);
        st.bindBlob(3, r.lo);
        st.bindBlob(4, r.hi);
        st.bindInt(5, limit);
    }

    Result<qint64> countIndex(const ResourcePath &collection, qint64 indexId, const KeyRange &r, qint64 limit)
    {
        Result<sqlite3_stmt *> s = prepare("SELECT count(*) FROM (SELECT 1 FROM " + entries
                                           + " WHERE collection = ?1 AND index_id = ?2 AND key >= ?3 AND key < ?4"
                                             " LIMIT ?5)");
        if (!s)
            return s.error();
        Stmt st(*s);
        bindIndexRange(st, collection, indexId, r, limit);
        const int rc = st.step();
        if (rc != SQLITE_ROW)
            return fail(rc, QStringLiteral("comptage"));
        return st.columnInt(0);
    }

    Result<qint64> countNames(const ResourcePath &collection, const Plan &plan, qint64 limit)
    {
        Result<sqlite3_stmt *> s = prepare("SELECT count(*) FROM (SELECT 1 FROM " + docs
                                           + " WHERE collection = ?1 AND id >= ?2 AND id < ?3 LIMIT ?4)");
        if (!s)
            return s.error();
        Stmt st(*s);
        st.bindText(1, collection.toString());
        st.bindText(2, plan.idLo);
        st.bindText(3, plan.idHi);
        st.bindInt(4, limit);
        const int rc = st.step();
        if (rc != SQLITE_ROW)
            return fail(rc, QStringLiteral("comptage"));
        return st.columnInt(0);
    }

    void notify(const QList<DocumentChange> &changes)
    {
        if (changes.isEmpty())
            return;
        const auto current = observers;
        for (const auto &[token, observer] : current) {
            if (observers.count(token))
                observer(changes);
        }
    }

    // Removes every entry of a document whose stored version cannot be read.
    Status purgeEntries(const QByteArray &coll, const QByteArray &id)
    {
        return runForDocument("DELETE FROM " + entries + " WHERE collection = ?1 AND doc_id = ?2", coll, id,
                              QStringLiteral("nettoyage des index"));
    }

    struct EntryWrite
    {
        const QByteArray *coll;
        qint64 index;
        QByteArray key;
        const QByteArray *docId;

        bool operator<(const EntryWrite &o) const
        {
            if (*coll != *o.coll)
                return *coll < *o.coll;
            if (index != o.index)
                return index < o.index;
            return key < o.key;
        }
    };

    // Writes the final state of each touched document and its index
    // entries. Rows go in key order, entries grouped by index: a batch then
    // walks each B-tree once instead of jumping around it.
    Status persist(const QList<DocumentChange> &changes, const QSet<QString> &unreadable = {})
    {
        const size_t n = size_t(changes.size());
        std::vector<QString> collections(n);
        std::vector<QByteArray> colls(n), ids(n);
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) {
            collections[i] = changes[qsizetype(i)].path.parentString();
            colls[i] = collections[i].toUtf8();
            ids[i] = changes[qsizetype(i)].path.lastSegment().toUtf8();
            order[i] = i;
        }
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return colls[a] != colls[b] ? colls[a] < colls[b] : ids[a] < ids[b];
        });

        std::vector<EntryWrite> gone, come;
        for (size_t i : order) {
            const DocumentChange &c = changes[qsizetype(i)];
            if (unreadable.contains(c.path.toString()))
                KOVRA_TRY(purgeEntries(colls[i], ids[i]));
            if (c.after)
                KOVRA_TRY(storeRow(*c.after, colls[i], ids[i]));
            else
                KOVRA_TRY(deleteRow(colls[i], ids[i]));

            auto it = indexes.constFind(collections[i]);
            if (it == indexes.constEnd())
                continue;
            for (const IndexDef &def : *it) {
                std::vector<QByteArray> oldKeys = c.before ? entryKeys(def.comps, *c.before) : std::vector<QByteArray>{};
                std::vector<QByteArray> newKeys = c.after ? entryKeys(def.comps, *c.after) : std::vector<QByteArray>{};
                std::sort(oldKeys.begin(), oldKeys.end());
                std::sort(newKeys.begin(), newKeys.end());
                auto o = oldKeys.begin(), nw = newKeys.begin();
                while (o != oldKeys.end() || nw != newKeys.end()) {
                    if (nw == newKeys.end() || (o != oldKeys.end() && *o < *nw)) {
                        gone.push_back(EntryWrite{&colls[i], def.id, std::move(*o++), &ids[i]});
                    } else if (o == oldKeys.end() || *nw < *o) {
                        come.push_back(EntryWrite{&colls[i], def.id, std::move(*nw++), &ids[i]});
                    } else {
                        ++o;
                        ++nw;
                    }
                }
            }
        }
        std::sort(gone.begin(), gone.end());
        for (const EntryWrite &e : gone)
            KOVRA_TRY(writeEntry(sqlDeleteEntry, *e.coll, e.index, e.key, *e.docId));
        std::sort(come.begin(), come.end());
        for (const EntryWrite &e : come)
            KOVRA_TRY(writeEntry(sqlInsertEntry, *e.coll, e.index, e.key, *e.docId));
        return Ok{};
    }
};

// ---------------------------------------------------------------------------

DocumentStore::DocumentStore(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

DocumentStore::~DocumentStore() = default;

Result<std::unique_ptr<DocumentStore>> DocumentStore::open(const QString &file)
{
    auto impl = std::make_unique<Impl>();
    impl->owned = true;
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &impl->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        BackendError err = sqlError(impl->db, rc, QStringLiteral("ouverture de « %1 »").arg(file));
        log::failure(kLogTag, QStringLiteral("Ouverture impossible de la base de documents"), err.toString());
        return err;
    }
    sqlite3_busy_timeout(impl->db, 5000);
    char *err = nullptr;
    const int prc = sqlite3_exec(impl->db, kFileSettings, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (prc != SQLITE_OK)
        return impl->fail(prc, QStringLiteral("configuration de « %1 »").arg(file));
    impl->setTables(QByteArray());
    if (Status st = impl->createSchema(); !st) {
        log::failure(kLogTag, QStringLiteral("Base de documents inutilisable"), st.error().toString());
        return st.error();
    }
    return std::unique_ptr<DocumentStore>(new DocumentStore(std::move(impl)));
}

Result<std::unique_ptr<DocumentStore>> DocumentStore::attach(sqlite3 *db, const QString &tablePrefix)
{
    if (!db)
        return firestoreError(code::InvalidArgument, QStringLiteral("Aucune connexion SQLite fournie."));
    if (!validPrefix(tablePrefix))
        return firestoreError(code::InvalidArgument,
                              QStringLiteral("Préfixe de tables « %1 » invalide : lettres, chiffres et « _ » seulement.")
                                  .arg(tablePrefix));
    auto impl = std::make_unique<Impl>();
    impl->db = db;
    impl->setTables(tablePrefix.toLatin1());
    KOVRA_TRY(impl->createSchema());
    return std::unique_ptr<DocumentStore>(new DocumentStore(std::move(impl)));
}

sqlite3 *DocumentStore::connection() const
{
    return d_->db;
}

Result<std::optional<Document>> DocumentStore::get(const ResourcePath &path)
{
    return d_->load(path);
}

Result<QList<Document>> DocumentStore::getMany(const QList<ResourcePath> &paths)
{
    QList<Document> out;
    out.reserve(paths.size());
    for (const ResourcePath &p : paths) {
        Result<std::optional<Document>> d = d_->load(p);
        if (!d)
            return d.error();
        if (*d)
            out.append(std::move(**d));
    }
    return out;
}

Result<QList<Document>> DocumentStore::query(const QuerySpec &q)
{
    KOVRA_TRY(q.validate());
    KOVRA_TRY(d_->refreshIndexes());
    const Plan plan = planQuery(q, q.normalizedOrder());
    return d_->runQuery(q, plan);
}

Result<qint64> DocumentStore::count(const QuerySpec &q)
{
    KOVRA_TRY(q.validate());
    KOVRA_TRY(d_->refreshIndexes());
    const Plan plan = planQuery(q, q.normalizedOrder());
    const qint64 limit = q.limit ? *q.limit : -1;
    if (plan.kind == Plan::Kind::NameScan)
        return d_->countNames(q.collection, plan, limit);
    if (plan.kind == Plan::Kind::Index && plan.ranges.size() == 1) {
        Result<qint64> indexId = d_->ensureIndex(q.collection, plan.shape);
        if (!indexId)
            return indexId.error();
        return d_->countIndex(q.collection, *indexId, plan.ranges.front(), limit);
    }
    Result<QList<Document>> docs = d_->runQuery(q, plan);
    if (!docs)
        return docs.error();
    return qint64(docs->size());
}

Result<QList<DocumentChange>> DocumentStore::commit(const QList<WriteOp> &writes, const ApplyContext &ctx)
{
    if (writes.isEmpty())
        return QList<DocumentChange>();
    KOVRA_TRY(d_->refreshIndexes());
    Impl::Savepoint sp(d_.get());
    KOVRA_TRY(sp.begin());

    // One change per document, in the order they are first written.
    QList<DocumentChange> changes;
    std::vector<qsizetype> slotOfWrite;
    slotOfWrite.reserve(size_t(writes.size()));
    {
        QHash<QString, qsizetype> slot;
        slot.reserve(writes.size());
        for (const WriteOp &op : writes) {
            if (!op.path.isDocument())
                return firestoreError(code::InvalidArgument, QStringLiteral("Le chemin « %1 » ne désigne pas un document.")
                                                                 .arg(op.path.toString()));
            const QString key = op.path.toString();
            auto it = slot.constFind(key);
            if (it == slot.constEnd()) {
                it = slot.insert(key, changes.size());
                changes.append(DocumentChange{op.path, std::nullopt, std::nullopt});
            }
            slotOfWrite.push_back(*it);
        }
    }
    // Current versions, read in key order.
    {
        const size_t n = size_t(changes.size());
        std::vector<QByteArray> colls(n), ids(n);
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) {
            colls[i] = changes[qsizetype(i)].path.parentString().toUtf8();
            ids[i] = changes[qsizetype(i)].path.lastSegment().toUtf8();
            order[i] = i;
        }
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return colls[a] != colls[b] ? colls[a] < colls[b] : ids[a] < ids[b];
        });
        for (size_t i : order) {
            DocumentChange &c = changes[qsizetype(i)];
            Result<std::optional<Document>> current = d_->load(c.path, colls[i], ids[i]);
            if (!current)
                return current.error();
            c.before = *current;
            c.after = std::move(*current);
        }
    }
    for (qsizetype w = 0; w < writes.size(); ++w) {
        DocumentChange &c = changes[slotOfWrite[size_t(w)]];
        Result<std::optional<Document>> next = applyWrite(writes[w], c.after, ctx);
        if (!next)
            return next.error();
        c.after = std::move(*next);
    }
    changes.removeIf([](const DocumentChange &c) { return !c.before && !c.after; });
    KOVRA_TRY(d_->persist(changes));
    KOVRA_TRY(sp.release());
    d_->notify(changes);
    return changes;
}

Result<QList<DocumentChange>> DocumentStore::put(const QList<Document> &upserts, const QList<ResourcePath> &deletes)
{
    if (upserts.isEmpty() && deletes.isEmpty())
        return QList<DocumentChange>();
    KOVRA_TRY(d_->refreshIndexes());
    Impl::Savepoint sp(d_.get());
    KOVRA_TRY(sp.begin());

    QList<DocumentChange> changes;
    QHash<QString, qsizetype> slot;
    QSet<QString> unreadable;
    auto touch = [&](const ResourcePath &path) -> Result<qsizetype> {
        const QString key = path.toString();
        if (auto it = slot.constFind(key); it != slot.constEnd())
            return *it;
        Result<std::optional<Document>> current = d_->load(path);
        std::optional<Document> before;
        if (current) {
            before = std::move(*current);
        } else if (current.error().is(code::DataLoss)) {
            // A whole new version replaces an unreadable one: the way a
            // cache or a restore repairs a damaged row.
            log::failure(kLogTag, QStringLiteral("Document illisible remplacé : %1").arg(key),
                         current.error().message);
            unreadable.insert(key);
        } else {
            return current.error();
        }
        const qsizetype i = changes.size();
        slot.insert(key, i);
        changes.append(DocumentChange{path, before, before});
        return i;
    };
    for (const Document &doc : upserts) {
        for (const auto &[k, v] : doc.fields) {
            if (v.containsSentinel())
                return firestoreError(code::InvalidArgument,
                                      QStringLiteral("Le document « %1 » contient un marqueur d'écriture (champ « %2 »).")
                                          .arg(doc.path.toString(), k));
        }
        Result<qsizetype> i = touch(doc.path);
        if (!i)
            return i.error();
        Document stored = doc;
        stored.createTime = doc.createTime.truncatedToMicros();
        stored.updateTime = doc.updateTime.truncatedToMicros();
        changes[*i].after = std::move(stored);
    }
    for (const ResourcePath &path : deletes) {
        Result<qsizetype> i = touch(path);
        if (!i)
            return i.error();
        changes[*i].after.reset();
    }
    changes.removeIf([&](const DocumentChange &c) {
        return !c.before && !c.after && !unreadable.contains(c.path.toString());
    });
    KOVRA_TRY(d_->persist(changes, unreadable));
    KOVRA_TRY(sp.release());
    d_->notify(changes);
    return changes;
}

Result<QList<DocumentChange>> DocumentStore::replace(QList<DocumentChange> changes)
{
    return replaceChanges(std::move(changes), true);
}

Result<QList<DocumentChange>> DocumentStore::replaceInTransaction(QList<DocumentChange> changes)
{
    return replaceChanges(std::move(changes), false);
}

Result<QList<DocumentChange>> DocumentStore::replaceChanges(QList<DocumentChange> changes, bool ownSavepoint)
{
    QList<DocumentChange> merged;
    merged.reserve(changes.size());
    ChangeSlots slots(changes.size());
    for (DocumentChange &c : changes) {
        if (!c.path.isDocument())
            return firestoreError(code::InvalidArgument,
                                  QStringLiteral("Le chemin « %1 » ne désigne pas un document.").arg(c.path.toString()));
        if (c.after) {
            for (const auto &[k, v] : c.after->fields) {
                if (v.containsSentinel())
                    return firestoreError(
                        code::InvalidArgument,
                        QStringLiteral("Le document « %1 » contient un marqueur d'écriture (champ « %2 »).")
                            .arg(c.after->path.toString(), k));
            }
            c.after->createTime = c.after->createTime.truncatedToMicros();
            c.after->updateTime = c.after->updateTime.truncatedToMicros();
        }
        if (const qsizetype at = slots.find(merged, c.path); at >= 0) {
            merged[at].after = std::move(c.after);
            continue;
        }
        slots.added(c.path, merged.size());
        merged.append(std::move(c));
    }
    merged.removeIf([](const DocumentChange &c) { return !c.before && !c.after; });
    if (merged.isEmpty())
        return merged;
    KOVRA_TRY(d_->refreshIndexes());
    if (!ownSavepoint) {
        KOVRA_TRY(d_->persist(merged));
    } else {
        Impl::Savepoint sp(d_.get());
        KOVRA_TRY(sp.begin());
        KOVRA_TRY(d_->persist(merged));
        KOVRA_TRY(sp.release());
    }
    d_->notify(merged);
    return merged;
}

int DocumentStore::addObserver(std::function<void(const QList<DocumentChange> &)> observer)
{
    const int token = d_->nextObserver++;
    d_->observers.emplace(token, std::move(observer));
    return token;
}

void DocumentStore::removeObserver(int token)
{
    d_->observers.erase(token);
}

} // namespace kovra::backend
