#include "data/collaboration_repository.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "data/stage_fields.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "sync/sync_coordinator.h"
#include "utils/async.h"

#include <algorithm>
#include <exception>

namespace kovra {

using backend::CollectionReference;
using backend::DocumentRef;
using backend::DocumentSnapshot;
using backend::Map;
using backend::QuerySnapshot;
using backend::Value;
using backend::ValueType;
using backend::WriteBatch;
using db::ConversationsCompanion;

namespace {

const QString kAgent = QStringLiteral("Agent");

// ---------------------------------------------------------------------------
// Where things live

// What an operation needs of its repository, copied into its task.
struct Cible
{
    QString tenantId;
    backend::Firestore *firestore = nullptr;
};

backend::Firestore &base(const Cible &cible)
{
    if (!cible.firestore)
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return *cible.firestore;
}

DocumentRef conv(const Cible &cible, const QString &conversationId)
{
    return base(cible).doc(QStringLiteral("tenants/") + cible.tenantId + QStringLiteral("/conversations/") +
                           conversationId);
}

CollectionReference notes(const Cible &cible, const QString &conversationId)
{
    return conv(cible, conversationId).collection(QStringLiteral("notes"));
}

CollectionReference users(const Cible &cible)
{
    return base(cible).collection(QStringLiteral("tenants/") + cible.tenantId + QStringLiteral("/users"));
}

QStringList seule(const QString &conversationId)
{
    QStringList ids;
    ids.append(conversationId);
    return ids;
}

// ---------------------------------------------------------------------------
// Local echo

// The present fields of `changes` on the local row of every id, marked as
// changed on this device, in one transaction (the lists change once). A row
// the device does not hold stays absent. A failure leaves the rows as they
// were: the server write that follows is what counts.
QCoro::Task<void> echoLocal(QString tenantId, QStringList ids, ConversationsCompanion changes)
{
    try {
        db::ConversationDao &dao = SyncCoordinator::instance().db().conversationDao();
        QCoro::Task<int> ecriture = dao.applyLocalMany(tenantId, ids, changes);
        co_await std::move(ecriture);
    } catch (...) {
    }
}

// The assignee sees the conversations in their own filtered lists at once,
// without waiting for the server's visibility to come back.
QCoro::Task<void> echoPortee(QString tenantId, QStringList ids, std::optional<QString> uid)
{
    if (!uid || uid->isEmpty())
        co_return;
    try {
        db::ConversationDao &dao = SyncCoordinator::instance().db().conversationDao();
        QCoro::Task<void> ecriture = dao.grantVisibility(tenantId, ids, *uid);
        co_await std::move(ecriture);
    } catch (...) {
    }
}

ConversationsCompanion echoStatut(const QString &status)
{
    ConversationsCompanion c;
    c.status = status;
    return c;
}

ConversationsCompanion echoAssignation(const std::optional<QString> &uid, const std::optional<QString> &name)
{
    ConversationsCompanion c;
    c.assignedTo = uid;
    c.assignedToName = name;
    return c;
}

ConversationsCompanion echoSilence(bool muted)
{
    ConversationsCompanion c;
    c.aiMuted = muted;
    return c;
}

// ---------------------------------------------------------------------------
// Fields written on the server

Value texteOuNull(const std::optional<QString> &text)
{
    return text ? Value(*text) : Value();
}

Map champsStatut(const QString &status)
{
    Map m;
    m[QStringLiteral("status")] = Value(status);
    return m;
}

Map champsAssignation(const std::optional<QString> &uid, const std::optional<QString> &name)
{
    Map m;
    m[QStringLiteral("assignedTo")] = texteOuNull(uid);
    m[QStringLiteral("assignedToName")] = texteOuNull(name);
    return m;
}

Map champsSilence(bool muted)
{
    Map m;
    m[QStringLiteral("aiMuted")] = muted ? Value(true) : Value::deleteField();
    return m;
}

Map champsNote(const QString &authorName, const QString &authorUid, const QString &text)
{
    Map m;
    m[QStringLiteral("text")] = Value(text.trimmed());
    m[QStringLiteral("authorUid")] = Value(authorUid);
    m[QStringLiteral("authorName")] = Value(authorName);
    m[QStringLiteral("createdAt")] = Value::serverTimestamp();
    return m;
}

QVariantMap donneesNotification(const QString &conversationId)
{
    QVariantMap data;
    data.insert(QStringLiteral("conversationId"), conversationId);
    return data;
}

// ---------------------------------------------------------------------------
// Server writes

// The local row already shows the change: offline, the write stands in the
// device's queue and goes up with the link instead of holding the agent.
QCoro::Task<void> fusionner(Cible cible, QString conversationId, Map champs)
{
    DocumentRef document = conv(cible, conversationId);
    QCoro::Task<void> ecriture = ecritureLocale(document.set(std::move(champs), true),
                                                QStringLiteral("conversation ") + conversationId);
    co_await std::move(ecriture);
}

// The same merge on every conversation, kLot documents per batch, each
// batch committed before the next one is built. A refused commit ends the
// loop with its error.
QCoro::Task<void> batched(Cible cible, QStringList ids, Map champs)
{
    const QStringList copie = ids;
    const qsizetype total = copie.size();
    for (qsizetype debut = 0; debut < total; debut += CollaborationRepository::kLot) {
        WriteBatch lot = base(cible).batch();
        const qsizetype fin = std::min<qsizetype>(debut + CollaborationRepository::kLot, total);
        for (qsizetype i = debut; i < fin; ++i)
            lot.merge(conv(cible, copie.at(i)), champs);
        QCoro::Task<void> envoi = ecritureLocale(lot.commit(), QStringLiteral("lot de conversations"));
        co_await std::move(envoi);
    }
}

// Tells the new assignee. Nobody waits for it and nothing of it matters to
// the assignment, which the server already has.
QCoro::Task<void> previenirLAgent(QString conversationId)
{
    try {
        CallableClient client;
        QCoro::Task<QVariantMap> appel =
            client.call(QStringLiteral("notifyAssignment"), donneesNotification(conversationId));
        co_await std::move(appel);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Operations

QCoro::Task<void> changerStatut(Cible cible, QStringList ids, QString status, bool parLots)
{
    QCoro::Task<void> echo = echoLocal(cible.tenantId, ids, echoStatut(status));
    co_await std::move(echo);
    if (parLots) {
        QCoro::Task<void> ecriture = batched(cible, ids, champsStatut(status));
        co_await std::move(ecriture);
    } else {
        QCoro::Task<void> ecriture = fusionner(cible, ids.value(0), champsStatut(status));
        co_await std::move(ecriture);
    }
}

QCoro::Task<void> assigner(Cible cible, QStringList ids, std::optional<QString> uid, std::optional<QString> name,
                           bool parLots)
{
    QCoro::Task<void> echo = echoLocal(cible.tenantId, ids, echoAssignation(uid, name));
    co_await std::move(echo);
    QCoro::Task<void> portee = echoPortee(cible.tenantId, ids, uid);
    co_await std::move(portee);
    if (parLots) {
        QCoro::Task<void> ecriture = batched(cible, ids, champsAssignation(uid, name));
        co_await std::move(ecriture);
        co_return;
    }
    const QString conversationId = ids.value(0);
    QCoro::Task<void> ecriture = fusionner(cible, conversationId, champsAssignation(uid, name));
    co_await std::move(ecriture);
    if (uid && !uid->isEmpty())
        async::fireAndForget(previenirLAgent(conversationId), QStringLiteral("APPEL"));
}

QCoro::Task<void> couperIA(Cible cible, QString conversationId, bool muted)
{
    QCoro::Task<void> echo = echoLocal(cible.tenantId, seule(conversationId), echoSilence(muted));
    co_await std::move(echo);
    QCoro::Task<void> ecriture = fusionner(cible, conversationId, champsSilence(muted));
    co_await std::move(ecriture);
}

QCoro::Task<void> changerEtape(Cible cible, QStringList ids, std::optional<QString> stage,
                               std::optional<QString> lostReason, std::optional<QString> note)
{
    QCoro::Task<void> echo = echoLocal(cible.tenantId, ids, echoEtape(stage, lostReason, note, QDateTime::currentMSecsSinceEpoch()));
    co_await std::move(echo);
    QCoro::Task<void> ecriture = batched(cible, ids, champsEtape(stage, lostReason, note));
    co_await std::move(ecriture);
}

QCoro::Task<DocumentRef> ajouterNote(Cible cible, QString conversationId, Map champs)
{
    CollectionReference collection = notes(cible, conversationId);
    QCoro::Task<DocumentRef> ajout = collection.add(std::move(champs));
    DocumentRef nouvelle = co_await std::move(ajout);
    co_return nouvelle;
}

QCoro::Task<void> supprimerNote(Cible cible, QString conversationId, QString noteId)
{
    DocumentRef note = notes(cible, conversationId).doc(noteId);
    QCoro::Task<void> suppression = note.remove();
    co_await std::move(suppression);
}

// ---------------------------------------------------------------------------
// Reading

// A stored text as it is; another kind of value in its text form; null or
// missing gives the fallback.
QString texteStocke(const Map &data, const QString &key, const QString &fallback)
{
    auto it = data.find(key);
    if (it == data.end() || it->second.isNull())
        return fallback;
    if (it->second.type() == ValueType::String)
        return it->second.toString();
    return fields::textForm(it->second.toVariant());
}

InternalNote noteFrom(const DocumentSnapshot &doc)
{
    const Map data = doc.data();
    InternalNote note;
    note.id = doc.id();
    note.text = texteStocke(data, QStringLiteral("text"), QString());
    note.authorUid = texteStocke(data, QStringLiteral("authorUid"), QString());
    note.authorName = texteStocke(data, QStringLiteral("authorName"), kAgent);
    auto it = data.find(QStringLiteral("createdAt"));
    if (it != data.end() && it->second.type() == ValueType::Timestamp)
        note.createdAt = it->second.toTimestamp().toDateTime().toLocalTime();
    else
        note.createdAt = QDateTime::currentDateTime();
    return note;
}

QList<InternalNote> notesDe(const QuerySnapshot &snapshot)
{
    QList<InternalNote> out;
    out.reserve(snapshot.size());
    for (const DocumentSnapshot &doc : snapshot.docs())
        out.append(noteFrom(doc));
    return out;
}

// The name a member is listed under: the display name trimmed, else the
// e-mail as stored (even empty), else "Agent".
QString nomAffiche(const Map &data)
{
    const QString nom = texteStocke(data, QStringLiteral("displayName"), QString()).trimmed();
    if (!nom.isEmpty())
        return nom;
    return texteStocke(data, QStringLiteral("email"), kAgent);
}

QString prefixeCivilite(const QString &civility)
{
    if (civility == QLatin1String("m"))
        return QStringLiteral("M. ");
    if (civility == QLatin1String("mme"))
        return QStringLiteral("Mme ");
    return QString();
}

QList<TeamMember> membresDe(const QuerySnapshot &snapshot)
{
    QList<TeamMember> out;
    for (const DocumentSnapshot &doc : snapshot.docs())
        out.append(TeamMember{nomAffiche(doc.data()), doc.id()});
    std::stable_sort(out.begin(), out.end(),
                     [](const TeamMember &a, const TeamMember &b) { return a.name.toLower() < b.name.toLower(); });
    return out;
}

QList<TeamAgent> agentsDe(const QuerySnapshot &snapshot)
{
    QList<TeamAgent> out;
    for (const DocumentSnapshot &doc : snapshot.docs()) {
        const Map data = doc.data();
        TeamAgent agent;
        agent.civility = texteStocke(data, QStringLiteral("civility"), QString()).trimmed().toLower();
        agent.displayName = nomAffiche(data);
        agent.label = prefixeCivilite(agent.civility) + agent.displayName;
        agent.uid = doc.id();
        out.append(agent);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TeamAgent &a, const TeamAgent &b) { return a.label.toLower() < b.label.toLower(); });
    return out;
}

QCoro::Task<QList<TeamMember>> lireMembres(Cible cible)
{
    QCoro::Task<QuerySnapshot> lecture = safeGet(users(cible));
    const QuerySnapshot snapshot = co_await std::move(lecture);
    co_return membresDe(snapshot);
}

QCoro::Task<QList<TeamAgent>> lireAgents(Cible cible)
{
    QCoro::Task<QuerySnapshot> lecture = safeGet(users(cible));
    const QuerySnapshot snapshot = co_await std::move(lecture);
    co_return agentsDe(snapshot);
}

} // namespace

CollaborationRepository::CollaborationRepository(QString tenantId, backend::Firestore *firestore)
    : tenantId_(std::move(tenantId)),
      firestore_(firestore ? firestore : backend::BackendServices::current().firestore)
{
}

QCoro::Task<void> CollaborationRepository::setStatus(QString conversationId, QString status)
{
    return changerStatut(Cible{tenantId_, firestore_}, seule(conversationId), std::move(status), false);
}

QCoro::Task<void> CollaborationRepository::assign(QString conversationId, std::optional<QString> uid,
                                                  std::optional<QString> name)
{
    return assigner(Cible{tenantId_, firestore_}, seule(conversationId), std::move(uid), std::move(name), false);
}

QCoro::Task<void> CollaborationRepository::setAiMuted(QString conversationId, bool muted)
{
    return couperIA(Cible{tenantId_, firestore_}, std::move(conversationId), muted);
}

QCoro::Task<DocumentRef> CollaborationRepository::addNote(QString conversationId, QString authorName,
                                                          QString authorUid, QString text)
{
    return ajouterNote(Cible{tenantId_, firestore_}, std::move(conversationId),
                       champsNote(authorName, authorUid, text));
}

Subscription CollaborationRepository::watchNotes(QString conversationId,
                                                 std::function<void(QList<InternalNote>)> onNotes,
                                                 StreamErrorCallback onError) const
{
    const backend::Query requete =
        notes(Cible{tenantId_, firestore_}, conversationId).orderBy(QStringLiteral("createdAt"), true);
    ResilientStream<QuerySnapshot> flux = safeSnapshots(requete);
    return flux.listen(
        [onNotes = std::move(onNotes)](const QuerySnapshot &snapshot) {
            if (onNotes)
                onNotes(notesDe(snapshot));
        },
        std::move(onError));
}

QCoro::Task<void> CollaborationRepository::deleteNote(QString conversationId, QString noteId)
{
    return supprimerNote(Cible{tenantId_, firestore_}, std::move(conversationId), std::move(noteId));
}

QCoro::Task<void> CollaborationRepository::bulkStatus(QStringList conversationIds, QString status)
{
    return changerStatut(Cible{tenantId_, firestore_}, std::move(conversationIds), std::move(status), true);
}

QCoro::Task<void> CollaborationRepository::bulkStage(QStringList conversationIds, std::optional<QString> stage,
                                                     std::optional<QString> lostReason, std::optional<QString> note)
{
    return changerEtape(Cible{tenantId_, firestore_}, std::move(conversationIds), std::move(stage),
                        std::move(lostReason), std::move(note));
}

QCoro::Task<void> CollaborationRepository::bulkAssign(QStringList conversationIds, std::optional<QString> uid,
                                                      std::optional<QString> name)
{
    return assigner(Cible{tenantId_, firestore_}, std::move(conversationIds), std::move(uid), std::move(name), true);
}

QCoro::Task<QList<TeamMember>> CollaborationRepository::teamMembers()
{
    return lireMembres(Cible{tenantId_, firestore_});
}

QCoro::Task<QList<TeamAgent>> CollaborationRepository::teamAgents()
{
    return lireAgents(Cible{tenantId_, firestore_});
}

} // namespace kovra
