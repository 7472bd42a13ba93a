#pragma once
// The house workspace: the operator's own workspace, one identifier for the
// whole deployment (BackendConfig::houseTenantId). Some rights open only
// inside it.
#include <QString>

namespace kovra::house {

// The configured identifier; read once from BackendConfig on first use unless
// setId() was called before. Empty: no workspace is the house one.
QString id();
// Sets the identifier for the process (start-up, tests).
void setId(const QString &id);
// Whether this workspace is the house one; an empty identifier never is.
bool isHouse(const QString &tenantId);

} // namespace kovra::house
