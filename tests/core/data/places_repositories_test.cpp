// The workspace's places against the embedded backend: branches saved with
// the users' mirrors of where they are officers or cashiers, the trade and
// contact sectors, and the interventions log with its setting.
#include "core/data/data_fixture.h"
#include "data/city_repository.h"
#include "data/intervention_repository.h"
#include "data/sector_repository.h"

namespace kovra::test {
namespace {

using namespace backend;

class PlacesTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        devenir(QStringLiteral("tenant_admin")); // designations are an administrator's
    }
    void devenir(const QString &role)
    {
        QVariantMap claims = tenantClaims();
        claims.insert(QStringLiteral("role"), role);
        ASSERT_TRUE(backend_->authServer().setCustomClaims(uid_, claims).ok());
        await(backend_->auth().signInWithEmailAndPassword(QStringLiteral("agent@kovra.test"), QStringLiteral("motdepasse1")));
    }
    std::optional<Map> serveur(const QString &path)
    {
        const std::optional<Document> d = await(backend_->documentServer().adminGet(ResourcePath::parse(path).take()));
        if (!d)
            return std::nullopt;
        return d->fields;
    }
    QStringList liste(const QString &path, const QString &cle)
    {
        QStringList out;
        const std::optional<Map> m = serveur(path);
        if (!m || !m->count(cle))
            return {QStringLiteral("<absent>")};
        for (const Value &v : m->at(cle).toArray())
            out << v.toString();
        return out;
    }
    static CityAgent agent(const QString &uid) { return CityAgent{uid, uid.toUpper(), std::nullopt, std::nullopt}; }
};

// --- Branches ---------------------------------------------------------------------

TEST_F(PlacesTest, SavingABranchMirrorsItsOfficersAndCashiers)
{
    CityRepository repo(QStringLiteral("t1"));
    City gombe;
    gombe.name = QStringLiteral(" Gombe ");
    gombe.relations = {agent("r1")};
    gombe.cashiers = {agent("c1"), agent("r1")};
    gombe.agents = {agent("a1")};
    gombe.cityId = await(repo.save(gombe));
    ASSERT_FALSE(gombe.cityId.isEmpty());
    const Map stocke = *serveur(QStringLiteral("tenants/t1/cities/") + gombe.cityId);
    EXPECT_EQ(stocke.at(QStringLiteral("rr")), Value(0)) << "a new branch starts its turns at 0";

    City blanche;
    blanche.name = QStringLiteral("   ");
    blanche.cashiers = {agent("c1")};
    await(repo.save(blanche));
    City lemba;
    lemba.name = QStringLiteral("Lemba");
    lemba.cashiers = {agent("c1")};
    lemba.cityId = await(repo.save(lemba));

    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/c1"), QStringLiteral("cashCities")), QStringList({"Gombe", "Lemba"}))
        << "a blank branch name is nobody's";
    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/r1"), QStringLiteral("relationCities")), QStringList({"Gombe"}));
    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/r1"), QStringLiteral("cashCities")), QStringList({"Gombe"}));
    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/a1"), QStringLiteral("cashCities")), QStringList({"<absent>"}))
        << "on-duty agents are not mirrored";

    // The cashier taken out of Gombe keeps only Lemba; the officer taken out
    // of every list gets empty lists, not stale ones.
    gombe.cashiers = {};
    gombe.relations = {};
    await(repo.save(gombe, {QStringLiteral("c1"), QStringLiteral("r1")}, {QStringLiteral("r1")}));
    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/c1"), QStringLiteral("cashCities")), QStringList({"Lemba"}));
    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/r1"), QStringLiteral("cashCities")), QStringList());
    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/r1"), QStringLiteral("relationCities")), QStringList());
    EXPECT_EQ(serveur(QStringLiteral("tenants/t1/cities/") + gombe.cityId)->at(QStringLiteral("rr")), Value(0))
        << "an update leaves the turn counter alone";

    // Deleting Lemba takes it off its cashier.
    await(repo.remove(lemba.cityId));
    EXPECT_FALSE(serveur(QStringLiteral("tenants/t1/cities/") + lemba.cityId).has_value());
    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/c1"), QStringLiteral("cashCities")), QStringList());

    const QList<City> villes = await(repo.fetch());
    ASSERT_EQ(villes.size(), 2);
    EXPECT_EQ(villes[1].name, QStringLiteral(" Gombe ")) << "by name: the blank one sorts first";
}

TEST_F(PlacesTest, AMirrorThatCannotBeWrittenNeverFailsTheBranch)
{
    devenir(QStringLiteral("agent")); // may write the branch, not other users' records
    LogRecorder log;
    CityRepository repo(QStringLiteral("t1"));
    City c;
    c.name = QStringLiteral("Gombe");
    c.cashiers = {agent("c1")};
    QString id;
    EXPECT_NO_THROW(id = await(repo.save(c)));
    EXPECT_TRUE(serveur(QStringLiteral("tenants/t1/cities/") + id).has_value());
    EXPECT_TRUE(waitUntil([&] { return !log.withPrefix(QStringLiteral("[SUCCURSALES] Miroir des désignations : ")).isEmpty(); }));
}

TEST_F(PlacesTest, ABranchThatCannotBeReadIsDeletedAllTheSameAndNobodyIsReMirrored)
{
    serverSet(QStringLiteral("tenants/t1/cities/g"),
              Map{{QStringLiteral("name"), Value("Gombe")}, {QStringLiteral("cashierUids"), Value(Array{Value("c1")})}});
    serverSet(QStringLiteral("tenants/t1/users/c1"), Map{{QStringLiteral("cashCities"), Value(Array{Value("Gombe")})}});
    // Offline with nothing cached: the branch reads as empty.
    NetworkService::instance().setEnLigne(false);
    link().setState(NetworkLink::State::Offline);
    QCoro::Task<void> suppression = CityRepository(QStringLiteral("t1")).remove(QStringLiteral("g"));
    link().setState(NetworkLink::State::Online);
    NetworkService::instance().setEnLigne(true);
    await(std::move(suppression));
    ASSERT_TRUE(waitUntil([&] { return !serveur(QStringLiteral("tenants/t1/cities/g")).has_value(); }));
    EXPECT_EQ(liste(QStringLiteral("tenants/t1/users/c1"), QStringLiteral("cashCities")), QStringList({"Gombe"}));
}

// --- Sectors --------------------------------------------------------------------

TEST_F(PlacesTest, ContactSectorsAreSeededOnceAndKeptInOrder)
{
    SectorRepository repo(QStringLiteral("t1"));
    await(repo.ensureDefaults());
    QStringList noms = await(repo.fetch());
    ASSERT_EQ(noms.size(), 15);
    EXPECT_EQ(noms.first(), QStringLiteral("Alimentation & supérette"));
    EXPECT_EQ(noms.last(), QStringLiteral("Autre"));
    const Map premier = *serveur(QStringLiteral("tenants/t1/sectors/sector_0"));
    EXPECT_EQ(premier.at(QStringLiteral("order")), Value(0));
    EXPECT_EQ(premier.at(QStringLiteral("createdAt")).type(), ValueType::Timestamp);

    // Added after the highest order, whatever the gaps.
    serverSet(QStringLiteral("tenants/t1/sectors/sector_3"), Map{{QStringLiteral("name"), Value("Hôtel")}, {QStringLiteral("order"), Value(40)}});
    await(repo.add(QStringLiteral("  Mines  ")));
    await(repo.add(QStringLiteral("   ")));
    noms = await(repo.fetch());
    ASSERT_EQ(noms.size(), 16);
    EXPECT_EQ(noms.mid(14), QStringList({"Hôtel", "Mines"}));

    // A blank name is listed for editing and left out of the choices.
    await(repo.rename(QStringLiteral("sector_1"), QStringLiteral("   ")));
    EXPECT_EQ(await(repo.fetch()).size(), 15);
    QList<SecteurContact> docs;
    Subscription s = repo.watchDocs([&](QList<SecteurContact> d) { docs = d; });
    ASSERT_TRUE(waitUntil([&] { return docs.size() == 16; }));
    EXPECT_EQ(docs[1], (SecteurContact{QStringLiteral("sector_1"), QString()}));
    s.cancel();

    await(repo.remove(QStringLiteral("sector_1")));
    EXPECT_EQ(await(repo.fetch()).size(), 15);
}

TEST_F(PlacesTest, AWorkspaceWithItsOwnSectorIsNotSeededAndAddStartsAtZero)
{
    SectorRepository vide(QStringLiteral("t1"));
    await(vide.add(QStringLiteral("Mines")));
    const QList<DocumentSnapshot> docs = await(db().collection(vide.collectionPath()).get()).docs();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].get(QStringLiteral("order")), Value(0));
    await(vide.ensureDefaults());
    EXPECT_EQ(await(vide.fetch()), QStringList({"Mines"}));
}

TEST_F(PlacesTest, OnlyAStoredFalseHidesATradeSector)
{
    serverSet(QStringLiteral("voravodaSectors/s1"), Map{{QStringLiteral("name"), Value(" Commerce ")}, {QStringLiteral("order"), Value(2)}});
    serverSet(QStringLiteral("voravodaSectors/s2"), Map{{QStringLiteral("name"), Value("Santé")}, {QStringLiteral("order"), Value(1)}, {QStringLiteral("active"), Value(false)}});
    serverSet(QStringLiteral("voravodaSectors/s3"), Map{{QStringLiteral("name"), Value("Écoles")}, {QStringLiteral("order"), Value(3)}, {QStringLiteral("active"), Value()}});
    VoravodaSectorRepository repo;
    const QList<VoravodaSector> actifs = await(repo.fetch());
    ASSERT_EQ(actifs.size(), 2);
    EXPECT_EQ(actifs[0].name(), QStringLiteral("Commerce"));
    EXPECT_EQ(actifs[1].id(), QStringLiteral("s3"));
    QList<VoravodaSector> tous;
    Subscription s = repo.watchAll([&](QList<VoravodaSector> l) { tous = l; });
    ASSERT_TRUE(waitUntil([&] { return tous.size() == 3; }));
    EXPECT_EQ(tous[0].id(), QStringLiteral("s2"));
}

// --- Interventions -----------------------------------------------------------------

TEST_F(PlacesTest, InterventionsAreStampedByTheServerAndListedNewestFirst)
{
    InterventionRepository repo(QStringLiteral("t1"));
    Intervention i;
    i.conversationId = QStringLiteral("243810000000");
    i.description = QStringLiteral("  Installation du routeur ");
    i.byUid = uid_;
    i.at = QDateTime::fromMSecsSinceEpoch(0);
    const QDateTime avant = QDateTime::currentDateTimeUtc().addSecs(-5);
    await(repo.add(i));
    const QList<Intervention> miennes = await(repo.fetchMine(uid_, avant, avant.addSecs(3600)));
    ASSERT_EQ(miennes.size(), 1);
    EXPECT_EQ(miennes[0].description, QStringLiteral("Installation du routeur"));
    EXPECT_GE(miennes[0].at, avant) << "the record's own time is not used";
    EXPECT_EQ(miennes[0].modeLabel(), QStringLiteral("Sur place"));

    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1765000000000);
    const auto ecrire = [&](const QString &id, const QString &par, int s, const QString &description) {
        serverSet(QStringLiteral("tenants/t1/interventions/") + id,
                  Map{{QStringLiteral("byUid"), Value(par)}, {QStringLiteral("description"), Value(description)},
                      {QStringLiteral("mode"), Value("Distance")},
                      {QStringLiteral("at"), Value(Timestamp::fromDateTime(t0.addSecs(s)))}});
    };
    ecrire(QStringLiteral("a"), QStringLiteral("u1"), 1, QStringLiteral("Réglage"));
    ecrire(QStringLiteral("b"), QStringLiteral("u2"), 2, QStringLiteral("Autre chose"));
    ecrire(QStringLiteral("c"), QStringLiteral("u1"), 3, QStringLiteral("réglage "));
    ecrire(QStringLiteral("d"), QStringLiteral("u1"), 4, QStringLiteral("Formation"));
    QStringList ids;
    for (const Intervention &x : await(repo.fetchAll(QString(), t0, t0.addSecs(10))))
        ids << x.id;
    EXPECT_EQ(ids, QStringList({"d", "c", "b", "a"}));
    ids.clear();
    for (const Intervention &x : await(repo.fetchAll(QStringLiteral("u2"), t0, t0.addSecs(10))))
        ids << x.id;
    EXPECT_EQ(ids, QStringList({"b"}));
    EXPECT_EQ(await(repo.myDescriptions(QStringLiteral("u1"))), QStringList({"Formation", "réglage"}));
    EXPECT_EQ(await(repo.fetchMine(QStringLiteral("u1"), t0, t0.addSecs(10)))[0].modeLabel(), QStringLiteral("Sur place"))
        << "only \"distance\" exactly reads as remote";
}

TEST_F(PlacesTest, InterventionSettingsDefaultToNotifyAndMergeOnlyWhatIsGiven)
{
    InterventionRepository repo(QStringLiteral("t1"));
    ReglagesInterventions r = await(repo.fetchSettings());
    EXPECT_TRUE(r.notify);
    EXPECT_TRUE(r.templateName.isEmpty());
    await(repo.saveSettings(true, QStringLiteral("confirmation"), QStringLiteral("fr")));
    await(repo.saveSettings(false, std::nullopt, std::nullopt));
    r = await(repo.fetchSettings());
    EXPECT_FALSE(r.notify);
    EXPECT_EQ(r.templateName, QStringLiteral("confirmation"));
    EXPECT_EQ(r.templateLang, QStringLiteral("fr"));
}

} // namespace
} // namespace kovra::test
