// The desktop notices of a signed-in shell: colleagues' collections and new
// e-mails of the company inbox, from documents of the embedded backend.
#include "core/data/data_fixture.h"
#include "data/courrier_repositories.h"
#include "data/operation_repository.h"
#include "support/notifications_factices.h"
#include "services/notification_service.h"
#include "state/veilles_notices.h"

#include <QDateTime>

namespace kovra {
namespace {

using backend::Value;
using test::waitUntil;

constexpr qint64 kDebut = 1'800'000'000'000;

Value instant(qint64 ms)
{
    return Value::fromVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

class VeillesNoticesTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        NotificationService::instance().reinitialiser();
        NotificationService::instance().setSystemeInitialise(true);
        NotificationService::instance().setSonsActives(true);
        test::installerNotificationsFactices();
        NotificationService::instance().setHorloge([this] { return sons_ * 10'000; });
        QObject::connect(&NotificationService::instance(), &NotificationService::notificationDemandee, &contexte_,
                         [this](const DesktopNotification &n) { notices_.append(n); });
        QObject::connect(&NotificationService::instance(), &NotificationService::sonEntrantDemande, &contexte_,
                         [this] { ++sons_; });
    }
    void TearDown() override
    {
        NotificationService::instance().reinitialiser();
        EmbeddedDataTest::TearDown();
    }

    AppUser utilisateur(QVariantMap profil)
    {
        profil.insert(QStringLiteral("tenantId"), QStringLiteral("t1"));
        return AppUser::fromMap(uid_, profil);
    }
    void operation(const QString &id, const QString &par, const QString &ville, qint64 le, const QVariantMap &plus = {})
    {
        QVariantMap m{{"saisiParUid", par}, {"saisiParNom", "Awa"}, {"city", ville}, {"kind", "sale"},
                      {"contactName", "Bob"}, {"currency", "USD"}, {"paidAmount", 12.5}};
        for (auto it = plus.begin(); it != plus.end(); ++it)
            m.insert(it.key(), it.value());
        backend::Map champs = backend::mapFromVariant(m);
        champs.insert_or_assign(QStringLiteral("createdAt"), instant(le));
        serverSet(QStringLiteral("tenants/t1/operations/") + id, champs);
    }
    void email(const QString &id, qint64 date, bool lu, const QVariantMap &plus = {})
    {
        QVariantMap m{{"folder", "in"}, {"read", lu}, {"subject", "Devis"}, {"fromName", "Client SA"}};
        for (auto it = plus.begin(); it != plus.end(); ++it)
            m.insert(it.key(), it.value());
        backend::Map champs = backend::mapFromVariant(m);
        champs.insert_or_assign(QStringLiteral("date"), instant(date));
        serverSet(QStringLiteral("tenants/t1/emails/") + id, champs);
    }
    QStringList titres() const
    {
        QStringList t;
        for (const DesktopNotification &n : notices_)
            t << n.title;
        return t;
    }

    QObject contexte_;
    QList<DesktopNotification> notices_;
    int sons_ = 0;
};

TEST_F(VeillesNoticesTest, ACollectionByAColleagueRaisesOneNoticeWithItsAmounts)
{
    VeilleEncaissements veille([] { return kDebut; });
    veille.demarrer(QStringLiteral("t1"), utilisateur({{"role", "tenant_admin"}, {"notifyOperations", true}}));
    operation(QStringLiteral("avant"), QStringLiteral("x"), QString(), kDebut - 1000);
    operation(QStringLiteral("moi"), uid_, QString(), kDebut + 1000);
    operation(QStringLiteral("op1"), QStringLiteral("x"), QStringLiteral("Gombe"), kDebut + 2000,
              {{"payments", QVariantList{QVariantMap{{"currency", "USD"}, {"amount", 1200}},
                                         QVariantMap{{"currency", "CDF"}, {"amount", 50000}},
                                         QVariantMap{{"currency", "USD"}, {"amount", 34.5}}}},
               {"clientDetails", QVariantMap{{"entreprise", "Kin Services"}}}});
    ASSERT_TRUE(waitUntil([&] { return !notices_.isEmpty(); }));
    test::pumpEvents(150);
    ASSERT_EQ(notices_.size(), 1) << "neither his own nor one before the start";
    EXPECT_EQ(notices_[0].title, QStringLiteral("Awa vient d'enregistrer un encaissement"));
    EXPECT_EQ(notices_[0].body, QStringLiteral("Vente · 1\u202f234,5 USD + 50\u202f000 CDF — Kin Services"));
    EXPECT_EQ(notices_[0].id, NotificationService::identifiantPour(QStringLiteral("op_op1")));
    EXPECT_EQ(sons_, 1);

    // The same operation in a later list raises nothing again.
    operation(QStringLiteral("op2"), QStringLiteral("y"), QString(), kDebut + 3000, {{"kind", "invoice"}, {"contactName", ""}, {"phone", "+243810000000"}});
    ASSERT_TRUE(waitUntil([&] { return notices_.size() == 2; }));
    test::pumpEvents(150);
    EXPECT_EQ(notices_.size(), 2);
    EXPECT_EQ(notices_[1].body, QStringLiteral("Facture à payer · 12,5 USD — +243810000000"));
}

TEST_F(VeillesNoticesTest, ABranchOutsideANonAdministratorsScopeRaisesNothing)
{
    serverSet(QStringLiteral("tenants/t1/cities/c1"),
              backend::mapFromVariant({{"name", "Gombe"}, {"agents", QVariantList{QVariantMap{{"uid", uid_}}}}}));
    serverSet(QStringLiteral("tenants/t1/cities/c2"), backend::mapFromVariant({{"name", "Limete"}}));
    VeilleEncaissements veille([] { return kDebut; });
    veille.demarrer(QStringLiteral("t1"), utilisateur({{"notifyOperations", true}}));
    ASSERT_TRUE(waitUntil([&] { return veille.scope().cloisonne(); }));
    operation(QStringLiteral("limete"), QStringLiteral("x"), QStringLiteral("Limete"), kDebut + 1000);
    operation(QStringLiteral("gombe"), QStringLiteral("x"), QStringLiteral("Gombe"), kDebut + 2000);
    operation(QStringLiteral("inconnue"), QStringLiteral("x"), QStringLiteral("Ailleurs"), kDebut + 3000);
    ASSERT_TRUE(waitUntil([&] { return notices_.size() >= 2; }));
    test::pumpEvents(150);
    QStringList ids;
    for (const DesktopNotification &n : notices_)
        ids << QString::number(n.id);
    EXPECT_EQ(notices_.size(), 2);
    EXPECT_FALSE(ids.contains(QString::number(NotificationService::identifiantPour(QStringLiteral("op_limete")))));
}

TEST_F(VeillesNoticesTest, WithTheFlagOffNoOperationIsWatched)
{
    VeilleEncaissements veille([] { return kDebut; });
    veille.demarrer(QStringLiteral("t1"), utilisateur({{"role", "tenant_admin"}}));
    EXPECT_FALSE(veille.actif());
    operation(QStringLiteral("op"), QStringLiteral("x"), QString(), kDebut + 1000);
    test::pumpEvents(300);
    EXPECT_TRUE(notices_.isEmpty());
}

TEST_F(VeillesNoticesTest, OnlyUnreadEmailsFromTheStartOnRaiseANotice)
{
    email(QStringLiteral("ancien"), kDebut - 60'000, false);
    VeilleEmails veille([] { return kDebut; });
    veille.demarrer(QStringLiteral("t1"));
    email(QStringLiteral("lu"), kDebut + 1000, true);
    email(QStringLiteral("neuf"), kDebut + 2000, false, {{"contactName", ""}});
    email(QStringLiteral("contact"), kDebut + 3000, false, {{"contactName", "Maman Rose"}, {"subject", "Relance"}});
    ASSERT_TRUE(waitUntil([&] { return notices_.size() >= 2; }));
    test::pumpEvents(200);
    const QString enveloppe = QString(QChar(0x2709)) + QChar(0xFE0F) + QLatin1Char(' ');
    EXPECT_EQ(titres().size(), 2);
    EXPECT_TRUE(titres().contains(enveloppe + QStringLiteral("Client SA")));
    EXPECT_TRUE(titres().contains(enveloppe + QStringLiteral("Maman Rose")));
    email(QStringLiteral("neuf"), kDebut + 2000, false, {{"subject", "Devis modifié"}});
    test::pumpEvents(300);
    EXPECT_EQ(notices_.size(), 2) << "the same e-mail again raises nothing";
}

TEST(EmailMessage, DisplayNameAndDirection)
{
    struct Cas
    {
        const char *nom;
        QVariantMap m;
        QString attendu;
    };
    const QList<Cas> cas = {
        {"contact first", {{"folder", "in"}, {"contactName", "Rose"}, {"fromName", "X"}}, "Rose"},
        {"incoming sender name", {{"folder", "spam"}, {"fromName", "X"}, {"from", "x@a.b"}}, "X"},
        {"incoming address", {{"folder", "in"}, {"from", "x@a.b"}}, "x@a.b"},
        {"outgoing recipient", {{"folder", "out"}, {"from", "moi@a.b"}, {"to", "toi@a.b"}}, "toi@a.b"},
        {"archived outgoing", {{"folder", "archive"}, {"previousFolder", "out"}, {"to", "toi@a.b"}, {"from", "m"}}, "toi@a.b"},
        {"archived incoming", {{"folder", "trash"}, {"previousFolder", "in"}, {"to", "t"}, {"from", "x@a.b"}}, "x@a.b"},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(EmailMessage::fromMap(QStringLiteral("e"), c.m).nomAffiche(), c.attendu) << c.nom;
}

} // namespace
} // namespace kovra
