#pragma once
// Which entries the "⋮" menu of a customer conversation offers, in their
// order, for a user, a workspace and a conversation at the moment the menu
// opens. Pure: `ActionsConversation` builds the menu from it and runs the
// chosen key. An entry the user's rights do not allow is absent.
#include "models/app_user.h"
#include "models/conversation.h"
#include "models/tenant.h"

#include <QList>
#include <QString>
#include <optional>

namespace kovra {

struct EntreeMenu
{
    QString cle;     // empty: a divider
    QString libelle; // for "aide" the shared help entry's own text
    bool separateur() const { return cle.isEmpty(); }
    bool operator==(const EntreeMenu &) const = default;
};

struct ContexteMenu
{
    std::optional<AppUser> user;
    std::optional<Tenant> tenant; // the workspace record, when loaded
    Conversation conversation;
    // The call service says a request for permission to call is useful.
    bool autorisationAppelUtile = false;
    // The client has orders waiting for delivery.
    bool commandesALivrer = false;
};

QList<EntreeMenu> entreesMenuConversation(const ContexteMenu &contexte);

} // namespace kovra
