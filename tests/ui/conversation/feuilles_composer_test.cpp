// The composer's sheets for rich messages: the interactive message composer
// (option limits by kind, blanks dropped, ids by retained position, the menu
// label, validation, a failed send keeping everything), the contact card
// sheet (visible members, cards in order, the button's count) and the
// position sheet (coordinates from links and pairs, short links, the
// device's position and its failures).
#include "actions_fixture.h"
#include "ui/common/kovra_search_field.h"
#include "ui/conversation/composer/feuilles_composer.h"
#include "ui/conversation/feuilles/composeur_interactif.h"
#include "ui/conversation/feuilles/feuille_contact.h"
#include "ui/conversation/feuilles/feuille_position.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

class ComposeurInteractifTest : public ActionsFixture
{
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        ctl().select(kId);
    }

    InteractiveComposer &ouvrir()
    {
        sheet_ = InteractiveComposer::ouvrir(ecran_, ctl());
        EXPECT_NE(sheet_, nullptr);
        return *sheet_->findChild<InteractiveComposer *>();
    }
    QVariantList dernierEnvoi() const { return remote_->callsNamed(QStringLiteral("sendInteractive")).last().args; }
    int envois() const { return int(remote_->callsNamed(QStringLiteral("sendInteractive")).size()); }

    QPointer<KovraSheet> sheet_;
};

TEST_F(ComposeurInteractifTest, OpensOnButtonsAndKeepsTheLimitsOfEachKind)
{
    InteractiveComposer &c = ouvrir();
    EXPECT_EQ(c.genre(), QStringLiteral("button"));
    EXPECT_TRUE(c.segment(QStringLiteral("button"))->isChecked());
    EXPECT_EQ(c.nombreOptions(), 2);
    EXPECT_EQ(c.libelleMenu()->text(), QStringLiteral("Voir les options"));
    EXPECT_FALSE(c.champLibelle()->isVisibleTo(&c));
    EXPECT_EQ(c.compteur()->text(), QStringLiteral("Options (2/3)"));
    EXPECT_EQ(c.titre(0)->maxLength(), 20);
    EXPECT_FALSE(c.description(0)->parentWidget()->parentWidget()->isVisibleTo(&c));

    c.boutonAjouter()->click();
    EXPECT_EQ(c.compteur()->text(), QStringLiteral("Options (3/3)"));
    EXPECT_FALSE(c.boutonAjouter()->isVisibleTo(&c));
    c.ajouterOption();
    EXPECT_EQ(c.nombreOptions(), 3);

    c.segment(QStringLiteral("list"))->click();
    EXPECT_EQ(c.genre(), QStringLiteral("list"));
    EXPECT_TRUE(c.champLibelle()->isVisibleTo(&c));
    EXPECT_TRUE(c.boutonAjouter()->isVisibleTo(&c));
    EXPECT_EQ(c.titre(0)->maxLength(), 24);
    EXPECT_EQ(c.description(0)->maxLength(), 72);
    for (int i = 0; i < 10; ++i)
        c.ajouterOption();
    EXPECT_EQ(c.nombreOptions(), 10);
    EXPECT_FALSE(c.boutonAjouter()->isVisibleTo(&c));
    while (c.nombreOptions() > 7)
        c.retirerOption(c.nombreOptions() - 1);
    for (int i = 0; i < 7; ++i)
        c.titre(i)->setText(QStringLiteral("Choix %1").arg(i + 1));

    // Back to buttons: the first three stay, and do not come back.
    c.segment(QStringLiteral("button"))->click();
    EXPECT_EQ(c.nombreOptions(), 3);
    EXPECT_EQ(c.titre(2)->text(), QStringLiteral("Choix 3"));
    c.segment(QStringLiteral("list"))->click();
    EXPECT_EQ(c.nombreOptions(), 3);

    // Removing stops at one, whose icon is then disabled.
    c.boutonRetirer(0)->click();
    c.boutonRetirer(0)->click();
    EXPECT_EQ(c.nombreOptions(), 1);
    EXPECT_EQ(c.titre(0)->text(), QStringLiteral("Choix 3"));
    EXPECT_FALSE(c.boutonRetirer(0)->isEnabled());
    c.retirerOption(0);
    EXPECT_EQ(c.nombreOptions(), 1);
}

TEST_F(ComposeurInteractifTest, SendsTheRetainedOptionsTrimmedAndClosesTheSheet)
{
    const struct
    {
        const char *nom;
        QString genre;
        QString libelle;
        QStringList titres;
        QStringList descriptions;
        QString libelleAttendu;
        QVariantList attendu;
    } cases[] = {
        {"blank first option",
         QStringLiteral("button"),
         QStringLiteral("ignoré"),
         {QStringLiteral("  "), QStringLiteral(" Oui ")},
         {},
         QStringLiteral("ignoré"),
         {QVariantMap{{"title", "Oui"}}}},
        {"menu with descriptions and a blank label",
         QStringLiteral("list"),
         QStringLiteral("   "),
         {QStringLiteral("Livraison"), QStringLiteral("Retrait")},
         {QStringLiteral("  À domicile "), QStringLiteral("   ")},
         QStringLiteral("Choisir"),
         {QVariantMap{{"title", "Livraison"}, {"description", "À domicile"}}, QVariantMap{{"title", "Retrait"}}}},
        {"descriptions dropped once back to buttons",
         QStringLiteral("list>button"),
         QStringLiteral("Voir"),
         {QStringLiteral("A"), QStringLiteral("B")},
         {QStringLiteral("desc A"), QStringLiteral("desc B")},
         QStringLiteral("Voir"),
         {QVariantMap{{"title", "A"}}, QVariantMap{{"title", "B"}}}},
    };
    int n = 0;
    for (const auto &cas : cases) {
        SCOPED_TRACE(cas.nom);
        InteractiveComposer &c = ouvrir();
        const bool retour = cas.genre.contains(QLatin1Char('>'));
        c.setGenre(retour ? QStringLiteral("list") : cas.genre);
        c.corps()->setPlainText(QStringLiteral("  Votre choix ?  "));
        c.libelleMenu()->setText(cas.libelle);
        for (int i = 0; i < cas.titres.size(); ++i) {
            c.titre(i)->setText(cas.titres.at(i));
            if (i < cas.descriptions.size())
                c.description(i)->setText(cas.descriptions.at(i));
        }
        if (retour)
            c.segment(QStringLiteral("button"))->click();
        c.boutonEnvoyer()->click();
        ++n;
        ASSERT_TRUE(waitUntil([&] { return envois() == n && (!sheet_ || sheet_->ferme()); }));
        const QVariantList args = dernierEnvoi();
        EXPECT_EQ(args.at(0).toString(), kId);
        EXPECT_EQ(args.at(1).toString(), QStringLiteral("Votre choix ?"));
        EXPECT_EQ(args.at(2).toString(), retour ? QStringLiteral("button") : cas.genre);
        EXPECT_EQ(args.at(3).toString(), cas.libelleAttendu);
        EXPECT_EQ(args.at(4).toList(), cas.attendu);
    }
}

TEST_F(ComposeurInteractifTest, NothingIsSentWithoutABodyAndAnOptionAndAFailureKeepsEverything)
{
    InteractiveComposer &c = ouvrir();
    c.titre(0)->setText(QStringLiteral("Oui"));
    c.boutonEnvoyer()->click();
    EXPECT_TRUE(ditMessage(QStringLiteral("Ajoutez un message et au moins une option.")));
    c.corps()->setPlainText(QStringLiteral("Bonjour"));
    c.titre(0)->setText(QStringLiteral("   "));
    messages.clear();
    c.boutonEnvoyer()->click();
    EXPECT_TRUE(ditMessage(QStringLiteral("Ajoutez un message et au moins une option.")));
    EXPECT_EQ(envois(), 0);
    ASSERT_TRUE(sheet_ && !sheet_->ferme());

    remote_->failing = QStringLiteral("sendInteractive");
    c.titre(0)->setText(QStringLiteral("Oui"));
    c.boutonEnvoyer()->click();
    QString titre;
    ASSERT_TRUE(waitUntil([&] { return !erreurOuverte(&titre).isEmpty(); }));
    EXPECT_EQ(titre, QStringLiteral("Échec de l'envoi"));
    fermerErreur();
    ASSERT_TRUE(waitUntil([&] { return !c.envoiEnCours(); }));
    ASSERT_TRUE(sheet_ && !sheet_->ferme());
    EXPECT_EQ(c.corps()->toPlainText(), QStringLiteral("Bonjour"));
    EXPECT_EQ(c.titre(0)->text(), QStringLiteral("Oui"));
    EXPECT_TRUE(c.boutonEnvoyer()->isEnabled());
    EXPECT_EQ(c.boutonEnvoyer()->text(), QStringLiteral("Envoyer"));
}

// ---------------------------------------------------------------------------
// Contact cards

Travailleur membre(const char *id, const char *nom, const char *tel, const char *poste, bool actif = true,
                   const char *tel2 = "")
{
    Travailleur t;
    t.id = QString::fromUtf8(id);
    t.nom = QString::fromUtf8(nom);
    t.telephone = QString::fromUtf8(tel);
    t.telephone2 = QString::fromUtf8(tel2);
    t.posteNom = QString::fromUtf8(poste);
    t.actif = actif;
    return t;
}

const QList<Travailleur> kEquipe{
    membre("w1", "Awa Kabila", "243810000001", "Vendeuse", true, "243990000001"),
    membre("w2", "Jean Mbala", "243810000002", "Technicien"),
    membre("w3", "Paul Inactif", "243810000003", "Vendeur", false),
    membre("w4", "Sans Numéro", "  ", "Vendeur"),
    membre("w5", "Marie Tshala", "243810000005", ""),
};

QStringList noms(const QList<Travailleur> &l)
{
    QStringList out;
    for (const Travailleur &t : l)
        out.append(t.nom);
    return out;
}

TEST(FeuilleContactRegles, VisibleMembersAndCardsInOrder)
{
    EXPECT_EQ(noms(membresVisibles(kEquipe, QString())), (QStringList{"Awa Kabila", "Jean Mbala", "Marie Tshala"}));
    EXPECT_EQ(noms(membresVisibles(kEquipe, QStringLiteral(" VENDEU "))), QStringList{"Awa Kabila"});
    EXPECT_EQ(noms(membresVisibles(kEquipe, QStringLiteral("0002"))), QStringList{"Jean Mbala"});
    EXPECT_TRUE(membresVisibles(kEquipe, QStringLiteral("personne")).isEmpty());

    const QList<FicheContact> fiches =
        fichesDe(kEquipe, {QStringLiteral("w5"), QStringLiteral("w1")}, QStringLiteral("  Service client "),
                 QStringLiteral(" 243811111111 ; 243822222222,, "), QStringLiteral(" Kovra "));
    ASSERT_EQ(fiches.size(), 3);
    EXPECT_EQ(fiches[0].nom, QStringLiteral("Awa Kabila"));
    EXPECT_EQ(fiches[0].telephones, (QStringList{"243810000001", "243990000001"}));
    EXPECT_EQ(fiches[0].entreprise, QStringLiteral("Vendeuse"));
    EXPECT_EQ(fiches[1].nom, QStringLiteral("Marie Tshala"));
    EXPECT_EQ(fiches[1].telephones, QStringList{"243810000005"});
    EXPECT_EQ(fiches[2].nom, QStringLiteral("Service client"));
    EXPECT_EQ(fiches[2].telephones, (QStringList{"243811111111", "243822222222"}));
    EXPECT_EQ(fiches[2].entreprise, QStringLiteral("Kovra"));
    // Numbers without a name make no card.
    EXPECT_TRUE(fichesDe(kEquipe, {}, QStringLiteral("  "), QStringLiteral("243811111111"), {}).isEmpty());
}

class FeuillesComposeurTest : public ActionsFixture
{
protected:
    template <typename T>
    T *ouvert()
    {
        T *trouve = nullptr;
        waitUntil([&] {
            trouve = racine_->findChild<T *>();
            return trouve != nullptr;
        });
        return trouve;
    }
};

TEST_F(FeuillesComposeurTest, TheContactSheetTicksMembersAndCountsTheCards)
{
    QList<FicheContact> resultat;
    bool fini = false;
    auto attente = [&]() -> QCoro::Task<void> {
        resultat = co_await EnvoyerContactSheet::show(ecran_, kEquipe);
        fini = true;
    };
    QCoro::Task<void> t = attente();
    EnvoyerContactSheet *s = ouvert<EnvoyerContactSheet>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->sectionEquipe()->isVisible());
    EXPECT_EQ(s->liste()->model()->rowCount(), 3);
    EXPECT_FALSE(s->boutonEnvoyer()->isEnabled());
    s->numeros()->setText(QStringLiteral("243811111111"));
    EXPECT_FALSE(s->boutonEnvoyer()->isEnabled()) << "numbers without a name";

    auto *modele = static_cast<QStandardItemModel *>(s->liste()->model());
    modele->item(0)->setCheckState(Qt::Checked); // Awa
    s->recherche()->setTexte(QStringLiteral("Jean"));
    EXPECT_EQ(modele->rowCount(), 1);
    modele->item(0)->setCheckState(Qt::Checked); // Jean
    s->recherche()->setTexte(QStringLiteral("personne"));
    EXPECT_TRUE(s->sectionEquipe()->isVisible());
    EXPECT_TRUE(s->personne()->isVisible());
    EXPECT_FALSE(s->liste()->isVisible());
    s->nom()->setText(QStringLiteral("Service client"));
    EXPECT_EQ(s->boutonEnvoyer()->text(), QStringLiteral("Envoyer 3 fiches"));
    s->boutonEnvoyer()->click();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    ASSERT_EQ(resultat.size(), 3);
    EXPECT_EQ(resultat[0].nom, QStringLiteral("Awa Kabila"));
    EXPECT_EQ(resultat[1].nom, QStringLiteral("Jean Mbala"));
    EXPECT_EQ(resultat[2].nom, QStringLiteral("Service client"));
}

TEST_F(FeuillesComposeurTest, WithoutStaffOnlyTheFreeCardIsOfferedAndDismissingGivesNothing)
{
    QList<FicheContact> resultat{FicheContact{}};
    bool fini = false;
    auto attente = [&]() -> QCoro::Task<void> {
        resultat = co_await EnvoyerContactSheet::show(ecran_, {});
        fini = true;
    };
    QCoro::Task<void> t = attente();
    EnvoyerContactSheet *s = ouvert<EnvoyerContactSheet>();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->sectionEquipe()->isVisible());
    s->nom()->setText(QStringLiteral("Awa"));
    EXPECT_EQ(s->boutonEnvoyer()->text(), QStringLiteral("Envoyer la fiche"));
    EXPECT_TRUE(s->boutonEnvoyer()->isEnabled());
    KovraSheet::fermerDepuis(s);
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    EXPECT_TRUE(resultat.isEmpty());
}

TEST_F(FeuillesComposeurTest, TheStaffRegisterIsReadByNameWithItsInServiceFlag)
{
    serverSet(QStringLiteral("tenants/t1/rhTravailleurs/w2"),
              {{QStringLiteral("nom"), backend::Value("Jean Mbala")},
               {QStringLiteral("telephone"), backend::Value("243810000002")},
               {QStringLiteral("posteNom"), backend::Value("Technicien")},
               {QStringLiteral("actif"), backend::Value(false)}});
    serverSet(QStringLiteral("tenants/t1/rhTravailleurs/w1"),
              {{QStringLiteral("nom"), backend::Value("Awa Kabila")},
               {QStringLiteral("telephone"), backend::Value("243810000001")},
               {QStringLiteral("telephone2"), backend::Value("243990000001")},
               {QStringLiteral("posteNom"), backend::Value(12)}});
    const QList<Travailleur> equipe = await(lireEquipe(QStringLiteral("t1")));
    ASSERT_EQ(equipe.size(), 2);
    EXPECT_EQ(equipe[0].id, QStringLiteral("w1"));
    EXPECT_EQ(equipe[0].telephone2, QStringLiteral("243990000001"));
    EXPECT_EQ(equipe[0].posteNom, QString()); // not a text
    EXPECT_TRUE(equipe[0].actif);
    EXPECT_EQ(equipe[1].nom, QStringLiteral("Jean Mbala"));
    EXPECT_FALSE(equipe[1].actif);
    EXPECT_TRUE(await(lireEquipe(QString())).isEmpty());
}

// ---------------------------------------------------------------------------
// Positions

TEST(FeuillePositionRegles, CoordinatesFromLinksAndPairs)
{
    const struct
    {
        const char *texte;
        std::optional<std::pair<double, double>> attendu;
    } cases[] = {
        {"-4.3276,15.3136", std::make_pair(-4.3276, 15.3136)},
        {"-4.3276 , 15.3136", std::make_pair(-4.3276, 15.3136)},
        {"-4.32,15.31", std::nullopt},
        {"https://www.google.com/maps/place/Gombe/@-4.3276,15.3136,17z/data=x", std::make_pair(-4.3276, 15.3136)},
        {"95.1234, 10.1234", std::nullopt},
        {"12.1234, 181.0000", std::nullopt},
        {"  ", std::nullopt},
        {"q=1.000,2.000 puis 3.000,4.000", std::make_pair(1.0, 2.0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(coordonneesDe(QString::fromUtf8(c.texte)), c.attendu);
    }
    EXPECT_TRUE(estUnLienRaccourci(QStringLiteral("https://maps.app.goo.gl/AbCd")));
    EXPECT_TRUE(estUnLienRaccourci(QStringLiteral("HTTPS://GOO.GL/MAPS/xyz")));
    EXPECT_FALSE(estUnLienRaccourci(QStringLiteral("https://maps.google.com/?q=-4.3276,15.3136")));
}

TEST_F(FeuillesComposeurTest, ThePositionSheetReadsTheLinkAndSendsThePlace)
{
    std::optional<PositionPartagee> resultat;
    bool fini = false;
    auto attente = [&]() -> QCoro::Task<void> {
        resultat = co_await EnvoyerPositionSheet::show(ecran_);
        fini = true;
    };
    QCoro::Task<void> t = attente();
    EnvoyerPositionSheet *s = ouvert<EnvoyerPositionSheet>();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->boutonEnvoyer()->isEnabled());
    s->lien()->setText(QStringLiteral("-4.32,15.31"));
    EXPECT_EQ(s->erreur(), QStringLiteral("Aucune coordonnée là-dedans. Collez le lien Maps du lieu, ou tapez "
                                          "« latitude, longitude »."));
    s->lien()->setText(QStringLiteral("https://maps.app.goo.gl/AbCd"));
    EXPECT_EQ(s->erreur(), QStringLiteral("Ce lien est raccourci : ouvrez-le dans Maps, puis recopiez le lien complet "
                                          "de la barre d'adresse."));
    EXPECT_FALSE(s->boutonEnvoyer()->isEnabled());
    s->lien()->setText(QStringLiteral("-4.3276, 15.3136"));
    EXPECT_EQ(s->erreur(), QString());
    EXPECT_TRUE(s->trouvees()->isVisible());
    EXPECT_TRUE(s->trouvees()->text().endsWith(QStringLiteral("-4.3276, 15.3136")));
    EXPECT_TRUE(s->boutonEnvoyer()->isEnabled());
    s->lien()->clear();
    EXPECT_EQ(s->erreur(), QString());
    EXPECT_FALSE(s->coordonnees());
    EXPECT_FALSE(s->boutonEnvoyer()->isEnabled());

    s->lien()->setText(QStringLiteral("https://maps.google.com/?q=-4.3276,15.3136"));
    s->nom()->setText(QStringLiteral("  Magasin  "));
    s->adresse()->setText(QStringLiteral(" Av. du Commerce "));
    s->boutonEnvoyer()->click();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    ASSERT_TRUE(resultat);
    EXPECT_EQ(resultat->latitude, -4.3276);
    EXPECT_EQ(resultat->longitude, 15.3136);
    EXPECT_EQ(resultat->name, QStringLiteral("Magasin"));
    EXPECT_EQ(resultat->address, QStringLiteral("Av. du Commerce"));
}

TEST_F(FeuillesComposeurTest, TheDevicesPositionGoesAtOnceAndItsFailuresAreTold)
{
    const struct
    {
        const char *nom;
        EtatPosition etat;
        const char *message;
        bool reglages;
    } echecs[] = {
        {"service off", EtatPosition::service,
         "La localisation de l'appareil est éteinte : allumez-la, puis réessayez.", true},
        {"refused", EtatPosition::refusee,
         "Kovra n'a pas l'autorisation de localisation (Réglages › Autorisations de l'appareil).", false},
        {"blocked", EtatPosition::bloquee,
         "Kovra n'a pas l'autorisation de localisation (Réglages › Autorisations de l'appareil).", true},
        {"timeout", EtatPosition::delai,
         "Position introuvable pour l'instant (pas de signal GPS). Réessayez à découvert.", false},
    };
    for (const auto &e : echecs) {
        SCOPED_TRACE(e.nom);
        QList<EtatPosition> ouverts;
        ServicesPosition services;
        const EtatPosition etat = e.etat;
        services.demander = [etat]() -> QCoro::Task<ResultatPosition> { co_return ResultatPosition{etat, {}}; };
        services.ouvrirReglages = [&ouverts](EtatPosition x) {
            ouverts.append(x);
            return true;
        };
        EnvoyerPositionSheet s([](PositionPartagee) { FAIL() << "nothing to send"; }, services);
        await(s.maPosition());
        EXPECT_EQ(s.erreur(), QString::fromUtf8(e.message));
        EXPECT_FALSE(s.recherche());
        EXPECT_TRUE(s.boutonMaPosition()->isEnabled());
        EXPECT_EQ(ouverts, e.reglages ? QList<EtatPosition>{e.etat} : QList<EtatPosition>{});
    }

    std::optional<PositionPartagee> resultat;
    bool fini = false;
    ServicesPosition services;
    services.demander = []() -> QCoro::Task<ResultatPosition> {
        co_return ResultatPosition{EtatPosition::ok, PositionLue{-4.3, 15.3, 12.6, 0}};
    };
    auto attente = [&]() -> QCoro::Task<void> {
        resultat = co_await EnvoyerPositionSheet::show(ecran_, services);
        fini = true;
    };
    QCoro::Task<void> t = attente();
    EnvoyerPositionSheet *s = ouvert<EnvoyerPositionSheet>();
    ASSERT_NE(s, nullptr);
    s->nom()->setText(QStringLiteral("pas utilisé"));
    s->boutonMaPosition()->click();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    ASSERT_TRUE(resultat);
    EXPECT_EQ(resultat->latitude, -4.3);
    EXPECT_EQ(resultat->longitude, 15.3);
    EXPECT_EQ(resultat->name, QString());
    EXPECT_EQ(resultat->address, QString());
}

} // namespace
