#include "data/equipe_repository.h"
#include "platform/backend/embedded/functions_host.h"
#include "platform/backend/embedded/http_server.h"
#include "support/test_support.h"
#include "ui/common/notre_equipe_vue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace kovra {
namespace {

using backend::HttpRequest;
using backend::HttpResponder;
using backend::HttpResponse;
using backend::HttpServer;
using test::waitUntil;

TEST(GrilleEquipe, ColumnsFollowTheWidth)
{
    struct Cas
    {
        double largeur;
        int colonnes;
    };
    const Cas cas[] = {{200, 1}, {339, 1}, {340, 2}, {599, 2}, {600, 3}, {899, 3}, {900, 4}, {1399, 4}, {1400, 6},
                       {2500, 6}};
    for (const Cas &c : cas)
        EXPECT_EQ(grilleEquipe(c.largeur).colonnes, c.colonnes) << c.largeur;
}

TEST(GrilleEquipe, CardAndTextSizesStayWithinTheirBounds)
{
    const GrilleEquipe etroite = grilleEquipe(90);
    EXPECT_DOUBLE_EQ(etroite.largeurCarte, 100);
    EXPECT_DOUBLE_EQ(etroite.tailleNom, 12);
    EXPECT_DOUBLE_EQ(etroite.taillePoste, 11);
    EXPECT_DOUBLE_EQ(etroite.tailleVille, 10.5);

    const GrilleEquipe large = grilleEquipe(339); // one column of 311
    EXPECT_DOUBLE_EQ(large.largeurCarte, 311);
    EXPECT_DOUBLE_EQ(large.tailleNom, 19);         // 23.3 held at 19
    EXPECT_DOUBLE_EQ(large.taillePoste, 16);       // 16.34 held at 16
    EXPECT_DOUBLE_EQ(large.tailleVille, 15);       // 15.2 held at 15
    EXPECT_DOUBLE_EQ(large.hauteurCarte, 311 + (19 * 1.25 * 2 + 8 + 16 * 1.35 + 15 * 1.35 + 8));

    const GrilleEquipe moyenne = grilleEquipe(1000); // four columns of (1000 - 28 - 36) / 4 = 234
    EXPECT_DOUBLE_EQ(moyenne.largeurCarte, 234);
    EXPECT_DOUBLE_EQ(moyenne.tailleNom, 0.075 * 234);
    EXPECT_DOUBLE_EQ(moyenne.taillePoste, 0.86 * 0.075 * 234);
    EXPECT_DOUBLE_EQ(moyenne.tailleVille, 0.8 * 0.075 * 234);
}

TEST(MembreEquipe, InitialsOfTheFirstTwoWords)
{
    struct Cas
    {
        QString nom;
        QString initiales;
    };
    const Cas cas[] = {
        {QStringLiteral("Mbala"), QStringLiteral("M")},
        {QStringLiteral("Jean Mbala Kasongo"), QStringLiteral("JM")},
        {QStringLiteral("   élodie   ngoy "), QStringLiteral("ÉN")},
        {QStringLiteral("e\u0301lise kabila"), QStringLiteral("E\u0301K")},
        {QStringLiteral("\t\n"), QString()},
        {QString(), QString()},
    };
    for (const Cas &c : cas)
        EXPECT_EQ((MembreEquipe{c.nom, {}, {}, {}}).initiales(), c.initiales) << c.nom.toStdString();
}

TEST(EquipePubliee, MissingValuesReadAsEmpty)
{
    const EquipePubliee vide = EquipePubliee::fromMap({});
    EXPECT_TRUE(vide.membres.isEmpty());
    EXPECT_TRUE(vide.telephone.isEmpty());
    EXPECT_TRUE(vide.avis.isEmpty());
    const QVariantMap m{{QStringLiteral("membres"),
                         QVariantList{QVariantMap{{QStringLiteral("nom"), QStringLiteral("Awa")}}, QStringLiteral("x")}},
                        {QStringLiteral("telephone"), 243810000000LL},
                        {QStringLiteral("avis"), QVariant()}};
    const EquipePubliee e = EquipePubliee::fromMap(m);
    ASSERT_EQ(e.membres.size(), 1);
    EXPECT_EQ(e.membres[0], (MembreEquipe{QStringLiteral("Awa"), {}, {}, {}}));
    EXPECT_EQ(e.telephone, QStringLiteral("243810000000"));
    EXPECT_TRUE(e.avis.isEmpty());
}

// A loopback server standing for the published page.
class EquipeServeurTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serveur_.listen(0).ok());
        serveur_.route("*", QStringLiteral("/equipe"), [this](const HttpRequest &r, HttpResponder &reponse) {
            ++requetes_;
            derniere_ = r;
            if (repondre_)
                repondre_(reponse);
        });
    }

    EquipeRepository depot(int delaiMs = 30000) const
    {
        return EquipeRepository(serveur_.baseUrl() + QLatin1Char('/'), EquipeTimings{delaiMs});
    }

    static QByteArray corps()
    {
        QJsonArray membres;
        membres.append(QJsonObject{{QStringLiteral("nom"), QStringLiteral("Awa Kalala")},
                                   {QStringLiteral("photo"), QString()},
                                   {QStringLiteral("poste"), QStringLiteral("Responsable clientèle")},
                                   {QStringLiteral("ville"), QStringLiteral("Kinshasa")}});
        membres.append(QJsonObject{{QStringLiteral("nom"), QStringLiteral("Bob")}});
        return QJsonDocument(QJsonObject{{QStringLiteral("membres"), membres},
                                         {QStringLiteral("telephone"), QStringLiteral("+243 81 234 56 78")},
                                         {QStringLiteral("avis"), QStringLiteral("Nous ne demandons jamais votre code.")}})
            .toJson();
    }

    HttpServer serveur_;
    int requetes_ = 0;
    HttpRequest derniere_;
    std::function<void(HttpResponder &)> repondre_;
};

TEST_F(EquipeServeurTest, ReadsThePageWithTheWorkspaceAndTheFormat)
{
    repondre_ = [](HttpResponder &r) { r.respond(200, corps(), "application/json"); };
    const EquipePubliee e = test::await(depot().lire(QStringLiteral("tenant a&b é")));
    EXPECT_EQ(derniere_.method, QByteArray("GET"));
    EXPECT_EQ(derniere_.queryItem(QStringLiteral("t")), QStringLiteral("tenant a&b é"));
    EXPECT_EQ(derniere_.queryItem(QStringLiteral("format")), QStringLiteral("json"));
    EXPECT_FALSE(derniere_.hasHeader("authorization"));
    ASSERT_EQ(e.membres.size(), 2);
    EXPECT_EQ(e.membres[0].poste, QStringLiteral("Responsable clientèle"));
    EXPECT_EQ(e.telephone, QStringLiteral("+243 81 234 56 78"));
}

TEST_F(EquipeServeurTest, FailuresByKind)
{
    using Genre = EquipeIndisponible::Genre;
    struct Cas
    {
        const char *nom;
        std::function<void(HttpResponder &)> reponse;
        Genre genre;
    };
    const Cas cas[] = {
        {"status 500", [](HttpResponder &r) { r.respond(500, "panne"); }, Genre::Statut},
        {"not JSON", [](HttpResponder &r) { r.respond(200, "<html>"); }, Genre::Format},
        {"JSON but not an object", [](HttpResponder &r) { r.respond(200, "[1,2]"); }, Genre::Format},
        {"not published here", [](HttpResponder &r) { r.respond(503, "{}"); }, Genre::NonPubliee},
        {"no answer in time", [](HttpResponder &) {}, Genre::Delai},
    };
    for (const Cas &c : cas) {
        std::optional<HttpResponder> garde;
        repondre_ = [&](HttpResponder &r) {
            garde = r; // kept unanswered for the time-out case
            c.reponse(r);
        };
        try {
            test::await(depot(150).lire(QStringLiteral("t1")));
            ADD_FAILURE() << c.nom << ": no failure";
        } catch (const EquipeIndisponible &e) {
            EXPECT_EQ(e.genre(), c.genre) << c.nom;
        }
    }
}

TEST_F(EquipeServeurTest, AClosedPortIsANetworkFailure)
{
    const QString adresse = serveur_.baseUrl();
    serveur_.close();
    try {
        test::await(EquipeRepository(adresse).lire(QStringLiteral("t1")));
        ADD_FAILURE() << "no failure";
    } catch (const EquipeIndisponible &e) {
        EXPECT_EQ(e.genre(), EquipeIndisponible::Genre::Reseau);
    }
}

TEST(EquipeFunctionsHost, TheEmbeddedFunctionsHostDoesNotPublishTheList)
{
    HttpServer serveur;
    ASSERT_TRUE(serveur.listen(0).ok());
    backend::FunctionsHost hote(serveur, [](const QString &) -> backend::Result<backend::CallContext> {
        return backend::BackendError{backend::ErrorDomain::Functions, QStringLiteral("unauthenticated"), {}};
    });
    try {
        test::await(EquipeRepository(hote.baseUrl()).lire(QStringLiteral("t1")));
        ADD_FAILURE() << "no failure";
    } catch (const EquipeIndisponible &e) {
        EXPECT_EQ(e.genre(), EquipeIndisponible::Genre::NonPubliee);
    }
}

// The view, fed by a given read.
class NotreEquipeVueTest : public ::testing::Test
{
protected:
    std::unique_ptr<NotreEquipeVue> vue(std::function<QCoro::Task<EquipePubliee>(QString)> lire)
    {
        NotreEquipeVue::Options o;
        o.lire = [this, lire](QString t) {
            ++lectures_;
            return lire(std::move(t));
        };
        o.ouvrirAdresse = [this](const QUrl &u) { adresses_.append(u); };
        o.voirPhoto = [this](QWidget *, const QString &a) { photos_.append(a); };
        auto v = std::make_unique<NotreEquipeVue>(QStringLiteral("t1"), QColor(0xE4, 0x32, 0x2B), o);
        v->resize(1000, 800);
        return v;
    }

    static QCoro::Task<EquipePubliee> donner(EquipePubliee e) { co_return e; }
    static QCoro::Task<EquipePubliee> echouer(EquipeIndisponible::Genre g)
    {
        throw EquipeIndisponible(g, QStringLiteral("échec"));
        co_return EquipePubliee{};
    }

    int lectures_ = 0;
    QList<QUrl> adresses_;
    QStringList photos_;
};

TEST_F(NotreEquipeVueTest, ShowsTheNoticeTheCallButtonAndOneCardPerMember)
{
    EquipePubliee e;
    e.avis = QStringLiteral("Nous ne demandons jamais votre code.");
    e.telephone = QStringLiteral("+243 81 234 56 78");
    e.membres = {{QStringLiteral("Awa Kalala"), QStringLiteral("http://127.0.0.1:9/a.jpg"),
                  QStringLiteral("Responsable"), QStringLiteral("Kinshasa")},
                 {QStringLiteral("Bob"), {}, {}, {}},
                 {QStringLiteral("Chantal Mbuyi"), {}, QStringLiteral("Caissière"), {}},
                 {QStringLiteral("Didier"), {}, {}, QStringLiteral("Goma")},
                 {QStringLiteral("Eve"), {}, {}, {}}};
    auto v = vue([e](QString) { return donner(e); });
    EXPECT_EQ(lectures_, 0);
    v->show();
    ASSERT_TRUE(waitUntil([&] { return v->etat() == NotreEquipeVue::Etat::Affichee; }));
    EXPECT_EQ(lectures_, 1);
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("titreAvis"))->text(), QStringLiteral("Avis de sécurité"));
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("texteAvis"))->property("texteBrut").toString(), e.avis);
    ASSERT_NE(v->boutonAppeler(), nullptr);
    EXPECT_EQ(v->boutonAppeler()->accessibleName(), QStringLiteral("Appeler le +243 81 234 56 78"));
    v->boutonAppeler()->click();
    EXPECT_EQ(adresses_, QList<QUrl>{QUrl(QStringLiteral("tel:+243812345678"))});

    const QList<QWidget *> cartes = v->cartes();
    ASSERT_EQ(cartes.size(), 5);
    QApplication::processEvents();
    // Four columns at this width, every card of the same size, in the answer's order.
    const GrilleEquipe &g = v->mesures();
    EXPECT_EQ(g.colonnes, 4);
    EXPECT_EQ(cartes[0]->size(), cartes[4]->size());
    EXPECT_EQ(cartes[0]->y(), 0);
    EXPECT_EQ(cartes[4]->y(), int(std::round(g.hauteurCarte + 12)));
    EXPECT_EQ(cartes[4]->x(), cartes[0]->x());
    EXPECT_LT(cartes[0]->x(), cartes[1]->x());
    EXPECT_EQ(cartes[0]->x(), 14);
    EXPECT_EQ(cartes[1]->x() - cartes[0]->x(), int(std::round(g.largeurCarte + 12)));
    EXPECT_EQ(cartes[0]->accessibleName(), QStringLiteral("Awa Kalala"));

    auto *photo = cartes[0]->findChild<QAbstractButton *>(QStringLiteral("photoMembre"));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->accessibleName(), QStringLiteral("Voir la photo de Awa Kalala"));
    photo->click();
    EXPECT_EQ(photos_, QStringList{QStringLiteral("http://127.0.0.1:9/a.jpg")});
    auto *sansPhoto = cartes[1]->findChild<QAbstractButton *>(QStringLiteral("photoMembre"));
    EXPECT_FALSE(sansPhoto->isEnabled());
}

TEST_F(NotreEquipeVueTest, NoCallButtonWithoutPhoneAndTheWaitingSentenceWithoutMembers)
{
    EquipePubliee e;
    e.avis = QStringLiteral("Avis");
    auto v = vue([e](QString) { return donner(e); });
    v->show();
    ASSERT_TRUE(waitUntil([&] { return v->etat() == NotreEquipeVue::Etat::Affichee; }));
    EXPECT_EQ(v->boutonAppeler(), nullptr);
    EXPECT_EQ(v->grille(), nullptr);
    auto *vide = v->findChild<QLabel *>(QStringLiteral("equipeVide"));
    ASSERT_NE(vide, nullptr);
    EXPECT_EQ(vide->text(), QStringLiteral("L'équipe sera bientôt présentée ici."));
    EXPECT_NE(v->findChild<QLabel *>(QStringLiteral("titreAvis")), nullptr);
}

TEST_F(NotreEquipeVueTest, AFailureShowsTheSentenceAndRetryReadsAgain)
{
    int tour = 0;
    auto v = vue([&tour](QString) {
        return ++tour == 1 ? echouer(EquipeIndisponible::Genre::Delai) : donner(EquipePubliee{});
    });
    v->show();
    ASSERT_TRUE(waitUntil([&] { return v->etat() == NotreEquipeVue::Etat::Echec; }));
    EXPECT_EQ(v->texteEchec(), QStringLiteral("Impossible de charger l'équipe. Vérifiez votre connexion."));
    EXPECT_EQ(v->boutonReessayer()->text(), QStringLiteral("Réessayer"));
    v->boutonReessayer()->click();
    ASSERT_TRUE(waitUntil([&] { return v->etat() == NotreEquipeVue::Etat::Affichee; }));
    EXPECT_EQ(lectures_, 2);
}

TEST_F(NotreEquipeVueTest, AListTheServerDoesNotPublishIsSaidSo)
{
    auto v = vue([](QString) { return echouer(EquipeIndisponible::Genre::NonPubliee); });
    v->show();
    ASSERT_TRUE(waitUntil([&] { return v->etat() == NotreEquipeVue::Etat::Echec; }));
    EXPECT_EQ(v->texteEchec(), QStringLiteral("La présentation de l'équipe n'est pas encore publiée sur ce serveur."));
    EXPECT_TRUE(v->boutonReessayer()->isVisibleTo(v.get()));
}

} // namespace
} // namespace kovra
