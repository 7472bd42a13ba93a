// The signed-in start-up: its steps, their order and their delays, read on a
// hand-driven clock; and what stops it.
#include "services/notification_service.h"
#include "state/demarrage_connecte.h"
#include "support/horloge_manuelle.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::HorlogeManuelle;

// Records each step with the clock's time since the start.
class ServicesEnregistres : public ServicesDemarrage
{
public:
    explicit ServicesEnregistres(HorlogeManuelle &horloge) : horloge_(horloge), debut_(horloge.maintenantMs()) {}

    QStringList pas;
    QStringList actifs; // watches still running

    void note(const QString &nom) { pas.append(QStringLiteral("%1@%2").arg(nom).arg(horloge_.maintenantMs() - debut_)); }
    Subscription veille(const QString &nom)
    {
        note(nom);
        actifs.append(nom);
        return Subscription([this, nom] { actifs.removeAll(nom); });
    }

    void surveillerBase(const QString &t) override { note(QStringLiteral("base:") + t); }
    void sonderReseau(const QString &t) override { note(QStringLiteral("reseau:") + t); }
    void synchroniser(const QString &t, const QString &u) override { note(QStringLiteral("sync:%1/%2").arg(t, u)); }
    void prechaufferReponses(const QString &) override { note(QStringLiteral("reponses")); }
    void demarrerPriseDeService(const AppUser &) override { note(QStringLiteral("priseDeService")); }
    void arreterPriseDeService() override { note(QStringLiteral("-priseDeService")); }
    void demarrerSuiviPosition(const QString &, const QString &) override { note(QStringLiteral("position")); }
    void arreterSuiviPosition() override { note(QStringLiteral("-position")); }
    Subscription veillerEncaissements(const QString &, const AppUser &) override
    {
        return veille(QStringLiteral("encaissements"));
    }
    Subscription veillerSon(const QString &) override { return veille(QStringLiteral("son")); }
    Subscription veillerEmails(const QString &) override { return veille(QStringLiteral("emails")); }
    void pingActivite() override { note(QStringLiteral("ping")); }
    void etapesParDefaut(const QString &) override
    {
        note(QStringLiteral("etapes"));
        if (echecEtapes)
            throw std::runtime_error("quota");
    }
    void verifierBatterie() override { note(QStringLiteral("batterie")); }
    void demarrerSmsPaiements(const AppUser &) override { note(QStringLiteral("sms")); }

    bool echecEtapes = false;

private:
    HorlogeManuelle &horloge_;
    qint64 debut_;
};

class DemarrageConnecteTest : public ::testing::Test
{
protected:
    void SetUp() override { NotificationService::instance().reinitialiser(); }
    void TearDown() override { NotificationService::instance().reinitialiser(); }

    std::unique_ptr<DemarrageConnecte> creer(std::optional<AppUser> *user)
    {
        DemarrageConnecte::Crochets c;
        c.ouvrirConversation = [this] { services_.note(QStringLiteral("ouvrirConversation")); };
        c.ouvrirElement = [this] { services_.note(QStringLiteral("ouvrirElement")); };
        c.caler = [this] { services_.note(QStringLiteral("caler")); };
        c.couperCompteurs = [this] { services_.note(QStringLiteral("-compteurs")); };
        auto d = std::make_unique<DemarrageConnecte>([user] { return *user; }, c);
        d->setHorloge(&horloge_);
        d->setServices(&services_);
        d->creer();
        return d;
    }

    static AppUser agent(QStringList comptesGeres = {})
    {
        QVariantMap m{{QStringLiteral("tenantId"), QStringLiteral("t1")}, {QStringLiteral("role"), QStringLiteral("agent")},
                      {QStringLiteral("comptesGeres"), comptesGeres}};
        return AppUser::fromMap(QStringLiteral("u1"), m);
    }

    HorlogeManuelle horloge_;
    ServicesEnregistres services_{horloge_};
};

TEST_F(DemarrageConnecteTest, StepsRunInTheirOrderAtTheirDelaysAfterTheFirstFrame)
{
    std::optional<AppUser> user = agent({QStringLiteral("compte-1")});
    auto d = creer(&user);
    EXPECT_TRUE(services_.pas.isEmpty()) << "nothing runs before the first frame";

    d->apresPremiereImage();
    d->apresPremiereImage(); // a second frame starts nothing again
    horloge_.avancer(10'000);

    const QStringList attendu = {
        QStringLiteral("ouvrirConversation@0"), QStringLiteral("ouvrirElement@0"), QStringLiteral("sms@0"),
        QStringLiteral("position@0"),           QStringLiteral("caler@0"),         QStringLiteral("base:t1@0"),
        QStringLiteral("reseau:t1@0"),          QStringLiteral("sync:t1/u1@0"),    QStringLiteral("reponses@0"),
        QStringLiteral("priseDeService@0"),     QStringLiteral("encaissements@600"), QStringLiteral("son@600"),
        QStringLiteral("emails@1500"),          QStringLiteral("ping@1500"),       QStringLiteral("batterie@3000"),
        QStringLiteral("etapes@3500"),
    };
    EXPECT_EQ(services_.pas, attendu);
}

TEST_F(DemarrageConnecteTest, TheDelaysAreNotReachedOneMillisecondEarly)
{
    std::optional<AppUser> user = agent();
    auto d = creer(&user);
    d->apresPremiereImage();
    horloge_.avancer(599);
    EXPECT_FALSE(services_.pas.join(' ').contains(QStringLiteral("encaissements")));
    horloge_.avancer(1);
    EXPECT_TRUE(services_.pas.join(' ').contains(QStringLiteral("encaissements@600")));
    horloge_.avancer(899);
    EXPECT_FALSE(services_.pas.join(' ').contains(QStringLiteral("emails")));
    horloge_.avancer(1);
    horloge_.avancer(1999);
    EXPECT_FALSE(services_.pas.join(' ').contains(QStringLiteral("etapes")));
    horloge_.avancer(1);
    EXPECT_TRUE(services_.pas.join(' ').contains(QStringLiteral("etapes@3500")));
    EXPECT_FALSE(services_.pas.join(' ').contains(QStringLiteral("sms"))) << "no entrusted account: no SMS hook";
}

TEST_F(DemarrageConnecteTest, SigningOutWithin600MsLeavesTheWatchesUnstarted)
{
    std::optional<AppUser> user = agent();
    auto d = creer(&user);
    d->apresPremiereImage();
    horloge_.avancer(599);
    d->arreter();
    horloge_.avancer(10'000);
    const QString pas = services_.pas.join(' ');
    for (const char *jamais : {"encaissements", "son@", "emails", "ping", "etapes", "batterie"})
        EXPECT_FALSE(pas.contains(QLatin1String(jamais))) << jamais;
    // The closing order: position, start-of-service prompt, badge watches.
    const int position = services_.pas.indexOf(QStringLiteral("-position@599"));
    ASSERT_GE(position, 0);
    EXPECT_EQ(services_.pas.mid(position),
              (QStringList{QStringLiteral("-position@599"), QStringLiteral("-priseDeService@599"),
                           QStringLiteral("-compteurs@599")}));
    EXPECT_EQ(horloge_.enAttente(), 0u);
}

TEST_F(DemarrageConnecteTest, ClosingCancelsTheWatchesItStarted)
{
    std::optional<AppUser> user = agent();
    auto d = creer(&user);
    d->apresPremiereImage();
    horloge_.avancer(2000);
    EXPECT_EQ(services_.actifs, (QStringList{QStringLiteral("encaissements"), QStringLiteral("son"), QStringLiteral("emails")}));
    d.reset(); // the shell goes away
    EXPECT_TRUE(services_.actifs.isEmpty());
}

TEST_F(DemarrageConnecteTest, WithoutAUserOnlyTheShellsOwnStepsRun)
{
    std::optional<AppUser> user;
    auto d = creer(&user);
    d->apresPremiereImage();
    horloge_.avancer(10'000);
    EXPECT_EQ(services_.pas, (QStringList{QStringLiteral("ouvrirConversation@0"), QStringLiteral("ouvrirElement@0"),
                                          QStringLiteral("caler@0")}));
}

TEST_F(DemarrageConnecteTest, AFailedStagesSetUpIsLoggedAndChangesNothingElse)
{
    std::optional<AppUser> user = agent();
    services_.echecEtapes = true;
    auto d = creer(&user);
    d->apresPremiereImage();
    EXPECT_NO_THROW(horloge_.avancer(10'000));
    EXPECT_TRUE(d->enCours());
}

TEST_F(DemarrageConnecteTest, PendingValuesSetLaterOpenThroughTheListeners)
{
    std::optional<AppUser> user = agent();
    auto d = creer(&user);
    d->apresPremiereImage();
    services_.pas.clear();
    NotificationService::instance().setConversationAOuvrir(QStringLiteral("c9"));
    NotificationService::instance().activer(QStringLiteral("courrier:m4"));
    EXPECT_EQ(services_.pas, (QStringList{QStringLiteral("ouvrirConversation@0"), QStringLiteral("ouvrirElement@0")}));
    EXPECT_EQ(NotificationService::instance().cibleAOuvrir(), std::optional<QString>(QStringLiteral("m4")));
    d->arreter();
    services_.pas.clear();
    NotificationService::instance().setConversationAOuvrir(QStringLiteral("c10"));
    EXPECT_TRUE(services_.pas.isEmpty()) << "the listeners are removed when the shell closes";
}

} // namespace
} // namespace kovra
