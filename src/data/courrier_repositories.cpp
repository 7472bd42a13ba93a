#include "data/courrier_repositories.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "db/outbox_kinds.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/network_service.h"
#include "sync/sync_coordinator.h"
#include "utils/log.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

namespace kovra {

using namespace backend;

namespace {

std::optional<Query> collection(const QString &path)
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        return std::nullopt;
    return db->collection(path);
}

Subscription compter(const std::optional<Query> &q, std::function<void(int)> onCount, StreamErrorCallback onError)
{
    if (!q)
        return {};
    return safeSnapshots(*q).listen([onCount = std::move(onCount)](const QuerySnapshot &s) { onCount(int(s.size())); },
                                    std::move(onError));
}

QString texte(const QVariantMap &m, const QString &key)
{
    const QVariant v = m.value(key);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

qint64 millis(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toMSecsSinceEpoch();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

EmailMessage EmailMessage::fromMap(const QString &id, const QVariantMap &m)
{
    EmailMessage e;
    e.id = id;
    e.folder = texte(m, QStringLiteral("folder"));
    e.previousFolder = texte(m, QStringLiteral("previousFolder"));
    e.read = m.value(QStringLiteral("read")).toBool();
    e.dateMs = millis(m.value(QStringLiteral("date")));
    e.subject = texte(m, QStringLiteral("subject"));
    e.contactName = texte(m, QStringLiteral("contactName"));
    e.fromName = texte(m, QStringLiteral("fromName"));
    e.from = texte(m, QStringLiteral("from"));
    e.to = texte(m, QStringLiteral("to"));
    return e;
}

bool EmailMessage::incoming() const
{
    if (folder == QLatin1String("in") || folder == QLatin1String("spam"))
        return true;
    if (folder == QLatin1String("archive") || folder == QLatin1String("trash"))
        return previousFolder != QLatin1String("out") && previousFolder != QLatin1String("draft");
    return false;
}

QString EmailMessage::nomAffiche() const
{
    if (!contactName.isEmpty())
        return contactName;
    if (incoming())
        return fromName.isEmpty() ? from : fromName;
    return to;
}

Subscription EmailInboxRepository::watchInbox(int limit, std::function<void(QList<EmailMessage>)> onList,
                                              StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/emails").arg(tenantId_));
    if (!q)
        return {};
    const Query requete =
        q->whereEqualTo(QStringLiteral("folder"), Value("in")).orderBy(QStringLiteral("date"), true).limit(limit);
    return safeSnapshots(requete).listen(
        [onList = std::move(onList)](const QuerySnapshot &s) {
            QList<EmailMessage> out;
            for (const DocumentSnapshot &d : s.docs())
                out.append(EmailMessage::fromMap(d.id(), mapToVariant(d.data())));
            onList(out);
        },
        std::move(onError));
}

Subscription EmailInboxRepository::watchNonLus(std::function<void(int)> onCount, StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/emails").arg(tenantId_));
    if (q)
        q = q->whereEqualTo(QStringLiteral("folder"), Value("in"))
                .whereEqualTo(QStringLiteral("read"), Value(false))
                .limit(kPlafondNonLus);
    return compter(q, std::move(onCount), std::move(onError));
}

Subscription BoitesMailRepository::watchAttribuees(const QString &uid, std::function<void(QList<BoiteMail>)> onList,
                                                   StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/boitesMail").arg(tenantId_));
    if (!q)
        return {};
    return safeSnapshots(q->whereArrayContains(QStringLiteral("attribueeA"), Value(uid)))
        .listen(
            [onList = std::move(onList)](const QuerySnapshot &s) {
                QList<BoiteMail> out;
                for (const DocumentSnapshot &d : s.docs()) {
                    if (d.get(QStringLiteral("retiree")).toBool())
                        continue;
                    out.append(BoiteMail{d.id(), d.get(QStringLiteral("active")).toBool()});
                }
                onList(out);
            },
            std::move(onError));
}

Subscription BoitesMailRepository::watchNonLus(const QString &boiteId, std::function<void(int)> onCount,
                                               StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/boitesMail/%2/courriels").arg(tenantId_, boiteId));
    if (q)
        q = q->whereEqualTo(QStringLiteral("folder"), Value("in"))
                .whereEqualTo(QStringLiteral("read"), Value(false))
                .limit(kPlafondNonLus);
    return compter(q, std::move(onCount), std::move(onError));
}

Courrier Courrier::fromMap(const QString &id, const QVariantMap &m)
{
    Courrier c;
    c.id = id;
    c.lu = m.value(QStringLiteral("lu")).toBool();
    c.mentionne = m.value(QStringLiteral("mentionne")).toBool();
    c.deNom = texte(m.value(QStringLiteral("de")).toMap(), QStringLiteral("nom"));
    c.sujet = texte(m, QStringLiteral("sujet"));
    c.extrait = texte(m, QStringLiteral("extrait"));
    return c;
}

Subscription CourrierRepository::watchNonLus(std::function<void(int)> onCount, StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/boitesCourrier/%2/elements").arg(tenantId_, uid_));
    if (q)
        q = q->whereEqualTo(QStringLiteral("dossier"), Value("reception"))
                .whereEqualTo(QStringLiteral("lu"), Value(false))
                .limit(kPlafondNonLus);
    return compter(q, std::move(onCount), std::move(onError));
}

Subscription CourrierRepository::watchDernierNonLu(std::function<void(std::optional<Courrier>)> onItem,
                                                   StreamErrorCallback onError) const
{
    auto q = collection(QStringLiteral("tenants/%1/boitesCourrier/%2/elements").arg(tenantId_, uid_));
    if (!q)
        return {};
    const Query requete = q->whereEqualTo(QStringLiteral("dossier"), Value("reception"))
                              .orderBy(QStringLiteral("envoyeLe"), true)
                              .limit(1);
    return safeSnapshots(requete).listen(
        [onItem = std::move(onItem)](const QuerySnapshot &s) {
            if (s.empty())
                onItem(std::nullopt);
            else
                onItem(Courrier::fromMap(s.docs().front().id(), mapToVariant(s.docs().front().data())));
        },
        std::move(onError));
}


EmailAttachment EmailAttachment::fromMap(const QVariantMap &m)
{
    EmailAttachment a;
    if (const QString n = texte(m, QStringLiteral("name")); !n.isEmpty())
        a.name = n;
    a.url = texte(m, QStringLiteral("url"));
    a.contentType = texte(m, QStringLiteral("contentType"));
    a.size = qint64(m.value(QStringLiteral("size")).toDouble());
    return a;
}

QVariantMap EmailAttachment::toMap() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("url"), url},
            {QStringLiteral("contentType"), contentType},
            {QStringLiteral("size"), size}};
}

QStringList EmailInboxRepository::adressesDepuis(const QVariant &addresses)
{
    QStringList out;
    if (addresses.metaType().id() != QMetaType::QVariantList && addresses.metaType().id() != QMetaType::QStringList)
        return out;
    for (const QVariant &v : addresses.toList()) {
        if (v.metaType().id() != QMetaType::QString)
            continue;
        const QString a = v.toString().trimmed().toLower();
        if (!a.isEmpty())
            out.append(a);
    }
    return out;
}

QCoro::Task<QStringList> EmailInboxRepository::senderAddresses() const
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        co_return QStringList();
    try {
        auto lecture = safeGetDoc(db->doc(QStringLiteral("tenants/%1/automations/email").arg(tenantId_)));
        const backend::DocumentSnapshot doc = co_await std::move(lecture);
        co_return adressesDepuis(backend::mapToVariant(doc.data()).value(QStringLiteral("addresses")));
    } catch (const std::exception &e) {
        log::failure(QStringLiteral("EMAIL"), QStringLiteral("adresses d'envoi illisibles"), QString::fromUtf8(e.what()));
    }
    co_return QStringList();
}

QString EmailInboxRepository::cheminCollection() const
{
    return QStringLiteral("tenants/%1/emails").arg(tenantId_);
}

QString EmailInboxRepository::nouvelIdBrouillon() const
{
    if (Firestore *db = BackendServices::current().firestore)
        return db->collection(cheminCollection()).doc().id();
    // Without a database the id only has to be unique.
    return QUuid::createUuid().toString(QUuid::Id128).left(20);
}

QCoro::Task<QString> EmailInboxRepository::saveDraft(BrouillonEmail b) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        throw BackendException(firestoreError(code::Unavailable,
                                              QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    const CollectionReference col = db->collection(cheminCollection());
    const DocumentRef doc = b.draftId.isEmpty() ? col.doc() : col.doc(b.draftId);
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    Array pieces;
    for (const EmailAttachment &a : b.attachments)
        pieces.push_back(Value(mapFromVariant(a.toMap())));
    Map m;
    m[QStringLiteral("folder")] = Value(QStringLiteral("draft"));
    m[QStringLiteral("byUid")] = Value(b.uid);
    m[QStringLiteral("byName")] = Value(b.byName);
    m[QStringLiteral("from")] = Value(QString());
    m[QStringLiteral("fromName")] = Value(b.byName);
    m[QStringLiteral("to")] = Value(b.to);
    m[QStringLiteral("cc")] = Value(b.cc);
    m[QStringLiteral("bcc")] = Value(b.bcc);
    m[QStringLiteral("subject")] = Value(b.subject);
    m[QStringLiteral("text")] = Value(b.body);
    m[QStringLiteral("snippet")] = Value(QString(b.body).replace(blancs, QStringLiteral(" ")).trimmed());
    m[QStringLiteral("attachments")] = Value(qint64(b.attachments.size()));
    m[QStringLiteral("attachmentsList")] = Value(pieces);
    m[QStringLiteral("conversationId")] = b.conversationId.isEmpty() ? Value() : Value(b.conversationId);
    m[QStringLiteral("contactName")] = Value(b.contactName);
    m[QStringLiteral("inReplyToId")] = b.inReplyToId.isEmpty() ? Value() : Value(b.inReplyToId);
    m[QStringLiteral("read")] = Value(true);
    m[QStringLiteral("date")] = Value::serverTimestamp();
    auto ecriture = ecritureLocale(doc.set(std::move(m), true), QStringLiteral("brouillon ") + doc.id());
    co_await std::move(ecriture);
    co_return doc.id();
}

QVariantMap EmailInboxRepository::donneesEnvoi(const EnvoiEmail &e, const QString &cle)
{
    QVariantMap d;
    d.insert(QStringLiteral("to"), e.to);
    if (!e.cc.trimmed().isEmpty())
        d.insert(QStringLiteral("cc"), e.cc);
    if (!e.bcc.trimmed().isEmpty())
        d.insert(QStringLiteral("bcc"), e.bcc);
    if (!e.brouillonId.isEmpty())
        d.insert(QStringLiteral("brouillonId"), e.brouillonId);
    if (!e.fromEmail.isEmpty())
        d.insert(QStringLiteral("fromEmail"), e.fromEmail);
    d.insert(QStringLiteral("subject"), e.subject);
    d.insert(QStringLiteral("body"), e.body);
    d.insert(QStringLiteral("conversationId"), e.conversationId);
    d.insert(QStringLiteral("contactName"), e.contactName);
    d.insert(QStringLiteral("inReplyToId"), e.inReplyToId);
    QVariantList pieces;
    for (const EmailAttachment &a : e.attachments)
        pieces.append(a.toMap());
    d.insert(QStringLiteral("attachments"), pieces);
    d.insert(QStringLiteral("eu"), cle);
    return d;
}

QCoro::Task<bool> EmailInboxRepository::send(EnvoiEmail envoi) const
{
    const QVariantMap donnees =
        donneesEnvoi(envoi, QStringLiteral("em-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::exception_ptr echec;
    try {
        CallableClient client;
        auto appel = client.call(kFonctionEnvoi, donnees);
        co_await std::move(appel);
        co_return false;
    } catch (...) {
        echec = std::current_exception();
    }
    if (!estPanneReseau(echec)) {
        try {
            std::rethrow_exception(echec);
        } catch (const CallableException &e) {
            throw EmailInboxException(e.message());
        } catch (...) {
            throw EmailInboxException(QStringLiteral("Échec de l'opération. Réessayez."));
        }
    }
    QVariantMap copie = donnees;
    copie.insert(QString(db::outbox::kEmailFunctionKey), kFonctionEnvoi);
    auto file = SyncCoordinator::instance().enqueueArgent(QString(db::outbox::kEnvoyerEmail), std::move(copie));
    if (!co_await std::move(file))
        throw EmailInboxException(kSansFile);
    log::line(QStringLiteral("EMAIL"), QStringLiteral("e-mail mis en file d'envoi (%1)").arg(donnees.value(QStringLiteral("eu")).toString()));
    co_return true;
}

} // namespace kovra
