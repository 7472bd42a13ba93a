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

} // namespace kovra
