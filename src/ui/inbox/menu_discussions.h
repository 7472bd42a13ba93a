#pragma once
// The conversation list's own menu: which entries it offers to this user in
// this workspace (entreesMenuDiscussions, pure) and the French texts of its
// entries. The panel adds the navigation entries after them when it is not
// shown as a tab of the bar, and runs a choice (inbox_panel.cpp).
#include "models/app_user.h"

#include <QList>
#include <QString>
#include <optional>

namespace kovra {

struct EntreeMenuDiscussions
{
    QString cle; // "select", "search_messages", "add_contacts", "clients", "blocked", "broadcast"
    QString libelle;
    QString icone;
    bool active = true;
};

// `whatsapp`: the workspace's WhatsApp module, none while the workspace
// record is not loaded; `listeVide`: the list shows no conversation.
QList<EntreeMenuDiscussions> entreesMenuDiscussions(const AppUser *user, std::optional<bool> whatsapp, bool listeVide);

// The title of the customer directory for this user.
QString titreRepertoire(const AppUser &user);

} // namespace kovra
