// Contact reports on the embedded backend with the application's document
// rules: the record read from a document, handling and reopening, the live
// list (newest first, 200 at most), and the rules: any member files a report
// under his own name, only the people who handle them read and handle them,
// nobody deletes one.
#include "core/data/data_fixture.h"
#include "data/report_repository.h"
#include "services/regles_documents.h"

namespace kovra {
namespace {

using backend::Map;
using backend::Value;
using test::await;
using test::waitUntil;

TEST(AppReportTest, ADocumentIsReadLeniently)
{
    struct Cas
    {
        const char *nom;
        QVariantMap doc;
        AppReport attendu;
    };
    const QDateTime cree = QDateTime::fromMSecsSinceEpoch(1765963200000);
    AppReport complet;
    complet.id = QStringLiteral("r1");
    complet.conversationId = QStringLiteral("c1");
    complet.contactName = QStringLiteral("Rose");
    complet.motif = QStringLiteral("Harcèlement ou insultes");
    complet.note = QStringLiteral("insultes");
    complet.reporterName = QStringLiteral("Awa");
    complet.status = QStringLiteral("done");
    complet.createdAt = cree;
    complet.messageId = QStringLiteral("m7");
    complet.handledBy = QStringLiteral("Béatrice");
    AppReport vide;
    vide.id = QStringLiteral("r1");
    const QList<Cas> cas = {
        {"every field",
         {{"conversationId", "c1"}, {"contactName", "Rose"}, {"motif", "Harcèlement ou insultes"}, {"note", "insultes"},
          {"reporterName", "Awa"}, {"status", "done"}, {"createdAt", cree}, {"messageId", "m7"}, {"handledBy", "Béatrice"}},
         complet},
        {"nothing: open, no date", {}, vide},
        {"values of another kind", {{"contactName", 12}, {"status", true}, {"createdAt", "hier"}, {"messageId", 3}}, vide},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(AppReport::fromDoc(QStringLiteral("r1"), c.doc), c.attendu) << c.nom;
}

class ReportRepositoryTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        backend_->documentServer().setRuleHook(reglesDocuments());
        devenir(QStringLiteral("tenant_admin"));
    }

    // The signed-in user's account document: his role and rights as the rules read them.
    void devenir(const QString &role, Map droits = {})
    {
        droits[QStringLiteral("role")] = Value(role);
        droits[QStringLiteral("displayName")] = Value("Béatrice");
        serverSet(QStringLiteral("tenants/t1/users/") + uid_, droits);
    }

    void signalementServeur(const QString &id, qint64 creeMs, const QString &statut = QStringLiteral("open"))
    {
        serverSet(QStringLiteral("tenants/t1/reports/") + id,
                  {{"contactName", Value("Contact " + id)},
                   {"status", Value(statut)},
                   {"createdAt", Value(backend::Timestamp::fromDateTime(QDateTime::fromMSecsSinceEpoch(creeMs)))}});
    }

    Map serveur(const QString &id)
    {
        const auto d = await(backend_->documentServer().adminGet(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/reports/") + id).take()));
        return d ? d->fields : Map();
    }

    QList<AppReport> suivre(ReportRepository &depot, int attendus)
    {
        QList<AppReport> recus;
        bool arrive = false;
        Subscription s = depot.watch([&](QList<AppReport> l) {
            recus = std::move(l);
            arrive = true;
        });
        EXPECT_TRUE(waitUntil([&] { return arrive && recus.size() == attendus; })) << recus.size();
        return recus;
    }
};

TEST_F(ReportRepositoryTest, HandlingStampsWhoAndWhenAndReopeningKeepsThem)
{
    ReportRepository depot(QStringLiteral("t1"));
    await(depot.signaler(QStringLiteral("Rose"), QStringLiteral("c1"), QStringLiteral("Autre"), QStringLiteral(" x "),
                         QStringLiteral("Béatrice"), uid_));
    const QList<AppReport> l = suivre(depot, 1);
    ASSERT_EQ(l.size(), 1);
    const QString id = l[0].id;

    await(depot.setTraite(id, true, QStringLiteral("Béatrice")));
    Map m = serveur(id);
    EXPECT_EQ(m["status"].toString(), QStringLiteral("done"));
    EXPECT_EQ(m["handledBy"].toString(), QStringLiteral("Béatrice"));
    ASSERT_EQ(m["handledAt"].type(), backend::ValueType::Timestamp);
    const backend::Timestamp premier = m["handledAt"].toTimestamp();
    EXPECT_EQ(m["note"].toString(), QStringLiteral("x")) << "a merge: the report's fields stay";

    await(depot.setTraite(id, false, QStringLiteral("Paul")));
    m = serveur(id);
    EXPECT_EQ(m["status"].toString(), QStringLiteral("open"));
    EXPECT_EQ(m["handledBy"].toString(), QStringLiteral("Béatrice")) << "reopening keeps the last handling";
    EXPECT_EQ(m["handledAt"].toTimestamp(), premier);

    await(depot.setTraite(id, true));
    m = serveur(id);
    EXPECT_EQ(m["status"].toString(), QStringLiteral("done"));
    EXPECT_EQ(m["handledBy"].toString(), QString()) << "no name given: empty";
    EXPECT_GE(m["handledAt"].toTimestamp(), premier);
}

TEST_F(ReportRepositoryTest, TheListHoldsTheTwoHundredNewestNewestFirst)
{
    QList<backend::WriteOp> ops;
    for (int i = 0; i < 201; ++i)
        ops.append(backend::WriteOp::set(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/reports/r%1").arg(i, 3, 10, QLatin1Char('0'))).take(),
            {{"contactName", Value(QStringLiteral("C%1").arg(i))},
             {"status", Value(i == 0 ? "open" : "done")},
             {"createdAt", Value(backend::Timestamp::fromDateTime(QDateTime::fromMSecsSinceEpoch(1765000000000 + i * 1000LL)))}}));
    await(backend_->documentServer().adminCommit(ops));
    ReportRepository depot(QStringLiteral("t1"));
    const QList<AppReport> l = suivre(depot, 200);
    ASSERT_EQ(l.size(), 200);
    EXPECT_EQ(l.first().id, QStringLiteral("r200"));
    EXPECT_EQ(l.last().id, QStringLiteral("r001"));
    // The oldest, still open, is beyond the 200 newest.
    for (const AppReport &r : l)
        EXPECT_NE(r.id, QStringLiteral("r000"));
}

TEST_F(ReportRepositoryTest, OnlyThoseWhoHandleReportsReadAndHandleThem)
{
    signalementServeur(QStringLiteral("r1"), 1765000000000);
    struct Cas
    {
        const char *nom;
        QString role;
        Map droits;
        bool gere;
    };
    const QList<Cas> cas = {
        {"administrator", QStringLiteral("tenant_admin"), {}, true},
        {"operator", QStringLiteral("super_admin"), {}, true},
        {"agent with the ticket operations right", QStringLiteral("agent"), {{"canTicketsOperations", Value(true)}}, true},
        {"agent", QStringLiteral("agent"), {}, false},
        {"right written as a text", QStringLiteral("agent"), {{"canTicketsOperations", Value("true")}}, false},
        {"entrance post with the right", QStringLiteral("presence"), {{"canTicketsOperations", Value(true)}}, false},
        {"administrator whose access is cut", QStringLiteral("tenant_admin"), {{"actif", Value(false)}}, false},
    };
    const backend::Query requete =
        db().collection(QStringLiteral("tenants/t1/reports")).orderBy(QStringLiteral("createdAt"), true).limit(200);
    ReportRepository depot(QStringLiteral("t1"));
    for (const Cas &c : cas) {
        devenir(c.role, c.droits);
        bool lu = true;
        try {
            await(requete.get(backend::Source::Server));
        } catch (const backend::BackendException &) {
            lu = false;
        }
        EXPECT_EQ(lu, c.gere) << c.nom << ": list";
        bool traite = true;
        try {
            await(depot.setTraite(QStringLiteral("r1"), true, QStringLiteral("X")));
        } catch (const std::exception &) {
            traite = false;
        }
        EXPECT_EQ(traite, c.gere) << c.nom << ": handle";
        serverSet(QStringLiteral("tenants/t1/reports/r1"),
                  {{"contactName", Value("Rose")}, {"status", Value("open")},
                   {"createdAt", Value(backend::Timestamp::fromDateTime(QDateTime::fromMSecsSinceEpoch(1765000000000)))}});
    }
}

TEST_F(ReportRepositoryTest, AReportIsFiledOpenUnderItsAuthorsNameAndNeverDeleted)
{
    devenir(QStringLiteral("agent"));
    ReportRepository depot(QStringLiteral("t1"));
    // The conversation screen's own report goes through.
    await(depot.signaler(QStringLiteral("Rose"), QStringLiteral("c1"), QStringLiteral("Autre"), {}, QStringLiteral("Awa"), uid_));

    struct Cas
    {
        const char *nom;
        Map champs;
    };
    const auto base = [&] {
        return Map{{"conversationId", Value("c1")}, {"contactName", Value("Rose")}, {"motif", Value("Autre")},
                   {"note", Value("")}, {"reporterUid", Value(uid_)}, {"reporterName", Value("Awa")},
                   {"status", Value("open")}, {"createdAt", Value::serverTimestamp()}};
    };
    QList<Cas> cas;
    Map autre = base();
    autre["reporterUid"] = Value("quelquun");
    cas.append({"under another's name", autre});
    Map clos = base();
    clos["status"] = Value("done");
    cas.append({"already handled", clos});
    Map ajout = base();
    ajout["handledBy"] = Value("Awa");
    cas.append({"with a field of its handling", ajout});
    Map texte = base();
    texte["motif"] = Value(3);
    cas.append({"a reason that is not a text", texte});
    for (const Cas &c : cas)
        EXPECT_THROW(await(db().collection(QStringLiteral("tenants/t1/reports")).doc().set(c.champs)), std::exception)
            << c.nom;

    // Nor deleted, even by an administrator.
    signalementServeur(QStringLiteral("r9"), 1765000000000);
    devenir(QStringLiteral("tenant_admin"));
    EXPECT_THROW(await(db().doc(QStringLiteral("tenants/t1/reports/r9")).remove()), std::exception);
    EXPECT_FALSE(serveur(QStringLiteral("r9")).empty());
    // The agent's own report reached the server, alone beside r9.
    const backend::QuerySnapshot liste =
        await(db().collection(QStringLiteral("tenants/t1/reports")).get(backend::Source::Server));
    EXPECT_EQ(liste.size(), 2);
    // And a handler changes only the handling.
    EXPECT_THROW(await(db().doc(QStringLiteral("tenants/t1/reports/r9")).set({{"motif", Value("Autre")}}, true)),
                 std::exception);
}

} // namespace
} // namespace kovra
