#pragma once
// One customer conversation as the inbox and the conversation screen show
// it: an immutable value built by the local store's and the remote
// repository's readers; a change gives a new value through a copy method.
#include "models/ad_referral.h"
#include "models/client_details.h"
#include "models/external_origin.h"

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

    bool operator==(const Conversation &) const = default;
};

} // namespace kovra
