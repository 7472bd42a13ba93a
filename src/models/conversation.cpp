#include "models/conversation.h"

#include "utils/graphemes.h"


namespace kovra {

Conversation Conversation::withStage(std::optional<QString> newStage, std::optional<QString> newLostReason,
                                     std::optional<QString> newStageNote) const
{
    Conversation copie = *this;
    copie.stage = std::move(newStage);
    copie.lostReason = std::move(newLostReason);
    copie.stageNote = std::move(newStageNote);
    return copie;
}

Conversation Conversation::withContact(ClientDetails business, std::optional<QString> newContactName) const
{
    Conversation copie = *this;
    copie.voravoda = std::move(business);
    if (newContactName)
        copie.contactName = std::move(*newContactName);
    return copie;
}

QString Conversation::initials() const
{
    return initialesDuNom(contactName);
}

bool Conversation::windowOpenAt(const QDateTime &at) const
{
    return windowExpiresAt && *windowExpiresAt > at;
}

bool Conversation::freeWindowOpenAt(const QDateTime &at) const
{
    return freeWindowExpiresAt && *freeWindowExpiresAt > at;
}

bool Conversation::windowOpenWith(const QDateTime &at, const QList<Message> &messages) const
{
    if (windowOpenAt(at))
        return true;
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->direction != MessageDirection::incoming)
            continue;
        return at.toMSecsSinceEpoch() - it->timestamp.toMSecsSinceEpoch() < kFenetreMs;
    }
    return false;
}

} // namespace kovra
