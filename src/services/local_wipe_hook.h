#pragma once
// The process-wide hook a forced close calls to wipe a workspace's local
// conversations: the application entry installs it (stop the
// synchronisation, then have the local database forget that workspace's
// conversations, messages, visibility rows, chip counters and full-text
// rows). Empty until then.
#include <QCoroTask>
#include <QString>
#include <functional>

namespace kovra {

using OublierDiscussionsLocales = std::function<QCoro::Task<void>(QString tenantId)>;

void setOublierDiscussionsLocales(OublierDiscussionsLocales hook);
// A copy: the caller may await it while another one is installed.
OublierDiscussionsLocales oublierDiscussionsLocales();

} // namespace kovra
