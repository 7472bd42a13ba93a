#pragma once
// Writes a customer-message push straight into the local store: the message
// row, and its effect on the conversation (preview, time, unread count), so
// that the inbox and the conversation show it before the synchronisation
// brings the hosted documents, which later replace both rows whole. Needs no
// window nor listener: the push handler of the notification service calls
// it with the store it opened (or the application's own while it runs).
//
// Only pushes of type "message" with a workspace, a conversation and a
// message id are written; an incomplete one is logged and ignored. A
// message already stored changes nothing, so a push delivered twice counts
// its unread once. Each push's check and writes stand or fall together, so
// two deliveries of one push at the same moment still count once and a
// failure leaves nothing half written. Pushes that arrive while the store's
// worker is busy are written together in one transaction (a savepoint each):
// a burst pays one commit. Never throws: failures are logged
// ("[PUSH] ingestion impossible : ...") and answered Echec.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra::db {
class AppDatabase;
}

namespace kovra {

// What a push's data map says of its message, read through the text form
// of each value.
struct MessagePousse
{
    QString tenantId;
    QString conversationId;
    QString messageId;
    qint64 timestampMs = 0;
    QString text;
    QString caption;
    QString msgType;
    QString mediaUrl;
    QString mimeType;
    std::optional<qint64> mediaSize;
    std::optional<qint64> mediaDurationMs;
    QString contactName;

    // None unless the push is a complete message push. `nowMs` stands for
    // a missing or malformed time.
    static std::optional<MessagePousse> lire(const QVariantMap &data, qint64 nowMs);
    // "📷 Photo", "🎬 Vidéo", "🎤 Message vocal", "📄 Document" or "Message"
    // when neither text nor caption.
    QString apercu() const;
};

enum class IssueIngestion { Ignoree, DejaConnue, Ecrite, Echec };

QCoro::Task<IssueIngestion> ingestPushMessage(db::AppDatabase &database, QVariantMap data);

} // namespace kovra
