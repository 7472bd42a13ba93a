// Internal links: the record's reading and writing rules, the address
// checks, the order of lists, and who sees which link on the embedded
// backend with the application's document rules installed.
#include "data/liens_internes_repository.h"
#include "core/data/data_fixture.h"
#include "services/regles_documents.h"

namespace kovra {
namespace {

using test::await;
using test::waitUntil;

TEST(LienInterne, Normalisation)
{
    struct Cas
    {
        const char *entree;
        const char *attendu;
    };
    const Cas cas[] = {
        {"  ", ""},
        {"console.exemple.com/app", "https://console.exemple.com/app"},
        {" http://exemple.com ", "http://exemple.com"},
        {"ftp://exemple.com", "ftp://exemple.com"},
        {"git+ssh://hote.exemple", "git+ssh://hote.exemple"},
        {"mailto:a@b.c", "https://mailto:a@b.c"},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(normaliserLien(QString::fromUtf8(c.entree)), QString::fromUtf8(c.attendu)) << c.entree;
}

TEST(LienInterne, ReasonsOfRefusal)
{
    const QString invalide = QStringLiteral("Lien invalide : il doit commencer par https:// et viser un site.");
    const QString base = QStringLiteral("https://exemple.com/");
    const QString a2000 = base + QString(2000 - base.size(), QLatin1Char('a'));
    // Without a scheme, the added "https://" counts in the length.
    const QString sansSchema2001 = QStringLiteral("exemple.com/") + QString(2001 - 8 - 12, QLatin1Char('a'));
    struct Cas
    {
        QString entree;
        std::optional<QString> motif;
    };
    const QList<Cas> cas = {
        {QString(), QStringLiteral("Indiquez le lien.")},
        {QStringLiteral("exemple.com"), std::nullopt},
        {QStringLiteral("ftp://exemple.com"), invalide},
        {QStringLiteral("https://intranet"), invalide},
        {QStringLiteral("https://"), invalide},
        {a2000, std::nullopt},
        {a2000 + QLatin1Char('a'), QStringLiteral("Lien trop long.")},
        {sansSchema2001, QStringLiteral("Lien trop long.")},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(motifLienInvalide(c.entree), c.motif) << c.entree.left(40).toStdString();
    EXPECT_EQ(normaliserLien(sansSchema2001).size(), 2001);
}

TEST(LienInterne, ReadingAndWritingTheRecord)
{
    const LienInterne lu = LienInterne::fromMap(
        QStringLiteral("l1"), {{"titre", 12}, {"agents", QVariantList{"a", 3, "a"}}, {"ouverture", "Systeme"}});
    EXPECT_EQ(lu.titre, QStringLiteral("12"));
    EXPECT_EQ(lu.description, QString());
    EXPECT_EQ(lu.agents, (QStringList{"a", "3", "a"}));
    EXPECT_EQ(lu.ordre, 0);
    EXPECT_EQ(lu.ouverture, LienInterne::kIci) << "only exactly \"systeme\" opens outside";
    EXPECT_TRUE(LienInterne::fromMap("x", {{"agents", "a"}}).agents.isEmpty());

    LienInterne l;
    l.titre = QStringLiteral("  Console ");
    l.description = QStringLiteral(" Publication\n");
    l.url = QStringLiteral("console.exemple.com");
    l.agents = {"b", "a", "b"};
    l.ordre = 3;
    l.ouverture = LienInterne::kSysteme;
    const QVariantMap m = l.toMap();
    EXPECT_EQ(m.value("titre"), QStringLiteral("Console"));
    EXPECT_EQ(m.value("description"), QStringLiteral("Publication"));
    EXPECT_EQ(m.value("url"), QStringLiteral("https://console.exemple.com"));
    EXPECT_EQ(m.value("agents").toStringList(), (QStringList{"b", "a"}));
    EXPECT_EQ(m.value("ordre").toInt(), 3);
    EXPECT_EQ(m.value("ouverture"), LienInterne::kSysteme);
    EXPECT_EQ(LienInterne::fromMap("x", {{"url", "https://a.exemple.com/p"}}).hote(), QStringLiteral("a.exemple.com"));
}

TEST(LienInterne, ListsAreSortedByRankThenTitleIgnoringCase)
{
    auto lien = [](const char *titre, int ordre) {
        LienInterne l;
        l.titre = QString::fromUtf8(titre);
        l.ordre = ordre;
        return l;
    };
    const QList<LienInterne> tries =
        LiensInternesRepository::trier({lien("zèbre", 0), lien("Banque", 0), lien("alpha", 1), lien("avoir", 0)});
    QStringList titres;
    for (const LienInterne &l : tries)
        titres << l.titre;
    EXPECT_EQ(titres, (QStringList{"avoir", "Banque", "zèbre", "alpha"}));
}

// Two members of workspace t1 on the same server: an administrator who
// writes the links and the test's own agent, who only reads.
class LiensInternesEmbeddedTest : public test::EmbeddedDataTest
{
protected:
    virtual QString role() const { return QStringLiteral("agent"); }
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        ASSERT_TRUE(
            backend_->authServer().setCustomClaims(uid_, {{"tenantId", "t1"}, {"role", role()}}).ok());
        await(backend_->auth().getIdToken(true));
        backend_->documentServer().setRuleHook(reglesDocuments());
    }

    void lienServeur(const QString &id, const QString &titre, const QStringList &agents)
    {
        LienInterne l;
        l.id = id;
        l.titre = titre;
        l.url = QStringLiteral("https://") + id + QStringLiteral(".exemple.com");
        l.agents = agents;
        serverSet(QStringLiteral("tenants/t1/liensInternes/") + id, backend::mapFromVariant(l.toMap()));
    }
};

TEST_F(LiensInternesEmbeddedTest, AnAgentSeesOnlyTheLinksThatNameHim)
{
    lienServeur(QStringLiteral("pour-moi"), QStringLiteral("Console"), {QStringLiteral("x"), uid_});
    lienServeur(QStringLiteral("pour-autre"), QStringLiteral("Banque"), {QStringLiteral("x")});
    lienServeur(QStringLiteral("personne"), QStringLiteral("Admin"), {});

    LiensInternesRepository depot(QStringLiteral("t1"));
    QList<LienInterne> mes;
    bool recu = false;
    Subscription s = depot.watchMesLiens(uid_, [&](QList<LienInterne> l) {
        mes = std::move(l);
        recu = true;
    });
    ASSERT_TRUE(waitUntil([&] { return recu && !mes.isEmpty(); }));
    ASSERT_EQ(mes.size(), 1);
    EXPECT_EQ(mes[0].id, QStringLiteral("pour-moi"));
    EXPECT_TRUE(await(depot.aDesLiens(uid_)));
    EXPECT_FALSE(await(depot.aDesLiens(QStringLiteral("quelquun"))));

    // Every link is the administrators' list: an agent asking for it is refused.
    QString erreur;
    Subscription tous = depot.watchTous([](QList<LienInterne>) {}, [&](const QString &e) { erreur = e; });
    ASSERT_TRUE(waitUntil([&] { return !erreur.isEmpty(); }));
    EXPECT_TRUE(erreur.contains(QStringLiteral("permission-denied"))) << erreur.toStdString();

    // Nor can he read another's link by its name, nor write one.
    EXPECT_THROW(await(db().doc(QStringLiteral("tenants/t1/liensInternes/pour-autre")).get(backend::Source::Server)),
                 backend::BackendException);
    LienInterne pirate;
    pirate.id = depot.nouvelId();
    pirate.titre = QStringLiteral("Pirate");
    pirate.url = QStringLiteral("https://pirate.exemple.com");
    EXPECT_THROW(await(depot.enregistrer(pirate, QStringLiteral("Agent"))), std::exception);

    // Unticked: the link vanishes from his list at once.
    lienServeur(QStringLiteral("pour-moi"), QStringLiteral("Console"), {QStringLiteral("x")});
    ASSERT_TRUE(waitUntil([&] { return mes.isEmpty(); }));
}

class LiensAdminTest : public LiensInternesEmbeddedTest
{
protected:
    QString role() const override { return QStringLiteral("tenant_admin"); }
};

TEST_F(LiensAdminTest, SavingReplacesTheWholeDocumentAndKeepsIdAndRank)
{
    serverSet(QStringLiteral("tenants/t1/liensInternes/l1"),
              backend::mapFromVariant({{"titre", "Ancien"}, {"url", "https://a.exemple.com"}, {"ordre", 4},
                                       {"cleEnTrop", "à effacer"}}));
    LiensInternesRepository depot(QStringLiteral("t1"));
    QList<LienInterne> tous;
    Subscription s = depot.watchTous([&](QList<LienInterne> l) { tous = std::move(l); });
    ASSERT_TRUE(waitUntil([&] { return tous.size() == 1; }));

    LienInterne l = tous[0];
    l.titre = QStringLiteral("Nouveau");
    l.url = QStringLiteral("b.exemple.com");
    await(depot.enregistrer(l, QStringLiteral("Awa")));
    const backend::DocumentSnapshot doc =
        await(db().doc(QStringLiteral("tenants/t1/liensInternes/l1")).get(backend::Source::Server));
    EXPECT_EQ(doc.get("titre").toString(), QStringLiteral("Nouveau"));
    EXPECT_EQ(doc.get("url").toString(), QStringLiteral("https://b.exemple.com"));
    EXPECT_EQ(doc.get("ordre").toInt(), 4);
    EXPECT_EQ(doc.get("majPar").toString(), QStringLiteral("Awa"));
    EXPECT_EQ(doc.get("majLe").type(), backend::ValueType::Timestamp);
    EXPECT_TRUE(doc.get("cleEnTrop").isNull()) << "not a merge";

    await(depot.supprimer(QStringLiteral("l1")));
    ASSERT_TRUE(waitUntil([&] { return tous.isEmpty(); }));
}

TEST_F(LiensAdminTest, SavingOfflineClosesAtOnceAndGoesUpLater)
{
    NetworkService::instance().setEnLigne(false);
    link().setState(backend::NetworkLink::State::Offline);
    LiensInternesRepository depot(QStringLiteral("t1"));
    LienInterne l;
    l.id = depot.nouvelId();
    l.titre = QStringLiteral("Hors ligne");
    l.url = QStringLiteral("c.exemple.com");
    await(depot.enregistrer(l, QStringLiteral("Awa")));
    link().setState(backend::NetworkLink::State::Online);
    NetworkService::instance().setEnLigne(true);
    ASSERT_TRUE(waitUntil([&] {
        auto doc = backend_->documentServer().adminGet(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/liensInternes/") + l.id).take());
        return test::await(std::move(doc)).has_value();
    }, 10000));
}

TEST_F(LiensAdminTest, AccountsAreNamedAndSorted)
{
    serverSet(QStringLiteral("tenants/t1/users/u2"), backend::mapFromVariant({{"displayName", " Zoé "}, {"role", "agent"}}));
    serverSet(QStringLiteral("tenants/t1/users/u3"), backend::mapFromVariant({{"email", "bob@exemple.com"}}));
    serverSet(QStringLiteral("tenants/t1/users/u4"), backend::mapFromVariant({{"role", "agent"}}));
    const QList<CompteEspace> comptes = await(LiensInternesRepository(QStringLiteral("t1")).comptes());
    EXPECT_EQ(comptes, (QList<CompteEspace>{{"Zoé", "agent", "u2"}, {"bob@exemple.com", "", "u3"}}));
}

} // namespace
} // namespace kovra
