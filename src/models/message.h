#pragma once
// One message of a conversation thread: an immutable value built by the
// local store's and the remote repository's readers and read by the thread,
// the message actions and the composer's reply. The extras of a message
// (a shared position, shared contact cards, a forwarding mark) travel as
// the JSON text of `extrasJson` and are read back by their getters.
#include "models/message_extras.h"
#include "platform/backend/model/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace kovra {

enum class MessageDirection { incoming, outgoing };
enum class MessageStatus { queued, pending, sent, delivered, read, failed };
enum class MessageType { text, image, audio, video, document, template_, interactive, system };

struct Message
{
    QString id;
    QString conversationId;
    MessageDirection direction = MessageDirection::incoming;
    MessageType type = MessageType::text;
    QString text;
    QDateTime timestamp; // what the thread sorts by
    MessageStatus status = MessageStatus::sent;
    std::optional<QString> mediaUrl;
    std::optional<QString> mimeType;
    std::optional<QString> caption;
    std::optional<qint64> mediaSize;
    std::optional<qint64> mediaDurationMs;
    std::optional<QString> agentName;
    std::optional<QString> wamid;
    std::optional<QString> replyToWamid;
    std::optional<QString> replyToText;
    std::optional<bool> replyToFromMe;
    std::optional<QString> templateHeader;
    std::optional<QString> templateFooter;
    std::optional<QStringList> templateButtons;
    std::optional<QString> reaction;
    std::optional<QString> localPath;
    std::optional<QString> transcript;
    std::optional<QString> extrasJson;

    bool isOutgoing() const { return direction == MessageDirection::outgoing; }
    // The extras, read afresh at each call (models/message_extras).
    std::optional<PositionPartagee> position() const { return positionDe(extrasJson); }
    QList<ContactPartage> contactsPartages() const { return contactsDe(extrasJson); }
    // Empty when the message was not forwarded.
    QString transfere() const { return transfereDe(extrasJson); }

    bool operator==(const Message &) const = default;
};

// The extras a message document carries beside its own fields, as the JSON
// text the local store keeps: {"location": {"lat", "lng", "name", "address"},
// "contacts": [...], "transfere": "..."}, each key only when it applies, in
// that order; null when none applies.
std::optional<QString> extrasDepuisFirestore(const backend::Map &data);

} // namespace kovra
