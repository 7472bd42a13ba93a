#include "services/regles_documents.h"

#include "services/session_functions.h"

namespace kovra {

using namespace backend;

namespace {

bool estAdmin(const CallerIdentity &auth)
{
    const QString role = auth.claims.value(QStringLiteral("role")).toString();
    return role == QLatin1String("tenant_admin") || role == QLatin1String("super_admin");
}

bool nomme(const std::optional<Document> &doc, const QString &uid)
{
    if (!doc)
        return false;
    const Value *agents = doc->field(FieldPath::fromSegments({QStringLiteral("agents")}));
    if (!agents || agents->type() != ValueType::Array)
        return false;
    for (const Value &a : agents->toArray())
        if (a.type() == ValueType::String && a.toString() == uid)
            return true;
    return false;
}

bool requeteFiltreeSur(const std::optional<QuerySpec> &query, const QString &uid)
{
    if (!query)
        return false;
    const FieldPath agents = FieldPath::fromSegments({QStringLiteral("agents")});
    for (const Filter &f : query->filters)
        if (f.op == FilterOp::ArrayContains && f.field == agents && f.value.type() == ValueType::String
            && f.value.toString() == uid)
            return true;
    return false;
}

std::optional<bool> liensInternes(const RuleRequest &r)
{
    const CallerIdentity &auth = *r.auth;
    if (estAdmin(auth))
        return std::nullopt;
    switch (r.operation) {
    case RuleRequest::Operation::Get:
        return nomme(r.resource, auth.uid);
    case RuleRequest::Operation::List:
        return requeteFiltreeSur(r.query, auth.uid);
    default:
        return false;
    }
}

// The shared template library: every signed-in user reads it, the
// operator alone writes it.
std::optional<bool> modelesPartages(const RuleRequest &r)
{
    return r.isRead() || estOperateur(r.auth->claims);
}

} // namespace

RuleHook reglesDocuments()
{
    return [](const RuleRequest &r) -> std::optional<bool> {
        if (!r.auth || r.auth->uid.isEmpty())
            return std::nullopt;
        const QStringList &segs = r.path.segments();
        if (!segs.isEmpty() && segs.at(0) == QLatin1String("modelesPartages") && segs.size() <= 2)
            return modelesPartages(r);
        // Only inside the caller's own workspace; the default rules refuse the rest.
        if (segs.size() < 3 || segs.at(0) != QLatin1String("tenants")
            || segs.at(1) != r.auth->claims.value(AccessRules::kTenantClaim).toString())
            return std::nullopt;
        if (segs.at(2) == QLatin1String("liensInternes") && segs.size() <= 4)
            return liensInternes(r);
        // Reminders are written by their server functions only, which stamp
        // who closed or cancelled them: members read them, never write them.
        if (segs.at(2) == QLatin1String("reminders") && segs.size() <= 4 && !r.isRead())
            return false;
        return std::nullopt;
    };
}

} // namespace kovra
