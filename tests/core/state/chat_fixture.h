#pragma once
// What the chat controller tests stand on: a real local store given to the
// synchronisation coordinator, the workspace's local-first repository over
// it, a real embedded backend (counters, branches, server functions), and a
// remote repository that records the sends needing the server at once and
// answers server searches as the test sets.
#include "core/data/data_fixture.h"
#include "core/data/recording_chat_remote.h"
#include "data/drift_chat_repository.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "support/notifications_factices.h"
#include "services/notification_service.h"
#include "state/chat_controller.h"
#include "sync/sync_coordinator.h"
#include "utils/async.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <ostream>

namespace kovra::test {

inline const QString kT1 = QStringLiteral("t1");


// Records the rich sends and the server searches; everything else is the
// real remote repository over the embedded backend.
class RecordingChatRemote : public RecordingChatRemoteBase
{
public:
    RecordingChatRemote() : RecordingChatRemoteBase(kT1, QStringLiteral("Agent Awa")) {}

    struct SearchAnswer
    {
        QList<Conversation> rows;
        int delayMs = 0;
    };

    QHash<QString, SearchAnswer> searchAnswers; // by query
    QStringList searches;
    int resumed = 0;

    static QCoro::Task<QList<Conversation>> later(QList<Conversation> rows, int delayMs)
    {
        if (delayMs > 0)
            co_await async::sleep(delayMs);
        co_return rows;
    }

    QCoro::Task<QList<Conversation>> searchConversations(QString query, int limit) override
    {
        searches.append(query);
        calls.append({QStringLiteral("searchConversations"), {query, limit}});
        const SearchAnswer a = searchAnswers.value(query);
        return later(a.rows, a.delayMs);
    }
    QCoro::Task<int> reprendreMediasEnAttente(int) override
    {
        ++resumed;
        co_return 0;
    }
    QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, ClientDetails details,
                                                     std::optional<QString> name) override
    {
        calls.append({QStringLiteral("migratePhone"), {conversationId, details.telWhatsapp, optValue(name)}});
        co_return std::optional<QString>(QStringLiteral("243899999999"));
    }
};

// One local conversation of workspace t1: the phone is the id, last message
// at `lastMs`, nothing unread, status open.
inline db::ConversationsCompanion fiche(const QString &id, const QString &name, qint64 lastMs)
{
    auto c = db::ConversationsCompanion::insert(id, kT1, lastMs);
    c.contactName = name;
    c.contactNameLower = name.toLower();
    c.phone = id;
    c.lastMessagePreview = QStringLiteral("Bonjour");
    return c;
}

inline db::MessagesCompanion messageRow(const QString &conversationId, const QString &id, qint64 atMs,
                                        const QString &text, const QString &direction = QStringLiteral("incoming"),
                                        const QString &type = QStringLiteral("text"))
{
    auto m = db::MessagesCompanion::insert(id, kT1, conversationId, direction, type, atMs);
    m.messageText = text;
    m.wamid = std::optional<QString>(QStringLiteral("wamid.") + id);
    return m;
}

class ChatFixture : public EmbeddedDataTest
{
protected:
    static constexpr qint64 kBase = 1'750'000'000'000;

    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        SyncCoordinator::instance().reinitialiser();
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        SyncCoordinator::instance().useDatabase(store_.get());
        NotificationService &alerts = NotificationService::instance();
        alerts.reinitialiser();
        alerts.setSystemeInitialise(true);
        alerts.setSonsActives(true);
        installerNotificationsFactices();
        alerts.setHorloge([this] { return clock; });
        QObject::connect(&alerts, &NotificationService::notificationDemandee, &receiver_,
                         [this](const DesktopNotification &n) { notifications.append(n); });
        QObject::connect(&alerts, &NotificationService::sonEntrantDemande, &receiver_, [this] { ++sounds; });
        remote_ = std::make_shared<RecordingChatRemote>();
        repository_ = std::make_shared<DriftChatRepository>(
            kT1, QStringLiteral("Agent Awa"), SyncCoordinator::instance().db(),
            [](QString id, int limit) { SyncCoordinator::instance().watchConversationMessages(id, limit); },
            [] { SyncCoordinator::instance().pokeOutbox(); },
            [this](QDateTime, int, std::optional<QStringList>) -> QCoro::Task<int> { return olderFetched(); },
            remote_);
    }

    void TearDown() override
    {
        controller_.reset();
        pumpEvents(20);
        repository_.reset();
        remote_.reset();
        SyncCoordinator::instance().reinitialiser();
        SyncCoordinator::instance().useDatabase(nullptr);
        if (store_)
            await(store_->close());
        store_.reset();
        NotificationService::instance().reinitialiser();
        EmbeddedDataTest::TearDown();
    }

    QCoro::Task<int> olderFetched()
    {
        ++olderFetches;
        co_return 0;
    }

    ChatTimings shortTimings()
    {
        ChatTimings t;
        t.rechercheMs = 40;
        t.recompteMs = 30;
        t.intervalleRecompteMs = 400;
        t.attenteMessagesMs = 60;
        t.horsLigneMs = 80;
        t.nowMs = [this] { return clock; };
        return t;
    }

    ChatController &start(bool onlyMine = false, std::shared_ptr<CrmStageRepository> crm = {})
    {
        controller_ = std::make_unique<ChatController>(repository_, std::move(crm), onlyMine, uid_, shortTimings());
        QObject::connect(controller_.get(), &ChatController::changed, &receiver_, [this] { ++changes; });
        return *controller_;
    }
    ChatController &ctl() { return *controller_; }

    void store(QList<db::ConversationsCompanion> rows)
    {
        await(SyncCoordinator::instance().db().conversationDao().upsertBatch(kT1, std::move(rows)));
    }
    void storeMessages(QList<db::MessagesCompanion> rows)
    {
        await(SyncCoordinator::instance().db().messageDao().upsertBatch(std::move(rows)));
    }
    void applyLocal(const QString &id, db::ConversationsCompanion changes)
    {
        await(SyncCoordinator::instance().db().conversationDao().updateOne(kT1, id, std::move(changes)));
    }
    QList<QVariantMap> select(const QString &sql, const QVariantList &args = {})
    {
        return await(store_->db().customSelect(sql, args));
    }
    QVariantMap localConversation(const QString &id)
    {
        const auto rows = select(QStringLiteral("SELECT * FROM conversations WHERE tenant_id = 't1' AND id = ?"), {id});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }
    QStringList outboxKinds()
    {
        QStringList out;
        for (const QVariantMap &r : select(QStringLiteral("SELECT kind FROM outbox ORDER BY created_at, rowid")))
            out.append(r.value(QStringLiteral("kind")).toString());
        return out;
    }

    static QStringList idsOf(const QList<Conversation> &list)
    {
        QStringList out;
        for (const Conversation &c : list)
            out.append(c.id);
        return out;
    }
    QStringList shown() { return idsOf(ctl().conversations()); }

    // Records every call of a server function (its data) and answers `answer`.
    void serve(const QString &name, QList<QJsonObject> *received, QJsonObject answer = {})
    {
        backend_->functions().registerFunction(
            name, [received, answer](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                if (received)
                    received->append(data.toObject());
                co_return QJsonValue(answer);
            });
    }

    std::unique_ptr<db::AppDatabase> store_;
    std::shared_ptr<RecordingChatRemote> remote_;
    std::shared_ptr<DriftChatRepository> repository_;
    std::unique_ptr<ChatController> controller_;
    QObject receiver_;
    QList<DesktopNotification> notifications;
    int sounds = 0;
    int changes = 0;
    int olderFetches = 0;
    qint64 clock = kBase + 3'600'000;
    LogRecorder journal;
};

} // namespace kovra::test
