#pragma once
// Which branches' business a user sees in the notices: least form of the
// branch scope. A user who is on duty in some branches of the workspace is
// walled to them; everyone else sees everything.
#include "data/resilient_stream.h"
#include "utils/subscription.h"

#include <QSet>
#include <QString>
#include <functional>

namespace kovra {

struct CityScope
{
    QString uid;                  // empty: no user, open
    QSet<QString> mesBranches;    // names of the branches where the user is on duty
    QSet<QString> toutesBranches; // names of every branch of the workspace

    static CityScope ouvert() { return {}; }
    bool cloisonne() const { return !uid.isEmpty() && !mesBranches.isEmpty(); }

    // True when the scope is open, the branch is empty or one of the user's,
    // or the workspace's branches are known and do not include it; otherwise
    // only for what the user entered himself.
    static bool allows(const CityScope &scope, const QString &branche, const QString &saisiParUid);

    // The user's scope from the workspace's branches, again after each
    // change; with an empty uid, one open scope.
    static Subscription watch(const QString &tenantId, const QString &uid, std::function<void(CityScope)> onScope,
                              StreamErrorCallback onError = {});
};

} // namespace kovra
