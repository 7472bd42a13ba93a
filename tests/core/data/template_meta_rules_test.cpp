// Who may write the templates' "/" shortcuts (tenants/<t>/templateMeta):
// the rules as a table of requests, then the repository on a real embedded
// backend with the application's rules, where a member without the
// template right is refused and the server's creation time survives a
// cleared shortcut.
#include "core/data/data_fixture.h"
#include "data/template_repository.h"
#include "services/regles_documents.h"

using namespace kovra;
using namespace kovra::test;
using backend::Document;
using backend::Map;
using backend::ResourcePath;
using backend::RuleRequest;
using backend::Value;

namespace {

using Op = RuleRequest::Operation;

Document document(const QString &chemin, Map champs)
{
    Document d;
    d.path = ResourcePath::parse(chemin).take();
    d.fields = std::move(champs);
    return d;
}

struct Membre
{
    QString role = QStringLiteral("agent");
    bool droitModeles = false;
    bool actif = true;
};

RuleRequest requete(Op op, const QString &chemin, const Membre &membre, std::optional<Map> avant,
                    std::optional<Map> apres, const QString &espaceJeton = QStringLiteral("t1"))
{
    RuleRequest r;
    r.operation = op;
    r.path = ResourcePath::parse(chemin).take();
    backend::CallerIdentity auth;
    auth.uid = QStringLiteral("u1");
    auth.claims = {{"tenantId", espaceJeton}, {"role", membre.role}};
    r.auth = auth;
    if (avant)
        r.resource = document(chemin, *avant);
    if (apres)
        r.newResource = document(chemin, *apres);
    r.lookup = [membre](const ResourcePath &p) -> std::optional<Document> {
        if (p.toString() != QLatin1String("tenants/t1/users/u1"))
            return std::nullopt;
        Map champs{{"role", Value(membre.role)}, {"actif", Value(membre.actif)}};
        if (membre.droitModeles)
            champs.emplace("canModelesWhatsapp", Value(true));
        return document(p.toString(), champs);
    };
    return r;
}

TEST(TemplateMetaRules, TheShortcutAloneByAdministratorsAndHoldersOfTheRight)
{
    const backend::RuleHook regles = reglesDocuments();
    const QString doc = QStringLiteral("tenants/t1/templateMeta/offre_mai");
    const Membre admin{QStringLiteral("tenant_admin")};
    const Membre titulaire{QStringLiteral("agent"), true};
    const Membre agent;
    const Membre coupe{QStringLiteral("agent"), true, false};
    const Value cree(backend::Timestamp::fromMicros(1'700'000'000'000'000));
    const struct
    {
        const char *nom;
        RuleRequest r;
        bool permis;
    } cas[] = {
        {"a member reads", requete(Op::Get, doc, agent, Map{{"shortcut", Value("mai")}}, std::nullopt), true},
        {"a member lists", requete(Op::List, "tenants/t1/templateMeta", agent, std::nullopt, std::nullopt), true},
        {"an administrator sets a shortcut",
         requete(Op::Create, doc, admin, std::nullopt, Map{{"shortcut", Value("mai")}}), true},
        {"a holder of the right changes it beside the creation time",
         requete(Op::Update, doc, titulaire, Map{{"shortcut", Value("a")}, {"creeA", cree}},
                 Map{{"shortcut", Value("b")}, {"creeA", cree}}),
         true},
        {"a holder removes the field only",
         requete(Op::Update, doc, titulaire, Map{{"shortcut", Value("a")}, {"creeA", cree}}, Map{{"creeA", cree}}),
         true},
        {"a member without the right", requete(Op::Create, doc, agent, std::nullopt, Map{{"shortcut", Value("mai")}}),
         false},
        {"a holder whose access is cut",
         requete(Op::Create, doc, coupe, std::nullopt, Map{{"shortcut", Value("mai")}}), false},
        {"the creation time is the server's",
         requete(Op::Update, doc, admin, Map{{"shortcut", Value("a")}}, Map{{"shortcut", Value("a")}, {"creeA", cree}}),
         false},
        {"nor may it be removed",
         requete(Op::Update, doc, admin, Map{{"shortcut", Value("a")}, {"creeA", cree}}, Map{{"shortcut", Value("a")}}),
         false},
        {"a shortcut that is no text", requete(Op::Create, doc, admin, std::nullopt, Map{{"shortcut", Value(qint64(3))}}),
         false},
        {"a document holding only the shortcut goes",
         requete(Op::Delete, doc, titulaire, Map{{"shortcut", Value("a")}}, std::nullopt), true},
        {"one holding the creation time stays",
         requete(Op::Delete, doc, admin, Map{{"shortcut", Value("a")}, {"creeA", cree}}, std::nullopt), false},
        {"nothing below a template's document",
         requete(Op::Create, doc + "/x/y", admin, std::nullopt, Map{{"shortcut", Value("a")}}), false},
        {"another workspace",
         requete(Op::Create, "tenants/t2/templateMeta/offre", admin, std::nullopt, Map{{"shortcut", Value("a")}}),
         false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        backend::AccessRules rules;
        rules.setHook(regles);
        EXPECT_EQ(rules.allows(c.r), c.permis);
    }
}

class TemplateMetaRepositoryTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        backend_->documentServer().setRuleHook(reglesDocuments());
    }
    void membre(const QString &role, bool droitModeles)
    {
        Map champs{{"role", Value(role)}};
        if (droitModeles)
            champs.emplace("canModelesWhatsapp", Value(true));
        serverSet(QStringLiteral("tenants/t1/users/") + uid_, champs);
    }
    Map champsServeur(const QString &chemin)
    {
        const std::optional<Document> d = await(backend_->documentServer().adminGet(ResourcePath::parse(chemin).take()));
        return d ? d->fields : Map{};
    }
    TemplateRepository depot;
};

TEST_F(TemplateMetaRepositoryTest, AClearedShortcutKeepsTheCreationTimeAndAMemberWithoutTheRightIsRefused)
{
    const Value cree(backend::Timestamp::fromMicros(1'700'000'000'000'000));
    serverSet("tenants/t1/templateMeta/offre", {{"creeA", cree}});
    membre(QStringLiteral("agent"), true);

    await(depot.setShortcut("t1", "offre", " Promo "));
    EXPECT_EQ(champsServeur("tenants/t1/templateMeta/offre"), (Map{{"creeA", cree}, {"shortcut", Value("promo")}}));
    await(depot.setShortcut("t1", "offre", ""));
    EXPECT_EQ(champsServeur("tenants/t1/templateMeta/offre"), (Map{{"creeA", cree}}));

    await(depot.setShortcut("t1", "seul", "seul"));
    await(depot.setShortcut("t1", "seul", " "));
    EXPECT_TRUE(champsServeur("tenants/t1/templateMeta/seul").empty());
    EXPECT_FALSE(await(backend_->documentServer().adminGet(ResourcePath::parse("tenants/t1/templateMeta/seul").take())));

    membre(QStringLiteral("agent"), false);
    EXPECT_THROW(await(depot.setShortcut("t1", "offre", "autre")), std::exception);
    EXPECT_EQ(champsServeur("tenants/t1/templateMeta/offre"), (Map{{"creeA", cree}}));
}

TEST_F(TemplateMetaRepositoryTest, ANameThatIsNoDocumentIdIsRefused)
{
    membre(QStringLiteral("tenant_admin"), false);
    for (const char *nom : {"", "a/b", "../users/x"}) {
        SCOPED_TRACE(nom);
        EXPECT_THROW(await(depot.setShortcut("t1", QString::fromUtf8(nom), "x")), TemplateException);
    }
}

} // namespace
