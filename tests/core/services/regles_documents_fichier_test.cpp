// The document rules written for the hosted service
// (src/services/regles_documents.rules) and the code the embedded server
// enforces (AccessRules' defaults refined by reglesDocuments()) kept
// together: one table of requests, each run against the code, and checked
// against the file (its block exists, matches the path and names the
// operation the code allows; a block that refuses by naming no allow for
// the operation still names none). The file's conditions are not evaluated
// here: no emulator of the hosted database runs on this machine.
#include "models/house_workspace.h"
#include "platform/backend/embedded/documents/access_rules.h"
#include "services/regles_documents.h"
#include "support/rules_file.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace kovra;
using namespace kovra::backend;

namespace {

using Op = RuleRequest::Operation;

const QString kRacine = QStringLiteral("/databases/{database}/documents");

QString fichierDesRegles()
{
    return QStringLiteral(KOVRA_SOURCE_DIR "/src/services/regles_documents.rules");
}

struct Appelant
{
    const char *uid = nullptr; // nullptr: not signed in
    const char *espace = "t1";
    const char *role = "agent";
};

const Appelant kAnonyme{};
const Appelant kAgent{"u1", "t1", "agent"};
const Appelant kAdmin{"u1", "t1", "tenant_admin"};
const Appelant kOperateur{"op", "maison", "super_admin"};
const Appelant kAutreEspace{"u9", "t2", "tenant_admin"};

const Map kCompteAgent{{"role", Value("agent")}};
const Map kCompteAdmin{{"role", Value("tenant_admin")}};
const Map kCompteAdminCoupe{{"role", Value("tenant_admin")}, {"actif", Value(false)}};
const Map kCompteCatalogue{{"role", Value("agent")}, {"canCatalogue", Value(true)}};
const Map kCompteTickets{{"role", Value("agent")}, {"canTicketsOperations", Value(true)}};
const Map kComptePresence{{"role", Value("presence")}, {"canTicketsOperations", Value(true)}};
const Map kCompteModeles{{"role", Value("agent")}, {"canModelesWhatsapp", Value(true)}};

const Value kLe(Timestamp::fromMicros(1'700'000'000'000'000));

Map signalement()
{
    return Map{{"conversationId", Value("c1")}, {"contactName", Value("Kasongo")}, {"motif", Value("spam")},
               {"note", Value("")},            {"reporterUid", Value("u1")},      {"reporterName", Value("Ana")},
               {"status", Value("open")},      {"createdAt", kLe}};
}

Map avec(Map m, const char *cle, Value v)
{
    m[QString::fromLatin1(cle)] = std::move(v);
    return m;
}

Map sans(Map m, const char *cle)
{
    m.erase(QString::fromLatin1(cle));
    return m;
}

Array liste(std::initializer_list<const char *> uids)
{
    Array a;
    for (const char *u : uids)
        a.push_back(Value(u));
    return a;
}

std::optional<QuerySpec> filtre(const char *collection, const char *champ, FilterOp op, Value valeur)
{
    QuerySpec q;
    q.collection = ResourcePath::parse(QString::fromLatin1(collection)).take();
    q.filters.append(Filter{FieldPath::fromSegments({QString::fromLatin1(champ)}), op, std::move(valeur)});
    return q;
}

struct Cas
{
    const char *nom;
    // The block of the rules file that decides (its path below the
    // database's root); nullptr: no block of the file matches the path.
    const char *motif;
    const char *chemin; // the document, or the collection of a List
    Op op;
    Appelant appelant;
    std::optional<Map> compte; // the caller's account document, tenants/<his workspace>/users/<uid>
    std::optional<Map> avant;
    std::optional<Map> apres;
    std::optional<QuerySpec> requete;
    bool permis;
    // Refused because the block names no allow for the operation.
    bool sansRegle = false;
};

// Other stored documents the rules read.
std::optional<Document> stocke(const ResourcePath &p, const Cas &c)
{
    const QString chemin = p.toString();
    Map champs;
    if (c.appelant.uid && c.compte
        && chemin == QStringLiteral("tenants/%1/users/%2").arg(c.appelant.espace, c.appelant.uid))
        champs = *c.compte;
    else if (chemin == QLatin1String("users/u2"))
        champs = Map{{"tenantId", Value("t1")}, {"role", Value("agent")}};
    else if (chemin == QLatin1String("users/u3"))
        champs = Map{{"tenantId", Value("t2")}};
    else
        return std::nullopt;
    Document d;
    d.path = p;
    d.fields = std::move(champs);
    return d;
}

RuleRequest requete(const Cas &c)
{
    RuleRequest r;
    r.operation = c.op;
    r.path = ResourcePath::parse(QString::fromLatin1(c.chemin)).take();
    if (c.appelant.uid) {
        CallerIdentity auth;
        auth.uid = QString::fromLatin1(c.appelant.uid);
        auth.claims = {{QStringLiteral("tenantId"), QString::fromLatin1(c.appelant.espace)},
                       {QStringLiteral("role"), QString::fromLatin1(c.appelant.role)}};
        auth.authenticated = true;
        r.auth = auth;
    }
    const auto document = [&r](const Map &champs) {
        Document d;
        d.path = r.path;
        d.fields = champs;
        return d;
    };
    if (c.avant)
        r.resource = document(*c.avant);
    if (c.apres)
        r.newResource = document(*c.apres);
    r.query = c.requete;
    r.lookup = [c](const ResourcePath &p) { return stocke(p, c); };
    return r;
}

QString operation(Op op)
{
    switch (op) {
    case Op::Get: return QStringLiteral("get");
    case Op::List: return QStringLiteral("list");
    case Op::Create: return QStringLiteral("create");
    case Op::Update: return QStringLiteral("update");
    case Op::Delete: return QStringLiteral("delete");
    }
    return QString();
}

// The path as the file's blocks see it: a List is matched on the documents
// of its collection.
QString cheminDansLeFichier(const Cas &c)
{
    const QString chemin = QLatin1Char('/') + QString::fromLatin1(c.chemin);
    return c.op == Op::List ? chemin + QStringLiteral("/{id}") : chemin;
}

const QList<Cas> &table()
{
    static const QList<Cas> cas = [] {
        const Map membre{{"tenantId", Value("t1")}, {"role", Value("agent")}, {"displayName", Value("Ana")}};
        const Map miroirs{{"role", Value("agent")}, {"relationCities", liste({"kin"})}};
        const Map lien{{"titre", Value("Tarifs")}, {"agents", liste({"u1", "u4"})}};
        const Map autreLien{{"titre", Value("Paie")}, {"agents", liste({"u4"})}};
        const Map raccourci{{"shortcut", Value("mai")}, {"createdAt", kLe}};
        const Map traite = avec(avec(avec(signalement(), "status", Value("done")), "handledBy", Value("u1")),
                                "handledAt", kLe);
        QList<Cas> t = {
            // --------------------------------------------------- global
            {"signed out, nothing", "/tenants/{t}/{collection}/{doc}", "tenants/t1/conversations/c1", Op::Get, kAnonyme,
             {}, Map{}, {}, {}, false},
            {"sectors read by anyone signed in", "/voravodaSectors/{chemin=**}", "voravodaSectors/s1", Op::Get,
             kAutreEspace, {}, Map{}, {}, {}, true},
            {"sectors written by nobody", "/voravodaSectors/{chemin=**}", "voravodaSectors/s1", Op::Update, kAdmin, {},
             Map{}, Map{{"label", Value("x")}}, {}, false, true},
            {"shared library listed by a member", "/modelesPartages/{modele}", "modelesPartages", Op::List, kAgent, {},
             {}, {}, {}, true},
            {"shared library not written by a member", "/modelesPartages/{modele}", "modelesPartages/m1", Op::Create,
             kAdmin, {}, {}, Map{{"nom", Value("x")}}, {}, false},
            {"shared library written by the operator", "/modelesPartages/{modele}", "modelesPartages/m1", Op::Create,
             kOperateur, {}, {}, Map{{"nom", Value("x")}}, {}, true},
            {"nothing below the shared library", nullptr, "modelesPartages/m1/versions/v1", Op::Get, kOperateur, {},
             Map{}, {}, {}, false},
            {"an unknown collection", nullptr, "other/x", Op::Get, kAdmin, {}, Map{}, {}, {}, false},
            // --------------------------------------------------- users' records
            {"his own record read", "/users/{uid}", "users/u1", Op::Get, kAgent, {}, membre, {}, {}, true},
            {"a colleague's record read", "/users/{uid}", "users/u2", Op::Get, kAgent, {},
             Map{{"tenantId", Value("t1")}}, {}, {}, true},
            {"another workspace's record refused", "/users/{uid}", "users/u3", Op::Get, kAgent, {},
             Map{{"tenantId", Value("t2")}}, {}, {}, false},
            {"records listed within his workspace", "/users/{uid}", "users", Op::List, kAgent, {}, {}, {},
             filtre("users", "tenantId", FilterOp::Equal, Value("t1")), true},
            {"records listed without a filter refused", "/users/{uid}", "users", Op::List, kAgent, {}, {}, {}, {},
             false},
            {"records listed in another workspace refused", "/users/{uid}", "users", Op::List, kAgent, {}, {}, {},
             filtre("users", "tenantId", FilterOp::Equal, Value("t2")), false},
            {"his own name changed", "/users/{uid}", "users/u1", Op::Update, kAgent, {}, membre,
             avec(membre, "displayName", Value("Bea")), {}, true},
            {"his own role refused", "/users/{uid}", "users/u1", Op::Update, kAgent, {}, membre,
             avec(membre, "role", Value("tenant_admin")), {}, false},
            {"a right of his own refused", "/users/{uid}", "users/u1", Op::Update, kAgent, {}, membre,
             avec(membre, "canRemise", Value(true)), {}, false},
            {"his record created with a workspace refused", "/users/{uid}", "users/u1", Op::Create, kAgent, {}, {},
             membre, {}, false},
            {"his record created with a name", "/users/{uid}", "users/u1", Op::Create, kAgent, {}, {},
             Map{{"displayName", Value("Ana")}}, {}, true},
            {"his record not deleted", "/users/{uid}", "users/u1", Op::Delete, kAgent, {}, membre, {}, {}, false},
            {"a colleague's record not written", "/users/{uid}", "users/u2", Op::Update, kAdmin, {},
             Map{{"tenantId", Value("t1")}}, Map{{"tenantId", Value("t1")}, {"x", Value(1)}}, {}, false},
            {"below his record written", "/users/{uid}/{collection}/{reste=**}", "users/u1/prefs/p", Op::Update,
             kAgent, {}, Map{}, Map{{"theme", Value("sombre")}}, {}, true},
            {"below a colleague's record read", "/users/{uid}/{collection}/{reste=**}", "users/u2/prefs/p", Op::Get,
             kAgent, {}, Map{}, {}, {}, true},
            {"below another workspace's record refused", "/users/{uid}/{collection}/{reste=**}", "users/u3/prefs/p",
             Op::Get, kAgent, {}, Map{}, {}, {}, false},
            // --------------------------------------------------- workspaces
            {"his workspace read", "/tenants/{t}", "tenants/t1", Op::Get, kAgent, {}, Map{}, {}, {}, true},
            {"another workspace refused", "/tenants/{t}", "tenants/t1", Op::Get, kAutreEspace, {}, Map{}, {}, {},
             false},
            {"workspaces never listed", "/tenants/{t}", "tenants", Op::List, kAdmin, {}, {}, {}, {}, false, true},
            {"a conversation written", "/tenants/{t}/{collection}/{doc}", "tenants/t1/conversations/c1", Op::Update,
             kAgent, {}, Map{}, Map{{"lu", Value(true)}}, {}, true},
            {"conversations listed", "/tenants/{t}/{collection}/{doc}", "tenants/t1/conversations", Op::List, kAgent,
             {}, {}, {}, {}, true},
            {"another workspace's conversation refused", "/tenants/{t}/{collection}/{doc}",
             "tenants/t1/conversations/c1", Op::Update, kAutreEspace, {}, Map{}, Map{{"lu", Value(true)}}, {}, false},
            {"a message written", "/tenants/{t}/{collection}/{doc}/{sousCollection}/{reste=**}",
             "tenants/t1/conversations/c1/messages/m1", Op::Create, kAgent, {}, {}, Map{{"texte", Value("Bonjour")}},
             {}, true},
            // --------------------------------------------------- internal links
            {"links listed by an administrator", "/tenants/{t}/liensInternes/{lien}", "tenants/t1/liensInternes",
             Op::List, kAdmin, {}, {}, {}, {}, true},
            {"links written by an administrator", "/tenants/{t}/liensInternes/{lien}", "tenants/t1/liensInternes/l1",
             Op::Create, kAdmin, {}, {}, lien, {}, true},
            {"a link naming him read", "/tenants/{t}/liensInternes/{lien}", "tenants/t1/liensInternes/l1", Op::Get,
             kAgent, {}, lien, {}, {}, true},
            {"a link not naming him refused", "/tenants/{t}/liensInternes/{lien}", "tenants/t1/liensInternes/l2",
             Op::Get, kAgent, {}, autreLien, {}, {}, false},
            {"links listed on his name", "/tenants/{t}/liensInternes/{lien}", "tenants/t1/liensInternes", Op::List,
             kAgent, {}, {}, {}, filtre("tenants/t1/liensInternes", "agents", FilterOp::ArrayContains, Value("u1")),
             true},
            {"links listed without his name refused", "/tenants/{t}/liensInternes/{lien}", "tenants/t1/liensInternes",
             Op::List, kAgent, {}, {}, {}, {}, false},
            {"a link not written by a member", "/tenants/{t}/liensInternes/{lien}", "tenants/t1/liensInternes/l1",
             Op::Update, kAgent, {}, lien, avec(lien, "titre", Value("x")), {}, false},
            // --------------------------------------------------- reminders
            {"a reminder read", "/tenants/{t}/reminders/{rappel}", "tenants/t1/reminders/r1", Op::Get, kAgent, {},
             Map{}, {}, {}, true},
            {"a reminder never written", "/tenants/{t}/reminders/{rappel}", "tenants/t1/reminders/r1", Op::Update,
             kAdmin, kCompteAdmin, Map{}, Map{{"status", Value("closed")}}, {}, false, true},
            {"below a reminder written", "/tenants/{t}/{collection}/{doc}/{sousCollection}/{reste=**}",
             "tenants/t1/reminders/r1/notes/n1", Op::Create, kAgent, {}, {}, Map{{"t", Value("x")}}, {}, true},
            // --------------------------------------------------- account documents
            {"an account read", "/tenants/{t}/users/{membre}", "tenants/t1/users/u2", Op::Get, kAgent, {}, Map{}, {},
             {}, true},
            {"his own account not written", "/tenants/{t}/users/{membre}", "tenants/t1/users/u1", Op::Update, kAgent,
             {}, kCompteAgent, avec(kCompteAgent, "tabs", Value(liste({"inbox"}))), {}, false},
            {"the branch mirrors kept by an administrator", "/tenants/{t}/users/{membre}", "tenants/t1/users/u2",
             Op::Update, kAdmin, {}, miroirs, avec(miroirs, "cashCities", Value(liste({"kin"}))), {}, true},
            {"a role not changed by an administrator", "/tenants/{t}/users/{membre}", "tenants/t1/users/u2",
             Op::Update, kAdmin, {}, miroirs, avec(miroirs, "role", Value("tenant_admin")), {}, false},
            {"an account not created by a client", "/tenants/{t}/users/{membre}", "tenants/t1/users/u5", Op::Create,
             kAdmin, {}, {}, Map{{"relationCities", Value(liste({"kin"}))}}, {}, false, true},
            {"deleted accounts read", "/tenants/{t}/comptesSupprimes/{chemin=**}", "tenants/t1/comptesSupprimes/u7",
             Op::Get, kAgent, {}, Map{}, {}, {}, true},
            {"deleted accounts not written", "/tenants/{t}/comptesSupprimes/{chemin=**}",
             "tenants/t1/comptesSupprimes/u7", Op::Create, kAdmin, {}, {}, Map{{"x", Value(1)}}, {}, false, true},
            // --------------------------------------------------- campaigns
            {"a campaign read", "/tenants/{t}/campaigns/{chemin=**}", "tenants/t1/campaigns/k1", Op::Get, kAgent, {},
             Map{}, {}, {}, true},
            {"a campaign not written", "/tenants/{t}/campaigns/{chemin=**}", "tenants/t1/campaigns/k1", Op::Update,
             kAdmin, {}, Map{}, Map{{"sent", Value(3)}}, {}, false, true},
            {"nothing below a campaign written", "/tenants/{t}/campaigns/{chemin=**}",
             "tenants/t1/campaigns/k1/failures/f1", Op::Create, kAdmin, {}, {}, Map{{"x", Value(1)}}, {}, false,
             true},
            // --------------------------------------------------- catalogue
            {"the catalogue read", "/tenants/{t}/catalog/{article}", "tenants/t1/catalog", Op::List, kAgent, {}, {},
             {}, {}, true},
            {"an article not written without the right", "/tenants/{t}/catalog/{article}", "tenants/t1/catalog/a1",
             Op::Update, kAgent, kCompteAgent, Map{}, Map{{"prix", Value(5)}}, {}, false},
            {"an article written with the right", "/tenants/{t}/catalog/{article}", "tenants/t1/catalog/a1",
             Op::Update, kAgent, kCompteCatalogue, Map{}, Map{{"prix", Value(5)}}, {}, true},
            {"an article written by an administrator", "/tenants/{t}/catalog/{article}", "tenants/t1/catalog/a1",
             Op::Delete, kAgent, kCompteAdmin, Map{}, {}, {}, true},
            {"an article not written by a cut administrator", "/tenants/{t}/catalog/{article}",
             "tenants/t1/catalog/a1", Op::Update, kAdmin, kCompteAdminCoupe, Map{}, Map{{"prix", Value(5)}}, {},
             false},
            {"an article not written without an account", "/tenants/{t}/catalog/{article}", "tenants/t1/catalog/a1",
             Op::Update, kAdmin, {}, Map{}, Map{{"prix", Value(5)}}, {}, false},
            {"a category written with the right", "/tenants/{t}/categories/{categorie}", "tenants/t1/categories/c1",
             Op::Create, kAgent, kCompteCatalogue, {}, Map{{"nom", Value("Boissons")}}, {}, true},
            {"a category not written without it", "/tenants/{t}/categories/{categorie}", "tenants/t1/categories/c1",
             Op::Create, kAgent, kCompteAgent, {}, Map{{"nom", Value("Boissons")}}, {}, false},
            // --------------------------------------------------- contact reports
            {"a report filed", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1", Op::Create, kAgent,
             kCompteAgent, {}, signalement(), {}, true},
            {"a report filed under another name refused", "/tenants/{t}/reports/{signalement}",
             "tenants/t1/reports/s1", Op::Create, kAgent, kCompteAgent, {},
             avec(signalement(), "reporterUid", Value("u4")), {}, false},
            {"a report with another field refused", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1",
             Op::Create, kAgent, kCompteAgent, {}, avec(signalement(), "priorite", Value(1)), {}, false},
            {"a report filed handled refused", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1",
             Op::Create, kAgent, kCompteAgent, {}, avec(signalement(), "status", Value("done")), {}, false},
            {"a report without its time refused", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1",
             Op::Create, kAgent, kCompteAgent, {}, sans(signalement(), "createdAt"), {}, false},
            {"reports read by a holder of the right", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports",
             Op::List, kAgent, kCompteTickets, {}, {}, {}, true},
            {"reports not read by an entrance post", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports",
             Op::List, kAgent, kComptePresence, {}, {}, {}, false},
            {"reports not read without the right", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1",
             Op::Get, kAgent, kCompteAgent, signalement(), {}, {}, false},
            {"a report handled", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1", Op::Update, kAgent,
             kCompteTickets, signalement(), traite, {}, true},
            {"a report's reason not changed", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1",
             Op::Update, kAgent, kCompteTickets, signalement(), avec(signalement(), "motif", Value("autre")), {},
             false},
            {"a report given an unknown state refused", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1",
             Op::Update, kAgent, kCompteAdmin, signalement(), avec(signalement(), "status", Value("perdu")), {},
             false},
            {"a report never deleted", "/tenants/{t}/reports/{signalement}", "tenants/t1/reports/s1", Op::Delete,
             kAdmin, kCompteAdmin, signalement(), {}, {}, false, true},
            // --------------------------------------------------- templates' shortcuts
            {"a template's shortcut read", "/tenants/{t}/templateMeta/{modele}", "tenants/t1/templateMeta/offre",
             Op::Get, kAgent, kCompteAgent, raccourci, {}, {}, true},
            {"a shortcut set by a holder", "/tenants/{t}/templateMeta/{modele}", "tenants/t1/templateMeta/offre",
             Op::Create, kAgent, kCompteModeles, {}, Map{{"shortcut", Value("mai")}}, {}, true},
            {"a shortcut changed by an administrator", "/tenants/{t}/templateMeta/{modele}",
             "tenants/t1/templateMeta/offre", Op::Update, kAgent, kCompteAdmin, raccourci,
             avec(raccourci, "shortcut", Value("juin")), {}, true},
            {"a shortcut cleared", "/tenants/{t}/templateMeta/{modele}", "tenants/t1/templateMeta/offre", Op::Update,
             kAgent, kCompteModeles, raccourci, sans(raccourci, "shortcut"), {}, true},
            {"the creation time not changed", "/tenants/{t}/templateMeta/{modele}", "tenants/t1/templateMeta/offre",
             Op::Update, kAgent, kCompteModeles, raccourci, avec(raccourci, "createdAt", Value(1)), {}, false},
            {"a document created with more than the shortcut", "/tenants/{t}/templateMeta/{modele}",
             "tenants/t1/templateMeta/offre", Op::Create, kAgent, kCompteModeles, {}, raccourci, {}, false},
            {"a shortcut that is not a text", "/tenants/{t}/templateMeta/{modele}", "tenants/t1/templateMeta/offre",
             Op::Create, kAgent, kCompteModeles, {}, Map{{"shortcut", Value(3)}}, {}, false},
            {"no shortcut without the right", "/tenants/{t}/templateMeta/{modele}", "tenants/t1/templateMeta/offre",
             Op::Create, kAgent, kCompteAgent, {}, Map{{"shortcut", Value("mai")}}, {}, false},
            {"a document of the shortcut alone deleted", "/tenants/{t}/templateMeta/{modele}",
             "tenants/t1/templateMeta/offre", Op::Delete, kAgent, kCompteModeles, Map{{"shortcut", Value("mai")}},
             {}, {}, true},
            {"a document holding more kept", "/tenants/{t}/templateMeta/{modele}", "tenants/t1/templateMeta/offre",
             Op::Delete, kAgent, kCompteModeles, raccourci, {}, {}, false},
            {"nothing written below a template's document",
             "/tenants/{t}/{collection}/{doc}/{sousCollection}/{reste=**}", "tenants/t1/templateMeta/offre/x/y",
             Op::Create, kAdmin, kCompteAdmin, {}, Map{{"shortcut", Value("mai")}}, {}, false},
        };
        return t;
    }();
    return cas;
}

class ReglesDocumentsFichier : public ::testing::Test
{
protected:
    void SetUp() override { house::setId(QStringLiteral("maison")); }
    void TearDown() override { house::setId(QString()); }
};

TEST_F(ReglesDocumentsFichier, TheCodeDecidesAsTheTableSays)
{
    AccessRules regles;
    regles.setHook(reglesDocuments());
    for (const Cas &c : table())
        EXPECT_EQ(regles.allows(requete(c)), c.permis) << c.nom;
}

TEST_F(ReglesDocumentsFichier, TheFileIsWellFormed)
{
    const test::rules::RulesFile fichier = test::rules::read(fichierDesRegles());
    EXPECT_EQ(fichier.faults, QStringList());
    EXPECT_EQ(fichier.version, QStringLiteral("2"));
    ASSERT_FALSE(fichier.blocks.isEmpty());
    EXPECT_EQ(fichier.blocks.first().path, kRacine);
    for (const test::rules::Block &b : fichier.blocks) {
        if (b.path == kRacine)
            continue;
        EXPECT_TRUE(b.path.startsWith(kRacine + QLatin1Char('/'))) << b.path.toStdString();
        EXPECT_FALSE(b.operations.isEmpty()) << "no allow in " << b.path.toStdString() << " (line " << b.line << ")";
    }
}

TEST_F(ReglesDocumentsFichier, EveryCaseHasItsBlockInTheFile)
{
    const test::rules::RulesFile fichier = test::rules::read(fichierDesRegles());
    ASSERT_EQ(fichier.faults, QStringList());
    for (const Cas &c : table()) {
        const QString chemin = cheminDansLeFichier(c);
        if (!c.motif) {
            for (const test::rules::Block &b : fichier.blocks)
                EXPECT_FALSE(b.path != kRacine && test::rules::matches(test::rules::below(kRacine, b.path), chemin))
                    << c.nom << ": " << b.path.toStdString() << " matches " << chemin.toStdString();
            EXPECT_FALSE(c.permis) << c.nom;
            continue;
        }
        const QString motif = QString::fromLatin1(c.motif);
        const test::rules::Block *bloc = nullptr;
        for (const test::rules::Block &b : fichier.blocks)
            if (test::rules::normalised(test::rules::below(kRacine, b.path)) == test::rules::normalised(motif))
                bloc = &b;
        ASSERT_NE(bloc, nullptr) << c.nom << ": no block " << c.motif;
        EXPECT_TRUE(test::rules::matches(motif, chemin)) << c.nom << ": " << c.motif << " / " << chemin.toStdString();
        if (c.permis || c.sansRegle) {
            EXPECT_EQ(test::rules::grants(*bloc, operation(c.op)), c.permis)
                << c.nom << ": " << c.motif << " and " << operation(c.op).toStdString();
        }
    }
}

TEST_F(ReglesDocumentsFichier, EveryBlockOfTheFileHasItsCases)
{
    const test::rules::RulesFile fichier = test::rules::read(fichierDesRegles());
    QSet<QString> motifs;
    for (const Cas &c : table())
        if (c.motif)
            motifs.insert(test::rules::normalised(QString::fromLatin1(c.motif)));
    for (const test::rules::Block &b : fichier.blocks) {
        if (b.path == kRacine)
            continue;
        EXPECT_TRUE(motifs.contains(test::rules::normalised(test::rules::below(kRacine, b.path))))
            << "no case for " << b.path.toStdString() << " (line " << b.line << ")";
    }
}

// The reader itself: a file it must refuse is refused.
TEST(ReglesFichierLecture, FaultsAreFound)
{
    const struct
    {
        const char *nom;
        const char *texte;
        bool bon;
    } cas[] = {
        {"well formed",
         "rules_version = '2';\nservice s {\n match /a/{b} {\n  allow read: if f('}');\n }\n}\n", true},
        {"old version", "rules_version = '1';\nservice s { match /a/{b} { allow read: if true; } }", false},
        {"no version", "service s { match /a/{b} { allow read: if true; } }", false},
        {"brace left open", "rules_version = '2';\nservice s { match /a/{b} { allow read: if true; }", false},
        {"parenthesis not closed", "rules_version = '2';\nservice s { match /a/{b} { allow read: if f(; } }", false},
        {"unknown operation", "rules_version = '2';\nservice s { match /a/{b} { allow lire: if true; } }", false},
        {"allow without if", "rules_version = '2';\nservice s { match /a/{b} { allow read: true; } }", false},
        {"allow outside a match", "rules_version = '2';\nservice s { allow read: if true; }", false},
    };
    for (const auto &c : cas) {
        const test::rules::RulesFile f = test::rules::parse(QString::fromUtf8(c.texte));
        EXPECT_EQ(f.faults.isEmpty() && f.version == QLatin1String("2"), c.bon) << c.nom << ": "
                                                                                 << f.faults.join(", ").toStdString();
    }
    EXPECT_TRUE(test::rules::matches(QStringLiteral("/a/{b}/{c=**}"), QStringLiteral("/a/x")));
    EXPECT_TRUE(test::rules::matches(QStringLiteral("/a/{b}/{c=**}"), QStringLiteral("/a/x/y/z")));
    EXPECT_FALSE(test::rules::matches(QStringLiteral("/a/{b}"), QStringLiteral("/a/x/y/z")));
    EXPECT_FALSE(test::rules::matches(QStringLiteral("/a/b"), QStringLiteral("/a/{id}")));
}

} // namespace
