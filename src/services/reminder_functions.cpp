#include "services/reminder_functions.h"

#include "models/app_user.h"
#include "models/reminder.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <cmath>

namespace kovra {

using namespace backend;

namespace {

FunctionError invalide(const QString &m) { return FunctionError(QString::fromLatin1(code::InvalidArgument), m); }
FunctionError refuse(const QString &m) { return FunctionError(QString::fromLatin1(code::PermissionDenied), m); }
FunctionError plusEnAttente()
{
    return FunctionError(QString::fromLatin1(code::FailedPrecondition),
                         QStringLiteral("Cette relance n'est plus en attente : la liste va se mettre à jour."));
}

QString texte(const QJsonObject &o, const QString &cle)
{
    return o.value(cle).isString() ? o.value(cle).toString() : QString();
}

// A document identifier: no path separator, not empty, bounded.
bool identifiantValide(const QString &id)
{
    return !id.isEmpty() && id.size() <= 200 && !id.contains(QLatin1Char('/')) && id != QLatin1String(".")
           && id != QLatin1String("..");
}

ResourcePath chemin(const QStringList &segments)
{
    return ResourcePath::fromSegments(segments).take();
}

ResourcePath cheminRelance(const QString &tenantId, const QString &id)
{
    return chemin({QStringLiteral("tenants"), tenantId, QStringLiteral("reminders"), id});
}

QString nouvelIdentifiant()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(20);
}

QString champTexte(const Document &d, const QString &cle)
{
    const Value *v = d.field(FieldPath::fromSegments({cle}));
    return v && v->type() == ValueType::String ? v->toString() : QString();
}

struct Appelant
{
    QString tenantId;
    QString uid;
    AppUser membre;

    QString nom() const
    {
        const QString n = membre.displayName().trimmed();
        if (!n.isEmpty())
            return n;
        return membre.email().isEmpty() ? QStringLiteral("Agent") : membre.email();
    }
    bool commercial() const { return membre.role() == QLatin1String("commercial"); }
};

QCoro::Task<Appelant> appelant(EmbeddedDocumentServer &docs, CallContext ctx)
{
    const QVariant claim = ctx.claims.value(QStringLiteral("tenantId"));
    const QString tenantId = claim.typeId() == QMetaType::QString ? claim.toString() : QString();
    if (!identifiantValide(tenantId))
        throw FunctionError(QString::fromLatin1(code::FailedPrecondition),
                            QStringLiteral("Ce compte n'est rattaché à aucune entreprise."));
    const ResourcePath cheminMembre = chemin({QStringLiteral("tenants"), tenantId, QStringLiteral("users"), ctx.uid});
    auto lecture = docs.adminGet(cheminMembre);
    const std::optional<Document> membre = co_await std::move(lecture);
    if (!membre)
        throw refuse(QStringLiteral("Compte introuvable dans l'entreprise."));
    Appelant qui;
    qui.tenantId = tenantId;
    qui.uid = ctx.uid;
    qui.membre = AppUser::fromMap(ctx.uid, mapToVariant(membre->fields));
    co_return qui;
}

// The reminder named by the payload, pending, and within the caller's reach.
QCoro::Task<Document> relanceEnAttente(EmbeddedDocumentServer &docs, Appelant qui, QString id)
{
    if (!identifiantValide(id))
        throw invalide(QStringLiteral("Relance non précisée."));
    auto lecture = docs.adminGet(cheminRelance(qui.tenantId, id));
    std::optional<Document> d = co_await std::move(lecture);
    if (!d)
        throw FunctionError(QString::fromLatin1(code::NotFound), QStringLiteral("Relance introuvable."));
    if (qui.commercial() && champTexte(*d, QStringLiteral("assignedTo")) != qui.uid)
        throw refuse(QStringLiteral("Cette relance ne vous est pas confiée."));
    if (champTexte(*d, QStringLiteral("status")) != QLatin1String("pending"))
        throw plusEnAttente();
    co_return std::move(*d);
}

// Commits the writes; a reminder changed since it was read is refused.
QCoro::Task<void> ecrire(EmbeddedDocumentServer &docs, QList<WriteOp> ops)
{
    try {
        auto commit = docs.adminCommit(std::move(ops));
        co_await std::move(commit);
    } catch (const BackendException &e) {
        if (e.error().is(code::FailedPrecondition) || e.error().is(code::NotFound))
            throw plusEnAttente();
        throw;
    }
}

WriteOp miseAJourVerifiee(const Document &d, Map champs)
{
    WriteOp op = WriteOp::update(d.path, std::move(champs));
    op.precondition.kind = Precondition::Kind::UpdateTime;
    op.precondition.updateTime = d.updateTime;
    return op;
}

std::optional<qint64> millisecondes(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double ms = v.toDouble();
    // Years 1970 to 9999.
    if (!std::isfinite(ms) || ms < 0 || ms > 253402300799000.0)
        return std::nullopt;
    return qint64(std::floor(ms));
}

QCoro::Task<QJsonValue> sauver(EmbeddedBackend &backend, CallContext ctx, QJsonValue data)
{
    EmbeddedDocumentServer &docs = backend.documentServer();
    auto identification = appelant(docs, ctx);
    const Appelant qui = co_await std::move(identification);
    const QJsonObject o = data.toObject();
    const QString conversationId = texte(o, QStringLiteral("conversationId"));
    if (!identifiantValide(conversationId))
        throw invalide(QStringLiteral("Conversation non précisée."));
    const QString canal = texte(o, QStringLiteral("channel"));
    if (canal != motCanal(canalDepuisMot(canal)))
        throw invalide(QStringLiteral("Canal de relance inconnu."));
    const std::optional<qint64> echeance = millisecondes(o.value(QStringLiteral("dueAtMs")));
    if (!echeance)
        throw invalide(QStringLiteral("Échéance invalide."));
    QString pour = texte(o, QStringLiteral("assignedTo"));
    if (pour.isEmpty())
        pour = qui.uid;
    if (qui.commercial() && pour != qui.uid)
        throw refuse(QStringLiteral("Vous ne pouvez programmer une relance que pour vous-même."));
    const QString modele = texte(o, QStringLiteral("templateName"));
    Array variables;
    for (const QJsonValue &v : o.value(QStringLiteral("templateParams")).toArray()) {
        if (!v.isString())
            throw invalide(QStringLiteral("Variables du modèle invalides."));
        variables.push_back(Value(v.toString()));
    }

    const ResourcePath cheminConversation =
        chemin({QStringLiteral("tenants"), qui.tenantId, QStringLiteral("conversations"), conversationId});
    auto lecture = docs.adminGet(cheminConversation);
    const std::optional<Document> conversation = co_await std::move(lecture);
    if (!conversation)
        throw FunctionError(QString::fromLatin1(code::NotFound), QStringLiteral("Conversation introuvable."));
    const Value *mail = conversation->field(FieldPath::fromSegments({QStringLiteral("voravoda"), QStringLiteral("email")}));

    Map champs{{QStringLiteral("conversationId"), Value(conversationId)},
               {QStringLiteral("contactName"), Value(champTexte(*conversation, QStringLiteral("contactName")))},
               {QStringLiteral("phone"), Value(champTexte(*conversation, QStringLiteral("phone")))},
               {QStringLiteral("email"), Value(mail && mail->type() == ValueType::String ? mail->toString() : QString())},
               {QStringLiteral("city"), Value(champTexte(*conversation, QStringLiteral("city")))},
               {QStringLiteral("channel"), Value(canal)},
               {QStringLiteral("status"), Value("pending")},
               {QStringLiteral("dueAt"), Value(Timestamp::fromMillis(*echeance))},
               {QStringLiteral("subject"), Value(texte(o, QStringLiteral("subject")))},
               {QStringLiteral("body"), Value(texte(o, QStringLiteral("body")))},
               {QStringLiteral("note"), Value(texte(o, QStringLiteral("note")))},
               {QStringLiteral("assignedTo"), Value(pour)},
               {QStringLiteral("createdBy"), Value(qui.uid)},
               {QStringLiteral("createdByName"), Value(qui.nom())},
               {QStringLiteral("createdAt"), Value::serverTimestamp()}};
    if (!modele.isEmpty()) {
        champs.insert_or_assign(QStringLiteral("templateName"), Value(modele));
        const QString langue = texte(o, QStringLiteral("templateLang"));
        if (!langue.isEmpty())
            champs.insert_or_assign(QStringLiteral("templateLang"), Value(langue));
        if (!variables.empty())
            champs.insert_or_assign(QStringLiteral("templateParams"), Value(std::move(variables)));
    }
    const QString id = nouvelIdentifiant();
    QList<WriteOp> ops;
    ops.append(WriteOp::set(cheminRelance(qui.tenantId, id), std::move(champs)));
    auto commit = docs.adminCommit(std::move(ops));
    co_await std::move(commit);
    QJsonObject reponse;
    reponse.insert(QStringLiteral("id"), id);
    co_return QJsonValue(reponse);
}

QCoro::Task<QJsonValue> clore(EmbeddedBackend &backend, CallContext ctx, QJsonValue data)
{
    EmbeddedDocumentServer &docs = backend.documentServer();
    auto identification = appelant(docs, ctx);
    const Appelant qui = co_await std::move(identification);
    const QJsonObject o = data.toObject();
    if (!o.value(QStringLiteral("done")).isBool())
        throw invalide(QStringLiteral("Dites si la relance a été faite."));
    const bool fait = o.value(QStringLiteral("done")).toBool();
    std::optional<qint64> suivante;
    if (o.contains(QStringLiteral("nextDueAtMs"))) {
        suivante = millisecondes(o.value(QStringLiteral("nextDueAtMs")));
        if (!suivante)
            throw invalide(QStringLiteral("Échéance invalide."));
    }
    auto recherche = relanceEnAttente(docs, qui, texte(o, QStringLiteral("id")));
    const Document d = co_await std::move(recherche);

    QList<WriteOp> ops;
    ops.append(miseAJourVerifiee(d, Map{{QStringLiteral("status"), Value(fait ? "done" : "skipped")},
                                        {QStringLiteral("closedAt"), Value::serverTimestamp()},
                                        {QStringLiteral("closedBy"), Value(qui.uid)},
                                        {QStringLiteral("closedByName"), Value(qui.nom())},
                                        {QStringLiteral("outcome"), Value(texte(o, QStringLiteral("outcome")))}}));
    if (suivante) {
        // The same contact, channel and texts, due again.
        Map suite;
        for (const char *cle : {"conversationId", "contactName", "phone", "email", "city", "channel", "subject", "body",
                                "note", "assignedTo", "templateName", "templateLang", "templateParams"}) {
            if (const Value *v = d.field(FieldPath::fromSegments({QString::fromLatin1(cle)})))
                suite.insert_or_assign(QString::fromLatin1(cle), *v);
        }
        suite.insert_or_assign(QStringLiteral("status"), Value("pending"));
        suite.insert_or_assign(QStringLiteral("dueAt"), Value(Timestamp::fromMillis(*suivante)));
        suite.insert_or_assign(QStringLiteral("createdBy"), Value(qui.uid));
        suite.insert_or_assign(QStringLiteral("createdByName"), Value(qui.nom()));
        suite.insert_or_assign(QStringLiteral("createdAt"), Value::serverTimestamp());
        suite.insert_or_assign(QStringLiteral("previousId"), Value(d.id()));
        ops.append(WriteOp::set(cheminRelance(qui.tenantId, nouvelIdentifiant()), std::move(suite)));
    }
    auto ecriture = ecrire(docs, std::move(ops));
    co_await std::move(ecriture);
    co_return QJsonValue(QJsonValue::Null);
}

QCoro::Task<QJsonValue> annuler(EmbeddedBackend &backend, CallContext ctx, QJsonValue data)
{
    EmbeddedDocumentServer &docs = backend.documentServer();
    auto identification = appelant(docs, ctx);
    const Appelant qui = co_await std::move(identification);
    const QJsonObject o = data.toObject();
    auto recherche = relanceEnAttente(docs, qui, texte(o, QStringLiteral("id")));
    const Document d = co_await std::move(recherche);
    QList<WriteOp> ops;
    ops.append(miseAJourVerifiee(d, Map{{QStringLiteral("status"), Value("canceled")},
                                        {QStringLiteral("canceledAt"), Value::serverTimestamp()},
                                        {QStringLiteral("canceledBy"), Value(qui.uid)},
                                        {QStringLiteral("canceledByName"), Value(qui.nom())},
                                        {QStringLiteral("outcome"), Value(texte(o, QStringLiteral("reason")).trimmed())}}));
    auto ecriture = ecrire(docs, std::move(ops));
    co_await std::move(ecriture);
    co_return QJsonValue(QJsonValue::Null);
}

QCoro::Task<QJsonValue> supprimer(EmbeddedBackend &backend, CallContext ctx, QJsonValue data)
{
    EmbeddedDocumentServer &docs = backend.documentServer();
    auto identification = appelant(docs, ctx);
    const Appelant qui = co_await std::move(identification);
    if (!qui.membre.isAdmin())
        throw refuse(QStringLiteral("Seul un administrateur peut supprimer une relance."));
    const QString id = texte(data.toObject(), QStringLiteral("id"));
    if (!identifiantValide(id))
        throw invalide(QStringLiteral("Relance non précisée."));
    auto lecture = docs.adminGet(cheminRelance(qui.tenantId, id));
    const std::optional<Document> d = co_await std::move(lecture);
    if (!d)
        throw FunctionError(QString::fromLatin1(code::NotFound), QStringLiteral("Relance introuvable."));
    if (champTexte(*d, QStringLiteral("status")) == QLatin1String("pending"))
        throw FunctionError(QString::fromLatin1(code::FailedPrecondition),
                            QStringLiteral("Une relance en attente ne se supprime pas : annulez-la."));
    QList<WriteOp> ops;
    WriteOp op = WriteOp::remove(d->path);
    op.precondition.kind = Precondition::Kind::UpdateTime;
    op.precondition.updateTime = d->updateTime;
    ops.append(std::move(op));
    auto ecriture = ecrire(docs, std::move(ops));
    co_await std::move(ecriture);
    co_return QJsonValue(QJsonValue::Null);
}

} // namespace

void registerReminderFunctions(EmbeddedBackend &backend)
{
    FunctionsHost &host = backend.functions();
    EmbeddedBackend *b = &backend;
    host.registerFunction(QStringLiteral("saveReminder"),
                          [b](const CallContext &ctx, const QJsonValue &data) { return sauver(*b, ctx, data); });
    host.registerFunction(QStringLiteral("closeReminder"),
                          [b](const CallContext &ctx, const QJsonValue &data) { return clore(*b, ctx, data); });
    host.registerFunction(QStringLiteral("cancelReminder"),
                          [b](const CallContext &ctx, const QJsonValue &data) { return annuler(*b, ctx, data); });
    host.registerFunction(QStringLiteral("deleteReminder"),
                          [b](const CallContext &ctx, const QJsonValue &data) { return supprimer(*b, ctx, data); });
}

} // namespace kovra
