// The personal-data register's client: what it reads of the server's
// answer, which entries it offers, what each entry sends, and the referent's
// candidates; the server functions are the test's own handlers.
#include "data/donnees_repository.h"
#include "core/data/data_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kovra {
namespace {

using test::await;

TEST(RegistreDonnees, RequestsOfferTheirStatusButtons)
{
    struct Cas
    {
        const char *nom;
        QVariantMap m;
        QStringList actions;
        bool urgente;
    };
    const QList<Cas> cas = {
        {"received", {{"statut", "recue"}, {"joursRestants", 12}}, {"verifiee", "refusee", "prolongee"}, false},
        {"verified, 5 days left", {{"statut", "verifiee"}, {"joursRestants", 5}}, {"executee", "refusee", "prolongee"}, true},
        {"6 days left", {{"statut", "verifiee"}, {"joursRestants", 6}}, {"executee", "refusee", "prolongee"}, false},
        {"prolonged", {{"statut", "prolongee"}, {"joursRestants", 20}}, {"executee", "refusee"}, false},
        {"no longer to handle", {{"statut", "executee"}}, {}, false},
    };
    for (const Cas &c : cas) {
        const DemandeDonnees d = DemandeDonnees::fromMap(c.m);
        EXPECT_EQ(d.actions(), c.actions) << c.nom;
        EXPECT_EQ(d.urgente(), c.urgente) << c.nom;
    }
}

TEST(RegistreDonnees, ReadingTheAnswer)
{
    const RegistresDonnees r = RegistresDonnees::fromMap(
        {{"demandes", QVariantList{QVariantMap{{"id", "d1"}, {"client", "Rose"}, {"recueLe", 1'767'225'600'000LL}}}},
         {"incidents", QVariantList{QVariantMap{{"id", "i1"}, {"le", 1'767'225'600'000LL}}, "pas une carte"}},
         {"direction", true}});
    ASSERT_EQ(r.demandes.size(), 1);
    EXPECT_EQ(r.demandes[0].client, QStringLiteral("Rose"));
    EXPECT_FALSE(r.demandes[0].joursRestants.has_value());
    ASSERT_EQ(r.incidents.size(), 1);
    EXPECT_EQ(r.incidents[0].constatLe, 1'767'225'600'000LL) << "dated by \"le\" without \"constatLe\"";
    EXPECT_FALSE(r.incidents[0].clos());
    EXPECT_TRUE(r.direction);
    EXPECT_FALSE(r.instruit);
    EXPECT_TRUE(r.referentUid.isEmpty());
    EXPECT_EQ(registre::dateFr(QDateTime(QDate(2026, 3, 7), QTime(12, 0)).toMSecsSinceEpoch()), QStringLiteral("7 mars 2026"));
}

TEST(RegistreDonnees, EntriesSendTrimmedTextsAndTheInformationFlags)
{
    const EntreeRegistre creer = DonneesRepository::demandeCreer(
        {{"client", " Rose "}, {"telephone", "+243 81"}, {"canal", ""}, {"details", " tout effacer\n"}},
        QStringLiteral("effacement"), QStringLiteral("conv-1"));
    EXPECT_EQ(creer.fonction, QStringLiteral("donneesDemandeCreer"));
    EXPECT_EQ(creer.donnees, (QVariantMap{{"client", "Rose"}, {"telephone", "+243 81"}, {"canal", ""},
                                          {"details", "tout effacer"}, {"nature", "effacement"},
                                          {"conversationId", "conv-1"}}));
    EXPECT_EQ(creer.titreErreur, QStringLiteral("Demande non enregistrée"));

    const EntreeRegistre statut =
        DonneesRepository::demandeStatut("d1", *ActionDemande::pour(QStringLiteral("prolongee")), QStringLiteral(" attente "));
    EXPECT_EQ(statut.donnees, (QVariantMap{{"id", "d1"}, {"statut", "prolongee"}, {"motif", "attente"}}));

    struct Info
    {
        const char *cle;
        bool autorite;
        bool personnes;
    };
    for (const Info &i : {Info{"non", false, false}, Info{"autorite", true, false}, Info{"les_deux", true, true}}) {
        const EntreeRegistre e = DonneesRepository::incidentConsigner("i1", {{"mesures", " mot de passe changé "}},
                                                                      QLatin1String(i.cle));
        EXPECT_EQ(e.donnees.value("autoriteInformee").toBool(), i.autorite) << i.cle;
        EXPECT_EQ(e.donnees.value("personnesInformees").toBool(), i.personnes) << i.cle;
        EXPECT_EQ(e.donnees.value("mesures"), QStringLiteral("mot de passe changé"));
        EXPECT_EQ(e.donnees.value("cause"), QString());
    }
}

class DonneesEmbeddedTest : public test::EmbeddedDataTest
{
};

TEST_F(DonneesEmbeddedTest, CallsTheServerAndReportsItsRefusal)
{
    QVariantMap recu;
    backend_->functions().registerFunction(
        "donneesLister", [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            co_return QJsonObject{{"demandes", QJsonArray{QJsonObject{{"id", "d1"}, {"statut", "recue"}, {"joursRestants", 30}}}},
                                  {"instruit", true}};
        });
    backend_->functions().registerFunction(
        "incidentSignaler", [&recu](const backend::CallContext &ctx, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            recu = data.toObject().toVariantMap();
            recu.insert("_uid", ctx.uid);
            throw backend::FunctionError(QStringLiteral("permission-denied"), QStringLiteral("Compte désactivé."));
            co_return QJsonValue();
        });
    const RegistresDonnees r = await(DonneesRepository().lister());
    ASSERT_EQ(r.demandes.size(), 1);
    EXPECT_EQ(r.demandes[0].joursRestants, std::optional<int>(30));
    EXPECT_TRUE(r.instruit);
    try {
        await(DonneesRepository().appeler(DonneesRepository::incidentSignaler("autre", " écran cassé ")));
        ADD_FAILURE() << "the refusal must reach the caller";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Compte désactivé."));
    }
    EXPECT_EQ(recu.value("description"), QStringLiteral("écran cassé"));
    EXPECT_EQ(recu.value("_uid"), uid_);
}

TEST_F(DonneesEmbeddedTest, WithoutTheServerFunctionsTheRegisterSaysItIsUnavailable)
{
    try {
        await(DonneesRepository().lister());
        ADD_FAILURE();
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST_F(DonneesEmbeddedTest, ReferentCandidatesLeaveOutDisabledUsers)
{
    serverSet("tenants/t1/users/a", backend::mapFromVariant({{"displayName", "zoé"}}));
    serverSet("tenants/t1/users/b", backend::mapFromVariant({{"email", "Bob@exemple.com"}}));
    serverSet("tenants/t1/users/c", backend::mapFromVariant({{"displayName", "Carl"}, {"disabled", true}}));
    serverSet("tenants/t1/users/d", backend::mapFromVariant({}));
    const QList<CandidatReferent> c = await(DonneesRepository::candidatsReferent(QStringLiteral("t1")));
    EXPECT_EQ(c, (QList<CandidatReferent>{{"b", "Bob@exemple.com"}, {"d", "d"}, {"a", "zoé"}}));
}

} // namespace
} // namespace kovra
