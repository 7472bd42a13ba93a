#include "services/regles_documents.h"

#include "services/session_functions.h"

#include <functional>

namespace kovra {

using namespace backend;

namespace {

struct DroitsMembre
{
    QString role;
    bool admin = false;
    bool actif = true;
    bool catalogue = false;
    bool ticketsOperations = false;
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

// Whether, from `avant` to `apres`, only the fields `libre` accepts change
// (each one changed, added or removed), every other field staying as it was.
bool seulementCesChamps(const Map &avant, const Map &apres, const std::function<bool(const QString &)> &libre)
{
    for (const auto &[k, v] : avant) {
        if (libre(k))
            continue;
        auto it = apres.find(k);
        if (it == apres.end() || it->second != v)
            return false;
    }
    for (const auto &[k, v] : apres)
        if (!libre(k) && avant.find(k) == avant.end())
            return false;
    return true;
}

// Whether the request updates a stored document and changes only the fields
// `libre` accepts.
bool seulementCesChamps(const RuleRequest &r, const std::function<bool(const QString &)> &libre)
{
    if (r.operation != RuleRequest::Operation::Update || !r.resource || !r.newResource)
        return false;
    return seulementCesChamps(r.resource->fields, r.newResource->fields, libre);
}

// Whether the write changes only the branch mirrors of an account
// ("relationCities", "cashCities"), which the branch screens keep.
bool seulementLesMiroirs(const RuleRequest &r)
{
    return seulementCesChamps(r, [](const QString &k) {
        return k == QLatin1String("relationCities") || k == QLatin1String("cashCities");
    });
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
    f.role = r2;
    f.admin = r2 == QLatin1String("tenant_admin") || r2 == QLatin1String("super_admin");
    f.actif = !(actif && actif->type() == ValueType::Boolean && !actif->toBool());
    f.catalogue = vrai("canCatalogue");
    f.ticketsOperations = vrai("canTicketsOperations");
    f.modeles = vrai("canModelesWhatsapp");
    return f;
}

// Contact reports go to the people who handle them and nowhere else: any
// member files one, open and under his own name; administrators and holders
// of the ticket operations right (an entrance post excepted), with their
// access on, read them and change only their handling; nobody deletes one.
bool gereSignalements(const DroitsMembre &d)
{
    return d.actif && (d.admin || (d.ticketsOperations && d.role != QLatin1String("presence")));
}

bool texte(const Document &doc, const QString &cle)
{
    const Value *v = doc.field(FieldPath::fromSegments({cle}));
    return v && v->type() == ValueType::String;
}

bool signalementDepose(const RuleRequest &r)
{
    static const QStringList kChamps = {QStringLiteral("conversationId"), QStringLiteral("contactName"),
                                        QStringLiteral("motif"),          QStringLiteral("note"),
                                        QStringLiteral("reporterUid"),    QStringLiteral("reporterName"),
                                        QStringLiteral("status"),         QStringLiteral("createdAt")};
    const Document &d = *r.newResource;
    for (const auto &[k, v] : d.fields)
        if (!kChamps.contains(k))
            return false;
    for (const QString &k : kChamps.mid(0, 7))
        if (!texte(d, k))
            return false;
    const Value *cree = d.field(FieldPath::fromSegments({QStringLiteral("createdAt")}));
    return d.field(FieldPath::fromSegments({QStringLiteral("status")}))->toString() == QLatin1String("open")
           && d.field(FieldPath::fromSegments({QStringLiteral("reporterUid")}))->toString() == r.auth->uid
           && cree && cree->type() == ValueType::Timestamp;
}

bool seulementLeTraitement(const RuleRequest &r)
{
    const auto traitement = [](const QString &k) {
        return k == QLatin1String("status") || k == QLatin1String("handledAt") || k == QLatin1String("handledBy");
    };
    if (!r.resource || !r.newResource || !seulementCesChamps(r, traitement))
        return false;
    const Value *statut = r.newResource->field(FieldPath::fromSegments({QStringLiteral("status")}));
    const Value *par = r.newResource->field(FieldPath::fromSegments({QStringLiteral("handledBy")}));
    const Value *le = r.newResource->field(FieldPath::fromSegments({QStringLiteral("handledAt")}));
    return statut && statut->type() == ValueType::String
           && (statut->toString() == QLatin1String("open") || statut->toString() == QLatin1String("done"))
           && (!par || par->type() == ValueType::String) && (!le || le->type() == ValueType::Timestamp);
}

std::optional<bool> signalements(const RuleRequest &r, const QString &tenantId)
{
    if (r.operation == RuleRequest::Operation::Create)
        return signalementDepose(r);
    if (r.operation == RuleRequest::Operation::Delete)
        return false;
    const std::optional<DroitsMembre> droits = droitsDuMembre(r, tenantId);
    if (!droits || !gereSignalements(*droits))
        return false;
    return r.isRead() || seulementLeTraitement(r);
}

// Whether the write (a creation from nothing included) changes nothing but
// the field "shortcut", and leaves it a text or absent.
bool seulementLeRaccourci(const RuleRequest &r)
{
    static const QString cle = QStringLiteral("shortcut");
    const Map vide;
    const Map &apres = r.newResource ? r.newResource->fields : vide;
    if (!seulementCesChamps(r.resource ? r.resource->fields : vide, apres, [](const QString &k) { return k == cle; }))
        return false;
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
        if (segs.at(2) == QLatin1String("reports") && segs.size() <= 4)
            return signalements(r, segs.at(1));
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
