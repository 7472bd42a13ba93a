#include "core/services/network_watch_fixture.h"
#include "ui/common/connection_banner.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLayout>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using backend::NetworkLink;
using Etat = ConnectionBanner::Etat;
using test::await;
using test::FakeConnectivity;
using test::pumpEvents;
using test::waitUntil;

const QString kHorsLigne = QStringLiteral("Hors ligne — tout part au retour du réseau");
const QString kReconnexion = QStringLiteral("Reconnexion…");
const QString kRelais = QStringLiteral("Réseau limité — messages envoyés et reçus par relais");
const QString kBloque = QStringLiteral("Ce réseau bloque Kovra — essayez les données mobiles");

TEST(ConnectionBannerState, FollowsTheSessionTheNetworkTheHealthAndTheRelayInThatOrder)
{
    struct Cas
    {
        bool sessionNonConfirmee;
        bool enLigne;
        bool recyclage;
        std::optional<bool> joignable;
        bool relais;
        Etat etat;
    };
    const Cas cas[] = {
        {false, true, false, std::nullopt, false, Etat::Aucun},
        {false, true, false, true, true, Etat::Aucun},
        {true, true, false, true, false, Etat::SessionNonConfirmee},
        {true, false, true, false, true, Etat::SessionNonConfirmee},
        {false, true, true, std::nullopt, false, Etat::Reconnexion},
        {false, false, true, false, false, Etat::Reconnexion},
        {false, false, false, std::nullopt, false, Etat::HorsLigne},
        {false, false, false, false, true, Etat::HorsLigne},
        {false, true, false, false, true, Etat::Relais},
        {false, true, false, false, false, Etat::Bloque},
    };
    for (const Cas &c : cas) {
        ConnectionBanner::Entrees e;
        e.sessionNonConfirmee = c.sessionNonConfirmee;
        e.enLigne = c.enLigne;
        e.recyclageEnCours = c.recyclage;
        e.joignable = c.joignable;
        e.relaisActif = c.relais;
        EXPECT_EQ(ConnectionBanner::etatPour(e), c.etat) << int(&c - cas);
    }
}

TEST(ConnectionBannerState, TextsAndColoursOfEachState)
{
    EXPECT_EQ(ConnectionBanner::texte(Etat::SessionNonConfirmee), kHorsLigne);
    EXPECT_EQ(ConnectionBanner::texte(Etat::HorsLigne), kHorsLigne);
    EXPECT_EQ(ConnectionBanner::texte(Etat::Reconnexion), kReconnexion);
    EXPECT_EQ(ConnectionBanner::texte(Etat::Relais), kRelais);
    EXPECT_EQ(ConnectionBanner::texte(Etat::Bloque), kBloque);
    EXPECT_TRUE(ConnectionBanner::texte(Etat::Aucun).isEmpty());
    // Orange offline, blue-grey reconnecting, deep orange relayed, red blocked.
    const QColor horsLigne = ConnectionBanner::couleur(Etat::HorsLigne);
    EXPECT_EQ(ConnectionBanner::couleur(Etat::SessionNonConfirmee), horsLigne);
    EXPECT_GT(horsLigne.red(), 200);
    EXPECT_GT(horsLigne.green(), 80);
    const QColor reconnexion = ConnectionBanner::couleur(Etat::Reconnexion);
    EXPECT_LT(std::abs(reconnexion.red() - reconnexion.blue()), 60);
    EXPECT_LT(reconnexion.saturation(), 100);
    const QColor relais = ConnectionBanner::couleur(Etat::Relais);
    EXPECT_GT(relais.red(), 180);
    EXPECT_LT(relais.green(), horsLigne.green());
    const QColor bloque = ConnectionBanner::couleur(Etat::Bloque);
    EXPECT_GT(bloque.red(), 180);
    EXPECT_LT(bloque.green(), relais.green());
}

// ---------------------------------------------------------------------------

template <typename Base>
class BannerFixture : public test::NetworkWatchFixture<Base>
{
protected:
    void SetUp() override
    {
        test::NetworkWatchFixture<Base>::SetUp();
        contenu = new QWidget();
        banniere = std::make_unique<ConnectionBanner>(contenu);
        QObject::connect(banniere.get(), &ConnectionBanner::etatChanged, banniere.get(),
                         [this](Etat e) { etats.append(e); });
        banniere->resize(800, 600);
        banniere->show();
        pumpEvents(10);
    }
    void TearDown() override
    {
        banniere.reset();
        test::NetworkWatchFixture<Base>::TearDown();
    }

    QWidget *bande() const { return banniere->layout()->itemAt(0)->widget(); }

    void taper(QPoint ou = QPoint(5, 5))
    {
        QMouseEvent appui(QEvent::MouseButtonPress, QPointF(ou), bande()->mapToGlobal(QPointF(ou)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bande(), &appui);
        QMouseEvent relache(QEvent::MouseButtonRelease, QPointF(ou), bande()->mapToGlobal(QPointF(ou)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bande(), &relache);
    }

    QWidget *contenu = nullptr;
    std::unique_ptr<ConnectionBanner> banniere;
    QList<Etat> etats;
};

using ConnectionBannerTest = BannerFixture<test::DataLayerTest>;

TEST_F(ConnectionBannerTest, NoBandWhenAllIsWellAndTheChildTakesTheWholeHeight)
{
    EXPECT_EQ(banniere->child(), contenu);
    EXPECT_EQ(banniere->etat(), Etat::Aucun);
    EXPECT_FALSE(banniere->bandeauVisible());
    EXPECT_FALSE(bande()->isVisible());
    EXPECT_EQ(contenu->geometry(), banniere->rect());
}

TEST_F(ConnectionBannerTest, OfflineShowsTheOrangeBandAboveTheChildAndItsActionRespectsTheRespite)
{
    compterBascules();
    net().setEnLigne(false);
    EXPECT_EQ(banniere->etat(), Etat::HorsLigne);
    EXPECT_EQ(banniere->texte(), kHorsLigne);
    EXPECT_EQ(banniere->texteAction(), QStringLiteral("Réessayer"));
    EXPECT_EQ(banniere->couleur(), ConnectionBanner::couleur(Etat::HorsLigne));
    EXPECT_FALSE(banniere->occupe());
    pumpEvents(10);
    ASSERT_TRUE(bande()->isVisible());
    EXPECT_EQ(bande()->geometry().top(), 0);
    EXPECT_GT(bande()->height(), 0);
    EXPECT_LT(bande()->height(), 60);
    EXPECT_EQ(contenu->geometry().top(), bande()->geometry().bottom() + 1);
    EXPECT_EQ(contenu->geometry().bottom(), banniere->rect().bottom());

    // A tap runs an automatic recycling: the second one within 45 s is skipped.
    taper();
    ASSERT_TRUE(waitUntil([&] { return bascules.size() == 2; }));
    EXPECT_EQ(etats, (QList<Etat>{Etat::HorsLigne, Etat::Reconnexion, Etat::HorsLigne}));
    avancer(30000);
    taper(QPoint(bande()->width() - 3, bande()->height() / 2)); // anywhere on the band
    pumpEvents(20);
    EXPECT_EQ(bascules.size(), 2);
    EXPECT_EQ(journal.withPrefix(QStringLiteral("[RESEAU] recyclage automatique ignoré")).size(), 1);

    net().setEnLigne(true);
    EXPECT_EQ(banniere->etat(), Etat::Aucun);
    pumpEvents(10);
    EXPECT_FALSE(bande()->isVisible());
    EXPECT_EQ(contenu->geometry(), banniere->rect());
}

TEST_F(ConnectionBannerTest, AProfileFromTheDeviceShowsTheOfflineBandWhateverTheNetworkAndForcesTheRecycling)
{
    compterBascules();
    await(net().recycle()); // an automatic one just ran: the respite does not stop a forced one
    bascules.clear();
    banniere->setSessionNonConfirmee(true);
    EXPECT_EQ(banniere->etat(), Etat::SessionNonConfirmee);
    EXPECT_EQ(banniere->texte(), kHorsLigne);
    EXPECT_EQ(banniere->couleur(), ConnectionBanner::couleur(Etat::HorsLigne));
    EXPECT_TRUE(net().enLigne());
    taper();
    ASSERT_TRUE(waitUntil([&] { return bascules.size() == 2; }));
    EXPECT_EQ(banniere->etat(), Etat::SessionNonConfirmee); // even while it reconnects

    banniere->setSessionNonConfirmee(false);
    EXPECT_EQ(banniere->etat(), Etat::Aucun);
}

TEST_F(ConnectionBannerTest, ReconnectingShowsABusyRingWithoutAction)
{
    net().setInterrupteurBase([this](bool actif) -> QCoro::Task<void> {
        bascules.append(actif ? QStringLiteral("on") : QStringLiteral("off"));
        if (!actif)
            co_await porte; // released at the end of the test
    });
    networkTimings().limiteBasculeBaseMs = 3600 * 1000;
    async::fireAndForget(net().recycle(true), QStringLiteral("TEST"));
    EXPECT_EQ(banniere->etat(), Etat::Reconnexion);
    EXPECT_EQ(banniere->texte(), kReconnexion);
    EXPECT_TRUE(banniere->texteAction().isEmpty());
    EXPECT_TRUE(banniere->occupe());
    EXPECT_EQ(banniere->couleur(), ConnectionBanner::couleur(Etat::Reconnexion));
    taper();
    pumpEvents(20);
    EXPECT_EQ(bascules, QStringList{QStringLiteral("off")});
}

TEST_F(ConnectionBannerTest, ALongTextIsCutWithAnEllipsisOnOneLine)
{
    net().setInterrupteurBase({});
    banniere->setRelaisActif(true);
    net().setEnLigne(false);
    pumpEvents(10);
    EXPECT_EQ(banniere->texteAffiche(), kHorsLigne);

    banniere->resize(180, 600);
    pumpEvents(10);
    const QString coupe = banniere->texteAffiche();
    EXPECT_NE(coupe, kHorsLigne);
    EXPECT_TRUE(coupe.endsWith(QChar(0x2026))) << coupe.toStdString();
    const int hauteur = bande()->height();
    banniere->resize(100, 600);
    pumpEvents(10);
    EXPECT_EQ(bande()->height(), hauteur);
}

// ---------------------------------------------------------------------------
// Against a real embedded backend

class ConnectionBannerEmbeddedTest : public BannerFixture<test::EmbeddedDataTest>
{
};

TEST_F(ConnectionBannerEmbeddedTest, ACutLinkShowsOfflineAndItsReturnReconnectsThenClears)
{
    auto *systeme = new FakeConnectivity();
    auto *liee = new LinkedConnectivity(systeme, &link());
    systeme->setParent(liee);
    net().setConnectivite(liee);
    networkTimings().intervalleContreVerificationMs = 60000;
    await(net().start());
    EXPECT_EQ(banniere->etat(), Etat::Aucun);

    link().setState(NetworkLink::State::Offline);
    ASSERT_TRUE(waitUntil([&] { return banniere->etat() == Etat::HorsLigne; }));
    EXPECT_EQ(banniere->texte(), kHorsLigne);
    EXPECT_TRUE(banniere->bandeauVisible());

    etats.clear();
    link().setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return banniere->etat() == Etat::Aucun; }));
    // Back online, the database link was recycled: the band said so meanwhile.
    ASSERT_TRUE(waitUntil([&] { return journal.contains(QStringLiteral("[RESEAU] base rouverte en 0 ms")); }));
    EXPECT_EQ(etats, (QList<Etat>{Etat::Aucun, Etat::Reconnexion, Etat::Aucun}));
    EXPECT_FALSE(banniere->bandeauVisible());
}

TEST_F(ConnectionBannerEmbeddedTest, ANetworkThatBlocksTheDatabaseShowsBlockedThenRelayed)
{
    connectiviteFactice(); // the system sees an interface
    serveurs(true);        // and plain HTTPS goes through
    await(net().start());
    health().watch(QString::fromLatin1(kTenant));
    ASSERT_TRUE(waitUntil([&] { return health().joignable() == true; }));

    // Only the database's link is cut: the cache alone answers.
    link().setState(NetworkLink::State::Offline);
    ASSERT_TRUE(waitUntil([&] { return banniere->etat() == Etat::Bloque; }));
    EXPECT_TRUE(net().enLigne());
    EXPECT_EQ(banniere->texte(), kBloque);
    EXPECT_EQ(banniere->texteAction(), QStringLiteral("Réessayer"));

    banniere->setRelaisActif(true);
    EXPECT_EQ(banniere->etat(), Etat::Relais);
    EXPECT_EQ(banniere->texte(), kRelais);

    // "Réessayer" recycles the real database link; the band stays until the server answers.
    taper();
    ASSERT_TRUE(waitUntil([&] { return journal.contains(QStringLiteral("[RESEAU] base rouverte en 0 ms")); }));
    EXPECT_EQ(banniere->etat(), Etat::Relais);

    link().setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return banniere->etat() == Etat::Aucun; }));
}

} // namespace
} // namespace kovra
