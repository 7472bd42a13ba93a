#include "data/firestore_chat_repository.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "data/stage_fields.h"
#include "data/storage_cleanup.h"
#include "models/map_fields.h"
#include "models/texte_plie.h"
#include "models/type_de_mime.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/file_storage.h"
#include "platform/backend/firestore.h"
#include "platform/files/private_files.h"
#include "services/texte_erreur.h"
#include "services/transferts.h"
#include "sync/conversation_mapper.h"
#include "sync/relais_reseau.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/digits.h"
#include "utils/graphemes.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kovra {

using backend::Array;
using backend::BackendError;
using backend::BackendException;
using backend::CollectionReference;
using backend::DocumentRef;
using backend::DocumentSnapshot;
using backend::Map;
using backend::Query;
using backend::QuerySnapshot;
using backend::WriteBatch;
using backend::Value;
using backend::ValueType;
using backend::WriteBatch;

namespace {

const QString kVous = QStringLiteral("Vous : ");
const QString kMessages = QStringLiteral("messages");
const QString kTagFiche = QStringLiteral("FICHE");

// Conversations by id are asked this many at a time (the database's limit
// of values in one "in" filter).
constexpr int kGroupeIds = 30;
// Messages deleted per batch when a conversation is removed from the device.
constexpr int kPageSuppression = 400;
// Conversations of one client account that receive its company details.
constexpr int kPropagationMax = 120;
// The public web map that position messages link to; only its "q" key is read.
const QString kCarteWeb = QStringLiteral("https://maps.google.com/?q=");

// ---------------------------------------------------------------------------
// Where things live

backend::Firestore &baseDeDonnees()
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        throw BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return *db;
}

CollectionReference conversationsDe(const QString &tenantId)
{
    return baseDeDonnees().collection(QStringLiteral("tenants/") + tenantId + QStringLiteral("/conversations"));
}

DocumentRef conversationDe(const QString &tenantId, const QString &conversationId)
{
    return conversationsDe(tenantId).doc(conversationId);
}

CollectionReference messagesDe(const QString &tenantId, const QString &conversationId)
{
    return conversationDe(tenantId, conversationId).collection(kMessages);
}

QString nouvelIdMessage(const QString &tenantId, const QString &conversationId)
{
    return messagesDe(tenantId, conversationId).doc().id();
}

// ---------------------------------------------------------------------------
// Reading conversations: the same path as the local mirror (document ->
// row -> model), so that both show a conversation alike.

db::ConversationRow ligneDe(const db::ConversationsCompanion &c)
{
    db::ConversationRow r;
#define KOVRA_COPIER_COLONNE(field, column, kind, nullable, dflt) \
    if (c.field.present())                                        \
        r.field = c.field.value();
    KOVRA_DB_CONVERSATIONS_COLUMNS(KOVRA_COPIER_COLONNE)
#undef KOVRA_COPIER_COLONNE
    return r;
}

Conversation conversationDepuis(const QString &tenantId, const DocumentSnapshot &doc)
{
    return conversationFromRow(ligneDe(conversationCompanionFromData(tenantId, doc.id(), doc.data())));
}

QList<Conversation> conversationsDepuis(const QString &tenantId, const QList<DocumentSnapshot> &docs)
{
    QList<Conversation> out;
    out.reserve(docs.size());
    for (const DocumentSnapshot &d : docs)
        out.append(conversationDepuis(tenantId, d));
    return out;
}

void plusRecentesDabord(QList<Conversation> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const Conversation &a, const Conversation &b) {
        return a.lastMessageTime.toMSecsSinceEpoch() > b.lastMessageTime.toMSecsSinceEpoch();
    });
}

QStringList textesDuTableau(const Value &v)
{
    QStringList out;
    for (const Value &e : v.toArray())
        out << fields::textForm(e.toVariant());
    return out;
}

bool contientTous(const QStringList &mots, const QStringList &requis)
{
    return std::all_of(requis.cbegin(), requis.cend(), [&mots](const QString &m) { return mots.contains(m); });
}

// The ways a company name may have been typed.
QStringList formesEntreprise(const QString &q)
{
    QStringList mots = q.split(QLatin1Char(' '));
    for (QString &m : mots) {
        if (!m.isEmpty())
            m = m.left(1).toUpper() + m.mid(1).toLower();
    }
    QStringList formes;
    for (const QString &f : {q, q.toLower(), q.toUpper(), mots.join(QLatin1Char(' '))}) {
        if (!formes.contains(f))
            formes << f;
    }
    return formes;
}

Query requetePrefixe(const QString &tenantId, const QString &champ, const QString &debut, int limite)
{
    Array depuis;
    depuis.push_back(Value(debut));
    Array jusqua;
    jusqua.push_back(Value(debut + QChar(0xF8FF)));
    return conversationsDe(tenantId).orderBy(champ).startAt(std::move(depuis)).endAt(std::move(jusqua)).limit(limite);
}

// One prefix query; a failed one (read or reading of a document) adds nothing.
QCoro::Task<QList<Conversation>> parPrefixe(QString tenantId, QString champ, QString debut, int limite)
{
    QList<Conversation> out;
    if (debut.isEmpty())
        co_return out;
    try {
        Query requete = requetePrefixe(tenantId, champ, debut, limite);
        QCoro::Task<QuerySnapshot> lecture = safeGet(requete);
        const QuerySnapshot s = co_await std::move(lecture);
        out = conversationsDepuis(tenantId, s.docs());
    } catch (const std::exception &) {
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<Conversation>> rechercheParPrefixe(QString tenantId, QString query, int limit)
{
    QList<Conversation> resultat;
    const QString q = query.trimmed();
    if (q.isEmpty())
        co_return resultat;
    const QString numeros = asciiDigits(q);
    const QString minuscules = q.toLower();

    // All started at once (tasks run as soon as they are made), awaited after.
    std::vector<QCoro::Task<QList<Conversation>>> requetes;
    requetes.push_back(parPrefixe(tenantId, QStringLiteral("contactNameLower"), minuscules, limit));
    for (const QString &forme : formesEntreprise(q))
        requetes.push_back(parPrefixe(tenantId, QStringLiteral("voravoda.entreprise"), forme, 20));
    if (!numeros.isEmpty())
        requetes.push_back(parPrefixe(tenantId, QStringLiteral("voravoda.idmClient"), numeros, 20));
    if (numeros.size() >= 5)
        requetes.push_back(parPrefixe(tenantId, QStringLiteral("phone"), numeros, limit));
    if (q.contains(QLatin1Char('@')) || q.size() >= 3)
        requetes.push_back(parPrefixe(tenantId, QStringLiteral("voravoda.email"), minuscules, 20));

    QStringList ordre;
    QHash<QString, Conversation> parId;
    for (QCoro::Task<QList<Conversation>> &requete : requetes) {
        const QList<Conversation> trouvees = co_await std::move(requete);
        for (const Conversation &c : trouvees) {
            if (!parId.contains(c.id))
                ordre << c.id;
            parId.insert(c.id, c);
        }
    }
    for (const QString &id : ordre)
        resultat.append(parId.value(id));
    plusRecentesDabord(resultat);
    co_return resultat;
}

Query requeteParIds(const QString &tenantId, const QStringList &ids)
{
    Array valeurs;
    for (const QString &id : ids)
        valeurs.push_back(Value(id));
    return conversationsDe(tenantId).whereIn(QStringLiteral("__name__"), std::move(valeurs));
}

// Cache first; a group the device holds only in part is asked again of the
// server, else conversations never opened on this device would drop out of
// the results.
QCoro::Task<QList<Conversation>> groupeParIds(QString tenantId, QStringList ids)
{
    Query requete = requeteParIds(tenantId, ids);
    QCoro::Task<QuerySnapshot> lecture = cacheDabord(requete);
    QuerySnapshot s = co_await std::move(lecture);
    if (s.metadata().fromCache && s.size() < ids.size()) {
        QCoro::Task<QuerySnapshot> complete = safeGet(requete);
        s = co_await std::move(complete);
    }
    co_return conversationsDepuis(tenantId, s.docs());
}

// `_fichesParIds`: groups of 30 asked at once, results in group order.
QCoro::Task<QList<Conversation>> fichesParIds(QString tenantId, QStringList ids)
{
    QList<Conversation> out;
    std::vector<QCoro::Task<QList<Conversation>>> groupes;
    for (qsizetype i = 0; i < ids.size(); i += kGroupeIds)
        groupes.push_back(groupeParIds(tenantId, ids.mid(i, kGroupeIds)));
    for (QCoro::Task<QList<Conversation>> &groupe : groupes) {
        const QList<Conversation> lues = co_await std::move(groupe);
        out.append(lues);
    }
    co_return out;
}

// Step A: the hosted search index. Nothing (not an empty list) when the
// index has no match or cannot be read, so that the next step is tried.
QCoro::Task<std::optional<QList<Conversation>>> parIndex(QString tenantId, QString jeton, QStringList autres,
                                                         int limit)
{
    std::optional<QList<Conversation>> resultat;
    try {
        Query requete = baseDeDonnees()
                            .collection(QStringLiteral("tenants/") + tenantId + QStringLiteral("/searchIndex"))
                            .whereArrayContains(QStringLiteral("tokens"), Value(jeton))
                            .limit(4 * limit);
        // The index is written by the server as contacts change: the key lets
        // a cached answer be checked against the server at most once a minute.
        QCoro::Task<QuerySnapshot> lecture =
            cacheDabord(requete, QStringLiteral("searchIndex:%1:%2:%3").arg(tenantId, jeton).arg(limit));
        const QuerySnapshot s = co_await std::move(lecture);
        QStringList ids;
        for (const DocumentSnapshot &d : s.docs()) {
            if (contientTous(textesDuTableau(d.get(QStringLiteral("tokens"))), autres))
                ids << d.id();
        }
        if (!ids.isEmpty()) {
            QCoro::Task<QList<Conversation>> lues = fichesParIds(tenantId, ids.mid(0, limit));
            QList<Conversation> trouvees = co_await std::move(lues);
            plusRecentesDabord(trouvees);
            resultat = std::move(trouvees);
        }
    } catch (const std::exception &) {
        resultat.reset();
    }
    co_return resultat;
}

// Step B: the conversations' own search words.
QCoro::Task<std::optional<QList<Conversation>>> parMotsDesConversations(QString tenantId, QString jeton,
                                                                        QStringList autres, int limit)
{
    std::optional<QList<Conversation>> resultat;
    try {
        Query requete =
            conversationsDe(tenantId).whereArrayContains(QStringLiteral("searchTokens"), Value(jeton)).limit(4 * limit);
        QCoro::Task<QuerySnapshot> lecture = safeGet(requete);
        const QuerySnapshot s = co_await std::move(lecture);
        QList<DocumentSnapshot> gardes;
        for (const DocumentSnapshot &d : s.docs()) {
            if (contientTous(textesDuTableau(d.get(QStringLiteral("searchTokens"))), autres))
                gardes << d;
        }
        QList<Conversation> trouvees = conversationsDepuis(tenantId, gardes);
        if (!trouvees.isEmpty()) {
            plusRecentesDabord(trouvees);
            resultat = trouvees.mid(0, limit);
        }
    } catch (const std::exception &) {
        resultat.reset();
    }
    co_return resultat;
}

// ---------------------------------------------------------------------------
// Documents written

Value heureServeur() { return Value::serverTimestamp(); }
Value supprime() { return Value::deleteField(); }

Map clesCommunes(const QString &conversationId, const QString &type, const QString &text, const QDateTime &clientAt,
                 const QString &agentName)
{
    Map m;
    m[QStringLiteral("conversationId")] = Value(conversationId);
    m[QStringLiteral("direction")] = Value("outgoing");
    m[QStringLiteral("type")] = Value(type);
    m[QStringLiteral("text")] = Value(text);
    m[QStringLiteral("timestamp")] = heureServeur();
    m[QStringLiteral("clientAt")] = Value(backend::Timestamp::fromDateTime(clientAt));
    m[QStringLiteral("status")] = Value("pending");
    m[QStringLiteral("agentName")] = Value(agentName);
    return m;
}

// The conversation after a send: the agent answered, nothing is unread any
// more and the service-level alerts start again from zero.
Map resumeComplet(const QString &apercu)
{
    Map m;
    m[QStringLiteral("lastMessagePreview")] = Value(kVous + apercu);
    m[QStringLiteral("lastMessageTime")] = heureServeur();
    m[QStringLiteral("lastFromMe")] = Value(true);
    m[QStringLiteral("unreadCount")] = Value(0);
    m[QStringLiteral("hasUnread")] = Value(false);
    m[QStringLiteral("slaWarnedAt")] = Value();
    m[QStringLiteral("slaEscalatedAt")] = Value();
    return m;
}

Map resumeCourt(const QString &apercuEntier)
{
    Map m;
    m[QStringLiteral("lastMessagePreview")] = Value(apercuEntier);
    m[QStringLiteral("lastMessageTime")] = heureServeur();
    m[QStringLiteral("lastFromMe")] = Value(true);
    return m;
}

Map messageTexte(const QString &conversationId, const QString &text, const QDateTime &clientAt,
                 const QString &agentName, const std::optional<bool> &replyToFromMe,
                 const std::optional<QString> &replyToText, const std::optional<QString> &replyToWamid)
{
    Map m = clesCommunes(conversationId, QStringLiteral("text"), text, clientAt, agentName);
    if (replyToWamid)
        m[QStringLiteral("replyToWamid")] = Value(*replyToWamid);
    if (replyToText)
        m[QStringLiteral("replyToText")] = Value(*replyToText);
    if (replyToFromMe)
        m[QStringLiteral("replyToFromMe")] = Value(*replyToFromMe);
    return m;
}

QString typeDeMedia(const QString &type)
{
    if (type == QLatin1String("image") || type == QLatin1String("audio") || type == QLatin1String("video"))
        return type;
    return QStringLiteral("document");
}

QString typeDeMedia(MessageType type)
{
    switch (type) {
    case MessageType::image: return QStringLiteral("image");
    case MessageType::audio: return QStringLiteral("audio");
    case MessageType::video: return QStringLiteral("video");
    default: return QStringLiteral("document");
    }
}

QString apercuMedia(const QString &typeMedia)
{
    if (typeMedia == QLatin1String("image"))
        return QStringLiteral("📷 Photo");
    if (typeMedia == QLatin1String("video"))
        return QStringLiteral("🎬 Vidéo");
    if (typeMedia == QLatin1String("audio"))
        return QStringLiteral("🎤 Message vocal");
    return QStringLiteral("📄 Document");
}

Map messageMedia(const QString &conversationId, const QString &typeMedia, const QString &text, const QString &url,
                 const std::optional<QString> &mimeType, const std::optional<QString> &caption,
                 const QString &agentName)
{
    Map m = clesCommunes(conversationId, typeMedia, text, QDateTime::currentDateTime(), agentName);
    m[QStringLiteral("mediaUrl")] = Value(url);
    if (mimeType)
        m[QStringLiteral("mimeType")] = Value(*mimeType);
    if (caption && !caption->isEmpty())
        m[QStringLiteral("caption")] = Value(*caption);
    return m;
}

// The message and its conversation's summary in one batch: a summary never
// announces a message that was not written, and one round trip serves both.
QCoro::Task<void> ecrireMessageEtResume(DocumentRef message, Map donnees, DocumentRef conversation, Map resume)
{
    WriteBatch lot = backend::BackendServices::current().firestore->batch();
    lot.set(message, std::move(donnees));
    lot.merge(conversation, std::move(resume));
    QCoro::Task<void> ecriture = lot.commit();
    co_await std::move(ecriture);
}

// A text queued on this device is sent again after a time-out or a crash,
// while its first write may already stand in the device's cache (waiting for
// the link, which delivers it) or have come back from the server: written
// again, it would put a status the server has moved on back to "pending".
// A message the cache knows nothing of was never written here: the usual
// case, told without an error.
QCoro::Task<bool> dejaEcrit(DocumentRef message)
{
    try {
        QCoro::Task<std::optional<DocumentSnapshot>> lecture = message.getIfCached();
        const std::optional<DocumentSnapshot> snapshot = co_await std::move(lecture);
        co_return snapshot && snapshot->exists();
    } catch (const std::exception &) {
        co_return false;
    }
}

// A media message pointing at a stored file, under a new id.
QCoro::Task<void> envoyerMedia(QString tenantId, QString agentName, QString conversationId, QString typeMedia,
                               QString text, QString url, std::optional<QString> mimeType,
                               std::optional<QString> caption)
{
    DocumentRef conversation = conversationDe(tenantId, conversationId);
    DocumentRef message = conversation.collection(kMessages).doc();
    Map donnees = messageMedia(conversationId, typeMedia, text, url, mimeType, caption, agentName);
    QCoro::Task<void> t =
        ecrireMessageEtResume(message, std::move(donnees), conversation, resumeComplet(apercuMedia(typeMedia)));
    co_await std::move(t);
}

QCoro::Task<void> fusionner(DocumentRef document, Map champs)
{
    QCoro::Task<void> t = document.set(std::move(champs), true);
    co_await std::move(t);
}

Map champsLu()
{
    Map m;
    m[QStringLiteral("unreadCount")] = Value(0);
    m[QStringLiteral("hasUnread")] = Value(false);
    m[QStringLiteral("slaWarnedAt")] = Value();
    m[QStringLiteral("slaEscalatedAt")] = Value();
    return m;
}

Map champsNonLu()
{
    Map m;
    m[QStringLiteral("unreadCount")] = Value(1);
    m[QStringLiteral("hasUnread")] = Value(true);
    return m;
}

Map champsNom(const QString &name)
{
    Map m;
    m[QStringLiteral("contactName")] = Value(name);
    m[QStringLiteral("contactNameLower")] = Value(name.toLower());
    return m;
}

Map champsVille(const std::optional<QString> &city)
{
    Map m;
    const QString ville = city.value_or(QString()).trimmed();
    m[QStringLiteral("city")] = ville.isEmpty() ? supprime() : Value(ville);
    return m;
}

Map champsEmploye(bool worker)
{
    Map m;
    m[QStringLiteral("worker")] = worker ? Value(true) : supprime();
    return m;
}

Map champsBlocage(bool blocked)
{
    Map m;
    m[QStringLiteral("blocked")] = Value(blocked);
    m[QStringLiteral("blockedAt")] = blocked ? heureServeur() : supprime();
    return m;
}

Map champsVoravoda(const ClientDetails &details)
{
    Map m;
    m[QStringLiteral("voravoda")] = Value(backend::mapFromVariant(FirestoreChatRepository::voravodaAEcrire(details)));
    const QString numero = asciiDigits(details.telWhatsapp);
    if (numero.size() >= 8)
        m[QStringLiteral("phone")] = Value(numero);
    return m;
}

// What the client's other conversations share with this one: the company,
// not the person (phones, e-mail, end date and place stay their own).
Map champsSociete(const ClientDetails &details)
{
    Map societe;
    societe[QStringLiteral("entreprise")] = Value(details.entreprise.trimmed());
    societe[QStringLiteral("adresse")] = Value(details.adresse.trimmed());
    societe[QStringLiteral("secteur")] = Value(details.secteur.trimmed());
    societe[QStringLiteral("rccm")] = Value(details.rccm.trimmed());
    societe[QStringLiteral("idNat")] = Value(details.idNat.trimmed());
    societe[QStringLiteral("numImpot")] = Value(details.numImpot.trimmed());
    if (details.montantAbonnement)
        societe[QStringLiteral("montantAbonnement")] = Value(*details.montantAbonnement);
    societe[QStringLiteral("hasTrukelPos")] = Value(details.hasTrukelPos);
    if (!details.possede.isEmpty()) {
        Map possede;
        for (auto it = details.possede.cbegin(); it != details.possede.cend(); ++it)
            possede[it.key()] = Value(it.value());
        societe[QStringLiteral("possede")] = Value(std::move(possede));
    }
    Map m;
    m[QStringLiteral("voravoda")] = Value(std::move(societe));
    return m;
}

// `_propagateCompanyInfo`: best effort; the main write already stands.
QCoro::Task<void> propagerFiche(QString tenantId, QString conversationId, ClientDetails details)
{
    const QString idm = details.idmClient.trimmed();
    if (idm.isEmpty())
        co_return;
    std::exception_ptr echec;
    try {
        Query requete =
            conversationsDe(tenantId).whereEqualTo(QStringLiteral("voravoda.idmClient"), Value(idm)).limit(kPropagationMax);
        QCoro::Task<QuerySnapshot> lecture = requete.get();
        const QuerySnapshot s = co_await std::move(lecture);
        WriteBatch lot = baseDeDonnees().batch();
        const Map champs = champsSociete(details);
        int ecritures = 0;
        for (const DocumentSnapshot &d : s.docs()) {
            if (d.id() == conversationId)
                continue;
            lot.merge(d.reference(), champs);
            ++ecritures;
        }
        if (ecritures > 0) {
            QCoro::Task<void> envoi = lot.commit();
            co_await std::move(envoi);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        log::failure(kTagFiche, QStringLiteral("propagation idm=") + idm + QStringLiteral(" impossible"),
                     texteErreur(echec));
}

// The new conversation under a changed number: the contact's record and the
// work on it come along; its messages stay where they are.
Map champsNouveauNumero(const Map &courant, const QString &numero, const ClientDetails &details,
                        const std::optional<QString> &name)
{
    auto trouver = [&courant](const char *cle) -> const Value * {
        auto it = courant.find(QString::fromLatin1(cle));
        return it == courant.end() || it->second.isNull() ? nullptr : &it->second;
    };
    QString nom = name.value_or(QString()).trimmed();
    if (nom.isEmpty()) {
        const Value *actuel = trouver("contactName");
        nom = actuel && actuel->type() == ValueType::String && !actuel->toString().isEmpty() ? actuel->toString()
                                                                                              : numero;
    }
    Map m;
    m[QStringLiteral("contactName")] = Value(nom);
    m[QStringLiteral("contactNameLower")] = Value(nom.toLower());
    m[QStringLiteral("phone")] = Value(numero);
    m[QStringLiteral("voravoda")] = Value(backend::mapFromVariant(details.toMap()));
    for (const char *cle :
         {"stage", "stageAt", "stageNote", "lostReason", "assignedTo", "assignedToName", "city", "worker", "avatarUrl"}) {
        if (const Value *v = trouver(cle))
            m[QString::fromLatin1(cle)] = *v;
    }
    const Value *statut = trouver("status");
    m[QStringLiteral("status")] = statut ? *statut : Value("open");
    m[QStringLiteral("lastMessagePreview")] = Value("📱 Numéro WhatsApp mis à jour");
    m[QStringLiteral("lastMessageTime")] = heureServeur();
    m[QStringLiteral("lastFromMe")] = Value(true);
    m[QStringLiteral("unreadCount")] = Value(0);
    m[QStringLiteral("hasUnread")] = Value(false);
    return m;
}

Map seulementVoravoda(const ClientDetails &details)
{
    Map m;
    m[QStringLiteral("voravoda")] = Value(backend::mapFromVariant(details.toMap()));
    return m;
}

// ---------------------------------------------------------------------------
// Server calls

QCoro::Task<void> appelerServeur(QString nom, QVariantMap data)
{
    CallableClient client;
    QCoro::Task<QVariantMap> appel = client.call(nom, std::move(data));
    co_await std::move(appel);
}

QVariantMap donneesLot(const QString &tenantId, const QList<QVariantMap> &operations)
{
    QVariantList liste;
    liste.reserve(operations.size());
    for (const QVariantMap &op : operations)
        liste.append(op);
    QVariantMap data;
    data.insert(QStringLiteral("tenantId"), tenantId);
    data.insert(QStringLiteral("operations"), liste);
    return data;
}

QString texteOuVide(const QVariant &v)
{
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

std::optional<QList<VerdictLot>> verdictsDuLot(const QVariantMap &reponse)
{
    const QVariant resultats = reponse.value(QStringLiteral("resultats"));
    if (!fields::isList(resultats))
        return std::nullopt;
    QList<VerdictLot> out;
    for (const QVariant &entree : resultats.toList()) {
        if (!fields::isMap(entree))
            continue;
        const QVariantMap m = entree.toMap();
        VerdictLot v;
        v.iu = texteOuVide(m.value(QStringLiteral("iu")));
        v.ok = fields::isTrue(m.value(QStringLiteral("ok")));
        const QString code = texteOuVide(m.value(QStringLiteral("code")));
        const QString erreur = texteOuVide(m.value(QStringLiteral("erreur")));
        v.erreur = code.isEmpty() ? erreur : code + QStringLiteral(" : ") + erreur;
        out.append(v);
    }
    return out;
}

QVariantMap donneesSuppression(const QString &conversationId)
{
    QVariantMap data;
    data.insert(QStringLiteral("conversationId"), conversationId);
    return data;
}

// A stored file behind a message; files of the media library are shared with
// other messages and are never deleted from here. Failures are ignored.
QCoro::Task<void> supprimerFichierStocke(QString url)
{
    return deleteStorageByUrl(std::move(url));
}

// ---------------------------------------------------------------------------
// Counters

db::ChipCounts::Counters nombresDe(const Map &data)
{
    db::ChipCounts::Counters out;
    for (const auto &[cle, valeur] : data) {
        if (valeur.type() == ValueType::Integer)
            out.insert(cle, valeur.toInt());
        else if (valeur.type() == ValueType::Double && std::isfinite(valeur.toDouble()))
            out.insert(cle, qint64(std::trunc(valeur.toDouble())));
    }
    return out;
}

struct EtatCompteurs
{
    std::optional<db::ChipCounts::Counters> espace;
    std::optional<db::ChipCounts::Counters> utilisateur;
    bool espaceArrive = false;
    bool utilisateurArrive = false;
    std::function<void(db::ChipCounts)> emettre;

    void signaler()
    {
        if (!espaceArrive || !utilisateurArrive)
            return;
        // A copy: the listener may cancel (and so clear `emettre`) from inside.
        std::function<void(db::ChipCounts)> fn = emettre;
        if (fn)
            fn(db::ChipCounts(espace, utilisateur));
    }
};

Subscription suivreCompteur(const DocumentRef &document, std::shared_ptr<EtatCompteurs> etat, bool espace)
{
    return safeSnapshots(document).listen(
        [etat, espace](const DocumentSnapshot &s) {
            std::optional<db::ChipCounts::Counters> nombres;
            if (s.exists())
                nombres = nombresDe(s.data());
            (espace ? etat->espace : etat->utilisateur) = std::move(nombres);
            (espace ? etat->espaceArrive : etat->utilisateurArrive) = true;
            etat->signaler();
        },
        [etat, espace](const BackendError &) {
            (espace ? etat->espace : etat->utilisateur).reset();
            (espace ? etat->espaceArrive : etat->utilisateurArrive) = true;
            etat->signaler();
        });
}

// ---------------------------------------------------------------------------
// Files sent from the device

const QString kTagMedia = QStringLiteral("OUTBOX");
// The uploads waiting on this device, so that a restart can resume them.
const QString kClePendants = QStringLiteral("outbox_medias");
constexpr int kPendantsMax = 50;
// Folder of the private copies, under the documents folder.
const QString kDossierCopies = QStringLiteral("kovra_outbox");
// Characters of an upload error kept in the message.
constexpr int kEchecMax = 300;
constexpr qint64 kBlocCopie = 256 * 1024;
const QString kOctets = QStringLiteral("application/octet-stream");
const QString kSansStockage = QStringLiteral("Le stockage de fichiers n'est pas disponible sur cet appareil.");

// Message ids whose upload runs in this process (how many times), and those
// whose send was cancelled while it ran. Only touched on the event loop.
QHash<QString, int> &televersementsEnCours()
{
    static QHash<QString, int> enCours;
    return enCours;
}

QSet<QString> &envoisAnnules()
{
    static QSet<QString> annules;
    return annules;
}

bool televersementEnCours(const QString &messageId)
{
    return televersementsEnCours().value(messageId) > 0;
}

void debutTeleversement(const QString &messageId)
{
    ++televersementsEnCours()[messageId];
}

void finTeleversement(const QString &messageId)
{
    auto it = televersementsEnCours().find(messageId);
    if (it != televersementsEnCours().end() && --it.value() <= 0) {
        televersementsEnCours().erase(it);
        envoisAnnules().remove(messageId);
    }
}

bool envoiAnnule(const QString &messageId)
{
    return envoisAnnules().contains(messageId);
}

// --- The pending record. Each change reads and rewrites the whole list
// without suspending in between: on the one event loop, two sends or an
// upload ending during a send cannot overwrite each other's entries.

QJsonArray lireOutbox()
{
    QJsonArray entrees;
    const QString texte = Preferences::instance().getString(kClePendants);
    if (texte.isEmpty())
        return entrees;
    const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8());
    if (!doc.isArray())
        return entrees;
    for (const QJsonValue &e : doc.array()) {
        if (e.isObject())
            entrees.append(e);
    }
    return entrees;
}

void ecrireOutbox(const QJsonArray &entrees)
{
    Preferences::instance().setString(kClePendants,
                                      QString::fromUtf8(QJsonDocument(entrees).toJson(QJsonDocument::Compact)));
}

QString texteDEntree(const QJsonObject &entree, const char *cle)
{
    const QJsonValue v = entree.value(QLatin1String(cle));
    return v.isString() ? v.toString() : QString();
}

// The list without the message's entries; whether any went.
bool sansLeMessage(QJsonArray &entrees, const QString &messageId)
{
    bool retire = false;
    for (qsizetype i = entrees.size() - 1; i >= 0; --i) {
        if (texteDEntree(entrees.at(i).toObject(), "m") == messageId) {
            entrees.removeAt(i);
            retire = true;
        }
    }
    return retire;
}

// Besides the conversation, message, path and type of each upload, the
// workspace ("w"): the record is the device's, and another workspace signed
// in on it must leave those uploads alone.
void noterEnAttente(const QString &tenantId, const QString &conversationId, const QString &messageId,
                    const QString &chemin, const QString &mimeType)
{
    QJsonArray entrees = lireOutbox();
    sansLeMessage(entrees, messageId);
    QJsonObject entree;
    entree.insert(QStringLiteral("c"), conversationId);
    entree.insert(QStringLiteral("m"), messageId);
    entree.insert(QStringLiteral("p"), chemin);
    entree.insert(QStringLiteral("t"), mimeType);
    entree.insert(QStringLiteral("w"), tenantId);
    entrees.append(entree);
    while (entrees.size() > kPendantsMax)
        entrees.removeFirst();
    ecrireOutbox(entrees);
}

void oublierEnAttente(const QString &messageId)
{
    QJsonArray entrees = lireOutbox();
    if (sansLeMessage(entrees, messageId))
        ecrireOutbox(entrees);
}

// --- Names and places

// "." and what follows the last point of the file's name, or nothing. Only
// the name counts: a point in a folder of the path is no extension.
QString extensionDuNom(const QString &nomOuChemin)
{
    const qsizetype barre =
        std::max(nomOuChemin.lastIndexOf(QLatin1Char('/')), nomOuChemin.lastIndexOf(QLatin1Char('\\')));
    const QString nom = nomOuChemin.mid(barre + 1);
    const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : nom.mid(point);
}

// The MIME type is compared as given: "audio/ogg; codecs=opus" has no
// extension of its own.
QString extensionPourMime(const QString &mimeType, const QString &nom)
{
    const QString duNom = extensionDuNom(nom);
    if (!duNom.isEmpty())
        return duNom;
    static const QHash<QString, QString> table = {
        {QStringLiteral("image/jpeg"), QStringLiteral(".jpg")},
        {QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("image/webp"), QStringLiteral(".webp")},
        {QStringLiteral("audio/mp4"), QStringLiteral(".m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral(".m4a")},
        {QStringLiteral("audio/ogg"), QStringLiteral(".ogg")},
        {QStringLiteral("audio/mpeg"), QStringLiteral(".mp3")},
        {QStringLiteral("video/mp4"), QStringLiteral(".mp4")},
        {QStringLiteral("application/pdf"), QStringLiteral(".pdf")},
    };
    return table.value(mimeType);
}

QString nouvelUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString cheminStocke(const QString &tenantId, const QString &extension)
{
    return QStringLiteral("tenants/") + tenantId + QStringLiteral("/outbox/") + nouvelUuid() + extension;
}

// The size of a file that can be read; otherwise the send stops here.
qint64 tailleLisible(const QString &chemin)
{
    const QFileInfo info(chemin);
    QFile fichier(chemin);
    if (!info.isFile() || !fichier.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Fichier illisible : %1").arg(chemin).toStdString());
    return info.size();
}

// --- The private copy, streamed on a short-lived worker so that a long
// video does not hold the screen.

bool copierParBlocs(const QString &source, const QString &cible)
{
    QFile entree(source);
    QFile sortie(cible);
    if (!entree.open(QIODevice::ReadOnly) || !sortie.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // Private before a byte of the user's file is in it.
    if (!platform::makePrivateFile(cible))
        return false;
    for (;;) {
        const QByteArray bloc = entree.read(kBlocCopie);
        if (bloc.isEmpty())
            return !entree.error() && entree.atEnd() && sortie.flush();
        if (sortie.write(bloc) != bloc.size())
            return false;
    }
}

// The copy runs on a thread of its own; its answer comes back through a
// future, which a coroutine may await whether the copy is still running or
// already over (a small file is copied before the caller starts waiting).
QFuture<bool> lancerCopie(const QString &source, const QString &cible)
{
    auto promesse = std::make_shared<QPromise<bool>>();
    QFuture<bool> fin = promesse->future();
    promesse->start();
    QThread *ouvrier = QThread::create([source, cible, promesse] {
        promesse->addResult(copierParBlocs(source, cible));
        promesse->finish();
    });
    ouvrier->setObjectName(QStringLiteral("kovra-copie"));
    QObject::connect(ouvrier, &QThread::finished, ouvrier, &QObject::deleteLater);
    ouvrier->start();
    return fin;
}

// The copy's path, or nothing when no copy could be made (nothing is left
// behind then).
QCoro::Task<std::optional<QString>> copiePrivee(QString source, QString extension)
{
    const QString dossier = dossierCopiesPrivees();
    if (!platform::makePrivateDir(dossier) || !QFileInfo(dossier).isDir())
        co_return std::nullopt;
    const QString cible = dossier + QLatin1Char('/') + nouvelUuid() + extension;
    QFuture<bool> copie = lancerCopie(source, cible);
    const bool reussie = co_await copie;
    if (!reussie) {
        QFile::remove(cible);
        co_return std::nullopt;
    }
    co_return cible;
}

// --- Documents of a file send

Map messageFichier(const QString &conversationId, const QString &typeMedia, const QString &texte,
                   const QString &mimeType, qint64 taille, const std::optional<QString> &copie,
                   const std::optional<qint64> &dureeMs, const QString &agentName)
{
    Map m = clesCommunes(conversationId, typeMedia, texte, QDateTime::currentDateTime(), agentName);
    m[QStringLiteral("status")] = Value("queued");
    m[QStringLiteral("mimeType")] = Value(mimeType);
    m[QStringLiteral("mediaSize")] = Value(taille);
    if (copie)
        m[QStringLiteral("localPath")] = Value(*copie);
    if (dureeMs && *dureeMs >= 1)
        m[QStringLiteral("mediaDurationMs")] = Value(*dureeMs);
    return m;
}

Map champsStatut(const char *statut)
{
    Map m;
    m[QStringLiteral("status")] = Value(statut);
    return m;
}

Map champsTeleverse(const QString &url)
{
    Map m;
    m[QStringLiteral("mediaUrl")] = Value(url);
    m[QStringLiteral("status")] = Value("pending");
    return m;
}

Map champsEchec(const QString &erreur)
{
    Map m;
    m[QStringLiteral("status")] = Value("failed");
    m[QStringLiteral("echecTeleversement")] = Value(premiersCaracteres(erreur, kEchecMax));
    return m;
}

QString nomParDefaut(const QString &type)
{
    if (type == QLatin1String("image"))
        return QStringLiteral("Photo");
    if (type == QLatin1String("video"))
        return QStringLiteral("Vidéo");
    if (type == QLatin1String("audio"))
        return QStringLiteral("Vocal");
    return QStringLiteral("Document");
}

Map entreeBibliotheque(const Map &message, const DocumentRef &ref, const QString &url, const QString &mimeType,
                       const QString &agentName)
{
    const QString type = typeDeMime(mimeType);
    auto texte = message.find(QStringLiteral("text"));
    QString nom = texte == message.end() || texte->second.isNull()
                      ? QString()
                      : fields::textForm(texte->second.toVariant()).trimmed();
    if (nom.isEmpty())
        nom = nomParDefaut(type);
    const std::optional<DocumentRef> conversation = ref.parent().parent();
    Map m;
    m[QStringLiteral("type")] = Value(type);
    m[QStringLiteral("url")] = Value(url);
    m[QStringLiteral("nom")] = Value(nom);
    m[QStringLiteral("contexte")] = Value(QStringLiteral("Envoyé au client par ") + agentName);
    m[QStringLiteral("par")] = Value(agentName);
    m[QStringLiteral("conversationId")] = Value(conversation ? conversation->id() : QString());
    m[QStringLiteral("le")] = heureServeur();
    return m;
}

// The document through the backend installed now. An upload outlives the
// call that started it; once the backend it started on is closed (the
// program stopping), what it would still write must go nowhere rather than
// into a cache that a later start reads again.
DocumentRef documentActuel(const DocumentRef &document)
{
    return baseDeDonnees().doc(document.path());
}

// `_noterDansLaBibliotheque`: every medium sent can be picked again from the
// workspace's media library. Best effort.
QCoro::Task<void> noterDansLaBibliotheque(QString tenantId, QString agentName, DocumentRef message, QString url,
                                          QString mimeType)
{
    try {
        message = documentActuel(message);
        QCoro::Task<DocumentSnapshot> lecture = safeGetDoc(message);
        const DocumentSnapshot lu = co_await std::move(lecture);
        const QString bibliotheque = QStringLiteral("tenants/") + tenantId + QStringLiteral("/mediathequeEnvois");
        DocumentRef entree = baseDeDonnees().collection(bibliotheque).doc(message.id());
        QCoro::Task<void> ecriture = entree.set(entreeBibliotheque(lu.data(), message, url, mimeType, agentName));
        co_await std::move(ecriture);
    } catch (...) {
    }
}

// A failed upload is told in the message itself, for the conversation screen
// to show; a cancelled send leaves no trace.
QCoro::Task<void> noterEchec(DocumentRef message, QString erreur)
{
    const QString id = message.id();
    Transferts::instance().oublier(id);
    if (envoiAnnule(id))
        co_return;
    try {
        message = documentActuel(message);
        QCoro::Task<DocumentSnapshot> lecture = safeGetDoc(message);
        const DocumentSnapshot lu = co_await std::move(lecture);
        if (!lu.exists() || envoiAnnule(id))
            co_return;
        QCoro::Task<void> ecriture = message.update(champsEchec(erreur));
        co_await std::move(ecriture);
        oublierEnAttente(id);
    } catch (...) {
    }
}

// Over once the task has ended, whatever its outcome.
void lacherTache(QPointer<backend::UploadTask> tache)
{
    if (tache && tache->isFinished())
        tache->deleteLater();
}

// `_televerserEtEnvoyer`: the file to the storage, then the message gets its
// address and the status that lets the server side send it. Never fails.
QCoro::Task<void> televerserEtEnvoyer(QString tenantId, QString agentName, DocumentRef message, QString chemin,
                                      QString extension, QString mimeType)
{
    const QString id = message.id();
    debutTeleversement(id);
    QPointer<backend::UploadTask> tache;
    std::exception_ptr echec;
    try {
        backend::FileStorage *stockage = backend::BackendServices::current().storage;
        if (!stockage)
            throw BackendException(backend::storageError(backend::storage_code::Unknown, kSansStockage));
        const backend::StorageRef objet = stockage->ref(cheminStocke(tenantId, extension));
        const QFileInfo source(chemin);
        if (!source.isFile())
            throw std::runtime_error("aucune source pour le téléversement");
        tache = objet.putFile(chemin, mimeType);
        Transferts::instance().suivre(id, tache, source.size());
        QCoro::Task<backend::StorageMetadata> fin = tache->result();
        co_await std::move(fin);
        Transferts::instance().oublier(id);
        if (envoiAnnule(id)) {
            // Cancelled once too late to stop: the stored file serves nobody.
            QCoro::Task<void> suppression = objet.deleteObject();
            co_await std::move(suppression);
        } else {
            QCoro::Task<QString> adresse = objet.getDownloadUrl();
            const QString url = co_await std::move(adresse);
            // An update: a message deleted meanwhile (cancelled) is not
            // brought back, the write fails instead.
            QCoro::Task<void> ecriture = documentActuel(message).update(champsTeleverse(url));
            co_await std::move(ecriture);
            oublierEnAttente(id);
            if (!envoiAnnule(id))
                async::fireAndForget(noterDansLaBibliotheque(tenantId, agentName, message, url, mimeType), kTagMedia);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    lacherTache(tache);
    if (echec) {
        QCoro::Task<void> note = noterEchec(message, texteErreur(echec));
        co_await std::move(note);
    }
    finTeleversement(id);
}

// The message and its summary written for the device at once; the server
// gets them with the link (a refusal within the wait reaches the caller).
QCoro::Task<void> ecrireMessageEtResumeSurLAppareil(DocumentRef message, Map donnees, DocumentRef conversation,
                                                    Map resume)
{
    WriteBatch lot = baseDeDonnees().batch();
    lot.set(message, std::move(donnees));
    lot.merge(conversation, std::move(resume));
    QCoro::Task<void> ecriture = ecritureLocale(lot.commit(), QStringLiteral("envoi du fichier ") + message.id());
    co_await std::move(ecriture);
}

// ---------------------------------------------------------------------------
// Automatic contents and interactive messages

struct Contenu
{
    QString text;
    QString kind = QStringLiteral("simple");
    QStringList buttons;
    QStringList listItems;
    QString listButtonLabel;
    QString mediaType = QStringLiteral("none");
    QString mediaUrl;
    QString mimeType;
    QString fileName;

    bool hasMedia() const { return mediaType != QLatin1String("none") && !mediaUrl.isEmpty(); }
    bool mediaGoesSeparately() const
    {
        return hasMedia() && ((kind == QLatin1String("buttons") && mediaType == QLatin1String("audio")) ||
                              kind == QLatin1String("list"));
    }
};

QString texteDe(const QVariantMap &m, const char *cle, const QString &defaut = {})
{
    const QVariant v = m.value(QString::fromLatin1(cle));
    return fields::isText(v) ? v.toString() : defaut;
}

QStringList listeDe(const QVariantMap &m, const char *cle)
{
    QStringList out;
    const QVariant v = m.value(QString::fromLatin1(cle));
    if (!fields::isList(v))
        return out;
    for (const QVariant &e : v.toList()) {
        if (!fields::isNull(e))
            out << fields::textForm(e);
    }
    return out;
}

Contenu contenuDe(const QVariantMap &m)
{
    Contenu c;
    c.text = texteDe(m, "text");
    c.kind = texteDe(m, "kind", QStringLiteral("simple"));
    c.buttons = listeDe(m, "buttons");
    c.listItems = listeDe(m, "listItems");
    c.listButtonLabel = texteDe(m, "listButtonLabel");
    c.mediaType = texteDe(m, "mediaType", QStringLiteral("none"));
    c.mediaUrl = texteDe(m, "mediaUrl");
    c.mimeType = texteDe(m, "mimeType");
    c.fileName = texteDe(m, "fileName");
    return c;
}

QStringList nonVides(const QStringList &textes, int garder)
{
    QStringList out;
    for (const QString &t : textes) {
        const QString propre = t.trimmed();
        if (!propre.isEmpty())
            out << propre;
        if (out.size() == garder)
            break;
    }
    return out;
}

std::optional<QString> siNonVide(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

struct Option
{
    QString title;
    QString description;
};

QList<Option> optionsDe(const QVariantList &options)
{
    QList<Option> out;
    for (const QVariant &o : options) {
        if (fields::isMap(o)) {
            const QVariantMap m = o.toMap();
            out.append(Option{texteDe(m, "title"), texteDe(m, "description")});
        } else if (!fields::isNull(o)) {
            out.append(Option{fields::textForm(o), QString()});
        }
    }
    return out;
}

QVariantList optionsSimples(const QStringList &titres)
{
    QVariantList out;
    for (const QString &t : titres) {
        QVariantMap m;
        m.insert(QStringLiteral("title"), t);
        out.append(m);
    }
    return out;
}

Value objetInteractif(const QString &body, const QString &kind, const QString &listButtonLabel,
                      const QList<Option> &options, const std::optional<QVariantMap> &header)
{
    Map corps;
    corps[QStringLiteral("text")] = Value(body);
    Map objet;
    if (kind == QLatin1String("list")) {
        Array lignes;
        for (qsizetype i = 0; i < options.size(); ++i) {
            Map ligne;
            ligne[QStringLiteral("id")] = Value(QStringLiteral("opt_%1").arg(i + 1));
            ligne[QStringLiteral("title")] = Value(options[i].title);
            if (!options[i].description.isEmpty())
                ligne[QStringLiteral("description")] = Value(options[i].description);
            lignes.push_back(Value(std::move(ligne)));
        }
        Map section;
        section[QStringLiteral("title")] = Value("Options");
        section[QStringLiteral("rows")] = Value(std::move(lignes));
        Array sections;
        sections.push_back(Value(std::move(section)));
        Map action;
        action[QStringLiteral("button")] = Value(listButtonLabel);
        action[QStringLiteral("sections")] = Value(std::move(sections));
        objet[QStringLiteral("type")] = Value("list");
        objet[QStringLiteral("body")] = Value(std::move(corps));
        objet[QStringLiteral("action")] = Value(std::move(action));
        return Value(std::move(objet));
    }
    Array boutons;
    for (qsizetype i = 0; i < options.size(); ++i) {
        Map reponse;
        reponse[QStringLiteral("id")] = Value(QStringLiteral("opt_%1").arg(i + 1));
        reponse[QStringLiteral("title")] = Value(options[i].title);
        Map bouton;
        bouton[QStringLiteral("type")] = Value("reply");
        bouton[QStringLiteral("reply")] = Value(std::move(reponse));
        boutons.push_back(Value(std::move(bouton)));
    }
    objet[QStringLiteral("type")] = Value("button");
    if (header) {
        const Contenu entete = contenuDe(*header);
        if (entete.hasMedia()) {
            Map media;
            media[QStringLiteral("link")] = Value(entete.mediaUrl);
            if (entete.mediaType == QLatin1String("document") && !entete.fileName.isEmpty())
                media[QStringLiteral("filename")] = Value(entete.fileName);
            Map enteteObjet;
            enteteObjet[QStringLiteral("type")] = Value(entete.mediaType);
            enteteObjet[entete.mediaType] = Value(std::move(media));
            objet[QStringLiteral("header")] = Value(std::move(enteteObjet));
        }
    }
    Map action;
    action[QStringLiteral("buttons")] = Value(std::move(boutons));
    objet[QStringLiteral("body")] = Value(std::move(corps));
    objet[QStringLiteral("action")] = Value(std::move(action));
    return Value(std::move(objet));
}

Map messageInteractif(const QString &conversationId, const QString &agentName, const QString &body,
                      const QString &kind, const QString &listButtonLabel, const QVariantList &options,
                      const std::optional<QVariantMap> &header)
{
    const QList<Option> choix = optionsDe(options);
    Map m = clesCommunes(conversationId, QStringLiteral("interactive"), body, QDateTime::currentDateTime(), agentName);
    m[QStringLiteral("interactive")] = objetInteractif(body, kind, listButtonLabel, choix, header);
    Array titres;
    for (const Option &o : choix)
        titres.push_back(Value(o.title));
    m[QStringLiteral("templateButtons")] = Value(std::move(titres));
    return m;
}

Array textes(const QStringList &liste)
{
    Array out;
    for (const QString &t : liste)
        out.push_back(Value(t));
    return out;
}

Map messageModele(const QString &conversationId, const QString &agentName, const QStringList &buttonLabels,
                  const QString &footer, const QString &header, const QStringList &parameters,
                  const QString &renderedBody, const QString &language, const QString &templateName)
{
    const QString text = renderedBody.isEmpty() ? QStringLiteral("📋 ") + templateName : renderedBody;
    Map m = clesCommunes(conversationId, QStringLiteral("template"), text, QDateTime::currentDateTime(), agentName);
    m[QStringLiteral("templateName")] = Value(templateName);
    m[QStringLiteral("templateLang")] = Value(language);
    if (!parameters.isEmpty())
        m[QStringLiteral("templateParams")] = Value(textes(parameters));
    if (!header.isEmpty())
        m[QStringLiteral("templateHeader")] = Value(header);
    if (!footer.isEmpty())
        m[QStringLiteral("templateFooter")] = Value(footer);
    if (!buttonLabels.isEmpty())
        m[QStringLiteral("templateButtons")] = Value(textes(buttonLabels));
    m[QStringLiteral("origine")] = Value("discussion");
    return m;
}

QString apercuModele(const QString &renderedBody)
{
    if (renderedBody.isEmpty())
        return QStringLiteral("📋 Modèle");
    static const QRegularExpression sautDeLigne(QStringLiteral("\\r?\\n|\\r"));
    QString apercu = renderedBody;
    apercu.replace(sautDeLigne, QStringLiteral(" "));
    return apercu;
}

// Cards given as records or in their stored form; a card without a name is
// not sent.
QList<FicheContact> fichesNommees(const QVariantList &contacts)
{
    QList<FicheContact> out;
    for (const QVariant &v : contacts) {
        FicheContact fiche;
        if (v.metaType() == QMetaType::fromType<FicheContact>()) {
            fiche = v.value<FicheContact>();
        } else if (fields::isMap(v)) {
            const QVariantMap m = v.toMap();
            fiche = FicheContact{texteDe(m, "nom"), listeDe(m, "telephones"), texteDe(m, "entreprise")};
        }
        if (!fiche.nom.trimmed().isEmpty())
            out.append(fiche);
    }
    return out;
}

Map messageContacts(const QString &conversationId, const QString &agentName, const QList<FicheContact> &fiches)
{
    QStringList libelles;
    Array cartes;
    for (const FicheContact &f : fiches) {
        libelles << f.libelle();
        cartes.push_back(Value(backend::mapFromVariant(f.toMap())));
    }
    Map m = clesCommunes(conversationId, QStringLiteral("contacts"), libelles.join(QStringLiteral("\n\n")),
                         QDateTime::currentDateTime(), agentName);
    m[QStringLiteral("contacts")] = Value(std::move(cartes));
    return m;
}

// Shortest decimal form that reads back the same number, without exponent
// (map addresses do not take one) and always with a fractional part
// (15 -> "15.0").
QString nombreCourt(double d)
{
    QString s = QString::number(d, 'f', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && std::isfinite(d))
        s += QStringLiteral(".0");
    return s;
}

Map messagePosition(const QString &conversationId, const QString &agentName, const QString &address,
                    const QString &name, double latitude, double longitude)
{
    const QString lieu = name.trimmed();
    const QString adresse = address.trimmed();
    QStringList lignes;
    lignes << QStringLiteral("📍 ") + (lieu.isEmpty() ? QStringLiteral("Position partagée") : lieu);
    if (!adresse.isEmpty())
        lignes << adresse;
    lignes << kCarteWeb + nombreCourt(latitude) + QLatin1Char(',') + nombreCourt(longitude);
    Map m = clesCommunes(conversationId, QStringLiteral("location"), lignes.join(QLatin1Char('\n')),
                         QDateTime::currentDateTime(), agentName);
    Map position;
    position[QStringLiteral("latitude")] = Value(latitude);
    position[QStringLiteral("longitude")] = Value(longitude);
    if (!lieu.isEmpty())
        position[QStringLiteral("name")] = Value(lieu);
    if (!adresse.isEmpty())
        position[QStringLiteral("address")] = Value(adresse);
    m[QStringLiteral("location")] = Value(std::move(position));
    return m;
}

} // namespace

// ===========================================================================

FirestoreChatRepository::FirestoreChatRepository(QString tenantId, QString agentName)
    : tenantId_(std::move(tenantId)), agentName_(agentName.trimmed())
{
    if (agentName_.isEmpty())
        agentName_ = QStringLiteral("Vous");
}

FirestoreChatRepository::~FirestoreChatRepository() = default;

QVariantMap FirestoreChatRepository::voravodaAEcrire(const ClientDetails &details)
{
    QVariantMap m = details.toMap();
    if (!details.idmClient.trimmed().isEmpty())
        m.remove(QStringLiteral("finAbonnement"));
    return m;
}

// --- Conversation writes ---------------------------------------------------

QCoro::Task<void> FirestoreChatRepository::sendTextAs(QString conversationId, QString text, QDateTime clientAt,
                                                      QString messageId, std::optional<bool> replyToFromMe,
                                                      std::optional<QString> replyToText,
                                                      std::optional<QString> replyToWamid)
{
    RelaisReseau &relais = RelaisReseau::instance();
    if (relais.actif()) {
        // The document channel is frozen: the relay's server call delivers
        // the text and the synchronisation brings the server's copy back.
        QCoro::Task<void> envoi = relais.envoyerTexte(agentName_, clientAt, conversationId, messageId, replyToFromMe,
                                                      replyToText, replyToWamid, text);
        co_await std::move(envoi);
        co_return;
    }
    DocumentRef conversation = conversationDe(tenantId_, conversationId);
    DocumentRef message = conversation.collection(kMessages).doc(messageId);
    QCoro::Task<bool> existe = dejaEcrit(message);
    if (co_await std::move(existe))
        co_return;
    Map donnees = messageTexte(conversationId, text, clientAt, agentName_, replyToFromMe, replyToText, replyToWamid);
    QCoro::Task<void> t = ecrireMessageEtResume(message, std::move(donnees), conversation, resumeComplet(text));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::markRead(QString conversationId)
{
    QCoro::Task<void> t = fusionner(conversationDe(tenantId_, conversationId), champsLu());
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::markUnread(QString conversationId)
{
    QCoro::Task<void> t = fusionner(conversationDe(tenantId_, conversationId), champsNonLu());
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::renameContact(QString conversationId, QString name)
{
    QCoro::Task<void> t = fusionner(conversationDe(tenantId_, conversationId), champsNom(name));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::updateVoravoda(QString conversationId, ClientDetails details)
{
    QCoro::Task<void> t = fusionner(conversationDe(tenantId_, conversationId), champsVoravoda(details));
    co_await std::move(t);
    QCoro::Task<void> propagation = propagerFiche(tenantId_, conversationId, details);
    co_await std::move(propagation);
}

QCoro::Task<void> FirestoreChatRepository::updateCity(QString conversationId, std::optional<QString> city)
{
    QCoro::Task<void> t = fusionner(conversationDe(tenantId_, conversationId), champsVille(city));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::setWorker(QString conversationId, bool worker)
{
    QCoro::Task<void> t = fusionner(conversationDe(tenantId_, conversationId), champsEmploye(worker));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::setStage(QString conversationId, std::optional<QString> stage,
                                                    std::optional<QString> lostReason, std::optional<QString> note)
{
    QCoro::Task<void> t = fusionner(conversationDe(tenantId_, conversationId), champsEtape(stage, lostReason, note));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::setBlocked(QString conversationId, bool blocked)
{
    QCoro::Task<void> t = fusionner(conversationDe(tenantId_, conversationId), champsBlocage(blocked));
    co_await std::move(t);
}

// --- Server calls of queued kinds -------------------------------------------

QCoro::Task<void> FirestoreChatRepository::registerOperationRaw(QVariantMap payload)
{
    return appelerServeur(QStringLiteral("registerOperation"), std::move(payload));
}

QCoro::Task<void> FirestoreChatRepository::registerPaymentRaw(QVariantMap payload)
{
    return appelerServeur(QStringLiteral("registerPayment"), std::move(payload));
}

QCoro::Task<void> FirestoreChatRepository::settleDebtRaw(QVariantMap payload)
{
    return appelerServeur(QStringLiteral("settleClientDebt"), std::move(payload));
}

QCoro::Task<void> FirestoreChatRepository::pointerPresenceRaw(QVariantMap payload)
{
    return appelerServeur(QStringLiteral("pointerPresence"), std::move(payload));
}

QCoro::Task<void> FirestoreChatRepository::presenceManuelleRaw(QVariantMap payload)
{
    return appelerServeur(QStringLiteral("presenceManuelle"), std::move(payload));
}

QCoro::Task<void> FirestoreChatRepository::registerStockMovesRaw(QVariantMap payload)
{
    return appelerServeur(QStringLiteral("stockRegisterMoves"), std::move(payload));
}

QCoro::Task<void> FirestoreChatRepository::importContactsRaw(QVariantMap payload)
{
    return appelerServeur(QStringLiteral("importContacts"), std::move(payload));
}

QCoro::Task<void> FirestoreChatRepository::ticketRaw(QString function, QVariantMap data)
{
    return appelerServeur(std::move(function), std::move(data));
}

QCoro::Task<std::optional<QList<VerdictLot>>>
FirestoreChatRepository::registerOperationsLotRaw(QList<QVariantMap> operations)
{
    CallableClient client;
    QCoro::Task<QVariantMap> appel = client.call(QStringLiteral("registerOperationsLot"), donneesLot(tenantId_, operations));
    const QVariantMap reponse = co_await std::move(appel);
    co_return verdictsDuLot(reponse);
}

// --- Counters ---------------------------------------------------------------

Subscription FirestoreChatRepository::watchCounters(QString uid, bool, std::function<void(db::ChipCounts)> onCounts)
{
    auto etat = std::make_shared<EtatCompteurs>();
    etat->emettre = std::move(onCounts);
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db) {
        // No database on this device: both sides answer "unreadable" once,
        // from the event loop like any snapshot.
        etat->espaceArrive = etat->utilisateurArrive = true;
        QTimer::singleShot(0, [etat] { etat->signaler(); });
        return Subscription([etat] { etat->emettre = nullptr; });
    }
    const CollectionReference compteurs =
        db->collection(QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/counters"));
    auto espace = std::make_shared<Subscription>(suivreCompteur(compteurs.doc(QStringLiteral("_all")), etat, true));
    auto utilisateur = std::make_shared<Subscription>();
    if (uid.isEmpty()) {
        // Nobody to count for: the user's side is known to be absent.
        etat->utilisateurArrive = true;
    } else {
        *utilisateur = suivreCompteur(compteurs.doc(uid), etat, false);
    }
    return Subscription([etat, espace, utilisateur] {
        etat->emettre = nullptr;
        espace->cancel();
        utilisateur->cancel();
    });
}

// --- Delegated operations -----------------------------------------------------

QCoro::Task<void> FirestoreChatRepository::sendMediaUrl(QString conversationId, QString type, QString mediaUrl,
                                                        std::optional<QString> mimeType,
                                                        std::optional<QString> caption, std::optional<QString> text)
{
    QCoro::Task<void> t = envoyerMedia(tenantId_, agentName_, conversationId, typeDeMedia(type),
                                       text.value_or(QString()), mediaUrl, mimeType, caption);
    co_await std::move(t);
}

QCoro::Task<std::optional<QString>> FirestoreChatRepository::migratePhone(QString conversationId,
                                                                          ClientDetails details,
                                                                          std::optional<QString> name)
{
    const QString numero = asciiDigits(details.telWhatsapp);
    if (numero.size() < 8 || numero == conversationId)
        co_return std::nullopt;
    DocumentRef cible = conversationDe(tenantId_, numero);
    QCoro::Task<DocumentSnapshot> lecture = cible.get();
    const DocumentSnapshot existante = co_await std::move(lecture);
    Map champs;
    if (existante.exists()) {
        champs = seulementVoravoda(details);
    } else {
        DocumentRef actuelle = conversationDe(tenantId_, conversationId);
        QCoro::Task<DocumentSnapshot> lectureActuelle = actuelle.get();
        const DocumentSnapshot courante = co_await std::move(lectureActuelle);
        champs = champsNouveauNumero(courante.data(), numero, details, name);
    }
    QCoro::Task<void> ecriture = cible.set(std::move(champs), true);
    co_await std::move(ecriture);
    co_return numero;
}

QCoro::Task<int> FirestoreChatRepository::reprendreMediasEnAttente(int limit)
{
    const QJsonArray entrees = lireOutbox();
    int relances = 0;
    const qsizetype n = std::min<qsizetype>(std::max(limit, 0), entrees.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QJsonObject entree = entrees.at(i).toObject();
        const QString conversationId = texteDEntree(entree, "c");
        const QString messageId = texteDEntree(entree, "m");
        const QString chemin = texteDEntree(entree, "p");
        if (conversationId.isEmpty() || messageId.isEmpty() || chemin.isEmpty())
            continue;
        const QString espace = texteDEntree(entree, "w");
        if (!espace.isEmpty() && espace != tenantId_)
            continue;
        // Still going in this run: the entry leaves when that upload ends.
        if (televersementEnCours(messageId))
            continue;
        if (!QFileInfo(chemin).isFile()) {
            oublierEnAttente(messageId);
            continue;
        }
        DocumentRef message;
        try {
            message = messagesDe(tenantId_, conversationId).doc(messageId);
        } catch (const std::exception &) {
            // Ids that name no document can never be resumed.
            oublierEnAttente(messageId);
            continue;
        }
        std::optional<DocumentSnapshot> lu;
        try {
            QCoro::Task<DocumentSnapshot> lecture = safeGetDoc(message);
            lu = co_await std::move(lecture);
        } catch (const std::exception &) {
            // Unreadable for now, even from the device: kept for a later try.
            continue;
        }
        const Value statut = lu->get(QStringLiteral("status"));
        if (lu->exists() && statut.type() == ValueType::String && statut.toString() == QLatin1String("queued")) {
            const QString mime = texteDEntree(entree, "t");
            async::fireAndForget(televerserEtEnvoyer(tenantId_, agentName_, message, chemin, extensionDuNom(chemin),
                                                     mime.isEmpty() ? kOctets : mime),
                                 kTagMedia);
            ++relances;
        } else {
            oublierEnAttente(messageId);
        }
    }
    co_return relances;
}

QCoro::Task<void> FirestoreChatRepository::deleteConversation(QString conversationId)
{
    bool faitParLeServeur = false;
    try {
        CallableClient client;
        QCoro::Task<QVariantMap> appel =
            client.call(QStringLiteral("deleteConversationDeep"), donneesSuppression(conversationId));
        co_await std::move(appel);
        faitParLeServeur = true;
    } catch (...) {
        // Offline or refused: the device removes what it can reach itself.
    }
    if (faitParLeServeur)
        co_return;

    DocumentRef conversation = conversationDe(tenantId_, conversationId);
    const Query page = conversation.collection(kMessages).limit(kPageSuppression);
    const QString quoi = QStringLiteral("suppression de la conversation ") + conversationId;
    for (;;) {
        QCoro::Task<QuerySnapshot> lecture = page.get();
        const QuerySnapshot messages = co_await std::move(lecture);
        if (messages.empty())
            break;
        for (const DocumentSnapshot &m : messages.docs()) {
            const Value url = m.get(QStringLiteral("mediaUrl"));
            if (url.type() != ValueType::String)
                continue;
            QCoro::Task<void> fichier = supprimerFichierStocke(url.toString());
            co_await std::move(fichier);
        }
        WriteBatch lot = baseDeDonnees().batch();
        for (const DocumentSnapshot &m : messages.docs())
            lot.remove(m.reference());
        // Offline the deletions stand on the device and leave with the link;
        // waiting for the server here would hold the caller until then.
        QCoro::Task<void> envoi = ecritureLocale(lot.commit(), quoi);
        co_await std::move(envoi);
        if (messages.size() < kPageSuppression)
            break;
    }
    QCoro::Task<void> fin = ecritureLocale(conversation.remove(), quoi);
    co_await std::move(fin);
}

QCoro::Task<QList<Conversation>> FirestoreChatRepository::listContacts(QString query, int limit)
{
    const QString q = query.trimmed();
    if (!q.isEmpty()) {
        QCoro::Task<QList<Conversation>> recherche = searchConversations(q, limit);
        QList<Conversation> trouvees = co_await std::move(recherche);
        co_return trouvees;
    }
    Query requete = conversationsDe(tenantId_).orderBy(QStringLiteral("contactNameLower")).limit(limit);
    QCoro::Task<QuerySnapshot> lecture = safeGet(requete);
    const QuerySnapshot s = co_await std::move(lecture);
    co_return conversationsDepuis(tenantId_, s.docs());
}

QCoro::Task<QList<Conversation>> FirestoreChatRepository::listContactsPage(std::optional<QString> afterNameLower,
                                                                           int pageSize)
{
    Query requete = conversationsDe(tenantId_).orderBy(QStringLiteral("contactNameLower"));
    const QString apres = afterNameLower.value_or(QString());
    if (!apres.isEmpty()) {
        Array curseur;
        curseur.push_back(Value(apres));
        requete = requete.startAfter(std::move(curseur));
    }
    requete = requete.limit(pageSize);
    QCoro::Task<QuerySnapshot> lecture = safeGet(requete);
    const QuerySnapshot s = co_await std::move(lecture);
    co_return conversationsDepuis(tenantId_, s.docs());
}

QCoro::Task<QList<Conversation>> FirestoreChatRepository::searchConversations(QString query, int limit)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        co_return QList<Conversation>();
    const std::optional<QString> jeton = queryToken(q);
    if (jeton) {
        QStringList autres = queryWords(q);
        autres.removeAll(*jeton);
        QCoro::Task<std::optional<QList<Conversation>>> etapeA = parIndex(tenantId_, *jeton, autres, limit);
        std::optional<QList<Conversation>> parLIndex = co_await std::move(etapeA);
        if (parLIndex)
            co_return *parLIndex;
        QCoro::Task<std::optional<QList<Conversation>>> etapeB =
            parMotsDesConversations(tenantId_, *jeton, autres, limit);
        std::optional<QList<Conversation>> parLesMots = co_await std::move(etapeB);
        if (parLesMots)
            co_return *parLesMots;
    }
    QCoro::Task<QList<Conversation>> etapeC = rechercheParPrefixe(tenantId_, q, limit);
    QList<Conversation> parPrefixes = co_await std::move(etapeC);
    co_return parPrefixes;
}

QCoro::Task<void> FirestoreChatRepository::resendMessage(QString conversationId, Message message)
{
    const QString cheminLocal = message.localPath.value_or(QString()).trimmed();
    const QString url = message.mediaUrl.value_or(QString()).trimmed();
    if (url.isEmpty() && !cheminLocal.isEmpty() && QFileInfo(cheminLocal).isFile()) {
        // The same document goes through the upload again.
        DocumentRef document = messagesDe(tenantId_, conversationId).doc(message.id);
        QCoro::Task<void> statut =
            ecritureLocale(document.update(champsStatut("queued")), QStringLiteral("renvoi du fichier ") + message.id);
        co_await std::move(statut);
        const QString mime = message.mimeType.value_or(QString()).isEmpty() ? kOctets : *message.mimeType;
        // Recorded like a first send, so that a restart during this upload
        // resumes it instead of leaving the message queued for ever.
        noterEnAttente(tenantId_, conversationId, message.id, cheminLocal, mime);
        QCoro::Task<void> envoi =
            televerserEtEnvoyer(tenantId_, agentName_, document, cheminLocal, extensionDuNom(cheminLocal), mime);
        co_await std::move(envoi);
        co_return;
    }

    if (!url.isEmpty() && message.type != MessageType::text) {
        QCoro::Task<void> t = envoyerMedia(tenantId_, agentName_, conversationId, typeDeMedia(message.type),
                                           message.text, url, message.mimeType, message.caption);
        co_await std::move(t);
    } else {
        QString texte = message.text.trimmed();
        if (texte.isEmpty())
            texte = message.caption.value_or(QString()).trimmed();
        if (texte.isEmpty())
            co_return;
        const QString nouvelId = nouvelIdMessage(tenantId_, conversationId);
        QCoro::Task<void> t = sendTextAs(conversationId, texte, QDateTime::currentDateTime(), nouvelId,
                                         message.replyToFromMe, message.replyToText, message.replyToWamid);
        co_await std::move(t);
    }
    // The copy that went out replaces the failed one.
    try {
        DocumentRef ancien = messagesDe(tenantId_, conversationId).doc(message.id);
        QCoro::Task<void> suppression = ancien.remove();
        co_await std::move(suppression);
    } catch (const std::exception &) {
    }
}

QCoro::Task<void> FirestoreChatRepository::sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                                         std::optional<QString> fileName, QString localPath,
                                                         QString mimeType, MessageType type)
{
    const qint64 taille = tailleLisible(localPath);
    const QString extension = extensionPourMime(mimeType, fileName.value_or(localPath));
    // A private copy survives the caller's temporary file (a recording, a
    // picked photo) until the upload is done.
    QCoro::Task<std::optional<QString>> copie = copiePrivee(localPath, extension);
    const std::optional<QString> copiee = co_await std::move(copie);
    const QString aTeleverser = copiee.value_or(localPath);

    DocumentRef conversation = conversationDe(tenantId_, conversationId);
    DocumentRef message = conversation.collection(kMessages).doc();
    const QString typeMedia = typeDeMedia(type);
    Map donnees = messageFichier(conversationId, typeMedia, fileName.value_or(QString()), mimeType, taille, copiee,
                                 durationMs, agentName_);
    QCoro::Task<void> ecriture = ecrireMessageEtResumeSurLAppareil(message, std::move(donnees), conversation,
                                                                   resumeComplet(apercuMedia(typeMedia)));
    std::exception_ptr refus;
    try {
        co_await std::move(ecriture);
    } catch (...) {
        refus = std::current_exception();
    }
    if (refus) {
        // No message points at the copy: it would stay on the device for ever.
        if (copiee)
            QFile::remove(*copiee);
        std::rethrow_exception(refus);
    }
    noterEnAttente(tenantId_, conversationId, message.id(), aTeleverser, mimeType);
    async::fireAndForget(televerserEtEnvoyer(tenantId_, agentName_, message, aTeleverser, extension, mimeType),
                         kTagMedia);
}

QCoro::Task<void> FirestoreChatRepository::sendTemplate(QString conversationId, QStringList buttonLabels,
                                                        QString footer, QString header, QStringList parameters,
                                                        QString renderedBody, QString language, QString templateName)
{
    DocumentRef conversation = conversationDe(tenantId_, conversationId);
    DocumentRef message = conversation.collection(kMessages).doc();
    Map donnees = messageModele(conversationId, agentName_, buttonLabels, footer, header, parameters, renderedBody,
                                language, templateName);
    QCoro::Task<void> t =
        ecrireMessageEtResume(message, std::move(donnees), conversation, resumeComplet(apercuModele(renderedBody)));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::sendInteractive(QString conversationId, QString body, QString kind,
                                                           QString listButtonLabel, QVariantList options,
                                                           std::optional<QVariantMap> header)
{
    DocumentRef conversation = conversationDe(tenantId_, conversationId);
    DocumentRef message = conversation.collection(kMessages).doc();
    Map donnees = messageInteractif(conversationId, agentName_, body, kind, listButtonLabel, options, header);
    QCoro::Task<void> t = ecrireMessageEtResume(message, std::move(donnees), conversation, resumeComplet(body));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::sendContacts(QString conversationId, QVariantList contacts)
{
    const QList<FicheContact> fiches = fichesNommees(contacts);
    if (fiches.isEmpty())
        co_return;
    DocumentRef conversation = conversationDe(tenantId_, conversationId);
    DocumentRef message = conversation.collection(kMessages).doc();
    Map donnees = messageContacts(conversationId, agentName_, fiches);
    const QString apercu = kVous + QStringLiteral("👤 ") + fiches.first().nom;
    QCoro::Task<void> t = ecrireMessageEtResume(message, std::move(donnees), conversation, resumeCourt(apercu));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::sendLocation(QString conversationId, QString address, QString name,
                                                        double latitude, double longitude)
{
    DocumentRef conversation = conversationDe(tenantId_, conversationId);
    DocumentRef message = conversation.collection(kMessages).doc();
    Map donnees = messagePosition(conversationId, agentName_, address, name, latitude, longitude);
    QCoro::Task<void> t = ecrireMessageEtResume(message, std::move(donnees), conversation,
                                                resumeCourt(kVous + QStringLiteral("📍 position")));
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::sendAutoContent(QString conversationId, QVariantMap content)
{
    const Contenu c = contenuDe(content);
    const QString text = c.text.trimmed();
    const QStringList boutons = nonVides(c.buttons, 3);
    const QStringList lignes = nonVides(c.listItems, 10);
    QString kind = c.kind;
    if ((kind == QLatin1String("buttons") && (boutons.isEmpty() || text.isEmpty())) ||
        (kind == QLatin1String("list") && (lignes.isEmpty() || text.isEmpty())))
        kind = QStringLiteral("simple");
    const std::optional<QString> mime = siNonVide(c.mimeType);
    const QString typeMedia = typeDeMedia(c.mediaType);

    if (kind != QLatin1String("buttons") && kind != QLatin1String("list")) {
        if (c.hasMedia() && c.mediaType == QLatin1String("audio")) {
            // A voice note carries no caption: the words go first, alone.
            if (!text.isEmpty()) {
                QCoro::Task<void> t = sendTextAs(conversationId, text, QDateTime::currentDateTime(),
                                                 nouvelIdMessage(tenantId_, conversationId));
                co_await std::move(t);
            }
            QCoro::Task<void> audio = envoyerMedia(tenantId_, agentName_, conversationId, typeMedia, c.fileName,
                                                   c.mediaUrl, mime, std::nullopt);
            co_await std::move(audio);
        } else if (c.hasMedia()) {
            QCoro::Task<void> media = envoyerMedia(tenantId_, agentName_, conversationId, typeMedia, c.fileName,
                                                   c.mediaUrl, mime, siNonVide(text));
            co_await std::move(media);
        } else if (!text.isEmpty()) {
            QCoro::Task<void> t = sendTextAs(conversationId, text, QDateTime::currentDateTime(),
                                             nouvelIdMessage(tenantId_, conversationId));
            co_await std::move(t);
        }
        co_return;
    }

    const bool aPart = c.mediaGoesSeparately();
    if (aPart) {
        QCoro::Task<void> media = envoyerMedia(tenantId_, agentName_, conversationId, typeMedia, c.fileName,
                                               c.mediaUrl, mime, std::nullopt);
        co_await std::move(media);
    }
    const bool liste = kind == QLatin1String("list");
    QString libelle = c.listButtonLabel.trimmed();
    if (libelle.isEmpty())
        libelle = QStringLiteral("Voir les options");
    std::optional<QVariantMap> entete;
    if (c.hasMedia() && !aPart)
        entete = content;
    QCoro::Task<void> t = sendInteractive(conversationId, text, liste ? QStringLiteral("list") : QStringLiteral("button"),
                                          libelle, optionsSimples(liste ? lignes : boutons), entete);
    co_await std::move(t);
}

QCoro::Task<void> FirestoreChatRepository::annulerEnvoi(QString conversationId, QString messageId)
{
    // An upload of this run that can no longer be stopped must not announce
    // the message once it ends.
    if (televersementEnCours(messageId))
        envoisAnnules().insert(messageId);
    if (const std::shared_ptr<Transfert> transfert = Transferts::instance()[messageId]) {
        QCoro::Task<void> arret = transfert->annuler();
        co_await std::move(arret);
        Transferts::instance().oublier(messageId);
    }
    DocumentRef message = messagesDe(tenantId_, conversationId).doc(messageId);
    try {
        QCoro::Task<DocumentSnapshot> lecture = safeGetDoc(message);
        const DocumentSnapshot lu = co_await std::move(lecture);
        const Value copie = lu.get(QStringLiteral("localPath"));
        if (copie.type() == ValueType::String && !copie.toString().isEmpty())
            QFile::remove(copie.toString());
    } catch (const std::exception &) {
    }
    oublierEnAttente(messageId);
    try {
        QCoro::Task<void> suppression =
            ecritureLocale(message.remove(), QStringLiteral("annulation de l'envoi ") + messageId);
        co_await std::move(suppression);
    } catch (const std::exception &) {
    }
}

QString dossierCopiesPrivees()
{
    return AppFolders::documentsDir() + QLatin1Char('/') + kDossierCopies;
}

} // namespace kovra
