#pragma once
// One customer conversation as the inbox and the conversation screen show
// it: an immutable value built by the local store's and the remote
// repository's readers; a change gives a new value through a copy method.
#include "models/ad_referral.h"
#include "models/client_details.h"
#include "models/external_origin.h"
#include "models/message.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace kovra {

struct Conversation
{
    QString id;
    QString contactName;
    QString phone;
    std::optional<QString> avatarUrl;
    QString lastMessagePreview;
    QDateTime lastMessageTime;
    int unreadCount = 0;
    bool lastFromMe = false;
    std::optional<QDateTime> windowExpiresAt;
    std::optional<QString> stage;
    std::optional<QDateTime> stageAt;
    std::optional<QString> lostReason;
    std::optional<QString> stageNote;
    std::optional<QString> assignedTo;
    std::optional<QString> assignedToName;
    QString status = QStringLiteral("open");
    std::optional<QString> city;
    bool worker = false;
    bool aiMuted = false;
    bool blocked = false;
    bool invalidPhone = false;
    QString rawPhone;
    std::optional<AdReferral> referral;
    std::optional<QDateTime> freeWindowExpiresAt;
    std::optional<ExternalOrigin> externalOrigin;
    ClientDetails voravoda;
    bool followUpActive = false;
    std::optional<QDateTime> followUpDueAt;
    int followUpStage = 0;
    std::optional<QDateTime> followUpStartedAt;
    bool followUpBlocked = false;

    // The stored name of the staff flag is "worker".
    bool isWorker() const { return worker; }

    // A copy with the stage, the lost reason and the note replaced (none
    // clears); `stageAt` and everything else unchanged.
    Conversation withStage(std::optional<QString> newStage, std::optional<QString> newLostReason,
                           std::optional<QString> newStageNote) const;
    // A copy with the client's details replaced and, when given, the name.
    Conversation withContact(ClientDetails business, std::optional<QString> newContactName = std::nullopt) const;
    // Up to two initials of the contact name (first and last word), upper
    // case, each a whole user-perceived character; "?" for a blank name.
    QString initials() const;

    // The customer-service window. WhatsApp takes free text only inside it;
    // its end is written on the document by the server, never computed here.
    // `at` is the instant the screen was built, so the answer holds until
    // the screen is built again.
    static constexpr qint64 kFenetreMs = 24LL * 60 * 60 * 1000;
    // The stored end is strictly later than `at`.
    bool windowOpenAt(const QDateTime &at) const;
    // The same on the free-entry period an advertisement opened.
    bool freeWindowOpenAt(const QDateTime &at) const;
    // Open by the stored end, else when the newest incoming message of
    // `messages` (oldest first) is less than 24 h before `at` (or after it).
    bool windowOpenWith(const QDateTime &at, const QList<Message> &messages) const;

    bool operator==(const Conversation &) const = default;
};

} // namespace kovra
