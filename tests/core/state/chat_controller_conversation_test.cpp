// The open-conversation side of the chat controller against a real local
// store and a real embedded backend: opening, the message window and its
// cache, late lists dropped, sending a text (offline too) and replying, the
// read notice and typing signal, the desktop alerts, the sends handed to the
// remote repository and the conversation changes.
#include "core/state/chat_fixture.h"
#include "db/outbox_kinds.h"

#include <QJsonArray>

using namespace kovra;
using namespace kovra::test;

namespace {

const QString kA = QStringLiteral("243810000001");
const QString kB = QStringLiteral("243810000002");
const QString kC = QStringLiteral("243810000003");

class ChatConversationTest : public ChatFixture
{
protected:
    // `n` messages of `conversationId`, one a minute, the last at `lastMs`.
    void storeThread(const QString &conversationId, int n, qint64 lastMs)
    {
        QList<db::MessagesCompanion> rows;
        for (int i = 0; i < n; ++i)
            rows.append(messageRow(conversationId, conversationId + QStringLiteral("-m%1").arg(i, 3, 10, QLatin1Char('0')),
                                   lastMs - qint64(n - 1 - i) * 60'000, QStringLiteral("message %1").arg(i)));
        storeMessages(rows);
    }

    // Opens a conversation of the list once the list shows it.
    void openAndWait(const QString &id)
    {
        ASSERT_TRUE(waitUntil([&] {
            const auto list = ctl().conversations();
            return std::any_of(list.cbegin(), list.cend(), [&](const Conversation &c) { return c.id == id; });
        }));
        ctl().select(id);
        ASSERT_TRUE(waitUntil([&] { return ctl().messagesLoaded(); }));
    }

    // What the synchronisation writes when a customer writes.
    void incoming(const QString &id, qint64 atMs, const QString &preview, int unread = 1)
    {
        db::ConversationsCompanion c;
        c.lastMessageTime = atMs;
        c.lastMessagePreview = preview;
        c.unreadCount = qint64(unread);
        c.hasUnread = unread > 0;
        c.lastFromMe = false;
        applyLocal(id, c);
    }

    QList<QVariantMap> localMessages(const QString &conversationId)
    {
        return select(QStringLiteral("SELECT * FROM messages WHERE tenant_id = 't1' AND conversation_id = ? "
                                     "ORDER BY timestamp, rowid"),
                      {conversationId});
    }
};

TEST_F(ChatConversationTest, OpeningShowsTheNewest80ThenWidensBy150)
{
    auto a = fiche(kA, QStringLiteral("Awa"), kBase);
    a.unreadCount = qint64(2);
    a.hasUnread = true;
    store({a});
    storeThread(kA, 100, kBase);
    QList<QJsonObject> notices;
    serve(ChatController::kFonctionLu, &notices);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 1; }));

    ctl().select(kA);
    EXPECT_EQ(ctl().selectedId(), kA);
    EXPECT_EQ(NotificationService::instance().conversationOuverte(), kA);
    EXPECT_FALSE(ctl().messagesLoaded());
    ASSERT_TRUE(waitUntil([&] { return ctl().messagesLoaded(); }));
    ASSERT_EQ(ctl().messages().size(), 80);
    EXPECT_EQ(ctl().messages().first().text, QStringLiteral("message 20"));
    EXPECT_EQ(ctl().messages().last().text, QStringLiteral("message 99"));
    ASSERT_TRUE(ctl().selected());
    EXPECT_EQ(ctl().selected()->contactName, QStringLiteral("Awa"));

    // Unread: read locally, queued for the server, and the server told.
    EXPECT_TRUE(waitUntil([&] { return localConversation(kA).value("unread_count").toInt() == 0; }));
    EXPECT_EQ(outboxKinds(), QStringList({db::outbox::kMarkRead}));
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }));
    EXPECT_EQ(notices.first(), (QJsonObject{{"convId", kA}}));

    EXPECT_TRUE(ctl().canLoadOlderMessages());
    ctl().loadOlderMessages();
    EXPECT_EQ(ctl().messageWindow(), 230);
    ASSERT_TRUE(waitUntil([&] { return ctl().messages().size() == 100; }));
    EXPECT_FALSE(ctl().canLoadOlderMessages());
    // Nothing more to widen: the window stays.
    ctl().loadOlderMessages();
    EXPECT_EQ(ctl().messageWindow(), 230);
    ctl().ensureSearchWindow();
    EXPECT_EQ(ctl().messageWindow(), 400);
    pumpEvents(100);

    // Opening it again while it is loaded changes nothing, and no second
    // read notice goes out for a conversation already read.
    const int before = changes;
    ctl().select(kA);
    pumpEvents(50);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(ctl().messageWindow(), 400);
    EXPECT_EQ(notices.size(), 1);

    ctl().clearSelection();
    EXPECT_FALSE(ctl().selectedId());
    EXPECT_FALSE(NotificationService::instance().conversationOuverte());
    EXPECT_TRUE(ctl().messages().isEmpty());
    EXPECT_FALSE(ctl().messagesLoaded());
    EXPECT_FALSE(ctl().selected());
}

TEST_F(ChatConversationTest, AConversationWithoutHistoryIsLoadedAtOnceOneWithHistoryWaits)
{
    auto empty = fiche(kA, QStringLiteral("Nouveau"), 0);
    empty.lastMessagePreview = QString();
    auto waiting = fiche(kB, QStringLiteral("Ancien"), kBase);
    store({empty, waiting});
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 2; }));

    openAndWait(kA);
    EXPECT_TRUE(ctl().messages().isEmpty());

    ctl().select(kB);
    pumpEvents(150);
    EXPECT_FALSE(ctl().messagesLoaded());
    // Its messages arrive: the wait ends.
    storeThread(kB, 1, kBase);
    EXPECT_TRUE(waitUntil([&] { return ctl().messagesLoaded() && ctl().messages().size() == 1; }));

    // A conversation that vanished before any message came ends the wait too.
    ctl().select(QStringLiteral("inconnue"));
    EXPECT_TRUE(waitUntil([&] { return ctl().messagesLoaded(); }));
    EXPECT_FALSE(ctl().selected());
}

TEST_F(ChatConversationTest, TheLastEightThreadsOpenFromTheCache)
{
    QList<db::ConversationsCompanion> rows;
    for (int i = 0; i < 9; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        rows.append(fiche(id, QStringLiteral("Client %1").arg(i), kBase - i * 1000));
    }
    store(rows);
    for (int i = 0; i < 9; ++i)
        storeThread(QStringLiteral("c%1").arg(i), 2, kBase - i * 1000);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 9; }));
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const QString id = QStringLiteral("c%1").arg(i);
        ctl().select(id);
        ASSERT_TRUE(waitUntil([&] { return ctl().messagesLoaded() && ctl().messages().size() == 2; }));
        EXPECT_EQ(ctl().messages().first().conversationId, id);
    }
    // The first one left the cache when the ninth came in.
    ctl().select(QStringLiteral("c0"));
    EXPECT_FALSE(ctl().messagesLoaded());
    EXPECT_TRUE(ctl().messages().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return ctl().messagesLoaded(); }));
    // The second is still there (and c0's return pushed it out next).
    ctl().select(QStringLiteral("c2"));
    EXPECT_TRUE(ctl().messagesLoaded());
    ASSERT_EQ(ctl().messages().size(), 2);
    EXPECT_EQ(ctl().messages().first().conversationId, QStringLiteral("c2"));
    ctl().select(QStringLiteral("c1"));
    EXPECT_FALSE(ctl().messagesLoaded());
}

TEST_F(ChatConversationTest, ACachedThreadWithNewerMessagesElsewhereIsForgotten)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase), fiche(kB, QStringLiteral("Bob"), kBase - 1000)});
    storeThread(kA, 2, kBase);
    storeThread(kB, 2, kBase - 1000);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 2; }));
    openAndWait(kA);
    openAndWait(kB);
    // A message came to A while B is open; its copy is stale.
    incoming(kA, kBase + 60'000, QStringLiteral("Nouveau"));
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().first().lastMessagePreview == QStringLiteral("Nouveau"); }));
    ctl().select(kA);
    EXPECT_FALSE(ctl().messagesLoaded());
    // Within 2 s of the last cached message, the copy stays.
    incoming(kB, kBase - 1000 + 1500, QStringLiteral("Presque pareil"));
    ASSERT_TRUE(waitUntil([&] {
        const auto list = ctl().conversations();
        return std::any_of(list.cbegin(), list.cend(),
                           [](const Conversation &c) { return c.lastMessagePreview == QStringLiteral("Presque pareil"); });
    }));
    ctl().select(kB);
    EXPECT_TRUE(ctl().messagesLoaded());
}

TEST_F(ChatConversationTest, ListsOfAConversationClosedMeanwhileAreDropped)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase), fiche(kB, QStringLiteral("Bob"), kBase - 1000)});
    storeThread(kA, 3, kBase);
    storeThread(kB, 1, kBase - 1000);
    start();
    ctl().select(kA);
    ctl().select(kB);
    ASSERT_TRUE(waitUntil([&] { return ctl().messagesLoaded(); }));
    pumpEvents(100);
    ASSERT_EQ(ctl().messages().size(), 1);
    EXPECT_EQ(ctl().messages().first().conversationId, kB);
    // A's thread moves on: B's screen does not change.
    storeThread(kA, 5, kBase + 60'000);
    pumpEvents(100);
    ASSERT_EQ(ctl().messages().size(), 1);
    EXPECT_EQ(ctl().messages().first().conversationId, kB);
}

TEST_F(ChatConversationTest, OfflineATextShowsAtOnceAsPendingAndWaitsInTheOutbox)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase)});
    storeThread(kA, 1, kBase);
    link().setState(backend::NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    start();
    openAndWait(kA);

    await(ctl().sendText(QStringLiteral("  Votre commande est prête.  ")));
    ASSERT_TRUE(waitUntil([&] { return ctl().messages().size() == 2; }));
    const Message sent = ctl().messages().last();
    EXPECT_EQ(sent.text, QStringLiteral("Votre commande est prête."));
    EXPECT_EQ(sent.status, MessageStatus::pending);
    EXPECT_EQ(sent.direction, MessageDirection::outgoing);
    EXPECT_EQ(outboxKinds(), QStringList({db::outbox::kSendText}));
    ASSERT_TRUE(waitUntil([&] {
        return ctl().conversations().first().lastMessagePreview == QStringLiteral("Vous : Votre commande est prête.");
    }));

    // Blank texts and sends without an open conversation do nothing.
    await(ctl().sendText(QStringLiteral("  \n ")));
    ctl().clearSelection();
    await(ctl().sendText(QStringLiteral("Perdu ?")));
    await(ctl().sendTextTo(QString(), QStringLiteral("Sans cible")));
    await(ctl().sendTextTo(kA, QStringLiteral("   ")));
    EXPECT_EQ(localMessages(kA).size(), 2);
    EXPECT_EQ(outboxKinds().size(), 1);

    // A named target needs no open conversation.
    await(ctl().sendTextTo(kA, QStringLiteral(" Merci ")));
    ASSERT_EQ(localMessages(kA).size(), 3);
    EXPECT_EQ(localMessages(kA).last().value("message_text").toString(), QStringLiteral("Merci"));
}

TEST_F(ChatConversationTest, AReplyQuotesTheRepliedMessageAndTheTargetGoesAtOnce)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase)});
    storeThread(kA, 1, kBase);
    start();
    openAndWait(kA);

    const auto msg = [](MessageType type, MessageDirection direction, const QString &text) {
        Message m;
        m.id = QStringLiteral("r");
        m.type = type;
        m.direction = direction;
        m.text = text;
        m.wamid = QStringLiteral("wamid.R");
        return m;
    };
    const struct
    {
        Message target;
        QString quote;
        bool fromMe;
    } cases[] = {
        {msg(MessageType::audio, MessageDirection::incoming, QString()), QStringLiteral("🎤 Message vocal"), false},
        {msg(MessageType::text, MessageDirection::outgoing, QStringLiteral("Le prix est 20 $")),
         QStringLiteral("Le prix est 20 $"), true},
        {msg(MessageType::image, MessageDirection::incoming, QString()), QStringLiteral("📷 Photo"), false},
        {msg(MessageType::video, MessageDirection::incoming, QString()), QStringLiteral("🎬 Vidéo"), false},
        {msg(MessageType::document, MessageDirection::incoming, QString()), QStringLiteral("📄 Document"), false},
        {msg(MessageType::interactive, MessageDirection::outgoing, QString()), QStringLiteral("Message"), true},
    };
    int n = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quote.toStdString());
        ctl().setReplyingTo(c.target);
        ASSERT_TRUE(ctl().replyingTo());
        QCoro::Task<void> sending = ctl().sendText(QStringLiteral("Oui"));
        EXPECT_FALSE(ctl().replyingTo());
        await(std::move(sending));
        const QList<QVariantMap> rows = localMessages(kA);
        ASSERT_EQ(rows.size(), ++n);
        const QVariantMap &row = rows.last();
        EXPECT_EQ(row.value("reply_to_text").toString(), c.quote);
        EXPECT_EQ(row.value("reply_to_wamid").toString(), QStringLiteral("wamid.R"));
        EXPECT_EQ(row.value("reply_to_from_me").toBool(), c.fromMe);
    }
    // Without a target, no reply fields.
    await(ctl().sendText(QStringLiteral("Simple")));
    EXPECT_TRUE(localMessages(kA).last().value("reply_to_text").isNull());

    ctl().setReplyingTo(msg(MessageType::text, MessageDirection::incoming, QStringLiteral("?")));
    ctl().cancelReply();
    EXPECT_FALSE(ctl().replyingTo());
}

TEST_F(ChatConversationTest, TheTypingSignalGoesAtMostOnceEvery15Seconds)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase), fiche(kB, QStringLiteral("Bob"), kBase - 1)});
    storeThread(kA, 1, kBase);
    storeThread(kB, 1, kBase - 1);
    QList<QJsonObject> notices;
    serve(ChatController::kFonctionLu, &notices);
    start();
    ctl().signalerFrappe();
    pumpEvents(100);
    EXPECT_TRUE(notices.isEmpty());

    openAndWait(kA);
    ctl().signalerFrappe();
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }));
    EXPECT_EQ(notices.first(), (QJsonObject{{"convId", kA}, {"typing", true}}));
    clock += 14'999;
    ctl().signalerFrappe();
    // One throttle for the whole controller, whatever the conversation.
    openAndWait(kB);
    ctl().signalerFrappe();
    pumpEvents(150);
    EXPECT_EQ(notices.size(), 1);
    clock += 1;
    ctl().signalerFrappe();
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(notices.last(), (QJsonObject{{"convId", kB}, {"typing", true}}));
}

TEST_F(ChatConversationTest, ANoticeTheServerRefusesChangesNothing)
{
    auto a = fiche(kA, QStringLiteral("Awa"), kBase);
    a.unreadCount = qint64(1);
    store({a});
    storeThread(kA, 1, kBase);
    // No "marquerLuWhatsApp" served: the call fails.
    start();
    openAndWait(kA);
    ctl().signalerFrappe();
    pumpEvents(200);
    EXPECT_EQ(ctl().selectedId(), kA);
    EXPECT_TRUE(waitUntil([&] { return localConversation(kA).value("unread_count").toInt() == 0; }));
}

TEST_F(ChatConversationTest, DesktopAlertsForNewCustomerMessagesAndNewAssignments)
{
    auto x = fiche(kA, QStringLiteral("Awa"), kBase);
    x.unreadCount = qint64(3);
    auto y = fiche(kB, QStringLiteral("Bob"), kBase - 1000);
    auto z = fiche(kC, QString(), kBase - 2000);
    z.assignedTo = std::optional<QString>(QStringLiteral("u2"));
    store({x, y, z});
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 3; }));
    // What was there at start, unread or not, alerts nobody.
    pumpEvents(50);
    EXPECT_TRUE(notifications.isEmpty());

    incoming(kA, kBase + 10'000, QStringLiteral("Vous avez le prix ?"));
    ASSERT_TRUE(waitUntil([&] { return notifications.size() == 1; }));
    EXPECT_EQ(notifications.first().title, QStringLiteral("Awa"));
    EXPECT_EQ(notifications.first().body, QStringLiteral("Vous avez le prix ?"));
    EXPECT_EQ(notifications.first().payload, kA);
    EXPECT_EQ(sounds, 1);

    // The open conversation alerts nothing, not even a sound.
    ctl().select(kB);
    clock += 5000;
    incoming(kB, kBase + 20'000, QStringLiteral("Je suis là"));
    pumpEvents(150);
    EXPECT_EQ(notifications.size(), 1);
    EXPECT_EQ(sounds, 1);

    // A message written by the firm alerts nothing either.
    db::ConversationsCompanion own;
    own.lastMessageTime = kBase + 30'000;
    own.lastFromMe = true;
    own.unreadCount = qint64(1);
    applyLocal(kA, own);
    pumpEvents(150);
    EXPECT_EQ(notifications.size(), 1);

    // Only the user's own conversations when they do not receive them all.
    ctl().setReceivesAllConversations(false);
    incoming(kC, kBase + 40'000, QStringLiteral("Quelqu'un ?"));
    pumpEvents(150);
    EXPECT_EQ(notifications.size(), 1);

    // Reassigned to the user: "Nouveau client à suivre", once.
    db::ConversationsCompanion toMe;
    toMe.assignedTo = std::optional<QString>(uid_);
    applyLocal(kC, toMe);
    ASSERT_TRUE(waitUntil([&] { return notifications.size() == 2; }));
    EXPECT_EQ(notifications.last().title, QStringLiteral("Nouveau client à suivre"));
    EXPECT_EQ(notifications.last().body, QStringLiteral("243810000003 vous a été assigné."));
    EXPECT_EQ(notifications.last().payload, kC);
    clock += 5000;
    incoming(kC, kBase + 50'000, QStringLiteral("Bonjour ?"));
    ASSERT_TRUE(waitUntil([&] { return notifications.size() == 3; }));
    EXPECT_EQ(notifications.last().body, QStringLiteral("Bonjour ?"));
    EXPECT_EQ(notifications.last().title, kC);
    EXPECT_EQ(sounds, 2);

    // A conversation first seen already assigned to the user is no news.
    auto w = fiche(QStringLiteral("243810000009"), QStringLiteral("Willy"), kBase + 60'000);
    w.assignedTo = std::optional<QString>(uid_);
    w.lastFromMe = true;
    store({w});
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 4; }));
    pumpEvents(100);
    EXPECT_EQ(notifications.size(), 3);
}

TEST_F(ChatConversationTest, ASalesAgentLosesTheConversationReassignedToSomeoneElse)
{
    auto a = fiche(kA, QStringLiteral("Awa"), kBase);
    a.assignedTo = std::optional<QString>(uid_);
    store({a});
    storeThread(kA, 1, kBase);
    start(true);
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 1; }));
    openAndWait(kA);
    db::ConversationsCompanion other;
    other.assignedTo = std::optional<QString>(QStringLiteral("u2"));
    applyLocal(kA, other);
    ASSERT_TRUE(waitUntil([&] { return !ctl().selectedId(); }));
    EXPECT_TRUE(journal.contains(QStringLiteral("[CLOISON] fiche 243810000001 retirée (assignée à u2)")));
    EXPECT_TRUE(waitUntil([&] { return ctl().conversations().isEmpty(); }));
}

TEST_F(ChatConversationTest, RichSendsGoToTheRemoteRepositoryForTheOpenConversation)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase)});
    storeThread(kA, 1, kBase);
    start();
    QVariantMap list{{"kind", "list"}, {"text", "Choisissez"}, {"listItems", QVariantList{" ", "Livraison"}}};
    const QVariantList options{QVariantMap{{"title", "Oui"}}, QVariantMap{{"title", "Non"}, {"description", "Pas maintenant"}}};
    FicheContact card{QStringLiteral("Service client"), {QStringLiteral("+243810000000")}, QString()};
    Message photo;
    photo.id = QStringLiteral("p1");
    photo.type = MessageType::image;
    photo.mediaUrl = QStringLiteral("https://fichiers/p1.jpg");
    photo.mimeType = QStringLiteral("image/jpeg");
    photo.caption = QStringLiteral("Le modèle");

    const struct
    {
        const char *what;
        std::function<QCoro::Task<void>()> send;
        QList<RemoteCall> expected;
    } cases[] = {
        {"quick reply", [&] { return ctl().sendQuickReply(list); }, {{"sendAutoContent", {kA, list}}}},
        {"quick reply media",
         [&] { return ctl().sendQuickReplyMedia(QStringLiteral("tarifs.pdf"), QStringLiteral("https://f/t.pdf"),
                                                QStringLiteral("application/pdf"), MessageType::document); },
         {{"sendMediaUrl", {kA, "document", "https://f/t.pdf", "application/pdf", QVariant(), "tarifs.pdf"}}}},
        {"media file",
         [&] { return ctl().sendMediaFile(QStringLiteral("/tmp/v.ogg"), QStringLiteral("audio/ogg"),
                                          MessageType::audio, qint64(4200), QStringLiteral("v.ogg")); },
         {{"sendMediaFile", {kA, qint64(4200), "v.ogg", "/tmp/v.ogg", "audio/ogg", int(MessageType::audio)}}}},
        {"template",
         [&] { return ctl().sendTemplate({"Oui"}, "Pied", "Titre", {"Awa"}, "Bonjour Awa", "fr", "bienvenue"); },
         {{"sendTemplate", {kA, QStringList{"Oui"}, "Pied", "Titre", QStringList{"Awa"}, "Bonjour Awa", "fr",
                            "bienvenue"}}}},
        {"interactive", [&] { return ctl().sendInteractive("Prendre rendez-vous ?", "buttons", "", options); },
         {{"sendInteractive", {kA, "Prendre rendez-vous ?", "buttons", "", options, QVariant()}}}},
        {"contacts", [&] { return ctl().sendContacts({card}); },
         {{"sendContacts", {kA, QVariantList{card.toMap()}}}}},
        {"location", [&] { return ctl().sendLocation("Av. du Commerce 12", "Boutique", -4.3, 15.3); },
         {{"sendLocation", {kA, "Av. du Commerce 12", "Boutique", -4.3, 15.3}}}},
        {"cancel", [&] { return ctl().annulerEnvoi(kA, QStringLiteral("m9")); }, {{"annulerEnvoi", {kA, "m9"}}}},
        {"forward photo", [&] { return ctl().forwardMessage(kB, photo); },
         {{"sendMediaUrl", {kB, "image", "https://fichiers/p1.jpg", "image/jpeg", "Le modèle", QVariant()}}}},
    };
    // Nothing leaves without an open conversation (the forward and the
    // cancel name theirs).
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        remote_->calls.clear();
        await(c.send());
        const bool named = QByteArray(c.what).startsWith("forward") || QByteArray(c.what) == "cancel";
        EXPECT_EQ(remote_->calls, named ? c.expected : QList<RemoteCall>());
    }
    openAndWait(kA);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        remote_->calls.clear();
        await(c.send());
        EXPECT_EQ(remote_->calls, c.expected);
    }

    // Contents that cannot be sent are not.
    remote_->calls.clear();
    const QVariantMap invalid[] = {
        {{"kind", "buttons"}, {"text", "Choisir"}, {"buttons", QVariantList{"  "}}},
        {{"kind", "list"}, {"text", " "}, {"listItems", QVariantList{"A"}}},
        {{"kind", "simple"}, {"text", " "}, {"mediaType", "image"}, {"mediaUrl", ""}},
    };
    for (const QVariantMap &content : invalid)
        await(ctl().sendQuickReply(content));
    await(ctl().sendContacts({}));
    EXPECT_TRUE(remote_->calls.isEmpty());
    const QVariantMap mediaOnly{{"mediaType", "image"}, {"mediaUrl", "https://f/i.png"}};
    await(ctl().sendQuickReply(mediaOnly));
    EXPECT_EQ(remote_->callsNamed("sendAutoContent").size(), 1);
}

TEST_F(ChatConversationTest, AForwardWithoutMediaGoesAsText)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase), fiche(kB, QStringLiteral("Bob"), kBase - 1)});
    start();
    Message photoWithoutUrl;
    photoWithoutUrl.type = MessageType::image;
    photoWithoutUrl.caption = QStringLiteral("  Le modèle rouge ");
    await(ctl().forwardMessage(kB, photoWithoutUrl));
    Message text;
    text.text = QStringLiteral(" Adresse : Gombe ");
    text.caption = QStringLiteral("pas ceci");
    await(ctl().forwardMessage(kB, text));
    Message blank;
    blank.text = QStringLiteral("   ");
    blank.caption = QStringLiteral(" ");
    await(ctl().forwardMessage(kB, blank));
    Message nothing;
    nothing.type = MessageType::document;
    await(ctl().forwardMessage(kB, nothing));

    const QList<QVariantMap> rows = localMessages(kB);
    ASSERT_EQ(rows.size(), 2);
    QStringList texts;
    for (const QVariantMap &r : rows)
        texts.append(r.value("message_text").toString());
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Adresse : Gombe", "Le modèle rouge"}));
    EXPECT_TRUE(remote_->callsNamed("sendMediaUrl").isEmpty());
}

TEST_F(ChatConversationTest, BlockingAndDeletingTakeTheConversationOffAtOnce)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase), fiche(kB, QStringLiteral("Bob"), kBase - 1),
           fiche(kC, QStringLiteral("Cédric"), kBase - 2)});
    storeThread(kA, 1, kBase);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 3; }));
    QList<QList<Conversation>> blocked;
    Subscription watching = ctl().watchBlocked([&](QList<Conversation> list) { blocked.append(list); });

    openAndWait(kA);
    QCoro::Task<void> blocking = ctl().setBlocked(kA, true);
    EXPECT_FALSE(ctl().selectedId());
    EXPECT_EQ(shown(), QStringList({kB, kC}));
    await(std::move(blocking));
    EXPECT_TRUE(localConversation(kA).value("blocked").toBool());
    EXPECT_EQ(outboxKinds(), QStringList({db::outbox::kSetBlocked}));
    ASSERT_TRUE(waitUntil([&] { return !blocked.isEmpty() && idsOf(blocked.last()) == QStringList({kA}); }));

    // Unblocking leaves the lists to the store.
    await(ctl().setBlocked(kA, false));
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 3; }));

    QCoro::Task<void> deleting = ctl().deleteConversation(kB);
    EXPECT_EQ(shown(), QStringList({kA, kC}));
    await(std::move(deleting));
    EXPECT_EQ(remote_->callsNamed("deleteConversation"), (QList<RemoteCall>{{"deleteConversation", {kB}}}));
    EXPECT_TRUE(localConversation(kB).isEmpty());
}

TEST_F(ChatConversationTest, MarkUnreadClosesTheOpenOneAndRecounts)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase), fiche(kB, QStringLiteral("Bob"), kBase - 1)});
    storeThread(kA, 1, kBase);
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().countTotal() == 2; }));
    EXPECT_EQ(ctl().countUnread(), 0);
    openAndWait(kA);
    await(ctl().markUnread({kA, kB}));
    EXPECT_FALSE(ctl().selectedId());
    EXPECT_EQ(localConversation(kA).value("unread_count").toInt(), 1);
    EXPECT_EQ(localConversation(kB).value("unread_count").toInt(), 1);
    EXPECT_EQ(outboxKinds(), QStringList({db::outbox::kMarkUnread, db::outbox::kMarkUnread}));
    EXPECT_TRUE(waitUntil([&] { return ctl().countUnread() == 2; }));
    await(ctl().markUnread({}));
}

TEST_F(ChatConversationTest, AWonStageIsPushedToTheCrm)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase)});
    QList<QJsonObject> pushes;
    serve(CrmStageRepository::kFunction, &pushes, QJsonObject{{"synced", 1}});
    start(false, std::make_shared<CrmStageRepository>());

    await(ctl().setStage(kA, QStringLiteral("Devis"), false, std::nullopt, QStringLiteral(" à rappeler ")));
    EXPECT_EQ(localConversation(kA).value("stage").toString(), QStringLiteral("Devis"));
    EXPECT_EQ(localConversation(kA).value("stage_note").toString(), QStringLiteral("à rappeler"));
    pumpEvents(100);
    EXPECT_TRUE(pushes.isEmpty());

    await(ctl().setStage(kA, QStringLiteral("Gagné"), true));
    EXPECT_EQ(localConversation(kA).value("stage").toString(), QStringLiteral("Gagné"));
    ASSERT_TRUE(waitUntil([&] { return pushes.size() == 1; }));
    EXPECT_EQ(pushes.first(), (QJsonObject{{"conversationIds", QJsonArray{kA}}, {"won", true}}));
    EXPECT_EQ(outboxKinds(), QStringList({db::outbox::kSetStage, db::outbox::kSetStage}));
}

TEST_F(ChatConversationTest, ContactChangesGoThroughTheLocalRepository)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase)});
    start();
    await(ctl().renameContact(kA, QStringLiteral("   ")));
    EXPECT_TRUE(outboxKinds().isEmpty());

    ClientDetails details;
    details.entreprise = QStringLiteral("Boulangerie Kin");
    details.telWhatsapp = QStringLiteral("+243 810 000 001");
    await(ctl().updateContact(kA, details, QStringLiteral("  Awa Mbuyi ")));
    EXPECT_EQ(localConversation(kA).value("contact_name").toString(), QStringLiteral("Awa Mbuyi"));
    EXPECT_TRUE(localConversation(kA).value("voravoda_json").toString().contains(QStringLiteral("Boulangerie Kin")));
    EXPECT_EQ(outboxKinds(), QStringList({db::outbox::kRenameContact, db::outbox::kUpdateVoravoda}));

    // A blank name leaves the name and still stores the details.
    await(ctl().updateContact(kA, details, QString()));
    EXPECT_EQ(outboxKinds().size(), 3);

    await(ctl().updateCity(kA, QStringLiteral(" Gombe ")));
    await(ctl().setWorker(kA, true));
    EXPECT_EQ(localConversation(kA).value("city").toString(), QStringLiteral("Gombe"));
    EXPECT_TRUE(localConversation(kA).value("is_worker").toBool());

    const std::optional<QString> moved = await(ctl().migratePhone(kA, details, QStringLiteral("Awa")));
    EXPECT_EQ(moved, QStringLiteral("243899999999"));
    EXPECT_EQ(remote_->callsNamed("migratePhone"),
              (QList<RemoteCall>{{"migratePhone", {kA, "+243 810 000 001", "Awa"}}}));
}

TEST_F(ChatConversationTest, DisposedItTellsNobodyAndForgetsTheOpenConversation)
{
    store({fiche(kA, QStringLiteral("Awa"), kBase)});
    storeThread(kA, 1, kBase);
    start();
    openAndWait(kA);
    ctl().dispose();
    const int before = changes;
    incoming(kA, kBase + 1000, QStringLiteral("Encore ?"));
    ctl().setSearch(QStringLiteral("awa"));
    pumpEvents(150);
    EXPECT_EQ(changes, before);
    EXPECT_FALSE(NotificationService::instance().conversationOuverte());
    EXPECT_TRUE(notifications.isEmpty());
}

} // namespace
