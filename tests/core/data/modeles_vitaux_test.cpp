// The vital templates: which needs a workspace is offered, when a need
// cannot leave, and the settings documents read and merged on a real
// embedded backend (shared documents read once, other fields untouched).
#include "core/data/data_fixture.h"
#include "data/modeles_vitaux_repository.h"
#include "models/modeles_vitaux.h"

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

QStringList cles(const QList<ModeleVital> &besoins)
{
    QStringList out;
    for (const ModeleVital &b : besoins)
        out.append(b.cle);
    return out;
}

const ModeleVital &besoin(const QString &cle)
{
    for (const ModeleVital &b : catalogueModelesVitaux())
        if (b.cle == cle)
            return b;
    throw std::out_of_range(cle.toStdString());
}

TEST(ModelesVitauxCatalogue, HoldsThirtySixNeedsWithUniqueKeysAndFields)
{
    const auto &tous = catalogueModelesVitaux();
    ASSERT_EQ(tous.size(), 36);
    QSet<QString> vues, champs;
    for (const ModeleVital &b : tous) {
        EXPECT_FALSE(vues.contains(b.cle)) << b.cle.toStdString();
        vues.insert(b.cle);
        const QString ou = b.document + QLatin1Char('.') + b.champ;
        EXPECT_FALSE(champs.contains(ou)) << ou.toStdString();
        champs.insert(ou);
        EXPECT_TRUE(b.document.startsWith(QLatin1String("automations/"))) << b.cle.toStdString();
        EXPECT_FALSE(b.pourquoi.isEmpty()) << b.cle.toStdString();
    }
    EXPECT_EQ(tous.first().cle, QStringLiteral("recu"));
    EXPECT_EQ(tous.last().cle, QStringLiteral("purge"));
    EXPECT_EQ(besoin(QStringLiteral("message_equipe")).pourquoi.count(QStringLiteral("\n\n")), 1);
}

TEST(ModelesVitauxCatalogue, OffersNeedsByHouseAndOpenModules)
{
    const struct
    {
        const char *nom;
        bool maison;
        QSet<QString> modules;
        int nombre;
        QStringList presents;
        QStringList absents;
    } cas[] = {
        {"ordinary workspace, no module", false, {}, 12, {"recu", "abo_expire"},
         {"contrat", "bon_commande", "contrat_signe", "loyer_relance", "commande_confirmee", "purge"}},
        {"real estate opens the rent reminder", false, {"immobilier"}, 13, {"loyer_relance"}, {"contrat"}},
        {"contracts and purchases", false, {"contrats", "achats"}, 15, {"contrat", "contrat_signe", "bon_commande"},
         {"loyer_relance"}},
        {"house workspace", true, {}, 32, {"commande_confirmee", "resume_soir", "purge"}, {"contrat", "loyer_relance"}},
        {"house with every module", true, {"contrats", "achats", "immobilier"}, 36, {}, {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const QStringList offerts = cles(modelesVitauxPour(c.maison, c.modules));
        EXPECT_EQ(offerts.size(), c.nombre);
        for (const QString &p : c.presents)
            EXPECT_TRUE(offerts.contains(p)) << p.toStdString();
        for (const QString &a : c.absents)
            EXPECT_FALSE(offerts.contains(a)) << a.toStdString();
    }
    // Catalogue order is kept.
    const QStringList tous = cles(modelesVitauxPour(true, {"contrats", "achats", "immobilier"}));
    EXPECT_EQ(tous, cles(catalogueModelesVitaux()));
}

TEST(ModelesVitauxCatalogue, BlockingWithoutNameAndDefault)
{
    EXPECT_TRUE(besoin(QStringLiteral("recu")).bloquant(QStringLiteral("  ")));
    EXPECT_FALSE(besoin(QStringLiteral("recu")).bloquant(QStringLiteral("recu_vente")));
    for (const char *avecDefaut : {"ticket_resolu", "ticket_cloture", "fonctionnalite_disponible", "resume_soir", "silence"}) {
        SCOPED_TRACE(avecDefaut);
        EXPECT_FALSE(besoin(QString::fromLatin1(avecDefaut)).defaut.isEmpty());
        EXPECT_FALSE(besoin(QString::fromLatin1(avecDefaut)).bloquant(QString()));
    }
    EXPECT_TRUE(besoin(QStringLiteral("resume_soir")).champLangue.isEmpty());
    EXPECT_EQ(besoin(QStringLiteral("silence")).defaut, QStringLiteral("zomt_silence"));
}

TEST(ModelesVitauxLecture, ReadsNamesAndLanguagesFromTheDocuments)
{
    const QList<ModeleVital> besoins{besoin("recu"), besoin("lettre"), besoin("message_equipe"), besoin("resume_soir"),
                                     besoin("relance_dette")};
    const QHash<QString, QVariantMap> documents{
        {"automations/invoice", {{"receiptTemplate", "recu_vente"}, {"receiptTemplateLang", "en"}}},
        {"automations/lettres", {{"lettreTemplate", 12}, {"messageTemplate", QVariant()}}},
        {"automations/digest", {{"dailyTemplate", "resume"}, {"dailyTemplateLang", "en"}}},
    };
    const auto choix = ModelesVitauxRepository::choixDepuis(besoins, documents);
    EXPECT_EQ(choix.value("recu"), (ChoixVital{"en", "recu_vente"}));
    EXPECT_EQ(choix.value("lettre"), (ChoixVital{"fr", "12"}));
    EXPECT_EQ(choix.value("message_equipe"), (ChoixVital{"fr", ""}));
    EXPECT_EQ(choix.value("resume_soir"), (ChoixVital{"fr", "resume"})); // no language field: "fr"
    EXPECT_EQ(choix.value("relance_dette"), (ChoixVital{"fr", ""}));     // document absent
    EXPECT_EQ(choix.size(), 5);
}

TEST(ModelesVitauxLecture, FieldsWritten)
{
    EXPECT_EQ(ModelesVitauxRepository::champsAEcrire(besoin("recu"), "  recu_vente ", " en "),
              (QVariantMap{{"receiptTemplate", "recu_vente"}, {"receiptTemplateLang", "en"}}));
    EXPECT_EQ(ModelesVitauxRepository::champsAEcrire(besoin("recu"), "", "  "),
              (QVariantMap{{"receiptTemplate", ""}, {"receiptTemplateLang", "fr"}}));
    EXPECT_EQ(ModelesVitauxRepository::champsAEcrire(besoin("silence"), "zomt_calme", "en"),
              (QVariantMap{{"silentTemplate", "zomt_calme"}}));
}

class ModelesVitauxRepositoryTest : public EmbeddedDataTest
{
protected:
    ModelesVitauxRepository repo() const { return ModelesVitauxRepository(QString::fromLatin1(kTenant)); }
    Map server(const QString &path)
    {
        const auto doc = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(path).take()));
        return doc ? doc->fields : Map();
    }
};

TEST_F(ModelesVitauxRepositoryTest, MergesTheChoiceAndLeavesTheSendersSettings)
{
    serverSet("tenants/t1/automations/invoice",
              Map{{"receiptTemplate", Value("ancien")}, {"autoSend", Value(true)}, {"delai", Value(3)}});
    await(repo().ecrire(besoin("recu"), QStringLiteral(" recu_vente "), QStringLiteral("en")));
    const Map doc = server("tenants/t1/automations/invoice");
    EXPECT_EQ(doc.at("receiptTemplate").toString(), QStringLiteral("recu_vente"));
    EXPECT_EQ(doc.at("receiptTemplateLang").toString(), QStringLiteral("en"));
    EXPECT_TRUE(doc.at("autoSend").toBool());
    EXPECT_EQ(doc.at("delai").toInt(), 3);

    // Two needs of one document: the second write keeps the first's fields.
    await(repo().ecrire(besoin("lettre"), QStringLiteral("lettre_doc"), QStringLiteral("fr")));
    await(repo().ecrire(besoin("message_equipe"), QStringLiteral("note_dg"), QString()));
    const auto choix = await(repo().lire({besoin("recu"), besoin("lettre"), besoin("message_equipe"), besoin("contrat")}));
    EXPECT_EQ(choix.value("recu"), (ChoixVital{"en", "recu_vente"}));
    EXPECT_EQ(choix.value("lettre"), (ChoixVital{"fr", "lettre_doc"}));
    EXPECT_EQ(choix.value("message_equipe"), (ChoixVital{"fr", "note_dg"}));
    EXPECT_EQ(choix.value("contrat"), (ChoixVital{"fr", ""}));

    // Clearing the declaration writes the empty name.
    await(repo().ecrire(besoin("recu"), QString(), QStringLiteral("en")));
    EXPECT_EQ(server("tenants/t1/automations/invoice").at("receiptTemplate").toString(), QString());
}

TEST_F(ModelesVitauxRepositoryTest, OfflineChoiceStandsOnTheDeviceAndGoesUpWithTheLink)
{
    link().setState(backend::NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    await(repo().ecrire(besoin("relance_dette"), QStringLiteral("rappel_dette"), QStringLiteral("fr")));
    EXPECT_EQ(await(repo().lire({besoin("relance_dette")})).value("relance_dette").modele, QStringLiteral("rappel_dette"));
    link().setState(backend::NetworkLink::State::Online);
    NetworkService::instance().setEnLigne(true);
    ASSERT_TRUE(waitUntil([&] {
        const Map doc = server("tenants/t1/automations/relanceDettes");
        return doc.count("modele") && doc.at("modele").toString() == QStringLiteral("rappel_dette");
    }));
}

TEST_F(ModelesVitauxRepositoryTest, RefusesWithoutAWorkspace)
{
    EXPECT_THROW(await(ModelesVitauxRepository(QString()).lire({besoin("recu")})), backend::BackendException);
    EXPECT_THROW(await(ModelesVitauxRepository(QString()).ecrire(besoin("recu"), "x", "fr")), backend::BackendException);
}

} // namespace
