// Desktop notifications over D-Bus, against a session bus of the test's own
// (dbus-daemon started for it) and a small notification server registered
// there as org.freedesktop.Notifications: what Notify receives, the
// replacement of a notification shown again under its identifier, the click
// that hands the payload back, and a bus without any server.
#include "platform/plugins/notifications/notifications_dbus.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

class ServeurNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Recue
    {
        QString application;
        uint remplace;
        QString titre;
        QString corps;
        QStringList actions;
    };

    QList<Recue> recues;
    QList<uint> fermees;
    uint prochain = 40;

public Q_SLOTS:
    uint Notify(const QString &application, uint remplace, const QString &, const QString &titre,
                const QString &corps, const QStringList &actions, const QVariantMap &, int)
    {
        recues.append({application, remplace, titre, corps, actions});
        return remplace ? remplace : ++prochain;
    }
    void CloseNotification(uint numero) { fermees.append(numero); }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }

Q_SIGNALS:
    void ActionInvoked(uint numero, const QString &action);
    void NotificationClosed(uint numero, uint raison);
};

// A session bus for one test: a dbus-daemon of its own, stopped at the end.
class BusDeSession
{
public:
    BusDeSession()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        processus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                  QStringLiteral("--print-address=1")});
        if (!processus_.waitForStarted(10000))
            return;
        waitUntil([&] { return processus_.canReadLine(); }, 10000);
        adresse_ = QString::fromUtf8(processus_.readLine()).trimmed();
    }
    ~BusDeSession()
    {
        for (const QString &nom : noms_)
            QDBusConnection::disconnectFromBus(nom);
        processus_.kill();
        processus_.waitForFinished(5000);
    }
    bool pret() const { return !adresse_.isEmpty(); }
    QDBusConnection connexion(const QString &nom)
    {
        noms_.append(nom);
        return QDBusConnection::connectToBus(adresse_, nom);
    }

private:
    QProcess processus_;
    QString adresse_;
    QStringList noms_;
};

class NotificationsDBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!bus_.pret())
            GTEST_SKIP() << "dbus-daemon absent (scripts/install-deps installs it)";
        serveurBus_ = bus_.connexion(QStringLiteral("serveur"));
        ASSERT_TRUE(serveurBus_.isConnected());
        ASSERT_TRUE(serveurBus_.registerObject(NotificationsDBus::kChemin, &serveur_, QDBusConnection::ExportAllSlots |
                                                                                          QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(serveurBus_.registerService(NotificationsDBus::kService));
        facilite_ = std::make_unique<NotificationsDBus>(bus_.connexion(QStringLiteral("application")));
        NotificationsBureau::Reglages reglages;
        reglages.nomApplication = QStringLiteral("Kovra Voravoda");
        reglages.surActivation = [this](const QString &payload, const QString &action) {
            activations_.append(payload + QLatin1Char('#') + action);
        };
        facilite_->initialiser(reglages);
    }

    void cliquer(uint numero)
    {
        QDBusMessage signal = QDBusMessage::createSignal(NotificationsDBus::kChemin, NotificationsDBus::kService,
                                                         QStringLiteral("ActionInvoked"));
        signal << numero << QStringLiteral("default");
        serveurBus_.send(signal);
    }

    BusDeSession bus_;
    QDBusConnection serveurBus_{QString()};
    ServeurNotifications serveur_;
    std::unique_ptr<NotificationsDBus> facilite_;
    QStringList activations_;
};

TEST_F(NotificationsDBusTest, ANotificationReachesTheServerAndIsReplacedUnderItsIdentifier)
{
    facilite_->afficher(7, QStringLiteral("Awa"), QStringLiteral("Bonjour"), QStringLiteral("c1"));
    ASSERT_TRUE(waitUntil([&] { return serveur_.recues.size() == 1; }));
    const auto &premiere = serveur_.recues[0];
    EXPECT_EQ(premiere.application, QStringLiteral("Kovra Voravoda"));
    EXPECT_EQ(premiere.remplace, 0u);
    EXPECT_EQ(premiere.titre, QStringLiteral("Awa"));
    EXPECT_EQ(premiere.corps, QStringLiteral("Bonjour"));
    EXPECT_EQ(premiere.actions, (QStringList{QStringLiteral("default"), QString()})) << "a click, no button";

    // Wait until the server's number is known, then show again.
    pumpEvents(20);
    facilite_->afficher(7, QStringLiteral("Awa"), QStringLiteral("Vous êtes là ?"), QStringLiteral("c1"));
    facilite_->afficher(8, QStringLiteral("Dépenses"), QStringLiteral("3 à valider"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return serveur_.recues.size() == 3; }));
    EXPECT_EQ(serveur_.recues[1].remplace, 41u);
    EXPECT_EQ(serveur_.recues[2].remplace, 0u);
    EXPECT_TRUE(serveur_.recues[2].actions.isEmpty()) << "nothing to open, nothing to click";

    pumpEvents(20);
    facilite_->retirer(7);
    ASSERT_TRUE(waitUntil([&] { return !serveur_.fermees.isEmpty(); }));
    EXPECT_EQ(serveur_.fermees, QList<uint>{41u});
}

TEST_F(NotificationsDBusTest, AClickHandsBackThePayloadOfThatNotificationOnly)
{
    facilite_->afficher(7, QStringLiteral("Awa"), QStringLiteral("Bonjour"), QStringLiteral("c1"));
    facilite_->afficher(8, QStringLiteral("Info"), QStringLiteral("Sans suite"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return serveur_.recues.size() == 2; }));
    pumpEvents(20);

    cliquer(42); // the notice without payload
    cliquer(999); // another application's notice
    cliquer(41);
    ASSERT_TRUE(waitUntil([&] { return !activations_.isEmpty(); }));
    pumpEvents(50);
    EXPECT_EQ(activations_, QStringList{QStringLiteral("c1#")});
}

TEST(NotificationsDBusSansServeur, ABusWithoutNotificationServerMakesNothingFail)
{
    BusDeSession bus;
    if (!bus.pret())
        GTEST_SKIP() << "dbus-daemon absent";
    NotificationsDBus facilite(bus.connexion(QStringLiteral("seule")));
    NotificationsBureau::Reglages reglages;
    reglages.nomApplication = QStringLiteral("Kovra Voravoda");
    facilite.initialiser(reglages);
    facilite.afficher(1, QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("c1"));
    facilite.retirer(1);
    pumpEvents(100);
    EXPECT_FALSE(facilite.detailsLancement());

    NotificationsDBus sansBus(QDBusConnection(QStringLiteral("inexistante")));
    sansBus.initialiser(reglages);
    sansBus.afficher(1, QStringLiteral("T"), QStringLiteral("C"), std::nullopt);
}

} // namespace

#include "notifications_dbus_test.moc"
