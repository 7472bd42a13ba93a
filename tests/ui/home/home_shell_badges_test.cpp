// The home shell's badges and notice openers through its widgets: the
// internal mail counted on the mail tabs in the rail, the bottom bar's
// "Plus" and the "Plus" sheet's tiles; the conversation and the item that a
// notice leaves pending, opened whether they were set before or after the
// shell's first frame.
#include "services/notification_service.h"
#include "state/compteurs_onglets.h"
#include "state/demarrage_connecte.h"
#include "ui/common/ecran_a_venir.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/home/feuille_plus.h"
#include "ui/home/shell_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

class ShellBadgesTest : public ShellTest
{
protected:
    void TearDown() override
    {
        NotificationService::instance().reinitialiser();
        ShellTest::TearDown();
    }

    QString element(const QString &id, bool lu, qint64 envoyeMs)
    {
        serverSet(QStringLiteral("tenants/%1/boitesCourrier/%2/elements/%3").arg(tenantId_, adminUid_, id),
                  {{QStringLiteral("dossier"), backend::Value("reception")},
                   {QStringLiteral("lu"), backend::Value(lu)},
                   {QStringLiteral("sujet"), backend::Value("Inventaire")},
                   {QStringLiteral("envoyeLe"), backend::Value(backend::Timestamp::fromMillis(envoyeMs))}});
        return id;
    }

    // The count of a tab's tile in a "Plus" sheet built now.
    static int badgeDansPlus(const HomeShell &s, const QString &cle)
    {
        std::unique_ptr<FeuillePlus> feuille(s.construireFeuillePlus());
        QAbstractItemModel *m = feuille->grille()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data(Qt::UserRole).toInt() == indexDeCle(cle))
                return m->index(r, 0).data(FeuillePlus::kRoleBadge).toInt();
        return -1;
    }

    // The page on top of the shell's navigator, when one was pushed.
    EcranAVenir *pagePoussee() const
    {
        if (fenetre_->profondeur() < 2)
            return nullptr;
        return qobject_cast<EcranAVenir *>(fenetre_->pageCourante());
    }
};

TEST_F(ShellBadgesTest, UnreadInternalMailShowsOnTheMailTabsWhereverTheyAre)
{
    connecter(kAdminEmail, adminUid_);
    serverSet(QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/raccourcisBarre/") + adminUid_,
              {{QStringLiteral("cles"), backend::Value(backend::Array{backend::Value("messagerie"),
                                                                     backend::Value("stock"), backend::Value("vente")})}});
    element(QStringLiteral("e1"), false, 1000);
    element(QStringLiteral("e2"), false, 2000);
    element(QStringLiteral("e3"), true, 3000);

    // Narrow: "messagerie" is in the overflow, counted on "Plus" and its tile.
    HomeShell &s = shell(600);
    ASSERT_TRUE(waitUntil([&] { return s.raccourcis().size() == 3; }));
    ASSERT_TRUE(s.debordement().contains(indexDeCle(QStringLiteral("messagerie"))));
    BoutonOnglet *plus = s.destinationPlus();
    ASSERT_TRUE(plus);
    ASSERT_TRUE(waitUntil([&] { return plus->badge() == 2; })) << plus->badge();
    EXPECT_EQ(badgeDansPlus(s, QStringLiteral("messagerie")), 2);
    EXPECT_EQ(badgeDansPlus(s, QStringLiteral("stock")), 0);
    EXPECT_EQ(s.destinationsAffichees().first()->badge(), 0); // chat: no inbox counters here

    // Wide: the rail's own button carries it; a read item leaves the count.
    redimensionner(1280);
    ASSERT_TRUE(s.large());
    BoutonOnglet *messagerie = destination(s, QStringLiteral("messagerie"));
    ASSERT_TRUE(messagerie);
    EXPECT_EQ(messagerie->badge(), 2);
    EXPECT_EQ(destination(s, QStringLiteral("stock"))->badge(), 0);
    element(QStringLiteral("e1"), true, 1000);
    ASSERT_TRUE(waitUntil([&] { return destination(s, QStringLiteral("messagerie"))->badge() == 1; }));

    // A sign-out stops the watches with the sequence: nothing is counted.
    s.demarrage()->arreter();
    element(QStringLiteral("e4"), false, 4000);
    pumpEvents(30);
    EXPECT_EQ(s.compteurs()->interneNonLus(), 1);
}

TEST_F(ShellBadgesTest, APendingConversationOpensOnTheChatTab)
{
    connecter(kAdminEmail, adminUid_);
    HomeShell &s = shell(1280);
    s.select(indexDeCle(QStringLiteral("clients")));
    ASSERT_NE(s.onglet(), 0);
    NotificationService::instance().setConversationAOuvrir(QStringLiteral("243810000001"));
    EXPECT_EQ(s.onglet(), 0);
    EXPECT_FALSE(NotificationService::instance().conversationAOuvrir().has_value());
}

TEST_F(ShellBadgesTest, RemovingAShortcutAsksFirstAndKeepsItOnGarder)
{
    connecter(kAdminEmail, adminUid_);
    serverSet(QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/raccourcisBarre/") + adminUid_,
              {{QStringLiteral("cles"), backend::Value(backend::Array{backend::Value("stock")})}});
    HomeShell &s = shell(1280);
    ASSERT_TRUE(waitUntil([&] { return s.raccourcis().size() == 1; }));
    auto question = [&] {
        QDialog *d = nullptr;
        waitUntil([&] { return (d = fenetre_->findChild<QDialog *>(QStringLiteral("dialogueConfirmation"))) != nullptr; });
        return QPointer<QDialog>(d);
    };
    s.retirerRaccourci(QStringLiteral("stock"));
    QPointer<QDialog> d = question();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreConfirmation"))->text(),
              QStringLiteral("Retirer « Stock » de la barre ?"));
    d->findChild<QPushButton *>(QStringLiteral("boutonAnnuler"))->click();
    ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
    EXPECT_EQ(s.raccourcis(), QStringList{QStringLiteral("stock")});

    s.retirerRaccourci(QStringLiteral("stock"));
    d = question();
    ASSERT_TRUE(d);
    d->findChild<QPushButton *>(QStringLiteral("boutonAction"))->click();
    EXPECT_TRUE(s.raccourcis().isEmpty());
    EXPECT_FALSE(destination(s, QStringLiteral("stock")));
}

struct CasElement
{
    const char *nom;
    const char *element;
    const char *titre;
    const char *cible;
};

class ShellElementTest : public ShellBadgesTest, public ::testing::WithParamInterface<CasElement>
{
};

TEST_P(ShellElementTest, APendingItemOpensItsPageWithABackArrow)
{
    const CasElement &cas = GetParam();
    connecter(kAdminEmail, adminUid_);
    HomeShell &s = shell(1280);
    NotificationService::instance().setCibleAOuvrir(QString::fromUtf8(cas.element));
    EcranAVenir *page = pagePoussee();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->appBar()->titre(), QString::fromUtf8(cas.titre));
    EXPECT_EQ(page->property("cible").toString(), QString::fromUtf8(cas.cible));
    EXPECT_TRUE(page->appBar()->flecheVisible());
    EXPECT_FALSE(NotificationService::instance().cibleAOuvrir().has_value());
    // The back arrow comes back to the shell.
    EXPECT_TRUE(fenetre_->demanderRetour());
    EXPECT_EQ(fenetre_->profondeur(), 1);
    (void)s;
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, ShellElementTest,
    ::testing::Values(CasElement{"document", "document:d7", "Document", "d7"},
                      CasElement{"commande", "commande:cmd-12", "Commandes en ligne", "cmd-12"},
                      CasElement{"modeleE", "modeleE:peu-importe", "Mon contrat partenaire", ""},
                      CasElement{"depenses", "depenses:Lubumbashi", "Dépenses en attente", "Lubumbashi"},
                      CasElement{"registre", "registre:r42", "Registre du courrier", "r42"},
                      CasElement{"courrier", "k9Xw", "Messagerie interne", "k9Xw"},
                      // A text that only looks like a prefix is an internal item.
                      CasElement{"presque", "documents:x", "Messagerie interne", "documents:x"}),
    [](const ::testing::TestParamInfo<CasElement> &info) { return std::string(info.param.nom); });

TEST_F(ShellBadgesTest, AnItemLeftPendingBeforeTheShellOpensAfterItsFirstFrame)
{
    connecter(kAdminEmail, adminUid_);
    NotificationService::instance().setCibleAOuvrir(QStringLiteral("registre:r1"));
    NotificationService::instance().setConversationAOuvrir(QStringLiteral("243810000002"));
    HomeShell &s = shell(1280);
    ASSERT_TRUE(waitUntil([&] { return pagePoussee() != nullptr; }));
    EXPECT_EQ(pagePoussee()->property("cible").toString(), QStringLiteral("r1"));
    EXPECT_EQ(s.onglet(), 0);
    EXPECT_FALSE(NotificationService::instance().cibleAOuvrir().has_value());
    EXPECT_FALSE(NotificationService::instance().conversationAOuvrir().has_value());
}

} // namespace
