#include "services/regles_documents.h"

#include "services/session_functions.h"

namespace kovra {

using namespace backend;

namespace {

struct DroitsMembre
{
    bool admin = false;
    bool actif = true;
    bool catalogue = false;
    bool modeles = false;
};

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

// Whether the write changes only the branch mirrors of an account
// ("relationCities", "cashCities"), which the branch screens keep.
bool seulementLesMiroirs(const RuleRequest &r)
{
    if (r.operation != RuleRequest::Operation::Update || !r.resource || !r.newResource)
        return false;
    const auto miroir = [](const QString &k) {
        return k == QLatin1String("relationCities") || k == QLatin1String("cashCities");
    };
    for (const auto &[k, v] : r.resource->fields) {
        if (miroir(k))
            continue;
        auto it = r.newResource->fields.find(k);
        if (it == r.newResource->fields.end() || it->second != v)
            return false;
    }
    for (const auto &[k, v] : r.newResource->fields)
        if (!miroir(k) && r.resource->fields.find(k) == r.resource->fields.end())
            return false;
    return true;
}

// The caller's rights as his account document holds them now (the token's
// claims would lag behind a withdrawn right).
std::optional<DroitsMembre> droitsDuMembre(const RuleRequest &r, const QString &tenantId)
{
    if (!r.lookup)
        return std::nullopt;
    auto cheminMembre = ResourcePath::fromSegments({QStringLiteral("tenants"), tenantId, QStringLiteral("users"), r.auth->uid});
    if (!cheminMembre)
        return std::nullopt;
    const std::optional<Document> membre = r.lookup(*cheminMembre);
    if (!membre)
        return std::nullopt;
    const auto vrai = [&membre](const char *cle) {
        const Value *v = membre->field(FieldPath::fromSegments({QString::fromLatin1(cle)}));
        return v && v->type() == ValueType::Boolean && v->toBool();
    };
    const Value *role = membre->field(FieldPath::fromSegments({QStringLiteral("role")}));
    const QString r2 = role && role->type() == ValueType::String ? role->toString() : QString();
    const Value *actif = membre->field(FieldPath::fromSegments({QStringLiteral("actif")}));
    DroitsMembre f;
    f.admin = r2 == QLatin1String("tenant_admin") || r2 == QLatin1String("super_admin");
    f.actif = !(actif && actif->type() == ValueType::Boolean && !actif->toBool());
    f.catalogue = vrai("canCatalogue");
    f.modeles = vrai("canModelesWhatsapp");
    return f;
}

// Whether the write changes nothing but the field "shortcut", and leaves
// it a text or absent.
bool seulementLeRaccourci(const RuleRequest &r)
{
    static const QString cle = QStringLiteral("shortcut");
    const Map vide;
    const Map &avant = r.resource ? r.resource->fields : vide;
    const Map &apres = r.newResource ? r.newResource->fields : vide;
    for (const Map *cote : {&avant, &apres}) {
        for (const auto &[k, v] : *cote) {
            if (k == cle)
                continue;
            const auto a = avant.find(k);
            const auto b = apres.find(k);
            if (a == avant.end() || b == apres.end() || a->second != b->second)
                return false;
        }
    }
    const auto raccourci = apres.find(cle);
    return raccourci == apres.end() || raccourci->second.type() == ValueType::String;
}

// tenants/<t>/templateMeta/<template name>: members read; administrators
// and holders of the template right (read from the account document at
// each write) write the "/" shortcut and nothing else: the creation time
// and the rest are the template functions'. A document goes only when it
// holds nothing but the shortcut.
std::optional<bool> templateMeta(const RuleRequest &r, const QString &tenantId)
{
    if (r.isRead())
        return std::nullopt;
    if (r.path.segments().size() != 4)
        return false;
    const std::optional<DroitsMembre> droits = droitsDuMembre(r, tenantId);
    if (!droits || !droits->actif || !(droits->admin || droits->modeles))
        return false;
    if (r.operation == RuleRequest::Operation::Delete) {
        if (!r.resource)
            return true;
        for (const auto &[k, v] : r.resource->fields)
            if (k != QLatin1String("shortcut"))
                return false;
        return true;
    }
    return seulementLeRaccourci(r);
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
        // Account documents carry roles, rights, bars and access: they are
        // written by the account functions only, save the branch mirrors an
        // administrator's branch screen keeps on them.
        if (segs.at(2) == QLatin1String("users") && segs.size() == 4 && !r.isRead())
            return estAdmin(*r.auth) && seulementLesMiroirs(r) ? std::nullopt : std::optional<bool>(false);
        if (segs.at(2) == QLatin1String("comptesSupprimes") && !r.isRead())
            return false;
        if (segs.at(2) == QLatin1String("templateMeta"))
            if (const std::optional<bool> reponse = templateMeta(r, segs.at(1)))
                return reponse;
        // Articles, prices and categories: administrators and holders of the
        // catalogue right, read from the account document at each write.
        if ((segs.at(2) == QLatin1String("catalog") || segs.at(2) == QLatin1String("categories")) && segs.size() <= 4
            && !r.isRead()) {
            const std::optional<DroitsMembre> droits = droitsDuMembre(r, segs.at(1));
            if (!droits || !droits->actif || !(droits->admin || droits->catalogue))
                return false;
        }
        return std::nullopt;
    };
}

} // namespace kovra
