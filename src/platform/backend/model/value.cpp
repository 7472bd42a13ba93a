#include "platform/backend/model/value.h"

#include "platform/backend/model/paths.h"
#include "platform/backend/model/value_codec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace kovra::backend {

// ---------------------------------------------------------------------------
// Timestamp

namespace {

constexpr qint64 kNanosPerSecond = 1'000'000'000;

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

Timestamp Timestamp::now()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return fromMicros(us);
}

Timestamp Timestamp::fromMillis(qint64 ms)
{
    const qint64 s = floorDiv(ms, 1000);
    return Timestamp{s, qint32((ms - s * 1000) * 1'000'000)};
}

Timestamp Timestamp::fromMicros(qint64 us)
{
    const qint64 s = floorDiv(us, 1'000'000);
    return Timestamp{s, qint32((us - s * 1'000'000) * 1000)};
}

Timestamp Timestamp::fromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return Timestamp{};
    return fromMillis(dt.toMSecsSinceEpoch());
}

qint64 Timestamp::toMillis() const
{
    return seconds * 1000 + nanoseconds / 1'000'000;
}

qint64 Timestamp::toMicros() const
{
    return seconds * 1'000'000 + nanoseconds / 1000;
}

QDateTime Timestamp::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMillis(), QTimeZone::utc());
}

Timestamp Timestamp::truncatedToMicros() const
{
    return Timestamp{seconds, nanoseconds - nanoseconds % 1000};
}

// ---------------------------------------------------------------------------
// Construction and typed reads

Value::Value(Array a) : v_(std::make_shared<const Array>(std::move(a))) {}
Value::Value(Map m) : v_(std::make_shared<const Map>(std::move(m))) {}

Value Value::bytes(QByteArray b)
{
    Value v;
    v.v_ = std::move(b);
    return v;
}

Value Value::serverTimestamp()
{
    Value v;
    v.v_ = Sentinel{Sentinel::Kind::ServerTimestamp, nullptr};
    return v;
}

Value Value::increment(qint64 by)
{
    Value v;
    v.v_ = Sentinel{Sentinel::Kind::Increment, std::make_shared<const Value>(by)};
    return v;
}

Value Value::increment(double by)
{
    Value v;
    v.v_ = Sentinel{Sentinel::Kind::Increment, std::make_shared<const Value>(by)};
    return v;
}

Value Value::arrayUnion(Array elements)
{
    Value v;
    v.v_ = Sentinel{Sentinel::Kind::ArrayUnion, std::make_shared<const Value>(std::move(elements))};
    return v;
}

Value Value::deleteField()
{
    Value v;
    v.v_ = Sentinel{Sentinel::Kind::Delete, nullptr};
    return v;
}

ValueType Value::type() const
{
    switch (v_.index()) {
    case 0: return ValueType::Null;
    case 1: return ValueType::Boolean;
    case 2: return ValueType::Integer;
    case 3: return ValueType::Double;
    case 4: return ValueType::Timestamp;
    case 5: return ValueType::PendingServerTimestamp;
    case 6: return ValueType::String;
    case 7: return ValueType::Bytes;
    case 8: return ValueType::Reference;
    case 9: return ValueType::GeoPoint;
    case 10: return ValueType::Array;
    case 11: return ValueType::Map;
    default: return ValueType::Sentinel;
    }
}

bool Value::containsSentinel() const
{
    switch (type()) {
    case ValueType::Sentinel: return true;
    case ValueType::Array:
        return std::any_of(toArray().begin(), toArray().end(),
                           [](const Value &e) { return e.containsSentinel(); });
    case ValueType::Map:
        return std::any_of(toMap().begin(), toMap().end(),
                           [](const auto &e) { return e.second.containsSentinel(); });
    default: return false;
    }
}

bool Value::toBool() const
{
    const bool *b = std::get_if<bool>(&v_);
    return b && *b;
}

qint64 Value::toInt(qint64 fallback) const
{
    const qint64 *i = std::get_if<qint64>(&v_);
    return i ? *i : fallback;
}

double Value::toDouble(double fallback) const
{
    if (const double *d = std::get_if<double>(&v_))
        return *d;
    if (const qint64 *i = std::get_if<qint64>(&v_))
        return double(*i);
    return fallback;
}

QString Value::toString() const
{
    const QString *s = std::get_if<QString>(&v_);
    return s ? *s : QString();
}

QByteArray Value::toBytes() const
{
    const QByteArray *b = std::get_if<QByteArray>(&v_);
    return b ? *b : QByteArray();
}

Timestamp Value::toTimestamp() const
{
    const Timestamp *t = std::get_if<Timestamp>(&v_);
    return t ? *t : Timestamp{};
}

GeoPoint Value::toGeoPoint() const
{
    const GeoPoint *g = std::get_if<GeoPoint>(&v_);
    return g ? *g : GeoPoint{};
}

QString Value::referencePath() const
{
    const DocumentReference *r = std::get_if<DocumentReference>(&v_);
    return r ? r->path : QString();
}

const Array &Value::toArray() const
{
    static const Array empty;
    const auto *a = std::get_if<std::shared_ptr<const Array>>(&v_);
    return a && *a ? **a : empty;
}

const Map &Value::toMap() const
{
    static const Map empty;
    const auto *m = std::get_if<std::shared_ptr<const Map>>(&v_);
    return m && *m ? **m : empty;
}

const Sentinel *Value::sentinel() const
{
    return std::get_if<Sentinel>(&v_);
}

const PendingServerTimestamp *Value::pendingTimestamp() const
{
    return std::get_if<PendingServerTimestamp>(&v_);
}

const Value *Value::at(const FieldPath &path) const
{
    if (path.isEmpty())
        return nullptr;
    const Value *cur = this;
    for (const QString &seg : path.segments()) {
        if (cur->type() != ValueType::Map)
            return nullptr;
        const Map &m = cur->toMap();
        auto it = m.find(seg);
        if (it == m.end())
            return nullptr;
        cur = &it->second;
    }
    return cur;
}

// ---------------------------------------------------------------------------
// Equality and order

namespace {

bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b;
}

int compareDoubles(double a, double b)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na && nb ? 0 : (na ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

constexpr double kTwo63 = 9223372036854775808.0;

int compareIntDouble(qint64 i, double d)
{
    if (std::isnan(d))
        return 1;
    if (d >= kTwo63)
        return -1;
    if (d < -kTwo63)
        return 1;
    const qint64 t = static_cast<qint64>(d); // exact: d is within range
    if (i != t)
        return i < t ? -1 : 1;
    const double frac = d - static_cast<double>(t);
    return frac > 0 ? -1 : (frac < 0 ? 1 : 0);
}

template <typename T>
int cmp3(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n > 0) {
        const int c = std::memcmp(a.constData(), b.constData(), size_t(n));
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return cmp3(a.size(), b.size());
}

int compareReferences(const QString &a, const QString &b)
{
    const QList<QStringView> sa = QStringView(a).split(u'/');
    const QList<QStringView> sb = QStringView(b).split(u'/');
    const qsizetype n = std::min(sa.size(), sb.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (int c = codec::compareCodePoints(sa[i], sb[i]))
            return c;
    }
    return cmp3(sa.size(), sb.size());
}

bool needsCodePointSort(const Map &m)
{
    for (const auto &[k, v] : m) {
        for (QChar c : k) {
            if (c.unicode() >= 0xD800)
                return true;
        }
    }
    return false;
}

// Entries of a map in code-point order of their keys.
std::vector<const Map::value_type *> orderedEntries(const Map &m)
{
    std::vector<const Map::value_type *> out;
    out.reserve(m.size());
    for (const auto &e : m)
        out.push_back(&e);
    if (needsCodePointSort(m)) {
        std::sort(out.begin(), out.end(), [](const auto *x, const auto *y) {
            return codec::compareCodePoints(x->first, y->first) < 0;
        });
    }
    return out;
}

int compareMaps(const Map &a, const Map &b)
{
    const auto ea = orderedEntries(a);
    const auto eb = orderedEntries(b);
    const size_t n = std::min(ea.size(), eb.size());
    for (size_t i = 0; i < n; ++i) {
        if (int c = codec::compareCodePoints(ea[i]->first, eb[i]->first))
            return c;
        if (int c = compare(ea[i]->second, eb[i]->second))
            return c;
    }
    return cmp3(ea.size(), eb.size());
}

} // namespace

int codec::typeClass(const Value &v)
{
    switch (v.type()) {
    case ValueType::Null: return 0;
    case ValueType::Boolean: return 1;
    case ValueType::Integer:
    case ValueType::Double: return 2;
    case ValueType::Timestamp: return 3;
    case ValueType::PendingServerTimestamp: return 4;
    case ValueType::String: return 5;
    case ValueType::Bytes: return 6;
    case ValueType::Reference: return 7;
    case ValueType::GeoPoint: return 8;
    case ValueType::Array: return 9;
    case ValueType::Map: return 10;
    case ValueType::Sentinel: return 11;
    }
    return 11;
}

int codec::compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    const auto [ma, mb] = std::mismatch(pa, pa + n, pb);
    if (ma != pa + n) {
        // Move surrogates above U+E000..U+FFFF so that UTF-16 units compare
        // like the code points they encode.
        auto fix = [](char16_t u) -> int {
            if (u < 0xD800)
                return u;
            return u >= 0xE000 ? u - 0x800 : u + 0x2000;
        };
        return fix(*ma) < fix(*mb) ? -1 : 1;
    }
    return cmp3(a.size(), b.size());
}

bool Value::operator==(const Value &other) const
{
    if (v_.index() != other.v_.index())
        return false;
    switch (type()) {
    case ValueType::Null: return true;
    case ValueType::Boolean: return std::get<bool>(v_) == std::get<bool>(other.v_);
    case ValueType::Integer: return std::get<qint64>(v_) == std::get<qint64>(other.v_);
    case ValueType::Double: return sameDouble(std::get<double>(v_), std::get<double>(other.v_));
    case ValueType::Timestamp: return std::get<Timestamp>(v_) == std::get<Timestamp>(other.v_);
    case ValueType::PendingServerTimestamp:
        return std::get<PendingServerTimestamp>(v_) == std::get<PendingServerTimestamp>(other.v_);
    case ValueType::String: return std::get<QString>(v_) == std::get<QString>(other.v_);
    case ValueType::Bytes: return std::get<QByteArray>(v_) == std::get<QByteArray>(other.v_);
    case ValueType::Reference:
        return std::get<DocumentReference>(v_) == std::get<DocumentReference>(other.v_);
    case ValueType::GeoPoint: {
        const GeoPoint &a = std::get<GeoPoint>(v_), &b = std::get<GeoPoint>(other.v_);
        return sameDouble(a.latitude, b.latitude) && sameDouble(a.longitude, b.longitude);
    }
    case ValueType::Array: {
        const Array &a = toArray(), &b = other.toArray();
        return &a == &b || a == b;
    }
    case ValueType::Map: {
        const Map &a = toMap(), &b = other.toMap();
        return &a == &b || a == b;
    }
    case ValueType::Sentinel: {
        const Sentinel &a = std::get<Sentinel>(v_), &b = std::get<Sentinel>(other.v_);
        if (a.kind != b.kind || bool(a.operand) != bool(b.operand))
            return false;
        return !a.operand || *a.operand == *b.operand;
    }
    }
    return false;
}

int compare(const Value &a, const Value &b)
{
    const int ca = codec::typeClass(a), cb = codec::typeClass(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (a.type()) {
    case ValueType::Null: return 0;
    case ValueType::Boolean: return cmp3(std::get<bool>(a.v_), std::get<bool>(b.v_));
    case ValueType::Integer:
        if (b.type() == ValueType::Integer)
            return cmp3(std::get<qint64>(a.v_), std::get<qint64>(b.v_));
        return compareIntDouble(std::get<qint64>(a.v_), std::get<double>(b.v_));
    case ValueType::Double:
        if (b.type() == ValueType::Integer)
            return -compareIntDouble(std::get<qint64>(b.v_), std::get<double>(a.v_));
        return compareDoubles(std::get<double>(a.v_), std::get<double>(b.v_));
    case ValueType::Timestamp: return cmp3(std::get<Timestamp>(a.v_), std::get<Timestamp>(b.v_));
    case ValueType::PendingServerTimestamp:
        return cmp3(std::get<PendingServerTimestamp>(a.v_).localEstimate,
                    std::get<PendingServerTimestamp>(b.v_).localEstimate);
    case ValueType::String: return codec::compareCodePoints(std::get<QString>(a.v_), std::get<QString>(b.v_));
    case ValueType::Bytes: return compareBytes(std::get<QByteArray>(a.v_), std::get<QByteArray>(b.v_));
    case ValueType::Reference:
        return compareReferences(std::get<DocumentReference>(a.v_).path, std::get<DocumentReference>(b.v_).path);
    case ValueType::GeoPoint: {
        const GeoPoint &x = std::get<GeoPoint>(a.v_), &y = std::get<GeoPoint>(b.v_);
        if (int c = compareDoubles(x.latitude, y.latitude))
            return c;
        return compareDoubles(x.longitude, y.longitude);
    }
    case ValueType::Array: {
        const Array &x = a.toArray(), &y = b.toArray();
        const size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i) {
            if (int c = compare(x[i], y[i]))
                return c;
        }
        return cmp3(x.size(), y.size());
    }
    case ValueType::Map: return compareMaps(a.toMap(), b.toMap());
    case ValueType::Sentinel: {
        const Sentinel &x = std::get<Sentinel>(a.v_), &y = std::get<Sentinel>(b.v_);
        if (x.kind != y.kind)
            return cmp3(int(x.kind), int(y.kind));
        if (x.operand && y.operand)
            return compare(*x.operand, *y.operand);
        return cmp3(bool(x.operand), bool(y.operand));
    }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Storage encoding

namespace {

enum StorageTag : uchar {
    TagNull = 0,
    TagFalse = 1,
    TagTrue = 2,
    TagInt = 3,
    TagDouble = 4,
    TagTime = 5,
    TagPending = 6,
    TagString = 7,
    TagBytes = 8,
    TagRef = 9,
    TagGeo = 10,
    TagArray = 11,
    TagMap = 12,
};

constexpr int kMaxDepth = 100;

void putVarint(QByteArray &out, quint64 v)
{
    char buf[10];
    int n = 0;
    while (v >= 0x80) {
        buf[n++] = char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    buf[n++] = char(v);
    out.append(buf, n);
}

quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

void putDouble(QByteArray &out, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    char buf[8];
    for (int i = 0; i < 8; ++i)
        buf[i] = char(bits >> (8 * i));
    out.append(buf, 8);
}

qsizetype utf8Length(QStringView s)
{
    qsizetype n = 0;
    const char16_t *u = s.utf16();
    const char16_t *end = u + s.size();
    while (u < end) {
        const char16_t c = *u++;
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(c) && u < end && QChar::isLowSurrogate(*u)) {
            ++u;
            n += 4;
        } else {
            n += 3;
        }
    }
    return n;
}

// Writes exactly utf8Length(s) bytes at p.
char *writeUtf8(char *p, QStringView s)
{
    const char16_t *u = s.utf16();
    const char16_t *end = u + s.size();
    while (u < end) {
        char32_t c = *u++;
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (QChar::isHighSurrogate(c) && u < end && QChar::isLowSurrogate(*u)) {
            c = QChar::surrogateToUcs4(char16_t(c), *u++);
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (QChar::isSurrogate(c))
            c = 0xFFFD;
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
    return p;
}

void putUtf8(QByteArray &out, QStringView s)
{
    const qsizetype n = utf8Length(s);
    putVarint(out, quint64(n));
    const qsizetype at = out.size();
    out.resize(at + n);
    writeUtf8(out.data() + at, s);
}

void encodeValue(QByteArray &out, const Value &v);

void encodeMapBody(QByteArray &out, const Map &m)
{
    putVarint(out, m.size());
    for (const auto &[k, val] : m) {
        putUtf8(out, k);
        encodeValue(out, val);
    }
}

void encodeValue(QByteArray &out, const Value &v)
{
    switch (v.type()) {
    case ValueType::Null: out.append(char(TagNull)); break;
    case ValueType::Boolean: out.append(char(v.toBool() ? TagTrue : TagFalse)); break;
    case ValueType::Integer:
        out.append(char(TagInt));
        putVarint(out, zigzag(v.toInt()));
        break;
    case ValueType::Double:
        out.append(char(TagDouble));
        putDouble(out, v.toDouble());
        break;
    case ValueType::Timestamp: {
        const Timestamp t = v.toTimestamp();
        out.append(char(TagTime));
        putVarint(out, zigzag(t.seconds));
        putVarint(out, quint64(t.nanoseconds / 1000));
        break;
    }
    case ValueType::PendingServerTimestamp: {
        const Timestamp t = v.pendingTimestamp()->localEstimate;
        out.append(char(TagPending));
        putVarint(out, zigzag(t.seconds));
        putVarint(out, quint64(t.nanoseconds));
        break;
    }
    case ValueType::String:
        out.append(char(TagString));
        putUtf8(out, v.toString());
        break;
    case ValueType::Bytes: {
        const QByteArray b = v.toBytes();
        out.append(char(TagBytes));
        putVarint(out, quint64(b.size()));
        out.append(b);
        break;
    }
    case ValueType::Reference:
        out.append(char(TagRef));
        putUtf8(out, v.referencePath());
        break;
    case ValueType::GeoPoint:
        out.append(char(TagGeo));
        putDouble(out, v.toGeoPoint().latitude);
        putDouble(out, v.toGeoPoint().longitude);
        break;
    case ValueType::Array:
        out.append(char(TagArray));
        putVarint(out, v.toArray().size());
        for (const Value &e : v.toArray())
            encodeValue(out, e);
        break;
    case ValueType::Map:
        out.append(char(TagMap));
        encodeMapBody(out, v.toMap());
        break;
    case ValueType::Sentinel:
        // Not storable: callers resolve markers before storing; keep the
        // output decodable rather than writing garbage.
        out.append(char(TagNull));
        break;
    }
}

struct Reader
{
    const uchar *p;
    const uchar *end;
    int depth = 0;

    qsizetype remaining() const { return end - p; }

    bool byte(uchar &b)
    {
        if (p >= end)
            return false;
        b = *p++;
        return true;
    }

    bool varint(quint64 &v)
    {
        v = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            if (p >= end)
                return false;
            const uchar b = *p++;
            if (shift == 63 && b > 1)
                return false;
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    bool fixedDouble(double &d)
    {
        if (remaining() < 8)
            return false;
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= quint64(p[i]) << (8 * i);
        p += 8;
        std::memcpy(&d, &bits, 8);
        return true;
    }

    bool span(QByteArrayView &out)
    {
        quint64 n;
        if (!varint(n) || n > quint64(remaining()))
            return false;
        out = QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(n));
        p += n;
        return true;
    }

    bool utf8(QString &s)
    {
        QByteArrayView v;
        if (!span(v) || !v.isValidUtf8())
            return false;
        s = QString::fromUtf8(v);
        return true;
    }
};

bool decodeValue(Reader &r, Value &out);

bool decodeMapBody(Reader &r, Map &m)
{
    quint64 n;
    // Every entry takes at least two bytes (key length and value tag).
    if (!r.varint(n) || n > quint64(r.remaining()) / 2)
        return false;
    for (quint64 i = 0; i < n; ++i) {
        QString key;
        if (!r.utf8(key))
            return false;
        if (!m.empty() && !(m.rbegin()->first < key))
            return false;
        Value v;
        if (!decodeValue(r, v))
            return false;
        m.emplace_hint(m.end(), std::move(key), std::move(v));
    }
    return true;
}

bool readTimestamp(Reader &r, Timestamp &t, qint64 unit, quint64 maxFraction)
{
    quint64 s, f;
    if (!r.varint(s) || !r.varint(f) || f > maxFraction)
        return false;
    t = Timestamp{unzigzag(s), qint32(qint64(f) * unit)};
    return true;
}

bool decodeValue(Reader &r, Value &out)
{
    uchar tag;
    if (!r.byte(tag))
        return false;
    switch (tag) {
    case TagNull: out = Value(); return true;
    case TagFalse: out = Value(false); return true;
    case TagTrue: out = Value(true); return true;
    case TagInt: {
        quint64 v;
        if (!r.varint(v))
            return false;
        out = Value(unzigzag(v));
        return true;
    }
    case TagDouble: {
        double d;
        if (!r.fixedDouble(d))
            return false;
        out = Value(d);
        return true;
    }
    case TagTime: {
        Timestamp t;
        if (!readTimestamp(r, t, 1000, 999'999))
            return false;
        out = Value(t);
        return true;
    }
    case TagPending: {
        Timestamp t;
        if (!readTimestamp(r, t, 1, 999'999'999))
            return false;
        out = Value(PendingServerTimestamp{t});
        return true;
    }
    case TagString: {
        QString s;
        if (!r.utf8(s))
            return false;
        out = Value(s);
        return true;
    }
    case TagBytes: {
        QByteArrayView v;
        if (!r.span(v))
            return false;
        out = Value::bytes(v.toByteArray());
        return true;
    }
    case TagRef: {
        QString s;
        if (!r.utf8(s))
            return false;
        out = Value::reference(s);
        return true;
    }
    case TagGeo: {
        GeoPoint g;
        if (!r.fixedDouble(g.latitude) || !r.fixedDouble(g.longitude))
            return false;
        out = Value(g);
        return true;
    }
    case TagArray: {
        quint64 n;
        if (r.depth >= kMaxDepth || !r.varint(n) || n > quint64(r.remaining()))
            return false;
        Array a;
        a.reserve(size_t(n));
        ++r.depth;
        for (quint64 i = 0; i < n; ++i) {
            Value e;
            if (!decodeValue(r, e))
                return false;
            a.push_back(std::move(e));
        }
        --r.depth;
        out = Value(std::move(a));
        return true;
    }
    case TagMap: {
        if (r.depth >= kMaxDepth)
            return false;
        Map m;
        ++r.depth;
        if (!decodeMapBody(r, m))
            return false;
        --r.depth;
        out = Value(std::move(m));
        return true;
    }
    default: return false;
    }
}

} // namespace

void codec::encodeMapTo(QByteArray &out, const Map &map)
{
    encodeMapBody(out, map);
}

std::optional<Map> codec::decodeMap(QByteArrayView bytes)
{
    Reader r{reinterpret_cast<const uchar *>(bytes.data()),
             reinterpret_cast<const uchar *>(bytes.data()) + bytes.size()};
    Map m;
    if (!decodeMapBody(r, m) || r.p != r.end)
        return std::nullopt;
    return m;
}

QByteArray Value::encode() const
{
    QByteArray out;
    encodeTo(out);
    return out;
}

void Value::encodeTo(QByteArray &out) const
{
    encodeValue(out, *this);
}

std::optional<Value> Value::decode(QByteArrayView bytes)
{
    Reader r{reinterpret_cast<const uchar *>(bytes.data()),
             reinterpret_cast<const uchar *>(bytes.data()) + bytes.size()};
    Value v;
    if (!decodeValue(r, v) || r.p != r.end)
        return std::nullopt;
    return v;
}

// ---------------------------------------------------------------------------
// Index key

namespace {

enum KeyTag : uchar {
    KeyEnd = 0x00,
    KeyMapEntry = 0x01,
    KeyNull = 0x10,
    KeyBool = 0x14,
    KeyNumber = 0x18,
    KeyTime = 0x1C,
    KeyPending = 0x20,
    KeyString = 0x24,
    KeyBytes = 0x28,
    KeyRef = 0x2C,
    KeyGeo = 0x30,
    KeyArray = 0x34,
    KeyMap = 0x38,
    KeySentinel = 0x3C,
};

constexpr quint64 kSignBit = quint64(1) << 63;

void putBigEndian(QByteArray &out, quint64 v, int bytes)
{
    char buf[8];
    for (int i = 0; i < bytes; ++i)
        buf[i] = char(v >> (8 * (bytes - 1 - i)));
    out.append(buf, bytes);
}

// NaN below every number, -0 equal to +0.
quint64 orderedDouble(double d)
{
    if (std::isnan(d))
        return 0;
    if (d == 0)
        d = 0.0;
    quint64 b;
    std::memcpy(&b, &d, 8);
    return (b & kSignBit) ? ~b : (b | kSignBit);
}

void putNumberKey(QByteArray &out, double d, quint64 tieBreak)
{
    out.append(char(KeyNumber));
    putBigEndian(out, orderedDouble(d), 8);
    putBigEndian(out, tieBreak, 2);
}

// An integer is keyed by the largest double not above it, plus its distance
// to that double: 1 and 1.0 get the same key, integers beyond 2^53 stay apart.
void putIntegerKey(QByteArray &out, qint64 i)
{
    double d = static_cast<double>(i);
    if (compareIntDouble(i, d) < 0)
        d = std::nextafter(d, -std::numeric_limits<double>::infinity());
    const qint64 base = static_cast<qint64>(d);
    putNumberKey(out, d, quint64(i) - quint64(base));
}

void putTimestampKey(QByteArray &out, const Timestamp &t)
{
    putBigEndian(out, quint64(t.seconds) ^ kSignBit, 8);
    putBigEndian(out, quint64(quint32(t.nanoseconds)), 4);
}

void appendKey(QByteArray &out, const Value &v)
{
    switch (v.type()) {
    case ValueType::Null: out.append(char(KeyNull)); break;
    case ValueType::Boolean:
        out.append(char(KeyBool));
        out.append(char(v.toBool() ? 1 : 0));
        break;
    case ValueType::Integer: putIntegerKey(out, v.toInt()); break;
    case ValueType::Double: putNumberKey(out, v.toDouble(), 0); break;
    case ValueType::Timestamp:
        out.append(char(KeyTime));
        putTimestampKey(out, v.toTimestamp());
        break;
    case ValueType::PendingServerTimestamp:
        out.append(char(KeyPending));
        putTimestampKey(out, v.pendingTimestamp()->localEstimate);
        break;
    case ValueType::String:
        out.append(char(KeyString));
        codec::appendStringKey(out, v.toString());
        break;
    case ValueType::Bytes:
        out.append(char(KeyBytes));
        codec::appendEscapedKey(out, v.toBytes());
        break;
    case ValueType::Reference: {
        out.append(char(KeyRef));
        const QString path = v.referencePath();
        for (QStringView seg : QStringView(path).split(u'/'))
            codec::appendStringKey(out, seg);
        out.append(char(0x00));
        out.append(char(0x00));
        break;
    }
    case ValueType::GeoPoint:
        out.append(char(KeyGeo));
        putBigEndian(out, orderedDouble(v.toGeoPoint().latitude), 8);
        putBigEndian(out, orderedDouble(v.toGeoPoint().longitude), 8);
        break;
    case ValueType::Array:
        out.append(char(KeyArray));
        for (const Value &e : v.toArray())
            appendKey(out, e);
        out.append(char(KeyEnd));
        break;
    case ValueType::Map:
        out.append(char(KeyMap));
        for (const auto *e : orderedEntries(v.toMap())) {
            out.append(char(KeyMapEntry));
            codec::appendStringKey(out, e->first);
            appendKey(out, e->second);
        }
        out.append(char(KeyEnd));
        break;
    case ValueType::Sentinel:
        out.append(char(KeySentinel));
        out.append(char(int(v.sentinel()->kind)));
        break;
    }
}

} // namespace

void codec::appendEscapedKey(QByteArray &out, QByteArrayView utf8)
{
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    while (p < end) {
        const char *zero = static_cast<const char *>(std::memchr(p, 0, size_t(end - p)));
        if (!zero) {
            out.append(p, end - p);
            break;
        }
        out.append(p, zero - p);
        out.append(char(0x00));
        out.append(char(0xFF));
        p = zero + 1;
    }
    out.append(char(0x00));
    out.append(char(0x01));
}

void codec::appendUtf8(QByteArray &out, QStringView s)
{
    const qsizetype n = utf8Length(s);
    const qsizetype at = out.size();
    out.resize(at + n);
    writeUtf8(out.data() + at, s);
}

void codec::appendStringKey(QByteArray &out, QStringView s)
{
    const qsizetype at = out.size();
    appendUtf8(out, s);
    if (std::memchr(out.constData() + at, 0, size_t(out.size() - at))) {
        // Rare: a NUL character needs escaping.
        const QByteArray raw = out.mid(at);
        out.truncate(at);
        appendEscapedKey(out, raw);
        return;
    }
    out.append(char(0x00));
    out.append(char(0x01));
}

QByteArray codec::prefixSuccessor(QByteArray key)
{
    while (!key.isEmpty()) {
        const uchar last = uchar(key.back());
        if (last != 0xFF) {
            key.back() = char(last + 1);
            return key;
        }
        key.chop(1);
    }
    return key;
}

void codec::invertFrom(QByteArray &key, qsizetype from)
{
    char *p = key.data();
    for (qsizetype i = from; i < key.size(); ++i)
        p[i] = char(~uchar(p[i]));
}

void Value::appendIndexKey(QByteArray &out) const
{
    appendKey(out, *this);
}

QByteArray Value::indexKey() const
{
    QByteArray out;
    appendKey(out, *this);
    return out;
}

// ---------------------------------------------------------------------------
// JSON

namespace {

QString timestampToIso(const Timestamp &t)
{
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(t.seconds, QTimeZone::utc());
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.')
           + QStringLiteral("%1").arg(t.nanoseconds / 1000, 6, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

std::optional<Timestamp> timestampFromIso(const QString &text)
{
    QString base = text;
    qint32 nanos = 0;
    const qsizetype dot = text.indexOf(QLatin1Char('.'), text.indexOf(QLatin1Char('T')));
    if (dot > 0) {
        qsizetype end = dot + 1;
        QString digits;
        while (end < text.size() && text.at(end).isDigit())
            digits += text.at(end++);
        if (digits.isEmpty())
            return std::nullopt;
        const QString nine = QString(digits + QStringLiteral("000000000")).left(9);
        nanos = nine.toInt();
        base = text.left(dot) + text.mid(end);
    }
    QDateTime dt = QDateTime::fromString(base, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    if (dt.timeSpec() == Qt::LocalTime)
        dt.setTimeZone(QTimeZone::utc());
    return Timestamp{dt.toSecsSinceEpoch(), nanos};
}

} // namespace

QJsonValue Value::toJson() const
{
    switch (type()) {
    case ValueType::Null:
    case ValueType::PendingServerTimestamp:
    case ValueType::Sentinel: return QJsonValue(QJsonValue::Null);
    case ValueType::Boolean: return QJsonValue(toBool());
    case ValueType::Integer: return QJsonValue(toInt());
    case ValueType::Double: return QJsonValue(toDouble());
    case ValueType::Timestamp:
        return QJsonObject{{QStringLiteral("__time__"), timestampToIso(toTimestamp())}};
    case ValueType::String: return QJsonValue(toString());
    case ValueType::Bytes:
        return QJsonObject{{QStringLiteral("__bytes__"), QString::fromLatin1(toBytes().toBase64())}};
    case ValueType::Reference: return QJsonObject{{QStringLiteral("__ref__"), referencePath()}};
    case ValueType::GeoPoint:
        return QJsonObject{
            {QStringLiteral("__geo__"), QJsonArray{toGeoPoint().latitude, toGeoPoint().longitude}}};
    case ValueType::Array: {
        QJsonArray a;
        for (const Value &e : toArray())
            a.append(e.toJson());
        return a;
    }
    case ValueType::Map: {
        QJsonObject o;
        for (const auto &[k, v] : toMap())
            o.insert(k, v.toJson());
        return o;
    }
    }
    return QJsonValue(QJsonValue::Null);
}

Value Value::fromJson(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Bool: return Value(json.toBool());
    case QJsonValue::Double: {
        const double d = json.toDouble();
        constexpr double kTwo53 = 9007199254740992.0;
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= kTwo53)
            return Value(qint64(d));
        return Value(d);
    }
    case QJsonValue::String: return Value(json.toString());
    case QJsonValue::Array: {
        Array a;
        const QJsonArray arr = json.toArray();
        a.reserve(size_t(arr.size()));
        for (const QJsonValue &e : arr)
            a.push_back(fromJson(e));
        return Value(std::move(a));
    }
    case QJsonValue::Object: {
        const QJsonObject o = json.toObject();
        if (o.size() == 1) {
            const QString key = o.begin().key();
            const QJsonValue inner = o.begin().value();
            if (key == QLatin1String("__time__") && inner.isString()) {
                if (auto t = timestampFromIso(inner.toString()))
                    return Value(*t);
            } else if (key == QLatin1String("__bytes__") && inner.isString()) {
                return Value::bytes(QByteArray::fromBase64(inner.toString().toLatin1()));
            } else if (key == QLatin1String("__ref__") && inner.isString()) {
                return Value::reference(inner.toString());
            } else if (key == QLatin1String("__geo__") && inner.isArray() && inner.toArray().size() == 2) {
                const QJsonArray g = inner.toArray();
                return Value(GeoPoint{g.at(0).toDouble(), g.at(1).toDouble()});
            }
        }
        Map m;
        for (auto it = o.begin(); it != o.end(); ++it)
            m.emplace(it.key(), fromJson(it.value()));
        return Value(std::move(m));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: return Value();
    }
    return Value();
}

// ---------------------------------------------------------------------------
// QVariant

QVariant Value::toVariant() const
{
    switch (type()) {
    case ValueType::Null:
    case ValueType::PendingServerTimestamp: return QVariant();
    case ValueType::Boolean: return QVariant(toBool());
    case ValueType::Integer: return QVariant(qlonglong(toInt()));
    case ValueType::Double: return QVariant(toDouble());
    case ValueType::Timestamp: return QVariant(toTimestamp().toDateTime());
    case ValueType::String: return QVariant(toString());
    case ValueType::Bytes: return QVariant(toBytes());
    case ValueType::Reference: return QVariant::fromValue(DocumentReference{referencePath()});
    case ValueType::GeoPoint: return QVariant::fromValue(toGeoPoint());
    case ValueType::Array: {
        QVariantList l;
        l.reserve(qsizetype(toArray().size()));
        for (const Value &e : toArray())
            l.append(e.toVariant());
        return l;
    }
    case ValueType::Map: return mapToVariant(toMap());
    case ValueType::Sentinel: return QVariant::fromValue(*this);
    }
    return QVariant();
}

Value Value::fromVariant(const QVariant &v)
{
    if (!v.isValid())
        return Value();
    const QMetaType mt = v.metaType();
    if (mt == QMetaType::fromType<Value>())
        return v.value<Value>();
    if (mt == QMetaType::fromType<DocumentReference>())
        return Value(v.value<DocumentReference>());
    if (mt == QMetaType::fromType<GeoPoint>())
        return Value(v.value<GeoPoint>());
    if (mt == QMetaType::fromType<Timestamp>())
        return Value(v.value<Timestamp>());
    switch (mt.id()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong: return Value(qint64(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        return Value(u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                         : qint64(u));
    }
    case QMetaType::Float:
    case QMetaType::Double: return Value(v.toDouble());
    case QMetaType::QString: return Value(v.toString());
    case QMetaType::QByteArray: return Value::bytes(v.toByteArray());
    case QMetaType::QDateTime: return Value(Timestamp::fromDateTime(v.toDateTime()));
    case QMetaType::QDate: return Value(Timestamp::fromDateTime(v.toDate().startOfDay(QTimeZone::utc())));
    case QMetaType::QVariantMap: return Value(mapFromVariant(v.toMap()));
    case QMetaType::QVariantHash: {
        Map m;
        const QVariantHash h = v.toHash();
        for (auto it = h.begin(); it != h.end(); ++it)
            m.emplace(it.key(), fromVariant(it.value()));
        return Value(std::move(m));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Array a;
        const QVariantList l = v.toList();
        a.reserve(size_t(l.size()));
        for (const QVariant &e : l)
            a.push_back(fromVariant(e));
        return Value(std::move(a));
    }
    case QMetaType::QJsonValue: return fromJson(v.toJsonValue());
    case QMetaType::QJsonObject: return fromJson(v.toJsonObject());
    case QMetaType::QJsonArray: return fromJson(v.toJsonArray());
    case QMetaType::Nullptr: return Value();
    default: break;
    }
    if (v.canConvert<QString>())
        return Value(v.toString());
    return Value();
}

Map mapFromVariant(const QVariantMap &m)
{
    Map out;
    for (auto it = m.begin(); it != m.end(); ++it)
        out.emplace_hint(out.end(), it.key(), Value::fromVariant(it.value()));
    return out;
}

QVariantMap mapToVariant(const Map &m)
{
    QVariantMap out;
    for (const auto &[k, v] : m)
        out.insert(k, v.toVariant());
    return out;
}

// ---------------------------------------------------------------------------
// Debug text

QString Value::debugString() const
{
    switch (type()) {
    case ValueType::Null: return QStringLiteral("null");
    case ValueType::Boolean: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueType::Integer: return QString::number(toInt());
    case ValueType::Double: {
        const QString s = QString::number(toDouble(), 'g', 17);
        return s.contains(QLatin1Char('.')) || s.contains(QLatin1Char('e')) || s.contains(QLatin1Char('n'))
                       || s.contains(QLatin1Char('i'))
                   ? s
                   : s + QStringLiteral(".0");
    }
    case ValueType::Timestamp: return QStringLiteral("time(%1)").arg(timestampToIso(toTimestamp()));
    case ValueType::PendingServerTimestamp:
        return QStringLiteral("pendingTime(%1)").arg(timestampToIso(pendingTimestamp()->localEstimate));
    case ValueType::String: return QLatin1Char('"') + toString() + QLatin1Char('"');
    case ValueType::Bytes: return QStringLiteral("bytes(%1)").arg(QString::fromLatin1(toBytes().toHex()));
    case ValueType::Reference: return QStringLiteral("ref(%1)").arg(referencePath());
    case ValueType::GeoPoint:
        return QStringLiteral("geo(%1, %2)").arg(toGeoPoint().latitude).arg(toGeoPoint().longitude);
    case ValueType::Array: {
        QStringList parts;
        for (const Value &e : toArray())
            parts << e.debugString();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case ValueType::Map: {
        QStringList parts;
        for (const auto &[k, v] : toMap())
            parts << k + QStringLiteral(": ") + v.debugString();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case ValueType::Sentinel: {
        const Sentinel *s = sentinel();
        switch (s->kind) {
        case Sentinel::Kind::ServerTimestamp: return QStringLiteral("serverTimestamp()");
        case Sentinel::Kind::Increment: return QStringLiteral("increment(%1)").arg(s->operand->debugString());
        case Sentinel::Kind::ArrayUnion: return QStringLiteral("arrayUnion(%1)").arg(s->operand->debugString());
        case Sentinel::Kind::Delete: return QStringLiteral("deleteField()");
        }
    }
    }
    return QString();
}

} // namespace kovra::backend
