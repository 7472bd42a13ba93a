// The context tiles strip with its live sources, the in-conversation search
// bar, and the sheet that records a customer action.
#include "core/data/data_fixture.h"
#include "core/models/house_scope.h"
#include "models/action_client.h"
#include "ui/common/champ_texte_long.h"
#include "ui/common/kovra_sheet.h"
#include "ui/conversation/actions/barre_recherche_conversation.h"
#include "ui/conversation/actions/barre_tuiles_contexte.h"
#include "ui/conversation/actions/feuille_action_client.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace kovra {
namespace {

using test::await;
using test::waitUntil;

// Sources the test feeds by hand, counting their subscriptions.
struct SourcesManuelles
{
    std::function<void(QSet<QString>)> etapes;
    std::function<void(std::optional<QString>)> vendeur;
    std::function<void(EtatContrat)> contrats;
    std::function<void(int)> tickets;
    int abonnements = 0;

    BarreTuilesContexte::Sources sources()
    {
        BarreTuilesContexte::Sources s;
        s.etapesGagnantes = [this](auto f) { etapes = f; ++abonnements; return Subscription(); };
        s.vendeur = [this](auto f) { vendeur = f; ++abonnements; return Subscription(); };
        s.contrats = [this](auto f) { contrats = f; ++abonnements; return Subscription(); };
        s.ticketsOuverts = [this](auto f) { tickets = f; ++abonnements; return Subscription(); };
        return s;
    }
};

QStringList libelles(const BarreTuilesContexte &b)
{
    QStringList out;
    for (const MiniTile &t : b.tuiles())
        out.append(t.label);
    return out;
}

Conversation client()
{
    Conversation c;
    c.id = QStringLiteral("243810000001");
    c.stage = QStringLiteral("Gagné");
    return c;
}

TEST(BarreTuiles, SourcesRedrawOnlyWhenTheirValueChanges)
{
    test::HouseScope maison(QStringLiteral("t1"));
    SourcesManuelles m;
    BarreTuilesContexte barre(client(), QStringLiteral("t1"), nullptr, m.sources());
    ASSERT_EQ(m.abonnements, 4);
    EXPECT_EQ(libelles(barre), (QStringList{"Ouverte", "Gagné"}));
    EXPECT_EQ(barre.tuiles().at(1).couleur, QColor(0xE4322B)) << "not yet known as won";

    m.etapes({QStringLiteral("Gagné")});
    EXPECT_EQ(barre.tuiles().at(1).couleur, QColor(0x388E3C));
    const int apresEtapes = barre.redessins();
    m.vendeur(QStringLiteral("Jean Kabila"));
    m.vendeur(QStringLiteral("Jean Kabila"));
    m.contrats(EtatContrat::signe);
    m.contrats(EtatContrat::signe);
    m.tickets(2);
    m.tickets(2);
    EXPECT_EQ(barre.redessins(), apresEtapes + 3) << "a repeated value redraws nothing";
    EXPECT_EQ(libelles(barre), (QStringList{"Ouverte", "Gagné", "Vendeur : Jean", "2 tickets en cours", "Contrat signé"}));
    m.tickets(0);
    EXPECT_FALSE(libelles(barre).contains(QStringLiteral("2 tickets en cours")));
}

TEST(BarreTuiles, OutsideTheTicketWorkspacesNoTicketSourceIsFollowed)
{
    test::HouseScope maison(QStringLiteral("maison"));
    SourcesManuelles m;
    BarreTuilesContexte barre(client(), QStringLiteral("t1"), nullptr, m.sources());
    EXPECT_EQ(m.abonnements, 3);
    EXPECT_FALSE(m.tickets);
    SourcesManuelles sans;
    BarreTuilesContexte anonyme(client(), QString(), nullptr, sans.sources());
    EXPECT_EQ(sans.abonnements, 0) << "no workspace, no source";
}

TEST(BarreTuiles, TheTicketsTileOpensTheHistory)
{
    test::HouseScope maison(QStringLiteral("t1"));
    SourcesManuelles m;
    BarreTuilesContexte barre(client(), QStringLiteral("t1"), nullptr, m.sources());
    int ouvertures = 0;
    barre.setSurTickets([&] { ++ouvertures; });
    barre.resize(600, 80);
    barre.show();
    m.tickets(1);
    const QList<QRect> r = barre.rectangles();
    const int index = int(libelles(barre).indexOf(QStringLiteral("1 ticket en cours")));
    ASSERT_GE(index, 0);
    QTest::mouseClick(&barre, Qt::LeftButton, {}, r[index].center());
    EXPECT_EQ(ouvertures, 1);
    QTest::mouseClick(&barre, Qt::LeftButton, {}, r[0].center());
    EXPECT_EQ(ouvertures, 1) << "the status tile does nothing";
    EXPECT_GT(barre.heightForWidth(120), barre.heightForWidth(600)) << "tiles wrap on a narrow strip";
}

class BarreTuilesServeur : public test::EmbeddedDataTest
{
};

TEST_F(BarreTuilesServeur, FollowsTheWorkspaceDocuments)
{
    test::HouseScope maison(QStringLiteral("t1"));
    using backend::Value;
    serverSet("tenants/t1/stages/s1", {{"name", Value("Gagné")}, {"isWon", Value(true)}});
    serverSet("tenants/t1/operations/o1", {{"conversationId", Value("243810000001")}, {"kind", Value("demo")},
                                           {"userName", Value("Démo Man")}, {"createdAt", Value(qint64(3))}});
    serverSet("tenants/t1/operations/o2", {{"conversationId", Value("243810000001")}, {"kind", Value("sale")},
                                           {"userName", Value(" Paul Mbuyi ")}, {"createdAt", Value(qint64(2))}});
    serverSet("tenants/t1/tickets/k1", {{"conversationId", Value("243810000001")}, {"statut", Value("en_cours")}});
    serverSet("tenants/t1/tickets/k2", {{"conversationId", Value("243810000001")}, {"statut", Value("ferme")}});
    BarreTuilesContexte barre(client(), QStringLiteral("t1"));
    EXPECT_TRUE(waitUntil([&] {
        // No contract source until the contracts module: no contract tile.
        return libelles(barre) == QStringList{"Ouverte", "Gagné", "Vendeur : Paul", "1 ticket en cours"};
    })) << libelles(barre).join(", ").toStdString();
    EXPECT_EQ(barre.tuiles().at(1).couleur, QColor(0x388E3C));
}

TEST(RechercheConversation, CounterAndArrows)
{
    struct Cas
    {
        const char *nom;
        QString texte;
        int position, total;
        bool compteur;
        QString lu;
        bool ancienne, recente;
    };
    const QList<Cas> cas{
        {"nothing found", "prix", 0, 0, true, "0/0", false, false},
        {"one match", "prix", 1, 1, true, "1/1", false, false},
        {"first of three", "prix", 1, 3, true, "1/3", true, false},
        {"middle of three", "prix", 2, 3, true, "2/3", true, true},
        {"oldest of three", "prix", 3, 3, true, "3/3", false, true},
        {"spaces only hide the counter", "   ", 0, 0, false, "0/0", false, false},
    };
    BarreRechercheConversation barre;
    for (const Cas &k : cas) {
        barre.champ()->setText(k.texte);
        barre.setPosition(k.position, k.total);
        EXPECT_EQ(!barre.compteur()->isHidden(), k.compteur) << k.nom;
        EXPECT_EQ(barre.compteur()->text(), k.lu) << k.nom;
        EXPECT_EQ(barre.plusAncienne()->isEnabled(), k.ancienne) << k.nom;
        EXPECT_EQ(barre.plusRecente()->isEnabled(), k.recente) << k.nom;
    }
    EXPECT_EQ(barre.champ()->placeholderText(), QStringLiteral("Rechercher dans la discussion"));
    EXPECT_EQ(barre.plusAncienne()->toolTip(), QStringLiteral("Occurrence plus ancienne"));
    EXPECT_EQ(barre.height(), BarreRechercheConversation::kHauteur);
}

TEST(RechercheConversation, TheScopeKeepsItsStateAndFindsTextMessagesNewestFirst)
{
    QList<Message> messages;
    auto ajouter = [&](const char *id, const char *texte, MessageType type = MessageType::text) {
        Message m;
        m.id = QString::fromLatin1(id);
        m.text = QString::fromUtf8(texte);
        m.type = type;
        messages.append(m);
    };
    ajouter("m1", "Quel est le PRIX ?");
    ajouter("m2", "prix.jpg", MessageType::image);
    ajouter("m3", "Bonjour");
    ajouter("m4", "le prix final");
    EXPECT_EQ(PorteeRecherche::correspondances(messages, QStringLiteral("  Prix ")), (QStringList{"m4", "m1"}));
    EXPECT_TRUE(PorteeRecherche::correspondances(messages, QStringLiteral("  ")).isEmpty());

    PorteeRecherche portee;
    portee.basculer();
    EXPECT_TRUE(portee.ouverte());
    portee.setRequete(QStringLiteral("prix"));
    portee.setIndex(5, 2);
    EXPECT_EQ(portee.index(), 1) << "kept within the matches";
    portee.setRequete(QStringLiteral("prix final"));
    EXPECT_EQ(portee.index(), 0);
    portee.basculer();
    EXPECT_FALSE(portee.ouverte());
    EXPECT_TRUE(portee.requete().isEmpty());
}

class FeuilleActionClientTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        racine_ = std::make_unique<QWidget>();
        racine_->resize(800, 700);
        racine_->show();
    }
    void TearDown() override
    {
        racine_.reset();
        EmbeddedDataTest::TearDown();
    }
    KovraSheet *feuille()
    {
        KovraSheet *s = nullptr;
        waitUntil([&] {
            s = racine_->findChild<KovraSheet *>();
            return s && s->isVisible();
        });
        return s;
    }
    void ouvrir()
    {
        fini_ = false;
        resume_.reset();
        auto t = [](FeuilleActionClientTest *self) -> QCoro::Task<void> {
            QPointer<QWidget> contexte(self->racine_.get());
            auto attente = consignerActionClient(contexte, QStringLiteral("Awa"), QStringLiteral("u1"),
                                                 QStringLiteral("c1"), QStringLiteral("t1"));
            self->resume_ = co_await std::move(attente);
            self->fini_ = true;
        };
        tache_ = std::make_unique<QCoro::Task<void>>(t(this));
    }
    template <typename T>
    T *dans(const QString &nom)
    {
        return feuille()->findChild<T *>(nom);
    }

    std::unique_ptr<QWidget> racine_;
    std::unique_ptr<QCoro::Task<void>> tache_;
    std::optional<QString> resume_;
    bool fini_ = false;
};

TEST_F(FeuilleActionClientTest, SavingAtOnceGivesTheCallAloneAndWritesTheNote)
{
    ouvrir();
    ASSERT_NE(feuille(), nullptr);
    EXPECT_TRUE(dans<QPushButton>(QStringLiteral("action_appel"))->isChecked());
    dans<QPushButton>(QStringLiteral("action_appel"))->click();
    EXPECT_TRUE(dans<QPushButton>(QStringLiteral("action_appel"))->isChecked()) << "there is always an action";
    dans<QPushButton>(QStringLiteral("boutonEnregistrer"))->click();
    ASSERT_TRUE(waitUntil([&] { return fini_; }));
    EXPECT_EQ(resume_, QStringLiteral("☎️ Appel"));
    EXPECT_TRUE(waitUntil([&] {
        return await(db().collection(QStringLiteral("tenants/t1/conversations/c1/notes")).get(backend::Source::Server)).size() == 1;
    }));
    const auto notes = await(db().collection(QStringLiteral("tenants/t1/conversations/c1/notes")).get(backend::Source::Server));
    EXPECT_EQ(backend::mapToVariant(notes.docs().first().data()).value("text"), QStringLiteral("☎️ Appel"));
}

TEST_F(FeuilleActionClientTest, ChoicesNoteAndRecallDateMakeTheSummary)
{
    ouvrir();
    ASSERT_NE(feuille(), nullptr);
    dans<QPushButton>(QStringLiteral("action_visite"))->click();
    dans<QPushButton>(QStringLiteral("resultat_joint"))->click();
    dans<QPushButton>(QStringLiteral("resultat_joint"))->click();
    EXPECT_FALSE(dans<QPushButton>(QStringLiteral("resultat_joint"))->isChecked()) << "tapping the chosen result clears it";
    dans<QPushButton>(QStringLiteral("resultat_rappeler"))->click();
    auto *note = dans<ChampTexteLong>(QStringLiteral("noteAction"));
    note->setTexte(QString(700, QLatin1Char('x')));
    EXPECT_EQ(note->texte().size(), 600);
    note->setTexte(QStringLiteral("  Devis demandé "));
    EXPECT_EQ(dans<QPushButton>(QStringLiteral("boutonDate"))->text(), QStringLiteral("Rappeler le…"));
    EXPECT_TRUE(dans<QToolButton>(QStringLiteral("retirerDate"))->isHidden());

    dans<QPushButton>(QStringLiteral("boutonDate"))->click();
    ChoixDateRappel *choix = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        choix = racine_->window()->findChild<ChoixDateRappel *>();
        return choix && choix->isVisible();
    }));
    const QDate aujourdhui = QDate::currentDate();
    EXPECT_EQ(choix->calendrier()->minimumDate(), aujourdhui);
    EXPECT_EQ(choix->calendrier()->maximumDate(), QDateTime::currentDateTime().addDays(365).date());
    EXPECT_EQ(choix->calendrier()->selectedDate(), QDateTime::currentDateTime().addSecs(24 * 3600).date());
    const QDate rappel = aujourdhui.addDays(3);
    choix->calendrier()->setSelectedDate(rappel);
    choix->findChild<QPushButton *>(QStringLiteral("boutonChoisir"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dans<QToolButton>(QStringLiteral("retirerDate"))->isHidden(); }));
    EXPECT_EQ(dans<QPushButton>(QStringLiteral("boutonDate"))->text(), QStringLiteral("Rappeler le ") + dateRappel(rappel));

    dans<QPushButton>(QStringLiteral("boutonEnregistrer"))->click();
    ASSERT_TRUE(waitUntil([&] { return fini_; }));
    EXPECT_EQ(resume_, QStringLiteral("🚗 Visite · À rappeler — Devis demandé — Rappeler le ") + dateRappel(rappel));
}

TEST_F(FeuilleActionClientTest, DismissingWritesNothing)
{
    ouvrir();
    KovraSheet *s = feuille();
    ASSERT_NE(s, nullptr);
    s->fermer();
    ASSERT_TRUE(waitUntil([&] { return fini_; }));
    EXPECT_FALSE(resume_.has_value());
    test::pumpEvents(100);
    EXPECT_EQ(await(db().collection(QStringLiteral("tenants/t1/conversations/c1/notes")).get(backend::Source::Server)).size(), 0);
}

} // namespace
} // namespace kovra
