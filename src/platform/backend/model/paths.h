#pragma once
// Paths of the document database: resource paths ("tenants/t1/items/x")
// and field paths ("stats.total"). Parsing validates; an invalid path is
// an "invalid-argument" error, never a crash.
#include "platform/backend/backend_error.h"

#include <QString>
#include <QStringList>

namespace kovra::backend {

// A slash-separated path. An even number of segments names a document, an
// odd number a collection. Segments are non-empty, are not "." or "..",
// contain no "/", are not of the reserved form "__x__", and the whole path
// is at most 1500 UTF-8 bytes.
class ResourcePath
{
public:
    ResourcePath() = default;
    static Result<ResourcePath> parse(const QString &path);
    static Result<ResourcePath> fromSegments(const QStringList &segments);

    const QStringList &segments() const { return segments_; }
    bool isEmpty() const { return segments_.isEmpty(); }
    bool isDocument() const { return !segments_.isEmpty() && segments_.size() % 2 == 0; }
    bool isCollection() const { return segments_.size() % 2 == 1; }
    QString toString() const { return joined_; }
    QString lastSegment() const { return segments_.isEmpty() ? QString() : segments_.last(); }
    ResourcePath parent() const;                      // a document's collection, a collection's document
    QString parentString() const;                     // parent().toString(), without building the parent
    Result<ResourcePath> child(const QString &segment) const; // validated
    bool isPrefixOf(const ResourcePath &other) const;
    bool isImmediateChildOf(const ResourcePath &collection) const;

    // Order of document names: segment by segment.
    friend int compare(const ResourcePath &a, const ResourcePath &b);
    // Segments hold no "/": the same text means the same segments.
    bool operator==(const ResourcePath &o) const { return joined_ == o.joined_; }
    bool operator<(const ResourcePath &o) const { return compare(*this, o) < 0; }

private:
    static Result<ResourcePath> fromJoined(const QStringList &segments, const QString &joined);

    QStringList segments_;
    QString joined_; // the segments joined by "/", kept as the path is used as a key again and again
};

// A dotted field path: "a.b.c" names field c of map b of map a. The special
// path documentId() stands for the document's name in queries.
class FieldPath
{
public:
    FieldPath() = default;
    static Result<FieldPath> parse(const QString &dotted); // no empty segment
    static FieldPath documentId();
    static FieldPath fromSegments(QStringList segments);

    const QStringList &segments() const { return segments_; }
    bool isDocumentId() const;
    bool isEmpty() const { return segments_.isEmpty(); }
    QString toString() const { return segments_.join(QLatin1Char('.')); }
    bool isPrefixOf(const FieldPath &other) const;
    bool operator==(const FieldPath &o) const { return segments_ == o.segments_; }
    bool operator<(const FieldPath &o) const { return segments_ < o.segments_; }

private:
    QStringList segments_;
};

// A 20-character random identifier of letters and digits, as automatic ids.
QString newAutoId();

} // namespace kovra::backend
