// Customer-message pushes written into the local store without any window:
// the message row, the conversation's preview, time and unread count, the
// pushes that change nothing, and the delivery by the embedded backend to
// a signed-in device of the workspace.
#include "../data/data_fixture.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "platform/backend/embedded/embedded_push.h"
#include "services/push_messages.h"
#include "sync/push_ingest.h"
#include "utils/log.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

const QString kT = QStringLiteral("t1");

QVariantMap push(const QString &conversation, const QString &message, QVariantMap extra = {})
{
    QVariantMap data{{"type", "message"},          {"tenantId", kT},     {"conversationId", conversation},
                     {"messageId", message},       {"timestampMs", "1750000000000"},
                     {"text", "Bonjour, le prix ?"}, {"contactName", "Awa Diallo"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

class PushIngestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        sink_ = log::addSink([this](const QString &l) {
            if (l.startsWith(QLatin1String("[PUSH]")))
                journal_.append(l);
        });
    }
    void TearDown() override
    {
        log::removeSink(sink_);
        await(store_->close());
    }

    IssueIngestion ingerer(QVariantMap data) { return await(ingestPushMessage(*store_, std::move(data))); }

    std::optional<db::ConversationRow> conversation(const QString &id)
    {
        return await(store_->db().read([id](db::Connection &c) { return db::ConversationDao::findIn(c, kT, id); }));
    }
    std::optional<db::MessageRow> message(const QString &conv, const QString &id)
    {
        return await(store_->db().read([conv, id](db::Connection &c) {
            auto s = c.prepare("SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ? AND id = ?");
            s.bindAll(kT, conv, id);
            return db::readOne<db::MessageRow>(s);
        }));
    }
    int lignes(const char *table)
    {
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        return await(store_->db().read([sql](db::Connection &c) {
            auto s = c.prepare(sql.constData());
            s.step();
            return int(s.int64(0));
        }));
    }

    QTemporaryDir dir_;
    std::unique_ptr<db::AppDatabase> store_;
    int sink_ = 0;
    QStringList journal_;
};

TEST_F(PushIngestTest, ANewConversationIsCreatedWithTheMessage)
{
    EXPECT_EQ(ingerer(push("c1", "m1")), IssueIngestion::Ecrite);
    const auto c = conversation("c1");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->contactName, QStringLiteral("Awa Diallo"));
    EXPECT_EQ(c->contactNameLower, QStringLiteral("awa diallo"));
    EXPECT_EQ(c->phone, QStringLiteral("c1"));
    EXPECT_EQ(c->lastMessagePreview, QStringLiteral("Bonjour, le prix ?"));
    EXPECT_EQ(c->lastMessageTime, 1'750'000'000'000);
    EXPECT_EQ(c->unreadCount, 1);
    EXPECT_TRUE(c->hasUnread);
    const auto m = message("c1", "m1");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->direction, QStringLiteral("incoming"));
    EXPECT_EQ(m->status, QStringLiteral("delivered"));
    EXPECT_EQ(m->type, QStringLiteral("text"));
    EXPECT_EQ(m->wamid, QStringLiteral("m1"));
    EXPECT_FALSE(m->caption);
    EXPECT_FALSE(m->mediaSize);
    EXPECT_EQ(journal_, QStringList{QStringLiteral("[PUSH] c1 : message m1 écrit en base locale")});

    // Found by the inbox's search too.
    const auto trouves = await(store_->conversationDao().searchFts(kT, QStringLiteral("diallo"), 10));
    ASSERT_EQ(trouves.size(), 1);

    ingerer(push("c2", "m9", {{"contactName", ""}}));
    EXPECT_EQ(conversation("c2")->contactName, QStringLiteral("c2"));
}

TEST_F(PushIngestTest, ThePreviewFollowsTextCaptionThenMessageType)
{
    struct Cas
    {
        const char *type;
        const char *texte;
        const char *legende;
        const char *apercu;
    };
    const Cas cas[] = {
        {"image", "", "", "📷 Photo"},        {"image", "", "Le modèle bleu", "Le modèle bleu"},
        {"video", "", "", "🎬 Vidéo"},        {"audio", "", "", "🎤 Message vocal"},
        {"document", "", "", "📄 Document"}, {"sticker", "", "", "Message"},
        {"image", "Voici", "Légende", "Voici"},
    };
    int n = 0;
    for (const Cas &c : cas) {
        const QString conv = QStringLiteral("p%1").arg(++n);
        ingerer(push(conv, "m", {{"msgType", c.type}, {"text", c.texte}, {"caption", c.legende}}));
        EXPECT_EQ(conversation(conv)->lastMessagePreview, QString::fromUtf8(c.apercu)) << c.type << c.legende;
    }
}

TEST_F(PushIngestTest, MediaFieldsAndMalformedNumbers)
{
    const qint64 avant = QDateTime::currentMSecsSinceEpoch();
    ingerer(push("c1", "m1", {{"msgType", "audio"}, {"mediaUrl", "https://x/a.ogg"}, {"mimeType", "audio/ogg"},
                              {"mediaSize", "2048"}, {"mediaDurationMs", "3.5"}, {"timestampMs", "demain"}}));
    const auto m = message("c1", "m1");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->mediaUrl, QStringLiteral("https://x/a.ogg"));
    EXPECT_EQ(m->mimeType, QStringLiteral("audio/ogg"));
    EXPECT_EQ(m->mediaSize, 2048);
    EXPECT_FALSE(m->mediaDurationMs) << "not a whole number";
    EXPECT_GE(m->timestamp, avant) << "a time that is not a whole number is now";
}

TEST_F(PushIngestTest, AnExistingConversationCountsNewerMessagesOnceAndIgnoresOlderOnes)
{
    ingerer(push("c1", "m1"));
    ingerer(push("c1", "m2", {{"timestampMs", "1750000060000"}, {"text", "Vous êtes là ?"}}));
    EXPECT_EQ(ingerer(push("c1", "m2", {{"timestampMs", "1750000060000"}})), IssueIngestion::DejaConnue);
    auto c = conversation("c1");
    EXPECT_EQ(c->unreadCount, 2);
    EXPECT_EQ(c->lastMessagePreview, QStringLiteral("Vous êtes là ?"));
    EXPECT_EQ(c->lastMessageTime, 1'750'000'060'000);
    EXPECT_TRUE(c->localDirty);

    ingerer(push("c1", "m0", {{"timestampMs", "1749000000000"}, {"text", "Ancien"}}));
    c = conversation("c1");
    EXPECT_EQ(c->unreadCount, 2);
    EXPECT_EQ(c->lastMessagePreview, QStringLiteral("Vous êtes là ?"));
    EXPECT_TRUE(message("c1", "m0")) << "the older message is stored all the same";
    EXPECT_EQ(lignes("messages"), 3);
}

TEST_F(PushIngestTest, PushesArrivingTogetherAreWrittenTogetherAndADuplicateStillCountsOnce)
{
    std::vector<QCoro::Task<IssueIngestion>> taches;
    for (int i = 0; i < 50; ++i)
        taches.push_back(ingestPushMessage(*store_, push(QStringLiteral("c%1").arg(i % 5), QStringLiteral("m%1").arg(i),
                                                         {{"timestampMs", QString::number(1'750'000'000'000 + i)}})));
    taches.push_back(ingestPushMessage(*store_, push("c0", "m0", {{"timestampMs", "1750000000000"}})));
    QList<IssueIngestion> issues;
    for (auto &t : taches)
        issues.append(await(std::move(t)));
    EXPECT_EQ(issues.count(IssueIngestion::Ecrite), 50);
    EXPECT_EQ(issues.last(), IssueIngestion::DejaConnue);
    EXPECT_EQ(lignes("messages"), 50);
    for (int c = 0; c < 5; ++c) {
        const auto row = conversation(QStringLiteral("c%1").arg(c));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->unreadCount, 10);
        EXPECT_EQ(row->lastMessageTime, 1'750'000'000'045 + c);
    }
}

TEST_F(PushIngestTest, PushesThatAreNotCompleteMessagesChangeNothing)
{
    struct Cas
    {
        const char *nom;
        QVariantMap data;
        bool journalise;
    };
    const QList<Cas> cas = {
        {"another type", push("c1", "m1", {{"type", "statut"}}), false},
        {"no type", push("c1", "m1", {{"type", QVariant()}}), false},
        {"no workspace", push("c1", "m1", {{"tenantId", ""}}), true},
        {"no conversation", push("", "m1"), true},
        {"no message", push("c1", "", {}), true},
        {"a list for an id", push("c1", "m1", {{"messageId", QVariantList{}}}), true},
    };
    for (const Cas &c : cas) {
        journal_.clear();
        EXPECT_EQ(ingerer(c.data), IssueIngestion::Ignoree) << c.nom;
        EXPECT_EQ(journal_.size(), c.journalise ? 1 : 0) << c.nom;
    }
    EXPECT_EQ(lignes("messages"), 0);
    EXPECT_EQ(lignes("conversations"), 0);
}

TEST_F(PushIngestTest, AStoreThatFailsIsLoggedAndNeverThrows)
{
    await(store_->close());
    store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("absent/sous/dossier/kovra.sqlite")));
    EXPECT_EQ(ingerer(push("c1", "m1")), IssueIngestion::Echec);
    ASSERT_FALSE(journal_.isEmpty());
    EXPECT_TRUE(journal_.last().startsWith(QStringLiteral("[PUSH] ingestion impossible : ")));
}

// The embedded backend delivers to the signed-in device of the workspace.
class PushDeliveryTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        backend_->push().setHandler([this](const QString &espace, const QVariantMap &data) {
            ++recus_;
            async::fireAndForget(firebaseMessagingBackgroundHandler(espace, data, store_.get()), "PUSH");
        });
        sink_ = log::addSink([this](const QString &l) {
            if (l.startsWith(QLatin1String("[PUSH]")))
                journal_.append(l);
        });
    }
    void TearDown() override
    {
        log::removeSink(sink_);
        await(store_->close());
        store_.reset();
        EmbeddedDataTest::TearDown();
    }
    bool stocke(const QString &conv, const QString &id)
    {
        return await(store_->messageDao().exists(kT, conv, id));
    }

    std::unique_ptr<db::AppDatabase> store_;
    int recus_ = 0;
    int sink_ = 0;
    QStringList journal_;
};

TEST_F(PushDeliveryTest, APushForTheDevicesWorkspaceLandsInTheLocalStore)
{
    EXPECT_TRUE(backend_->push().envoyer(kT, QString(), push("c1", "m1")));
    ASSERT_TRUE(waitUntil([&] { return stocke("c1", "m1"); }));
    EXPECT_TRUE(backend_->push().envoyer(kT, uid_, push("c1", "m2", {{"timestampMs", "1750000001000"}})));
    ASSERT_TRUE(waitUntil([&] { return stocke("c1", "m2"); }));
}

TEST_F(PushDeliveryTest, PushesForAnotherWorkspaceOrUserChangeNothingAndAreLogged)
{
    EXPECT_FALSE(backend_->push().envoyer(QStringLiteral("t2"), QString(), push("c1", "m1")));
    EXPECT_FALSE(backend_->push().envoyer(kT, QStringLiteral("autre-uid"), push("c1", "m2")));
    // Sent to this workspace, but its data names another one.
    EXPECT_TRUE(backend_->push().envoyer(kT, QString(), push("c1", "m3", {{"tenantId", "t2"}})));
    // Malformed.
    EXPECT_TRUE(backend_->push().envoyer(kT, QString(), push("c1", "")));
    ASSERT_TRUE(waitUntil([&] { return recus_ == 2 && journal_.size() >= 4; }));
    pumpEvents(50);
    EXPECT_EQ(journal_.size(), 4) << journal_.join('\n').toStdString();
    EXPECT_TRUE(journal_[2].contains(QStringLiteral("t2"))) << journal_[2].toStdString();
    for (const char *m : {"m1", "m2", "m3"})
        EXPECT_FALSE(stocke("c1", m)) << m;
    EXPECT_FALSE(await(store_->conversationDao().existe(kT, QStringLiteral("c1"))));
}

TEST_F(PushDeliveryTest, NoSignedInDeviceNoDelivery)
{
    await(backend_->auth().signOut());
    EXPECT_FALSE(backend_->push().envoyer(kT, QString(), push("c1", "m1")));
    pumpEvents(50);
    EXPECT_EQ(recus_, 0);
}

} // namespace
