#include "platform/backend/embedded/embedded_support.h"

#include <QDataStream>
#include <QIODevice>
#include <sqlite3.h>

namespace kovra::backend::embedded {

BackendError sqlError(sqlite3 *db, const QString &what)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("base absente");
    const int rc = db ? sqlite3_errcode(db) : SQLITE_ERROR;
    const char *c = (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) ? code::DataLoss : code::Internal;
    return firestoreError(c, what + QStringLiteral(" : ") + detail);
}

namespace {

BackendError refused(sqlite3 *db, const char *message)
{
    const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db));
    return firestoreError(code::Internal, QStringLiteral("Requête SQLite refusée : ") + text);
}

} // namespace

Status exec(sqlite3 *db, const char *sql)
{
    char *msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        const BackendError e = msg ? refused(db, msg)
                                   : firestoreError(code::Internal, QStringLiteral("Requête SQLite refusée : erreur SQLite"));
        sqlite3_free(msg);
        return e;
    }
    return Ok{};
}

StatementCache::~StatementCache()
{
    for (auto &[sql, entry] : entries_)
        sqlite3_finalize(entry.stmt);
}

Status StatementCache::exec(const char *sql)
{
    Statement st(*this, sql);
    if (!st.ok())
        return refused(db_, nullptr);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        return refused(db_, nullptr);
    return Ok{};
}

Statement::Statement(sqlite3 *db, const char *sql) : db_(db)
{
    prepare(sql);
}

sqlite3_stmt *StatementCache::acquire(const char *sql)
{
    auto it = entries_.find(std::string_view(sql));
    if (it == entries_.end()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        it = entries_.emplace(std::string(sql), Entry{stmt, false}).first;
        byStatement_.emplace(stmt, &it->second);
    }
    if (!it->second.inUse) {
        it->second.inUse = true;
        return it->second.stmt;
    }
    sqlite3_stmt *own = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &own, nullptr) != SQLITE_OK) {
        sqlite3_finalize(own);
        return nullptr;
    }
    return own;
}

void StatementCache::release(sqlite3_stmt *stmt)
{
    if (!stmt)
        return;
    if (const auto it = byStatement_.find(stmt); it != byStatement_.end()) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        it->second->inUse = false;
    } else {
        sqlite3_finalize(stmt);
    }
}

Statement::Statement(StatementCache &cache, const char *sql) : db_(cache.connection()), cache_(&cache)
{
    stmt_ = cache.acquire(sql);
    if (!stmt_)
        prepareError_ = sqlError(db_, QStringLiteral("Préparation SQLite impossible"));
}

void Statement::prepare(const char *sql)
{
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        prepareError_ = sqlError(db_, QStringLiteral("Préparation SQLite impossible"));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement()
{
    if (cache_)
        cache_->release(stmt_);
    else
        sqlite3_finalize(stmt_);
}

Statement &Statement::bind(int index, qint64 v)
{
    if (stmt_)
        sqlite3_bind_int64(stmt_, index, v);
    return *this;
}

Statement &Statement::bind(int index, const QString &v)
{
    if (stmt_) {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &blob)
{
    if (stmt_)
        sqlite3_bind_blob(stmt_, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

Status Statement::run(const QString &what)
{
    if (!stmt_)
        return prepareError_;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        return sqlError(db_, what);
    return Ok{};
}

void Statement::reset()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

qint64 Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

QString Statement::text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

QByteArray Statement::blob(int column) const
{
    const void *p = sqlite3_column_blob(stmt_, column);
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt_, column)) : QByteArray();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Transaction::Transaction(StatementCache &statements)
    : statements_(statements), begun_(statements.exec("BEGIN IMMEDIATE"))
{
    open_ = begun_.ok();
}

Transaction::~Transaction()
{
    if (open_)
        statements_.exec("ROLLBACK");
}

Status Transaction::commit()
{
    if (!open_)
        return begun_.ok() ? Status(firestoreError(code::Internal, QStringLiteral("Transaction déjà close.")))
                           : begun_;
    Status s = statements_.exec("COMMIT");
    if (s.ok())
        open_ = false;
    return s;
}

namespace {

constexpr quint32 kWritesMagic = 0x4B575231; // "KWR1"
constexpr int kMaxDepth = 64;

enum class Tag : quint8 { Plain = 0, Sentinel = 1, MapWithMarkers = 2 };

// The stored form is QDataStream's (version 6.4, big-endian), which reads
// it back; written straight into the bytes, without a stream and its device
// in between (a queued write is encoded on every send of the outbox).
class Encoder
{
public:
    QByteArray bytes;

    void u8(quint8 v) { bytes.append(char(v)); }
    void u32(quint32 v)
    {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        bytes.append(b, 4);
    }
    void u64(quint64 v)
    {
        u32(quint32(v >> 32));
        u32(quint32(v));
    }
    void string(const QString &v)
    {
        if (v.isNull()) {
            u32(0xFFFFFFFFu);
            return;
        }
        u32(quint32(v.size()) * 2);
        const qsizetype at = bytes.size();
        bytes.resize(at + v.size() * 2);
        char *out = bytes.data() + at;
        for (const QChar c : v) {
            *out++ = char(c.unicode() >> 8);
            *out++ = char(c.unicode());
        }
    }
    void blob(const QByteArray &v)
    {
        if (v.isNull()) {
            u32(0xFFFFFFFFu);
            return;
        }
        u32(quint32(v.size()));
        bytes.append(v);
    }

    void map(const Map &m)
    {
        u32(quint32(m.size()));
        for (const auto &[key, v] : m) {
            string(key);
            value(v);
        }
    }

    void value(const Value &v)
    {
        if (const Sentinel *s = v.sentinel()) {
            u8(quint8(Tag::Sentinel));
            u8(quint8(s->kind));
            if (s->operand) {
                u8(1);
                blob(s->operand->encode());
            } else {
                u8(0);
            }
        } else if (v.type() == ValueType::Map && v.containsSentinel()) {
            u8(quint8(Tag::MapWithMarkers));
            map(v.toMap());
        } else {
            // The value's bytes straight after their length, which is
            // filled in once they are written: no array of their own.
            u8(quint8(Tag::Plain));
            const qsizetype at = bytes.size();
            u32(0);
            v.encodeTo(bytes);
            const quint32 n = quint32(bytes.size() - at - 4);
            char *len = bytes.data() + at;
            len[0] = char(n >> 24);
            len[1] = char(n >> 16);
            len[2] = char(n >> 8);
            len[3] = char(n);
        }
    }
};

std::optional<Map> decodeMap(QDataStream &in, int depth);

std::optional<Value> decodeValue(QDataStream &in, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    quint8 tag = 0;
    in >> tag;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    switch (Tag(tag)) {
    case Tag::Plain: {
        QByteArray bytes;
        in >> bytes;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        return Value::decode(bytes);
    }
    case Tag::MapWithMarkers: {
        auto m = decodeMap(in, depth + 1);
        if (!m)
            return std::nullopt;
        return Value(std::move(*m));
    }
    case Tag::Sentinel: {
        quint8 kind = 0, hasOperand = 0;
        in >> kind >> hasOperand;
        std::optional<Value> operand;
        if (hasOperand) {
            QByteArray bytes;
            in >> bytes;
            operand = Value::decode(bytes);
            if (!operand)
                return std::nullopt;
        }
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        switch (Sentinel::Kind(kind)) {
        case Sentinel::Kind::ServerTimestamp: return Value::serverTimestamp();
        case Sentinel::Kind::Delete: return Value::deleteField();
        case Sentinel::Kind::Increment:
            if (!operand)
                return std::nullopt;
            if (operand->type() == ValueType::Integer)
                return Value::increment(operand->toInt());
            if (operand->type() == ValueType::Double)
                return Value::increment(operand->toDouble());
            return std::nullopt;
        case Sentinel::Kind::ArrayUnion:
            if (!operand || operand->type() != ValueType::Array)
                return std::nullopt;
            return Value::arrayUnion(operand->toArray());
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<Map> decodeMap(QDataStream &in, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    quint32 n = 0;
    in >> n;
    if (in.status() != QDataStream::Ok || n > (1u << 24))
        return std::nullopt;
    Map m;
    for (quint32 i = 0; i < n; ++i) {
        QString key;
        in >> key;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        auto v = decodeValue(in, depth + 1);
        if (!v)
            return std::nullopt;
        m.insert_or_assign(key, std::move(*v));
    }
    return m;
}

} // namespace

QByteArray encodeWrites(const QList<WriteOp> &writes)
{
    Encoder out;
    out.bytes.reserve(256 * writes.size());
    out.u32(kWritesMagic);
    out.u32(quint32(writes.size()));
    for (const WriteOp &op : writes) {
        out.u8(quint8(op.kind));
        out.string(op.path.toString());
        out.u8(quint8(op.precondition.kind));
        out.u64(quint64(qint64(op.precondition.updateTime.seconds)));
        out.u32(quint32(qint32(op.precondition.updateTime.nanoseconds)));
        out.map(op.data);
    }
    return out.bytes;
}

Result<QList<WriteOp>> decodeWrites(const QByteArray &bytes)
{
    const auto corrupt = [] {
        return firestoreError(code::DataLoss, QStringLiteral("Écritures en attente illisibles (données corrompues)."));
    };
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, n = 0;
    in >> magic >> n;
    if (in.status() != QDataStream::Ok || magic != kWritesMagic || n > 100000)
        return corrupt();
    QList<WriteOp> writes;
    writes.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        quint8 kind = 0, pre = 0;
        QString path;
        qint64 seconds = 0;
        qint32 nanos = 0;
        in >> kind >> path >> pre >> seconds >> nanos;
        if (in.status() != QDataStream::Ok || kind > quint8(WriteOp::Kind::Delete)
            || pre > quint8(Precondition::Kind::UpdateTime))
            return corrupt();
        auto parsed = ResourcePath::parse(path);
        if (!parsed)
            return corrupt();
        auto data = decodeMap(in, 0);
        if (!data)
            return corrupt();
        WriteOp op;
        op.kind = WriteOp::Kind(kind);
        op.path = std::move(*parsed);
        op.data = std::move(*data);
        op.precondition.kind = Precondition::Kind(pre);
        op.precondition.updateTime = Timestamp{seconds, nanos};
        writes.append(std::move(op));
    }
    if (!in.atEnd())
        return corrupt();
    return writes;
}

Value withoutPendingTimestamps(const Value &v)
{
    switch (v.type()) {
    case ValueType::PendingServerTimestamp: return Value();
    case ValueType::Map: return Value(withoutPendingTimestamps(v.toMap()));
    case ValueType::Array: {
        Array out;
        out.reserve(v.toArray().size());
        for (const Value &e : v.toArray())
            out.push_back(withoutPendingTimestamps(e));
        return Value(std::move(out));
    }
    default: return v;
    }
}

Map withoutPendingTimestamps(const Map &m)
{
    Map out;
    for (const auto &[k, v] : m)
        out.emplace_hint(out.end(), k, withoutPendingTimestamps(v));
    return out;
}

} // namespace kovra::backend::embedded
