#include "platform/backend/access_rules.h"

namespace kovra::backend {

AccessRules::AccessRules() : globals_{QStringLiteral("voravodaSectors")} {}

bool AccessRules::allows(const RuleRequest &request) const
{
    if (hook_) {
        if (const std::optional<bool> answer = hook_(request))
            return *answer;
    }
    return defaultAllows(request);
}

bool AccessRules::defaultAllows(const RuleRequest &r) const
{
    if (!r.auth || r.auth->uid.isEmpty())
        return false;
    const QStringList &segs = r.path.segments();
    if (segs.isEmpty())
        return false;
    const QString tenantClaim = r.auth->claims.value(kTenantClaim).toString();

    if (segs.front() == QLatin1String("tenants")) {
        // Listing the tenants themselves would reveal other workspaces.
        return segs.size() >= 2 && !tenantClaim.isEmpty() && segs.at(1) == tenantClaim;
    }

    if (segs.front() == QLatin1String("users")) {
        if (segs.size() == 1) {
            // A list of users is only safe when the query itself is confined
            // to the caller's workspace.
            if (r.operation != RuleRequest::Operation::List || !r.query || tenantClaim.isEmpty())
                return false;
            const FieldPath workspace = FieldPath::fromSegments({kWorkspaceField});
            for (const Filter &f : r.query->filters) {
                if (f.op == FilterOp::Equal && f.field == workspace && f.value.type() == ValueType::String
                    && f.value.toString() == tenantClaim)
                    return true;
            }
            return false;
        }
        const QString owner = segs.at(1);
        if (owner == r.auth->uid)
            return true;
        if (!r.isRead() || tenantClaim.isEmpty())
            return false;
        std::optional<Document> userDoc;
        if (segs.size() == 2 && r.operation == RuleRequest::Operation::Get)
            userDoc = r.resource;
        else if (r.lookup) {
            if (auto userPath = ResourcePath::fromSegments({QStringLiteral("users"), owner}))
                userDoc = r.lookup(*userPath);
        }
        if (!userDoc)
            return false;
        const Value *ws = userDoc->field(FieldPath::fromSegments({kWorkspaceField}));
        return ws && ws->type() == ValueType::String && ws->toString() == tenantClaim;
    }

    if (globals_.contains(segs.front()))
        return r.isRead();
    return false;
}

BackendError AccessRules::denied(const ResourcePath &path)
{
    return firestoreError(code::PermissionDenied, QStringLiteral("Accès refusé à %1").arg(path.toString()));
}

} // namespace kovra::backend
