#pragma once
// The chat data of one workspace on the hosted document database:
// conversations are the documents of tenants/<tenantId>/conversations and
// their messages the sub-collection "messages". The outbox drain sends every
// queued change through it, and the local-first repository hands it what the
// device does not keep locally.
//
// Every method is virtual so that the drain and the local-first repository
// can be tested against a recording double.
#include "db/chip_counts.h"
#include "models/client_details.h"
#include "models/conversation.h"
#include "models/message.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

// One verdict of "registerOperationsLot": the sale's "iu", whether it was
// written, and the error text ("<code> : <erreur>", or "<erreur>" alone).
struct VerdictLot
{
    QString iu;
    bool ok = false;
    QString erreur;
    bool operator==(const VerdictLot &) const = default;
};

class FirestoreChatRepository
{
public:
    explicit FirestoreChatRepository(QString tenantId, QString agentName = {});
    virtual ~FirestoreChatRepository();
    FirestoreChatRepository(const FirestoreChatRepository &) = delete;
    FirestoreChatRepository &operator=(const FirestoreChatRepository &) = delete;

    const QString &tenantId() const { return tenantId_; }
    // The given name trimmed, "Vous" when none was given or it is blank.
    const QString &agentName() const { return agentName_; }

    // The business map an update writes: the full stored map, without
    // "finAbonnement" when the contact is linked to a client account, whose
    // end date then comes from that account and must not be overwritten.
    static QVariantMap voravodaAEcrire(const ClientDetails &details);

    // --- Conversation writes (merge writes; they complete when the server
    // has them and fail with the document database's error).

    // Through the network relay when it is in service; otherwise the message
    // document under `messageId` ("status" "pending", server "timestamp",
    // "clientAt", agent name, the reply fields given), then the
    // conversation's preview "Vous : <text>", last message time, lastFromMe,
    // no unread, service-level marks cleared.
    virtual QCoro::Task<void> sendTextAs(QString conversationId, QString text, QDateTime clientAt, QString messageId,
                                         std::optional<bool> replyToFromMe = std::nullopt,
                                         std::optional<QString> replyToText = std::nullopt,
                                         std::optional<QString> replyToWamid = std::nullopt);
    virtual QCoro::Task<void> markRead(QString conversationId);
    virtual QCoro::Task<void> markUnread(QString conversationId);
    virtual QCoro::Task<void> renameContact(QString conversationId, QString name);
    virtual QCoro::Task<void> updateVoravoda(QString conversationId, ClientDetails details);
    virtual QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city);
    virtual QCoro::Task<void> setWorker(QString conversationId, bool worker);
    virtual QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage,
                                       std::optional<QString> lostReason, std::optional<QString> note);
    virtual QCoro::Task<void> setBlocked(QString conversationId, bool blocked);

    // --- Server calls of the queued workspace kinds: the payload is the
    // function's data; the answer is ignored; a failure is the client's
    // CallableException.
    virtual QCoro::Task<void> registerOperationRaw(QVariantMap payload);
    virtual QCoro::Task<void> registerPaymentRaw(QVariantMap payload);
    virtual QCoro::Task<void> settleDebtRaw(QVariantMap payload);
    virtual QCoro::Task<void> pointerPresenceRaw(QVariantMap payload);
    virtual QCoro::Task<void> presenceManuelleRaw(QVariantMap payload);
    virtual QCoro::Task<void> registerStockMovesRaw(QVariantMap payload);
    virtual QCoro::Task<void> importContactsRaw(QVariantMap payload);
    // Any named function (tickets, suggestions, device preparation, e-mail).
    virtual QCoro::Task<void> ticketRaw(QString function, QVariantMap data);
    // "registerOperationsLot" with {"tenantId", "operations"}; nothing when
    // the answer's "resultats" is not a list.
    virtual QCoro::Task<std::optional<QList<VerdictLot>>> registerOperationsLotRaw(QList<QVariantMap> operations);

    // --- Counters: the documents "_all" and <uid> of
    // tenants/<tenantId>/counters through the resilient listener; one
    // ChipCounts once both have answered, again after each change.
    virtual Subscription watchCounters(QString uid, bool unused, std::function<void(db::ChipCounts)> onCounts);

    // --- Operations the local-first repository delegates.
    // `text`: the message's own text ("" when none), apart from the caption.
    virtual QCoro::Task<void> sendMediaUrl(QString conversationId, QString type, QString mediaUrl,
                                           std::optional<QString> mimeType = std::nullopt,
                                           std::optional<QString> caption = std::nullopt,
                                           std::optional<QString> text = std::nullopt);
    virtual QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, ClientDetails details,
                                                             std::optional<QString> name = std::nullopt);
    // Restarts, without waiting for them, the uploads of the device's
    // pending record (the first `limit` entries) whose message is still
    // "queued"; drops the entries whose file or queued message is gone.
    // Returns how many were restarted.
    virtual QCoro::Task<int> reprendreMediasEnAttente(int limit = 20);
    virtual QCoro::Task<void> deleteConversation(QString conversationId);
    virtual QCoro::Task<QList<Conversation>> listContacts(QString query, int limit = 50);
    virtual QCoro::Task<QList<Conversation>> listContactsPage(std::optional<QString> afterNameLower, int pageSize);
    virtual QCoro::Task<QList<Conversation>> searchConversations(QString query, int limit = 30);
    // A file still on the device and never stored goes through the upload
    // again under the same message; anything else is sent anew (by its
    // address, or as a text) and the failed message is deleted.
    virtual QCoro::Task<void> resendMessage(QString conversationId, Message message);
    // Writes the message "queued" at once (with a private copy of the file
    // under the documents folder's "kovra_outbox"), records it in the
    // pending uploads and starts the upload; returns without waiting for it.
    // The upload ends with the message "pending" and its "mediaUrl", or
    // "failed" with "echecTeleversement". Fails when the file is unreadable
    // or the message cannot be written.
    virtual QCoro::Task<void> sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                            std::optional<QString> fileName, QString localPath, QString mimeType,
                                            MessageType type);
    virtual QCoro::Task<void> sendTemplate(QString conversationId, QStringList buttonLabels, QString footer,
                                           QString header, QStringList parameters, QString renderedBody,
                                           QString language, QString templateName);
    virtual QCoro::Task<void> sendInteractive(QString conversationId, QString body, QString kind,
                                              QString listButtonLabel, QVariantList options,
                                              std::optional<QVariantMap> header = std::nullopt);
    virtual QCoro::Task<void> sendContacts(QString conversationId, QVariantList contacts);
    virtual QCoro::Task<void> sendLocation(QString conversationId, QString address, QString name, double latitude,
                                           double longitude);
    virtual QCoro::Task<void> sendAutoContent(QString conversationId, QVariantMap content);
    // Stops the message's upload, deletes its private copy, its pending entry
    // and the message itself; the conversation's summary stays.
    virtual QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId);

private:
    QString tenantId_;
    QString agentName_;
};

// The folder of the private copies of files waiting to be sent (under the
// documents folder).
QString dossierCopiesPrivees();

} // namespace kovra
