#pragma once
// A typed value of the document database.
//
// Values keep their type (an integer stays an integer), compare in the
// database's total order across types, and have three encodings: a compact
// binary form for storage (decode() refuses corrupt input), an
// order-preserving key for indexes (byte order == value order), and a plain
// JSON form for the function host and tests.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kovra::backend {

class FieldPath;
class Value;

// Seconds and nanoseconds since 1970-01-01 UTC. Stored values keep
// microsecond precision (nanoseconds are truncated to a multiple of 1000).
struct Timestamp
{
    qint64 seconds = 0;
    qint32 nanoseconds = 0; // 0..999'999'999

    static Timestamp now();
    static Timestamp fromMillis(qint64 ms);
    static Timestamp fromMicros(qint64 us);
    static Timestamp fromDateTime(const QDateTime &dt);
    qint64 toMillis() const; // seconds*1000 + nanoseconds/1'000'000, rounded down
    qint64 toMicros() const;
    QDateTime toDateTime() const;
    Timestamp truncatedToMicros() const;
    auto operator<=>(const Timestamp &) const = default;
};

struct GeoPoint
{
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint &) const = default;
};

// A reference to another document: its full path ("tenants/t1/items/x").
struct DocumentReference
{
    QString path;
    bool operator==(const DocumentReference &) const = default;
};

// A server timestamp written by this device and not yet confirmed: reads as
// null, sorts after every timestamp (by the local estimate among its kind).
struct PendingServerTimestamp
{
    Timestamp localEstimate;
    bool operator==(const PendingServerTimestamp &) const = default;
};

// Write-only markers placed inside the data of a write.
struct Sentinel
{
    enum class Kind { ServerTimestamp, Increment, ArrayUnion, Delete };
    Kind kind;
    std::shared_ptr<const Value> operand; // Increment: the number; ArrayUnion: an array
};

using Array = std::vector<Value>;
using Map = std::map<QString, Value>; // keys in code-point order

enum class ValueType {
    Null,
    Boolean,
    Integer,
    Double,
    Timestamp,
    PendingServerTimestamp,
    String,
    Bytes,
    Reference,
    GeoPoint,
    Array,
    Map,
    Sentinel,
};

class Value
{
public:
    Value() = default; // null
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(qint64(i)) {}
    Value(qint64 i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(const QString &s) : v_(s) {}
    Value(const char *s) : v_(QString::fromUtf8(s)) {}
    Value(Timestamp t) : v_(t.truncatedToMicros()) {}
    Value(GeoPoint g) : v_(g) {}
    Value(DocumentReference r) : v_(std::move(r)) {}
    Value(PendingServerTimestamp p) : v_(p) {}
    Value(Array a);
    Value(Map m);

    static Value bytes(QByteArray b);
    static Value reference(const QString &path) { return Value(DocumentReference{path}); }

    // Write markers.
    static Value serverTimestamp();
    static Value increment(qint64 by);
    static Value increment(double by);
    static Value increment(int by) { return increment(qint64(by)); } // increment(1) would be ambiguous
    static Value arrayUnion(Array elements);
    static Value deleteField();

    ValueType type() const;
    bool isNull() const { return type() == ValueType::Null; }
    bool isNumber() const { return type() == ValueType::Integer || type() == ValueType::Double; }
    bool isSentinel() const { return type() == ValueType::Sentinel; }
    bool containsSentinel() const; // anywhere inside arrays and maps

    // Typed reads; a read of the wrong type gives the fallback. toBool() is
    // true only for the boolean true. toDouble() reads both number types.
    bool toBool() const;
    qint64 toInt(qint64 fallback = 0) const;
    double toDouble(double fallback = 0) const;
    QString toString() const;   // strings only, else empty
    QByteArray toBytes() const; // bytes only
    Timestamp toTimestamp() const;
    GeoPoint toGeoPoint() const;
    QString referencePath() const;
    const Array &toArray() const; // empty array when not an array
    const Map &toMap() const;     // empty map when not a map
    const Sentinel *sentinel() const;
    const PendingServerTimestamp *pendingTimestamp() const;

    // The value at a dotted path inside nested maps, or nullptr.
    const Value *at(const FieldPath &path) const;

    // Strict equality: same type and content (1 != 1.0, NaN == NaN), maps and
    // arrays compared deeply. Used for array unions and change detection.
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    // Total order of the database: null < booleans < numbers (integers and
    // doubles compared by value, NaN first) < timestamps < pending server
    // timestamps < strings (UTF-8 byte order) < bytes < references (by path
    // segments) < geopoints (latitude, then longitude) < arrays
    // (element-wise, then length) < maps (key by key, then size).
    // compare(1, 1.0) == 0: query equality uses compare, not operator==.
    friend int compare(const Value &a, const Value &b);

    // Storage encoding. decode() returns nullopt on any corrupt or truncated
    // input (never reads out of bounds). Sentinels are not storable.
    QByteArray encode() const;
    void encodeTo(QByteArray &out) const;
    static std::optional<Value> decode(QByteArrayView bytes);

    // Order-preserving index key: for all a, b without sentinels,
    // sign(memcmp-order(key(a), key(b))) == sign(compare(a, b)), and
    // key(a) == key(b) exactly when compare(a, b) == 0.
    void appendIndexKey(QByteArray &out) const;
    QByteArray indexKey() const;

    // Plain JSON: null, bool, numbers, strings; timestamps as
    // {"__time__": "<ISO-8601 UTC with microseconds>"}, bytes as {"__bytes__": base64},
    // references {"__ref__": path}, geopoints {"__geo__": [lat, lng]}; maps and
    // arrays recursively. fromJson() reverses it (a JSON number that is a whole
    // number within 2^53 becomes an integer, else a double).
    QJsonValue toJson() const;
    static Value fromJson(const QJsonValue &json);

    // QVariant bridge for the layers above (QVariantMap/QVariantList,
    // QDateTime for timestamps, QByteArray for bytes).
    QVariant toVariant() const;
    static Value fromVariant(const QVariant &v);

    // Short text for logs and test failures.
    QString debugString() const;

private:
    using Storage = std::variant<std::monostate, bool, qint64, double, Timestamp, PendingServerTimestamp,
                                 QString, QByteArray, DocumentReference, GeoPoint,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Map>, Sentinel>;
    Storage v_;
};

Map mapFromVariant(const QVariantMap &m);
QVariantMap mapToVariant(const Map &m);

} // namespace kovra::backend
