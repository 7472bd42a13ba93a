// The notifications screen and the bell through their widgets on the
// embedded backend: the list and its empty texts, the chips and their
// count, the follow-ups row, opening (mark read, close, route) and the
// long-press toggle, the times and icons of the rows.
#include "core/data/data_fixture.h"
#include "services/boite_notifications.h"
#include "services/notification_service.h"
#include "support/notifications_factices.h"
#include "ui/common/navigateur.h"
#include "ui/notifications/cloche_notifications.h"
#include "ui/notifications/notifications_screen.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace kovra {
namespace {

using test::await;
using test::pumpEvents;
using test::waitUntil;

class NotificationsScreenTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        NotificationService::instance().reinitialiser();
        test::installerNotificationsFactices();
        BoiteNotifications::instance().demarrer(QStringLiteral("t1"), uid_);
    }
    void TearDown() override
    {
        navigateur_.reset();
        BoiteNotifications::instance().arreter();
        NotificationService::instance().reinitialiser();
        EmbeddedDataTest::TearDown();
    }

    QString chemin(const QString &id) const { return QStringLiteral("tenants/t1/users/%1/notifications/%2").arg(uid_, id); }
    void notice(const QString &id, const QString &titre, bool lue, QVariantMap data = {}, qint64 secondes = 1'750'000'000)
    {
        QVariantMap m;
        m.insert("titre", titre);
        m.insert("texte", QString(titre + QStringLiteral(" : détail")));
        m.insert("type", "ticket");
        m.insert("lue", lue);
        m.insert("le", QDateTime::fromSecsSinceEpoch(secondes));
        if (!data.isEmpty())
            m.insert("data", data);
        serverSet(chemin(id), backend::mapFromVariant(m));
    }
    NotificationsScreen &ouvrir(int relances = 0)
    {
        navigateur_ = std::make_unique<Navigateur>(new QWidget);
        ecran_ = new NotificationsScreen(relances, [this] { ++relancesOuvertes_; });
        navigateur_->pousser(ecran_);
        navigateur_->resize(600, 800);
        navigateur_->show();
        return *ecran_;
    }
    QRect rangee(int row) const { return ecran_->vue()->visualRect(ecran_->model()->index(row)); }
    void cliquer(int row) { QTest::mouseClick(ecran_->vue()->viewport(), Qt::LeftButton, {}, rangee(row).center()); }

    std::unique_ptr<Navigateur> navigateur_;
    QPointer<NotificationsScreen> ecran_;
    int relancesOuvertes_ = 0;
};

TEST_F(NotificationsScreenTest, EmptyTextsAndTheUnreadChipFollowTheInbox)
{
    auto &e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e.etat() == QStringLiteral("vide"); }));
    EXPECT_EQ(e.texteVide()->text(), QStringLiteral("Aucune notification."));
    EXPECT_EQ(e.puceNonLues()->text(), QStringLiteral("Non lues"));

    notice("lue", "Déjà vue", true);
    ASSERT_TRUE(waitUntil([&] { return e.model()->rowCount() == 1; }));
    e.puceNonLues()->click();
    EXPECT_EQ(e.etat(), QStringLiteral("vide"));
    EXPECT_EQ(e.texteVide()->text(), QStringLiteral("Aucune notification non lue."));

    for (const char *id : {"a", "b", "c"})
        notice(id, QStringLiteral("Ticket %1").arg(id), false);
    ASSERT_TRUE(waitUntil([&] { return e.puceNonLues()->text() == QStringLiteral("Non lues (3)"); }));
    ASSERT_TRUE(waitUntil([&] { return e.model()->rowCount() == 3; }));
    e.puceToutes()->click();
    EXPECT_EQ(e.model()->rowCount(), 4);
}

TEST_F(NotificationsScreenTest, TheFollowUpsRowShowsItsCountAndOpens)
{
    auto &e = ouvrir(2);
    EXPECT_EQ(e.ligneRelances()->findChild<QLabel *>("finRelances")->text(), QStringLiteral("2"));
    e.ligneRelances()->click();
    EXPECT_EQ(relancesOuvertes_, 1);
}

TEST_F(NotificationsScreenTest, OpeningMarksReadClosesTheScreenAndRoutesTheData)
{
    notice("doc", "Document signé", false, {{"type", "document"}, {"documentId", "d7"}});
    auto &e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e.model()->rowCount() == 1; }));
    cliquer(0);
    ASSERT_TRUE(waitUntil([&] { return navigateur_->profondeur() == 1; })) << "the screen closed";
    EXPECT_EQ(NotificationService::instance().cibleAOuvrir(), QStringLiteral("document:d7"));
    const auto doc = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(chemin("doc")).take()));
    EXPECT_EQ(doc->fields.at("lue"), backend::Value(true));
}

TEST_F(NotificationsScreenTest, ANoticeThatLeadsNowhereIsOnlyMarkedRead)
{
    notice("chat", "Message d'équipe", false, {{"type", "msg"}, {"compteId", "k"}, {"convId", "f"}});
    auto &e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e.model()->rowCount() == 1; }));
    cliquer(0);
    ASSERT_TRUE(waitUntil([&] { return e.model()->rowCount() == 1 && e.model()->notification(0).lue; }));
    pumpEvents(50);
    EXPECT_EQ(navigateur_->profondeur(), 2) << "the screen stays";
}

TEST_F(NotificationsScreenTest, AnOpenableNoticeAlreadyReadIsNotWrittenAgain)
{
    notice("conv", "Client en attente", true, {{"conversationId", "c5"}});
    const auto avant = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(chemin("conv")).take()));
    auto &e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e.model()->rowCount() == 1; }));
    cliquer(0);
    ASSERT_TRUE(waitUntil([&] { return navigateur_->profondeur() == 1; })) << "the screen closed";
    EXPECT_EQ(NotificationService::instance().conversationAOuvrir(), QStringLiteral("c5"));
    const auto apres = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(chemin("conv")).take()));
    EXPECT_EQ(apres->updateTime, avant->updateTime);
}

TEST_F(NotificationsScreenTest, TheContextMenuTogglesAReadNoticeBackToUnread)
{
    notice("lue", "Relue", true);
    auto &e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return e.model()->rowCount() == 1; }));
    EXPECT_EQ(BoiteNotifications::instance().nonLues(), 0);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, rangee(0).center(), e.vue()->viewport()->mapToGlobal(rangee(0).center()));
    QApplication::sendEvent(e.vue()->viewport(), &menu);
    ASSERT_TRUE(waitUntil([&] { return BoiteNotifications::instance().nonLues() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !e.model()->notification(0).lue; }));
}

TEST(NotificationRows, TimesIconsAndBadges)
{
    const QDateTime maintenant(QDate(2026, 3, 12), QTime(9, 0));
    EXPECT_EQ(NotificationDelegate::heure(QDateTime(QDate(2026, 3, 12), QTime(14, 5)), maintenant), "14:05");
    EXPECT_EQ(NotificationDelegate::heure(QDateTime(QDate(2026, 3, 11), QTime(14, 5)), maintenant), "11/03 14:05");
    EXPECT_EQ(NotificationDelegate::heure(std::nullopt, maintenant), "");

    const std::pair<const char *, const char *> icones[] = {
        {"ticket", "confirmation_number"}, {"fonds_detenus", "account_balance_wallet"},
        {"commandes_en_ligne", "shopping_bag"}, {"email", "mail"}, {"contrat_travail", "description"},
        {"reminder", "alarm"}, {"retour_fraude", "gpp_maybe"}, {"dimanche_pris", "event_available"},
        {"rapport_consulte", "insert_chart"}, {"template", "checklist"}, {"stock_handover", "inventory_2"},
        {"autre", "notifications"}};
    for (const auto &[type, icone] : icones)
        EXPECT_EQ(NotificationDelegate::icone(type), icone) << type;

    EXPECT_EQ(ClocheNotifications::texteBadge(0), "");
    EXPECT_EQ(ClocheNotifications::texteBadge(7), "7");
    EXPECT_EQ(ClocheNotifications::texteBadge(99), "99");
    EXPECT_EQ(ClocheNotifications::texteBadge(100), "99+");
}

} // namespace
} // namespace kovra
