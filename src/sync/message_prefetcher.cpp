#include "sync/message_prefetcher.h"

#include "data/resilient_reads.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "platform/backend/backend_services.h"
#include "services/texte_erreur.h"
#include "sync/message_mapper.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QSet>
#include <coroutine>

namespace kovra {

using backend::DocumentSnapshot;
using backend::Query;
using backend::QuerySnapshot;
using backend::Timestamp;
using backend::Value;

namespace {

const QString kTag = QStringLiteral("SYNC");
constexpr int kNonLues = 100;
constexpr int kRecentes = 60;
constexpr int kMessagesPrechauffage = 30;
constexpr int kMessagesRafraichissement = 10;

struct EtatPrefetch
{
    EtatPrefetch(db::AppDatabase &d, QString t, PrefetcherTimings tm) : db(d), tenantId(std::move(t)), timings(tm) {}

    db::AppDatabase &db;
    QString tenantId;
    PrefetcherTimings timings;
    bool warming = false;
    bool disposed = false;
    QSet<QString> enRafraichissement;
};

// ---------------------------------------------------------------------------
// The first list of a local watch, as a task: subscribe, take the first
// emission (or failure), cancel.

struct PremiereListe
{
    std::optional<QList<db::ConversationRow>> lignes;
    std::optional<db::DatabaseError> echec;
    std::coroutine_handle<> attente;
    Subscription abonnement;

    bool arrivee() const { return lignes || echec; }
};

// Named and trivially destructible, as the store's own awaiters.
struct AttentePremiereListe
{
    PremiereListe *etat;
    bool await_ready() const noexcept { return etat->arrivee(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { etat->attente = h; }
    void await_resume() const noexcept {}
};

using Ecoute = std::function<Subscription(db::RowsHandler, db::ErrorHandler)>;

std::shared_ptr<PremiereListe> ecouterPremiere(const Ecoute &ecoute)
{
    auto etat = std::make_shared<PremiereListe>();
    std::weak_ptr<PremiereListe> faible = etat;
    auto conclure = [faible](std::optional<QList<db::ConversationRow>> lignes, std::optional<db::DatabaseError> echec) {
        const std::shared_ptr<PremiereListe> e = faible.lock();
        if (!e || e->arrivee())
            return;
        e->lignes = std::move(lignes);
        e->echec = std::move(echec);
        e->abonnement.cancel();
        if (auto h = std::exchange(e->attente, {}))
            h.resume();
    };
    etat->abonnement = ecoute([conclure](QList<db::ConversationRow> lignes) { conclure(std::move(lignes), std::nullopt); },
                              [conclure](const db::DatabaseError &e) { conclure(std::nullopt, e); });
    return etat;
}

QCoro::Task<QList<db::ConversationRow>> premiereListe(std::shared_ptr<PremiereListe> etat)
{
    AttentePremiereListe attente{etat.get()};
    co_await attente;
    etat->abonnement.cancel();
    if (etat->echec)
        throw db::DatabaseException(*etat->echec);
    co_return std::move(*etat->lignes);
}

Ecoute ecouteNonLues(db::AppDatabase &db, const QString &tenantId)
{
    return [&db, tenantId](db::RowsHandler surLignes, db::ErrorHandler surEchec) {
        db::ConversationFilter filtre;
        filtre.unreadOnly = true;
        return db.conversationDao().watchFiltered(kNonLues, tenantId, filtre, std::move(surLignes),
                                                  std::move(surEchec));
    };
}

Ecoute ecouteRecentes(db::AppDatabase &db, const QString &tenantId)
{
    return [&db, tenantId](db::RowsHandler surLignes, db::ErrorHandler surEchec) {
        return db.conversationDao().watchList(kRecentes, tenantId, std::move(surLignes), std::move(surEchec));
    };
}

// Unread first, each conversation once.
QList<db::ConversationRow> joindre(const QList<db::ConversationRow> &nonLues, const QList<db::ConversationRow> &recentes)
{
    QList<db::ConversationRow> out;
    QSet<QString> vus;
    for (const QList<db::ConversationRow> *liste : {&nonLues, &recentes})
        for (const db::ConversationRow &r : *liste)
            if (!vus.contains(r.id)) {
                vus.insert(r.id);
                out.append(r);
            }
    return out;
}

// ---------------------------------------------------------------------------
// Server reads

Query messagesDe(const QString &tenantId, const QString &conversationId)
{
    backend::Firestore *firestore = backend::BackendServices::current().firestore;
    if (!firestore)
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("Aucune base distante n'est installée.")));
    return firestore->collection(QStringLiteral("tenants/") + tenantId + QStringLiteral("/conversations/")
                                 + conversationId + QStringLiteral("/messages"));
}

Query requeteMessages(const QString &tenantId, const QString &conversationId, int limit, std::optional<qint64> depuisMs)
{
    const QString champ = QStringLiteral("timestamp");
    Query q = messagesDe(tenantId, conversationId);
    if (depuisMs)
        q = q.whereGreaterThanOrEqualTo(champ, Value(Timestamp::fromMillis(*depuisMs)));
    return q.orderBy(champ, true).limit(limit);
}

QCoro::Task<void> enregistrer(db::AppDatabase &db, const QString &tenantId, const QString &conversationId,
                              const QList<DocumentSnapshot> &docs)
{
    QList<db::MessagesCompanion> lignes;
    lignes.reserve(docs.size());
    for (const DocumentSnapshot &doc : docs)
        lignes.append(messageCompanionFromData(tenantId, conversationId, doc.id(), doc.data()));
    return db.messageDao().upsertBatch(std::move(lignes));
}

// The newest `limit` messages of the conversation (only those at or after
// `depuisMs` when given), written over the local ones; answers how many.
QCoro::Task<int> chercher(std::shared_ptr<EtatPrefetch> s, QString conversationId, int limit,
                          std::optional<qint64> depuisMs)
{
    const Query requete = requeteMessages(s->tenantId, conversationId, limit, depuisMs);
    QCoro::Task<QuerySnapshot> lecture = safeGet(requete);
    const QuerySnapshot page = co_await std::move(lecture);
    // Disposed while the server answered: the store may already belong to
    // nobody (sign-out wipes it), so nothing is written.
    if (page.empty() || s->disposed)
        co_return 0;
    QCoro::Task<void> ecriture = enregistrer(s->db, s->tenantId, conversationId, page.docs());
    co_await std::move(ecriture);
    co_return int(page.size());
}

struct FinDuPrechauffage
{
    bool *drapeau;
    ~FinDuPrechauffage() { *drapeau = false; }
};

QCoro::Task<void> prechauffer(std::shared_ptr<EtatPrefetch> s)
{
    if (s->warming || s->disposed)
        co_return;
    s->warming = true;
    FinDuPrechauffage fin{&s->warming};
    try {
        QCoro::Task<QList<db::ConversationRow>> nonLuesT = premiereListe(ecouterPremiere(ecouteNonLues(s->db, s->tenantId)));
        const QList<db::ConversationRow> nonLues = co_await std::move(nonLuesT);
        QCoro::Task<QList<db::ConversationRow>> recentesT = premiereListe(ecouterPremiere(ecouteRecentes(s->db, s->tenantId)));
        const QList<db::ConversationRow> recentes = co_await std::move(recentesT);
        const QList<db::ConversationRow> aVisiter = joindre(nonLues, recentes);

        int remplies = 0;
        int aSec = 0;
        for (qsizetype i = 0; i < aVisiter.size(); ++i) {
            if (s->disposed)
                co_return;
            const db::ConversationRow &conv = aVisiter.at(i);
            QCoro::Task<std::optional<qint64>> plusRecentT = s->db.messageDao().newestTimestamp(s->tenantId, conv.id);
            const std::optional<qint64> plusRecent = co_await std::move(plusRecentT);
            if (plusRecent && *plusRecent >= conv.lastMessageTime)
                continue;
            QCoro::Task<int> lecture = chercher(s, conv.id, kMessagesPrechauffage, std::nullopt);
            const int n = co_await std::move(lecture);
            if (s->disposed)
                co_return;
            if (n == 0) {
                ++aSec;
            } else {
                ++remplies;
                log::line(kTag, QStringLiteral("préchauffage %1 : %2 message(s)").arg(conv.id).arg(n));
            }
            // Spreads the reads over time; only a fetch is followed by it.
            if (i + 1 < aVisiter.size()) {
                QCoro::Task<void> pause = async::sleep(s->timings.betweenConversationsMs);
                co_await std::move(pause);
            }
        }
        if (s->disposed)
            co_return;
        if (remplies + aSec > 0) {
            QString bilan = QStringLiteral("préchauffage : %1 fiche(s) remplie(s)").arg(remplies);
            if (aSec > 0)
                bilan += QStringLiteral(", %1 à sec (réseau) — reprendra").arg(aSec);
            log::line(kTag, bilan);
        }
    } catch (...) {
        log::failure(kTag, QStringLiteral("préchauffage interrompu"), texteErreur(std::current_exception()));
    }
}

struct FinDuRafraichissement
{
    QSet<QString> *enCours;
    QString conversationId;
    ~FinDuRafraichissement() { enCours->remove(conversationId); }
};

QCoro::Task<void> rafraichir(std::shared_ptr<EtatPrefetch> s, QString conversationId, qint64 lastMessageTimeMs)
{
    if (s->disposed || s->enRafraichissement.contains(conversationId))
        co_return;
    // Marked before the local read: two reports of the same conversation in
    // a row must not both reach the server.
    s->enRafraichissement.insert(conversationId);
    FinDuRafraichissement fin{&s->enRafraichissement, conversationId};
    try {
        QCoro::Task<std::optional<qint64>> plusRecentT = s->db.messageDao().newestTimestamp(s->tenantId, conversationId);
        const std::optional<qint64> plusRecent = co_await std::move(plusRecentT);
        if (s->disposed || (plusRecent && *plusRecent >= lastMessageTimeMs))
            co_return;
        QCoro::Task<int> lecture = chercher(s, conversationId, kMessagesRafraichissement, plusRecent);
        co_await std::move(lecture);
    } catch (...) {
        log::failure(kTag, QStringLiteral("rafraîchissement ") + conversationId, texteErreur(std::current_exception()));
    }
}

} // namespace

struct MessagePrefetcher::State : EtatPrefetch
{
    using EtatPrefetch::EtatPrefetch;
};

MessagePrefetcher::MessagePrefetcher(db::AppDatabase &db, QString tenantId, Timings timings)
    : state_(std::make_shared<State>(db, std::move(tenantId), timings))
{
}

MessagePrefetcher::~MessagePrefetcher() { dispose(); }

QCoro::Task<void> MessagePrefetcher::warmTop() { return prechauffer(state_); }

QCoro::Task<void> MessagePrefetcher::refreshIfStale(QString conversationId, qint64 lastMessageTimeMs)
{
    return rafraichir(state_, std::move(conversationId), lastMessageTimeMs);
}

void MessagePrefetcher::dispose() { state_->disposed = true; }

bool MessagePrefetcher::disposed() const { return state_->disposed; }
bool MessagePrefetcher::warming() const { return state_->warming; }

} // namespace kovra
