#pragma once
// The default of the conversation notifications of a team account, shared by
// the signed-in user's record and the edit-user form.
#include <QString>

namespace kovra {

// Whether a user who has not chosen gets a notification at each incoming
// WhatsApp message: administrators and holders of either ticket right do;
// then "commercial" does, "technicien", "comptable", "presence" and
// "conseiller" do not, and any other role does unless the ticket feature is
// active for the workspace (only in the house workspace).
bool recoitDiscussionsParDefaut(bool canTicketsOperations, bool canTicketsRelationClient, const QString &role,
                                const QString &tenantId);

} // namespace kovra
