#pragma once
// What the inbox and conversation controller asks of the chat data layer:
// live lists read from the device, conversation changes, searches and pages
// of contacts, and the sends that need the server at once.
//
// Streams follow the local store's form: the caller keeps the Subscription
// and gets every new value (and the store's errors) on its own thread.
// Asynchronous operations are tasks whose failures reach the caller.
#include "db/chip_counts.h"
#include "db/conversation_dao.h"
#include "db/database.h"
#include "models/client_details.h"
#include "models/conversation.h"
#include "models/message.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

using ConversationsHandler = std::function<void(QList<Conversation>)>;
using ConversationHandler = std::function<void(std::optional<Conversation>)>;
using MessagesHandler = std::function<void(QList<Message>)>;
using CountsHandler = std::function<void(db::ChipCounts)>;

class ChatRepository
{
public:
    ChatRepository() = default;
    virtual ~ChatRepository() = default;
    ChatRepository(const ChatRepository &) = delete;
    ChatRepository &operator=(const ChatRepository &) = delete;

    // --- Conversation changes.

    virtual QCoro::Task<void> sendText(QString conversationId, QString text,
                                       std::optional<QString> replyToWamid = std::nullopt,
                                       std::optional<QString> replyToText = std::nullopt,
                                       std::optional<bool> replyToFromMe = std::nullopt) = 0;
    virtual QCoro::Task<void> markRead(QString conversationId) = 0;
    virtual QCoro::Task<void> markUnread(QString conversationId) = 0;
    virtual QCoro::Task<void> renameContact(QString conversationId, QString name) = 0;
    virtual QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city) = 0;
    virtual QCoro::Task<void> setWorker(QString conversationId, bool worker) = 0;
    virtual QCoro::Task<void> setBlocked(QString conversationId, bool blocked) = 0;
    virtual QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage,
                                       std::optional<QString> lostReason, std::optional<QString> note) = 0;
    virtual QCoro::Task<void> updateVoravoda(QString conversationId, ClientDetails details) = 0;
    // Sends a message that did not leave again.
    virtual QCoro::Task<void> resendMessage(QString conversationId, Message message) = 0;
    virtual QCoro::Task<void> deleteConversation(QString conversationId) = 0;

    // --- Lists and counts.

    // The newest conversations that are not blocked.
    virtual Subscription watchConversations(int limit, ConversationsHandler onValue,
                                            db::ErrorHandler onError = {}) = 0;
    virtual Subscription watchFiltered(db::ConversationFilter filter, int limit, ConversationsHandler onValue,
                                       db::ErrorHandler onError = {}) = 0;
    // None while the conversation is not known.
    virtual Subscription watchConversation(QString conversationId, ConversationHandler onValue,
                                           db::ErrorHandler onError = {}) = 0;
    // The newest `limit` messages, oldest first.
    virtual Subscription watchMessages(QString conversationId, int limit, MessagesHandler onValue,
                                       db::ErrorHandler onError = {}) = 0;
    // The blocked contacts, most recent last message first.
    virtual Subscription watchBlocked(ConversationsHandler onValue, db::ErrorHandler onError = {}) = 0;
    // The inbox chips of the workspace and of the user `uid`.
    virtual Subscription watchCounters(QString uid, CountsHandler onCounts) = 0;

    // Conversations whose last message is older than `before`.
    virtual QCoro::Task<QList<Conversation>> fetchOlder(QDateTime before, int limit = 50,
                                                        std::optional<QStringList> visibleTo = std::nullopt) = 0;
    virtual QCoro::Task<int> countConversations(db::ConversationFilter filter = {}) = 0;

    // --- Contacts and search.

    virtual QCoro::Task<QList<Conversation>> listContacts(QString query, int limit = 50) = 0;
    // One page by name, after `afterNameLower` when given.
    virtual QCoro::Task<QList<Conversation>> listContactsPage(std::optional<QString> afterNameLower,
                                                              int pageSize = 50) = 0;
    virtual QCoro::Task<QList<Conversation>> searchConversations(QString query, int limit = 30) = 0;

    // --- Sends and changes that need the server at once.

    // `text` is the message's own text (a document's file name, the words
    // of a quick reply), apart from the caption.
    virtual QCoro::Task<void> sendMediaUrl(QString conversationId, QString type, QString mediaUrl,
                                           std::optional<QString> mimeType = std::nullopt,
                                           std::optional<QString> caption = std::nullopt,
                                           std::optional<QString> text = std::nullopt) = 0;
    virtual QCoro::Task<void> sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                            std::optional<QString> fileName, QString localPath, QString mimeType,
                                            MessageType type) = 0;
    virtual QCoro::Task<void> sendTemplate(QString conversationId, QStringList buttonLabels, QString footer,
                                           QString header, QStringList parameters, QString renderedBody,
                                           QString language, QString templateName) = 0;
    // `kind` "list" shows a list of options, anything else reply buttons.
    virtual QCoro::Task<void> sendInteractive(QString conversationId, QString body, QString kind,
                                              QString listButtonLabel, QVariantList options) = 0;
    virtual QCoro::Task<void> sendContacts(QString conversationId, QVariantList contacts) = 0;
    virtual QCoro::Task<void> sendLocation(QString conversationId, QString address, QString name, double latitude,
                                           double longitude) = 0;
    virtual QCoro::Task<void> sendAutoContent(QString conversationId, QVariantMap content) = 0;
    // Stops a media send that is still uploading and removes its message.
    virtual QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId) = 0;
    // Moves the contact to the conversation of its new WhatsApp number;
    // answers that conversation's identifier, none when nothing moved.
    virtual QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, ClientDetails details,
                                                             std::optional<QString> name = std::nullopt) = 0;
    // Restarts the media uploads interrupted earlier; answers how many.
    virtual QCoro::Task<int> reprendreMediasEnAttente() = 0;
};

} // namespace kovra
