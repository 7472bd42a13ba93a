// The field staff of the commissions and the report of a contact, against
// the embedded backend's functions host and document server.
#include "core/data/data_fixture.h"
#include "data/commissions_staff_repository.h"
#include "data/report_repository.h"

#include <QJsonObject>

namespace kovra {
namespace {

using test::await;

class StaffAndReportTest : public test::EmbeddedDataTest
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

TEST_F(StaffAndReportTest, AnAccountIsGivenToAStaffMember)
{
    repondre("staffAttribuerCompte", QJsonObject{});
    await(CommissionsStaffRepository().attribuerCompte(QStringLiteral("c1"), QStringLiteral("u7")));
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels[0].second, (QVariantMap{{"conversationId", "c1"}, {"uid", "u7"}}));
}

TEST_F(StaffAndReportTest, FieldStaffAreTheAgentsTechniciansAndSalesmenSortedByName)
{
    serverSet("tenants/t1/users/u1", {{"role", backend::Value("agent")}, {"displayName", backend::Value("zoé")}});
    serverSet("tenants/t1/users/u2", {{"role", backend::Value("tenant_admin")}, {"displayName", backend::Value("Admin")}});
    serverSet("tenants/t1/users/u3", {{"role", backend::Value("technicien")}, {"email", backend::Value("bob@x.cd")}});
    serverSet("tenants/t1/users/u4", {{"role", backend::Value("commercial")}});
    const QList<MembreTerrain> equipe = await(CommissionsStaffRepository::equipeTerrain(QStringLiteral("t1")));
    EXPECT_EQ(equipe, (QList<MembreTerrain>{{"bob@x.cd", "technicien", "u3"}, {"zoé", "agent", "u1"}, {"—", "commercial", "u4"}}));
}

TEST_F(StaffAndReportTest, AReportIsStoredAndStandsOfflineWithoutWaiting)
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
