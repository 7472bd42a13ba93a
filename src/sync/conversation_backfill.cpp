#include "sync/conversation_backfill.h"

#include "data/resilient_reads.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "platform/backend/backend_services.h"
#include "services/texte_erreur.h"
#include "sync/conversation_mapper.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QSet>

namespace kovra {

using backend::Array;
using backend::DocumentSnapshot;
using backend::Query;
using backend::QuerySnapshot;
using backend::Timestamp;
using backend::Value;

namespace {

const QString kTag = QStringLiteral("SYNC");
const QString kChampTemps = QStringLiteral("lastMessageTime");
constexpr qint64 kValiditeMs = 86'400'000; // a complete pass is redone after 24 h
constexpr int kReponsesCacheMax = 3;
// Visibility filters take at most this many tokens.
constexpr int kJetonsMax = 30;

backend::CollectionReference conversationsDe(const QString &tenantId)
{
    backend::Firestore *firestore = backend::BackendServices::current().firestore;
    if (!firestore)
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("Aucune base distante n'est installée.")));
    return firestore->collection(QStringLiteral("tenants/") + tenantId + QStringLiteral("/conversations"));
}

// Where the next page starts. Within a run the last document read is the
// cursor: its exact time and its name, so that conversations sharing a
// time across a page boundary are neither skipped nor read twice. Across
// starts only the milliseconds are kept; the resumed page then starts with
// the whole of that millisecond, since the stored times are finer and a
// conversation of the same millisecond may not have been reached.
struct Curseur
{
    std::optional<DocumentSnapshot> dernier;
    std::optional<qint64> ms;
};

Query requetePage(const QString &tenantId, const Curseur &curseur)
{
    Query q = conversationsDe(tenantId).orderBy(kChampTemps, true);
    if (curseur.dernier) {
        q = q.startAfterDocument(*curseur.dernier);
    } else if (curseur.ms) {
        Array debut;
        debut.push_back(Value(Timestamp::fromMicros(*curseur.ms * 1000 + 999)));
        q = q.startAfter(std::move(debut));
    }
    return q.limit(ConversationBackfill::kPage);
}

Query requeteAnciennes(const QString &tenantId, const QDateTime &before, int limit,
                       const std::optional<QStringList> &visibleTo)
{
    Query q = conversationsDe(tenantId);
    if (visibleTo && !visibleTo->isEmpty()) {
        Array jetons;
        for (const QString &jeton : visibleTo->mid(0, kJetonsMax))
            jetons.push_back(Value(jeton));
        q = q.whereArrayContainsAny(QStringLiteral("visibleTo"), std::move(jetons));
    }
    Array debut;
    debut.push_back(Value(Timestamp::fromDateTime(before)));
    return q.orderBy(kChampTemps, true).startAfter(std::move(debut)).limit(limit);
}

// Maps every document and writes them, with their visibility tokens, in
// one batch. A document of the wrong shape throws before anything is
// written.
QCoro::Task<void> enregistrer(db::AppDatabase &db, const QString &tenantId, const QList<DocumentSnapshot> &docs)
{
    QList<db::ConversationsCompanion> lignes;
    db::VisibilityMap jetons;
    lignes.reserve(docs.size());
    for (const DocumentSnapshot &doc : docs) {
        const backend::Map data = doc.data();
        lignes.append(conversationCompanionFromData(tenantId, doc.id(), data));
        jetons.append(qMakePair(doc.id(), visibilityTokensFromData(data)));
    }
    return db.conversationDao().upsertBatch(tenantId, std::move(lignes), std::move(jetons));
}

QString dateLocale(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// What a pass needs; the coroutines hold it, so it outlives its owner.
struct EtatRattrapage
{
    EtatRattrapage(db::AppDatabase &d, QString t, BackfillTimings tm, std::function<qint64()> horloge)
        : db(d), tenantId(std::move(t)), timings(tm), now(std::move(horloge))
    {
    }

    db::AppDatabase &db;
    QString tenantId;
    BackfillTimings timings;
    std::function<qint64()> now;
    bool running = false;
    // The owner is gone: a pass under way stops at its next step without
    // writing anything more (the store may be wiped behind it).
    bool abandoned = false;

    qint64 maintenant() const { return now ? now() : QDateTime::currentMSecsSinceEpoch(); }
};

} // namespace

struct ConversationBackfill::State : EtatRattrapage
{
    using EtatRattrapage::EtatRattrapage;
};

namespace {

// Clears the running flag on every way out of a pass.
struct FinDePasse
{
    bool *drapeau;
    ~FinDePasse() { *drapeau = false; }
};

QCoro::Task<bool> passe(std::shared_ptr<EtatRattrapage> s)
{
    if (s->running)
        co_return false;
    s->running = true;
    FinDePasse fin{&s->running};

    Preferences &prefs = Preferences::instance();
    const QString cleCurseur = ConversationBackfill::cursorKey(s->tenantId);
    const QString cleFait = ConversationBackfill::doneKey(s->tenantId);
    const QString cleQuand = ConversationBackfill::atKey(s->tenantId);
    int recus = 0;
    try {
        if (prefs.getBool(cleFait)) {
            if (s->maintenant() - prefs.getInt64(cleQuand, 0) < kValiditeMs)
                co_return true;
            prefs.setBool(cleFait, false);
            prefs.remove(cleCurseur);
        }

        Curseur curseur;
        if (prefs.contains(cleCurseur))
            curseur.ms = prefs.getInt64(cleCurseur);
        const bool depuisLeHaut = !curseur.ms;
        const qint64 debut = s->maintenant();
        QSet<QString> vus;
        int reponsesCache = 0;
        bool propre = true;

        for (;;) {
            const Query requete = requetePage(s->tenantId, curseur);
            QCoro::Task<QuerySnapshot> lecture = safeGet(requete);
            const QuerySnapshot page = co_await std::move(lecture);
            if (s->abandoned)
                co_return false;

            if (page.metadata().fromCache) {
                // The cache is no progress: the same page is asked again.
                if (++reponsesCache >= kReponsesCacheMax) {
                    log::line(kTag, QStringLiteral("rattrapage suspendu (hors ligne), %1 fiches cette session").arg(recus));
                    co_return false;
                }
                QCoro::Task<void> attente = async::sleep(s->timings.cacheRetryMs);
                co_await std::move(attente);
                if (s->abandoned)
                    co_return false;
                continue;
            }
            if (page.empty())
                break;

            QCoro::Task<void> ecriture = enregistrer(s->db, s->tenantId, page.docs());
            co_await std::move(ecriture);
            if (s->abandoned)
                co_return false;
            for (const DocumentSnapshot &doc : page.docs())
                vus.insert(doc.id());
            recus += int(page.size());

            const DocumentSnapshot &dernier = page.docs().last();
            const Value temps = dernier.get(kChampTemps);
            if (temps.type() != backend::ValueType::Timestamp) {
                propre = false;
                break;
            }
            curseur.dernier = dernier;
            curseur.ms = temps.toTimestamp().toMillis();
            prefs.setInt64(cleCurseur, *curseur.ms);
            log::line(kTag, QStringLiteral("rattrapage : %1 fiches, curseur %2").arg(recus).arg(dateLocale(*curseur.ms)));
            if (page.size() < ConversationBackfill::kPage)
                break;

            QCoro::Task<void> pause = async::sleep(s->timings.betweenPagesMs);
            co_await std::move(pause);
            if (s->abandoned)
                co_return false;
            reponsesCache = 0;
        }

        prefs.setBool(cleFait, true);
        prefs.setInt64(cleQuand, s->maintenant());
        prefs.remove(cleCurseur);

        // Only a whole pass from the top has seen every server conversation.
        if (depuisLeHaut && propre && !vus.isEmpty()) {
            QCoro::Task<int> retrait = s->db.conversationDao().retirerAbsentes(s->tenantId, vus, debut);
            const int retirees = co_await std::move(retrait);
            if (retirees > 0)
                log::line(kTag, QStringLiteral("%1 fiche(s) disparue(s) du serveur, retirée(s) de l'appareil").arg(retirees));
        }

        log::line(kTag, QStringLiteral("rattrapage terminé (%1 fiches cette session)").arg(recus));
        co_return true;
    } catch (...) {
        log::failure(kTag, QStringLiteral("rattrapage interrompu"), texteErreur(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<int> plusAnciennes(std::shared_ptr<EtatRattrapage> s, QDateTime before, int limit,
                               std::optional<QStringList> visibleTo)
{
    const Query requete = requeteAnciennes(s->tenantId, before, limit, visibleTo);
    QCoro::Task<QuerySnapshot> lecture = safeGet(requete);
    const QuerySnapshot page = co_await std::move(lecture);
    if (s->abandoned)
        co_return 0;
    QCoro::Task<void> ecriture = enregistrer(s->db, s->tenantId, page.docs());
    co_await std::move(ecriture);
    co_return int(page.size());
}

} // namespace

ConversationBackfill::ConversationBackfill(db::AppDatabase &db, QString tenantId, Timings timings,
                                           std::function<qint64()> now)
    : state_(std::make_shared<State>(db, std::move(tenantId), timings, std::move(now)))
{
}

ConversationBackfill::~ConversationBackfill() { state_->abandoned = true; }

QCoro::Task<bool> ConversationBackfill::runFull() { return passe(state_); }

QCoro::Task<int> ConversationBackfill::fetchOlder(QDateTime before, int limit, std::optional<QStringList> visibleTo)
{
    return plusAnciennes(state_, std::move(before), limit, std::move(visibleTo));
}

bool ConversationBackfill::running() const { return state_->running; }

QString ConversationBackfill::cursorKey(const QString &tenantId) { return QStringLiteral("convBackfillCursor_") + tenantId; }
QString ConversationBackfill::doneKey(const QString &tenantId) { return QStringLiteral("convBackfillDone_") + tenantId; }
QString ConversationBackfill::atKey(const QString &tenantId) { return QStringLiteral("convBackfillAt_") + tenantId; }

} // namespace kovra
