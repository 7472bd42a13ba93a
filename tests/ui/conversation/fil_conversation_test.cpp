// The thread placed on a real controller: the local store of the chat
// fixture, a conversation of 300 stored messages.
#include "core/state/chat_fixture.h"
#include "ui/conversation/fil/attente_messages.h"
#include "ui/conversation/fil/fil_conversation.h"
#include "ui/conversation/fil/liste_messages.h"
#include "ui/conversation/fil/modele_fil.h"

#include <QListView>
#include <QScrollBar>

using namespace kovra;
using namespace kovra::test;

namespace {

const QString kConv = QStringLiteral("243810000001");

class FilConversationTest : public ChatFixture
{
};

TEST_F(FilConversationTest, OpensAtTheNewestThenReadsOlderPagesFromTheStore)
{
    store({fiche(kConv, QStringLiteral("Awa Mbuyi"), kBase + 300 * 60000)});
    QList<db::MessagesCompanion> rows;
    for (int i = 0; i < 300; ++i)
        rows.append(messageRow(kConv, QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')), kBase + i * 60000,
                               QStringLiteral("Message %1").arg(i)));
    storeMessages(rows);
    ChatController &c = start();
    FilConversation fil(c, repository_);
    fil.resize(420, 600);
    fil.show();
    EXPECT_FALSE(fil.afficheLaListe());

    c.select(kConv);
    ASSERT_TRUE(waitUntil([&] { return fil.afficheLaListe() && !fil.modele()->messages().isEmpty(); }));
    EXPECT_EQ(fil.modele()->messages().size(), ChatController::kFenetreInitiale);
    EXPECT_EQ(fil.modele()->messages().last().id, QStringLiteral("m0299"));
    EXPECT_TRUE(fil.modele()->hasMore());
    ASSERT_TRUE(waitUntil([&] { return fil.liste()->vue()->verticalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(fil.liste()->distanceDuBas(), 0);

    // Near the top, the next page comes from the local store, above.
    fil.liste()->vue()->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return fil.modele()->messages().size() == 80 + 50; }));
    EXPECT_EQ(fil.modele()->messages().first().id, QStringLiteral("m0170"));

    // Answering from the thread sets the controller's reply target.
    fil.liste()->surReponse(fil.modele()->messages().first());
    ASSERT_TRUE(c.replyingTo().has_value());
    EXPECT_EQ(c.replyingTo()->id, QStringLiteral("m0170"));
}

TEST_F(FilConversationTest, AConversationWithoutMessagesSaysSo)
{
    auto vide = fiche(kConv, QStringLiteral("Awa Mbuyi"), 0);
    vide.lastMessagePreview = QString();
    store({vide});
    ChatController &c = start();
    FilConversation fil(c, repository_);
    c.select(kConv);
    ASSERT_TRUE(waitUntil([&] { return c.messagesLoaded(); }));
    ASSERT_TRUE(waitUntil([&] { return fil.attente()->vue() == AttenteMessages::Vue::aucunMessage; }));
    EXPECT_FALSE(fil.afficheLaListe());
}

} // namespace
