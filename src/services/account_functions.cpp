#include "services/account_functions.h"

#include "models/app_user.h"
#include "models/droits_equipe.h"
#include "models/map_fields.h"
#include "platform/backend/auth.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "utils/log.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovra {

using namespace backend;

namespace {

const QString kTag = QStringLiteral("COMPTES");
constexpr int kMaxOnglets = 25;

FunctionError invalide(const QString &m) { return FunctionError(QString::fromLatin1(code::InvalidArgument), m); }
FunctionError refuse(const QString &m) { return FunctionError(QString::fromLatin1(code::PermissionDenied), m); }
FunctionError introuvable() { return FunctionError(QString::fromLatin1(code::NotFound), QStringLiteral("Compte introuvable dans l'entreprise.")); }

const QStringList &rolesConnus()
{
    static const QStringList roles = {QStringLiteral("agent"),      QStringLiteral("tenant_admin"),
                                      QStringLiteral("super_admin"), QStringLiteral("commercial"),
                                      QStringLiteral("comptable"),  QStringLiteral("technicien"),
                                      QStringLiteral("presence"),   QStringLiteral("conseiller")};
    return roles;
}

bool identifiantValide(const QString &id)
{
    return !id.isEmpty() && id.size() <= 128 && !id.contains(QLatin1Char('/')) && id != QLatin1String(".")
           && id != QLatin1String("..");
}

ResourcePath chemin(const QStringList &segments) { return ResourcePath::fromSegments(segments).take(); }
ResourcePath cheminMembre(const QString &t, const QString &uid) { return chemin({QStringLiteral("tenants"), t, QStringLiteral("users"), uid}); }
ResourcePath cheminUtilisateur(const QString &uid) { return chemin({QStringLiteral("users"), uid}); }

QString texteDe(const QJsonObject &o, const QString &cle)
{
    const QJsonValue v = o.value(cle);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw invalide(QStringLiteral("Valeur invalide pour « %1 ».").arg(cle));
    return v.toString();
}

bool booleenDe(const QJsonObject &o, const QString &cle, bool defaut)
{
    const QJsonValue v = o.value(cle);
    if (v.isUndefined() || v.isNull())
        return defaut;
    if (!v.isBool())
        throw invalide(QStringLiteral("Valeur invalide pour « %1 ».").arg(cle));
    return v.toBool();
}

QString civiliteDe(const QJsonObject &o)
{
    const QString c = texteDe(o, QStringLiteral("civility"));
    if (!c.isEmpty() && c != QLatin1String("m") && c != QLatin1String("mme"))
        throw invalide(QStringLiteral("Civilité invalide."));
    return c;
}

Value ongletsDe(const QJsonValue &v)
{
    if (!v.isUndefined() && !v.isNull() && !v.isArray())
        throw invalide(QStringLiteral("Liste d'écrans invalide."));
    Array a;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isString())
            throw invalide(QStringLiteral("Liste d'écrans invalide."));
        const QString cle = e.toString().trimmed();
        if (cle.isEmpty())
            continue;
        if (cle.size() > 64 || int(a.size()) >= kMaxOnglets)
            throw invalide(QStringLiteral("Liste d'écrans invalide."));
        a.push_back(Value(cle));
    }
    return Value(std::move(a));
}

Value revocation(const QString &motif)
{
    return Value(Map{{QStringLiteral("a"), Value::serverTimestamp()}, {QStringLiteral("motif"), Value(motif)}});
}

BackendError erreurAuth(const BackendError &e)
{
    if (e.is(authcode::EmailAlreadyInUse))
        return firestoreError(code::AlreadyExists, QStringLiteral("Cette adresse e-mail est déjà utilisée par un autre compte."));
    if (e.is(authcode::InvalidEmail))
        return firestoreError(code::InvalidArgument, QStringLiteral("L'adresse e-mail est mal formée."));
    if (e.is(authcode::WeakPassword))
        return firestoreError(code::InvalidArgument, QStringLiteral("Le mot de passe doit faire au moins 6 caractères."));
    return e;
}

[[noreturn]] void echouer(const BackendError &e)
{
    const BackendError f = erreurAuth(e);
    if (FunctionsHost::isKnownCode(f.code))
        throw FunctionError(f.code, f.message);
    throw FunctionError(QString::fromLatin1(code::Internal), QStringLiteral("Erreur du service de connexion."));
}

void exiger(const Status &s)
{
    if (!s)
        echouer(s.error());
}

struct Administrateur
{
    QString tenantId;
    QString uid;
    AppUser membre;

    QString nom() const
    {
        const QString n = membre.displayName().trimmed();
        return n.isEmpty() ? membre.email() : n;
    }
};

QString espaceDe(const CallContext &ctx)
{
    const QVariant claim = ctx.claims.value(QStringLiteral("tenantId"));
    const QString t = claim.typeId() == QMetaType::QString ? claim.toString() : QString();
    if (!identifiantValide(t))
        throw FunctionError(QString::fromLatin1(code::FailedPrecondition),
                            QStringLiteral("Ce compte n'est rattaché à aucune entreprise."));
    return t;
}

QCoro::Task<Administrateur> administrateur(EmbeddedDocumentServer &docs, CallContext ctx)
{
    const QString t = espaceDe(ctx);
    auto lecture = docs.adminGet(cheminMembre(t, ctx.uid));
    const std::optional<Document> membre = co_await std::move(lecture);
    if (!membre)
        throw refuse(QStringLiteral("Compte introuvable dans l'entreprise."));
    Administrateur a{t, ctx.uid, AppUser::fromMap(ctx.uid, mapToVariant(membre->fields))};
    if (!a.membre.isAdmin() || !fields::isNotFalse(mapToVariant(membre->fields).value(QStringLiteral("actif"))))
        throw refuse(QStringLiteral("Réservé aux administrateurs de l'entreprise."));
    co_return a;
}

// A member of the administrator's workspace that he may change.
struct Cible
{
    QString uid;
    QVariantMap donnees;
    QString role() const { return donnees.value(QStringLiteral("role")).toString().isEmpty() ? QStringLiteral("agent") : donnees.value(QStringLiteral("role")).toString(); }
};

QCoro::Task<Cible> cible(EmbeddedDocumentServer &docs, Administrateur a, QString uid)
{
    if (!identifiantValide(uid))
        throw invalide(QStringLiteral("Compte non précisé."));
    auto lecture = docs.adminGet(cheminMembre(a.tenantId, uid));
    const std::optional<Document> d = co_await std::move(lecture);
    if (!d)
        throw introuvable();
    Cible c{uid, mapToVariant(d->fields)};
    if (c.role() == QLatin1String("super_admin") && !a.membre.isSuperAdmin())
        throw refuse(QStringLiteral("Ce compte ne peut être changé que par un super administrateur."));
    co_return c;
}

void verifierRole(const Administrateur &a, const QString &role)
{
    if (!rolesConnus().contains(role))
        throw invalide(QStringLiteral("Rôle inconnu."));
    if (role == QLatin1String("super_admin") && !a.membre.isSuperAdmin())
        throw refuse(QStringLiteral("Seul un super administrateur peut donner ce rôle."));
}

Status poserRole(EmbeddedAuthServer &auth, const QString &uid, const QString &tenantId, const QString &role)
{
    Result<AuthUserRecord> compte = auth.getUser(uid);
    if (!compte)
        return compte.error();
    QVariantMap claims = compte->customClaims;
    claims.insert(QStringLiteral("tenantId"), tenantId);
    claims.insert(QStringLiteral("role"), role);
    return auth.setCustomClaims(uid, claims);
}

// --- createTenantUser ----------------------------------------------------------

QCoro::Task<QJsonValue> creer(EmbeddedBackend &b, CallContext ctx, QJsonValue data)
{
    const Administrateur a = co_await administrateur(b.documentServer(), ctx);
    const QJsonObject o = data.toObject();
    const QString email = texteDe(o, QStringLiteral("email")).trimmed().toLower();
    const QString password = texteDe(o, QStringLiteral("password"));
    log::maskSecret(password);
    const QString nom = texteDe(o, QStringLiteral("displayName")).trimmed();
    QString role = texteDe(o, QStringLiteral("role")).trimmed();
    if (role.isEmpty())
        role = QStringLiteral("agent");
    if (nom.isEmpty())
        throw invalide(QStringLiteral("Le nom du compte est obligatoire."));
    verifierRole(a, role);

    const QHash<QString, bool> defauts = droitsNouveauCompte();
    Map membre{{QStringLiteral("displayName"), Value(nom)},
               {QStringLiteral("email"), Value(email)},
               {QStringLiteral("tenantId"), Value(a.tenantId)},
               {QStringLiteral("role"), Value(role)},
               {QStringLiteral("civility"), Value(civiliteDe(o))},
               {QStringLiteral("inboxMineFirst"), Value(booleenDe(o, QStringLiteral("inboxMineFirst"), false))},
               {QStringLiteral("idSuc"), Value(texteDe(o, QStringLiteral("idSuc")))},
               {QStringLiteral("cityId"), Value(texteDe(o, QStringLiteral("cityId")))},
               {QStringLiteral("tabs"), ongletsDe(o.value(QStringLiteral("tabs")))},
               {QStringLiteral("actif"), Value(true)},
               {QStringLiteral("creePar"), Value(a.uid)},
               {QStringLiteral("createdAt"), Value::serverTimestamp()}};
    for (const QString &cle : clesDroitsBooleens())
        membre.insert_or_assign(cle, Value(booleenDe(o, cle, defauts.value(cle, false))));

    EmbeddedAuthServer &auth = b.authServer();
    Result<QString> uid = auth.createUser(email, password, nom);
    if (!uid)
        echouer(uid.error());
    std::exception_ptr echec;
    try {
        exiger(auth.setCustomClaims(*uid, QVariantMap{{QStringLiteral("tenantId"), a.tenantId},
                                                      {QStringLiteral("role"), role}}));
        QList<WriteOp> ops;
        ops << WriteOp::set(cheminUtilisateur(*uid), Map{{QStringLiteral("tenantId"), Value(a.tenantId)},
                                                          {QStringLiteral("role"), Value(role)},
                                                          {QStringLiteral("email"), Value(email)},
                                                          {QStringLiteral("displayName"), Value(nom)},
                                                          {QStringLiteral("createdAt"), Value::serverTimestamp()}});
        ops << WriteOp::set(cheminMembre(a.tenantId, *uid), std::move(membre));
        auto ecriture = b.documentServer().adminCommit(std::move(ops));
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        // No sign-in account without its documents: the address stays free.
        auth.deleteUser(*uid);
        std::rethrow_exception(echec);
    }
    log::line(kTag, QStringLiteral("compte %1 (%2) créé par %3").arg(*uid, role, a.uid));
    QJsonObject reponse;
    reponse.insert(QStringLiteral("uid"), *uid);
    co_return QJsonValue(reponse);
}

// --- adminUpdateUser -------------------------------------------------------------

QCoro::Task<QJsonValue> modifier(EmbeddedBackend &b, CallContext ctx, QJsonValue data)
{
    const Administrateur a = co_await administrateur(b.documentServer(), ctx);
    const QJsonObject o = data.toObject();
    const Cible c = co_await cible(b.documentServer(), a, texteDe(o, QStringLiteral("uid")));
    EmbeddedAuthServer &auth = b.authServer();

    Map membre;
    Map utilisateur;
    QString motif;

    // Everything is checked before anything changes.
    const QString nom = texteDe(o, QStringLiteral("displayName")).trimmed();
    const QString password = texteDe(o, QStringLiteral("password"));
    log::maskSecret(password);
    const QString email = texteDe(o, QStringLiteral("email")).trimmed().toLower();
    const QString role = texteDe(o, QStringLiteral("role")).trimmed();
    if (!role.isEmpty()) {
        verifierRole(a, role);
        if (c.uid == a.uid && role != a.membre.role())
            throw refuse(QStringLiteral("Vous ne pouvez pas changer votre propre rôle."));
    }
    const std::optional<bool> actif = o.contains(QStringLiteral("actif"))
                                          ? std::optional<bool>(booleenDe(o, QStringLiteral("actif"), true))
                                          : std::nullopt;
    if (actif && !*actif && c.uid == a.uid)
        throw refuse(QStringLiteral("Vous ne pouvez pas couper votre propre accès."));
    const bool deconnecter = booleenDe(o, QStringLiteral("deconnecter"), false);
    if (o.contains(QStringLiteral("civility")))
        membre.insert_or_assign(QStringLiteral("civility"), Value(civiliteDe(o)));
    for (const char *cle : {"idSuc", "cityId"})
        if (o.contains(QString::fromLatin1(cle)))
            membre.insert_or_assign(QString::fromLatin1(cle), Value(texteDe(o, QString::fromLatin1(cle))));
    if (o.contains(QStringLiteral("tabs")))
        membre.insert_or_assign(QStringLiteral("tabs"), ongletsDe(o.value(QStringLiteral("tabs"))));
    for (const char *cle : {"inboxMineFirst", "notifDiscussions"})
        if (o.contains(QString::fromLatin1(cle)))
            membre.insert_or_assign(QString::fromLatin1(cle), Value(booleenDe(o, QString::fromLatin1(cle), false)));
    for (const QString &cle : clesDroitsBooleens())
        if (o.contains(cle))
            membre.insert_or_assign(cle, Value(booleenDe(o, cle, false)));
    if (password.size() > 0 && password.size() < 6)
        throw invalide(QStringLiteral("Le mot de passe doit faire au moins 6 caractères."));

    // The sign-in account.
    if (!email.isEmpty() && email != c.donnees.value(QStringLiteral("email")).toString().trimmed().toLower()) {
        exiger(auth.setEmail(c.uid, email));
        membre.insert_or_assign(QStringLiteral("email"), Value(email));
        utilisateur.insert_or_assign(QStringLiteral("email"), Value(email));
        motif = QStringLiteral("email");
    }
    if (!password.isEmpty()) {
        exiger(auth.setPassword(c.uid, password));
        if (motif.isEmpty())
            motif = QStringLiteral("mot_de_passe");
    }
    if (!role.isEmpty() && role != c.role()) {
        exiger(poserRole(auth, c.uid, a.tenantId, role));
        membre.insert_or_assign(QStringLiteral("role"), Value(role));
        utilisateur.insert_or_assign(QStringLiteral("role"), Value(role));
    }
    if (!nom.isEmpty()) {
        membre.insert_or_assign(QStringLiteral("displayName"), Value(nom));
        utilisateur.insert_or_assign(QStringLiteral("displayName"), Value(nom));
    }
    if (actif) {
        exiger(auth.disableUser(c.uid, !*actif));
        membre.insert_or_assign(QStringLiteral("actif"), Value(*actif));
        if (!*actif) {
            exiger(auth.revokeRefreshTokens(c.uid));
            motif = QStringLiteral("desactive");
        }
    }
    if (deconnecter) {
        exiger(auth.revokeRefreshTokens(c.uid));
        if (motif.isEmpty())
            motif = QStringLiteral("deconnecte");
    }
    if (!motif.isEmpty())
        membre.insert_or_assign(QStringLiteral("sessionsRevoquees"), revocation(motif));
    if (membre.empty())
        co_return QJsonValue(QJsonValue::Null);
    membre.insert_or_assign(QStringLiteral("modifieLe"), Value::serverTimestamp());
    membre.insert_or_assign(QStringLiteral("modifiePar"), Value(a.uid));
    QList<WriteOp> ops;
    ops << WriteOp::update(cheminMembre(a.tenantId, c.uid), std::move(membre));
    if (!utilisateur.empty())
        ops << WriteOp::merge(cheminUtilisateur(c.uid), std::move(utilisateur));
    auto ecriture = b.documentServer().adminCommit(std::move(ops));
    co_await std::move(ecriture);
    log::line(kTag, QStringLiteral("compte %1 modifié par %2").arg(c.uid, a.uid));
    co_return QJsonValue(QJsonValue::Null);
}

// --- compteSupprimer -------------------------------------------------------------

struct SourceTraces
{
    const char *collection;
    const char *champ;
    const char *libelle;
};

constexpr SourceTraces kTraces[] = {
    {"operations", "userUid", "ventes et encaissements"},
    {"conversations", "assignedTo", "conversations"},
    {"reminders", "createdBy", "relances"},
    {"reminders", "assignedTo", "relances"},
};

QCoro::Task<QStringList> traces(EmbeddedDocumentServer &docs, QString tenantId, QString uid)
{
    QStringList trouvees;
    for (const SourceTraces &s : kTraces) {
        const QString libelle = QString::fromUtf8(s.libelle);
        if (trouvees.contains(libelle))
            continue;
        QuerySpec q;
        q.collection = chemin({QStringLiteral("tenants"), tenantId, QString::fromLatin1(s.collection)});
        q.filters.append(Filter{FieldPath::fromSegments({QString::fromLatin1(s.champ)}), FilterOp::Equal, Value(uid)});
        q.limit = 1;
        auto lecture = docs.adminQuery(q);
        const QList<Document> d = co_await std::move(lecture);
        if (!d.isEmpty())
            trouvees.append(libelle);
    }
    co_return trouvees;
}

QCoro::Task<QJsonValue> supprimer(EmbeddedBackend &b, CallContext ctx, QJsonValue data)
{
    const Administrateur a = co_await administrateur(b.documentServer(), ctx);
    const QJsonObject o = data.toObject();
    const Cible c = co_await cible(b.documentServer(), a, texteDe(o, QStringLiteral("uid")));
    if (c.uid == a.uid)
        throw refuse(QStringLiteral("Vous ne pouvez pas supprimer votre propre compte ici."));
    const QStringList t = co_await traces(b.documentServer(), a.tenantId, c.uid);
    if (booleenDe(o, QStringLiteral("verifier"), false)) {
        QJsonObject reponse;
        reponse.insert(QStringLiteral("traces"), QJsonArray::fromStringList(t));
        co_return QJsonValue(reponse);
    }
    if (!t.isEmpty())
        throw FunctionError(QString::fromLatin1(code::FailedPrecondition),
                            QStringLiteral("Ce compte a déjà servi : %1. Coupez plutôt son accès.").arg(t.join(QStringLiteral(", "))));
    // The sign-in account goes first: once it is gone nobody signs in with it,
    // whatever happens to the documents.
    const Status efface = b.authServer().deleteUser(c.uid);
    if (!efface && !efface.error().is(authcode::UserNotFound))
        echouer(efface.error());
    const auto texte = [&c](const char *cle) { return Value(c.donnees.value(QString::fromLatin1(cle)).toString()); };
    QList<WriteOp> ops;
    ops << WriteOp::set(chemin({QStringLiteral("tenants"), a.tenantId, QStringLiteral("comptesSupprimes"), c.uid}),
                        Map{{QStringLiteral("displayName"), texte("displayName")},
                            {QStringLiteral("email"), texte("email")},
                            {QStringLiteral("role"), Value(c.role())},
                            {QStringLiteral("parNom"), Value(a.nom())},
                            {QStringLiteral("parUid"), Value(a.uid)},
                            {QStringLiteral("supprimeLe"), Value::serverTimestamp()}});
    ops << WriteOp::remove(cheminMembre(a.tenantId, c.uid));
    ops << WriteOp::remove(cheminUtilisateur(c.uid));
    auto ecriture = b.documentServer().adminCommit(std::move(ops));
    co_await std::move(ecriture);
    log::line(kTag, QStringLiteral("compte %1 supprimé par %2").arg(c.uid, a.uid));
    co_return QJsonValue(QJsonValue::Null);
}

// --- zlmoBasculer ----------------------------------------------------------------

QCoro::Task<QJsonValue> basculer(EmbeddedBackend &b, CallContext ctx, QJsonValue data)
{
    const Administrateur a = co_await administrateur(b.documentServer(), ctx);
    const QJsonObject o = data.toObject();
    const Cible c = co_await cible(b.documentServer(), a, texteDe(o, QStringLiteral("uid")));
    const QString vers = texteDe(o, QStringLiteral("vers"));
    QString depuis;
    if (vers == QLatin1String("conseiller"))
        depuis = QStringLiteral("commercial");
    else if (vers == QLatin1String("commercial"))
        depuis = QStringLiteral("conseiller");
    else
        throw invalide(QStringLiteral("Bascule inconnue."));
    if (c.role() != depuis)
        throw FunctionError(QString::fromLatin1(code::FailedPrecondition),
                            depuis == QLatin1String("commercial")
                                ? QStringLiteral("Seul un commercial peut devenir Conseiller Voravoda.")
                                : QStringLiteral("Ce compte n'est pas Conseiller Voravoda."));
    EmbeddedAuthServer &auth = b.authServer();
    exiger(poserRole(auth, c.uid, a.tenantId, vers));
    exiger(auth.revokeRefreshTokens(c.uid));
    QList<WriteOp> ops;
    ops << WriteOp::update(cheminMembre(a.tenantId, c.uid),
                           Map{{QStringLiteral("role"), Value(vers)},
                               {QStringLiteral("sessionsRevoquees"), revocation(QStringLiteral("role"))},
                               {QStringLiteral("modifieLe"), Value::serverTimestamp()},
                               {QStringLiteral("modifiePar"), Value(a.uid)}});
    ops << WriteOp::merge(cheminUtilisateur(c.uid), Map{{QStringLiteral("role"), Value(vers)}});
    auto ecriture = b.documentServer().adminCommit(std::move(ops));
    co_await std::move(ecriture);
    log::line(kTag, QStringLiteral("compte %1 basculé en %2 par %3").arg(c.uid, vers, a.uid));
    co_return QJsonValue(QJsonValue::Null);
}

// --- maBarreEnregistrer ------------------------------------------------------------

QCoro::Task<QJsonValue> maBarre(EmbeddedBackend &b, CallContext ctx, QJsonValue data)
{
    const QString t = espaceDe(ctx);
    Value onglets = ongletsDe(data.toObject().value(QStringLiteral("tabs")));
    QList<WriteOp> ops;
    ops << WriteOp::update(cheminMembre(t, ctx.uid), Map{{QStringLiteral("tabs"), std::move(onglets)}});
    std::exception_ptr echec;
    try {
        auto ecriture = b.documentServer().adminCommit(std::move(ops));
        co_await std::move(ecriture);
    } catch (const BackendException &e) {
        if (!e.error().is(code::NotFound))
            throw;
        echec = std::current_exception();
    }
    if (echec)
        throw introuvable();
    co_return QJsonValue(QJsonValue::Null);
}

using Corps = QCoro::Task<QJsonValue> (*)(EmbeddedBackend &, CallContext, QJsonValue);

FunctionHandler gestionnaire(EmbeddedBackend &b, Corps corps)
{
    EmbeddedBackend *p = &b;
    return [p, corps](const CallContext &ctx, const QJsonValue &data) { return corps(*p, ctx, data); };
}

} // namespace

void registerAccountFunctions(EmbeddedBackend &backend)
{
    FunctionsHost &host = backend.functions();
    host.registerFunction(QStringLiteral("createTenantUser"), gestionnaire(backend, creer));
    host.registerFunction(QStringLiteral("adminUpdateUser"), gestionnaire(backend, modifier));
    host.registerFunction(QStringLiteral("compteSupprimer"), gestionnaire(backend, supprimer));
    host.registerFunction(QStringLiteral("zlmoBasculer"), gestionnaire(backend, basculer));
    host.registerFunction(QStringLiteral("maBarreEnregistrer"), gestionnaire(backend, maBarre));
}

} // namespace kovra
