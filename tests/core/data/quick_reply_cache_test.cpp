// The process-wide cache of quick replies and approved templates against a
// real embedded backend: replies followed live in shortcut order, templates
// from the "listTemplates" function with their shortcuts, reloaded at most
// every 15 minutes after a success and at every warm after a failure, and a
// workspace switch that drops everything of the previous one.
#include "core/data/data_fixture.h"
#include "data/quick_reply_cache.h"
#include "data/quick_reply_repository.h"
#include "data/template_repository.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace kovra;
using namespace kovra::test;

namespace {

using backend::Value;

class QuickReplyCacheTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        QuickReplyCache::instance().reinitialiser();
        QuickReplyCache::instance().setHorloge([this] { return clock; });
        QObject::connect(&QuickReplyCache::instance(), &QuickReplyCache::changed, &receiver_, [this] { ++changes; });
        backend_->functions().registerFunction(
            TemplateRepository::kListTemplates,
            [this](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                ++requests;
                if (failing)
                    throw std::runtime_error("indisponible");
                co_return QJsonValue(QJsonObject{{QStringLiteral("templates"), templates}});
            });
    }
    void TearDown() override
    {
        QuickReplyCache::instance().reinitialiser();
        EmbeddedDataTest::TearDown();
    }

    static QJsonObject modele(const QString &name, const QString &status, const QString &body)
    {
        return QJsonObject{{QStringLiteral("name"), name},
                           {QStringLiteral("language"), QStringLiteral("fr")},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("components"),
                            QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("BODY")},
                                                   {QStringLiteral("text"), body}}}}};
    }

    QStringList shortcuts() const
    {
        QStringList out;
        for (const QuickReply &q : QuickReplyCache::instance().quickReplies())
            out.append(q.shortcut);
        return out;
    }
    QStringList templateNames() const
    {
        QStringList out;
        for (const SlashTemplate &t : QuickReplyCache::instance().templates())
            out.append(t.name);
        return out;
    }
    void waitIdle()
    {
        ASSERT_TRUE(waitUntil([] { return !QuickReplyCache::instance().loadingTemplates(); }));
    }

    QObject receiver_;
    QJsonArray templates;
    bool failing = false;
    int requests = 0;
    int changes = 0;
    qint64 clock = 1'800'000'000'000;
};

TEST_F(QuickReplyCacheTest, RepliesFollowTheCollectionInShortcutOrder)
{
    serverSet(QStringLiteral("tenants/t1/quickReplies/b"),
              {{"shortcut", Value("prix")}, {"text", Value("Nos prix")}, {"expand", Value(true)}});
    serverSet(QStringLiteral("tenants/t1/quickReplies/a"), {{"shortcut", Value("adresse")}, {"text", Value("Gombe")}});
    QuickReplyCache &cache = QuickReplyCache::instance();
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return shortcuts() == QStringList{"adresse", "prix"}; }));
    EXPECT_TRUE(cache.quickReplies().at(1).expand);
    EXPECT_EQ(cache.quickReplies().at(0).content.text, QStringLiteral("Gombe"));

    const int before = changes;
    serverSet(QStringLiteral("tenants/t1/quickReplies/c"), {{"shortcut", Value("horaires")}, {"text", Value("8h")}});
    ASSERT_TRUE(waitUntil([&] { return shortcuts() == QStringList{"adresse", "horaires", "prix"}; }));
    EXPECT_GT(changes, before);
}

TEST_F(QuickReplyCacheTest, ApprovedTemplatesWithTheirShortcutsOncePerQuarterHour)
{
    templates = {modele(QStringLiteral("offre_mai"), QStringLiteral("approved"), QStringLiteral("{{1}} {{1}} {{2}}")),
                 modele(QStringLiteral("attente"), QStringLiteral("PENDING"), QStringLiteral("x")),
                 modele(QStringLiteral("refus"), QStringLiteral("REJECTED"), QStringLiteral("x")),
                 modele(QStringLiteral("bienvenue"), QStringLiteral("APPROVED"), QStringLiteral("Bonjour"))};
    serverSet(QStringLiteral("tenants/t1/templateMeta/offre_mai"), {{"shortcut", Value(" Mai ")}});
    QuickReplyCache &cache = QuickReplyCache::instance();
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return templateNames() == QStringList{"offre_mai", "bienvenue"}; }));
    EXPECT_EQ(cache.templates().at(0).variableCount, 2);
    EXPECT_EQ(cache.templates().at(0).shortcut, QStringLiteral("mai"));
    EXPECT_FALSE(cache.templates().at(1).shortcut);
    waitIdle();
    EXPECT_EQ(requests, 1);

    clock += 14 * 60 * 1000;
    cache.warm(QStringLiteral("t1"));
    waitIdle();
    pumpEvents(50);
    EXPECT_EQ(requests, 1);

    clock += 60 * 1000;
    templates = {modele(QStringLiteral("bienvenue"), QStringLiteral("APPROVED"), QStringLiteral("Bonjour"))};
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return requests == 2 && templateNames() == QStringList{"bienvenue"}; }));
}

TEST_F(QuickReplyCacheTest, AFailedLoadKeepsTheTemplatesAndIsRetriedAtTheNextWarm)
{
    templates = {modele(QStringLiteral("bienvenue"), QStringLiteral("APPROVED"), QStringLiteral("Bonjour"))};
    QuickReplyCache &cache = QuickReplyCache::instance();
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return templateNames() == QStringList{"bienvenue"}; }));
    waitIdle();

    clock += 16 * 60 * 1000;
    failing = true;
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return requests == 2; }));
    waitIdle();
    EXPECT_EQ(templateNames(), QStringList{"bienvenue"});

    // Failed: asked again at once, without waiting a quarter of an hour.
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return requests == 3; }));
    waitIdle();
}

TEST_F(QuickReplyCacheTest, SwitchingWorkspacesEmptiesBothListsAtOnce)
{
    templates = {modele(QStringLiteral("bienvenue"), QStringLiteral("APPROVED"), QStringLiteral("Bonjour"))};
    serverSet(QStringLiteral("tenants/t1/quickReplies/a"), {{"shortcut", Value("adresse")}, {"text", Value("Gombe")}});
    QuickReplyCache &cache = QuickReplyCache::instance();
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return !shortcuts().isEmpty() && !templateNames().isEmpty(); }));
    waitIdle();

    cache.warm(QStringLiteral("t2"));
    EXPECT_EQ(cache.tenantId(), QStringLiteral("t2"));
    EXPECT_TRUE(cache.quickReplies().isEmpty());
    EXPECT_TRUE(cache.templates().isEmpty());
    // The new workspace's templates are asked for at once.
    ASSERT_TRUE(waitUntil([&] { return requests == 2; }));
    waitIdle();
    // t1's replies never come back into t2's cache.
    serverSet(QStringLiteral("tenants/t1/quickReplies/b"), {{"shortcut", Value("prix")}, {"text", Value("x")}});
    pumpEvents(100);
    EXPECT_TRUE(cache.quickReplies().isEmpty());
}

TEST_F(QuickReplyCacheTest, AnEmptyWorkspaceIsIgnored)
{
    QuickReplyCache::instance().warm(QString());
    EXPECT_EQ(QuickReplyCache::instance().tenantId(), QString());
    pumpEvents(50);
    EXPECT_EQ(requests, 0);
}

} // namespace
