#pragma once
// Workspaces that the rules of the tabs and menus single out by their
// identifier: those where the ticket feature is on (only the house
// workspace) and the brokerage firm's own workspace, whose back office the
// suite bridges.
#include <QString>

namespace kovra {

// The brokerage firm's own workspace identifier, fixed for every deployment.
inline const QString kEspaceQlnd = QStringLiteral("vorsanel");

// Whether the ticket feature is on for this workspace: only the house one.
bool ticketsActifs(const QString &tenantId);
// Whether this is the brokerage firm's workspace; an empty identifier never is.
bool estQlnd(const QString &tenantId);

} // namespace kovra
