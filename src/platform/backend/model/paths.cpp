#include "platform/backend/model/paths.h"

#include "platform/backend/model/value_codec.h"

#include <QRandomGenerator>

namespace kovra::backend {

namespace {

constexpr qsizetype kMaxPathBytes = 1500;

// Long paths are cut in messages so that a log line stays readable.
QString shown(const QString &path)
{
    return path.size() > 120 ? path.left(120) + QStringLiteral("…") : path;
}

BackendError invalidPath(const QString &path, const QString &why)
{
    return firestoreError(code::InvalidArgument,
                          QStringLiteral("Chemin « %1 » invalide : %2.").arg(shown(path), why));
}

bool isReserved(const QString &segment)
{
    return segment.size() >= 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__"));
}

std::optional<BackendError> checkSegment(const QString &path, const QString &segment)
{
    if (segment.isEmpty())
        return invalidPath(path, QStringLiteral("segment vide"));
    if (segment.contains(QLatin1Char('/')))
        return invalidPath(path, QStringLiteral("le segment « %1 » contient « / »").arg(shown(segment)));
    if (segment == QLatin1String(".") || segment == QLatin1String(".."))
        return invalidPath(path, QStringLiteral("segment « %1 » interdit").arg(segment));
    if (isReserved(segment))
        return invalidPath(path, QStringLiteral("segment « %1 » réservé").arg(shown(segment)));
    return std::nullopt;
}

// The length of `text` in UTF-8, without converting it (a lone surrogate
// counts as the replacement character it becomes).
qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isHighSurrogate(u) || QChar::isLowSurrogate(u) ? 2 : 3;
    }
    return bytes;
}

} // namespace

Result<ResourcePath> ResourcePath::parse(const QString &path)
{
    if (path.isEmpty())
        return firestoreError(code::InvalidArgument,
                              QStringLiteral("Chemin vide : un chemin de document ou de collection est attendu."));
    return fromJoined(path.split(QLatin1Char('/')), path);
}

Result<ResourcePath> ResourcePath::fromSegments(const QStringList &segments)
{
    return fromJoined(segments, segments.join(QLatin1Char('/')));
}

Result<ResourcePath> ResourcePath::fromJoined(const QStringList &segments, const QString &joined)
{
    for (const QString &s : segments) {
        if (auto err = checkSegment(joined, s))
            return *err;
    }
    if (utf8Size(joined) > kMaxPathBytes)
        return invalidPath(joined, QStringLiteral("plus de %1 octets").arg(kMaxPathBytes));
    ResourcePath p;
    p.segments_ = segments;
    p.joined_ = joined;
    return p;
}

ResourcePath ResourcePath::parent() const
{
    ResourcePath p;
    p.segments_ = segments_;
    if (!p.segments_.isEmpty())
        p.segments_.removeLast();
    p.joined_ = parentString();
    return p;
}

QString ResourcePath::parentString() const
{
    if (segments_.size() <= 1)
        return QString();
    return joined_.left(joined_.size() - segments_.last().size() - 1);
}

Result<ResourcePath> ResourcePath::child(const QString &segment) const
{
    const QString joined = segments_.isEmpty() ? segment : toString() + QLatin1Char('/') + segment;
    if (auto err = checkSegment(joined, segment))
        return *err;
    if (utf8Size(joined) > kMaxPathBytes)
        return invalidPath(joined, QStringLiteral("plus de %1 octets").arg(kMaxPathBytes));
    ResourcePath p;
    p.segments_ = segments_;
    p.segments_.append(segment);
    p.joined_ = joined;
    return p;
}

bool ResourcePath::isPrefixOf(const ResourcePath &other) const
{
    if (segments_.size() > other.segments_.size())
        return false;
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        if (segments_[i] != other.segments_[i])
            return false;
    }
    return true;
}

bool ResourcePath::isImmediateChildOf(const ResourcePath &collection) const
{
    return segments_.size() == collection.segments_.size() + 1 && collection.isPrefixOf(*this);
}

int compare(const ResourcePath &a, const ResourcePath &b)
{
    const qsizetype n = std::min(a.segments_.size(), b.segments_.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (int c = codec::compareCodePoints(a.segments_[i], b.segments_[i]))
            return c;
    }
    return a.segments_.size() < b.segments_.size() ? -1 : (a.segments_.size() > b.segments_.size() ? 1 : 0);
}

Result<FieldPath> FieldPath::parse(const QString &dotted)
{
    if (dotted.isEmpty())
        return firestoreError(code::InvalidArgument, QStringLiteral("Chemin de champ vide."));
    const QStringList segments = dotted.split(QLatin1Char('.'));
    for (const QString &s : segments) {
        if (s.isEmpty())
            return firestoreError(code::InvalidArgument,
                                  QStringLiteral("Chemin de champ « %1 » invalide : segment vide.").arg(shown(dotted)));
    }
    if (dotted.toUtf8().size() > kMaxPathBytes)
        return firestoreError(code::InvalidArgument,
                              QStringLiteral("Chemin de champ « %1 » invalide : plus de %2 octets.")
                                  .arg(shown(dotted))
                                  .arg(kMaxPathBytes));
    return fromSegments(segments);
}

FieldPath FieldPath::documentId()
{
    return fromSegments({QStringLiteral("__name__")});
}

FieldPath FieldPath::fromSegments(QStringList segments)
{
    FieldPath p;
    p.segments_ = std::move(segments);
    return p;
}

bool FieldPath::isDocumentId() const
{
    return segments_.size() == 1 && segments_.front() == QLatin1String("__name__");
}

bool FieldPath::isPrefixOf(const FieldPath &other) const
{
    if (segments_.size() > other.segments_.size())
        return false;
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        if (segments_[i] != other.segments_[i])
            return false;
    }
    return true;
}

QString newAutoId()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id(20, Qt::Uninitialized);
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < 20; ++i)
        id[i] = QLatin1Char(kAlphabet[rng->bounded(62)]);
    return id;
}

} // namespace kovra::backend
