// The activity ping (at most once per 15 minutes, a failure counting too) and
// team position reporting (on and off with the workspace's tracking, in and
// out of the foreground, every 300 s), against the embedded backend: the
// server functions are the test's own handlers on its functions host.
#include "core/data/data_fixture.h"
#include "services/activity_service.h"
#include "services/position_appareil.h"
#include "services/suivi_position.h"
#include "support/horloge_manuelle.h"

#include <QJsonObject>

namespace kovra {
namespace {

using test::await;
using test::HorlogeManuelle;
using test::waitUntil;

class ServeurEnregistreur : public test::EmbeddedDataTest
{
protected:
    void enregistrer(const QString &nom, bool echouer = false)
    {
        backend_->functions().registerFunction(
            nom, [this, nom, echouer](const backend::CallContext &ctx, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                appels.append({nom, ctx.uid, data.toObject().toVariantMap()});
                if (echouer)
                    throw backend::FunctionError(QStringLiteral("internal"), QStringLiteral("panne"));
                co_return QJsonObject();
            });
    }

    struct Appel
    {
        QString nom;
        QString uid;
        QVariantMap data;
    };
    QList<Appel> appels;
};

class ActivityServiceTest : public ServeurEnregistreur
{
protected:
    void SetUp() override
    {
        ServeurEnregistreur::SetUp();
        ActivityService::instance().reinitialiser();
        ActivityService::instance().setHorloge(&horloge_);
    }
    void TearDown() override
    {
        ActivityService::instance().reinitialiser();
        ServeurEnregistreur::TearDown();
    }
    HorlogeManuelle horloge_;
};

TEST_F(ActivityServiceTest, PingsOnceWithinFifteenMinutesThenAgain)
{
    enregistrer(ActivityService::kFonction);
    await(ActivityService::instance().ping());
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels[0].uid, uid_);
    EXPECT_EQ(appels[0].data, (QVariantMap{{QStringLiteral("action"), QStringLiteral("ouverture")},
                                           {QStringLiteral("platform"), ActivityService::plateforme()}}));
    horloge_.avancer(15 * 60 * 1000 - 1);
    await(ActivityService::instance().ping());
    EXPECT_EQ(appels.size(), 1);
    horloge_.avancer(1);
    await(ActivityService::instance().ping());
    EXPECT_EQ(appels.size(), 2);
}

TEST_F(ActivityServiceTest, AFailedPingIsLoggedAndStillBlocksTheNextOne)
{
    enregistrer(ActivityService::kFonction, true);
    test::LogRecorder log;
    EXPECT_NO_THROW(await(ActivityService::instance().ping()));
    EXPECT_EQ(appels.size(), 1);
    EXPECT_FALSE(log.withPrefix(QStringLiteral("[ACTIVITE] Ping activité ignoré : ")).isEmpty());
    horloge_.avancer(60 * 1000);
    await(ActivityService::instance().ping());
    EXPECT_EQ(appels.size(), 1);
}

TEST_F(ActivityServiceTest, AnUnregisteredFunctionIsNoFailureForTheCaller)
{
    EXPECT_NO_THROW(await(ActivityService::instance().ping()));
    EXPECT_TRUE(ActivityService::instance().dernierPing().has_value());
}

// A position source the test drives.
class SourceTest final : public SourcePosition
{
public:
    struct Etat
    {
        AutorisationPosition autorisation = AutorisationPosition::NonDecidee;
        AutorisationPosition reponse = AutorisationPosition::PendantUtilisation;
        int demandes = 0;
        std::optional<PositionLue> position = PositionLue{-4.3217, 15.3125, 12.6, 0};
    };
    explicit SourceTest(std::shared_ptr<Etat> etat) : etat_(std::move(etat)) {}
    AutorisationPosition autorisation() const override { return etat_->autorisation; }
    QCoro::Task<AutorisationPosition> demanderAutorisation() override
    {
        ++etat_->demandes;
        etat_->autorisation = etat_->reponse;
        co_return etat_->autorisation;
    }
    bool serviceActif() const override { return true; }
    QCoro::Task<std::optional<PositionLue>> positionActuelle(int, PrecisionPosition) override
    {
        co_return etat_->position;
    }
    std::optional<PositionLue> dernierePosition() const override { return std::nullopt; }

private:
    std::shared_ptr<Etat> etat_;
};

class SuiviPositionTest : public ServeurEnregistreur
{
protected:
    void SetUp() override
    {
        ServeurEnregistreur::SetUp();
        PositionAppareil::instance().setSource(std::make_unique<SourceTest>(source_));
        suivi().reinitialiser();
        suivi().setHorloge(&horloge_);
        enregistrer(SuiviPosition::kFonction);
    }
    void TearDown() override
    {
        suivi().reinitialiser();
        PositionAppareil::instance().setSource(nullptr);
        ServeurEnregistreur::TearDown();
    }
    static SuiviPosition &suivi() { return SuiviPosition::instance(); }

    void reglerSuivi(const QString &mode)
    {
        serverSet(QStringLiteral("tenants/t1/automations/localisation"), {{QStringLiteral("suivi"), backend::Value(mode)}});
        ASSERT_TRUE(waitUntil([&] { return suivi().mode() == mode; }));
    }
    // Reports the server has received.
    int recus() { return int(appels.size()); }
    bool attendreRecus(int n) { return waitUntil([&] { return recus() >= n; }); }

    std::shared_ptr<SourceTest::Etat> source_ = std::make_shared<SourceTest::Etat>();
    HorlogeManuelle horloge_;
};

TEST_F(SuiviPositionTest, WithoutTheTrackingDocumentNothingIsReportedNorAsked)
{
    suivi().demarrer(QStringLiteral("t1"), uid_);
    test::pumpEvents(200);
    horloge_.avancer(SuiviPosition::kIntervalleMs * 2);
    test::pumpEvents(100);
    EXPECT_EQ(suivi().mode(), SuiviPosition::kEteint);
    EXPECT_EQ(recus(), 0);
    EXPECT_EQ(source_->demandes, 0);
    EXPECT_FALSE(suivi().rapporte());
}

TEST_F(SuiviPositionTest, ReportsAtOnceThenEveryFiveMinutesWhileOn)
{
    suivi().demarrer(QStringLiteral("t1"), uid_);
    reglerSuivi(QStringLiteral("service"));
    ASSERT_TRUE(attendreRecus(1));
    EXPECT_EQ(appels[0].uid, uid_);
    EXPECT_EQ(appels[0].data, (QVariantMap{{QStringLiteral("lat"), -4.3217},
                                           {QStringLiteral("lng"), 15.3125},
                                           {QStringLiteral("precisionM"), 13}}));
    horloge_.avancer(SuiviPosition::kIntervalleMs - 1);
    test::pumpEvents(100);
    EXPECT_EQ(recus(), 1);
    horloge_.avancer(1);
    ASSERT_TRUE(attendreRecus(2));
    horloge_.avancer(SuiviPosition::kIntervalleMs);
    ASSERT_TRUE(attendreRecus(3));

    reglerSuivi(SuiviPosition::kEteint);
    EXPECT_FALSE(suivi().rapporte());
    horloge_.avancer(SuiviPosition::kIntervalleMs * 3);
    test::pumpEvents(100);
    EXPECT_EQ(recus(), 3);

    reglerSuivi(QStringLiteral("toujours"));
    ASSERT_TRUE(attendreRecus(4)) << "switching back on reports at once";
}

TEST_F(SuiviPositionTest, ThePermissionIsAskedOncePerUserAndDevice)
{
    suivi().demarrer(QStringLiteral("t1"), uid_);
    reglerSuivi(QStringLiteral("service"));
    ASSERT_TRUE(waitUntil([&] { return source_->demandes == 1; }));
    EXPECT_TRUE(Preferences::instance().getBool(SuiviPosition::kPrefixeCle + uid_));
    reglerSuivi(SuiviPosition::kEteint);
    source_->autorisation = AutorisationPosition::NonDecidee; // the answer was not kept by the system
    reglerSuivi(QStringLiteral("service"));
    suivi().arreter();
    suivi().demarrer(QStringLiteral("t1"), uid_); // a restart of the application
    test::pumpEvents(200);
    EXPECT_EQ(source_->demandes, 1);
}

TEST_F(SuiviPositionTest, WithThePermissionRefusedTicksRunAndNothingIsSent)
{
    source_->reponse = AutorisationPosition::Refusee;
    suivi().demarrer(QStringLiteral("t1"), uid_);
    reglerSuivi(QStringLiteral("service"));
    EXPECT_TRUE(suivi().rapporte());
    horloge_.avancer(SuiviPosition::kIntervalleMs * 2);
    test::pumpEvents(200);
    EXPECT_EQ(recus(), 0);
}

TEST_F(SuiviPositionTest, NothingGoesOutInTheBackgroundAndOneReportOnReturn)
{
    source_->autorisation = AutorisationPosition::Toujours;
    suivi().demarrer(QStringLiteral("t1"), uid_);
    reglerSuivi(QStringLiteral("service"));
    ASSERT_TRUE(attendreRecus(1));
    suivi().surPause();
    horloge_.avancer(SuiviPosition::kIntervalleMs * 3);
    test::pumpEvents(100);
    EXPECT_EQ(recus(), 1);
    suivi().surReprise();
    ASSERT_TRUE(attendreRecus(2));
    test::pumpEvents(100);
    EXPECT_EQ(recus(), 2);
    suivi().surReprise(); // already in the foreground and reporting
    test::pumpEvents(100);
    EXPECT_EQ(recus(), 2);
}

TEST_F(SuiviPositionTest, ASecondStartForTheSameUserKeepsItsWatchAnotherUserReplacesIt)
{
    source_->autorisation = AutorisationPosition::Toujours;
    suivi().demarrer(QStringLiteral("t1"), uid_);
    reglerSuivi(QStringLiteral("service"));
    ASSERT_TRUE(attendreRecus(1));
    suivi().demarrer(QStringLiteral("t1"), uid_);
    test::pumpEvents(200);
    EXPECT_EQ(recus(), 1) << "the same user: nothing restarts";
    suivi().demarrer(QStringLiteral("t1"), QStringLiteral("autre"));
    EXPECT_EQ(suivi().uid(), QStringLiteral("autre"));
    ASSERT_TRUE(attendreRecus(2)) << "another user: the watch starts again and reports";
}

TEST_F(SuiviPositionTest, TheSystemSourceOfThisBuildHasNoPosition)
{
    PositionAppareil::instance().setSource(nullptr);
    EXPECT_FALSE(PositionAppareil::instance().autorisee());
    EXPECT_FALSE(await(PositionAppareil::instance().demanderSiBesoin()));
    EXPECT_EQ(await(PositionAppareil::instance().silencieuse()), std::nullopt);
}

} // namespace
} // namespace kovra
