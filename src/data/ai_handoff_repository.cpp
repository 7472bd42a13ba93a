#include "data/ai_handoff_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QSet>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>

namespace kovra {

using backend::DocumentSnapshot;
using backend::Query;
using backend::QuerySnapshot;
using backend::Value;

namespace {

const QString kStatus = QStringLiteral("status");

backend::BackendError baseAbsente()
{
    return backend::firestoreError(backend::code::Unavailable,
                                   QStringLiteral("La base de données n'est pas disponible sur cet appareil."));
}

backend::Firestore &base(backend::Firestore *firestore)
{
    if (!firestore)
        throw backend::BackendException(baseAbsente());
    return *firestore;
}

Query conversations(backend::Firestore &db, const QString &tenantId)
{
    return db.collection(QStringLiteral("tenants/") + tenantId + QStringLiteral("/conversations"));
}

Query handoffs(backend::Firestore &db, const QString &tenantId)
{
    return db.collection(QStringLiteral("tenants/") + tenantId + QStringLiteral("/aiHandoffs"));
}

Value horodatage(const QDateTime &d)
{
    return Value(backend::Timestamp::fromDateTime(d));
}

// Bounds on `champ`, ordered newest first only when a bound is given.
Query borner(Query q, const QString &champ, const std::optional<QDateTime> &debut, const std::optional<QDateTime> &fin)
{
    if (debut)
        q = q.whereGreaterThanOrEqualTo(champ, horodatage(*debut));
    if (fin)
        q = q.whereLessThan(champ, horodatage(*fin));
    if (debut || fin)
        q = q.orderBy(champ, true);
    return q;
}

QVariantMap champs(const DocumentSnapshot &doc)
{
    return backend::mapToVariant(doc.data());
}

// The waiting list of one watch: result sets are worked one at a time, in
// order of arrival; nothing is delivered once the watch is cancelled.
struct FluxEnAttente
{
    backend::Firestore *firestore = nullptr;
    QString tenantId;
    int limite = 0;
    AiHandoffRepository::SurListe surListe;
    std::deque<QuerySnapshot> file;
    bool enCours = false;
    bool actif = true;
};

QCoro::Task<QHash<QString, AiHandoff>> lireMotifs(backend::Firestore *firestore, QString tenantId, int limite)
{
    QList<AiHandoff> lus;
    try {
        Query q = handoffs(base(firestore), tenantId).whereEqualTo(kStatus, Value(AiHandoff::kPending)).limit(limite);
        QCoro::Task<QuerySnapshot> lecture = safeGet(q);
        const QuerySnapshot snap = co_await std::move(lecture);
        for (const DocumentSnapshot &d : snap.docs())
            lus.append(AiHandoff::fromHandoffDoc(d.id(), champs(d)));
    } catch (const std::exception &e) {
        log::line(QStringLiteral("HANDOFF"),
                  QStringLiteral("motifs illisibles, clients montrés sans détail : ") + QString::fromUtf8(e.what()));
        lus.clear();
    }
    co_return motifsParConversation(lus);
}

QList<AiHandoff> enAttenteDe(const QuerySnapshot &snap, const QHash<QString, AiHandoff> &motifs)
{
    struct Ligne
    {
        qint64 ms;
        const DocumentSnapshot *doc;
        QVariantMap data;
    };
    QList<Ligne> lignes;
    lignes.reserve(snap.size());
    for (const DocumentSnapshot &d : snap.docs()) {
        QVariantMap data = champs(d);
        const qint64 ms = msHandoff(data.value(QStringLiteral("lastMessageTime")));
        lignes.append(Ligne{ms, &d, std::move(data)});
    }
    std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne &a, const Ligne &b) { return a.ms > b.ms; });
    QList<AiHandoff> out;
    out.reserve(lignes.size());
    for (const Ligne &l : std::as_const(lignes)) {
        const QString id = l.doc->id();
        const auto it = motifs.constFind(id);
        out.append(AiHandoff::fromConversation(id, l.data, it == motifs.cend() ? nullptr : &*it));
    }
    return out;
}

QCoro::Task<void> traiter(std::shared_ptr<FluxEnAttente> flux)
{
    while (flux->actif && !flux->file.empty()) {
        const QuerySnapshot snap = flux->file.front();
        flux->file.pop_front();
        QCoro::Task<QHash<QString, AiHandoff>> lecture = lireMotifs(flux->firestore, flux->tenantId, flux->limite);
        const QHash<QString, AiHandoff> motifs = co_await std::move(lecture);
        if (!flux->actif)
            break;
        const QList<AiHandoff> liste = enAttenteDe(snap, motifs);
        if (flux->surListe)
            flux->surListe(liste);
    }
    flux->enCours = false;
}

Subscription erreurDiffere(StreamErrorCallback surErreur)
{
    auto vivant = std::make_shared<bool>(true);
    QTimer::singleShot(0, [vivant, surErreur = std::move(surErreur)] {
        if (*vivant && surErreur)
            surErreur(baseAbsente());
    });
    return Subscription([vivant] { *vivant = false; });
}

QCoro::Task<std::optional<qint64>> aucunCompte()
{
    co_return std::nullopt;
}

QCoro::Task<QList<QVariantMap>> toutesLesFiches(Query query)
{
    QCoro::Task<LectureComplete> lecture =
        lireToutParPages(query.orderByDocumentId(), AiHandoffRepository::kPage,
                         AiHandoffRepository::kPage * AiHandoffRepository::kPagesMax);
    const LectureComplete lu = co_await std::move(lecture);
    QList<QVariantMap> out;
    out.reserve(lu.documents.size());
    for (const DocumentSnapshot &d : lu.documents)
        out.append(champs(d));
    co_return out;
}

QStringList nonVides(const QStringList &villes)
{
    QStringList out;
    for (const QString &v : villes)
        if (!clefVilleHandoff(v).isEmpty())
            out.append(v);
    return out;
}

QCoro::Task<int> compterEnAttenteRapport(backend::Firestore *firestore, QString tenantId, QStringList villes)
{
    try {
        Query q = conversations(base(firestore), tenantId).whereEqualTo(kStatus, Value(AiHandoff::kPending));
        if (villes.isEmpty()) {
            QCoro::Task<std::optional<qint64>> compte = compterAuServeur(q);
            const std::optional<qint64> n = co_await std::move(compte);
            co_return int(n.value_or(0));
        }
        QCoro::Task<QList<QVariantMap>> lecture = toutesLesFiches(q);
        const QList<QVariantMap> docs = co_await std::move(lecture);
        co_return compterEnAttente(docs, villes);
    } catch (const std::exception &e) {
        log::line(QStringLiteral("HANDOFF"), QStringLiteral("clients en attente non comptés : ") + QString::fromUtf8(e.what()));
    }
    co_return 0;
}

QCoro::Task<int> compterSilences(backend::Firestore *firestore, QString tenantId, QStringList villes)
{
    try {
        Query q = conversations(base(firestore), tenantId).whereEqualTo(QStringLiteral("aiMuted"), Value(true));
        if (villes.isEmpty()) {
            QCoro::Task<std::optional<qint64>> compte = compterAuServeur(q);
            const std::optional<qint64> n = co_await std::move(compte);
            co_return int(n.value_or(0));
        }
        QSet<QString> cles;
        for (const QString &v : villes)
            cles.insert(clefVilleHandoff(v));
        QCoro::Task<QList<QVariantMap>> lecture = toutesLesFiches(q);
        const QList<QVariantMap> docs = co_await std::move(lecture);
        int n = 0;
        for (const QVariantMap &d : docs) {
            const QVariant ville = d.value(QStringLiteral("city"));
            const QString texte = ville.typeId() == QMetaType::QString ? ville.toString() : QString();
            if (cles.contains(clefVilleHandoff(texte)))
                ++n;
        }
        co_return n;
    } catch (const std::exception &e) {
        log::line(QStringLiteral("HANDOFF"), QStringLiteral("silences non comptés : ") + QString::fromUtf8(e.what()));
    }
    co_return 0;
}

QCoro::Task<int> compterResolusPar(backend::Firestore *firestore, QString tenantId, QString uid, QDateTime debut,
                                   QDateTime fin)
{
    try {
        Query q = handoffs(base(firestore), tenantId).whereEqualTo(QStringLiteral("resolvedByUid"), Value(uid));
        QCoro::Task<QList<QVariantMap>> lecture = toutesLesFiches(q);
        const QList<QVariantMap> docs = co_await std::move(lecture);
        int n = 0;
        for (const QVariantMap &d : docs) {
            const std::optional<QDateTime> quand = quandHandoff(d.value(QStringLiteral("resolvedAt")));
            if (quand && *quand >= debut && *quand < fin)
                ++n;
        }
        co_return n;
    } catch (const std::exception &e) {
        log::line(QStringLiteral("HANDOFF"), QStringLiteral("dossiers clos non comptés : ") + QString::fromUtf8(e.what()));
    }
    co_return 0;
}

QCoro::Task<AiHandoffRepository::Chiffres> chiffres(backend::Firestore *firestore, QString tenantId, QDateTime debut,
                                                    QDateTime fin, QString uid, QStringList villes)
{
    AiHandoffRepository::Chiffres c;
    QCoro::Task<int> attente = compterEnAttenteRapport(firestore, tenantId, nonVides(villes));
    c.enAttente = co_await std::move(attente);
    QCoro::Task<int> silences = compterSilences(firestore, tenantId, villes);
    c.iaMuette = co_await std::move(silences);
    QCoro::Task<int> resolus = compterResolusPar(firestore, tenantId, uid, debut, fin);
    c.resolusParMoi = co_await std::move(resolus);
    co_return c;
}

QCoro::Task<void> appelerStatut(CallableClient client, QVariantMap charge)
{
    QCoro::Task<QVariantMap> appel = client.call(QStringLiteral("setHandoffStatus"), std::move(charge));
    co_await std::move(appel);
}

QCoro::Task<QVariantMap> appelerApercu(CallableClient client, QVariantMap charge)
{
    QCoro::Task<QVariantMap> appel = client.call(QStringLiteral("previewHandoffDigest"), std::move(charge));
    QVariantMap reponse = co_await std::move(appel);
    co_return reponse;
}

} // namespace

AiHandoffRepository::AiHandoffRepository(QString tenantId, backend::Firestore *firestore, CallableClient client)
    : tenantId_(std::move(tenantId)),
      firestore_(firestore ? firestore : backend::BackendServices::current().firestore),
      client_(std::move(client))
{
}

Subscription AiHandoffRepository::watchEnAttente(std::optional<QDateTime> debut, std::optional<QDateTime> fin,
                                                 int limite, SurListe surListe, StreamErrorCallback surErreur) const
{
    if (!firestore_)
        return erreurDiffere(std::move(surErreur));
    Query q = borner(conversations(*firestore_, tenantId_).whereEqualTo(kStatus, Value(AiHandoff::kPending)),
                     QStringLiteral("lastMessageTime"), debut, fin)
                  .limit(limite);
    auto flux = std::make_shared<FluxEnAttente>();
    flux->firestore = firestore_;
    flux->tenantId = tenantId_;
    flux->limite = limite;
    flux->surListe = std::move(surListe);
    auto source = std::make_shared<Subscription>(safeSnapshots(q).listen(
        [flux](const QuerySnapshot &snap) {
            if (!flux->actif)
                return;
            flux->file.push_back(snap);
            if (flux->enCours)
                return;
            flux->enCours = true;
            async::fireAndForget(traiter(flux), QStringLiteral("HANDOFF"));
        },
        std::move(surErreur)));
    return Subscription([flux, source] {
        flux->actif = false;
        flux->file.clear();
        source->cancel();
    });
}

Subscription AiHandoffRepository::watchResolus(std::optional<QDateTime> debut, std::optional<QDateTime> fin,
                                               int limite, SurListe surListe, StreamErrorCallback surErreur) const
{
    if (!firestore_)
        return erreurDiffere(std::move(surErreur));
    Query q = handoffs(*firestore_, tenantId_).whereEqualTo(kStatus, Value(AiHandoff::kResolved));
    q = borner(q, QStringLiteral("createdAt"), debut, fin);
    if (!debut && !fin)
        q = q.orderBy(QStringLiteral("createdAt"), true);
    q = q.limit(limite);
    return safeSnapshots(q).listen(
        [surListe = std::move(surListe)](const QuerySnapshot &snap) {
            QList<AiHandoff> out;
            out.reserve(snap.size());
            for (const DocumentSnapshot &d : snap.docs())
                out.append(AiHandoff::fromHandoffDoc(d.id(), champs(d)));
            if (surListe)
                surListe(out);
        },
        std::move(surErreur));
}

Subscription AiHandoffRepository::watchSilencieux(int limite, SurListe surListe, StreamErrorCallback surErreur) const
{
    if (!firestore_)
        return erreurDiffere(std::move(surErreur));
    Query q = conversations(*firestore_, tenantId_)
                  .whereEqualTo(QStringLiteral("aiMuted"), Value(true))
                  .orderBy(QStringLiteral("lastMessageTime"), true)
                  .limit(limite);
    return safeSnapshots(q).listen(
        [surListe = std::move(surListe)](const QuerySnapshot &snap) {
            QList<AiHandoff> out;
            out.reserve(snap.size());
            for (const DocumentSnapshot &d : snap.docs())
                out.append(AiHandoff::fromConversation(d.id(), champs(d)));
            if (surListe)
                surListe(out);
        },
        std::move(surErreur));
}

QCoro::Task<std::optional<qint64>> AiHandoffRepository::compterSilencieux() const
{
    if (!firestore_)
        return aucunCompte();
    return compterAuServeur(
        conversations(*firestore_, tenantId_).whereEqualTo(QStringLiteral("aiMuted"), Value(true)));
}

QVariantMap AiHandoffRepository::chargeStatut(const QString &status, const QString &byName,
                                              const QString &conversationId, const QString &id)
{
    QVariantMap charge;
    charge.insert(kStatus, status);
    charge.insert(QStringLiteral("conversationId"), conversationId);
    if (!id.isEmpty())
        charge.insert(QStringLiteral("id"), id);
    if (!byName.isEmpty())
        charge.insert(QStringLiteral("byName"), byName);
    return charge;
}

QCoro::Task<void> AiHandoffRepository::setStatus(QString status, QString byName, QString conversationId,
                                                 QString id) const
{
    return appelerStatut(client_, chargeStatut(status, byName, conversationId, id));
}

QCoro::Task<QVariantMap> AiHandoffRepository::apercuResume(bool send) const
{
    QVariantMap charge;
    charge.insert(QStringLiteral("send"), send);
    return appelerApercu(client_, std::move(charge));
}

QCoro::Task<AiHandoffRepository::Chiffres> AiHandoffRepository::chiffresRapport(QDateTime debut, QDateTime fin,
                                                                                QString uid, QStringList villes) const
{
    return chiffres(firestore_, tenantId_, std::move(debut), std::move(fin), std::move(uid), std::move(villes));
}

} // namespace kovra
