// The thread of a conversation: its rows, quoted replies, the scrolling
// rules of the list, the paging of a long history and the placeholder.
#include "support/test_support.h"
#include "ui/conversation/fil/attente_messages.h"
#include "ui/conversation/fil/liste_messages.h"
#include "ui/conversation/fil/modele_fil.h"
#include "ui/conversation/fil/source_fil.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Options are given with designated initializers: the fields left out keep
// their defaults, which is the point.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace kovra;

namespace {

const QDateTime kDebut = QDateTime(QDate(2026, 3, 2), QTime(0, 0));

Message msg(int i, MessageType type = MessageType::text, QString text = {})
{
    Message m;
    m.id = QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0'));
    m.type = type;
    m.text = text.isNull() && type == MessageType::text ? QStringLiteral("Message numéro %1").arg(i) : text;
    // Twelve messages a day.
    m.timestamp = kDebut.addSecs(qint64(i) * 7200);
    m.direction = i % 3 == 0 ? MessageDirection::outgoing : MessageDirection::incoming;
    m.wamid = QStringLiteral("wamid.%1").arg(i);
    return m;
}

QList<Message> suite(int de, int a)
{
    QList<Message> l;
    for (int i = de; i < a; ++i)
        l.append(msg(i));
    return l;
}

TEST(ModeleFil, DayRowsAndALoadingRowWhileOlderRemain)
{
    ModeleFil modele;
    modele.setMaintenant(kDebut.addDays(30));
    modele.setMessages(suite(0, 14), true);
    // Loading row, day 1 (12 messages), day 2 (2 messages).
    ASSERT_EQ(modele.rowCount(), 1 + 1 + 12 + 1 + 2);
    EXPECT_EQ(modele.genre(0), ModeleFil::Genre::chargement);
    EXPECT_EQ(modele.genre(1), ModeleFil::Genre::jour);
    EXPECT_EQ(modele.message(2)->id, msg(0).id);
    EXPECT_EQ(modele.genre(14), ModeleFil::Genre::jour);
    EXPECT_EQ(modele.ligneDuMessage(msg(13).id), 16);
    EXPECT_EQ(modele.ligneDuMessage(QStringLiteral("absent")), -1);

    modele.setMessages(suite(0, 14), false);
    EXPECT_EQ(modele.rowCount(), 16);
    EXPECT_EQ(modele.genre(0), ModeleFil::Genre::jour);
}

TEST(ModeleFil, OlderAndNewerMessagesChangeOnlyTheirRows)
{
    ModeleFil modele;
    modele.setMessages(suite(20, 30), true);
    QSignalSpy inserees(&modele, &QAbstractItemModel::rowsInserted);
    QSignalSpy remise(&modele, &QAbstractItemModel::modelReset);
    QSignalSpy changees(&modele, &QAbstractItemModel::dataChanged);

    // An older page of the same day comes in above.
    modele.setMessages(suite(15, 30), true);
    ASSERT_EQ(inserees.size(), 1);
    EXPECT_EQ(inserees[0].at(1).toInt(), 1 + 1); // after the loading row and the day label
    EXPECT_EQ(inserees[0].at(2).toInt() - inserees[0].at(1).toInt() + 1, 5);

    // A new message at the bottom, and a status change in place.
    QList<Message> l = suite(15, 31);
    l[3].status = MessageStatus::read;
    modele.setMessages(l, true);
    ASSERT_EQ(inserees.size(), 2);
    EXPECT_EQ(inserees[1].at(2).toInt(), modele.rowCount() - 1);
    ASSERT_EQ(changees.size(), 1);
    EXPECT_EQ(modele.message(changees[0].at(0).toModelIndex().row())->id, l[3].id);
    EXPECT_TRUE(remise.isEmpty());
}

TEST(ModeleFil, QuotedReplies)
{
    Message photo = msg(1, MessageType::image, QString());
    Message vocal = msg(2, MessageType::audio, QString());
    Message texte = msg(3);
    const auto reponse = [](int i, std::optional<QString> wamid, std::optional<QString> cite = std::nullopt,
                            std::optional<bool> deMoi = std::nullopt) {
        Message m = msg(i);
        m.replyToWamid = wamid;
        m.replyToText = cite;
        m.replyToFromMe = deMoi;
        return m;
    };
    const Message aPhoto = reponse(10, photo.wamid);
    const Message aVocal = reponse(11, vocal.wamid);
    const Message aTexte = reponse(12, texte.wamid);
    const Message absent = reponse(13, QStringLiteral("wamid.inconnu"));
    const Message citeSeul = reponse(14, QStringLiteral("wamid.inconnu"), QStringLiteral("Votre commande"));
    const Message citeEtTrouve = reponse(15, texte.wamid, QStringLiteral("Texte cité"), true);
    ModeleFil modele;
    modele.setMessages({photo, vocal, texte, aPhoto, aVocal, aTexte, absent, citeSeul, citeEtTrouve}, false);

    struct Case
    {
        const char *name;
        Message m;
        std::optional<ModeleFil::Citation> attendue;
    };
    const Case cases[] = {
        {"photo without caption", aPhoto, ModeleFil::Citation{"📷 Photo", false, photo.id}},
        {"voice note", aVocal, ModeleFil::Citation{"🎤 Message vocal", false, vocal.id}},
        {"text by the agent", aTexte, ModeleFil::Citation{texte.text, true, texte.id}},
        {"not loaded, no quoted text", absent, std::nullopt},
        {"quoted text, not loaded", citeSeul, ModeleFil::Citation{"Votre commande", false, std::nullopt}},
        {"quoted text wins", citeEtTrouve, ModeleFil::Citation{"Texte cité", true, texte.id}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ModeleFil::Citation> got = modele.citation(c.m);
        ASSERT_EQ(got.has_value(), c.attendue.has_value());
        if (got) {
            EXPECT_EQ(got->texte, c.attendue->texte);
            EXPECT_EQ(got->deMoi, c.attendue->deMoi);
            EXPECT_EQ(got->cibleId, c.attendue->cibleId);
        }
    }
}

class ListeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        liste.resize(420, 500);
        liste.surPlusAnciens = [this] { ++demandes; };
        liste.show();
    }

    void remplir(const QList<Message> &messages, bool plus)
    {
        modele.setMessages(messages, plus);
        ASSERT_TRUE(test::waitUntil([&] { return liste.vue()->verticalScrollBar()->maximum() > 0; }));
        QApplication::processEvents();
    }

    ModeleFil modele;
    ListeMessages liste{&modele, nullptr, TimingsFil{.surlignageMs = 50, .defilementMs = 10, .appuiLongMs = 500}};
    int demandes = 0;
};

TEST_F(ListeTest, OpensAtTheNewestAndTheJumpButtonFollowsTheDistance)
{
    remplir(suite(0, 60), true);
    EXPECT_EQ(liste.distanceDuBas(), 0);
    EXPECT_FALSE(liste.boutonSautVisible());

    QScrollBar *b = liste.vue()->verticalScrollBar();
    b->setValue(b->maximum() - 400);
    EXPECT_TRUE(liste.boutonSautVisible());
    // A new message while scrolled up is counted, and the view stays put.
    const int avant = b->value();
    modele.setMessages(suite(0, 61), true);
    ASSERT_TRUE(test::waitUntil([&] { return liste.nouveaux() == 1; }));
    QApplication::processEvents();
    EXPECT_EQ(b->value(), avant);

    b->setValue(b->maximum() - 100);
    EXPECT_FALSE(liste.boutonSautVisible());
    EXPECT_EQ(liste.nouveaux(), 0);
}

TEST_F(ListeTest, NearTheTopOlderMessagesAreAskedOnceUntilTheListChanges)
{
    remplir(suite(100, 160), true);
    QScrollBar *b = liste.vue()->verticalScrollBar();
    b->setValue(200);
    EXPECT_EQ(demandes, 1);
    b->setValue(100);
    b->setValue(0);
    EXPECT_EQ(demandes, 1);

    // The older page comes in above: what was read stays in place.
    const int distance = liste.distanceDuBas();
    modele.setMessages(suite(50, 160), true);
    ASSERT_TRUE(test::waitUntil([&] { return liste.distanceDuBas() == distance && b->value() > 300; }));
    b->setValue(150);
    EXPECT_EQ(demandes, 2);
}

TEST_F(ListeTest, AShortConversationNeverAsks)
{
    // Content shorter than twice the visible height.
    modele.setMessages(suite(0, 8), true);
    QApplication::processEvents();
    liste.vue()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(demandes, 0);
}

TEST_F(ListeTest, AQuoteClickBringsTheMessageIntoViewAndHighlightsIt)
{
    QList<Message> l = suite(0, 60);
    l.last().replyToWamid = l[5].wamid;
    remplir(l, false);
    liste.allerAuMessage(QStringLiteral("introuvable"));
    EXPECT_FALSE(modele.surligne().has_value());

    liste.allerAuMessage(l[5].id);
    EXPECT_EQ(modele.surligne(), l[5].id);
    ASSERT_TRUE(test::waitUntil([&] {
        const std::optional<QRect> r = liste.rectangleDuMessage(l[5].id);
        return r && liste.vue()->viewport()->rect().intersects(
                        QRect(liste.vue()->viewport()->mapFrom(liste.window(), r->topLeft()), r->size()));
    }));
    ASSERT_TRUE(test::waitUntil([&] { return !modele.surligne().has_value(); }));
}

TEST_F(ListeTest, ARightClickOpensTheActionsExceptOnSystemNotes)
{
    QList<Message> l = suite(0, 3);
    l[1].type = MessageType::system;
    l[1].text = QStringLiteral("Conversation assignée à Awa");
    modele.setMessages(l, false);
    ASSERT_TRUE(test::waitUntil([&] { return liste.vue()->visualRect(modele.index(1)).height() > 0; }));
    QStringList ouvertes;
    liste.surActions = [&](const Message &m, const QRect &) { ouvertes << m.id; };
    for (const Message &m : l) {
        const QRect r = liste.vue()->visualRect(modele.index(modele.ligneDuMessage(m.id)));
        QContextMenuEvent e(QContextMenuEvent::Mouse, r.center(), liste.vue()->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(liste.vue()->viewport(), &e);
    }
    EXPECT_EQ(ouvertes, (QStringList{l[0].id, l[2].id}));
}

TEST(SourceFil, ALongHistoryIsReadAPageAtATime)
{
    // 10,000 stored messages, two of them at the same instant across a page boundary.
    QList<Message> magasin = suite(0, 10000);
    magasin[9869].timestamp = magasin[9870].timestamp;
    int lectures = 0;
    SourceFil::Lecteur lecteur = [&](QDateTime jusquA, int limit) -> QCoro::Task<QList<Message>> {
        ++lectures;
        QList<Message> page;
        for (qsizetype i = magasin.size() - 1; i >= 0 && page.size() < limit; --i) {
            if (magasin[i].timestamp <= jusquA)
                page.prepend(magasin[i]);
        }
        co_return page;
    };
    ModeleFil modele;
    SourceFil source(&modele, lecteur, nullptr, 50);
    source.setRecents(magasin.mid(10000 - 80), false);
    EXPECT_EQ(modele.messages().size(), 80);
    EXPECT_TRUE(modele.hasMore());

    for (int i = 0; i < 3; ++i)
        test::await(source.chargerPlusAnciens());
    EXPECT_EQ(lectures, 3);
    EXPECT_EQ(modele.messages().size(), 80 + 150);
    // Oldest first, no message twice, none missing.
    for (qsizetype i = 1; i < modele.messages().size(); ++i)
        EXPECT_EQ(modele.messages()[i].id, magasin[10000 - 230 + i].id);

    // The live window moves on: the message it lets go stays shown.
    source.setRecents(magasin.mid(10000 - 79) + QList<Message>{msg(10000)}, false);
    EXPECT_EQ(modele.messages().size(), 231);

    // A short page: the history is all there.
    ModeleFil court;
    SourceFil petite(&court, lecteur, nullptr, 50);
    magasin = suite(0, 100);
    petite.setRecents(magasin.mid(20), false);
    test::await(petite.chargerPlusAnciens());
    EXPECT_EQ(court.messages().size(), 100);
    EXPECT_FALSE(court.hasMore());

    // Past the store's end, the server is asked and the history stays open.
    ModeleFil serveur;
    SourceFil auServeur(&serveur, lecteur, nullptr, 50);
    int demandesServeur = 0;
    auServeur.plusAuServeur = [&] { ++demandesServeur; };
    auServeur.setRecents(magasin.mid(20), false);
    test::await(auServeur.chargerPlusAnciens());
    EXPECT_EQ(demandesServeur, 1);
    EXPECT_TRUE(serveur.hasMore());
    // The wider window from the server holds the whole conversation.
    auServeur.setRecents(magasin, true);
    EXPECT_EQ(serveur.messages().size(), 100);
    EXPECT_FALSE(serveur.hasMore());
}

TEST(AttenteMessages, WhatShowsWhileTheThreadIsEmpty)
{
    bool injoignable = false;
    int relances = 0;
    AttenteMessages attente(nullptr, DependancesAttente{[&] { return injoignable; }, [&] { ++relances; }, 40});

    attente.setEtat({});
    EXPECT_EQ(attente.vue(), AttenteMessages::Vue::chargement);
    ASSERT_TRUE(test::waitUntil([&] { return attente.vue() == AttenteMessages::Vue::horsLigne; }));
    attente.reessayer();
    EXPECT_EQ(attente.vue(), AttenteMessages::Vue::chargement);
    EXPECT_EQ(relances, 1);

    injoignable = true;
    attente.setEtat({});
    EXPECT_EQ(attente.vue(), AttenteMessages::Vue::horsLigne);

    // Answered with nothing: "Aucun message.", even unreachable.
    attente.setEtat({.messagesLoaded = true});
    EXPECT_EQ(attente.vue(), AttenteMessages::Vue::aucunMessage);

    attente.setEtat({.lastMessagePreview = QStringLiteral("Vous : À demain"), .lastFromMe = true});
    EXPECT_EQ(attente.vue(), AttenteMessages::Vue::dernierMessage);
    EXPECT_EQ(attente.apercu(), QStringLiteral("À demain"));
    attente.setEtat({.lastMessagePreview = QStringLiteral("Vous : À demain"), .lastFromMe = false});
    EXPECT_EQ(attente.apercu(), QStringLiteral("Vous : À demain"));
}

} // namespace
