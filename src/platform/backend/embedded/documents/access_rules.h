#pragma once
// Who may read or write what on the embedded document server.
//
// Every request carries the caller's identity token; the server turns it
// into a CallerIdentity and asks AccessRules. The default rules: documents
// under tenants/<t>/... for a signed-in caller whose claim "tenantId" is t;
// users/<uid> (and below) readable by that uid and by members of the same
// workspace (the user document's "tenantId" field equals the caller's
// claim), writable by that uid; tenants/<t>/campaigns/... readable by the
// members and written by the server functions only; a few global collections readable by any
// signed-in caller; everything else denied. A hook may refine them.
#include "platform/backend/call_context.h"
#include "platform/backend/model/query_spec.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra::backend {

// The caller as the server sees it: the same record the functions host and
// the storage server receive.
using CallerIdentity = CallContext;

using IdentityVerifier = TokenVerifier;

struct RuleRequest
{
    enum class Operation { Get, List, Create, Update, Delete };

    Operation operation = Operation::Get;
    ResourcePath path;                  // the document, or the collection of a List
    std::optional<CallerIdentity> auth; // nullopt: not signed in
    std::optional<Document> resource;   // the stored document before the request
    std::optional<Document> newResource; // Create/Update: the document after the write
    std::optional<QuerySpec> query;     // List: the query asked
    // Reads another stored document (as rules' get()); empty in pure tests.
    std::function<std::optional<Document>(const ResourcePath &)> lookup;

    bool isRead() const { return operation == Operation::Get || operation == Operation::List; }
};

// allow (true), deny (false) or nullopt to fall back to the default rules.
using RuleHook = std::function<std::optional<bool>(const RuleRequest &)>;

class AccessRules
{
public:
    static inline const QString kTenantClaim = QStringLiteral("tenantId");
    static inline const QString kWorkspaceField = QStringLiteral("tenantId");

    AccessRules();

    void setHook(RuleHook hook) { hook_ = std::move(hook); }
    void setGlobalCollections(QStringList ids) { globals_ = std::move(ids); }
    const QStringList &globalCollections() const { return globals_; }

    // The hook's answer when it gives one, else the default rules.
    bool allows(const RuleRequest &request) const;
    bool defaultAllows(const RuleRequest &request) const;

    // "permission-denied", "Accès refusé à <path>".
    static BackendError denied(const ResourcePath &path);

private:
    RuleHook hook_;
    QStringList globals_;
};

} // namespace kovra::backend
