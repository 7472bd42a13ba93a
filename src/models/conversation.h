#pragma once
// One customer conversation as the inbox shows it.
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

    bool operator==(const Conversation &) const = default;
};

} // namespace kovra
