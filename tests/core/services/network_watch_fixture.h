#pragma once
// Shared helpers of the network watch tests: a connectivity facility the test
// drives, a clock it moves, a database switch it counts, and fixtures that
// put the process-wide watch (NetworkService, FirestoreHealth, their
// timings) back to their defaults around each test.
#include "core/data/data_fixture.h"
#include "platform/plugins/connectivity.h"
#include "services/firestore_health.h"
#include "services/network_service.h"
#include "services/network_timings.h"

#include <QCoroTimer>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace kovra::test {

class FakeConnectivity : public Connectivity
{
public:
    QCoro::Task<QStringList> interfacesActives() override
    {
        ++lectures;
        if (echoue)
            throw std::runtime_error("connectivité indisponible");
        QStringList copie = interfaces;
        co_return copie;
    }

    // The system reports a change.
    void signaler(const QStringList &nouvelles)
    {
        interfaces = nouvelles;
        Q_EMIT changed(nouvelles);
    }

    QStringList interfaces{QStringLiteral("eth0")};
    bool echoue = false;
    int lectures = 0;
};

inline void resetNetworkWatch()
{
    NetworkService::instance().reinitialiser();
    FirestoreHealth::instance().reinitialiser();
    networkTimings() = NetworkTimings{};
}

// What a network watch test drives. Timers short, clock frozen until moved.
template <typename Base>
class NetworkWatchFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        resetNetworkWatch();
        NetworkTimings &t = networkTimings();
        t.nowMs = [this] { return horloge; };
        t.delaiRepriseMs = 10;
        t.intervalleContreVerificationMs = 20;
        t.limiteLectureSondeMs = 150;
        t.attenteRegainCourteMs = 1;
        t.attenteRegainLongueMs = 2;
        t.delaiCacheSeulMs = 150;
        // A hang that the test releases at its end.
        porte.setSingleShot(true);
        porte.start(3600 * 1000);
        NetworkService::instance().reinitialiser(); // interaction time taken from the test clock
    }

    void TearDown() override
    {
        // Steps still hung on the gate end against a switch that touches nothing.
        NetworkService::instance().setInterrupteurBase([](bool) -> QCoro::Task<void> { co_return; });
        porte.start(0);
        pumpEvents(20);
        resetNetworkWatch();
        pumpEvents(10);
        Base::TearDown();
    }

    NetworkService &net() { return NetworkService::instance(); }
    FirestoreHealth &health() { return FirestoreHealth::instance(); }

    // Installs a fake connectivity facility (owned by the service).
    FakeConnectivity *connectiviteFactice()
    {
        auto *c = new FakeConnectivity();
        net().setConnectivite(c);
        return c;
    }

    // Counts the database switch's calls ("off", "on") instead of touching a database.
    void compterBascules()
    {
        net().setInterrupteurBase([this](bool actif) -> QCoro::Task<void> {
            bascules.append(actif ? QStringLiteral("on") : QStringLiteral("off"));
            co_return;
        });
    }

    // Servers that answer `repond` to every check; counts them.
    void serveurs(bool repond, qint64 dureeMs = 0)
    {
        net().setVerification([this, repond, dureeMs]() -> QCoro::Task<bool> {
            ++verifications;
            horloge += dureeMs;
            co_return repond;
        });
    }

    void avancer(qint64 ms) { horloge += ms; }

    qint64 horloge = 1'700'000'000'000;
    QStringList bascules;
    int verifications = 0;
    QTimer porte;
    LogRecorder journal;
};

} // namespace kovra::test
