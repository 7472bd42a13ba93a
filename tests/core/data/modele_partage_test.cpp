// The shared template library: the record read from a document, its
// template and preview, and the repository on a real embedded backend with
// the application's rules (everyone reads, the operator alone writes).
#include "core/data/data_fixture.h"
#include "data/modele_partage_repository.h"
#include "models/house_workspace.h"
#include "models/map_fields.h"
#include "services/regles_documents.h"

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

QVariantMap corps(const QString &texte)
{
    return {{"type", "BODY"}, {"text", texte}};
}

TEST(ModelePartageRecord, ReadsDefaultsAndValues)
{
    const ModelePartage vide = ModelePartage::fromMap("rappel", {});
    EXPECT_EQ(vide.id, QStringLiteral("rappel"));
    EXPECT_EQ(vide.titre, QString());
    EXPECT_EQ(vide.categorie, QStringLiteral("UTILITY"));
    EXPECT_EQ(vide.langue, QStringLiteral("fr"));
    EXPECT_EQ(vide.famille, QStringLiteral("autre"));
    EXPECT_EQ(vide.ordre, 0);
    EXPECT_TRUE(vide.composants.isEmpty());

    const ModelePartage p = ModelePartage::fromMap(
        "facture_prete", {{"titre", "Facture prête"}, {"usage", "Après la vente"}, {"categorie", "MARKETING"},
                          {"langue", "en"}, {"famille", "facture"}, {"ordre", 2.9},
                          {"composants", QVariantList{corps("Bonjour {{1}}")}}, {"majAt", 12}});
    EXPECT_EQ(p.ordre, 2);
    EXPECT_EQ(p.famille, QStringLiteral("facture"));
    ASSERT_EQ(p.composants.size(), 1);
    const WhatsAppTemplate t = p.modele();
    EXPECT_EQ(t.name, QStringLiteral("facture_prete"));
    EXPECT_EQ(t.status, QStringLiteral("APPROVED"));
    EXPECT_EQ(t.category, QStringLiteral("MARKETING"));
    EXPECT_EQ(t.language, QStringLiteral("en"));
    EXPECT_FALSE(t.id.has_value());
    EXPECT_EQ(t.bodyText(), QStringLiteral("Bonjour {{1}}"));

    const QVariantMap stocke = p.toMap();
    EXPECT_EQ(stocke.size(), 7);
    EXPECT_EQ(ModelePartage::fromMap("facture_prete", stocke).toMap(), stocke);
}

TEST(ModelePartageRecord, WrongKindsFailTheRecord)
{
    const struct
    {
        const char *nom;
        QVariantMap map;
    } cas[] = {
        {"number as title", {{"titre", 3}}},
        {"components not a list", {{"composants", "BODY"}}},
        {"component not a map", {{"composants", QVariantList{"BODY"}}}},
        {"order as text", {{"ordre", "2"}}},
        {"family as list", {{"famille", QVariantList{}}}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_THROW(ModelePartage::fromMap("x", c.map), RecordTypeError);
    }
}

TEST(ModelePartageRecord, PreviewOnOneLineCutAt110Characters)
{
    ModelePartage p;
    p.composants = {corps(QStringLiteral("  Bonjour,\nvotre facture est prête.  "))};
    EXPECT_EQ(p.apercu(), QStringLiteral("Bonjour, votre facture est prête."));

    QString long200;
    for (int i = 0; i < 20; ++i)
        long200 += QStringLiteral("ligne %1\n").arg(i, 2, 10, QLatin1Char('0')); // 9 characters each
    long200 += QString(20, QLatin1Char('x'));
    p.composants = {corps(long200)};
    const QString apercu = p.apercu();
    EXPECT_TRUE(apercu.endsWith(QStringLiteral("…")));
    EXPECT_EQ(apercu.size(), 111);
    EXPECT_FALSE(apercu.contains(QLatin1Char('\n')));

    // Emoji count as one character each.
    p.composants = {corps(QString::fromUtf8("👍").repeated(110))};
    EXPECT_EQ(p.apercu(), QString::fromUtf8("👍").repeated(110));
    p.composants = {corps(QString::fromUtf8("👍").repeated(111))};
    EXPECT_EQ(p.apercu(), QString::fromUtf8("👍").repeated(110) + QStringLiteral("…"));
}

TEST(ModelePartageRecord, FamiliesInDisplayOrder)
{
    QStringList cles;
    for (const FamillePartage &f : famillesPartage())
        cles << f.cle;
    EXPECT_EQ(cles, (QStringList{"facture", "abonnement", "relance", "accueil", "autre"}));
    EXPECT_EQ(libelleFamille("relance"), QStringLiteral("Relances et impayés"));
    EXPECT_EQ(libelleFamille("autre"), QStringLiteral("Divers"));
}

class ModelePartageRepositoryTest : public EmbeddedDataTest
{
protected:
    virtual QString role() const { return QStringLiteral("super_admin"); }
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        house::setId(QStringLiteral("t1"));
        ASSERT_TRUE(backend_->authServer().setCustomClaims(uid_, {{"tenantId", "t1"}, {"role", role()}}).ok());
        await(backend_->auth().getIdToken(true));
        backend_->documentServer().setRuleHook(reglesDocuments());
    }
    void TearDown() override
    {
        house::setId(QString());
        EmbeddedDataTest::TearDown();
    }
    std::optional<Map> server(const QString &id)
    {
        const auto doc = await(backend_->documentServer().adminGet(
            backend::ResourcePath::parse(QStringLiteral("modelesPartages/") + id).take()));
        return doc ? std::optional<Map>(doc->fields) : std::nullopt;
    }
    static WhatsAppTemplate modele(const QString &nom, const QString &texte)
    {
        WhatsAppTemplate t;
        t.name = nom;
        t.category = QStringLiteral("UTILITY");
        t.language = QStringLiteral("fr");
        t.components = {corps(texte)};
        return t;
    }
};

TEST_F(ModelePartageRepositoryTest, ProposingTwiceUpdatesTheSameEntry)
{
    ModelePartageRepository repo;
    await(repo.proposer(modele("rappel_echeance", "Votre échéance approche."), "abonnement", "   ", " Avant ", 3));
    auto doc = server("rappel_echeance");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->at("titre").toString(), QStringLiteral("rappel_echeance"));
    EXPECT_EQ(doc->at("usage").toString(), QStringLiteral("Avant"));
    EXPECT_EQ(doc->at("ordre").toInt(), 3);
    EXPECT_EQ(doc->at("majAt").type(), backend::ValueType::Timestamp);

    serverSet("modelesPartages/rappel_echeance", [&] {
        Map m = *doc;
        m["note"] = Value("gardée");
        return m;
    }());
    await(repo.proposer(modele("rappel_echeance", "Nouveau texte."), "relance", "Rappel", "", 1));
    doc = server("rappel_echeance");
    EXPECT_EQ(doc->at("titre").toString(), QStringLiteral("Rappel"));
    EXPECT_EQ(doc->at("famille").toString(), QStringLiteral("relance"));
    EXPECT_EQ(doc->at("note").toString(), QStringLiteral("gardée")); // a merge

    const QList<ModelePartage> lus = await(repo.fetch());
    ASSERT_EQ(lus.size(), 1);
    EXPECT_EQ(lus.first().modele().bodyText(), QStringLiteral("Nouveau texte."));

    await(repo.retirer("rappel_echeance"));
    EXPECT_FALSE(server("rappel_echeance"));
}

TEST_F(ModelePartageRepositoryTest, FetchOrdersByOrderAndSkipsEntriesWithoutOne)
{
    serverSet("modelesPartages/b", Map{{"titre", Value("B")}, {"ordre", Value(2)}});
    serverSet("modelesPartages/a", Map{{"titre", Value("A")}, {"ordre", Value(1)}});
    serverSet("modelesPartages/sans", Map{{"titre", Value("Sans ordre")}});
    QStringList ids;
    for (const ModelePartage &p : await(ModelePartageRepository().fetch()))
        ids << p.id;
    EXPECT_EQ(ids, (QStringList{"a", "b"}));

    serverSet("modelesPartages/c", Map{{"titre", Value(5)}, {"ordre", Value(3)}});
    EXPECT_THROW(await(ModelePartageRepository().fetch()), RecordTypeError);
}

TEST_F(ModelePartageRepositoryTest, RefusesANameThatLeavesTheCollection)
{
    EXPECT_THROW(await(ModelePartageRepository().proposer(modele("a/b", "x"), "autre", "t", "u")),
                 backend::BackendException);
    EXPECT_THROW(await(ModelePartageRepository().retirer(" ")), backend::BackendException);
}

class ModelePartageMembreTest : public ModelePartageRepositoryTest
{
protected:
    QString role() const override { return QStringLiteral("tenant_admin"); }
};

TEST_F(ModelePartageMembreTest, AMemberReadsButMayNotWrite)
{
    serverSet("modelesPartages/a", Map{{"titre", Value("A")}, {"ordre", Value(1)}});
    EXPECT_EQ(await(ModelePartageRepository().fetch()).size(), 1);
    EXPECT_THROW(await(ModelePartageRepository().proposer(modele("b", "x"), "autre", "B", "")),
                 backend::BackendException);
    EXPECT_THROW(await(ModelePartageRepository().retirer("a")), backend::BackendException);
    EXPECT_TRUE(server("a"));
    EXPECT_FALSE(server("b"));
}

} // namespace
