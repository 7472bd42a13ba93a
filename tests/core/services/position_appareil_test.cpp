// The device position's outcomes over a position source the test drives:
// silent reads that never ask, interactive reads that say why they failed,
// the age limits of a last known position, and the settings pages.
#include "services/position_appareil.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace kovra {
namespace {

using test::await;

constexpr qint64 kMaintenant = 1765000000000;

struct EtatSource
{
    bool service = true;
    AutorisationPosition autorisation = AutorisationPosition::PendantUtilisation;
    AutorisationPosition reponse = AutorisationPosition::PendantUtilisation;
    std::optional<PositionLue> precise;
    std::optional<PositionLue> grossiere;
    bool echecLecture = false;
    std::optional<qint64> derniereAgeMs;
    int demandes = 0;
    QList<PrecisionPosition> lectures;
    QStringList pages;
};

class SourcePilotee final : public SourcePosition
{
public:
    explicit SourcePilotee(std::shared_ptr<EtatSource> e) : e_(std::move(e)) {}
    AutorisationPosition autorisation() const override { return e_->autorisation; }
    QCoro::Task<AutorisationPosition> demanderAutorisation() override
    {
        ++e_->demandes;
        e_->autorisation = e_->reponse;
        co_return e_->autorisation;
    }
    bool serviceActif() const override { return e_->service; }
    QCoro::Task<std::optional<PositionLue>> positionActuelle(int, PrecisionPosition p) override
    {
        e_->lectures.append(p);
        if (e_->echecLecture)
            throw std::runtime_error("GPS en panne");
        co_return p == PrecisionPosition::Haute ? e_->precise : e_->grossiere;
    }
    std::optional<PositionLue> dernierePosition() const override
    {
        if (!e_->derniereAgeMs)
            return std::nullopt;
        return PositionLue{1, 2, 30, kMaintenant - *e_->derniereAgeMs};
    }
    bool ouvrirReglagesPosition() override
    {
        e_->pages.append(QStringLiteral("position"));
        return true;
    }
    bool ouvrirReglagesApplication() override
    {
        e_->pages.append(QStringLiteral("application"));
        return true;
    }

private:
    std::shared_ptr<EtatSource> e_;
};

class PositionAppareilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        position().setSource(std::make_unique<SourcePilotee>(etat_));
        position().setMaintenant([] { return kMaintenant; });
    }
    void TearDown() override
    {
        position().setSource(nullptr);
        position().setMaintenant({});
    }
    static PositionAppareil &position() { return PositionAppareil::instance(); }
    std::shared_ptr<EtatSource> etat_ = std::make_shared<EtatSource>();
};

const PositionLue kIci{-4.3, 15.3, 12.5, kMaintenant};

TEST_F(PositionAppareilTest, SilentReadsNeverAskAndKeepALastPositionOnlyWhileRecent)
{
    struct Cas
    {
        const char *nom;
        std::function<void(EtatSource &)> regler;
        bool position;
    };
    const std::vector<Cas> cas = {
        {"a current position", [](EtatSource &e) { e.precise = kIci; }, true},
        {"service off", [](EtatSource &e) { e.service = false; e.precise = kIci; }, false},
        {"permission undecided", [](EtatSource &e) { e.autorisation = AutorisationPosition::NonDecidee; e.precise = kIci; }, false},
        {"last known 119 s old", [](EtatSource &e) { e.derniereAgeMs = 119000; }, true},
        {"last known 120 s old", [](EtatSource &e) { e.derniereAgeMs = 120000; }, false},
        {"a failed read falls back to the last known", [](EtatSource &e) { e.echecLecture = true; e.derniereAgeMs = 1000; }, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        *etat_ = EtatSource{};
        c.regler(*etat_);
        EXPECT_EQ(await(position().silencieuse()).has_value(), c.position);
        EXPECT_EQ(etat_->demandes, 0);
        for (PrecisionPosition p : etat_->lectures)
            EXPECT_EQ(p, PrecisionPosition::Haute);
    }
}

TEST_F(PositionAppareilTest, InteractiveReadsSayWhyTheyFailed)
{
    struct Cas
    {
        const char *nom;
        std::function<void(EtatSource &)> regler;
        EtatPosition etat;
        int demandes;
    };
    const std::vector<Cas> cas = {
        {"precise", [](EtatSource &e) { e.precise = kIci; }, EtatPosition::ok, 0},
        {"coarse after the precise try", [](EtatSource &e) { e.grossiere = kIci; }, EtatPosition::ok, 0},
        {"service off", [](EtatSource &e) { e.service = false; }, EtatPosition::service, 0},
        {"asked once and granted",
         [](EtatSource &e) {
             e.autorisation = AutorisationPosition::NonDecidee;
             e.precise = kIci;
         },
         EtatPosition::ok, 1},
        {"asked and refused",
         [](EtatSource &e) {
             e.autorisation = AutorisationPosition::NonDecidee;
             e.reponse = AutorisationPosition::Refusee;
         },
         EtatPosition::refusee, 1},
        {"refused for good: never asked",
         [](EtatSource &e) { e.autorisation = AutorisationPosition::RefuseePourToujours; },
         EtatPosition::bloquee, 0},
        {"last known 9 minutes old", [](EtatSource &e) { e.derniereAgeMs = 9 * 60000; }, EtatPosition::ok, 0},
        {"last known 10 minutes old", [](EtatSource &e) { e.derniereAgeMs = 10 * 60000; }, EtatPosition::delai, 0},
        {"both reads fail", [](EtatSource &e) { e.echecLecture = true; }, EtatPosition::delai, 0},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        *etat_ = EtatSource{};
        c.regler(*etat_);
        const ResultatPosition r = await(position().demander());
        EXPECT_EQ(r.etat, c.etat);
        EXPECT_EQ(r.pos.has_value(), c.etat == EtatPosition::ok);
        EXPECT_EQ(etat_->demandes, c.demandes);
    }
    *etat_ = EtatSource{};
    etat_->grossiere = kIci;
    await(position().demander());
    EXPECT_EQ(etat_->lectures, (QList<PrecisionPosition>{PrecisionPosition::Haute, PrecisionPosition::Basse}));
}

TEST_F(PositionAppareilTest, SettingsPagesAndTheMapForm)
{
    EXPECT_TRUE(position().ouvrirReglages(EtatPosition::service));
    EXPECT_TRUE(position().ouvrirReglages(EtatPosition::bloquee));
    EXPECT_EQ(etat_->pages, (QStringList{"position", "application"}));
    EXPECT_EQ(PositionAppareil::enCarte(kIci).value(QStringLiteral("precisionM")).toLongLong(), 13);
    EXPECT_TRUE(PositionAppareil::enCarte(std::nullopt).isEmpty());

    position().setSource(nullptr); // this build's source has no page to open
    EXPECT_FALSE(position().ouvrirReglages(EtatPosition::service));
    EXPECT_EQ(await(position().demander()).etat, EtatPosition::service);
}

} // namespace
} // namespace kovra
