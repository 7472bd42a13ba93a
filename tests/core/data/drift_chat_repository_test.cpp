// The local-first chat repository on a real local store: what each change
// writes locally and queues, the reads and their server fallbacks, and the
// operations handed to the remote repository, which a recording double
// stands for here.
#include "data/drift_chat_repository.h"
#include "data/resilient_reads.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "services/boot_trace.h"
#include "sync/message_mapper.h"

#include "core/data/data_fixture.h"
#include "core/data/recording_chat_remote.h"
#include "core/db/store_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <stdexcept>

using namespace kovra;
using namespace kovra::db;
using namespace kovra::db::testing;

namespace {

constexpr qint64 kNow = 1'750'000'000'123;
const QString kTenant = QStringLiteral("A");

template <typename T>
QCoro::Task<T> answer(T value)
{
    co_return value;
}

template <typename T>
QCoro::Task<T> refusedWith(QString why)
{
    throw std::runtime_error(why.toStdString());
    co_return T{};
}

using Call = test::RemoteCall;

// Records what reaches the server side and answers what the test set.
class RecordingRemote : public test::RecordingChatRemoteBase
{
public:
    RecordingRemote() : RecordingChatRemoteBase(kTenant, QStringLiteral("Awa")) {}

    std::optional<Message> resent;
    std::optional<ClientDetails> migratedDetails;
    QList<Conversation> answerList;
    std::optional<QString> migratedTo;
    int resumed = 0;
    std::function<void(db::ChipCounts)> countsListener;
    bool countsCancelled = false;

    QCoro::Task<QList<Conversation>> recordList(const QString &name, QVariantList args)
    {
        calls.append({name, std::move(args)});
        return name == failing ? refusedWith<QList<Conversation>>(name + QStringLiteral(" refusé"))
                               : answer(answerList);
    }

    QCoro::Task<void> sendTextAs(QString conversationId, QString text, QDateTime, QString, std::optional<bool>,
                                 std::optional<QString>, std::optional<QString>) override
    {
        return record(QStringLiteral("sendTextAs"), {conversationId, text});
    }
    QCoro::Task<void> markRead(QString conversationId) override
    {
        return record(QStringLiteral("markRead"), {conversationId});
    }
    QCoro::Task<void> setBlocked(QString conversationId, bool blocked) override
    {
        return record(QStringLiteral("setBlocked"), {conversationId, blocked});
    }
    Subscription watchCounters(QString uid, bool flag, std::function<void(db::ChipCounts)> onCounts) override
    {
        calls.append({QStringLiteral("watchCounters"), {uid, flag}});
        countsListener = std::move(onCounts);
        return Subscription([this] { countsCancelled = true; });
    }
    QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, ClientDetails details,
                                                     std::optional<QString> name) override
    {
        calls.append({QStringLiteral("migratePhone"), {conversationId, test::optValue(name)}});
        migratedDetails = details;
        return answer(migratedTo);
    }
    QCoro::Task<int> reprendreMediasEnAttente(int limit) override
    {
        calls.append({QStringLiteral("reprendreMediasEnAttente"), {limit}});
        return answer(resumed);
    }
    QCoro::Task<QList<Conversation>> listContacts(QString query, int limit) override
    {
        return recordList(QStringLiteral("listContacts"), {query, limit});
    }
    QCoro::Task<QList<Conversation>> listContactsPage(std::optional<QString> afterNameLower, int pageSize) override
    {
        return recordList(QStringLiteral("listContactsPage"), {test::optValue(afterNameLower), pageSize});
    }
    QCoro::Task<QList<Conversation>> searchConversations(QString query, int limit) override
    {
        return recordList(QStringLiteral("searchConversations"), {query, limit});
    }
    QCoro::Task<void> resendMessage(QString conversationId, Message message) override
    {
        resent = message;
        return record(QStringLiteral("resendMessage"), {conversationId, message.id});
    }
};

// What the synchronisation would bring for an older page.
QCoro::Task<int> storeOlderPage(ConversationDao *dao, QList<ConversationsCompanion> rows)
{
    QCoro::Task<void> stored = dao->upsertBatch(kTenant, rows);
    co_await std::move(stored);
    co_return int(rows.size());
}

struct FetchCall
{
    QDateTime before;
    int limit = 0;
    std::optional<QStringList> visibleTo;
};

class DriftChatRepositoryTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        remote = std::make_shared<RecordingRemote>();
        repo = make(QStringLiteral("Awa Diallo"));
    }
    void TearDown() override
    {
        repo.reset();
        StoreTest::TearDown();
    }

    std::unique_ptr<DriftChatRepository> make(const QString &agentName)
    {
        auto opener = [this](QString id, int limit) { opened.append(qMakePair(id, limit)); };
        auto poke = [this] { ++pokes; };
        auto fetch = [this](QDateTime before, int limit, std::optional<QStringList> visibleTo) {
            fetches.append({before, limit, visibleTo});
            return fetcher ? fetcher() : answer(0);
        };
        return std::make_unique<DriftChatRepository>(kTenant, agentName, *store, opener, poke, fetch, remote,
                                                     [this] { return clockMs; });
    }

    ConversationDao &conversations() { return store->conversationDao(); }

    void seed(const QList<ConversationsCompanion> &rows) { await(conversations().upsertBatch(kTenant, rows)); }

    std::optional<ConversationRow> row(const QString &id)
    {
        return await(store->db().read([id](Connection &c) {
            auto s = c.prepare("SELECT * FROM conversations WHERE tenant_id = 'A' AND id = ?");
            s.bindAll(id);
            return readOne<ConversationRow>(s);
        }));
    }
    QList<MessageRow> messagesOf(const QString &conversationId)
    {
        return await(store->db().read([conversationId](Connection &c) {
            auto s = c.prepare("SELECT * FROM messages WHERE tenant_id = 'A' AND conversation_id = ? "
                               "ORDER BY timestamp");
            s.bindAll(conversationId);
            return readRows<MessageRow>(s);
        }));
    }
    QList<OutboxRow> queuedFor(const QString &conversationId)
    {
        return await(store->db().read([conversationId](Connection &c) {
            auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = 'A' AND conversation_id = ? "
                               "ORDER BY created_at, local_id");
            s.bindAll(conversationId);
            return readRows<OutboxRow>(s);
        }));
    }
    int countOf(const QString &sql) { return scalar(sql).toInt(); }

    static QJsonObject payloadOf(const OutboxRow &r)
    {
        return QJsonDocument::fromJson(r.payloadJson.toUtf8()).object();
    }
    static bool isUuid4(const QString &id)
    {
        return id.size() == 36 && QUuid::fromString(id).version() == QUuid::Random;
    }

    std::shared_ptr<RecordingRemote> remote;
    std::unique_ptr<DriftChatRepository> repo;
    QList<QPair<QString, int>> opened;
    int pokes = 0;
    qint64 clockMs = kNow;
    QList<FetchCall> fetches;
    std::function<QCoro::Task<int>()> fetcher;
};

// A conversation with every field the changes touch set to something else.
ConversationsCompanion busyConversation(const QString &id)
{
    auto c = conversation(kTenant, id, 1000, QStringLiteral("Awa Diallo"));
    c.phone = QStringLiteral("243811000000");
    c.unreadCount = qint64(3);
    c.hasUnread = true;
    c.stage = QStringLiteral("Prospect");
    c.stageAt = qint64(500);
    c.lostReason = QStringLiteral("Délai");
    c.stageNote = QStringLiteral("Rappeler");
    c.city = QStringLiteral("Goma");
    return c;
}

ConversationsCompanion olderConversation(const QString &id, qint64 time, bool blocked = false)
{
    auto c = conversation(kTenant, id, time, id);
    c.blocked = blocked;
    return c;
}

QStringList idsOfConversations(const QList<Conversation> &list)
{
    QStringList out;
    for (const Conversation &c : list)
        out << c.id;
    return out;
}

ClientDetails detailsWithWhatsapp(const QString &number)
{
    ClientDetails d;
    d.entreprise = QStringLiteral("Société Kivu Énergie");
    d.telWhatsapp = number;
    return d;
}

// ---------------------------------------------------------------------------
// Sending a text

TEST_F(DriftChatRepositoryTest, SendTextStoresAPendingMessageEchoesTheConversationAndQueuesOneRow)
{
    seed({busyConversation("c1")});
    await(repo->sendText("c1", "Bonjour Awa, votre commande est prête."));

    const auto stored = messagesOf("c1");
    ASSERT_EQ(stored.size(), 1);
    const MessageRow &m = stored.first();
    EXPECT_TRUE(isUuid4(m.id)) << m.id.toStdString();
    MessageRow expected;
    expected.id = m.id;
    expected.tenantId = kTenant;
    expected.conversationId = "c1";
    expected.direction = "outgoing";
    expected.type = "text";
    expected.messageText = "Bonjour Awa, votre commande est prête.";
    expected.timestamp = kNow;
    expected.status = "pending";
    expected.agentName = "Awa Diallo";
    expected.wamid = m.id;
    expected.localDirty = true;
    EXPECT_EQ(m, expected); // every other column null

    const auto conv = row("c1");
    ASSERT_TRUE(conv);
    EXPECT_EQ(conv->lastMessagePreview, "Vous : Bonjour Awa, votre commande est prête.");
    EXPECT_EQ(conv->lastMessageTime, kNow);
    EXPECT_EQ(conv->unreadCount, 0);
    EXPECT_FALSE(conv->hasUnread);
    EXPECT_TRUE(conv->lastFromMe);
    EXPECT_TRUE(conv->localDirty);
    EXPECT_EQ(conv->stage, "Prospect"); // untouched

    const auto queued = queuedFor("c1");
    ASSERT_EQ(queued.size(), 1);
    const OutboxRow &q = queued.first();
    EXPECT_TRUE(isUuid4(q.localId));
    EXPECT_NE(q.localId, m.id);
    EXPECT_EQ(q.kind, "send_text");
    EXPECT_EQ(q.optimisticMessageId, m.id);
    QJsonObject payload;
    payload.insert("text", "Bonjour Awa, votre commande est prête.");
    payload.insert("clientAt", kNow);
    EXPECT_EQ(payloadOf(q), payload);
    EXPECT_EQ(q.createdAt, kNow);
    EXPECT_EQ(q.updatedAt, kNow);
    EXPECT_EQ(q.status, "pending");
    EXPECT_EQ(q.attempts, 0);
    EXPECT_EQ(q.lastError, std::nullopt);
    EXPECT_EQ(q.localMediaPath, std::nullopt);

    EXPECT_EQ(pokes, 1);
    EXPECT_TRUE(remote->calls.isEmpty()); // nothing waits for the server

    await(repo->sendText("c1", "Autre"));
    const auto both = queuedFor("c1");
    ASSERT_EQ(both.size(), 2);
    EXPECT_NE(both[0].optimisticMessageId, both[1].optimisticMessageId);
    EXPECT_EQ(messagesOf("c1").size(), 2);
}

TEST_F(DriftChatRepositoryTest, ReplyKeysAreQueuedOnlyWhenGivenAndFalseIsKept)
{
    struct Case
    {
        const char *name;
        std::optional<QString> wamid;
        std::optional<QString> text;
        std::optional<bool> fromMe;
        QStringList keys;
    };
    const Case cases[] = {
        {"complète", "wamid.1", "Quel prix ?", false,
         {"clientAt", "replyToFromMe", "replyToText", "replyToWamid", "text"}},
        {"identifiant seul", "wamid.2", std::nullopt, std::nullopt, {"clientAt", "replyToWamid", "text"}},
        {"citation vide", std::nullopt, "", true, {"clientAt", "replyToFromMe", "replyToText", "text"}},
        {"sans réponse", std::nullopt, std::nullopt, std::nullopt, {"clientAt", "text"}},
    };
    int n = 0;
    for (const Case &k : cases) {
        const QString id = QStringLiteral("r%1").arg(++n);
        await(repo->sendText(id, "Oui", k.wamid, k.text, k.fromMe));
        const auto queued = queuedFor(id);
        ASSERT_EQ(queued.size(), 1) << k.name;
        const QJsonObject payload = payloadOf(queued.first());
        EXPECT_EQ(payload.keys(), k.keys) << k.name;
        if (k.wamid) {
            EXPECT_EQ(payload.value("replyToWamid").toString(), *k.wamid) << k.name;
        }
        if (k.text) {
            EXPECT_EQ(payload.value("replyToText").toString(), *k.text) << k.name;
        }
        if (k.fromMe) {
            ASSERT_TRUE(payload.value("replyToFromMe").isBool()) << k.name;
            EXPECT_EQ(payload.value("replyToFromMe").toBool(), *k.fromMe) << k.name;
        }
        const auto stored = messagesOf(id);
        ASSERT_EQ(stored.size(), 1) << k.name;
        EXPECT_EQ(stored[0].replyToWamid, k.wamid) << k.name;
        EXPECT_EQ(stored[0].replyToText, k.text) << k.name;
        EXPECT_EQ(stored[0].replyToFromMe, k.fromMe) << k.name;
    }
}

TEST_F(DriftChatRepositoryTest, AgentNameIsTrimmedOrVous)
{
    const QPair<QString, QString> cases[] = {
        {"  Awa Diallo  ", "Awa Diallo"},
        {"   ", "Vous"},
        {"", "Vous"},
    };
    int n = 0;
    for (const auto &[given, shown] : cases) {
        auto other = make(given);
        EXPECT_EQ(other->agentName(), shown);
        const QString id = QStringLiteral("a%1").arg(++n);
        await(other->sendText(id, "Bonjour"));
        const auto stored = messagesOf(id);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].agentName, shown) << given.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Conversation changes

TEST_F(DriftChatRepositoryTest, EachChangeEchoesItsColumnsLocallyAndQueuesItsKindAndPayload)
{
    using Action = std::function<QCoro::Task<void>(DriftChatRepository &, const QString &)>;
    using Edit = std::function<void(ConversationRow &)>;
    auto json = [](const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); };
    const ClientDetails shortNumber = detailsWithWhatsapp("+24 38-12");   // 6 digits
    const ClientDetails sevenDigits = detailsWithWhatsapp("123 45 67");   // 7 digits
    const ClientDetails eightDigits = detailsWithWhatsapp("1234-5678");   // 8 digits
    const ClientDetails longNumber = detailsWithWhatsapp("+243 (81) 234-5678");
    auto voravodaPayload = [](const ClientDetails &d) {
        QJsonObject o;
        o.insert("voravoda", QJsonObject::fromVariantMap(d.toMap()));
        return o;
    };

    struct Case
    {
        const char *name;
        Action action;
        const char *kind;
        QJsonObject payload;
        Edit edit;
    };
    const QList<Case> cases = {
        {"lu", [](auto &r, auto &id) { return r.markRead(id); }, "mark_read", {},
         [](ConversationRow &c) {
             c.unreadCount = 0;
             c.hasUnread = false;
         }},
        {"non lu", [](auto &r, auto &id) { return r.markUnread(id); }, "mark_unread", {},
         [](ConversationRow &c) {
             c.unreadCount = 1;
             c.hasUnread = true;
         }},
        {"renommer", [](auto &r, auto &id) { return r.renameContact(id, "Élodie KABILA "); }, "rename_contact",
         json(R"({"name":"Élodie KABILA "})"),
         [](ConversationRow &c) {
             c.contactName = "Élodie KABILA ";
             c.contactNameLower = "élodie kabila ";
         }},
        {"agence entourée de blancs", [](auto &r, auto &id) { return r.updateCity(id, QString("  Bukavu \t")); },
         "update_city", json(R"({"city":"Bukavu"})"), [](ConversationRow &c) { c.city = "Bukavu"; }},
        {"agence blanche", [](auto &r, auto &id) { return r.updateCity(id, QString("   ")); }, "update_city",
         json(R"({"city":null})"), [](ConversationRow &c) { c.city = std::nullopt; }},
        {"sans agence", [](auto &r, auto &id) { return r.updateCity(id, std::nullopt); }, "update_city",
         json(R"({"city":null})"), [](ConversationRow &c) { c.city = std::nullopt; }},
        {"personnel", [](auto &r, auto &id) { return r.setWorker(id, true); }, "set_worker",
         json(R"({"worker":true})"), [](ConversationRow &c) { c.isWorker = true; }},
        {"bloqué", [](auto &r, auto &id) { return r.setBlocked(id, true); }, "set_blocked",
         json(R"({"blocked":true})"), [](ConversationRow &c) { c.blocked = true; }},
        {"débloqué", [](auto &r, auto &id) { return r.setBlocked(id, false); }, "set_blocked",
         json(R"({"blocked":false})"), [](ConversationRow &) {}},
        {"étape avec motif et note",
         [](auto &r, auto &id) { return r.setStage(id, QString("Perdu"), QString("Prix"), QString("  trop cher ")); },
         "set_stage", json(R"({"stage":"Perdu","lostReason":"Prix","note":"  trop cher "})"),
         [](ConversationRow &c) {
             c.stage = "Perdu";
             c.stageAt = kNow;
             c.lostReason = "Prix";
             c.stageNote = "trop cher";
         }},
        {"étape, motif vide et note blanche",
         [](auto &r, auto &id) { return r.setStage(id, QString("Client"), QString(""), QString("   ")); },
         "set_stage", json(R"({"stage":"Client","lostReason":"","note":"   "})"),
         [](ConversationRow &c) {
             c.stage = "Client";
             c.stageAt = kNow;
             c.lostReason = std::nullopt;
             c.stageNote = std::nullopt;
         }},
        {"étape vide", [](auto &r, auto &id) { return r.setStage(id, QString(""), QString("Prix"), QString("note")); },
         "set_stage", json(R"({"stage":null,"lostReason":"Prix","note":"note"})"),
         [](ConversationRow &c) {
             c.stage = std::nullopt;
             c.stageAt = std::nullopt;
             c.lostReason = std::nullopt;
             c.stageNote = std::nullopt;
         }},
        {"sans étape", [](auto &r, auto &id) { return r.setStage(id, std::nullopt, std::nullopt, std::nullopt); },
         "set_stage", json(R"({"stage":null,"lostReason":null,"note":null})"),
         [](ConversationRow &c) {
             c.stage = std::nullopt;
             c.stageAt = std::nullopt;
             c.lostReason = std::nullopt;
             c.stageNote = std::nullopt;
         }},
        {"fiche, numéro de 6 chiffres", [=](auto &r, auto &id) { return r.updateVoravoda(id, shortNumber); },
         "update_voravoda", voravodaPayload(shortNumber),
         [=](ConversationRow &c) { c.voravodaJson = jsonEncodeSafe(shortNumber.toMap()); }},
        {"fiche, numéro de 7 chiffres", [=](auto &r, auto &id) { return r.updateVoravoda(id, sevenDigits); },
         "update_voravoda", voravodaPayload(sevenDigits),
         [=](ConversationRow &c) { c.voravodaJson = jsonEncodeSafe(sevenDigits.toMap()); }},
        {"fiche, numéro de 8 chiffres", [=](auto &r, auto &id) { return r.updateVoravoda(id, eightDigits); },
         "update_voravoda", voravodaPayload(eightDigits),
         [=](ConversationRow &c) {
             c.voravodaJson = jsonEncodeSafe(eightDigits.toMap());
             c.phone = "12345678";
         }},
        {"fiche, numéro complet", [=](auto &r, auto &id) { return r.updateVoravoda(id, longNumber); },
         "update_voravoda", voravodaPayload(longNumber),
         [=](ConversationRow &c) {
             c.voravodaJson = jsonEncodeSafe(longNumber.toMap());
             c.phone = "243812345678";
         }},
    };

    int n = 0;
    for (const Case &k : cases) {
        const QString id = QStringLiteral("k%1").arg(++n);
        seed({busyConversation(id)});
        const auto before = row(id);
        ASSERT_TRUE(before) << k.name;
        const int pokesBefore = pokes;

        await(k.action(*repo, id));

        ConversationRow expected = *before;
        k.edit(expected);
        expected.localDirty = true;
        EXPECT_EQ(row(id), expected) << k.name;

        const auto queued = queuedFor(id);
        ASSERT_EQ(queued.size(), 1) << k.name;
        const OutboxRow &q = queued.first();
        EXPECT_EQ(q.kind, QString::fromUtf8(k.kind)) << k.name;
        EXPECT_EQ(payloadOf(q), k.payload) << k.name << " " << q.payloadJson.toStdString();
        EXPECT_EQ(q.optimisticMessageId, std::nullopt) << k.name;
        EXPECT_EQ(q.createdAt, kNow) << k.name;
        EXPECT_EQ(q.updatedAt, kNow) << k.name;
        EXPECT_EQ(q.status, "pending") << k.name;
        EXPECT_TRUE(isUuid4(q.localId)) << k.name;
        EXPECT_EQ(pokes, pokesBefore + 1) << k.name;
    }
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM messages"), 0);
    EXPECT_TRUE(remote->calls.isEmpty());
}

TEST_F(DriftChatRepositoryTest, AChangeToAConversationNotStoredHereIsStillQueued)
{
    await(repo->markRead("inconnue"));
    clockMs += 1;
    await(repo->setStage("inconnue", QString("Client"), std::nullopt, std::nullopt));
    EXPECT_FALSE(row("inconnue"));
    const auto queued = queuedFor("inconnue");
    ASSERT_EQ(queued.size(), 2);
    EXPECT_EQ(queued[0].kind, "mark_read");
    EXPECT_EQ(queued[1].kind, "set_stage");
    EXPECT_EQ(pokes, 2);
}

TEST_F(DriftChatRepositoryTest, ALocalFailureReachesTheCallerAndLeavesNothingHalfDone)
{
    seed({busyConversation("c1")});

    // The conversation update is refused: no message is left shown as
    // pending that nothing would send, nothing is queued, the drain sleeps.
    exec("CREATE TRIGGER refus_maj BEFORE UPDATE ON conversations BEGIN SELECT RAISE(ABORT, 'refus'); END");
    EXPECT_THROW(await(repo->sendText("c1", "Bonjour")), DatabaseException);
    EXPECT_TRUE(messagesOf("c1").isEmpty());
    EXPECT_TRUE(queuedFor("c1").isEmpty());
    EXPECT_EQ(pokes, 0);
    exec("DROP TRIGGER refus_maj");

    // The outbox refuses the row: the change is not shown either, since it
    // would never reach the server.
    exec("CREATE TRIGGER refus_file BEFORE INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'plein'); END");
    EXPECT_THROW(await(repo->setBlocked("c1", true)), DatabaseException);
    EXPECT_FALSE(row("c1")->blocked);
    EXPECT_THROW(await(repo->sendText("c1", "Bonjour")), DatabaseException);
    EXPECT_TRUE(messagesOf("c1").isEmpty());
    EXPECT_TRUE(queuedFor("c1").isEmpty());
    EXPECT_EQ(pokes, 0);
}

// ---------------------------------------------------------------------------
// Sending again and deleting

TEST_F(DriftChatRepositoryTest, ResendOfAQueuedTextRearmsItsRowWithoutTouchingTheText)
{
    seed({busyConversation("c1")});
    await(repo->sendText("c1", "Votre facture"));
    const QString localId = queuedFor("c1").first().localId;
    const QString messageId = messagesOf("c1").first().id;
    // What the drain leaves after giving up.
    await(store->outboxDao().recordFailure(kTenant, localId, 5, QString("réseau"), "failed"));
    await(store->messageDao().setLocalStatus(kTenant, "c1", messageId, "failed"));
    const int pokesBefore = pokes;

    Message shown = messageFromRow(messagesOf("c1").first());
    ASSERT_EQ(shown.status, MessageStatus::failed);
    shown.text = QStringLiteral("texte modifié à l'écran");
    await(repo->resendMessage("c1", shown));

    const auto stored = messagesOf("c1");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].status, "pending");
    EXPECT_EQ(stored[0].messageText, "Votre facture");
    const auto queued = queuedFor("c1");
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].localId, localId);
    EXPECT_EQ(queued[0].status, "pending");
    EXPECT_EQ(queued[0].attempts, 0);
    EXPECT_EQ(queued[0].lastError, std::nullopt);
    EXPECT_EQ(pokes, pokesBefore + 1);
    EXPECT_TRUE(remote->calls.isEmpty());
}

TEST_F(DriftChatRepositoryTest, ResendOfAMessageWithoutQueuedRowGoesToTheServer)
{
    seed({busyConversation("c1")});
    auto incoming = message(kTenant, "c1", "m-serveur", 900);
    incoming.status = QStringLiteral("failed");
    await(store->messageDao().upsertBatch({incoming}));
    const Message shown = messageFromRow(messagesOf("c1").first());

    await(repo->resendMessage("c1", shown));
    EXPECT_EQ(remote->calls, (QList<Call>{{"resendMessage", {"c1", "m-serveur"}}}));
    EXPECT_EQ(remote->resent, shown);
    EXPECT_EQ(messagesOf("c1").first().status, "failed"); // left to the server side
    EXPECT_TRUE(queuedFor("c1").isEmpty());
    EXPECT_EQ(pokes, 0);

    remote->failing = QStringLiteral("resendMessage");
    EXPECT_THROW(await(repo->resendMessage("c1", shown)), std::runtime_error);
}

TEST_F(DriftChatRepositoryTest, DeleteRemovesLocalRowsOnlyAfterTheServerDid)
{
    seed({busyConversation("c1"), busyConversation("c2")});
    await(store->messageDao().upsertBatch(
        {message(kTenant, "c1", "m1", 10), message(kTenant, "c1", "m2", 20), message(kTenant, "c2", "m3", 30)}));

    remote->failing = QStringLiteral("deleteConversation");
    EXPECT_THROW(await(repo->deleteConversation("c1")), std::runtime_error);
    EXPECT_TRUE(row("c1"));
    EXPECT_EQ(messagesOf("c1").size(), 2);

    remote->failing.clear();
    await(repo->deleteConversation("c1"));
    EXPECT_FALSE(row("c1"));
    EXPECT_TRUE(messagesOf("c1").isEmpty());
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM conversations_fts WHERE conversation_id = 'c1'"), 0);
    EXPECT_TRUE(row("c2"));
    EXPECT_EQ(messagesOf("c2").size(), 1);
    EXPECT_EQ(remote->calls, (QList<Call>{{"deleteConversation", {"c1"}}, {"deleteConversation", {"c1"}}}));
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM outbox"), 0);
    EXPECT_EQ(pokes, 0);
}

// ---------------------------------------------------------------------------
// Live lists

TEST_F(DriftChatRepositoryTest, WatchConversationsAlwaysListsTheFiftyNewestAndMarksTheFirstList)
{
    BootTrace::instance().reinitialiser();
    QList<ConversationsCompanion> rows;
    for (int i = 1; i <= 60; ++i)
        rows << olderConversation(QStringLiteral("c%1").arg(i), 1000 + i);
    rows << olderConversation("bloquée", 5000, true);
    seed(rows);

    WatchProbe<QList<Conversation>> probe;
    probe.subscription = repo->watchConversations(5, probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    ASSERT_EQ(probe.last().size(), 50);
    EXPECT_EQ(probe.last().first().id, "c60");
    EXPECT_EQ(probe.last().last().id, "c11");
    EXPECT_EQ(BootTrace::instance().details().value(DriftChatRepository::kFirstListMilestone),
              QStringLiteral("50 fiches · base locale"));

    // The local echo of a change reaches the list at once.
    await(repo->markUnread("c60"));
    ASSERT_TRUE(probe.waitFor(2));
    EXPECT_EQ(probe.last().first().unreadCount, 1);
    EXPECT_TRUE(probe.errors.isEmpty());
    BootTrace::instance().reinitialiser();
}

TEST_F(DriftChatRepositoryTest, FilteredListsCountsAndOneConversation)
{
    QList<ConversationsCompanion> rows;
    for (int i = 1; i <= 4; ++i) {
        auto c = olderConversation(QStringLiteral("c%1").arg(i), 100 + i);
        c.stage = QString(i % 2 ? "Prospect" : "Client");
        rows << c;
    }
    seed(rows);

    ConversationFilter prospects;
    prospects.stage = QStringLiteral("Prospect");
    WatchProbe<QList<Conversation>> filtered;
    filtered.subscription = repo->watchFiltered(prospects, 1, filtered.onValue());
    ASSERT_TRUE(filtered.waitFor(1));
    EXPECT_EQ(idsOfConversations(filtered.last()), QStringList{"c3"});
    EXPECT_EQ(filtered.last().first().stage, "Prospect");
    EXPECT_EQ(await(repo->countConversations(prospects)), 2);
    EXPECT_EQ(await(repo->countConversations()), 4);

    WatchProbe<std::optional<Conversation>> one;
    one.subscription = repo->watchConversation("c9", one.onValue());
    ASSERT_TRUE(one.waitFor(1));
    EXPECT_FALSE(one.last());
    seed({olderConversation("c9", 900)});
    ASSERT_TRUE(one.waitFor(2));
    ASSERT_TRUE(one.last());
    EXPECT_EQ(one.last()->id, "c9");
}

TEST_F(DriftChatRepositoryTest, WatchMessagesOpensTheConversationAndListsOldestFirst)
{
    await(store->messageDao().upsertBatch({message(kTenant, "c1", "m30", 30), message(kTenant, "c1", "m10", 10),
                                           message(kTenant, "c1", "m50", 50), message(kTenant, "c1", "m20", 20),
                                           message(kTenant, "c1", "m40", 40), message(kTenant, "c2", "x", 60)}));
    auto idsOf = [](const QList<Message> &list) {
        QStringList out;
        for (const Message &m : list)
            out << m.id;
        return out;
    };

    WatchProbe<QList<Message>> narrow;
    narrow.subscription = repo->watchMessages("c1", 3, narrow.onValue());
    EXPECT_EQ(opened, (QList<QPair<QString, int>>{{"c1", 3}}));
    ASSERT_TRUE(narrow.waitFor(1));
    EXPECT_EQ(idsOf(narrow.last()), (QStringList{"m30", "m40", "m50"}));

    // Opened again with a larger window: the synchronisation is widened.
    WatchProbe<QList<Message>> wide;
    wide.subscription = repo->watchMessages("c1", 10, wide.onValue());
    EXPECT_EQ(opened, (QList<QPair<QString, int>>{{"c1", 3}, {"c1", 10}}));
    ASSERT_TRUE(wide.waitFor(1));
    EXPECT_EQ(idsOf(wide.last()), (QStringList{"m10", "m20", "m30", "m40", "m50"}));

    // A text sent now comes last.
    await(repo->sendText("c1", "Merci"));
    ASSERT_TRUE(wide.waitFor(2));
    ASSERT_EQ(wide.last().size(), 6);
    EXPECT_EQ(wide.last().last().text, "Merci");
    EXPECT_EQ(wide.last().last().status, MessageStatus::pending);
}

TEST_F(DriftChatRepositoryTest, WatchBlockedListsTheTwoHundredNewestBlocked)
{
    QList<ConversationsCompanion> rows;
    for (int i = 1; i <= 250; ++i)
        rows << olderConversation(QStringLiteral("b%1").arg(i), 10'000 + i, true);
    rows << olderConversation("ouverte", 99'999);
    seed(rows);

    WatchProbe<QList<Conversation>> probe;
    probe.subscription = repo->watchBlocked(probe.onValue());
    ASSERT_TRUE(probe.waitFor(1));
    const auto &list = probe.last();
    ASSERT_EQ(list.size(), 200);
    EXPECT_EQ(list.first().id, "b250");
    EXPECT_EQ(list.last().id, "b51");
    for (int i = 1; i < list.size(); ++i)
        ASSERT_GT(list[i - 1].lastMessageTime, list[i].lastMessageTime);
    EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](const Conversation &c) { return c.blocked; }));

    // Unblocking through the repository takes the contact off the list.
    await(repo->setBlocked("b250", false));
    ASSERT_TRUE(probe.waitFor(2));
    EXPECT_EQ(probe.last().first().id, "b249");
    EXPECT_EQ(probe.last().last().id, "b50");
}

TEST_F(DriftChatRepositoryTest, FollowUpsDueNeverListAnEmptyDueTimeAndDropStoppedOnes)
{
    auto plan = [](const QString &id, std::optional<qint64> due, bool active) {
        auto c = olderConversation(id, 100);
        c.followUpActive = active;
        c.followUpDueAt = due;
        return c;
    };
    seed({plan("sans-date", std::nullopt, true), plan("en-retard", 10, true), plan("a-l-heure", 500, true),
          plan("plus-tard", 501, true), plan("arretee", 5, false)});

    WatchProbe<QList<ConversationRow>> due;
    due.subscription = conversations().watchFollowUpsDue(kTenant, 500, due.onValue());
    ASSERT_TRUE(due.waitFor(1));
    EXPECT_EQ(idsOf(due.last()), (QStringList{"en-retard", "a-l-heure"}));

    ConversationsCompanion stop;
    stop.followUpActive = false;
    await(conversations().applyLocal(kTenant, "en-retard", stop));
    ASSERT_TRUE(due.waitFor(2));
    EXPECT_EQ(idsOf(due.last()), QStringList{"a-l-heure"});
}

// ---------------------------------------------------------------------------
// Older conversations

TEST_F(DriftChatRepositoryTest, FetchOlderAsksTheServerOnlyWhenFewerThanFiftyAreStored)
{
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(10'000);
    QList<ConversationsCompanion> rows;
    for (int i = 1; i <= 55; ++i)
        rows << olderConversation(QStringLiteral("c%1").arg(i), 1000 + i);
    seed(rows);

    const auto full = await(repo->fetchOlder(before, 10, QStringList{"u1"}));
    EXPECT_EQ(full.size(), 50);
    EXPECT_EQ(full.first().id, "c55");
    EXPECT_TRUE(fetches.isEmpty());
}

TEST_F(DriftChatRepositoryTest, FetchOlderReadsAgainAfterTheServerPageAndKeepsTheFirstAnswerOnFailure)
{
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(10'000);
    seed({olderConversation("c1", 900), olderConversation("c2", 800), olderConversation("récente", 20'000)});

    QList<ConversationsCompanion> page = {olderConversation("s1", 700), olderConversation("s2", 600)};
    fetcher = [this, page] { return storeOlderPage(&conversations(), page); };
    const auto widened = await(repo->fetchOlder(before, 10, QStringList{"u1"}));
    EXPECT_EQ(idsOfConversations(widened), (QStringList{"c1", "c2", "s1", "s2"}));
    ASSERT_EQ(fetches.size(), 1);
    EXPECT_EQ(fetches[0].before, before);
    EXPECT_EQ(fetches[0].limit, 50);
    EXPECT_EQ(fetches[0].visibleTo, std::nullopt);

    const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(850);
    fetcher = [] { return refusedWith<int>("hors ligne"); };
    const auto kept = await(repo->fetchOlder(earlier));
    EXPECT_EQ(idsOfConversations(kept), (QStringList{"c2", "s1", "s2"}));
    EXPECT_EQ(fetches.size(), 2);
}

// ---------------------------------------------------------------------------
// Contacts and search

TEST_F(DriftChatRepositoryTest, ContactPagesAskTheServerOnlyForAnEmptyFirstPage)
{
    Conversation fromServer;
    fromServer.id = QStringLiteral("serveur");
    remote->answerList = {fromServer};

    struct Case
    {
        const char *name;
        std::optional<QString> cursor;
        QStringList ids;
        QList<Call> calls;
    };
    const Case cases[] = {
        {"premier", std::nullopt, {"serveur"}, {{"listContactsPage", {QVariant(), 50}}}},
        {"curseur vide", QString(""), {"serveur"}, {{"listContactsPage", {QString(""), 50}}}},
        {"curseur", QString("m"), {}, {}},
    };
    for (const Case &k : cases) {
        remote->calls.clear();
        EXPECT_EQ(idsOfConversations(await(repo->listContactsPage(k.cursor, 5))), k.ids) << k.name;
        EXPECT_EQ(remote->calls, k.calls) << k.name;
    }

    QList<ConversationsCompanion> rows;
    for (int i = 1; i <= 60; ++i)
        rows << olderConversation(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), i, i == 7);
    seed(rows);
    remote->calls.clear();
    const auto first = await(repo->listContactsPage(std::nullopt, 5));
    ASSERT_EQ(first.size(), 50);
    EXPECT_EQ(first.first().id, "n01");
    const auto second = await(repo->listContactsPage(first.last().contactName.toLower(), 5));
    EXPECT_EQ(second.size(), 10);
    EXPECT_EQ(second.last().id, "n60");
    const auto after = await(repo->listContactsPage(QString("zz"), 5));
    EXPECT_TRUE(after.isEmpty());
    EXPECT_TRUE(remote->calls.isEmpty());
}

TEST_F(DriftChatRepositoryTest, ListContactsSearchesPagesLocallyOrAsksTheServer)
{
    Conversation fromServer;
    fromServer.id = QStringLiteral("serveur");
    remote->answerList = {fromServer};

    // Nothing stored: the server's list, with the query as given.
    EXPECT_EQ(idsOfConversations(await(repo->listContacts("  ", 20))), QStringList{"serveur"});
    EXPECT_EQ(remote->calls, (QList<Call>{{"listContacts", {"  ", 20}}}));

    seed({olderConversation("zoe", 1, false), olderConversation("awa", 2, false), olderConversation("bea", 3, true)});
    remote->calls.clear();
    EXPECT_EQ(idsOfConversations(await(repo->listContacts("", 2))), (QStringList{"awa", "bea"}));
    EXPECT_TRUE(remote->calls.isEmpty());

    // A query searches, trimmed.
    EXPECT_EQ(idsOfConversations(await(repo->listContacts("  zo ", 20))), QStringList{"zoe"});
    EXPECT_TRUE(remote->calls.isEmpty());
    await(repo->listContacts("  inconnu ", 20));
    EXPECT_EQ(remote->calls, (QList<Call>{{"searchConversations", {"inconnu", 20}}}));
}

TEST_F(DriftChatRepositoryTest, SearchReadsTheLocalIndexAndFallsBackToTheServer)
{
    auto c = olderConversation("c1", 10);
    c.contactName = QStringLiteral("Élodie Kabila");
    c.contactNameLower = QStringLiteral("élodie kabila");
    seed({c});
    Conversation fromServer;
    fromServer.id = QStringLiteral("serveur");
    remote->answerList = {fromServer};

    EXPECT_EQ(idsOfConversations(await(repo->searchConversations("  elodie "))), QStringList{"c1"});
    EXPECT_TRUE(remote->calls.isEmpty());

    EXPECT_EQ(idsOfConversations(await(repo->searchConversations(" mbuyi ", 12))), QStringList{"serveur"});
    EXPECT_EQ(remote->calls, (QList<Call>{{"searchConversations", {" mbuyi ", 12}}}));

    // Without its index the store fails: logged, and the server answers.
    exec("DROP TABLE conversations_fts");
    kovra::test::LogRecorder logs;
    remote->calls.clear();
    EXPECT_EQ(idsOfConversations(await(repo->searchConversations("elodie"))), QStringList{"serveur"});
    EXPECT_EQ(remote->calls, (QList<Call>{{"searchConversations", {"elodie", 30}}}));
    const QStringList failures = logs.withPrefix(QStringLiteral("[FTS] recherche locale en échec : "));
    ASSERT_EQ(failures.size(), 1) << logs.lines().join('\n').toStdString();
    EXPECT_GT(failures.first().size(), QStringLiteral("[FTS] recherche locale en échec : ").size());

    // A blank query touches neither the store nor the server.
    remote->calls.clear();
    EXPECT_TRUE(await(repo->searchConversations(" \t ")).isEmpty());
    EXPECT_TRUE(remote->calls.isEmpty());
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[FTS]")).size(), 1);
}

// ---------------------------------------------------------------------------
// Handed to the remote repository

TEST_F(DriftChatRepositoryTest, DelegatedOperationsPassTheirArgumentsUnchangedAndWriteNothingHere)
{
    seed({busyConversation("c1")});
    QVariantMap option;
    option.insert("id", "o1");
    option.insert("title", "Livraison");
    QVariantMap card;
    card.insert("nom", "Awa");
    QVariantMap content;
    content.insert("type", "texte");

    await(repo->sendMediaUrl("c1", "image", "https://x/photo.jpg", QString("image/jpeg"), std::nullopt,
                             QString("photo.jpg")));
    await(repo->sendMediaFile("c1", 4200, std::nullopt, "/tmp/note.m4a", "audio/mp4", MessageType::audio));
    await(repo->sendTemplate("c1", {"Oui", "Non"}, "Pied", "Tête", {"Awa", "12"}, "Bonjour Awa", "fr", "rappel"));
    await(repo->sendInteractive("c1", "Choisissez", "list", "Options", {option}));
    await(repo->sendContacts("c1", {card}));
    await(repo->sendLocation("c1", "Avenue du Lac 4", "Agence Goma", -1.6792, 29.2228));
    await(repo->sendAutoContent("c1", content));
    await(repo->annulerEnvoi("c1", "m7"));

    const QList<Call> expected = {
        {"sendMediaUrl", {"c1", "image", "https://x/photo.jpg", "image/jpeg", QVariant(), "photo.jpg"}},
        {"sendMediaFile", {"c1", qint64(4200), QVariant(), "/tmp/note.m4a", "audio/mp4", int(MessageType::audio)}},
        {"sendTemplate", {"c1", QStringList{"Oui", "Non"}, "Pied", "Tête", QStringList{"Awa", "12"}, "Bonjour Awa",
                          "fr", "rappel"}},
        {"sendInteractive", {"c1", "Choisissez", "list", "Options", QVariantList{option}, QVariant()}},
        {"sendContacts", {"c1", QVariantList{card}}},
        {"sendLocation", {"c1", "Avenue du Lac 4", "Agence Goma", -1.6792, 29.2228}},
        {"sendAutoContent", {"c1", content}},
        {"annulerEnvoi", {"c1", "m7"}},
    };
    EXPECT_EQ(remote->calls, expected);

    remote->migratedTo = QStringLiteral("243812345678");
    const ClientDetails details = detailsWithWhatsapp("+243 812 345 678");
    EXPECT_EQ(await(repo->migratePhone("c1", details, QString("Awa"))), "243812345678");
    EXPECT_EQ(remote->calls.last(), (Call{"migratePhone", {"c1", "Awa"}}));
    EXPECT_EQ(remote->migratedDetails, details);

    remote->resumed = 3;
    EXPECT_EQ(await(repo->reprendreMediasEnAttente()), 3);
    EXPECT_EQ(remote->calls.last(), (Call{"reprendreMediasEnAttente", {20}}));

    EXPECT_EQ(countOf("SELECT COUNT(*) FROM messages"), 0);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM outbox"), 0);
    EXPECT_FALSE(row("c1")->localDirty);
    EXPECT_EQ(pokes, 0);

    // Their failures come back as they are.
    remote->failing = QStringLiteral("sendTemplate");
    try {
        await(repo->sendTemplate("c1", {}, {}, {}, {}, "x", "fr", "rappel"));
        ADD_FAILURE() << "le refus n'est pas remonté";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "sendTemplate refusé");
    }
}

TEST_F(DriftChatRepositoryTest, CountersComeFromTheRemoteRepository)
{
    QList<ChipCounts> received;
    Subscription s = repo->watchCounters("u1", [&](ChipCounts c) { received.append(c); });
    EXPECT_EQ(remote->calls, (QList<Call>{{"watchCounters", {"u1", false}}}));
    ASSERT_TRUE(remote->countsListener);
    ChipCounts::Counters all;
    all.insert("total", 12);
    remote->countsListener(ChipCounts(all, std::nullopt));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].total(), 12);
    s.cancel();
    EXPECT_TRUE(remote->countsCancelled);
}

} // namespace
