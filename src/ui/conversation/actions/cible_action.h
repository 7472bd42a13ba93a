#pragma once
// What one action of the conversation menu works on, copied when it starts
// so that the screen may go away meanwhile: the screen (guarded), the
// conversation, the signed-in user, the back-arrow facts and the sources.
#include "models/app_user.h"
#include "models/conversation.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/conversation/ecran/crochets_conversation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace kovra {

class ChatController;

struct CibleAction
{
    QPointer<QWidget> contexte;
    Conversation conversation;
    std::optional<AppUser> user;
    bool retour = false;
    std::function<void()> surRetour;
    AideEcran aide;
    std::function<ChatController *()> chat;
    // The sheets of other modules (completed from the application's).
    CrochetsConversation crochets;

    QString tenantId() const { return user ? user->tenantId() : QString(); }
    // The trimmed company of the business details, else the contact name.
    QString entreprise() const;
    // The phone, else the conversation identifier.
    QString telephoneOuId() const;
    // The inbox state; throws SessionDiscussionsAbsente without one.
    ChatController &chatDe() const;
    void dire(const BarreMessage &message) const;
    // Closes the conversation when the screen shows a back arrow.
    void fermerSiRetour() const;
};

// Report, block and delete (actions_contact.cpp).
QCoro::Task<void> bloquerContact(CibleAction cible);
QCoro::Task<void> signalerContact(CibleAction cible);
QCoro::Task<void> supprimerContact(CibleAction cible);

} // namespace kovra
