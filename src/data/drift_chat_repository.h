#pragma once
// The chat repository of one signed-in workspace that keeps the inbox usable
// without a network.
//
// - Every list, count and search is read from the local store.
// - Every conversation change is written into the local rows first (the
//   screens watching them update at once), then queued as one outbox row,
//   then the outbox drain is woken. These changes never wait for the
//   server; the synchronisation later replaces the rows written here by
//   the server's.
// - What the device does not keep (media, templates, rich sends, deletion,
//   change of number, counters) goes to the remote repository unchanged.
//
// The repository keeps no state of its own besides what it is given: no
// cache, no timer, no listener. Its tasks must end before it is destroyed;
// the streams it returns do not refer to it.
#include "data/chat_repository.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"

#include <QJsonObject>
#include <memory>

namespace kovra {

class DriftChatRepository : public ChatRepository
{
public:
    // Starts or widens the live synchronisation of one conversation's newest
    // `limit` messages.
    using ConversationOpener = std::function<void(QString conversationId, int limit)>;
    // Fetches up to `limit` conversations older than `before` from the
    // server into the local store; answers how many documents came.
    using OlderFetcher =
        std::function<QCoro::Task<int>(QDateTime before, int limit, std::optional<QStringList> visibleTo)>;

    // Lists read at most this many conversations.
    static constexpr int kPage = 50;
    static constexpr int kSearchLimit = 30;
    static constexpr int kResumedMediaLimit = 20;

    // Shown as the author of the messages sent from this device when the
    // user has no display name.
    static inline const QString kDefaultAgentName = QStringLiteral("Vous");
    static inline const QString kFirstListMilestone = QStringLiteral("Première liste de discussions");

    // `remote` must not be null. `nowMs` gives the clock in milliseconds
    // since 1970 (the system clock when empty).
    DriftChatRepository(QString tenantId, QString agentName, db::AppDatabase &db, ConversationOpener opener,
                        std::function<void()> pokeOutbox, OlderFetcher fetchOlder,
                        std::shared_ptr<FirestoreChatRepository> remote, std::function<qint64()> nowMs = {});
    ~DriftChatRepository() override;

    const QString &tenantId() const { return tenantId_; }
    // The display name trimmed, or "Vous" when that leaves nothing.
    const QString &agentName() const { return agentName_; }

    // A new pending message row, the conversation's preview "Vous : <text>"
    // with nothing unread, then a "send_text" row carrying the message id;
    // the reply fields are sent only when given.
    QCoro::Task<void> sendText(QString conversationId, QString text,
                               std::optional<QString> replyToWamid = std::nullopt,
                               std::optional<QString> replyToText = std::nullopt,
                               std::optional<bool> replyToFromMe = std::nullopt) override;
    QCoro::Task<void> markRead(QString conversationId) override;
    QCoro::Task<void> markUnread(QString conversationId) override;
    QCoro::Task<void> renameContact(QString conversationId, QString name) override;
    // The city trimmed, none when blank.
    QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city) override;
    QCoro::Task<void> setWorker(QString conversationId, bool worker) override;
    QCoro::Task<void> setBlocked(QString conversationId, bool blocked) override;
    // A null or empty stage clears the stage, its time, the lost reason and
    // the note locally; the queued change carries the reason and the note
    // as given.
    QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage,
                               std::optional<QString> lostReason, std::optional<QString> note) override;
    // The details' map locally and queued; the phone becomes the digits of
    // the WhatsApp number when there are at least 8 of them.
    QCoro::Task<void> updateVoravoda(QString conversationId, ClientDetails details) override;
    // A text still queued on this device is put back in the queue; any
    // other message is sent again by the remote repository.
    QCoro::Task<void> resendMessage(QString conversationId, Message message) override;
    // The server first; the local rows go only once it has succeeded.
    QCoro::Task<void> deleteConversation(QString conversationId) override;

    // Always the 50 newest: `limit` is not used.
    Subscription watchConversations(int limit, ConversationsHandler onValue, db::ErrorHandler onError = {}) override;
    Subscription watchFiltered(db::ConversationFilter filter, int limit, ConversationsHandler onValue,
                               db::ErrorHandler onError = {}) override;
    Subscription watchConversation(QString conversationId, ConversationHandler onValue,
                                   db::ErrorHandler onError = {}) override;
    // A page of the conversation's stored history: at most `limit` messages
    // stamped at or before `jusquA`, oldest first.
    QCoro::Task<QList<Message>> messagesJusquA(QString conversationId, QDateTime jusquA, int limit);
    // Also asks the synchronisation to follow that many messages.
    Subscription watchMessages(QString conversationId, int limit, MessagesHandler onValue,
                               db::ErrorHandler onError = {}) override;
    Subscription watchBlocked(ConversationsHandler onValue, db::ErrorHandler onError = {}) override;
    Subscription watchCounters(QString uid, CountsHandler onCounts) override;

    // At most 50 local conversations; when fewer are stored, one page is
    // fetched from the server and the store read again (a failure there
    // keeps the first answer). `limit` and `visibleTo` are not used.
    QCoro::Task<QList<Conversation>> fetchOlder(QDateTime before, int limit = kPage,
                                                std::optional<QStringList> visibleTo = std::nullopt) override;
    QCoro::Task<int> countConversations(db::ConversationFilter filter = {}) override;

    // A query that is not blank searches; otherwise the first local page by
    // name, or the server's when the device has none.
    QCoro::Task<QList<Conversation>> listContacts(QString query, int limit = kPage) override;
    // Pages of 50 (`pageSize` is not used); only an empty first page is
    // asked of the server.
    QCoro::Task<QList<Conversation>> listContactsPage(std::optional<QString> afterNameLower,
                                                      int pageSize = kPage) override;
    // The local full-text index; the server's search when it finds nothing
    // or fails.
    QCoro::Task<QList<Conversation>> searchConversations(QString query, int limit = kSearchLimit) override;

    QCoro::Task<void> sendMediaUrl(QString conversationId, QString type, QString mediaUrl,
                                   std::optional<QString> mimeType = std::nullopt,
                                   std::optional<QString> caption = std::nullopt,
                                   std::optional<QString> text = std::nullopt) override;
    QCoro::Task<void> sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                    std::optional<QString> fileName, QString localPath, QString mimeType,
                                    MessageType type) override;
    QCoro::Task<void> sendTemplate(QString conversationId, QStringList buttonLabels, QString footer, QString header,
                                   QStringList parameters, QString renderedBody, QString language,
                                   QString templateName) override;
    QCoro::Task<void> sendInteractive(QString conversationId, QString body, QString kind, QString listButtonLabel,
                                      QVariantList options) override;
    QCoro::Task<void> sendContacts(QString conversationId, QVariantList contacts) override;
    QCoro::Task<void> sendLocation(QString conversationId, QString address, QString name, double latitude,
                                   double longitude) override;
    QCoro::Task<void> sendAutoContent(QString conversationId, QVariantMap content) override;
    QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId) override;
    QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, ClientDetails details,
                                                     std::optional<QString> name = std::nullopt) override;
    QCoro::Task<int> reprendreMediasEnAttente() override;

private:
    qint64 now() const;
    void poke() const;
    // Local update, then the queued change.
    QCoro::Task<void> applyAndEnqueue(QString conversationId, db::ConversationsCompanion changes, QString kind,
                                      QJsonObject payload);
    // The new message rows and the conversation's local update (marked as
    // changed on this device), with one outbox row, in one transaction; then
    // the drain is woken.
    QCoro::Task<void> echoAndEnqueue(QList<db::MessagesCompanion> messages, QString conversationId,
                                     db::ConversationsCompanion changes, QString kind, QJsonObject payload,
                                     std::optional<QString> optimisticMessageId = std::nullopt);
    QString tenantId_;
    QString agentName_;
    db::AppDatabase &db_;
    ConversationOpener opener_;
    std::function<void()> pokeOutbox_;
    OlderFetcher fetchOlder_;
    std::shared_ptr<FirestoreChatRepository> remote_;
    std::function<qint64()> nowMs_;
};

} // namespace kovra
