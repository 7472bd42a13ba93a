#include "ui/inbox/menu_discussions.h"

#include "models/house_workspace.h"

namespace kovra {

QList<EntreeMenuDiscussions> entreesMenuDiscussions(const AppUser *user, std::optional<bool> whatsapp, bool listeVide)
{
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    QList<EntreeMenuDiscussions> out;
    out.append({S("select"), S("Sélectionner des discussions"), S("checklist"), !listeVide});
    out.append({S("search_messages"), S("Rechercher dans les messages"), S("manage_search")});
    if (user && user->mayCreateContact())
        out.append({S("add_contacts"), S("Enregistrer des contacts"), S("person_add")});
    if (user && house::isHouse(user->tenantId()) && !user->isAdmin() &&
        !(user->isTechnician() && user->mayVoirComptes()))
        out.append({S("clients"), user->isCommercial() ? S("Mes clients") : S("Clients (tous les contacts)"),
                    S("contacts")});
    out.append({S("blocked"), S("Contacts bloqués"), S("block")});
    if (!whatsapp || *whatsapp)
        out.append({S("broadcast"), S("Envoyer un modèle"), S("campaign")});
    return out;
}

QString titreRepertoire(const AppUser &user)
{
    return user.isCommercial() ? QStringLiteral("Mes clients") : QStringLiteral("Clients");
}

} // namespace kovra
