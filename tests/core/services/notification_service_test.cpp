// The desktop notifications of the process: what each show operation asks
// of the system's facility, which clicks become which open requests, the
// routing of inbox notices, and the incoming sound's source and rhythm.
#include "platform/plugins/external_links.h"
#include "platform/plugins/file_cache.h"
#include "services/marque_app.h"
#include "services/notification_service.h"
#include "support/notifications_factices.h"
#include "support/test_support.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace kovra;
using kovra::test::await;

namespace {

class NotificationServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service().reinitialiser();
        facilite = test::installerNotificationsFactices(&joues);
        service().setHorloge([this] { return clock; });
        QObject::connect(&service(), &NotificationService::sonEntrantDemande, &receiver, [this] { ++sounds; });
        QObject::connect(&service(), &NotificationService::conversationAOuvrirChangee, &receiver,
                         [this] { conversationsEntendues.append(service().conversationAOuvrir().value_or(QString())); });
        QObject::connect(&service(), &NotificationService::messagerieAOuvrir, &receiver,
                         [this](const QString &compte, const QString &conv) { messageries.append(compte + '/' + conv); });
    }
    void TearDown() override
    {
        ExternalLinks::setHandler({});
        service().reinitialiser();
    }

    static NotificationService &service() { return NotificationService::instance(); }

    QObject receiver;
    test::FaciliteFactice *facilite = nullptr;
    QList<QUrl> joues;
    QStringList conversationsEntendues;
    QStringList messageries;
    int sounds = 0;
    qint64 clock = 1'750'000'000'000;
};

TEST_F(NotificationServiceTest, InitPreparesTheFacilityOnceWithTheApplicationsIdentity)
{
    service().notifyDesktopMessage(QStringLiteral("Bonjour"), QStringLiteral("Awa"), QStringLiteral("c1"));
    EXPECT_TRUE(facilite->affichees.isEmpty()) << "nothing is shown before init";

    await(service().init());
    await(service().init());
    EXPECT_EQ(facilite->initialisations, 1);
    EXPECT_EQ(facilite->reglages.nomApplication, MarqueApp::instance().nom());
    EXPECT_EQ(facilite->reglages.idModeleApplication, QStringLiteral("GroupeOvrel.Kovra"));
    EXPECT_FALSE(facilite->reglages.guidActivation.isEmpty());
    EXPECT_TRUE(service().systemeInitialise());
}

TEST_F(NotificationServiceTest, EachShowOperationAsksForItsKeyTitleBodyAndPayload)
{
    await(service().init());
    service().setConversationOuverte(QStringLiteral("ouverte"));
    service().setMessagerieOuverte(QStringLiteral("fil-ouvert"));
    const QString marque = MarqueApp::instance().nom();

    struct Cas
    {
        const char *nom;
        std::function<void()> montrer;
        std::optional<test::FaciliteFactice::Affichee> attendu;
    };
    using A = test::FaciliteFactice::Affichee;
    auto id = [](const char *cle) { return NotificationService::identifiantPour(QString::fromUtf8(cle)); };
    const QList<Cas> cas = {
        {"message", [] { service().notifyDesktopMessage("Bonjour", "Awa", "c1"); },
         A{id("c1"), "Awa", "Bonjour", QStringLiteral("c1")}},
        {"message without a name takes the brand", [] { service().notifyDesktopMessage("Salut", "", "c2"); },
         A{id("c2"), marque, "Salut", QStringLiteral("c2")}},
        {"message of the open conversation", [] { service().notifyDesktopMessage("x", "Awa", "ouverte"); },
         std::nullopt},
        {"assignment", [] { service().notifyDesktopAssignment("Awa", "c3"); },
         A{id("asg_c3"), "Nouveau client à suivre", "Awa vous a été assigné.", QStringLiteral("c3")}},
        {"assignment of the open conversation", [] { service().notifyDesktopAssignment("Awa", "ouverte"); },
         std::nullopt},
        {"business event", [] { service().notifyDesktopOperation("3 à Kinshasa", "dep1", "Dépenses"); },
         A{id("op_dep1"), "Dépenses", "3 à Kinshasa", std::nullopt}},
        {"internal mail", [] { service().notifyDesktopCourrier("Réunion", "m7", "Courrier"); },
         A{id("courrier_m7"), "Courrier", "Réunion", QStringLiteral("courrier:m7")}},
        {"staff chat", [] { service().notifierMessagerie("k1", "fil2", "On déjeune ?", "Jean"); },
         A{id("msg_fil2"), "Jean", "On déjeune ?", QStringLiteral("msg:k1|fil2")}},
        {"staff chat of the open thread", [] { service().notifierMessagerie("k1", "fil-ouvert", "x", "Jean"); },
         std::nullopt},
        {"staff chat without a thread", [] { service().notifierMessagerie("k1", "", "x", "Jean"); }, std::nullopt},
    };
    for (const Cas &c : cas) {
        facilite->affichees.clear();
        c.montrer();
        if (!c.attendu) {
            EXPECT_TRUE(facilite->affichees.isEmpty()) << c.nom;
            continue;
        }
        ASSERT_EQ(facilite->affichees.size(), 1) << c.nom;
        const auto &a = facilite->affichees.first();
        EXPECT_EQ(a.id, c.attendu->id) << c.nom;
        EXPECT_EQ(a.titre, c.attendu->titre) << c.nom;
        EXPECT_EQ(a.corps, c.attendu->corps) << c.nom;
        EXPECT_EQ(a.payload, c.attendu->payload) << c.nom;
    }
}

TEST_F(NotificationServiceTest, IdentifiersAreStableNonNegativeAndSharedByOneKey)
{
    for (const char *cle : {"c1", "asg_c1", "op_x", "", "une clé plus longue avec des accents éè"}) {
        const int id = NotificationService::identifiantPour(QString::fromUtf8(cle));
        EXPECT_GE(id, 0) << cle;
        EXPECT_EQ(id, NotificationService::identifiantPour(QString::fromUtf8(cle))) << cle;
    }
    EXPECT_EQ(NotificationService::idNotificationAppel(QStringLiteral("call9")),
              NotificationService::identifiantPour(QStringLiteral("call9")));
    service().retirerNotificationAppel(QStringLiteral("call9"));
    EXPECT_EQ(facilite->retirees, QList<int>{NotificationService::identifiantPour(QStringLiteral("call9"))});
}

TEST_F(NotificationServiceTest, AClickOnANotificationBecomesTheRequestItNames)
{
    await(service().init());
    struct Cas
    {
        const char *payload;
        std::optional<QString> conversation;
        std::optional<QString> cible;
        QStringList messagerie;
    };
    const QList<Cas> cas = {
        {"c42", QStringLiteral("c42"), std::nullopt, {}},
        {"courrier:m4", std::nullopt, QStringLiteral("m4"), {}},
        {"msg:k1|fil2", std::nullopt, std::nullopt, {QStringLiteral("k1/fil2")}},
        {"msg:a|b|c", std::nullopt, std::nullopt, {}},
        {"", std::nullopt, std::nullopt, {}},
    };
    for (const Cas &c : cas) {
        service().setConversationAOuvrir(std::nullopt);
        service().setCibleAOuvrir(std::nullopt);
        messageries.clear();
        facilite->reglages.surActivation(QString::fromUtf8(c.payload), QString());
        EXPECT_EQ(service().conversationAOuvrir(), c.conversation) << c.payload;
        EXPECT_EQ(service().cibleAOuvrir(), c.cible) << c.payload;
        EXPECT_EQ(messageries, c.messagerie) << c.payload;
    }
}

TEST_F(NotificationServiceTest, InboxDataIsRoutedByItsType)
{
    struct Cas
    {
        const char *nom;
        QVariantMap data;
        bool ouvrable;
        bool agi;
        std::optional<QString> cible;
        std::optional<QString> conversation;
    };
    const QList<Cas> cas = {
        {"document", {{"type", "document"}, {"documentId", "d1"}}, true, true, QStringLiteral("document:d1"), {}},
        {"document without id", {{"type", "document"}}, true, true, std::nullopt, {}},
        {"order", {{"type", "commande_en_ligne"}, {"commandeId", "o9"}}, true, true, QStringLiteral("commande:o9"), {}},
        {"orders", {{"type", "commandes_en_ligne"}}, true, true, QStringLiteral("commande:"), {}},
        {"expenses", {{"type", "depenses_a_valider"}, {"city", "Kinshasa"}}, true, true,
         QStringLiteral("depenses:Kinshasa"), {}},
        {"pay model", {{"type", "modele_e_contrat"}}, true, true, QStringLiteral("modeleE:"), {}},
        {"register", {{"type", "registre_courrier"}, {"registreId", "r3"}}, true, true, QStringLiteral("registre:r3"), {}},
        {"mail", {{"type", "courrier"}, {"courrierId", "m1"}}, true, true, QStringLiteral("m1"), {}},
        {"conversation", {{"type", "ticket"}, {"conversationId", "c5"}}, true, true, {}, QStringLiteral("c5")},
        {"conversation id null", {{"type", "ticket"}, {"conversationId", QVariant()}}, false, false, {}, {}},
        {"staff chat", {{"type", "msg"}, {"compteId", "k"}, {"convId", "f"}}, false, true, {}, {}},
        {"nothing to open", {{"type", "reminder"}}, false, false, {}, {}},
    };
    for (const Cas &c : cas) {
        service().setConversationAOuvrir(std::nullopt);
        service().setCibleAOuvrir(std::nullopt);
        EXPECT_EQ(NotificationService::ouvrable(c.data), c.ouvrable) << c.nom;
        EXPECT_EQ(service().ouvrirDonnees(c.data), c.agi) << c.nom;
        EXPECT_EQ(service().cibleAOuvrir(), c.cible) << c.nom;
        EXPECT_EQ(service().conversationAOuvrir(), c.conversation) << c.nom;
    }
}

TEST_F(NotificationServiceTest, TheSameConversationRequestedTwiceIsHeardTwice)
{
    const QVariantMap data{{"conversationId", "c5"}};
    service().ouvrirDonnees(data);
    service().ouvrirDonnees(data);
    EXPECT_EQ(conversationsEntendues, (QStringList{"c5", "c5"}));
}

TEST_F(NotificationServiceTest, BlogLinksOpenOnlyOverHttps)
{
    QList<QUrl> ouverts;
    ExternalLinks::setHandler([&](const QUrl &u) {
        ouverts.append(u);
        return true;
    });
    for (const char *url : {"  https://kovra.test/blog/1 ", "http://kovra.test/blog/2", "javascript:alert(1)", "::"})
        EXPECT_TRUE(service().ouvrirDonnees({{"type", "blog"}, {"url", url}})) << url;
    EXPECT_EQ(ouverts, QList<QUrl>{QUrl(QStringLiteral("https://kovra.test/blog/1"))});
}

TEST_F(NotificationServiceTest, TheIncomingSoundPlaysAtMostOnceIn1200MillisecondsWhenOn)
{
    service().playIncomingSound();
    EXPECT_EQ(sounds, 0) << "off until configured";

    int telechargements = 0;
    service().setTelechargement([&](QUrl) -> QCoro::Task<QString> {
        ++telechargements;
        co_return QStringLiteral("/cache/son.mp3");
    });
    await(service().configureSound(true, QStringLiteral("https://kovra.test/son.mp3")));
    await(service().configureSound(true, QStringLiteral("https://kovra.test/son.mp3")));
    EXPECT_EQ(telechargements, 1) << "the same address is downloaded once";

    service().playIncomingSound();
    clock += 1100;
    service().playIncomingSound();
    clock += 100;
    service().playIncomingSound();
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(joues, (QList<QUrl>{QUrl::fromLocalFile("/cache/son.mp3"), QUrl::fromLocalFile("/cache/son.mp3")}));

    await(service().configureSound(false, QStringLiteral("https://kovra.test/son.mp3")));
    clock += 5000;
    service().playIncomingSound();
    EXPECT_EQ(sounds, 2) << "off again";
    EXPECT_FALSE(service().sonUrl());
}

TEST_F(NotificationServiceTest, ASoundThatCannotBeDownloadedPlaysFromItsAddressAndNoAddressPlaysTheBuiltInOne)
{
    service().setTelechargement([](QUrl) -> QCoro::Task<QString> {
        throw EchecTelechargement("hors ligne");
        co_return QString();
    });
    await(service().configureSound(true, QStringLiteral("https://kovra.test/son.mp3")));
    EXPECT_FALSE(service().sonFichier());
    service().playIncomingSound();
    ASSERT_EQ(joues.size(), 1);
    EXPECT_EQ(joues.last(), QUrl(QStringLiteral("https://kovra.test/son.mp3")));

    await(service().configureSound(true, std::nullopt));
    clock += 2000;
    service().playIncomingSound();
    ASSERT_EQ(joues.size(), 2);
    EXPECT_EQ(joues.last(), LecteurSon::sonIntegre());
}

TEST(LecteurSon, TheBuiltInChimeIsAWellFormedPcmWave)
{
    const QByteArray wav = LecteurSon::carillonWav();
    ASSERT_GT(wav.size(), 44);
    EXPECT_TRUE(wav.startsWith("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    const quint32 riff = qFromLittleEndian<quint32>(wav.constData() + 4);
    const quint32 data = qFromLittleEndian<quint32>(wav.constData() + 40);
    EXPECT_EQ(riff, quint32(wav.size() - 8));
    EXPECT_EQ(data, quint32(wav.size() - 44));
}

} // namespace
