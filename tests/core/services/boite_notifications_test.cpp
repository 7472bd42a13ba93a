// The in-app notification inbox against the embedded backend: the unread
// count and its cap, which arrivals are announced on the desktop, the list,
// and the read marks.
#include "../data/data_fixture.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "services/boite_notifications.h"
#include "support/notifications_factices.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

class BoiteNotificationsTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        NotificationService::instance().reinitialiser();
        NotificationService::instance().setSystemeInitialise(true);
        facilite_ = installerNotificationsFactices();
    }
    void TearDown() override
    {
        BoiteNotifications::instance().arreter();
        NotificationService::instance().reinitialiser();
        EmbeddedDataTest::TearDown();
    }

    QString chemin(const QString &id) const
    {
        return QStringLiteral("tenants/t1/users/%1/notifications/%2").arg(uid_, id);
    }

    // Written by the server, as its functions do.
    void deposer(const QList<std::pair<QString, backend::Map>> &notices)
    {
        QList<backend::WriteOp> ops;
        for (const auto &[id, data] : notices)
            ops.append(backend::WriteOp::set(backend::ResourcePath::parse(chemin(id)).take(), data));
        await(backend_->documentServer().adminCommit(ops));
    }

    static backend::Map notice(const QString &titre, bool lue, qint64 secondes = 1'750'000'000)
    {
        return backend::Map{{QStringLiteral("titre"), backend::Value(titre)},
                            {QStringLiteral("texte"), backend::Value(titre + QStringLiteral(" : détail"))},
                            {QStringLiteral("type"), backend::Value(QStringLiteral("ticket"))},
                            {QStringLiteral("lue"), backend::Value(lue)},
                            {QStringLiteral("le"), backend::Value(backend::Timestamp{secondes, 0})}};
    }

    BoiteNotifications &boite() { return BoiteNotifications::instance(); }
    FaciliteFactice *facilite_ = nullptr;
};

TEST_F(BoiteNotificationsTest, UnreadNoticesAtStartAreCountedButOnlyLaterArrivalsAreAnnounced)
{
    deposer({{QStringLiteral("n1"), notice(QStringLiteral("Ancienne"), false)},
             {QStringLiteral("n2"), notice(QStringLiteral("Lue"), true)}});
    boite().demarrer(QStringLiteral("t1"), uid_);
    ASSERT_TRUE(waitUntil([&] { return boite().nonLues() == 1; }));
    pumpEvents(50);
    EXPECT_TRUE(facilite_->affichees.isEmpty());

    deposer({{QStringLiteral("n3"), notice(QStringLiteral("Dépenses à valider"), false)}});
    ASSERT_TRUE(waitUntil([&] { return boite().nonLues() == 2; }));
    ASSERT_EQ(facilite_->affichees.size(), 1);
    EXPECT_EQ(facilite_->affichees[0].titre, QStringLiteral("Dépenses à valider"));
    EXPECT_EQ(facilite_->affichees[0].corps, QStringLiteral("Dépenses à valider : détail"));
    EXPECT_EQ(facilite_->affichees[0].id, NotificationService::identifiantPour(QStringLiteral("op_boite_n3")));

    // A mark written by this device is no arrival.
    await(boite().marquer(QStringLiteral("n2"), false));
    ASSERT_TRUE(waitUntil([&] { return boite().nonLues() == 3; }));
    pumpEvents(50);
    EXPECT_EQ(facilite_->affichees.size(), 1);

    boite().arreter();
    EXPECT_EQ(boite().nonLues(), 0);
    EXPECT_TRUE(boite().tenantId().isEmpty());
}

TEST_F(BoiteNotificationsTest, TheCountStopsAt99AndReadingAllMarksEveryOne)
{
    QList<std::pair<QString, backend::Map>> notices;
    for (int i = 0; i < 150; ++i)
        notices.append({QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), notice(QStringLiteral("N%1").arg(i), false)});
    deposer(notices);
    boite().demarrer(QStringLiteral("t1"), uid_);
    ASSERT_TRUE(waitUntil([&] { return boite().nonLues() == 99; }));

    await(boite().toutLire());
    ASSERT_TRUE(waitUntil([&] { return boite().nonLues() == 0; }));
    const auto doc = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(chemin("n149")).take()));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->fields.at(QStringLiteral("lue")), backend::Value(true));
}

TEST_F(BoiteNotificationsTest, TheListHoldsTheNewestFirstReadOrNot)
{
    deposer({{QStringLiteral("vieille"), notice(QStringLiteral("Vieille"), true, 1'700'000'000)},
             {QStringLiteral("neuve"), notice(QStringLiteral("Neuve"), false, 1'750'000'000)}});
    boite().demarrer(QStringLiteral("t1"), uid_);
    QList<NotificationBoite> liste;
    Subscription s = boite().liste([&](QList<NotificationBoite> l) { liste = std::move(l); });
    ASSERT_TRUE(waitUntil([&] { return liste.size() == 2; }));
    EXPECT_EQ(liste[0].id, QStringLiteral("neuve"));
    EXPECT_FALSE(liste[0].lue);
    EXPECT_TRUE(liste[1].lue);
    ASSERT_TRUE(liste[0].le);
    EXPECT_EQ(liste[0].le->toSecsSinceEpoch(), 1'750'000'000);
}

TEST_F(BoiteNotificationsTest, StartingAgainForTheSameUserKeepsTheWatchAndEmptyIdentifiersDoNothing)
{
    boite().demarrer(QString(), uid_);
    EXPECT_FALSE(boite().enVeille());
    boite().demarrer(QStringLiteral("t1"), uid_);
    ASSERT_TRUE(waitUntil([&] { return boite().enVeille(); }));
    pumpEvents(50);
    boite().demarrer(QStringLiteral("t1"), uid_);
    deposer({{QStringLiteral("n1"), notice(QStringLiteral("Nouvelle"), false)}});
    ASSERT_TRUE(waitUntil([&] { return boite().nonLues() == 1; }));
    EXPECT_EQ(facilite_->affichees.size(), 1) << "the running watch kept its first answer";
}

TEST(NotificationBoite, ReadsItsFieldsAsTheScreenShowsThem)
{
    const QDateTime le = QDateTime::fromSecsSinceEpoch(1'750'000'000);
    const NotificationBoite sansLue = NotificationBoite::fromMap(QStringLiteral("a"), {{"titre", "T"}, {"le", "hier"}});
    EXPECT_FALSE(sansLue.lue);
    EXPECT_FALSE(sansLue.le);
    EXPECT_EQ(sansLue.libelleBouton(), QStringLiteral("Ouvrir"));
    const NotificationBoite complete = NotificationBoite::fromMap(
        QStringLiteral("b"), {{"lue", true}, {"le", le}, {"data", QVariantMap{{"bouton", "Voir la file"}}}});
    EXPECT_TRUE(complete.lue);
    EXPECT_EQ(complete.le, le);
    EXPECT_EQ(complete.libelleBouton(), QStringLiteral("Voir la file"));
    EXPECT_FALSE(NotificationBoite::fromMap(QStringLiteral("c"), {{"lue", "true"}}).lue);
}

} // namespace
