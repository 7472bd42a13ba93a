#include "platform/backend/network_link.h"
#include "platform/plugins/connectivity.h"
#include "support/test_support.h"

#include <QNetworkInterface>
#include <gtest/gtest.h>
#include <memory>

namespace kovra {
namespace {

using backend::NetworkLink;
using test::await;
using test::pumpEvents;
using test::waitUntil;

// A facility whose list the test sets and whose changes it signals.
class ListeFixe : public Connectivity
{
public:
    QCoro::Task<QStringList> interfacesActives() override
    {
        QStringList copie = liste;
        co_return copie;
    }
    void changer(const QStringList &l)
    {
        liste = l;
        Q_EMIT changed(l);
    }
    QStringList liste{QStringLiteral("eth0")};
};

TEST(SystemConnectivity, PollingSignalsEachChangeOnce)
{
    QStringList systeme{QStringLiteral("eth0")};
    SystemConnectivity::Options options;
    options.informationSysteme = false;
    options.intervalleScrutationMs = 5;
    options.lister = [&systeme] { return systeme; };
    SystemConnectivity c(options);
    EXPECT_FALSE(c.suitInformationSysteme());
    QList<QStringList> recus;
    QObject::connect(&c, &Connectivity::changed, [&](const QStringList &l) { recus.append(l); });

    EXPECT_EQ(await(c.interfacesActives()), QStringList{QStringLiteral("eth0")});
    pumpEvents(30);
    EXPECT_TRUE(recus.isEmpty()); // nothing moved

    const QList<QStringList> suite = {{}, {QStringLiteral("wlan0")}, {QStringLiteral("eth0"), QStringLiteral("wlan0")}};
    for (const QStringList &etape : suite) {
        systeme = etape;
        ASSERT_TRUE(waitUntil([&] { return !recus.isEmpty() && recus.last() == etape; }));
        pumpEvents(20);
    }
    EXPECT_EQ(recus, suite);
}

TEST(SystemConnectivity, TheSystemListHasNoLoopbackAndOnlyRunningInterfaces)
{
    const QStringList noms = SystemConnectivity::interfacesDuSysteme();
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const bool attendu = !(i.flags() & QNetworkInterface::IsLoopBack) && (i.flags() & QNetworkInterface::IsUp)
                             && (i.flags() & QNetworkInterface::IsRunning);
        EXPECT_EQ(noms.contains(i.name()), attendu) << i.name().toStdString();
    }
    EXPECT_FALSE(noms.contains(QStringLiteral("lo")));
}

TEST(SystemConnectivity, TheDefaultFacilityAnswersWhicheverSourceDrivesIt)
{
    SystemConnectivity c;
    const QStringList noms = await(c.interfacesActives());
    if (!c.suitInformationSysteme()) {
        EXPECT_EQ(noms, SystemConnectivity::interfacesDuSysteme());
    }
    EXPECT_FALSE(noms.contains(QStringLiteral("lo")));
}

TEST(LinkedConnectivity, AnOfflineLinkMeansNoInterfaceWhateverTheSystemSays)
{
    ListeFixe systeme;
    NetworkLink link;
    LinkedConnectivity c(&systeme, &link);
    QList<QStringList> recus;
    QObject::connect(&c, &Connectivity::changed, [&](const QStringList &l) { recus.append(l); });

    EXPECT_EQ(await(c.interfacesActives()), QStringList{QStringLiteral("eth0")});
    link.setState(NetworkLink::State::Offline);
    ASSERT_TRUE(waitUntil([&] { return recus.size() == 1; }));
    EXPECT_TRUE(recus.last().isEmpty());
    EXPECT_TRUE(await(c.interfacesActives()).isEmpty());

    // The system moves while the link is cut: still nothing.
    systeme.changer({QStringLiteral("wlan0")});
    ASSERT_EQ(recus.size(), 2);
    EXPECT_TRUE(recus.last().isEmpty());

    // A frozen link is a link: the system's list shows again.
    link.setState(NetworkLink::State::Frozen);
    ASSERT_TRUE(waitUntil([&] { return recus.size() == 3; }));
    EXPECT_EQ(recus.last(), QStringList{QStringLiteral("wlan0")});
    systeme.changer({QStringLiteral("eth1")});
    EXPECT_EQ(recus.last(), QStringList{QStringLiteral("eth1")});
}

TEST(LinkedConnectivity, OutlivesTheSystemFacilityAndTheLink)
{
    auto systeme = std::make_unique<ListeFixe>();
    auto link = std::make_unique<NetworkLink>();
    LinkedConnectivity c(systeme.get(), link.get());
    link->setState(NetworkLink::State::Offline);
    link.reset();
    systeme.reset();
    pumpEvents(20);
    EXPECT_TRUE(await(c.interfacesActives()).isEmpty());
}

} // namespace
} // namespace kovra
