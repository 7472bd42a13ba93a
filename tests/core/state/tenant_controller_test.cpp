#include "state/tenant_controller.h"

#include "data/resilient_reads.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "services/network_service.h"
#include "support/test_support.h"
#include "utils/log.h"
#include "core/models/house_scope.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace kovra;
using namespace kovra::backend;
using kovra::test::await;
using kovra::test::waitUntil;

namespace {

// Counts the notifications of a controller while alive.
struct ChangeCounter
{
    explicit ChangeCounter(TenantController &c)
        : connection(QObject::connect(&c, &TenantController::changed, [this] { ++n; }))
    {
    }
    ~ChangeCounter() { QObject::disconnect(connection); }
    int count() const { return n; }
    int n = 0;
    QMetaObject::Connection connection;
};

const QString kT1 = QStringLiteral("t1");
const QString kT2 = QStringLiteral("t2");

// A signed-in member of t1 and t2 on an embedded backend installed as the
// application's backend. Reads may be refused path by path.
class TenantControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        NetworkService::instance().setEnLigne(true);
        resilientTimings() = ResilientTimings{};
        // Resubscriptions after a failure come quickly in tests.
        resilientTimings().resubscriptionWait = [](qint64) { return 20; };
        EmbeddedBackend::Options options;
        options.folder = dir_.filePath(QStringLiteral("backend"));
        backend_ = await(EmbeddedBackend::open(options));
        auto refused = refused_;
        backend_->documentServer().setRuleHook([refused](const RuleRequest &r) -> std::optional<bool> {
            if (!r.auth)
                return false;
            if (r.isRead() && r.path.toString().endsWith(*refused->load()))
                return false;
            if (r.isRead())
                return true;
            return std::nullopt;
        });
        auto uid = backend_->authServer().createUser(QStringLiteral("agent@kovra.test"), QStringLiteral("motdepasse1"));
        ASSERT_TRUE(uid.ok());
        ASSERT_TRUE(backend_->authServer().setCustomClaims(*uid, {{QStringLiteral("tenantId"), kT1}}).ok());
        await(backend_->auth().signInWithEmailAndPassword(QStringLiteral("agent@kovra.test"),
                                                          QStringLiteral("motdepasse1")));
        BackendServices::install(backend_->services());
        logSink_ = log::addSink([this](const QString &line) { logLines_ << line; });
    }

    void TearDown() override
    {
        log::removeSink(logSink_);
        controller_.reset();
        BackendServices::clear();
        backend_.reset();
        resilientTimings() = ResilientTimings{};
    }

    void refuseReadsOf(const QString &pathSuffix) { refused_->store(std::make_shared<const QString>(pathSuffix)); }
    void allowAllReads() { refuseReadsOf(QStringLiteral("\x01")); }

    void serverSet(const QString &path, const QVariantMap &fields)
    {
        QList<WriteOp> ops;
        ops.append(WriteOp::set(ResourcePath::parse(path).take(), mapFromVariant(fields)));
        await(backend_->documentServer().adminCommit(ops));
    }
    void serverDelete(const QString &path)
    {
        QList<WriteOp> ops;
        ops.append(WriteOp::remove(ResourcePath::parse(path).take()));
        await(backend_->documentServer().adminCommit(ops));
    }

    void seedT1()
    {
        serverSet(QStringLiteral("tenants/t1"),
                  {{QStringLiteral("displayName"), QStringLiteral("Boutique Lumière")},
                   {QStringLiteral("brandColor"), QStringLiteral("#1A73E8")},
                   {QStringLiteral("sectorId"), QStringLiteral("commerce")},
                   {QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("verifiedName"), QStringLiteral("Lumière SARL")},
                                                            {QStringLiteral("displayPhoneNumber"), QStringLiteral("+243810000000")}}},
                   {QStringLiteral("modules"), QVariantMap{{QStringLiteral("whatsapp"), true}}}});
        serverSet(QStringLiteral("voravodaSectors/commerce"),
                  {{QStringLiteral("name"), QStringLiteral("Commerce")},
                   {QStringLiteral("modules"), QVariantList{QStringLiteral("caisse"), QStringLiteral("stock")}}});
        serverSet(QStringLiteral("voravodaSectors/immobilier"),
                  {{QStringLiteral("name"), QStringLiteral("Immobilier")},
                   {QStringLiteral("modules"), QVariantList{QStringLiteral("immo")}}});
        serverSet(QStringLiteral("tenants/t1/automations/primesPersonnel"), {{QStringLiteral("coupees"), true}});
        serverSet(QStringLiteral("tenants/t1/automations/modeleE"),
                  {{QStringLiteral("actif"), true},
                   {QStringLiteral("contratRequis"), false},
                   {QStringLiteral("contrat"), QVariantMap{{QStringLiteral("version"), QStringLiteral("v3")},
                                                           {QStringLiteral("obligatoire"), true}}}});
    }

    TenantController &controller()
    {
        if (!controller_) {
            controller_ = std::make_unique<TenantController>();
            controller_->setMilestoneHook([this](const QString &name, const QString &detail) {
                milestones_ << name + QStringLiteral(" : ") + detail;
            });
        }
        return *controller_;
    }

    // Loads t1 and waits for every watch to have answered.
    void loadT1()
    {
        seedT1();
        controller().load(kT1);
        ASSERT_TRUE(waitUntil([&] {
            return controller().tenant() && controller().secteur() && controller().modeleE()
                   && controller().primes().coupees();
        }));
    }

    QTemporaryDir dir_;
    std::unique_ptr<EmbeddedBackend> backend_;
    std::shared_ptr<std::atomic<std::shared_ptr<const QString>>> refused_ =
        std::make_shared<std::atomic<std::shared_ptr<const QString>>>(std::make_shared<const QString>(QStringLiteral("\x01")));
    test::HouseScope house_{QStringLiteral("maison")};
    std::unique_ptr<TenantController> controller_;
    QStringList milestones_;
    QStringList logLines_;
    int logSink_ = 0;
};

TEST_F(TenantControllerTest, StartsEmptyWithTheBrandFallbacks)
{
    TenantController &c = controller();
    EXPECT_FALSE(c.tenant());
    EXPECT_FALSE(c.secteur());
    EXPECT_EQ(c.primes(), PrimesPersonnel());
    EXPECT_FALSE(c.modeleE());
    EXPECT_TRUE(c.contratRequis());
    EXPECT_EQ(c.versionContrat(), QStringLiteral("defaut-2026-11-11"));
    EXPECT_TRUE(c.contratObligatoire());
    EXPECT_EQ(c.brandColor().rgba(), 0xFFE4322B);
    EXPECT_EQ(c.headerName(), QStringLiteral("Kovra Voravoda"));
    EXPECT_EQ(c.displayName(), QStringLiteral("Kovra Voravoda"));
    EXPECT_FALSE(c.peutEnvoyerWhatsapp());
    EXPECT_FALSE(c.hasEmail());
    EXPECT_FALSE(c.hasNoChannel());
    EXPECT_FALSE(c.aModule(QStringLiteral("caisse")));
    EXPECT_TRUE(c.primesVisiblesPour(QStringLiteral("agent")));
}

TEST_F(TenantControllerTest, LoadReadsWorkspaceSectorBonusesAndPayModel)
{
    loadT1();
    TenantController &c = controller();
    EXPECT_EQ(c.tenant()->id(), kT1);
    EXPECT_EQ(c.displayName(), QStringLiteral("Boutique Lumière"));
    EXPECT_EQ(c.headerName(), QStringLiteral("Boutique Lumière"));
    EXPECT_EQ(c.brandColor().rgba(), 0xFF1A73E8);
    EXPECT_EQ(c.sectorIdSuivi(), QStringLiteral("commerce"));
    EXPECT_EQ(c.secteur()->name(), QStringLiteral("Commerce"));
    EXPECT_TRUE(c.aModule(QStringLiteral("caisse")));
    EXPECT_FALSE(c.aModule(QStringLiteral("immo")));
    EXPECT_TRUE(c.peutEnvoyerWhatsapp());
    EXPECT_FALSE(c.hasEmail());
    EXPECT_FALSE(c.hasNoChannel());
    EXPECT_FALSE(c.primesVisiblesPour(QStringLiteral("agent")));
    EXPECT_TRUE(c.primesVisiblesPour(QStringLiteral("commercial")));
    EXPECT_TRUE(c.modeleE());
    EXPECT_FALSE(c.contratRequis());
    EXPECT_EQ(c.versionContrat(), QStringLiteral("v3"));
    EXPECT_TRUE(c.contratObligatoire());
    ASSERT_FALSE(milestones_.isEmpty());
    EXPECT_EQ(milestones_.first(), QStringLiteral("Nom de l'entreprise : serveur"));
}

TEST_F(TenantControllerTest, MissingPayModelAndBonusDocumentsGiveTheDefaults)
{
    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("name"), QStringLiteral("Boutique")}});
    TenantController &c = controller();
    c.load(kT1);
    ASSERT_TRUE(waitUntil([&] { return c.tenant().has_value(); }));
    test::pumpEvents(50);
    EXPECT_EQ(c.displayName(), QStringLiteral("Boutique"));
    EXPECT_FALSE(c.secteur());
    EXPECT_EQ(c.primes(), PrimesPersonnel());
    EXPECT_FALSE(c.modeleE());
    EXPECT_TRUE(c.contratRequis());
    EXPECT_EQ(c.versionContrat(), QStringLiteral("defaut-2026-11-11"));
    EXPECT_TRUE(c.contratObligatoire());

    // A "contrat" map without "obligatoire" makes it optional; an empty version keeps the default.
    serverSet(QStringLiteral("tenants/t1/automations/modeleE"),
              {{QStringLiteral("contrat"), QVariantMap{{QStringLiteral("version"), QString()}}}});
    ASSERT_TRUE(waitUntil([&] { return !c.contratObligatoire(); }));
    EXPECT_EQ(c.versionContrat(), QStringLiteral("defaut-2026-11-11"));
    EXPECT_TRUE(c.contratRequis());
    // A "contrat" that is not a map does not count.
    serverSet(QStringLiteral("tenants/t1/automations/modeleE"),
              {{QStringLiteral("actif"), QStringLiteral("true")}, {QStringLiteral("contrat"), QStringLiteral("v9")}});
    ASSERT_TRUE(waitUntil([&] { return c.contratObligatoire(); }));
    EXPECT_FALSE(c.modeleE());
    // A numeric version is read as text.
    serverSet(QStringLiteral("tenants/t1/automations/modeleE"),
              {{QStringLiteral("contrat"), QVariantMap{{QStringLiteral("version"), qlonglong(4)}}}});
    ASSERT_TRUE(waitUntil([&] { return c.versionContrat() == QStringLiteral("4"); }));
}

TEST_F(TenantControllerTest, FollowsTheWorkspaceAndItsSectorLive)
{
    loadT1();
    TenantController &c = controller();
    ChangeCounter spy(c);

    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("displayName"), QStringLiteral("Lumière & Fils")},
                                             {QStringLiteral("sectorId"), QStringLiteral("immobilier")},
                                             {QStringLiteral("modules"), QVariantMap{{QStringLiteral("email"), true}}}});
    ASSERT_TRUE(waitUntil([&] { return c.secteur() && c.secteur()->id() == QStringLiteral("immobilier"); }));
    EXPECT_EQ(c.displayName(), QStringLiteral("Lumière & Fils"));
    EXPECT_TRUE(c.aModule(QStringLiteral("immo")));
    EXPECT_FALSE(c.aModule(QStringLiteral("caisse")));
    EXPECT_TRUE(c.hasEmail());
    EXPECT_FALSE(c.peutEnvoyerWhatsapp());
    EXPECT_GE(spy.count(), 2);

    // The followed sector's own changes reach the controller too.
    serverSet(QStringLiteral("voravodaSectors/immobilier"),
              {{QStringLiteral("modules"), QVariantList{QStringLiteral("immo"), QStringLiteral("caisse")}}});
    ASSERT_TRUE(waitUntil([&] { return c.aModule(QStringLiteral("caisse")); }));

    // A sector document that disappears leaves no sector; no sector identifier neither.
    serverDelete(QStringLiteral("voravodaSectors/immobilier"));
    ASSERT_TRUE(waitUntil([&] { return !c.secteur(); }));
    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("sectorId"), QStringLiteral("commerce")}});
    ASSERT_TRUE(waitUntil([&] { return c.secteur().has_value(); }));
    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("displayName"), QStringLiteral("Sans secteur")}});
    ASSERT_TRUE(waitUntil([&] { return c.displayName() == QStringLiteral("Sans secteur"); }));
    EXPECT_FALSE(c.secteur());
    EXPECT_TRUE(c.sectorIdSuivi().isEmpty());

    // Bonus settings follow as well.
    serverSet(QStringLiteral("tenants/t1/automations/primesPersonnel"), {{QStringLiteral("coupees"), false}});
    ASSERT_TRUE(waitUntil([&] { return !c.primes().coupees(); }));
}

TEST_F(TenantControllerTest, NumericSectorIdentifierIsFollowedAsText)
{
    serverSet(QStringLiteral("voravodaSectors/12"), {{QStringLiteral("modules"), QVariantList{QStringLiteral("btp")}}});
    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("sectorId"), qlonglong(12)}});
    TenantController &c = controller();
    c.load(kT1);
    ASSERT_TRUE(waitUntil([&] { return c.secteur().has_value(); }));
    EXPECT_EQ(c.secteur()->id(), QStringLiteral("12"));
    EXPECT_TRUE(c.aModule(QStringLiteral("btp")));
}

TEST_F(TenantControllerTest, DeletedOrUnreadableWorkspaceKeepsThePreviousOne)
{
    loadT1();
    TenantController &c = controller();
    ChangeCounter spy(c);

    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("displayName"), qlonglong(42)}});
    ASSERT_TRUE(waitUntil([&] {
        for (const QString &l : logLines_)
            if (l.startsWith(QStringLiteral("[FLUX] Espace de travail t1 illisible")))
                return true;
        return false;
    }));
    EXPECT_EQ(c.displayName(), QStringLiteral("Boutique Lumière"));

    serverDelete(QStringLiteral("tenants/t1"));
    // A later change of another watched document proves the deletion went by.
    serverSet(QStringLiteral("tenants/t1/automations/primesPersonnel"), {{QStringLiteral("coupees"), false}});
    ASSERT_TRUE(waitUntil([&] { return !c.primes().coupees(); }));
    test::pumpEvents(50);
    ASSERT_TRUE(c.tenant());
    EXPECT_EQ(c.displayName(), QStringLiteral("Boutique Lumière"));
    EXPECT_EQ(c.secteur()->id(), QStringLiteral("commerce"));
    EXPECT_EQ(spy.count(), 1); // only the bonus settings notified

    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("displayName"), QStringLiteral("Renaissance")}});
    ASSERT_TRUE(waitUntil([&] { return c.displayName() == QStringLiteral("Renaissance"); }));
}

TEST_F(TenantControllerTest, ClearOnSignOutForgetsTheWorkspaceAndStopsFollowingIt)
{
    loadT1();
    TenantController &c = controller();
    c.setBrand({QStringLiteral("Marque Test"), std::nullopt});
    ChangeCounter spy(c);

    await(backend_->auth().signOut());
    c.clear();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(c.tenant());
    EXPECT_FALSE(c.secteur());
    EXPECT_TRUE(c.sectorIdSuivi().isEmpty());
    EXPECT_EQ(c.primes(), PrimesPersonnel());
    EXPECT_FALSE(c.modeleE());
    // Left as they were until the next load.
    EXPECT_FALSE(c.contratRequis());
    EXPECT_EQ(c.versionContrat(), QStringLiteral("v3"));
    EXPECT_EQ(c.brandColor().rgba(), 0xFFE4322B);
    EXPECT_EQ(c.displayName(), QStringLiteral("Marque Test"));
    EXPECT_EQ(c.headerName(), QStringLiteral("Marque Test"));
    EXPECT_FALSE(c.hasNoChannel());

    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("displayName"), QStringLiteral("Après")},
                                             {QStringLiteral("sectorId"), QStringLiteral("commerce")}});
    test::pumpEvents(200);
    EXPECT_FALSE(c.tenant());
    EXPECT_EQ(spy.count(), 1);

    // Signed in again, a load re-follows the same sector.
    await(backend_->auth().signInWithEmailAndPassword(QStringLiteral("agent@kovra.test"), QStringLiteral("motdepasse1")));
    c.load(kT1);
    // The cached version may come first; the server's follows.
    ASSERT_TRUE(waitUntil([&] { return c.secteur() && c.displayName() == QStringLiteral("Après"); }));
    EXPECT_EQ(c.secteur()->id(), QStringLiteral("commerce"));
}

TEST_F(TenantControllerTest, LoadingAnotherWorkspaceDropsTheFirst)
{
    loadT1();
    TenantController &c = controller();
    serverSet(QStringLiteral("tenants/t2"), {{QStringLiteral("displayName"), QStringLiteral("Deuxième")},
                                             {QStringLiteral("sectorId"), QStringLiteral("commerce")}});
    c.load(kT2);
    ASSERT_TRUE(waitUntil([&] { return c.tenant()->id() == kT2; }));
    ASSERT_TRUE(waitUntil([&] { return !c.modeleE() && !c.primes().coupees(); }));
    EXPECT_EQ(c.displayName(), QStringLiteral("Deuxième"));
    EXPECT_EQ(c.secteur()->id(), QStringLiteral("commerce"));

    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("displayName"), QStringLiteral("Ancien")}});
    serverSet(QStringLiteral("tenants/t2"), {{QStringLiteral("displayName"), QStringLiteral("Deuxième bis")}});
    ASSERT_TRUE(waitUntil([&] { return c.displayName() == QStringLiteral("Deuxième bis"); }));
    test::pumpEvents(50);
    EXPECT_EQ(c.tenant()->id(), kT2);

    // Loading the same workspace again restarts its watches and keeps its state.
    c.load(kT2);
    serverSet(QStringLiteral("tenants/t2"), {{QStringLiteral("displayName"), QStringLiteral("Deuxième ter")}});
    ASSERT_TRUE(waitUntil([&] { return c.displayName() == QStringLiteral("Deuxième ter"); }));
    EXPECT_FALSE(c.secteur());
}

TEST_F(TenantControllerTest, ChannelsAndHeaderFollowTheWorkspaceDocument)
{
    test::HouseScope house{kT2};
    const struct
    {
        const char *label;
        QString tenant;
        QVariantMap doc;
        bool whatsapp, email, noChannel;
        const char *header;
    } cases[] = {
        {"sans modules", kT1, {{QStringLiteral("displayName"), QStringLiteral("A")}}, false, false, true, "A"},
        {"maison sans modules", kT2,
         {{QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("displayPhoneNumber"), QStringLiteral("+243 1")}}}},
         true, false, false, "Kovra Voravoda"},
        {"WhatsApp sans numéro", kT1,
         {{QStringLiteral("modules"), QVariantMap{{QStringLiteral("whatsapp"), true}}},
          {QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("verifiedName"), QStringLiteral("Vérifié")},
                                                   {QStringLiteral("displayPhoneNumber"), QStringLiteral("   ")}}}},
         false, false, false, "Vérifié"},
        {"WhatsApp coupé, e-mail absent", kT1,
         {{QStringLiteral("modules"), QVariantMap{{QStringLiteral("whatsapp"), false}}},
          {QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("displayPhoneNumber"), QStringLiteral("+243 1")}}}},
         false, false, true, "Kovra Voravoda"},
        {"e-mail seul", kT1,
         {{QStringLiteral("name"), QStringLiteral("Nom")},
          {QStringLiteral("modules"), QVariantMap{{QStringLiteral("email"), true}}}},
         false, true, false, "Nom"},
    };
    TenantController &c = controller();
    int round = 0;
    for (const auto &k : cases) {
        QVariantMap doc = k.doc;
        doc.insert(QStringLiteral("round"), ++round);
        serverSet(QStringLiteral("tenants/") + k.tenant, doc);
        c.load(k.tenant);
        ASSERT_TRUE(waitUntil([&] { return c.tenant() && c.tenant() == Tenant::fromMap(k.tenant, doc); })) << k.label;
        EXPECT_EQ(c.peutEnvoyerWhatsapp(), k.whatsapp) << k.label;
        EXPECT_EQ(c.hasEmail(), k.email) << k.label;
        EXPECT_EQ(c.hasNoChannel(), k.noChannel) << k.label;
        EXPECT_EQ(c.headerName(), QString::fromUtf8(k.header)) << k.label;
    }
}

TEST_F(TenantControllerTest, BrandColourWinsOverTheWorkspaceColour)
{
    loadT1();
    TenantController &c = controller();
    EXPECT_EQ(c.brandColor().rgba(), 0xFF1A73E8);
    c.setBrand({QStringLiteral("Kovra Voravoda"), QColor::fromRgb(0x10, 0x20, 0x30)});
    EXPECT_EQ(c.brandColor(), QColor::fromRgb(0x10, 0x20, 0x30));
    c.clear();
    EXPECT_EQ(c.brandColor(), QColor::fromRgb(0x10, 0x20, 0x30));
}

TEST_F(TenantControllerTest, MilestoneSaysWhenTheNameCameFromTheLocalCache)
{
    loadT1();
    controller_.reset();
    milestones_.clear();
    backend_->link().setState(NetworkLink::State::Offline);
    TenantController &c = controller();
    c.load(kT1);
    ASSERT_TRUE(waitUntil([&] { return c.tenant().has_value(); }));
    EXPECT_EQ(c.displayName(), QStringLiteral("Boutique Lumière"));
    ASSERT_FALSE(milestones_.isEmpty());
    EXPECT_EQ(milestones_.first(), QStringLiteral("Nom de l'entreprise : cache local"));
    backend_->link().setState(NetworkLink::State::Online);
}

TEST_F(TenantControllerTest, RefusedReadsAreRetriedAndLastValuesKept)
{
    seedT1();
    refuseReadsOf(QStringLiteral("automations/modeleE"));
    TenantController &c = controller();
    c.load(kT1);
    ASSERT_TRUE(waitUntil([&] { return c.tenant() && c.primes().coupees(); }));
    ASSERT_TRUE(waitUntil([&] {
        for (const QString &l : logLines_)
            if (l.startsWith(QStringLiteral("[FLUX] échec 2")))
                return true;
        return false;
    }));
    EXPECT_FALSE(c.modeleE());
    EXPECT_EQ(c.displayName(), QStringLiteral("Boutique Lumière"));

    allowAllReads();
    ASSERT_TRUE(waitUntil([&] { return c.modeleE(); }));
    EXPECT_EQ(c.versionContrat(), QStringLiteral("v3"));
}

TEST_F(TenantControllerTest, DisposeStopsEverythingAndStaysSilent)
{
    loadT1();
    TenantController &c = controller();
    ChangeCounter spy(c);
    int direct = 0;
    QObject::connect(&c, &TenantController::changed, [&] { ++direct; });
    c.dispose();
    serverSet(QStringLiteral("tenants/t1"), {{QStringLiteral("displayName"), QStringLiteral("Après")}});
    c.load(kT1);
    c.clear();
    test::pumpEvents(200);
    EXPECT_EQ(direct, 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(c.tenant());
}

TEST_F(TenantControllerTest, WithoutABackendLoadLogsAndKeepsTheControllerEmpty)
{
    BackendServices::clear();
    TenantController &c = controller();
    c.load(kT1);
    test::pumpEvents(50);
    EXPECT_FALSE(c.tenant());
    bool logged = false;
    for (const QString &l : logLines_)
        logged = logged || l.contains(QStringLiteral("aucune base de documents installée"));
    EXPECT_TRUE(logged);
}

} // namespace
