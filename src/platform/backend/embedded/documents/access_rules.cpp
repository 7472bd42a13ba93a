#include "platform/backend/embedded/documents/access_rules.h"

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

namespace {

bool isAdminClaim(const QVariantMap &claims)
{
    const QString role = claims.value(QStringLiteral("role")).toString();
    return role == QLatin1String("tenant_admin") || role == QLatin1String("super_admin");
}

// Fields that decide who a user is and what he may do: only an administrator
// (or the server) sets them; the user himself must not.
bool isProtectedField(const QString &key)
{
    return key == QLatin1String("role") || key == QLatin1String("tenantId") || key == QLatin1String("billing")
           || key == QLatin1String("sessionsRevoquees")
           || (key.startsWith(QLatin1String("can")) && key.size() > 3 && key.at(3).isUpper());
}

const Value *topField(const std::optional<Document> &doc, const QString &key)
{
    if (!doc)
        return nullptr;
    auto it = doc->fields.find(key);
    return it == doc->fields.end() ? nullptr : &it->second;
}

bool writeChangesProtectedField(const RuleRequest &r)
{
    if (r.operation == RuleRequest::Operation::Delete)
        return r.resource.has_value();
    QStringList keys;
    if (r.resource)
        for (const auto &[k, v] : r.resource->fields)
            keys << k;
    if (r.newResource)
        for (const auto &[k, v] : r.newResource->fields)
            keys << k;
    for (const QString &key : keys) {
        if (!isProtectedField(key))
            continue;
        const Value *before = topField(r.resource, key);
        const Value *after = topField(r.newResource, key);
        if (!before != !after || (before && *before != *after))
            return true;
    }
    return false;
}

} // namespace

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
        if (segs.size() < 2 || tenantClaim.isEmpty() || segs.at(1) != tenantClaim)
            return false;
        // A member's record carries his role and rights: only an administrator
        // changes them, and nobody else's record is a member's to write.
        if (segs.size() == 4 && segs.at(2) == QLatin1String("users") && !r.isRead() && !isAdminClaim(r.auth->claims))
            return segs.at(3) == r.auth->uid && !writeChangesProtectedField(r);
        // Campaign documents (and anything under them) are the server
        // functions' record of what was sent: no client writes them.
        if (segs.size() >= 4 && segs.at(2) == QLatin1String("campaigns") && !r.isRead())
            return false;
        return true;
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
        if (owner == r.auth->uid) {
            // Sign-in trusts the workspace and role of this document: its owner
            // may not change them.
            if (segs.size() == 2 && !r.isRead() && writeChangesProtectedField(r))
                return false;
            return true;
        }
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
