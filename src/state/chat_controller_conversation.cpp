// The open-conversation half of the chat controller: opening and closing,
// the message window and its cache, the reply target, the typing signal and
// the read notice, the desktop alerts, and every send and change handed to
// the local chat repository.
#include "state/chat_controller.h"

#include "data/callable_client.h"
#include "data/drift_chat_repository.h"
#include "models/map_fields.h"
#include "services/notification_service.h"
#include "state/chat_controller_support.h"
#include "sync/sync_coordinator.h"
#include "utils/async.h"
#include "utils/log.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace kovra {

using namespace chat_detail;

namespace {

const QString kTagOutbox = QStringLiteral("OUTBOX");
const QString kPersonne = QStringLiteral("personne");

QString assigneeText(const std::optional<QString> &assignedTo)
{
    return assignedTo && !assignedTo->isEmpty() ? *assignedTo : kPersonne;
}

// What a reply quotes when the replied message has no text of its own.
QString replyText(const Message &m)
{
    if (!m.text.isEmpty())
        return m.text;
    switch (m.type) {
    case MessageType::image: return QStringLiteral("📷 Photo");
    case MessageType::audio: return QStringLiteral("🎤 Message vocal");
    case MessageType::video: return QStringLiteral("🎬 Vidéo");
    case MessageType::document: return QStringLiteral("📄 Document");
    default: return QStringLiteral("Message");
    }
}

QString typeName(MessageType type)
{
    switch (type) {
    case MessageType::text: return QStringLiteral("text");
    case MessageType::image: return QStringLiteral("image");
    case MessageType::audio: return QStringLiteral("audio");
    case MessageType::video: return QStringLiteral("video");
    case MessageType::document: return QStringLiteral("document");
    case MessageType::template_: return QStringLiteral("template");
    case MessageType::interactive: return QStringLiteral("interactive");
    case MessageType::system: return QStringLiteral("system");
    }
    return QStringLiteral("text");
}

bool isMedia(MessageType type)
{
    return type == MessageType::image || type == MessageType::audio || type == MessageType::video ||
           type == MessageType::document;
}

QString textOf(const QVariantMap &m, const QString &key, const QString &fallback = {})
{
    const QVariant v = m.value(key);
    return fields::isText(v) ? v.toString() : fallback;
}

bool anyNotBlank(const QVariant &v)
{
    if (!fields::isList(v))
        return false;
    const QVariantList items = v.toList();
    return std::any_of(items.cbegin(), items.cend(), [](const QVariant &e) {
        return !fields::isNull(e) && !fields::textForm(e).trimmed().isEmpty();
    });
}

// Whether an automatic-message content can be sent: buttons and lists need
// a text and one non-blank entry; a simple message a text or a medium.
bool contenuValide(const QVariantMap &content)
{
    const QString kind = textOf(content, QStringLiteral("kind"), QStringLiteral("simple"));
    const bool hasText = !textOf(content, QStringLiteral("text")).trimmed().isEmpty();
    if (kind == QLatin1String("buttons"))
        return hasText && anyNotBlank(content.value(QStringLiteral("buttons")));
    if (kind == QLatin1String("list"))
        return hasText && anyNotBlank(content.value(QStringLiteral("listItems")));
    const QString mediaType = textOf(content, QStringLiteral("mediaType"), QStringLiteral("none"));
    const bool hasMedia = mediaType != QLatin1String("none") && !textOf(content, QStringLiteral("mediaUrl")).isEmpty();
    return hasText || hasMedia;
}

QVariantList cardsOf(const QList<FicheContact> &contacts)
{
    QVariantList out;
    for (const FicheContact &c : contacts)
        out.append(c.toMap());
    return out;
}

QVariantMap readNotice(const QString &conversationId, bool typing)
{
    QVariantMap data;
    data.insert(QStringLiteral("convId"), conversationId);
    if (typing)
        data.insert(QStringLiteral("typing"), true);
    return data;
}

QCoro::Task<void> appelerSansEchec(QString function, QVariantMap data)
{
    try {
        const CallableClient client;
        QCoro::Task<QVariantMap> call = client.call(function, data);
        co_await std::move(call);
    } catch (...) {
        // A read notice or typing signal that does not arrive changes
        // nothing the user relies on.
    }
}

// The repository's tasks use it until they end: the controller may be gone
// by then (sign-out), so each task keeps it.
QCoro::Task<void> tenir(std::shared_ptr<DriftChatRepository> keep, QCoro::Task<void> task)
{
    co_await std::move(task);
    keep.reset();
}

template <typename T>
QCoro::Task<T> tenir(std::shared_ptr<DriftChatRepository> keep, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    keep.reset();
    co_return value;
}

QCoro::Task<void> pousserCrm(std::shared_ptr<CrmStageRepository> crm, QString conversationId)
{
    QCoro::Task<bool> pushed = crm->syncWon(conversationId);
    co_await std::move(pushed);
}

QCoro::Task<void> changerEtape(std::shared_ptr<DriftChatRepository> repository,
                               std::shared_ptr<CrmStageRepository> crm, QString conversationId,
                               std::optional<QString> stage, bool won, std::optional<QString> lostReason,
                               std::optional<QString> note)
{
    QCoro::Task<void> stored = repository->setStage(conversationId, stage, lostReason, note);
    co_await std::move(stored);
    if (won && crm)
        pousserCrm(crm, conversationId);
}

QCoro::Task<void> majContact(std::shared_ptr<DriftChatRepository> repository, QString conversationId,
                             ClientDetails details, QString name)
{
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) {
        QCoro::Task<void> renamed = repository->renameContact(conversationId, trimmed);
        co_await std::move(renamed);
    }
    QCoro::Task<void> updated = repository->updateVoravoda(conversationId, details);
    co_await std::move(updated);
}

QCoro::Task<QList<Conversation>> contacts(std::shared_ptr<DriftChatRepository> repository, QString query, int limit,
                                          bool onlyMine, QString uid)
{
    QCoro::Task<QList<Conversation>> listed = repository->listContacts(query, limit);
    const QList<Conversation> found = co_await std::move(listed);
    co_return restreindre(found, onlyMine, uid);
}

ChatController::ContactsPage pageDeContacts(const QList<Conversation> &rows, const std::optional<QString> &cursor,
                                            bool onlyMine, const QString &uid)
{
    ChatController::ContactsPage out;
    // The cursor and "more" follow the page as the store gave it, so that a
    // page whose rows all belong to others does not end the directory.
    out.cursor = rows.isEmpty() ? cursor : std::optional<QString>(rows.last().contactName.toLower());
    out.hasMore = rows.size() > ChatController::kPage - 1;
    out.page = restreindre(rows, onlyMine, uid);
    return out;
}

QCoro::Task<ChatController::ContactsPage> pageContacts(std::shared_ptr<DriftChatRepository> repository,
                                                       std::optional<QString> cursor, bool onlyMine, QString uid)
{
    QCoro::Task<QList<Conversation>> listed = repository->listContactsPage(cursor, ChatController::kPage);
    const QList<Conversation> rows = co_await std::move(listed);
    co_return pageDeContacts(rows, cursor, onlyMine, uid);
}

QCoro::Task<void> marquerNonLus(QPointer<ChatController> self, std::shared_ptr<DriftChatRepository> repository,
                                std::vector<QCoro::Task<void>> tasks)
{
    std::exception_ptr first;
    for (QCoro::Task<void> &task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    repository.reset();
    if (first)
        std::rethrow_exception(first);
    if (self && !self->disposed())
        self->refreshCounts();
}

} // namespace

// ---------------------------------------------------------------------------
// Opening and closing

void ChatController::select(const QString &conversationId, std::optional<Conversation> seed)
{
    if (disposed_)
        return;
    if (onlyMine_) {
        const std::optional<Conversation> record = seed ? seed : findLoaded(conversationId);
        if (record && record->assignedTo != myUid_) {
            log::line(kTagCloison, QStringLiteral("ouverture refusée : ") + conversationId +
                                       QStringLiteral(" assignée à ") + assigneeText(record->assignedTo));
            return;
        }
    }
    SyncCoordinator::instance().watchConversationMessages(conversationId);

    if (selectedId_ != conversationId) {
        selectedId_ = conversationId;
        NotificationService::instance().setConversationOuverte(conversationId);
        const auto cached = messageCache_.constFind(conversationId);
        messagesLoaded_ = cached != messageCache_.cend();
        messages_ = messagesLoaded_ ? *cached : QList<Message>();
        replyingTo_.reset();
        messageWindow_ = kFenetreInitiale;
        ecouterMessages(false);
        seed_ = seed ? seed : findLoaded(conversationId);
        conversationSub_.cancel();
        conversationSub_ = repository_->watchConversation(
            conversationId, [this, conversationId](std::optional<Conversation> record) {
                onRecord(conversationId, record);
            });
        if (!seed_ || seed_->unreadCount > 0) {
            async::fireAndForget(tenir(repository_, repository_->markRead(conversationId)), kTagOutbox);
            prevenirLu(conversationId, false);
        }
        notify();
    } else if (!messagesLoaded_) {
        ecouterMessages(false);
    }
}

void ChatController::onRecord(const QString &conversationId, const std::optional<Conversation> &record)
{
    if (disposed_ || selectedId_ != conversationId)
        return;
    if (onlyMine_ && record && record->assignedTo != myUid_) {
        log::line(kTagCloison, QStringLiteral("fiche ") + conversationId + QStringLiteral(" retirée (assignée à ") +
                                   assigneeText(record->assignedTo) + QLatin1Char(')'));
        clearSelection();
        return;
    }
    seed_ = record;
    if (!record && messages_.isEmpty())
        messagesLoaded_ = true;
    notify();
}

void ChatController::clearSelection()
{
    selectedId_.reset();
    NotificationService::instance().setConversationOuverte(std::nullopt);
    messages_.clear();
    messagesLoaded_ = false;
    replyingTo_.reset();
    ++messagesGeneration_;
    previousGeneration_.reset();
    messagesSub_.cancel();
    previousMessagesSub_.cancel();
    conversationSub_.cancel();
    seed_.reset();
    notify();
}

std::optional<Conversation> ChatController::selected() const
{
    if (!selectedId_)
        return std::nullopt;
    for (const Conversation &c : conversations()) {
        if (c.id == *selectedId_)
            return c;
    }
    return seed_;
}

// ---------------------------------------------------------------------------
// Messages

void ChatController::ecouterMessages(bool widening)
{
    if (!selectedId_)
        return;
    const QString conversationId = *selectedId_;
    const quint64 generation = ++messagesGeneration_;
    if (widening) {
        // The list on screen stays live until the wider one arrives.
        previousMessagesSub_.cancel();
        const bool live = messagesSub_.active();
        previousMessagesSub_ = std::move(messagesSub_);
        previousGeneration_ = live ? std::optional<quint64>(messagesSubGeneration_) : std::nullopt;
    } else {
        messagesSub_.cancel();
        previousMessagesSub_.cancel();
        previousGeneration_.reset();
    }
    messagesSubGeneration_ = generation;
    messagesSub_ = repository_->watchMessages(
        conversationId, messageWindow_,
        [this, generation, conversationId](QList<Message> list) { onMessages(generation, conversationId, list); },
        [this, generation, conversationId](const db::DatabaseError &error) {
            onMessagesError(generation, conversationId, error.toString());
        });
}

void ChatController::onMessages(quint64 generation, const QString &conversationId, const QList<Message> &list)
{
    if (disposed_ || !messagesVivants(generation))
        return;
    if (generation == messagesGeneration_) {
        previousMessagesSub_.cancel();
        previousGeneration_.reset();
    }
    messages_ = list;
    cacheMessages(conversationId, list);
    if (!list.isEmpty() || !aUnHistorique(conversationId))
        messagesLoaded_ = true;
    notify();
}

void ChatController::onMessagesError(quint64 generation, const QString &conversationId, const QString &error)
{
    if (disposed_ || !messagesVivants(generation))
        return;
    log::failure(kTagFlux, QStringLiteral("messages ") + conversationId + QStringLiteral(" en panne"), error);
    messagesLoaded_ = true;
    notify();
}

// The current message subscription, or the one kept while the window widens.
bool ChatController::messagesVivants(quint64 generation) const
{
    return generation == messagesGeneration_ || (previousGeneration_ && generation == *previousGeneration_);
}

bool ChatController::aUnHistorique(const QString &conversationId) const
{
    const std::optional<Conversation> record =
        (seed_ && seed_->id == conversationId) ? seed_ : findLoaded(conversationId);
    if (!record)
        return true;
    if (!record->lastMessagePreview.trimmed().isEmpty())
        return true;
    return msOf(record->lastMessageTime) >= 1;
}

void ChatController::cacheMessages(const QString &conversationId, const QList<Message> &list)
{
    if (list.isEmpty())
        return;
    messageCache_.insert(conversationId, list);
    cacheOrder_.removeAll(conversationId);
    cacheOrder_.append(conversationId);
    while (cacheOrder_.size() > kConversationsEnCache)
        messageCache_.remove(cacheOrder_.takeFirst());
}

bool ChatController::canLoadOlderMessages() const
{
    return messages_.size() >= messageWindow_;
}

void ChatController::loadOlderMessages()
{
    if (!selectedId_ || messages_.size() < messageWindow_)
        return;
    messageWindow_ += kPasFenetre;
    ecouterMessages(true);
}

void ChatController::ensureSearchWindow()
{
    if (!selectedId_ || messageWindow_ >= kFenetreRecherche)
        return;
    messageWindow_ = kFenetreRecherche;
    ecouterMessages(true);
}

void ChatController::setReplyingTo(const Message &message)
{
    replyingTo_ = message;
    notify();
}

void ChatController::cancelReply()
{
    if (!replyingTo_)
        return;
    replyingTo_.reset();
    notify();
}

// ---------------------------------------------------------------------------
// Read notice, typing, alerts

void ChatController::prevenirLu(const QString &conversationId, bool typing)
{
    appelerSansEchec(kFonctionLu, readNotice(conversationId, typing));
}

void ChatController::signalerFrappe()
{
    if (!selectedId_)
        return;
    const qint64 t = now();
    if (lastTypingAt_ && t - *lastTypingAt_ < timings_.frappeMs)
        return;
    prevenirLu(*selectedId_, true);
    lastTypingAt_ = t;
}

void ChatController::notifyDesktopIncoming(const QList<Conversation> &list)
{
    if (!seeded_ || reseed_) {
        for (const Conversation &c : list) {
            lastSeenAt_.insert(c.id, c.lastMessageTime);
            assigneeSeen_.insert(c.id, c.assignedTo.value_or(QString()));
        }
        seeded_ = true;
        reseed_ = false;
        return;
    }
    NotificationService &alerts = NotificationService::instance();
    for (const Conversation &c : list) {
        const auto previous = lastSeenAt_.constFind(c.id);
        const bool newer = previous == lastSeenAt_.cend() || msOf(c.lastMessageTime) > msOf(*previous);
        lastSeenAt_.insert(c.id, c.lastMessageTime);
        const bool due = newer && !c.lastFromMe && c.unreadCount > 0 && selectedId_ != c.id;
        if (due && (receivesAllConversations_ || c.assignedTo == myUid_)) {
            alerts.notifyDesktopMessage(c.lastMessagePreview, c.contactName, c.id);
            alerts.playIncomingSound();
        }
        notifierAssignation(c);
    }
}

void ChatController::notifierAssignation(const Conversation &c)
{
    if (myUid_.isEmpty())
        return;
    const QString current = c.assignedTo.value_or(QString());
    const auto previous = assigneeSeen_.constFind(c.id);
    const bool known = previous != assigneeSeen_.cend();
    const bool differs = known && *previous != current;
    assigneeSeen_.insert(c.id, current);
    if (!differs || current != myUid_ || selectedId_ == c.id)
        return;
    const QString name = c.contactName.isEmpty() ? QStringLiteral("+") + c.phone : c.contactName;
    NotificationService::instance().notifyDesktopAssignment(name, c.id);
}

// ---------------------------------------------------------------------------
// Sends

QCoro::Task<void> ChatController::sendText(QString text)
{
    const QString trimmed = text.trimmed();
    if (!selectedId_ || trimmed.isEmpty())
        return fini();
    std::optional<QString> replyToWamid;
    std::optional<QString> replyToText;
    std::optional<bool> replyToFromMe;
    if (replyingTo_) {
        // The target goes at once: the composer is free for the next
        // message while this one is written.
        const Message target = *replyingTo_;
        replyingTo_.reset();
        notify();
        replyToWamid = target.wamid;
        replyToText = replyText(target);
        replyToFromMe = target.direction == MessageDirection::outgoing;
    }
    return tenir(repository_,
                 repository_->sendText(*selectedId_, trimmed, replyToWamid, replyToText, replyToFromMe));
}

QCoro::Task<void> ChatController::sendTextTo(QString conversationId, QString text)
{
    const QString trimmed = text.trimmed();
    if (conversationId.isEmpty() || trimmed.isEmpty())
        return fini();
    return tenir(repository_, repository_->sendText(conversationId, trimmed));
}

QCoro::Task<void> ChatController::sendQuickReply(QVariantMap content)
{
    if (!selectedId_ || !contenuValide(content))
        return fini();
    return tenir(repository_, repository_->sendAutoContent(*selectedId_, content));
}

QCoro::Task<void> ChatController::sendQuickReplyMedia(QString text, QString mediaUrl, std::optional<QString> mimeType,
                                                      MessageType type)
{
    if (!selectedId_)
        return fini();
    return tenir(repository_, repository_->sendMediaUrl(*selectedId_, typeName(type), mediaUrl, mimeType,
                                                        std::nullopt, text));
}

QCoro::Task<void> ChatController::sendMediaFile(QString filePath, QString mimeType, MessageType type,
                                                std::optional<qint64> durationMs, std::optional<QString> fileName)
{
    if (!selectedId_)
        return fini();
    return tenir(repository_,
                 repository_->sendMediaFile(*selectedId_, durationMs, fileName, filePath, mimeType, type));
}

QCoro::Task<void> ChatController::sendTemplate(QStringList buttons, QString footer, QString header,
                                               QStringList variables, QString filledBody, QString language,
                                               QString templateName)
{
    if (!selectedId_)
        return fini();
    return tenir(repository_, repository_->sendTemplate(*selectedId_, buttons, footer, header, variables, filledBody,
                                                        language, templateName));
}

QCoro::Task<void> ChatController::sendInteractive(QString body, QString kind, QString listButtonLabel,
                                                  QVariantList options)
{
    if (!selectedId_)
        return fini();
    return tenir(repository_, repository_->sendInteractive(*selectedId_, body, kind, listButtonLabel, options));
}

QCoro::Task<void> ChatController::sendContacts(QList<FicheContact> contacts)
{
    if (!selectedId_ || contacts.isEmpty())
        return fini();
    return tenir(repository_, repository_->sendContacts(*selectedId_, cardsOf(contacts)));
}

QCoro::Task<void> ChatController::sendLocation(QString address, QString name, double latitude, double longitude)
{
    if (!selectedId_)
        return fini();
    return tenir(repository_, repository_->sendLocation(*selectedId_, address, name, latitude, longitude));
}

QCoro::Task<void> ChatController::resend(Message message)
{
    if (!selectedId_)
        return fini();
    return tenir(repository_, repository_->resendMessage(*selectedId_, message));
}

QCoro::Task<void> ChatController::forwardMessage(QString targetConversationId, Message message)
{
    if (isMedia(message.type) && message.mediaUrl && !message.mediaUrl->isEmpty()) {
        const std::optional<QString> text =
            message.text.isEmpty() ? std::nullopt : std::optional<QString>(message.text);
        return tenir(repository_, repository_->sendMediaUrl(targetConversationId, typeName(message.type),
                                                            *message.mediaUrl, message.mimeType, message.caption,
                                                            text));
    }
    QString text = message.text.trimmed();
    if (text.isEmpty())
        text = message.caption.value_or(QString()).trimmed();
    if (text.isEmpty())
        return fini();
    return tenir(repository_, repository_->sendText(targetConversationId, text));
}

QCoro::Task<void> ChatController::annulerEnvoi(QString conversationId, QString messageId)
{
    return tenir(repository_, repository_->annulerEnvoi(conversationId, messageId));
}

// ---------------------------------------------------------------------------
// Conversation and contact changes

QCoro::Task<void> ChatController::markUnread(QStringList conversationIds)
{
    if (conversationIds.isEmpty())
        return fini();
    if (selectedId_ && conversationIds.contains(*selectedId_))
        clearSelection();
    std::vector<QCoro::Task<void>> tasks;
    tasks.reserve(size_t(conversationIds.size()));
    for (const QString &id : conversationIds)
        tasks.push_back(repository_->markUnread(id));
    return marquerNonLus(QPointer<ChatController>(this), repository_, std::move(tasks));
}

QCoro::Task<void> ChatController::setStage(QString conversationId, std::optional<QString> stage, bool won,
                                           std::optional<QString> lostReason, std::optional<QString> note)
{
    return changerEtape(repository_, crm_, std::move(conversationId), std::move(stage), won, std::move(lostReason),
                        std::move(note));
}

QCoro::Task<void> ChatController::setBlocked(QString conversationId, bool blocked)
{
    if (blocked) {
        if (selectedId_ == conversationId)
            clearSelection();
        retirerDesListes(conversationId);
        notify();
    }
    return tenir(repository_, repository_->setBlocked(conversationId, blocked));
}

QCoro::Task<void> ChatController::deleteConversation(QString conversationId)
{
    if (selectedId_ == conversationId)
        clearSelection();
    retirerDesListes(conversationId);
    notify();
    return tenir(repository_, repository_->deleteConversation(conversationId));
}

QCoro::Task<void> ChatController::updateCity(QString conversationId, std::optional<QString> cityName)
{
    return tenir(repository_, repository_->updateCity(conversationId, cityName));
}

QCoro::Task<void> ChatController::updateContact(QString conversationId, ClientDetails details, QString name)
{
    return majContact(repository_, std::move(conversationId), std::move(details), std::move(name));
}

QCoro::Task<void> ChatController::renameContact(QString conversationId, QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return fini();
    return tenir(repository_, repository_->renameContact(conversationId, trimmed));
}

QCoro::Task<void> ChatController::setWorker(QString conversationId, bool worker)
{
    return tenir(repository_, repository_->setWorker(conversationId, worker));
}

QCoro::Task<std::optional<QString>> ChatController::migratePhone(QString conversationId, ClientDetails details,
                                                                 std::optional<QString> name)
{
    return tenir(repository_, repository_->migratePhone(conversationId, details, name));
}

QCoro::Task<QList<Conversation>> ChatController::listContacts(QString query, int limit)
{
    return contacts(repository_, std::move(query), limit, onlyMine_, myUid_);
}

QCoro::Task<ChatController::ContactsPage> ChatController::listContactsPage(std::optional<QString> cursor)
{
    return pageContacts(repository_, std::move(cursor), onlyMine_, myUid_);
}

Subscription ChatController::watchBlocked(std::function<void(QList<Conversation>)> onValue)
{
    return repository_->watchBlocked(std::move(onValue));
}

} // namespace kovra
