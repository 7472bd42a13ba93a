// The conversation list on a real chat state: rows, the open conversation's
// highlight, chips, search, the footer, the search block, selection mode
// and a bulk action written through to the local store and the server.
#include "ui/inbox/inbox_fixture.h"

#include "db/app_database.h"
#include "models/house_workspace.h"
#include "theme/kovra_theme.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/notifications/cloche_notifications.h"
#include "ui/common/kovra_sheet.h"
#include "ui/inbox/barre_filtres.h"
#include "ui/inbox/conversation_tile.h"
#include "ui/inbox/inbox_panel.h"
#include "ui/inbox/menu_discussions.h"
#include "utils/preferences.h"

#include <QLabel>
#include <QTest>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

QStringList cles(const QList<PuceFiltre> &puces)
{
    QStringList out;
    for (const PuceFiltre &p : puces)
        out.append(p.cle + (p.choisie ? QStringLiteral("*") : QString()));
    return out;
}

class InboxPanelTest : public InboxFixture
{
protected:
    // Three conversations, the newest first: Éloïse (2 unread, pending,
    // stage "Devis"), Jean (resolved), Marc.
    void troisConversations()
    {
        auto eloise = fiche(QStringLiteral("243810000001"), QStringLiteral("Éloïse Kabila"), kBase + 3000);
        eloise.unreadCount = 2;
        eloise.hasUnread = true;
        eloise.status = QStringLiteral("pending");
        eloise.stage = QStringLiteral("Devis");
        auto jean = fiche(QStringLiteral("243810000002"), QStringLiteral("Jean Mukendi"), kBase + 2000);
        jean.status = QStringLiteral("resolved");
        auto marc = fiche(QStringLiteral("243810000003"), QStringLiteral("Marc Ilunga"), kBase + 1000);
        store({eloise, jean, marc});
    }

    InboxPanel *panneau()
    {
        InboxPanel::Options o;
        o.now = QDateTime::fromMSecsSinceEpoch(kBase + 3'600'000);
        return montrer(new InboxPanel(o));
    }

    QStringList lignes(InboxPanel *p) { return idsOf(p->model()->conversations()); }
};

TEST_F(InboxPanelTest, ListsTheConversationsAndHighlightsTheOpenOne)
{
    troisConversations();
    connecter();
    ChatController &c = demarrer();
    InboxPanel *p = panneau();
    ASSERT_TRUE(waitUntil([&] { return lignes(p).size() == 3; }));
    EXPECT_EQ(p->appBar()->titre(), QStringLiteral("Awa Mbuyi"));
    EXPECT_EQ(p->model()->rowCount(), 3); // no footer under fewer than a page
    EXPECT_FALSE(p->texteVide()->isVisible());

    // Opening a row selects it in the chat state; its row is then painted
    // on the highlight colour, whatever the selection mode.
    const QRect ligne = p->vue()->visualRect(p->model()->index(1));
    QTest::mouseClick(p->vue()->viewport(), Qt::LeftButton, {}, ligne.center());
    ASSERT_TRUE(waitUntil([&] { return c.selectedId() == QStringLiteral("243810000002"); }));
    ASSERT_TRUE(waitUntil([&] { return p->model()->active() == QStringLiteral("243810000002"); }));
    const QColor attendu = ConversationTile::fondSurligne(KovraTheme::current().dark);
    const auto fondDe = [&](int row) {
        const QImage image = p->vue()->viewport()->grab().toImage();
        const QRect r = p->vue()->visualRect(p->model()->index(row));
        return QColor(image.pixel(r.right() - 3, r.top() + 3));
    };
    EXPECT_EQ(fondDe(1), attendu);
    EXPECT_NE(fondDe(0), attendu);
    p->entrerSelection();
    EXPECT_EQ(fondDe(1), attendu);
    EXPECT_NE(fondDe(2), attendu);
}

TEST_F(InboxPanelTest, ChipsSearchAndEmptyTexts)
{
    troisConversations();
    connecter();
    ChatController &c = demarrer();
    InboxPanel *p = panneau();
    ASSERT_TRUE(waitUntil([&] { return lignes(p).size() == 3; }));
    // The stage met on a conversation gets a chip after the pipeline's.
    ASSERT_TRUE(waitUntil([&] { return p->barreFiltres()->bouton(QStringLiteral("etape:Devis")) != nullptr; }));
    EXPECT_EQ(cles(p->barreFiltres()->puces()),
              (QStringList{"toutes*", "non_lues", "a_moi", "en_attente", "resolues", "etape:Devis"}));

    p->barreFiltres()->bouton(QStringLiteral("non_lues"))->click();
    ASSERT_TRUE(waitUntil([&] { return lignes(p) == QStringList{"243810000001"}; }));
    EXPECT_TRUE(p->barreFiltres()->bouton(QStringLiteral("non_lues"))->puce().choisie);

    // A status keeps unread-only; "Toutes" clears everything.
    p->barreFiltres()->bouton(QStringLiteral("resolues"))->click();
    ASSERT_TRUE(waitUntil([&] { return lignes(p).isEmpty(); }));
    EXPECT_TRUE(p->texteVide()->isVisible());
    EXPECT_EQ(p->texteVide()->text(), QStringLiteral("Aucun résultat."));
    p->barreFiltres()->bouton(QStringLiteral("toutes"))->click();
    ASSERT_TRUE(waitUntil([&] { return lignes(p).size() == 3; }));
    EXPECT_FALSE(c.isFiltering());

    // The search ignores accents and case; while it runs no chip is selected.
    p->recherche()->setTexte(QStringLiteral("eloise"));
    ASSERT_TRUE(waitUntil([&] { return lignes(p) == QStringList{"243810000001"}; }));
    for (const PuceFiltre &puce : p->barreFiltres()->puces())
        EXPECT_FALSE(puce.choisie) << puce.cle.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !c.searching(); }));
    EXPECT_TRUE(p->recherche()->boutonEffacer()->isVisibleTo(p));
    p->recherche()->boutonEffacer()->click();
    ASSERT_TRUE(waitUntil([&] { return lignes(p).size() == 3; }));
    EXPECT_TRUE(c.search().isEmpty());
}

TEST_F(InboxPanelTest, AnEmptyInboxSaysSoAndTheMenuCannotSelect)
{
    connecter();
    demarrer();
    InboxPanel *p = panneau();
    pumpEvents(100);
    EXPECT_TRUE(p->texteVide()->isVisible());
    EXPECT_EQ(p->texteVide()->text(), QStringLiteral("Aucune conversation pour le moment."));
    EXPECT_FALSE(p->cloche()->isHidden());
    p->choisirMenu(QStringLiteral("select"));
    EXPECT_FALSE(p->selectionMode());
}

TEST_F(InboxPanelTest, TheFooterTellsWhatIsLeftAndLoadsTheNextPage)
{
    QList<db::ConversationsCompanion> rows;
    for (int i = 0; i < 60; ++i)
        rows.append(fiche(QStringLiteral("2438100%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Client %1").arg(i),
                          kBase + 100'000 - i * 1000));
    store(rows);
    connecter();
    ChatController &c = demarrer();
    InboxPanel *p = panneau();
    ASSERT_TRUE(waitUntil([&] { return lignes(p).size() == ChatController::kPage && c.countTotal() == 60; }));
    ASSERT_TRUE(waitUntil([&] { return p->pied() && p->pied()->ligneTotal()->isVisibleTo(p->pied()); }));
    EXPECT_EQ(p->model()->rowCount(), ChatController::kPage + 1);
    EXPECT_EQ(p->pied()->etat(), QStringLiteral("suite"));
    EXPECT_EQ(p->pied()->ligneTotal()->text(), QStringLiteral("50 sur 60"));
    p->pied()->boutonSuite()->click();
    ASSERT_TRUE(waitUntil([&] { return lignes(p).size() == 60; }));
    EXPECT_EQ(p->model()->rowCount(), 60);
}

TEST_F(InboxPanelTest, TheSearchBlockHidesWhenPinnedAndRemembersIt)
{
    Preferences::instance().setBool(InboxPanel::kPrefFiltresMasques, true);
    connecter();
    demarrer();
    InboxPanel *p = panneau();
    EXPECT_FALSE(p->filtresVisibles());
    EXPECT_TRUE(p->filtresEpingles());
    EXPECT_EQ(p->boutonFiltres()->toolTip(), QStringLiteral("Afficher la recherche et les filtres"));
    p->boutonFiltres()->click();
    EXPECT_TRUE(p->filtresVisibles());
    EXPECT_FALSE(Preferences::instance().getBool(InboxPanel::kPrefFiltresMasques, true));
    EXPECT_EQ(p->boutonFiltres()->toolTip(), QStringLiteral("Masquer la recherche et les filtres"));
}

TEST_F(InboxPanelTest, ACommercialSeesNoChips)
{
    connecter(QStringLiteral("commercial"));
    demarrer(true);
    InboxPanel *p = panneau();
    pumpEvents(50);
    EXPECT_FALSE(p->barreFiltres()->isVisibleTo(p));
}

TEST_F(InboxPanelTest, AUserWhoWantsHisOwnFirstOpensOnThem)
{
    troisConversations();
    connecter(QStringLiteral("agent"), {{QStringLiteral("inboxMineFirst"), backend::Value(true)}});
    ChatController &c = demarrer();
    InboxPanel *p = panneau();
    ASSERT_TRUE(waitUntil([&] { return c.assignedToMe(); }));
    ASSERT_TRUE(waitUntil([&] { return !p->barreFiltres()->puces().isEmpty(); }));
    EXPECT_EQ(p->barreFiltres()->puces().first().cle, QStringLiteral("a_moi"));
    EXPECT_TRUE(p->barreFiltres()->puces().first().choisie);
}

TEST_F(InboxPanelTest, SelectionModeAndABulkStatusWrittenThrough)
{
    troisConversations();
    connecter(QStringLiteral("agent"), {{QStringLiteral("canSetStage"), backend::Value(false)}});
    ChatController &c = demarrer();
    InboxPanel *p = panneau();
    ASSERT_TRUE(waitUntil([&] { return lignes(p).size() == 3; }));

    p->appuiLong(QStringLiteral("243810000001"));
    ASSERT_TRUE(p->selectionMode());
    EXPECT_TRUE(p->enteteSelection()->isVisibleTo(p));
    EXPECT_FALSE(p->blocRecherche()->isVisibleTo(p));
    EXPECT_EQ(p->compteSelection()->text(), QStringLiteral("1 sélectionnée(s)"));
    // An agent without the stage right gets three actions.
    QStringList visibles;
    for (QToolButton *b : p->actionsGroupees())
        if (b->isVisibleTo(p))
            visibles.append(b->text());
    EXPECT_EQ(visibles, (QStringList{"Non lue", "Assigner", "Statut"}));

    // Tapping toggles; the last one off leaves selection mode.
    p->ouvrirLigne(QStringLiteral("243810000001"));
    EXPECT_FALSE(p->selectionMode());
    EXPECT_FALSE(c.selectedId().has_value());

    p->entrerSelection();
    p->boutonTout()->click();
    EXPECT_EQ(p->selection().size(), 3);
    EXPECT_EQ(p->boutonTout()->text(), QStringLiteral("Tout désélectionner"));
    p->ouvrirLigne(QStringLiteral("243810000003"));
    EXPECT_EQ(p->boutonTout()->text(), QStringLiteral("Tout sélectionner"));

    // "Statut" → "Résolue" on the two selected.
    async::fireAndForget(p->groupeStatut(), QStringLiteral("TEST"));
    KovraSheet *feuille = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (feuille = p->window()->findChild<KovraSheet *>()) != nullptr; }));
    auto *liste = feuille->findChild<QListWidget *>(QStringLiteral("listeChoix"));
    ASSERT_TRUE(liste);
    ASSERT_EQ(liste->count(), 3);
    EXPECT_EQ(liste->item(2)->text(), QStringLiteral("Résolue"));
    Q_EMIT liste->itemClicked(liste->item(2));
    ASSERT_TRUE(waitUntil([&] { return !p->selectionMode(); }));
    EXPECT_EQ(localConversation(QStringLiteral("243810000001")).value(QStringLiteral("status")).toString(),
              QStringLiteral("resolved"));
    EXPECT_EQ(localConversation(QStringLiteral("243810000002")).value(QStringLiteral("status")).toString(),
              QStringLiteral("resolved"));
    EXPECT_EQ(localConversation(QStringLiteral("243810000003")).value(QStringLiteral("status")).toString(),
              QStringLiteral("open"));
    const auto doc = await(backend_->firestore().doc(QStringLiteral("tenants/t1/conversations/243810000001")).get());
    EXPECT_EQ(backend::mapToVariant(doc.data()).value(QStringLiteral("status")).toString(), QStringLiteral("resolved"));
}

// The menu's entries by user, workspace and list.
TEST(MenuDiscussions, EntriesFollowRightsWorkspaceAndList)
{
    house::setId(QStringLiteral("maison"));
    const auto clesDe = [](const AppUser *u, std::optional<bool> whatsapp, bool vide) {
        QStringList out;
        for (const EntreeMenuDiscussions &e : entreesMenuDiscussions(u, whatsapp, vide))
            out.append(e.cle + (e.active ? QString() : QStringLiteral("-")) + QStringLiteral(":") + e.libelle);
        return out;
    };
    const AppUser agent = AppUser::fromMap(QStringLiteral("u1"), {{QStringLiteral("tenantId"), QStringLiteral("t1")},
                                                                  {QStringLiteral("canCreateContact"), false}});
    const AppUser commercialMaison(QStringLiteral("u2"), QStringLiteral("B"), QString(), QStringLiteral("maison"),
                                   QStringLiteral("commercial"));
    const AppUser admin(QStringLiteral("u3"), QStringLiteral("C"), QString(), QStringLiteral("maison"),
                        QStringLiteral("tenant_admin"));
    EXPECT_EQ(clesDe(&agent, false, true),
              (QStringList{"select-:Sélectionner des discussions", "search_messages:Rechercher dans les messages",
                           "blocked:Contacts bloqués"}));
    EXPECT_EQ(clesDe(&commercialMaison, std::nullopt, false),
              (QStringList{"select:Sélectionner des discussions", "search_messages:Rechercher dans les messages",
                           "add_contacts:Enregistrer des contacts", "clients:Mes clients",
                           "blocked:Contacts bloqués", "broadcast:Envoyer un modèle"}));
    EXPECT_EQ(titreRepertoire(commercialMaison), QStringLiteral("Mes clients"));
    EXPECT_EQ(clesDe(&admin, true, false),
              (QStringList{"select:Sélectionner des discussions", "search_messages:Rechercher dans les messages",
                           "add_contacts:Enregistrer des contacts", "blocked:Contacts bloqués",
                           "broadcast:Envoyer un modèle"}));
    house::setId(QString());
}

TEST(FiltreEtapes, PipelineFirstThenOthersInStringOrder)
{
    EXPECT_EQ(etapesAffichees({QStringLiteral("Prospect"), QStringLiteral("Gagné")},
                              {QStringLiteral("Zèbre"), QStringLiteral("Ancien"), QStringLiteral("Gagné")}),
              (QStringList{"Prospect", "Gagné", "Ancien", "Zèbre"}));
    PuceFiltre p{QStringLiteral("toutes"), QStringLiteral("Toutes"), false, 0};
    EXPECT_EQ(p.texte(), QStringLiteral("Toutes"));
    p.compte = 12;
    EXPECT_EQ(p.texte(), QStringLiteral("Toutes (12)"));
}

} // namespace
