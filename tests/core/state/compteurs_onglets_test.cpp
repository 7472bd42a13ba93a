// Tab badges counted from documents of the embedded backend: open tickets
// by the user's ticket scope, mail of every kind the user receives, and the
// notice of a new internal mail item.
#include "core/data/data_fixture.h"
#include "core/models/house_scope.h"
#include "data/ticket_badge.h"
#include "support/notifications_factices.h"
#include "services/notification_service.h"
#include "state/compteurs_onglets.h"

namespace kovra {
namespace {

using backend::Value;
using test::waitUntil;

AppUser utilisateur(const QString &uid, QVariantMap profil)
{
    profil.insert(QStringLiteral("tenantId"), QStringLiteral("t1"));
    return AppUser::fromMap(uid, profil);
}

QVariantMap ticket(const QVariant &statut, const QVariant &assigneA = {})
{
    QVariantMap t;
    if (statut.isValid())
        t.insert(QStringLiteral("statut"), statut);
    if (assigneA.isValid())
        t.insert(QStringLiteral("assigneA"), assigneA);
    return t;
}

TEST(TicketBadge, WhoCountsEveryTicket)
{
    struct Cas
    {
        const char *nom;
        QVariantMap profil;
        bool total;
    };
    const QList<Cas> cas = {
        {"administrateur", {{"role", "tenant_admin"}}, true},
        {"operations", {{"canTicketsOperations", true}}, true},
        {"technique", {{"canTicketsTechnique", true}}, true},
        {"relation client seule", {{"canTicketsRelationClient", true}}, true},
        {"aucun droit", {}, false},
        {"technicien sans droit", {{"role", "technicien"}}, false},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(badgeTicketsTotal(utilisateur(QStringLiteral("u"), c.profil)), c.total) << c.nom;
}

TEST(TicketBadge, CountingRepeatsTheQueryConditions)
{
    const QVariantMap moi{{QStringLiteral("uid"), QStringLiteral("u1")}};
    const QVariantMap autre{{QStringLiteral("uid"), QStringLiteral("u2")}};
    const QVariantList tickets = {
        ticket(QStringLiteral("nouveau"), moi),       ticket(QStringLiteral("a_confirmer"), moi),
        ticket(QStringLiteral("en_cours"), autre),    ticket(QStringLiteral("resolu"), moi),
        ticket(QStringLiteral("attente_client"), QStringLiteral("u1")), // not a map
        ticket({}, moi),                              ticket(42, moi),
    };
    EXPECT_EQ(compteBadgeTickets(tickets, true, QStringLiteral("u1")), 4) << "every open ticket, a_confirmer included";
    EXPECT_EQ(compteBadgeTickets(tickets, false, QStringLiteral("u1")), 1) << "only open ones assigned to me";
}

class CompteursOngletsTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        NotificationService::instance().reinitialiser();
        NotificationService::instance().setSystemeInitialise(true);
        test::installerNotificationsFactices();
        QObject::connect(&NotificationService::instance(), &NotificationService::notificationDemandee, &contexte_,
                         [this](const DesktopNotification &n) { notices_.append(n); });
    }
    void TearDown() override
    {
        compteurs_.arreter();
        NotificationService::instance().reinitialiser();
        EmbeddedDataTest::TearDown();
    }

    void ecrire(const QString &chemin, const QVariantMap &champs) { serverSet(chemin, backend::mapFromVariant(champs)); }
    void ecrireLot(const QString &collection, int n, const QVariantMap &champs)
    {
        QList<backend::WriteOp> ops;
        for (int i = 0; i < n; ++i)
            ops.append(backend::WriteOp::set(
                backend::ResourcePath::parse(QStringLiteral("%1/d%2").arg(collection).arg(i)).take(),
                backend::mapFromVariant(champs)));
        test::await(backend_->documentServer().adminCommit(ops));
    }
    bool attendreBadge(const QString &onglet, int attendu, int unread = 0, int pending = 0)
    {
        const bool ok = waitUntil([&] { return compteurs_.badgeFor(onglet, unread, pending) == attendu; });
        if (!ok)
            ADD_FAILURE() << onglet.toStdString() << " : " << compteurs_.badgeFor(onglet, unread, pending)
                          << " au lieu de " << attendu;
        return ok;
    }

    CompteursOnglets compteurs_;
    QObject contexte_;
    QList<DesktopNotification> notices_;
};

TEST_F(CompteursOngletsTest, OpenTicketsFollowTheUsersScope)
{
    test::HouseScope maison(QStringLiteral("t1"));
    const QVariantMap moi{{QStringLiteral("uid"), uid_}};
    ecrire(QStringLiteral("tenants/t1/tickets/a"), ticket(QStringLiteral("nouveau"), moi));
    ecrire(QStringLiteral("tenants/t1/tickets/b"), ticket(QStringLiteral("a_confirmer"), moi));
    ecrire(QStringLiteral("tenants/t1/tickets/c"), ticket(QStringLiteral("en_cours"), QVariantMap{{"uid", "x"}}));
    ecrire(QStringLiteral("tenants/t1/tickets/d"), ticket(QStringLiteral("clos"), moi));

    compteurs_.brancher(utilisateur(uid_, {}), false);
    ASSERT_TRUE(attendreBadge(QStringLiteral("rappels"), 1, 0, 7));

    compteurs_.brancher(utilisateur(uid_, {{"canTicketsRelationClient", true}}), false);
    EXPECT_EQ(compteurs_.tickets(), 0) << "a new key starts again from 0";
    ASSERT_TRUE(attendreBadge(QStringLiteral("rappels"), 3, 0, 7));

    ecrire(QStringLiteral("tenants/t1/tickets/e"), ticket(QStringLiteral("pris_en_charge")));
    ASSERT_TRUE(attendreBadge(QStringLiteral("rappels"), 4, 0, 7)) << "live";
}

TEST_F(CompteursOngletsTest, WithTicketsOffTheRemindersTabShowsThePendingCounter)
{
    test::HouseScope maison(QStringLiteral("maison"));
    compteurs_.brancher(utilisateur(uid_, {{"role", "tenant_admin"}}), false);
    EXPECT_TRUE(compteurs_.cleTickets().isEmpty());
    EXPECT_EQ(compteurs_.badgeFor(QStringLiteral("rappels"), 3, 7), 7);
    EXPECT_EQ(compteurs_.badgeFor(QStringLiteral("chat"), 3, 7), 3);
    EXPECT_EQ(compteurs_.badgeFor(QStringLiteral("stock"), 3, 7), 0);
}

TEST_F(CompteursOngletsTest, ATechnicianCountsHisOwnMailButNotTheCompanyInbox)
{
    ecrireLot(QStringLiteral("tenants/t1/emails"), 2, {{"folder", "in"}, {"read", false}});
    ecrireLot(QStringLiteral("tenants/t1/boitesCourrier/") + uid_ + QStringLiteral("/elements"), 3,
              {{"dossier", "reception"}, {"lu", false}, {"envoyeLe", 1}});
    ecrire(QStringLiteral("tenants/t1/boitesMail/active"), {{"attribueeA", QStringList{uid_}}, {"active", true}});
    ecrire(QStringLiteral("tenants/t1/boitesMail/inactive"), {{"attribueeA", QStringList{uid_}}, {"active", false}});
    ecrire(QStringLiteral("tenants/t1/boitesMail/retiree"),
           {{"attribueeA", QStringList{uid_}}, {"active", true}, {"retiree", true}});
    for (const char *boite : {"active", "inactive", "retiree"})
        ecrireLot(QStringLiteral("tenants/t1/boitesMail/%1/courriels").arg(QLatin1String(boite)), 4,
                  {{"folder", "in"}, {"read", false}});

    compteurs_.brancher(utilisateur(uid_, {{"role", "technicien"}}), true);
    ASSERT_TRUE(attendreBadge(QStringLiteral("messagerie"), 3 + 4));
    EXPECT_EQ(compteurs_.badgeFor(QStringLiteral("emails"), 0, 0), 7) << "the same number on both mail tabs";

    compteurs_.brancher(utilisateur(uid_, {{"role", "technicien"}, {"canEmailClient", true}}), true);
    ASSERT_TRUE(attendreBadge(QStringLiteral("messagerie"), 3 + 4 + 2));

    ecrire(QStringLiteral("tenants/t1/boitesMail/active"), {{"attribueeA", QStringList{uid_}}, {"active", false}});
    ASSERT_TRUE(attendreBadge(QStringLiteral("messagerie"), 3 + 2)) << "a box deactivated stops counting at once";
}

TEST_F(CompteursOngletsTest, CountsStopAtTheirCeilings)
{
    ecrire(QStringLiteral("tenants/t1/boitesMail/b"), {{"attribueeA", QStringList{uid_}}, {"active", true}});
    ecrireLot(QStringLiteral("tenants/t1/boitesMail/b/courriels"), 101, {{"folder", "in"}, {"read", false}});
    ecrireLot(QStringLiteral("tenants/t1/boitesCourrier/") + uid_ + QStringLiteral("/elements"), 501,
              {{"dossier", "reception"}, {"lu", false}, {"envoyeLe", 1}});
    compteurs_.brancher(utilisateur(uid_, {{"role", "technicien"}}), false);
    ASSERT_TRUE(attendreBadge(QStringLiteral("messagerie"), 100 + 500));
}

TEST_F(CompteursOngletsTest, OnlyANewUnreadInternalItemRaisesANotice)
{
    const QString boite = QStringLiteral("tenants/t1/boitesCourrier/") + uid_ + QStringLiteral("/elements/");
    ecrire(boite + QStringLiteral("ancien"), {{"dossier", "reception"}, {"lu", false}, {"envoyeLe", 1},
                                             {"de", QVariantMap{{"nom", "Awa"}}}, {"sujet", "Ancien"}});
    compteurs_.brancher(utilisateur(uid_, {}), false);
    ASSERT_TRUE(attendreBadge(QStringLiteral("messagerie"), 1));
    test::pumpEvents(100);
    EXPECT_TRUE(notices_.isEmpty()) << "the item already there only sets the reference";

    ecrire(boite + QStringLiteral("lu"), {{"dossier", "reception"}, {"lu", true}, {"envoyeLe", 2},
                                         {"de", QVariantMap{{"nom", "Awa"}}}, {"sujet", "Déjà lu"}});
    ecrire(boite + QStringLiteral("neuf"), {{"dossier", "reception"}, {"lu", false}, {"envoyeLe", 3},
                                           {"de", QVariantMap{{"nom", "Jean"}}}, {"sujet", ""},
                                           {"extrait", "Pouvez-vous…"}, {"mentionne", true}});
    ASSERT_TRUE(waitUntil([&] { return !notices_.isEmpty(); }));
    test::pumpEvents(100);
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_EQ(notices_[0].title, QStringLiteral("@ Jean vous a mentionné"));
    EXPECT_EQ(notices_[0].body, QStringLiteral("Pouvez-vous…"));
    EXPECT_EQ(notices_[0].payload, QStringLiteral("courrier:neuf"));

    NotificationService::instance().activer(notices_[0].payload.value_or(QString()));
    EXPECT_EQ(NotificationService::instance().cibleAOuvrir(), std::optional<QString>(QStringLiteral("neuf")));
}

} // namespace
} // namespace kovra
