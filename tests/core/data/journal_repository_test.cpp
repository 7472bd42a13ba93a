// The activity journal's reading: the request as the server function
// receives it, the page read leniently from its answer, and the entries'
// getters; the call goes through the embedded functions host.
#include "core/data/data_fixture.h"
#include "data/journal_repository.h"
#include "data/super_admin_repository.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovra {
namespace {

using test::await;

TEST(JournalRequestTest, OptionalKeysAreSentOnlyWhenTheyCarrySomething)
{
    struct Cas
    {
        const char *nom;
        QString tenantId, categorie, resultat, recherche;
        qint64 avant;
        QVariantMap attendu;
    };
    const QVariantMap base{{"de", 1000}, {"a", 2000}, {"limite", 200}};
    auto avec = [&](QVariantMap plus) {
        QVariantMap m = base;
        m.insert(plus);
        return m;
    };
    const QList<Cas> cas = {
        {"nothing chosen", {}, {}, {}, {}, 0, base},
        {"blank search", {}, {}, {}, QStringLiteral("   "), 0, base},
        {"search trimmed", {}, {}, {}, QStringLiteral("  mot de passe "), 0, avec({{"recherche", "mot de passe"}})},
        {"every filter", QStringLiteral("t9"), QStringLiteral("ventes"), QStringLiteral("refus"), QStringLiteral("Awa"),
         0, avec({{"tenantId", "t9"}, {"categorie", "ventes"}, {"resultat", "refus"}, {"recherche", "Awa"}})},
        {"next page", {}, {}, {}, {}, 1765000000000, avec({{"avant", qint64(1765000000000)}})},
        {"negative cursor", {}, {}, {}, {}, -4, base},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(JournalRepository::requeteLecture(1000, 2000, c.tenantId, c.categorie, c.resultat, c.recherche, c.avant),
                  c.attendu)
            << c.nom;
}

TEST(JournalRequestTest, APageKeepsTheServersOrderAndSkipsWhatIsNotAnEntry)
{
    const QVariantMap reponse{
        {"lignes", QVariantList{QVariantMap{{"id", "b"}}, QStringLiteral("pas une ligne"), 7, QVariantMap{{"id", "a"}}}},
        {"suite", 1764999999999.7},
        {"parcourues", 412}};
    const PageJournal p = JournalRepository::pageDepuis(reponse);
    ASSERT_EQ(p.lignes.size(), 2);
    EXPECT_EQ(p.lignes[0].id(), QStringLiteral("b"));
    EXPECT_EQ(p.lignes[1].id(), QStringLiteral("a"));
    EXPECT_EQ(p.suite, 1764999999999);
    EXPECT_EQ(p.parcourues, 412);

    const PageJournal vide = JournalRepository::pageDepuis({{"lignes", QVariantMap{{"0", QVariantMap{}}}}, {"suite", "3"}});
    EXPECT_TRUE(vide.lignes.isEmpty()) << "anything but a list gives no entries";
    EXPECT_EQ(vide.suite, 0) << "a text is not a number";
    EXPECT_EQ(vide.parcourues, 0);
}

TEST(LigneJournalTest, GettersFallBackOnMissingOrMistypedValues)
{
    const LigneJournal nue = LigneJournal::fromMap({{"action", "user.password.reset"}, {"plateforme", "true"},
                                                    {"details", QStringLiteral("texte")}, {"nom", QVariant()}});
    EXPECT_EQ(nue.libelle(), QStringLiteral("user.password.reset")) << "no libelle: the action";
    EXPECT_EQ(nue.at().toMSecsSinceEpoch(), 0) << "no time: the epoch";
    EXPECT_EQ(nue.at().timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(nue.plateforme()) << "only the boolean true";
    EXPECT_TRUE(nue.details().isEmpty());
    EXPECT_EQ(nue.nom(), QString()) << "null reads empty";
    EXPECT_EQ(nue.entrepriseVisee(), QString());
    EXPECT_EQ(nue.id(), QString());

    const LigneJournal pleine = LigneJournal::fromMap(
        {{"id", 42}, {"at", 1765963200123.9}, {"libelle", "Mot de passe réinitialisé"}, {"plateforme", true},
         {"details", QVariantMap{{"montant", 12.5}, {"lignes", 3.0}, {"ok", false}, {"liste", QVariantList{1, "a"}}}},
         {"entrepriseVisee", QVariantMap{{"nom", "Atelier Kin"}}}, {"cleInconnue", "gardée"}});
    EXPECT_EQ(pleine.id(), QStringLiteral("42"));
    EXPECT_EQ(pleine.at().toMSecsSinceEpoch(), 1765963200123);
    EXPECT_EQ(pleine.libelle(), QStringLiteral("Mot de passe réinitialisé"));
    EXPECT_TRUE(pleine.plateforme());
    EXPECT_EQ(pleine.entrepriseVisee(), QStringLiteral("Atelier Kin"));
    EXPECT_EQ(pleine.map().value("cleInconnue"), QStringLiteral("gardée"));
    const QVariantMap d = pleine.details();
    EXPECT_EQ(LigneJournal::texte(d.value("montant")), QStringLiteral("12.5"));
    EXPECT_EQ(LigneJournal::texte(d.value("lignes")), QStringLiteral("3"));
    EXPECT_EQ(LigneJournal::texte(d.value("ok")), QStringLiteral("false"));
    EXPECT_EQ(LigneJournal::texte(d.value("liste")), QStringLiteral("[1,\"a\"]"));
}

class JournalRepositoryTest : public test::EmbeddedDataTest
{
protected:
    void repondre(const QString &nom, QJsonObject reponse)
    {
        backend_->functions().registerFunction(
            nom, [this, reponse](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                recus.append(data.toObject().toVariantMap());
                co_return reponse;
            });
    }
    QList<QVariantMap> recus;
};

TEST_F(JournalRepositoryTest, AReadSendsTheBoundsInMillisecondsAndReadsThePage)
{
    repondre(QStringLiteral("journalLire"),
             QJsonObject{{"lignes", QJsonArray{QJsonObject{{"id", "e1"}, {"action", "vente.creer"}, {"at", qint64(1765963200000)}}}},
                         {"suite", qint64(1765963100000)},
                         {"parcourues", 800}});
    const QDateTime de = QDateTime::fromMSecsSinceEpoch(1765926000000);
    const QDateTime a = QDateTime::fromMSecsSinceEpoch(1766012400000);
    const PageJournal p =
        await(JournalRepository().lire(de, a, {}, QStringLiteral("ventes"), {}, QStringLiteral(" Awa "), 0));
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0].value("de").toLongLong(), 1765926000000);
    EXPECT_EQ(recus[0].value("a").toLongLong(), 1766012400000);
    EXPECT_EQ(recus[0].value("limite").toInt(), 200);
    EXPECT_EQ(recus[0].value("categorie"), QStringLiteral("ventes"));
    EXPECT_EQ(recus[0].value("recherche"), QStringLiteral("Awa"));
    EXPECT_FALSE(recus[0].contains("avant"));
    EXPECT_FALSE(recus[0].contains("tenantId"));
    ASSERT_EQ(p.lignes.size(), 1);
    EXPECT_EQ(p.lignes[0].action(), QStringLiteral("vente.creer"));
    EXPECT_EQ(p.suite, 1765963100000);
    EXPECT_EQ(p.parcourues, 800);
}

TEST_F(JournalRepositoryTest, TheEmbeddedServerDoesNotKeepAJournal)
{
    // Who writes the journal is a hosted server's: this one answers "unavailable".
    try {
        await(JournalRepository().lire(QDateTime::currentDateTime(), QDateTime::currentDateTime(), {}, {}, {}, {}, 0));
        FAIL() << "the read should fail";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("journalLire"))) << e.message().toStdString();
    }
}

TEST_F(JournalRepositoryTest, TheWorkspaceListSendsOnlyWhatIsGivenAndReportsTheServersMessage)
{
    repondre(QStringLiteral("superListTenants"),
             QJsonObject{{"tenants", QJsonArray{QJsonObject{{"id", "atelier"}, {"name", "Atelier"}, {"displayName", ""}},
                                                QStringLiteral("bruit")}},
                         {"suivant", "c2"}});
    const TenantParc parc = await(SuperAdminRepository().listTenants(std::nullopt, QStringLiteral("at")));
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0], (QVariantMap{{"recherche", "at"}}));
    EXPECT_EQ(parc, TenantParc({TenantSummary(QStringLiteral("atelier"), QStringLiteral("Atelier"), QString())}, QString(),
                               QStringLiteral("c2")));
    EXPECT_EQ(SuperAdminRepository::requeteListe(QString(), QString()), QVariantMap());

    backend_->functions().registerFunction(
        QStringLiteral("superListTenants"), [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw backend::FunctionError(QStringLiteral("permission-denied"), QStringLiteral("Réservé à l'opérateur."));
            co_return QJsonValue();
        });
    try {
        await(SuperAdminRepository().listTenants());
        FAIL() << "the list should fail";
    } catch (const SuperAdminException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Réservé à l'opérateur."));
    }
}

} // namespace
} // namespace kovra
