#pragma once
// Server side of the team account functions on the embedded backend, for
// what their effects on the account documents are fixed:
//
//   "createTenantUser"   {email, password, displayName, role, civility, ...rights, cityId, tabs}
//                        -> {"uid"}   the sign-in account (claims: workspace and role), users/<uid>
//                                     and the member document tenants/<t>/users/<uid>
//   "adminUpdateUser"    {uid, ...changes} | {uid, actif} | {uid, deconnecter: true} -> null
//   "compteSupprimer"    {uid, verifier: true} -> {"traces": [...]};  {uid} -> null (no trace only)
//   "zlmoBasculer"       {uid, vers: "conseiller" | "commercial"} -> null
//   "maBarreEnregistrer" {tabs} -> null   the caller's own bar
//
// The caller's workspace comes from the token's server-set claim, his role
// from his member document; every function but the last is for
// administrators of that workspace, on accounts of that workspace; a
// "super_admin" account (and that role) is out of a "tenant_admin"'s reach,
// and nobody cuts, switches or deletes his own account. Signing devices out
// ends the sign-in sessions and stamps "sessionsRevoquees" with the reason
// the session watch shows ("desactive", "mot_de_passe", "email",
// "deconnecte", "role"). The traces of an account are the workspace's
// records this suite keeps with an author or an assignee: sales and
// collections (operations.userUid), conversations (assignedTo) and reminders
// (createdBy, assignedTo).
//
// "provisionTenant" is not served: where a workspace's WhatsApp number and
// access token are kept is a hosted server's; it answers "unavailable".
#include "platform/backend/embedded/embedded_backend.h"

namespace kovra {

void registerAccountFunctions(backend::EmbeddedBackend &backend);

} // namespace kovra
