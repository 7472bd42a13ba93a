// The server functions of the contact purge and the report of a contact,
// against the embedded backend's functions host and document server.
#include "core/data/data_fixture.h"
#include "data/commissions_staff_repository.h"
#include "data/contact_repository.h"
#include "data/report_repository.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovra {
namespace {

using test::await;

TEST(ClientDataCount, ReadFromTheAnswer)
{
    const QVariantMap answer{
        {"idm", "77"},
        {"messages", 12.9},
        {"total", 40},
        {"dudire", QVariantMap{{"datefin", "2026-03-01"}, {"deleted", 2}, {"error", QVariant()}}},
        {"tables", QVariantList{QVariantMap{{"table", "ventes"}, {"deleted", 30}}, QString("pas une table"),
                                QVariantMap{{"table", 5}}}}};
    const ClientDataCount c = ClientDataCount::fromMap(answer);
    EXPECT_EQ(c.idm, QStringLiteral("77"));
    EXPECT_EQ(c.messages, 12) << "numbers are truncated";
    EXPECT_EQ(c.total, 40);
    EXPECT_EQ(c.datefin, QStringLiteral("2026-03-01"));
    EXPECT_EQ(c.deleted, 2);
    EXPECT_TRUE(c.error.isEmpty());
    EXPECT_EQ(c.tables, (QList<TableClient>{{30, "ventes"}, {0, "5"}}));
    EXPECT_EQ(ClientDataCount::fromMap({}), ClientDataCount{});
}

TEST(PurgeClient, ReadFromTheAnswer)
{
    const PurgeClient p = PurgeClient::fromMap(
        {{"deletedMessages", 9}, {"notified", QVariantMap{{"email", false}, {"whatsapp", true}}},
         {"zomt", QVariantMap{{"totalDeleted", 31}}}});
    EXPECT_EQ(p.deletedMessages, 9);
    EXPECT_TRUE(p.notified);
    EXPECT_EQ(p.zomtDeleted, 31);
    const PurgeClient vide = PurgeClient::fromMap({{"notified", QVariantMap{{"email", false}}}});
    EXPECT_FALSE(vide.notified);
    EXPECT_EQ(vide.zomtDeleted, 0);
}

class ContactFunctionsTest : public test::EmbeddedDataTest
{
protected:
    void repondre(const QString &nom, QJsonObject reponse)
    {
        backend_->functions().registerFunction(
            nom, [this, nom, reponse](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                appels.append({nom, data.toObject().toVariantMap()});
                co_return reponse;
            });
    }
    QList<std::pair<QString, QVariantMap>> appels;
};

TEST_F(ContactFunctionsTest, CallsCarryTheirDataAndReadTheirAnswers)
{
    repondre("refreshZomtInfo", QJsonObject{{"matched", 1}, {"updated", 1}});
    repondre("countClientData", QJsonObject{{"idm", "77"}, {"messages", 3}});
    repondre("purgeClientData", QJsonObject{{"zomt", QJsonObject{{"totalDeleted", 4}}}});
    repondre("staffAttribuerCompte", QJsonObject{});
    ContactRepository depot;
    const ActualisationZomt a = await(depot.refreshZomtInfo(QStringLiteral("  77 ")));
    EXPECT_EQ(a.updated, 1);
    EXPECT_EQ(await(depot.countClientData(QStringLiteral("c1"))).messages, 3);
    EXPECT_EQ(await(depot.purgeClient(QStringLiteral("c1"), false)).zomtDeleted, 4);
    await(depot.refreshZomtInfo(QStringLiteral("   ")));
    await(CommissionsStaffRepository().attribuerCompte(QStringLiteral("c1"), QStringLiteral("u7")));
    ASSERT_EQ(appels.size(), 5);
    EXPECT_EQ(appels[0].second, (QVariantMap{{"idm", "77"}}));
    EXPECT_EQ(appels[1].second, (QVariantMap{{"conversationId", "c1"}}));
    EXPECT_EQ(appels[2].second, (QVariantMap{{"conversationId", "c1"}, {"purgeZomt", true}, {"notify", false}}));
    EXPECT_TRUE(appels[3].second.isEmpty()) << "a blank idm is left out";
    EXPECT_EQ(appels[4].second, (QVariantMap{{"conversationId", "c1"}, {"uid", "u7"}}));
}

TEST_F(ContactFunctionsTest, UnofferedFunctionsFailUnavailable)
{
    for (const char *nom : {"countClientData", "purgeClientData"}) {
        try {
            if (QLatin1String(nom) == QLatin1String("countClientData"))
                await(ContactRepository().countClientData(QStringLiteral("c1")));
            else
                await(ContactRepository().purgeClient(QStringLiteral("c1"), true));
            ADD_FAILURE() << nom << " answered";
        } catch (const CallableException &e) {
            EXPECT_EQ(e.code(), QStringLiteral("unavailable")) << nom;
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST_F(ContactFunctionsTest, FieldStaffAreTheAgentsTechniciansAndSalesmenSortedByName)
{
    serverSet("tenants/t1/users/u1", {{"role", backend::Value("agent")}, {"displayName", backend::Value("zoé")}});
    serverSet("tenants/t1/users/u2", {{"role", backend::Value("tenant_admin")}, {"displayName", backend::Value("Admin")}});
    serverSet("tenants/t1/users/u3", {{"role", backend::Value("technicien")}, {"email", backend::Value("bob@x.cd")}});
    serverSet("tenants/t1/users/u4", {{"role", backend::Value("commercial")}});
    const QList<MembreTerrain> equipe = await(CommissionsStaffRepository::equipeTerrain(QStringLiteral("t1")));
    EXPECT_EQ(equipe, (QList<MembreTerrain>{{"bob@x.cd", "technicien", "u3"}, {"zoé", "agent", "u1"}, {"—", "commercial", "u4"}}));
}

TEST_F(ContactFunctionsTest, AReportIsStoredAndStandsOfflineWithoutWaiting)
{
    ReportRepository depot(QStringLiteral("t1"));
    await(depot.signaler(QStringLiteral("Rose"), QStringLiteral("c1"), QStringLiteral("Autre"), QStringLiteral("  insultes "),
                         QStringLiteral("Awa"), QStringLiteral("u1")));
    backend::QuerySnapshot s = await(db().collection(QStringLiteral("tenants/t1/reports")).get(backend::Source::Server));
    ASSERT_EQ(s.size(), 1);
    const QVariantMap m = backend::mapToVariant(s.docs().first().data());
    EXPECT_EQ(m.value("note"), QStringLiteral("insultes"));
    EXPECT_EQ(m.value("status"), QStringLiteral("open"));
    EXPECT_EQ(m.value("reporterUid"), QStringLiteral("u1"));
    EXPECT_TRUE(m.value("createdAt").isValid());

    NetworkService::instance().setEnLigne(false);
    link().setState(backend::NetworkLink::State::Offline);
    await(depot.signaler(QStringLiteral("Paul"), QStringLiteral("c2"), QStringLiteral("Autre"), {}, {}, {}));
    link().setState(backend::NetworkLink::State::Online);
    NetworkService::instance().setEnLigne(true);
    EXPECT_TRUE(test::waitUntil([&] {
        return await(db().collection(QStringLiteral("tenants/t1/reports")).get(backend::Source::Server)).size() == 2;
    })) << "the offline report goes up with the link";
}

} // namespace
} // namespace kovra
