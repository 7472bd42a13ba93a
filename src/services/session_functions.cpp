#include "services/session_functions.h"

#include "platform/backend/embedded/auth/auth_token.h"

#include "models/house_workspace.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "services/texte_erreur.h"
#include "utils/log.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace kovra {

using namespace backend;

namespace {

const QString kTag = QStringLiteral("FONCTIONS");
const QString kRoleOperateur = QStringLiteral("super_admin");
const QString kConnexionPar = QStringLiteral("connexionPar");
const QString kReprise = QStringLiteral("/sessionAppareilReprise");

// Reasons a user may give for closing his own other sessions; the others
// (password or address changed by an administrator, account removed) are
// written by the administrators' functions.
const QStringList kMotifsPersonnels = {QStringLiteral("deconnexion"), QStringLiteral("mot_de_passe_soi")};

FunctionError invalide(const QString &message) { return FunctionError(QString::fromLatin1(code::InvalidArgument), message); }
FunctionError refuse(const QString &message) { return FunctionError(QString::fromLatin1(code::PermissionDenied), message); }

QString texte(const QJsonObject &o, const QString &key) { return o.value(key).isString() ? o.value(key).toString() : QString(); }

// 8 to 64 letters, digits and dashes: a UUID, and nothing that could leave
// its document identifier.
bool appareilIdValide(const QString &id)
{
    static const QRegularExpression forme(QStringLiteral("^[A-Za-z0-9-]{8,64}$"));
    return forme.match(id).hasMatch();
}

QString appareilIdDe(const QJsonValue &data)
{
    const QString id = texte(data.toObject(), QStringLiteral("appareilId"));
    if (!appareilIdValide(id))
        throw invalide(QStringLiteral("Identifiant d'appareil invalide."));
    return id;
}

ResourcePath cheminSession(const QString &uid, const QString &appareilId)
{
    return ResourcePath::fromSegments(
               {QString::fromLatin1(kCollectionSessionsAppareil), uid + QLatin1Char('_') + appareilId})
        .take();
}

ResourcePath cheminMembre(const QString &tenantId, const QString &uid)
{
    return ResourcePath::fromSegments({QStringLiteral("tenants"), tenantId, QStringLiteral("users"), uid}).take();
}

QString empreinte(const QString &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}


QString nouveauSecret()
{
    QByteArray octets(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(octets.data()), octets.size() / 4);
    return QString::fromLatin1(octets.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString claimTexte(const QVariantMap &claims, const QString &key)
{
    const QVariant v = claims.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// The caller's workspace, from the server-set claim only.
QString espaceDe(const CallContext &ctx)
{
    const QString tenantId = claimTexte(ctx.claims, QStringLiteral("tenantId"));
    if (tenantId.isEmpty())
        throw FunctionError(QString::fromLatin1(code::FailedPrecondition),
                            QStringLiteral("Ce compte n'est rattaché à aucune entreprise."));
    return tenantId;
}

QJsonObject unChamp(const QString &key, const QJsonValue &value)
{
    QJsonObject o;
    o.insert(key, value);
    return o;
}

QList<WriteOp> ecritureOuverture(const CallContext &ctx, const QString &appareilId, const QString &plateforme,
                                 const QString &secret)
{
    Map champs{{QStringLiteral("uid"), Value(ctx.uid)},
               {QStringLiteral("appareilId"), Value(appareilId)},
               {QStringLiteral("plateforme"), Value(plateforme)},
               {QStringLiteral("empreinte"), Value(empreinte(secret))},
               {QStringLiteral("ouverteLe"), Value::serverTimestamp()}};
    // A session opened as another user resumes as such, never as a plain one.
    const QString par = claimTexte(ctx.claims, kConnexionPar);
    if (!par.isEmpty())
        champs.insert_or_assign(kConnexionPar, Value(par));
    QList<WriteOp> ops;
    ops.append(WriteOp::set(cheminSession(ctx.uid, appareilId), std::move(champs)));
    return ops;
}

QList<WriteOp> ecritureFermeture(const QString &uid, const QString &appareilId)
{
    QList<WriteOp> ops;
    ops.append(WriteOp::remove(cheminSession(uid, appareilId)));
    return ops;
}

QList<WriteOp> ecritureRevocation(const QString &tenantId, const QString &uid, const QString &motif)
{
    Map revocation{{QStringLiteral("a"), Value::serverTimestamp()}, {QStringLiteral("motif"), Value(motif)}};
    Map champs{{QStringLiteral("sessionsRevoquees"), Value(std::move(revocation))}};
    QList<WriteOp> ops;
    ops.append(WriteOp::update(cheminMembre(tenantId, uid), std::move(champs)));
    return ops;
}

// --- callable functions ----------------------------------------------------

QCoro::Task<QJsonValue> ouvrirSessionAppareil(EmbeddedBackend &backend, CallContext ctx, QJsonValue data)
{
    const QString appareilId = appareilIdDe(data);
    const QString plateforme = texte(data.toObject(), QStringLiteral("plateforme")).left(32);
    const QString secret = nouveauSecret();
    log::maskSecret(secret);
    QList<WriteOp> ops = ecritureOuverture(ctx, appareilId, plateforme, secret);
    co_await backend.documentServer().adminCommit(std::move(ops));
    co_return QJsonValue(unChamp(QStringLiteral("secret"), secret));
}

QCoro::Task<QJsonValue> fermerSessionAppareil(EmbeddedBackend &backend, CallContext ctx, QJsonValue data)
{
    const QString appareilId = appareilIdDe(data);
    // Keyed by the caller's own uid: another user's device is out of reach.
    QList<WriteOp> ops = ecritureFermeture(ctx.uid, appareilId);
    co_await backend.documentServer().adminCommit(std::move(ops));
    co_return QJsonValue(QJsonValue::Null);
}

QCoro::Task<QJsonValue> fermerMesAutresSessions(EmbeddedBackend &backend, CallContext ctx, QJsonValue data)
{
    const QJsonValue brut = data.toObject().value(QStringLiteral("motif"));
    if (!brut.isUndefined() && !brut.isNull() && !brut.isString())
        throw invalide(QStringLiteral("Motif invalide."));
    QString motif = brut.toString().trimmed();
    if (motif.isEmpty())
        motif = kMotifsPersonnels.first();
    if (!kMotifsPersonnels.contains(motif))
        throw invalide(QStringLiteral("Motif invalide."));
    const QString tenantId = espaceDe(ctx);

    QList<WriteOp> ops = ecritureRevocation(tenantId, ctx.uid, motif);
    Timestamp a;
    try {
        a = co_await backend.documentServer().adminCommit(std::move(ops));
    } catch (const BackendException &e) {
        if (e.error().is(code::NotFound))
            throw FunctionError(QString::fromLatin1(code::NotFound), QStringLiteral("Compte introuvable dans l'entreprise."));
        throw;
    }
    co_return QJsonValue(unChamp(QStringLiteral("a"), double(a.toMillis())));
}

QJsonValue ouvrirConnexionComme(EmbeddedAuthServer &auth, const CallContext &ctx, const QJsonValue &data)
{
    if (!estOperateur(ctx.claims))
        throw refuse(QStringLiteral("Réservé au super administrateur de l'espace opérateur."));
    if (!claimTexte(ctx.claims, kConnexionPar).isEmpty())
        throw refuse(QStringLiteral("Revenez d'abord à votre propre compte."));
    const QString email = texte(data.toObject(), QStringLiteral("email")).trimmed();
    if (email.isEmpty())
        throw invalide(QStringLiteral("Adresse e-mail manquante."));
    Result<AuthUserRecord> cible = auth.getUserByEmail(email);
    if (!cible) {
        if (cible.error().is(authcode::UserNotFound))
            throw FunctionError(QString::fromLatin1(code::NotFound), QStringLiteral("Aucun compte ne correspond à cette adresse."));
        throw invalide(QStringLiteral("Adresse e-mail invalide."));
    }
    if (cible->uid == ctx.uid)
        throw invalide(QStringLiteral("C'est déjà votre compte."));
    if (cible->disabled)
        throw FunctionError(QString::fromLatin1(code::FailedPrecondition), QStringLiteral("Ce compte est désactivé."));
    QVariantMap extra;
    extra.insert(kConnexionPar, ctx.uid);
    Result<QString> jeton = auth.mintCustomToken(cible->uid, extra);
    if (!jeton)
        throw FunctionError(QString::fromLatin1(code::Internal), QStringLiteral("Jeton de connexion non émis."));
    log::line(kTag, QStringLiteral("connexion en tant que %1 ouverte par %2").arg(cible->uid, ctx.uid));
    return unChamp(QStringLiteral("token"), *jeton);
}

QJsonValue retourConnexionComme(EmbeddedAuthServer &auth, const CallContext &ctx)
{
    const QString par = claimTexte(ctx.claims, kConnexionPar);
    if (par.isEmpty())
        throw FunctionError(QString::fromLatin1(code::FailedPrecondition),
                            QStringLiteral("Cette session n'a pas été ouverte « en tant que »."));
    Result<AuthUserRecord> origine = auth.getUser(par);
    if (!origine)
        throw FunctionError(QString::fromLatin1(code::NotFound), QStringLiteral("Le compte d'origine n'existe plus."));
    // The right is checked again: it may have been withdrawn meanwhile.
    if (origine->disabled || !estOperateur(origine->customClaims))
        throw refuse(QStringLiteral("Le compte d'origine n'a plus ce droit."));
    Result<QString> jeton = auth.mintCustomToken(origine->uid);
    if (!jeton)
        throw FunctionError(QString::fromLatin1(code::Internal), QStringLiteral("Jeton de connexion non émis."));
    log::line(kTag, QStringLiteral("retour de %1 à son compte").arg(origine->uid));
    return unChamp(QStringLiteral("token"), *jeton);
}

// --- plain resume endpoint -------------------------------------------------

HttpResponse erreurHttp(int status, const QString &wire, const QString &message)
{
    QJsonObject erreur;
    erreur.insert(QStringLiteral("message"), message);
    erreur.insert(QStringLiteral("status"), wire);
    return HttpResponse::json(status, unChamp(QStringLiteral("error"), erreur));
}

HttpResponse refusReprise() { return erreurHttp(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Session d'appareil refusée.")); }

const Value *champ(const Document &doc, const QString &pointe)
{
    Result<FieldPath> chemin = FieldPath::parse(pointe);
    return chemin ? doc.field(*chemin) : nullptr;
}

// A stored time in microseconds (integers are milliseconds); -1 when none.
qint64 microsDe(const Value *v)
{
    if (!v)
        return -1;
    if (v->type() == ValueType::Timestamp)
        return v->toTimestamp().toMicros();
    if (v->type() == ValueType::Integer)
        return v->toInt() * 1000;
    return -1;
}

struct DemandeReprise
{
    QString uid;
    QString appareilId;
    QString secret;
};

std::optional<DemandeReprise> lireDemande(const HttpRequest &request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return std::nullopt;
    DemandeReprise d{texte(doc.object(), QStringLiteral("uid")), texte(doc.object(), QStringLiteral("appareilId")),
                     texte(doc.object(), QStringLiteral("secret"))};
    if (d.uid.isEmpty() || d.uid.size() > 128 || d.uid.contains(QLatin1Char('/')) || !appareilIdValide(d.appareilId) ||
        d.secret.isEmpty())
        return std::nullopt;
    return d;
}

QCoro::Task<HttpResponse> reprendre(EmbeddedBackend &backend, DemandeReprise d)
{
    log::maskSecret(d.secret);
    EmbeddedDocumentServer &docs = backend.documentServer();
    const ResourcePath chemin = cheminSession(d.uid, d.appareilId);
    const std::optional<Document> session = co_await docs.adminGet(chemin);
    if (!session)
        co_return refusReprise();
    const Value *stocke = champ(*session, QStringLiteral("empreinte"));
    if (!stocke || !backend::authtoken::constantTimeEquals(stocke->toString().toLatin1(), empreinte(d.secret).toLatin1()))
        co_return refusReprise();

    // Past this point the secret is genuine: a session that may no longer
    // resume is removed, so that the device stops asking.
    bool valable = true;
    const qint64 ouverteLe = microsDe(champ(*session, QStringLiteral("ouverteLe")));
    Result<AuthUserRecord> compte = backend.authServer().getUser(d.uid);
    if (!compte || compte->disabled || ouverteLe < 0)
        valable = false;
    // Sessions ended by the sign-in service (password changed, revoked).
    if (valable && compte->tokensValidAfter.isValid() && compte->tokensValidAfter.toMSecsSinceEpoch() * 1000 > ouverteLe)
        valable = false;
    // Sessions revoked in the workspace after this one was opened.
    if (valable) {
        const QString tenantId = claimTexte(compte->customClaims, QStringLiteral("tenantId"));
        if (!tenantId.isEmpty()) {
            const std::optional<Document> membre = co_await docs.adminGet(cheminMembre(tenantId, d.uid));
            const qint64 revoqueLe =
                membre ? microsDe(champ(*membre, QStringLiteral("sessionsRevoquees.a"))) : -1;
            if (revoqueLe >= ouverteLe)
                valable = false;
        }
    }
    if (!valable) {
        QList<WriteOp> ops = ecritureFermeture(d.uid, d.appareilId);
        co_await docs.adminCommit(std::move(ops));
        co_return refusReprise();
    }

    QVariantMap extra;
    const Value *par = champ(*session, kConnexionPar);
    if (par && !par->toString().isEmpty())
        extra.insert(kConnexionPar, par->toString());
    Result<QString> jeton = backend.authServer().mintCustomToken(d.uid, extra);
    if (!jeton)
        co_return erreurHttp(500, QStringLiteral("INTERNAL"), QStringLiteral("Jeton de connexion non émis."));
    co_return HttpResponse::json(200, unChamp(QStringLiteral("token"), *jeton));
}

QCoro::Task<void> repondreReprise(EmbeddedBackend &backend, DemandeReprise d, HttpResponder responder)
{
    HttpResponse reponse;
    try {
        reponse = co_await reprendre(backend, std::move(d));
    } catch (...) {
        log::failure(kTag, QStringLiteral("reprise de session d'appareil en échec"), texteErreur(std::current_exception()));
        reponse = erreurHttp(500, QStringLiteral("INTERNAL"), QStringLiteral("Erreur interne du serveur."));
    }
    responder.respond(reponse);
}

// Handlers are built here, outside any coroutine body.
FunctionHandler gestionnaire(EmbeddedBackend &backend,
                             QCoro::Task<QJsonValue> (*corps)(EmbeddedBackend &, CallContext, QJsonValue))
{
    return [&backend, corps](const CallContext &ctx, const QJsonValue &data) { return corps(backend, ctx, data); };
}

QCoro::Task<QJsonValue> immediat(QJsonValue valeur)
{
    co_return valeur;
}

} // namespace

bool estOperateur(const QVariantMap &claims)
{
    return claimTexte(claims, QStringLiteral("role")) == kRoleOperateur &&
           house::isHouse(claimTexte(claims, QStringLiteral("tenantId")));
}

void registerSessionFunctions(EmbeddedBackend &backend)
{
    FunctionsHost &host = backend.functions();
    host.registerFunction(QStringLiteral("sessionAppareilOuvrir"), gestionnaire(backend, ouvrirSessionAppareil));
    host.registerFunction(QStringLiteral("sessionAppareilFermer"), gestionnaire(backend, fermerSessionAppareil));
    host.registerFunction(QStringLiteral("fermerMesAutresSessions"), gestionnaire(backend, fermerMesAutresSessions));
    EmbeddedAuthServer *auth = &backend.authServer();
    host.registerFunction(QStringLiteral("connexionCommeOuvrir"), [auth](const CallContext &ctx, const QJsonValue &data) {
        return immediat(ouvrirConnexionComme(*auth, ctx, data));
    });
    host.registerFunction(QStringLiteral("connexionCommeRetour"), [auth](const CallContext &ctx, const QJsonValue &) {
        return immediat(retourConnexionComme(*auth, ctx));
    });
}

void routeSessionReprise(HttpServer &server, EmbeddedBackend &backend)
{
    EmbeddedBackend *b = &backend;
    // An anonymous request (its secret is in the body): a small body only.
    HttpRouteOptions options;
    options.maxBodyBytes = FunctionsHost::kMaxAnonymousBody;
    server.route("POST", kReprise, [b](const HttpRequest &request, HttpResponder &responder) {
        if (request.path != kReprise) {
            responder.respond(erreurHttp(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Adresse inconnue.")));
            return;
        }
        std::optional<DemandeReprise> demande = lireDemande(request);
        if (!demande) {
            responder.respond(
                erreurHttp(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Demande de reprise mal formée.")));
            return;
        }
        auto tache = repondreReprise(*b, std::move(*demande), responder);
        Q_UNUSED(tache); // runs to its end on its own; the responder carries the answer
    }, std::move(options));
}

} // namespace kovra
