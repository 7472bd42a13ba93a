#include "data/drift_chat_repository.h"

#include "data/resilient_reads.h"
#include "data/stage_fields.h"
#include "db/conversation_dao.h"
#include "db/database_error.h"
#include "db/message_dao.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "services/boot_trace.h"
#include "sync/conversation_mapper.h"
#include "sync/message_mapper.h"
#include "sync/outbox_payloads.h"
#include "utils/digits.h"
#include "utils/log.h"

#include <QUuid>
#include <algorithm>

namespace kovra {

namespace kinds = db::outbox;
namespace payloads = sync::outbox;

namespace {

// The local echo of a change and its queued row in one transaction: a crash
// or a refused write never leaves a change shown on the device that will not
// reach the server, nor a text shown as pending that nothing will send.
QCoro::Task<void> ecrireEtMettreEnFile(db::Database &db, QList<db::MessagesCompanion> messages, QString tenantId,
                                       QString conversationId, db::ConversationsCompanion changes,
                                       db::OutboxCompanion row)
{
    static const QStringList tables{QStringLiteral("messages"), QStringLiteral("conversations"),
                                    QStringLiteral("outbox"), QStringLiteral("outbox_stock")};
    return db.transaction(tables, [messages, tenantId, conversationId, changes, row](db::Connection &c) {
        db::MessageDao::upsertIn(c, messages);
        // A conversation without a local row changes nothing here; the
        // queued change still reaches the server.
        if (db::presentMask(changes) != 0)
            db::ConversationDao::applyLocalIn(c, tenantId, conversationId, changes);
        db::OutboxDao::enqueueIn(c, row);
    });
}

const QString kPreviewPrefix = QStringLiteral("Vous : ");
const QString kPending = QStringLiteral("pending");
const QString kOutgoing = QStringLiteral("outgoing");
const QString kText = QStringLiteral("text");
const QString kTagFts = QStringLiteral("FTS");


// The store reads the newest first; the thread shows the oldest first.
QList<Message> oldestFirst(const QList<db::MessageRow> &rows)
{
    QList<Message> out;
    out.reserve(rows.size());
    for (const db::MessageRow &row : rows)
        out.append(messageFromRow(row));
    std::stable_sort(out.begin(), out.end(),
                     [](const Message &a, const Message &b) { return a.timestamp < b.timestamp; });
    return out;
}

struct Reply
{
    std::optional<QString> wamid;
    std::optional<QString> text;
    std::optional<bool> fromMe;
};

db::MessagesCompanion pendingText(const QString &tenantId, const QString &conversationId, const QString &messageId,
                                  const QString &text, qint64 atMs, const QString &agentName, const Reply &reply)
{
    auto row = db::MessagesCompanion::insert(messageId, tenantId, conversationId, kOutgoing, kText, atMs);
    row.messageText = text;
    row.status = kPending;
    row.wamid = std::optional<QString>(messageId);
    row.agentName = std::optional<QString>(agentName);
    row.replyToWamid = reply.wamid;
    row.replyToText = reply.text;
    row.replyToFromMe = reply.fromMe;
    row.localDirty = true;
    return row;
}

QList<db::MessagesCompanion> oneRow(db::MessagesCompanion row)
{
    QList<db::MessagesCompanion> rows;
    rows.append(std::move(row));
    return rows;
}

db::ConversationsCompanion afterOwnText(const QString &text, qint64 atMs)
{
    db::ConversationsCompanion c;
    c.lastMessagePreview = kPreviewPrefix + text;
    c.lastMessageTime = atMs;
    c.unreadCount = qint64(0);
    c.hasUnread = false;
    c.lastFromMe = true;
    return c;
}

// The reply keys go only when the caller gave them, so that the server
// keeps the difference between "not a reply" and an empty quote.
QJsonObject sendTextPayload(const QString &text, qint64 atMs, const Reply &reply)
{
    QJsonObject payload = payloads::sendTextPayload(text, atMs);
    if (reply.wamid)
        payload.insert(QStringLiteral("replyToWamid"), *reply.wamid);
    if (reply.text)
        payload.insert(QStringLiteral("replyToText"), *reply.text);
    if (reply.fromMe)
        payload.insert(QStringLiteral("replyToFromMe"), *reply.fromMe);
    return payload;
}

db::ConversationsCompanion readState(bool read)
{
    db::ConversationsCompanion c;
    c.unreadCount = qint64(read ? 0 : 1);
    c.hasUnread = !read;
    return c;
}

db::ConversationsCompanion nameUpdate(const QString &name)
{
    db::ConversationsCompanion c;
    c.contactName = name;
    c.contactNameLower = name.toLower();
    return c;
}

std::optional<QString> trimmedCity(const std::optional<QString> &city)
{
    if (!city)
        return std::nullopt;
    const QString trimmed = city->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

db::ConversationsCompanion cityUpdate(const std::optional<QString> &city)
{
    db::ConversationsCompanion c;
    c.city = city;
    return c;
}

db::ConversationsCompanion workerUpdate(bool worker)
{
    db::ConversationsCompanion c;
    c.isWorker = worker;
    return c;
}

db::ConversationsCompanion blockedUpdate(bool blocked)
{
    db::ConversationsCompanion c;
    c.blocked = blocked;
    return c;
}

// A WhatsApp number shorter than 8 digits cannot be a phone: the
// conversation keeps the one it has.
db::ConversationsCompanion voravodaUpdate(const ClientDetails &details)
{
    db::ConversationsCompanion c;
    c.voravodaJson = jsonEncodeSafe(details.toMap());
    const QString digits = asciiDigits(details.telWhatsapp);
    if (digits.size() >= 8)
        c.phone = digits;
    return c;
}

QString firstListDetail(qsizetype count)
{
    return QStringLiteral("%1 fiches · base locale").arg(count);
}

} // namespace

DriftChatRepository::DriftChatRepository(QString tenantId, QString agentName, db::AppDatabase &db,
                                         ConversationOpener opener, std::function<void()> pokeOutbox,
                                         OlderFetcher fetchOlder, std::shared_ptr<FirestoreChatRepository> remote,
                                         std::function<qint64()> nowMs)
    : tenantId_(std::move(tenantId)), agentName_(agentName.trimmed()), db_(db), opener_(std::move(opener)),
      pokeOutbox_(std::move(pokeOutbox)), fetchOlder_(std::move(fetchOlder)), remote_(std::move(remote)),
      nowMs_(std::move(nowMs))
{
    if (agentName_.isEmpty())
        agentName_ = kDefaultAgentName;
}

DriftChatRepository::~DriftChatRepository() = default;

qint64 DriftChatRepository::now() const
{
    return nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
}

void DriftChatRepository::poke() const
{
    if (pokeOutbox_)
        pokeOutbox_();
}

// ---------------------------------------------------------------------------
// Writes

QCoro::Task<void> DriftChatRepository::applyAndEnqueue(QString conversationId, db::ConversationsCompanion changes,
                                                       QString kind, QJsonObject payload)
{
    return echoAndEnqueue({}, std::move(conversationId), std::move(changes), std::move(kind), std::move(payload));
}

QCoro::Task<void> DriftChatRepository::echoAndEnqueue(QList<db::MessagesCompanion> messages, QString conversationId,
                                                      db::ConversationsCompanion changes, QString kind,
                                                      QJsonObject payload, std::optional<QString> optimisticMessageId)
{
    db::OutboxCompanion row =
        payloads::nouvelleOperation(tenantId_, kind, payload, now(), conversationId, optimisticMessageId);
    QCoro::Task<void> stored = ecrireEtMettreEnFile(db_.db(), std::move(messages), tenantId_, conversationId,
                                                    std::move(changes), std::move(row));
    co_await std::move(stored);
    poke();
}

QCoro::Task<void> DriftChatRepository::sendText(QString conversationId, QString text,
                                                std::optional<QString> replyToWamid,
                                                std::optional<QString> replyToText, std::optional<bool> replyToFromMe)
{
    const qint64 atMs = now();
    const QString messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Reply reply;
    reply.wamid = std::move(replyToWamid);
    reply.text = std::move(replyToText);
    reply.fromMe = replyToFromMe;

    QList<db::MessagesCompanion> rows =
        oneRow(pendingText(tenantId_, conversationId, messageId, text, atMs, agentName_, reply));
    QJsonObject payload = sendTextPayload(text, atMs, reply);
    QCoro::Task<void> stored = echoAndEnqueue(std::move(rows), conversationId, afterOwnText(text, atMs),
                                              QString(kinds::kSendText), std::move(payload), messageId);
    co_await std::move(stored);
}

QCoro::Task<void> DriftChatRepository::markRead(QString conversationId)
{
    return applyAndEnqueue(std::move(conversationId), readState(true), QString(kinds::kMarkRead),
                           payloads::emptyPayload());
}

QCoro::Task<void> DriftChatRepository::markUnread(QString conversationId)
{
    return applyAndEnqueue(std::move(conversationId), readState(false), QString(kinds::kMarkUnread),
                           payloads::emptyPayload());
}

QCoro::Task<void> DriftChatRepository::renameContact(QString conversationId, QString name)
{
    return applyAndEnqueue(std::move(conversationId), nameUpdate(name), QString(kinds::kRenameContact),
                           payloads::renameContactPayload(name));
}

QCoro::Task<void> DriftChatRepository::updateCity(QString conversationId, std::optional<QString> city)
{
    const std::optional<QString> trimmed = trimmedCity(city);
    return applyAndEnqueue(std::move(conversationId), cityUpdate(trimmed), QString(kinds::kUpdateCity),
                           payloads::updateCityPayload(trimmed));
}

QCoro::Task<void> DriftChatRepository::setWorker(QString conversationId, bool worker)
{
    return applyAndEnqueue(std::move(conversationId), workerUpdate(worker), QString(kinds::kSetWorker),
                           payloads::setWorkerPayload(worker));
}

QCoro::Task<void> DriftChatRepository::setBlocked(QString conversationId, bool blocked)
{
    return applyAndEnqueue(std::move(conversationId), blockedUpdate(blocked), QString(kinds::kSetBlocked),
                           payloads::setBlockedPayload(blocked));
}

QCoro::Task<void> DriftChatRepository::setStage(QString conversationId, std::optional<QString> stage,
                                                std::optional<QString> lostReason, std::optional<QString> note)
{
    // The server gets the reason and the note as typed; only the local echo
    // tidies them.
    const std::optional<QString> sentStage = etapeEffacee(stage) ? std::nullopt : stage;
    return applyAndEnqueue(std::move(conversationId), echoEtape(stage, lostReason, note, now()),
                           QString(kinds::kSetStage), payloads::setStagePayload(sentStage, lostReason, note));
}

QCoro::Task<void> DriftChatRepository::updateVoravoda(QString conversationId, ClientDetails details)
{
    return applyAndEnqueue(std::move(conversationId), voravodaUpdate(details), QString(kinds::kUpdateVoravoda),
                           payloads::updateVoravodaPayload(details.toMap()));
}

QCoro::Task<void> DriftChatRepository::resendMessage(QString conversationId, Message message)
{
    QCoro::Task<std::optional<db::OutboxRow>> lookup =
        db_.outboxDao().findByOptimisticMessage(tenantId_, conversationId, message.id);
    const std::optional<db::OutboxRow> queued = co_await std::move(lookup);
    if (!queued) {
        QCoro::Task<void> sent = remote_->resendMessage(conversationId, message);
        co_await std::move(sent);
        co_return;
    }
    QCoro::Task<int> marked = db_.messageDao().setLocalStatus(tenantId_, conversationId, message.id, kPending);
    co_await std::move(marked);
    QCoro::Task<void> reset = db_.outboxDao().resetForRetry(tenantId_, queued->localId);
    co_await std::move(reset);
    poke();
}

QCoro::Task<void> DriftChatRepository::deleteConversation(QString conversationId)
{
    // Deleting locally first would bring the conversation back with the
    // next synchronisation whenever the server refused.
    QCoro::Task<void> remote = remote_->deleteConversation(conversationId);
    co_await std::move(remote);
    QCoro::Task<int> messages = db_.messageDao().deleteForConversation(tenantId_, conversationId);
    co_await std::move(messages);
    QCoro::Task<void> conversation = db_.conversationDao().deleteOne(tenantId_, conversationId);
    co_await std::move(conversation);
}

// ---------------------------------------------------------------------------
// Reads

Subscription DriftChatRepository::watchConversations(int, ConversationsHandler onValue, db::ErrorHandler onError)
{
    auto deliver = [onValue = std::move(onValue)](QList<db::ConversationRow> rows) {
        BootTrace::instance().mark(kFirstListMilestone, firstListDetail(rows.size()));
        onValue(conversationsFromRows(rows));
    };
    return db_.conversationDao().watchList(kPage, tenantId_, std::move(deliver), std::move(onError));
}

Subscription DriftChatRepository::watchFiltered(db::ConversationFilter filter, int limit,
                                                ConversationsHandler onValue, db::ErrorHandler onError)
{
    auto deliver = [onValue = std::move(onValue)](QList<db::ConversationRow> rows) {
        onValue(conversationsFromRows(rows));
    };
    return db_.conversationDao().watchFiltered(limit, tenantId_, std::move(filter), std::move(deliver),
                                               std::move(onError));
}

Subscription DriftChatRepository::watchConversation(QString conversationId, ConversationHandler onValue,
                                                    db::ErrorHandler onError)
{
    auto deliver = [onValue = std::move(onValue)](std::optional<db::ConversationRow> row) {
        onValue(row ? std::optional<Conversation>(conversationFromRow(*row)) : std::nullopt);
    };
    return db_.conversationDao().watchOne(tenantId_, std::move(conversationId), std::move(deliver),
                                          std::move(onError));
}

Subscription DriftChatRepository::watchMessages(QString conversationId, int limit, MessagesHandler onValue,
                                                db::ErrorHandler onError)
{
    if (opener_)
        opener_(conversationId, limit);
    auto deliver = [onValue = std::move(onValue)](QList<db::MessageRow> rows) { onValue(oldestFirst(rows)); };
    return db_.messageDao().watchForConversation(tenantId_, std::move(conversationId), limit, std::move(deliver),
                                                 std::move(onError));
}

QCoro::Task<QList<Message>> DriftChatRepository::messagesJusquA(QString conversationId, QDateTime jusquA, int limit)
{
    QCoro::Task<QList<db::MessageRow>> lecture =
        db_.messageDao().pageJusquA(tenantId_, std::move(conversationId), jusquA.toMSecsSinceEpoch(), limit);
    co_return oldestFirst(co_await std::move(lecture));
}

Subscription DriftChatRepository::watchBlocked(ConversationsHandler onValue, db::ErrorHandler onError)
{
    auto deliver = [onValue = std::move(onValue)](QList<db::ConversationRow> rows) {
        onValue(conversationsFromRows(rows));
    };
    return db_.conversationDao().watchBlocked(tenantId_, std::move(deliver), std::move(onError));
}

Subscription DriftChatRepository::watchCounters(QString uid, CountsHandler onCounts)
{
    return remote_->watchCounters(std::move(uid), false, std::move(onCounts));
}

QCoro::Task<QList<Conversation>> DriftChatRepository::fetchOlder(QDateTime before, int, std::optional<QStringList>)
{
    QCoro::Task<QList<db::ConversationRow>> firstRead = db_.conversationDao().fetchOlder(before, tenantId_);
    QList<db::ConversationRow> rows = co_await std::move(firstRead);
    if (rows.size() < kPage && fetchOlder_) {
        // The inbox scrolled past what the device holds: one page from the
        // server, then the store again. Offline this fails, and what the
        // device holds is still the answer.
        try {
            QCoro::Task<int> fetched = fetchOlder_(before, kPage, std::nullopt);
            co_await std::move(fetched);
            QCoro::Task<QList<db::ConversationRow>> secondRead = db_.conversationDao().fetchOlder(before, tenantId_);
            rows = co_await std::move(secondRead);
        } catch (...) {
        }
    }
    co_return conversationsFromRows(rows);
}

QCoro::Task<int> DriftChatRepository::countConversations(db::ConversationFilter filter)
{
    return db_.conversationDao().countFiltered(tenantId_, std::move(filter));
}

QCoro::Task<QList<Conversation>> DriftChatRepository::listContacts(QString query, int limit)
{
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty()) {
        QCoro::Task<QList<Conversation>> found = searchConversations(trimmed, limit);
        co_return co_await std::move(found);
    }
    QCoro::Task<QList<db::ConversationRow>> page = db_.conversationDao().listContactsPage(limit, tenantId_);
    const QList<db::ConversationRow> rows = co_await std::move(page);
    if (!rows.isEmpty())
        co_return conversationsFromRows(rows);
    QCoro::Task<QList<Conversation>> remote = remote_->listContacts(query, limit);
    co_return co_await std::move(remote);
}

QCoro::Task<QList<Conversation>> DriftChatRepository::listContactsPage(std::optional<QString> afterNameLower, int)
{
    QCoro::Task<QList<db::ConversationRow>> page =
        db_.conversationDao().listContactsPage(kPage, tenantId_, afterNameLower);
    const QList<db::ConversationRow> rows = co_await std::move(page);
    // A later page may well be empty: only an empty store asks the server.
    const bool laterPage = afterNameLower && !afterNameLower->isEmpty();
    if (!rows.isEmpty() || laterPage)
        co_return conversationsFromRows(rows);
    QCoro::Task<QList<Conversation>> remote = remote_->listContactsPage(afterNameLower, kPage);
    co_return co_await std::move(remote);
}

QCoro::Task<QList<Conversation>> DriftChatRepository::searchConversations(QString query, int limit)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return QList<Conversation>();
    try {
        QCoro::Task<QList<db::ConversationRow>> local = db_.conversationDao().searchFts(tenantId_, trimmed, limit);
        const QList<db::ConversationRow> rows = co_await std::move(local);
        if (!rows.isEmpty())
            co_return conversationsFromRows(rows);
    } catch (...) {
        log::failure(kTagFts, QStringLiteral("recherche locale en échec"), db::errorText(std::current_exception()));
    }
    QCoro::Task<QList<Conversation>> remote = remote_->searchConversations(query, limit);
    co_return co_await std::move(remote);
}

// ---------------------------------------------------------------------------
// Handed to the remote repository unchanged

QCoro::Task<void> DriftChatRepository::sendMediaUrl(QString conversationId, QString type, QString mediaUrl,
                                                    std::optional<QString> mimeType, std::optional<QString> caption,
                                                    std::optional<QString> text)
{
    return remote_->sendMediaUrl(std::move(conversationId), std::move(type), std::move(mediaUrl),
                                 std::move(mimeType), std::move(caption), std::move(text));
}

QCoro::Task<void> DriftChatRepository::sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                                     std::optional<QString> fileName, QString localPath,
                                                     QString mimeType, MessageType type)
{
    return remote_->sendMediaFile(std::move(conversationId), durationMs, std::move(fileName), std::move(localPath),
                                  std::move(mimeType), type);
}

QCoro::Task<void> DriftChatRepository::sendTemplate(QString conversationId, QStringList buttonLabels, QString footer,
                                                    QString header, QStringList parameters, QString renderedBody,
                                                    QString language, QString templateName)
{
    return remote_->sendTemplate(std::move(conversationId), std::move(buttonLabels), std::move(footer),
                                 std::move(header), std::move(parameters), std::move(renderedBody),
                                 std::move(language), std::move(templateName));
}

QCoro::Task<void> DriftChatRepository::sendInteractive(QString conversationId, QString body, QString kind,
                                                       QString listButtonLabel, QVariantList options)
{
    return remote_->sendInteractive(std::move(conversationId), std::move(body), std::move(kind),
                                    std::move(listButtonLabel), std::move(options), std::nullopt);
}

QCoro::Task<void> DriftChatRepository::sendContacts(QString conversationId, QVariantList contacts)
{
    return remote_->sendContacts(std::move(conversationId), std::move(contacts));
}

QCoro::Task<void> DriftChatRepository::sendLocation(QString conversationId, QString address, QString name,
                                                    double latitude, double longitude)
{
    return remote_->sendLocation(std::move(conversationId), std::move(address), std::move(name), latitude,
                                 longitude);
}

QCoro::Task<void> DriftChatRepository::sendAutoContent(QString conversationId, QVariantMap content)
{
    return remote_->sendAutoContent(std::move(conversationId), std::move(content));
}

QCoro::Task<void> DriftChatRepository::annulerEnvoi(QString conversationId, QString messageId)
{
    return remote_->annulerEnvoi(std::move(conversationId), std::move(messageId));
}

QCoro::Task<std::optional<QString>> DriftChatRepository::migratePhone(QString conversationId, ClientDetails details,
                                                                      std::optional<QString> name)
{
    return remote_->migratePhone(std::move(conversationId), std::move(details), std::move(name));
}

QCoro::Task<int> DriftChatRepository::reprendreMediasEnAttente()
{
    return remote_->reprendreMediasEnAttente(kResumedMediaLimit);
}

} // namespace kovra
