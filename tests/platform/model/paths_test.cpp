#include "platform/backend/model/paths.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace kovra::backend;

namespace {

struct PathCase
{
    QString path;
    bool valid;
    bool document;
};

TEST(BackendPaths, ResourcePathValidationTable)
{
    const QString longPath = QStringLiteral("c/") + QString(1499, QLatin1Char('x'));
    const QString atLimit = QStringLiteral("c/") + QString(1498, QLatin1Char('x'));
    // The limit counts UTF-8 bytes: two for "é", three for "€", four for an emoji.
    const auto repeated = [](const QString &s, int n) -> QString { return QStringLiteral("c/") + s.repeated(n); };
    const QString accents = repeated(QStringLiteral("é"), 749), accentsOver = repeated(QStringLiteral("é"), 750);
    const QString euros = repeated(QStringLiteral("€"), 499), eurosOver = repeated(QStringLiteral("€"), 500);
    const QString emojis = repeated(QStringLiteral("😀"), 374), emojisOver = repeated(QStringLiteral("😀"), 375);
    const PathCase cases[] = {
        {"tenants", true, false},
        {"tenants/t1", true, true},
        {"tenants/t1/items", true, false},
        {"tenants/t1/items/x-1_é", true, true},
        {"a/.b", true, true},
        {"a/__b", true, true},
        {"a/b__", true, true},
        {"a/__", true, true},
        {"", false, false},
        {"/x", false, false},
        {"x/", false, false},
        {"a//b", false, false},
        {"a/./b", false, false},
        {"a/..", false, false},
        {"..", false, false},
        {"a/__x__", false, false},
        {"__name__", false, false},
        {longPath, false, false},
        {atLimit, true, true},
        {accents, true, true},
        {accentsOver, false, false},
        {euros, true, true},
        {eurosOver, false, false},
        {emojis, true, true},
        {emojisOver, false, false},
    };
    for (const PathCase &c : cases) {
        Result<ResourcePath> p = ResourcePath::parse(c.path);
        ASSERT_EQ(p.ok(), c.valid) << c.path.left(40).toStdString();
        if (c.valid) {
            EXPECT_EQ(p->toString(), c.path);
            EXPECT_EQ(p->isDocument(), c.document);
            EXPECT_EQ(p->isCollection(), !c.document);
        } else {
            EXPECT_EQ(p.error().code, QStringLiteral("invalid-argument"));
            EXPECT_TRUE(p.error().message.contains(c.path.left(30))) << p.error().message.toStdString();
            EXPECT_TRUE(p.error().message.contains(QStringLiteral("Chemin")));
        }
    }
}

TEST(BackendPaths, SegmentsParentChildAndPrefixes)
{
    const ResourcePath doc = ResourcePath::parse("tenants/t1/items/x").value();
    EXPECT_EQ(doc.segments(), (QStringList{"tenants", "t1", "items", "x"}));
    EXPECT_EQ(doc.lastSegment(), QStringLiteral("x"));
    EXPECT_EQ(doc.parent().toString(), QStringLiteral("tenants/t1/items"));
    EXPECT_EQ(doc.parent().parent().toString(), QStringLiteral("tenants/t1"));
    EXPECT_TRUE(doc.isImmediateChildOf(doc.parent()));
    EXPECT_FALSE(doc.isImmediateChildOf(doc.parent().parent().parent()));
    EXPECT_TRUE(doc.parent().isPrefixOf(doc));
    EXPECT_FALSE(doc.isPrefixOf(doc.parent()));
    EXPECT_FALSE(ResourcePath::parse("tenants/t").value().isPrefixOf(doc));

    Result<ResourcePath> sub = doc.child("notes");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->toString(), QStringLiteral("tenants/t1/items/x/notes"));
    EXPECT_FALSE(doc.child("a/b"));
    EXPECT_FALSE(doc.child(""));
    EXPECT_FALSE(doc.child("__x__"));
    EXPECT_FALSE(ResourcePath::fromSegments({"a", "b/c"}));
    EXPECT_TRUE(ResourcePath::fromSegments({"a", "b"}));
    EXPECT_TRUE(ResourcePath().isEmpty());
    EXPECT_FALSE(ResourcePath().isDocument());

    // However a path was built (parsed, from segments, as a parent, as a
    // child), the same segments give the same text and compare equal.
    const ResourcePath built = ResourcePath::fromSegments({"tenants", "t1"}).value().child("items").value().child("x").value();
    EXPECT_EQ(built, doc);
    EXPECT_EQ(built.toString(), doc.toString());
    EXPECT_EQ(sub->parent(), doc);
    EXPECT_EQ(doc.parentString(), doc.parent().toString());
    EXPECT_EQ(doc.parent().parent().parent().parent(), ResourcePath());
    EXPECT_EQ(ResourcePath::parse("tenants").value().parentString(), QString());
    EXPECT_FALSE(doc == ResourcePath::parse("tenants/t1/items/y").value());
}

TEST(BackendPaths, OrderIsSegmentBySegment)
{
    auto p = [](const char *s) { return ResourcePath::parse(QString::fromUtf8(s)).value(); };
    // A plain string order would put "a-/a" first ('-' < '/').
    EXPECT_LT(compare(p("a/z"), p("a-/a")), 0);
    EXPECT_LT(compare(p("c/a"), p("c/a/s/b")), 0);
    EXPECT_EQ(compare(p("c/a"), p("c/a")), 0);
    EXPECT_TRUE(p("c/a") < p("c/b"));
    // Code-point order, not UTF-16 order.
    const char32_t emoji = 0x1F600;
    const ResourcePath high = ResourcePath::fromSegments({"c", QString::fromUcs4(&emoji, 1)}).value();
    EXPECT_LT(compare(p("c/\xee\x80\x80"), high), 0);
}

TEST(BackendPaths, FieldPaths)
{
    struct Case
    {
        QString text;
        bool valid;
        QStringList segments;
    };
    const Case cases[] = {
        {"a", true, {"a"}},
        {"stats.total", true, {"stats", "total"}},
        {"a.b.c", true, {"a", "b", "c"}},
        {"", false, {}},
        {".a", false, {}},
        {"a.", false, {}},
        {"a..b", false, {}},
        {QString(1501, QLatin1Char('f')), false, {}},
    };
    for (const Case &c : cases) {
        Result<FieldPath> f = FieldPath::parse(c.text);
        ASSERT_EQ(f.ok(), c.valid) << c.text.left(20).toStdString();
        if (c.valid) {
            EXPECT_EQ(f->segments(), c.segments);
            EXPECT_EQ(f->toString(), c.text);
        } else {
            EXPECT_EQ(f.error().code, QStringLiteral("invalid-argument"));
        }
    }
    EXPECT_TRUE(FieldPath::documentId().isDocumentId());
    EXPECT_EQ(FieldPath::documentId().toString(), QStringLiteral("__name__"));
    EXPECT_TRUE(FieldPath::parse("__name__").value().isDocumentId());
    EXPECT_FALSE(FieldPath::parse("a.__name__").value().isDocumentId());
    EXPECT_TRUE(FieldPath::parse("a").value().isPrefixOf(FieldPath::parse("a.b").value()));
    EXPECT_FALSE(FieldPath::parse("a.b").value().isPrefixOf(FieldPath::parse("a").value()));
    EXPECT_FALSE(FieldPath::parse("ab").value().isPrefixOf(FieldPath::parse("a.b").value()));
}

TEST(BackendPaths, AutoIdsAreTwentyLettersOrDigitsAndDistinct)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{20}$"));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = newAutoId();
        EXPECT_TRUE(re.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

} // namespace
