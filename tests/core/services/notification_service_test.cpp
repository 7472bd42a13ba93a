// The desktop alert requests of the process: when a notification is asked
// of the system side, what it says, and how often the incoming sound plays.
#include "services/marque_app.h"
#include "services/notification_service.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

class NotificationServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service().reinitialiser();
        service().setHorloge([this] { return clock; });
        QObject::connect(&service(), &NotificationService::notificationDemandee, &receiver,
                         [this](const DesktopNotification &n) { shown.append(n); });
        QObject::connect(&service(), &NotificationService::sonEntrantDemande, &receiver, [this] { ++sounds; });
    }
    void TearDown() override { service().reinitialiser(); }

    static NotificationService &service() { return NotificationService::instance(); }

    QObject receiver;
    QList<DesktopNotification> shown;
    int sounds = 0;
    qint64 clock = 1'750'000'000'000;
};

TEST_F(NotificationServiceTest, NothingIsAskedBeforeTheSystemSideIsReadyNorForTheOpenConversation)
{
    service().notifyDesktopMessage(QStringLiteral("Bonjour"), QStringLiteral("Awa"), QStringLiteral("c1"));
    service().notifyDesktopAssignment(QStringLiteral("Awa"), QStringLiteral("c1"));
    EXPECT_TRUE(shown.isEmpty());

    service().setSystemeInitialise(true);
    service().setConversationOuverte(QStringLiteral("c1"));
    service().notifyDesktopMessage(QStringLiteral("Bonjour"), QStringLiteral("Awa"), QStringLiteral("c1"));
    service().notifyDesktopAssignment(QStringLiteral("Awa"), QStringLiteral("c1"));
    EXPECT_TRUE(shown.isEmpty());

    service().notifyDesktopMessage(QStringLiteral("Vous avez le prix ?"), QString(), QStringLiteral("c2"));
    service().notifyDesktopAssignment(QStringLiteral("Bob"), QStringLiteral("c2"));
    service().setConversationOuverte(std::nullopt);
    service().notifyDesktopMessage(QStringLiteral("Encore"), QStringLiteral("Awa"), QStringLiteral("c1"));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].title, MarqueApp::instance().nom());
    EXPECT_EQ(shown[0].body, QStringLiteral("Vous avez le prix ?"));
    EXPECT_EQ(shown[0].payload, QStringLiteral("c2"));
    EXPECT_EQ(shown[1].title, QStringLiteral("Nouveau client à suivre"));
    EXPECT_EQ(shown[1].body, QStringLiteral("Bob vous a été assigné."));
    EXPECT_EQ(shown[1].payload, QStringLiteral("c2"));
    // One identifier per conversation, another for its assignment.
    EXPECT_EQ(shown[0].id, NotificationService::identifiantPour(QStringLiteral("c2")));
    EXPECT_EQ(shown[1].id, NotificationService::identifiantPour(QStringLiteral("asg_c2")));
    EXPECT_NE(shown[0].id, shown[1].id);
    EXPECT_EQ(shown[2].id, NotificationService::identifiantPour(QStringLiteral("c1")));
    EXPECT_GE(shown[2].id, 0);
}

TEST_F(NotificationServiceTest, TheIncomingSoundPlaysAtMostOnceIn1200Milliseconds)
{
    service().playIncomingSound();
    clock += 1199;
    service().playIncomingSound();
    EXPECT_EQ(sounds, 1);
    clock += 1;
    service().playIncomingSound();
    EXPECT_EQ(sounds, 2);
    service().setSonsActives(false);
    clock += 5000;
    service().playIncomingSound();
    EXPECT_EQ(sounds, 2);
}

} // namespace
