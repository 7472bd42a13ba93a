// The floating conversation windows on a real chat controller (local store,
// outbox, embedded backend), drawn over a main window through their layer.
#include "core/state/chat_fixture.h"
#include "db/outbox_kinds.h"
#include "ui/common/contexte_session.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/conversation/composer/chat_input_bar.h"
#include "ui/flottantes/contenu_discussion.h"
#include "ui/conversation/fil/fil_conversation.h"
#include "ui/conversation/fil/modele_fil.h"
#include "ui/flottantes/couche_fenetres_discussion.h"
#include "ui/flottantes/fenetres_discussion.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

QString conv(int i)
{
    return QStringLiteral("24381000000%1").arg(i);
}

class FenetresDiscussionTest : public ChatFixture
{
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        FenetresDiscussion::instance().reinitialiser();
        QList<db::ConversationsCompanion> rows;
        for (int i = 1; i <= 7; ++i)
            rows.append(fiche(conv(i), QStringLiteral("Client %1 Nom").arg(i), kBase + i * 60000));
        store(rows);
        storeMessages({messageRow(conv(1), QStringLiteral("m1"), kBase, QStringLiteral("Bonjour"))});
        start();
        ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 7; }));
        ContexteSession::instance().setChat(&ctl());
        hote_ = std::make_unique<FenetresDiscussionHote>();
        fenetre_ = std::make_unique<QWidget>();
        fenetre_->resize(1200, 800);
        racine_ = new Navigateur(new QWidget, fenetre_.get());
        racine_->setGeometry(fenetre_->rect());
        Navigateur::setRacine(racine_);
        couche_ = installerFenetresDiscussion(fenetre_.get());
        fenetre_->show();
    }

    void TearDown() override
    {
        Navigateur::setRacine(nullptr);
        fenetre_.reset();
        hote_.reset();
        ContexteSession::instance().setChat(nullptr);
        FenetresDiscussion::instance().reinitialiser();
        QApplication::processEvents();
        ChatFixture::TearDown();
    }

    FenetresDiscussion &f() { return FenetresDiscussion::instance(); }
    QStringList ouvertes() { return idsOf(f().ouvertes()); }
    QStringList colonne()
    {
        QStringList out;
        for (BulleDiscussion *b : couche_->bullesColonne())
            out.append(b->conversationId());
        return out;
    }
    BulleDiscussion *bulle(const QString &id)
    {
        for (BulleDiscussion *b : couche_->bullesColonne())
            if (b->conversationId() == id)
                return b;
        return nullptr;
    }
    // Settles the layer's placement (made on the next turn of the loop).
    void place() { pumpEvents(10); }

    std::unique_ptr<FenetresDiscussionHote> hote_;
    std::unique_ptr<QWidget> fenetre_;
    Navigateur *racine_ = nullptr;
    CoucheFenetresDiscussion *couche_ = nullptr;
};

TEST_F(FenetresDiscussionTest, SixWindowsThenTheSeventhDropsTheOldest)
{
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(f().ouvrir(conv(i), QString(), QString()));
    EXPECT_EQ(ouvertes(), (QStringList{conv(1), conv(2), conv(3), conv(4), conv(5), conv(6)}));
    EXPECT_EQ(f().actif(), conv(6));
    EXPECT_EQ(ctl().selectedId(), conv(6));
    place();
    // Newest at the top of the column; one window, the unfolded one.
    EXPECT_EQ(colonne(), (QStringList{conv(6), conv(5), conv(4), conv(3), conv(2), conv(1)}));
    ASSERT_NE(couche_->fenetre(), nullptr);
    EXPECT_EQ(couche_->fenetre()->conversationId(), conv(6));
    EXPECT_TRUE(couche_->isVisible());

    ASSERT_TRUE(f().ouvrir(conv(7), QString(), QString()));
    EXPECT_EQ(ouvertes(), (QStringList{conv(2), conv(3), conv(4), conv(5), conv(6), conv(7)}));
    EXPECT_EQ(f().actif(), conv(7));
    place();
    EXPECT_EQ(couche_->bullesColonne().size(), 6);
    EXPECT_EQ(couche_->fenetre()->conversationId(), conv(7));

    // An open conversation only unfolds: the order stays.
    ASSERT_TRUE(f().ouvrir(conv(3), QString(), QString()));
    EXPECT_EQ(ouvertes(), (QStringList{conv(2), conv(3), conv(4), conv(5), conv(6), conv(7)}));
    EXPECT_EQ(f().actif(), conv(3));
    EXPECT_EQ(ctl().selectedId(), conv(3));
}

TEST_F(FenetresDiscussionTest, RefusalsAndStubs)
{
    EXPECT_FALSE(f().ouvrir(QString(), QStringLiteral("Nom"), QStringLiteral("0990")));
    EXPECT_TRUE(f().ouvertes().isEmpty());

    struct Cas
    {
        const char *nom;
        QString id, contact, telephone, nomAttendu, telephoneAttendu;
    };
    const Cas cas[] = {
        {"name given", QStringLiteral("x1"), QStringLiteral("Awa"), QStringLiteral("0990"), QStringLiteral("Awa"),
         QStringLiteral("0990")},
        {"no name: the phone", QStringLiteral("x2"), QString(), QStringLiteral("0991"), QStringLiteral("0991"),
         QStringLiteral("0991")},
        {"no phone: the id", QStringLiteral("x3"), QStringLiteral("Bob"), QString(), QStringLiteral("Bob"),
         QStringLiteral("x3")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(f().ouvrir(c.id, c.contact, c.telephone));
        const Conversation &o = f().ouvertes().last();
        EXPECT_EQ(o.id, c.id);
        EXPECT_EQ(o.contactName, c.nomAttendu);
        EXPECT_EQ(o.phone, c.telephoneAttendu);
        EXPECT_EQ(o.status, QStringLiteral("open"));
        EXPECT_EQ(o.unreadCount, 0);
    }
    // A loaded conversation is taken from the inbox list.
    ASSERT_TRUE(f().ouvrir(conv(2), QStringLiteral("Autre"), QString()));
    EXPECT_EQ(f().ouvertes().last().contactName, QStringLiteral("Client 2 Nom"));

    // Without a controller nothing opens.
    hote_.reset();
    EXPECT_EQ(f().controleur(), nullptr);
    EXPECT_TRUE(f().ouvertes().isEmpty());
    EXPECT_FALSE(f().ouvrir(conv(1), QString(), QString()));
    place();
    EXPECT_FALSE(couche_->isVisible());
}

TEST_F(FenetresDiscussionTest, ClosingTheLastWindowGivesTheSelectionBack)
{
    ctl().select(conv(1));
    f().ouvrir(conv(2), QString(), QString());
    f().ouvrir(conv(3), QString(), QString());
    EXPECT_EQ(ctl().selectedId(), conv(3));
    f().fermer(conv(3));
    EXPECT_FALSE(f().actif().has_value());
    EXPECT_EQ(ctl().selectedId(), conv(3));
    f().fermer(conv(2));
    EXPECT_EQ(ctl().selectedId(), conv(1));

    ctl().clearSelection();
    f().ouvrir(conv(4), QString(), QString());
    f().fermer(conv(4));
    EXPECT_FALSE(ctl().selectedId().has_value());
}

TEST_F(FenetresDiscussionTest, BubblesMinimiseUnfoldAndCloseThroughTheWidgets)
{
    f().ouvrir(conv(1), QString(), QString());
    f().ouvrir(conv(2), QString(), QString());
    place();
    // The unfolded conversation's bubble minimises; the selection stays.
    QTest::mouseClick(bulle(conv(2)), Qt::LeftButton);
    EXPECT_FALSE(f().actif().has_value());
    EXPECT_EQ(ctl().selectedId(), conv(2));
    place();
    EXPECT_EQ(couche_->fenetre(), nullptr);

    // Another bubble unfolds its conversation and selects it.
    QTest::mouseClick(bulle(conv(1)), Qt::LeftButton);
    EXPECT_EQ(f().actif(), conv(1));
    EXPECT_EQ(ctl().selectedId(), conv(1));
    place();
    ASSERT_NE(couche_->fenetre(), nullptr);

    // The title bar's buttons.
    QTest::mouseClick(couche_->fenetre()->boutonReduire(), Qt::LeftButton);
    EXPECT_FALSE(f().actif().has_value());
    QTest::mouseClick(bulle(conv(1)), Qt::LeftButton);
    place();
    QTest::mouseClick(couche_->fenetre()->boutonFermer(), Qt::LeftButton);
    EXPECT_EQ(ouvertes(), QStringList{conv(2)});

    // A long press closes.
    place();
    QTest::mousePress(bulle(conv(2)), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f().ouvertes().isEmpty(); }));
    place();
    EXPECT_FALSE(couche_->isVisible());
}

TEST_F(FenetresDiscussionTest, BadgesFollowTheInboxList)
{
    f().ouvrir(conv(1), QString(), QString());
    f().ouvrir(conv(2), QString(), QString());
    f().ouvrir(QStringLiteral("absente"), QStringLiteral("Absente"), QString());
    place();
    // Messages arrive for the minimised conversations.
    const auto arrivee = [&](const QString &id, int nonLus) {
        db::ConversationsCompanion c;
        c.lastMessageTime = kBase + 3'600'000;
        c.unreadCount = qint64(nonLus);
        c.hasUnread = true;
        applyLocal(id, c);
    };
    arrivee(conv(1), 100);
    arrivee(conv(2), 3);
    ASSERT_TRUE(waitUntil([&] { return bulle(conv(1)) && bulle(conv(1))->badge() == QStringLiteral("99+"); }));
    ASSERT_TRUE(waitUntil([&] { return bulle(conv(2)) && bulle(conv(2))->badge() == QStringLiteral("3"); }));
    EXPECT_EQ(bulle(QStringLiteral("absente"))->badge(), QString());
    EXPECT_EQ(bulle(conv(1))->initiales(), QStringLiteral("CN"));
    EXPECT_TRUE(bulle(conv(1))->toolTip().endsWith(QStringLiteral("\nAppui long : fermer")));
    EXPECT_EQ(BulleDiscussion::texteBadge(99), QStringLiteral("99"));
}

TEST_F(FenetresDiscussionTest, ATextSentFromAWindowGoesTheLocalFirstWay)
{
    link().setState(backend::NetworkLink::State::Offline);
    ASSERT_TRUE(f().ouvrir(conv(1), QString(), QString()));
    place();
    ASSERT_NE(couche_->fenetre(), nullptr);
    auto *contenu = qobject_cast<ContenuDiscussion *>(couche_->fenetre()->premierePage());
    ASSERT_NE(contenu, nullptr);
    EXPECT_EQ(contenu->nom()->text(), QStringLiteral("Client 1 Nom"));
    QPlainTextEdit *champ = contenu->composer()->champ();
    EXPECT_TRUE(champ->hasFocus() || !fenetre_->isActiveWindow());
    QTest::keyClicks(champ, QStringLiteral("Bonjour depuis la fenetre"));
    QTest::keyClick(champ, Qt::Key_Return);
    const auto locaux = [&] {
        return select(QStringLiteral("SELECT * FROM messages WHERE tenant_id = 't1' AND conversation_id = ? "
                                     "AND direction = 'outgoing'"),
                      {conv(1)});
    };
    ASSERT_TRUE(waitUntil([&] { return locaux().size() == 1; }));
    EXPECT_EQ(locaux().at(0).value(QStringLiteral("message_text")).toString(),
              QStringLiteral("Bonjour depuis la fenetre"));
    EXPECT_EQ(locaux().at(0).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_TRUE(outboxKinds().contains(QString(db::outbox::kSendText)));
}

// The window shows its conversation as it is now, never as it was at opening:
// the thread and the fields follow the local store live; when another screen
// opens another conversation in the controller, the window minimises rather
// than show that thread under its own title; its bubble keeps following, and
// unfolding it again shows what arrived meanwhile.
TEST_F(FenetresDiscussionTest, AWindowFollowsItsConversationLive)
{
    ASSERT_TRUE(f().ouvrir(conv(1), QString(), QString()));
    place();
    ASSERT_NE(couche_->fenetre(), nullptr);
    auto *contenu = qobject_cast<ContenuDiscussion *>(couche_->fenetre()->premierePage());
    ASSERT_NE(contenu, nullptr);
    const auto fil = [&] {
        QStringList ids;
        auto *c = couche_->fenetre() ? qobject_cast<ContenuDiscussion *>(couche_->fenetre()->premierePage()) : nullptr;
        if (c)
            for (const Message &m : c->fil()->modele()->messages())
                ids.append(m.id);
        return ids;
    };
    ASSERT_TRUE(waitUntil([&] { return fil() == QStringList{"m1"}; })) << fil().join(',').toStdString();
    storeMessages({messageRow(conv(1), QStringLiteral("m2"), kBase + 1000, QStringLiteral("Nouveau"))});
    EXPECT_TRUE(waitUntil([&] { return fil() == (QStringList{"m1", "m2"}); })) << fil().join(',').toStdString();
    db::ConversationsCompanion renomme;
    renomme.contactName = QStringLiteral("Awa Kalala");
    applyLocal(conv(1), renomme);
    EXPECT_TRUE(waitUntil([&] { return contenu->nom()->text() == QStringLiteral("Awa Kalala"); }));
    EXPECT_TRUE(waitUntil([&] { return bulle(conv(1)) && bulle(conv(1))->initiales() == QStringLiteral("AK"); }));

    // The chat tab opens another conversation.
    ctl().select(conv(2));
    EXPECT_FALSE(f().actif().has_value());
    EXPECT_TRUE(waitUntil([&] { return couche_->fenetre() == nullptr; }));
    EXPECT_EQ(ouvertes(), QStringList{conv(1)});
    EXPECT_EQ(ctl().selectedId(), conv(2)) << "the other screen keeps its conversation";

    storeMessages({messageRow(conv(1), QStringLiteral("m3"), kBase + 2000, QStringLiteral("Encore"))});
    renomme.contactName = QStringLiteral("Bea Mukendi");
    applyLocal(conv(1), renomme);
    EXPECT_TRUE(waitUntil([&] { return bulle(conv(1)) && bulle(conv(1))->initiales() == QStringLiteral("BM"); }));
    EXPECT_EQ(f().conversationDe(conv(1))->contactName, QStringLiteral("Bea Mukendi"));

    f().deplier(conv(1));
    place();
    ASSERT_NE(couche_->fenetre(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return fil() == (QStringList{"m1", "m2", "m3"}); })) << fil().join(',').toStdString();
    contenu = qobject_cast<ContenuDiscussion *>(couche_->fenetre()->premierePage());
    EXPECT_EQ(contenu->nom()->text(), QStringLiteral("Bea Mukendi"));
}

// The first page follows its own conversation's record, whichever the
// controller holds open.
TEST_F(FenetresDiscussionTest, TheFirstPageFollowsItsRecordEvenWhenAnotherIsOpen)
{
    ctl().select(conv(1));
    const QList<Conversation> &liste = ctl().conversations();
    const auto troisieme = std::find_if(liste.cbegin(), liste.cend(), [](const Conversation &c) { return c.id == conv(3); });
    ASSERT_NE(troisieme, liste.cend());
    ContenuDiscussion contenu(ctl(), *troisieme);
    EXPECT_EQ(contenu.nom()->text(), QStringLiteral("Client 3 Nom"));
    db::ConversationsCompanion renomme;
    renomme.contactName = QStringLiteral("Chantal Nzuzi");
    applyLocal(conv(3), renomme);
    EXPECT_TRUE(waitUntil([&] { return contenu.nom()->text() == QStringLiteral("Chantal Nzuzi"); }))
        << contenu.nom()->text().toStdString();
    EXPECT_EQ(contenu.conversation().contactName, QStringLiteral("Chantal Nzuzi"));
    EXPECT_EQ(ctl().selectedId(), conv(1));
}

TEST_F(FenetresDiscussionTest, WideAndNarrowPlacement)
{
    f().ouvrir(conv(1), QString(), QString());
    f().ouvrir(conv(2), QString(), QString());
    place();
    const int o = CarteFlottante::kOmbre;
    // Wide: 400 wide, 84 from the right, 12 above the bottom, 800 - 90 = 710
    // high capped to 620.
    EXPECT_EQ(couche_->fenetre()->geometry().adjusted(o, o, -o, -o), QRect(1200 - 84 - 400, 800 - 12 - 620, 400, 620));
    EXPECT_FALSE(couche_->voile()->isVisible());
    EXPECT_TRUE(couche_->colonne()->isVisible());
    EXPECT_TRUE(couche_->fenetre()->titre()->isVisible());

    struct Cas
    {
        const char *nom;
        QSize taille;
        bool large;
    };
    for (const Cas &c : {Cas{"exactly 760 is wide", {760, 500}, true}, Cas{"759 is narrow", {759, 500}, false}}) {
        SCOPED_TRACE(c.nom);
        fenetre_->resize(c.taille);
        place();
        EXPECT_EQ(couche_->voile()->isVisible(), !c.large);
        EXPECT_EQ(couche_->colonne()->isVisible(), c.large);
        EXPECT_EQ(couche_->fenetre()->titre()->isVisible(), c.large);
    }
    // Narrow: the window takes the width under 34 px, with the bubbles in its
    // title bar, oldest first.
    EXPECT_EQ(couche_->fenetre()->geometry().adjusted(o, o, -o, -o), QRect(0, 34, 759, 500 - 34));
    QStringList bande;
    for (BulleDiscussion *b : couche_->fenetre()->bulles())
        bande.append(b->conversationId());
    std::sort(bande.begin(), bande.end());
    EXPECT_EQ(bande, (QStringList{conv(1), conv(2)}));
    // Height clamp: 360 at least.
    EXPECT_EQ(CoucheFenetresDiscussion::placementLarge({1000, 300}).height(), 360);

    // A tap on the dimmed screen minimises; the column comes back.
    QTest::mouseClick(couche_->voile(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f().actif().has_value());
    place();
    EXPECT_TRUE(couche_->colonne()->isVisible());
    EXPECT_FALSE(couche_->voile()->isVisible());
}

TEST_F(FenetresDiscussionTest, EscapeGoesBackInsideTheWindowThenMinimises)
{
    f().ouvrir(conv(1), QString(), QString());
    place();
    Navigateur *n = couche_->fenetre()->navigateur();
    EXPECT_EQ(f().navigateurDe(conv(1)), n);
    n->pousser(new QWidget);
    EXPECT_EQ(n->profondeur(), 2);
    QTest::keyClick(couche_->fenetre(), Qt::Key_Escape);
    EXPECT_EQ(n->profondeur(), 1);
    EXPECT_EQ(f().actif(), conv(1));
    QTest::keyClick(couche_->fenetre(), Qt::Key_Escape);
    EXPECT_FALSE(f().actif().has_value());
}

TEST_F(FenetresDiscussionTest, ASheetOpenedLaterStaysAboveTheWindowsAndOtherNewcomersGoBelow)
{
    f().ouvrir(conv(1), QString(), QString());
    f().ouvrir(conv(2), QString(), QString());
    f().reduire();
    place();
    const auto rang = [&](QObject *o) { return fenetre_->children().indexOf(o); };
    KovraSheet *sheet = KovraSheet::ouvrir(racine_, [](KovraSheet &) { return new QWidget; });
    ASSERT_NE(sheet, nullptr);
    // Unread counts and bubbles change meanwhile.
    f().deplier(conv(1));
    place();
    EXPECT_GT(rang(sheet), rang(couche_));
    sheet->fermer();
    pumpEvents(30);
    auto *autre = new QWidget(fenetre_.get());
    autre->show();
    place();
    EXPECT_GT(rang(couche_), rang(autre));
}

TEST_F(FenetresDiscussionTest, AnOlderHostGoingAwayLeavesTheNewerOnesController)
{
    f().ouvrir(conv(1), QString(), QString());
    auto autre = std::make_unique<ChatController>(repository_, nullptr, false, QStringLiteral("u2"), shortTimings());
    ContexteSession::instance().setChat(autre.get());
    auto nouvelHote = std::make_unique<FenetresDiscussionHote>();
    EXPECT_EQ(f().controleur(), autre.get());
    // The first host followed the change too and detached its own first.
    EXPECT_TRUE(f().ouvertes().isEmpty());
    f().ouvrir(conv(2), QString(), QString());
    hote_.reset();
    EXPECT_EQ(f().controleur(), autre.get());
    EXPECT_EQ(ouvertes(), QStringList{conv(2)});
    nouvelHote.reset();
    EXPECT_EQ(f().controleur(), nullptr);
    autre.reset();
}

} // namespace

