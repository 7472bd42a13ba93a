#pragma once
// What a query asks: a collection, filters, orders, a limit and cursors.
// Everything a store or a cache needs to evaluate it the same way lives
// here: validation, the normalised order (with the implicit name
// tie-break), matching, comparison and cursor bounds.
#include "platform/backend/model/document.h"

#include <QList>
#include <optional>

namespace kovra::backend {

enum class FilterOp {
    Equal,
    LessThan,
    LessThanOrEqual,
    GreaterThan,
    GreaterThanOrEqual,
    In,               // value is an array of at most 30 values
    ArrayContains,    // the field is an array holding value
    ArrayContainsAny, // value is an array of at most 30 values
};

struct Filter
{
    FieldPath field; // may be FieldPath::documentId() (value: a reference or an id string)
    FilterOp op = FilterOp::Equal;
    Value value;
};

struct OrderBy
{
    FieldPath field;
    bool descending = false;
    bool operator==(const OrderBy &) const = default;
};

// A cursor: values for the normalised order fields, in order (a prefix is
// allowed); for the name field a reference or a plain id.
struct Bound
{
    Array values;
    bool inclusive = true; // startAt / endAt: true; startAfter / endBefore: false
};

struct QuerySpec
{
    ResourcePath collection; // a collection path
    QList<Filter> filters;
    QList<OrderBy> orderBy; // explicit orders
    std::optional<qint64> limit;
    std::optional<Bound> startAt;
    std::optional<Bound> endAt;

    // "invalid-argument" when: the path is not a collection; In or
    // ArrayContainsAny has no value or more than 30; more than one
    // ArrayContains(Any); range filters on two different fields; the first
    // explicit order is not the range field when both exist; a range filter
    // against null or NaN; a field with an empty segment; a limit < 0; a
    // cursor with no value or more values than the normalised order; a
    // documentId filter value that is not a document of this collection.
    Status validate() const;

    // Explicit orders, then the range field if not ordered yet (ascending),
    // then the document name with the direction of the last order.
    QList<OrderBy> normalizedOrder() const;

    // Filters hold and every ordered or filtered field exists (a document
    // lacking one of them is left out).
    bool matches(const Document &doc) const;

    // Order of two matching documents by the normalised order (<0, 0, >0).
    int compare(const Document &a, const Document &b) const;

    // Whether a matching document lies within the cursors.
    bool withinBounds(const Document &doc) const;

    // The cursor values of a document for startAt/startAfter/endAt(doc).
    Array boundValuesFor(const Document &doc) const;

    // Stable text identifying the query (same query -> same text).
    QString canonicalId() const;

    // Filters, sorts, applies cursors and the limit to a candidate set.
    QList<Document> apply(QList<Document> candidates) const;
};

} // namespace kovra::backend
