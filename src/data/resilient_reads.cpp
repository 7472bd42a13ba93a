#include "data/resilient_reads.h"

#include "platform/backend/auth.h"
#include "services/texte_erreur.h"

#include "services/network_service.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kovra {

using backend::BackendError;
using backend::BackendException;
using backend::DocumentRef;
using backend::DocumentSnapshot;
using backend::Query;
using backend::QuerySnapshot;
using backend::Source;

namespace {

const QString kTagFlux = QStringLiteral("FLUX");
const QString kTagEcriture = QStringLiteral("ÉCRITURE LOCALE");

SurRefusServeur &hookSlot()
{
    static SurRefusServeur hook;
    return hook;
}

// When each refresh key last went to the server (`_relusA`): lives for the
// whole process, never pruned.
QHash<QString, qint64> &relusA()
{
    static QHash<QString, qint64> map;
    return map;
}

qint64 maintenantMs()
{
    const ResilientTimings &t = resilientTimings();
    return t.nowMs ? t.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

bool enLigne() { return NetworkService::instance().enLigne(); }


QCoro::Task<void> appelerHook(SurRefusServeur hook, std::function<void()> ensuite)
{
    try {
        QCoro::Task<void> renouvellement = hook();
        co_await std::move(renouvellement);
    } catch (const std::exception &e) {
        log::failure(kTagFlux, QStringLiteral("renouvellement du jeton"), QString::fromUtf8(e.what()));
    } catch (...) {
    }
    ensuite();
}

// `_aRafraichir`: the time is recorded before the server read starts, so two
// reads of one key within the interval make one refresh.
bool aRafraichir(const QString &cle)
{
    if (cle.isEmpty() || !enLigne())
        return false;
    const qint64 now = maintenantMs();
    auto it = relusA().constFind(cle);
    if (it != relusA().cend() && now - *it < resilientTimings().refreshIntervalMs)
        return false;
    relusA().insert(cle, now);
    return true;
}

// The server read of a refresh; its failure, whenever it comes, lets the
// next read of the key try again.
template <typename Snapshot>
QCoro::Task<std::optional<Snapshot>> lectureDeRafraichissement(QCoro::Task<Snapshot> lecture, QString cle)
{
    std::optional<Snapshot> resultat;
    try {
        resultat.emplace(co_await std::move(lecture));
    } catch (const std::exception &) {
        relusA().remove(cle);
    }
    co_return resultat;
}

template <typename Snapshot>
QCoro::Task<Snapshot> serveurDansLaGrace(QCoro::Task<Snapshot> lectureServeur, Snapshot cache, QString cle)
{
    QCoro::Task<std::optional<Snapshot>> suivie = lectureDeRafraichissement<Snapshot>(std::move(lectureServeur), cle);
    std::optional<std::optional<Snapshot>> arrivee =
        co_await async::withTimeout(std::move(suivie), resilientTimings().refreshGraceMs);
    if (arrivee && *arrivee) {
        Snapshot frais = std::move(**arrivee);
        co_return frais;
    }
    co_return cache;
}

// Default-source read within the server limit; nullopt when it failed or ran out.
template <typename Snapshot>
QCoro::Task<std::optional<Snapshot>> lectureBornee(QCoro::Task<Snapshot> lecture)
{
    std::optional<Snapshot> resultat;
    try {
        std::optional<Snapshot> arrivee =
            co_await async::withTimeout(std::move(lecture), resilientTimings().serverReadLimitMs);
        resultat = std::move(arrivee);
    } catch (const std::exception &) {
    }
    co_return resultat;
}

// The outcome of a write; a task cannot carry a bare exception_ptr.
struct IssueEcriture
{
    std::exception_ptr echec; // null on success
};

// Awaits the write and logs its refusal; never throws, gives the failure instead.
QCoro::Task<IssueEcriture> ecritureSuivie(QCoro::Task<void> ecriture, QString quoi)
{
    std::exception_ptr echec;
    try {
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        log::failure(kTagEcriture, quoi.isEmpty() ? QStringLiteral("écriture refusée") : quoi + QStringLiteral(" refusée"),
                     texteErreur(echec));
    IssueEcriture issue{echec};
    co_return issue;
}

QCoro::Task<void> laisserFinir(QCoro::Task<IssueEcriture> suivie)
{
    co_await std::move(suivie);
}

// Values of a QVariant map that JSON cannot carry as they are.
QJsonValue versJsonSur(const QVariant &v);

QJsonValue valeurVersJson(const backend::Value &value)
{
    using backend::ValueType;
    switch (value.type()) {
    case ValueType::Timestamp:
        return QJsonValue(value.toTimestamp().toMillis());
    case ValueType::Map: {
        QJsonObject o;
        for (const auto &[k, v] : value.toMap())
            o.insert(k, valeurVersJson(v));
        return o;
    }
    case ValueType::Array: {
        QJsonArray a;
        for (const backend::Value &v : value.toArray())
            a.append(valeurVersJson(v));
        return a;
    }
    case ValueType::Null:
        return QJsonValue(QJsonValue::Null);
    case ValueType::Boolean:
        return value.toBool();
    case ValueType::Integer:
        return QJsonValue(value.toInt());
    case ValueType::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d))
            return d;
        return QString::number(d);
    }
    case ValueType::String:
        return value.toString();
    default:
        return value.debugString();
    }
}

QJsonValue versJsonSur(const QVariant &v)
{
    const int type = v.metaType().id();
    if (type == qMetaTypeId<backend::Timestamp>())
        return QJsonValue(v.value<backend::Timestamp>().toMillis());
    if (type == qMetaTypeId<backend::Value>())
        return valeurVersJson(v.value<backend::Value>());
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        if (std::isfinite(v.toDouble()))
            return v.toDouble();
        return v.toString();
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QDateTime:
        return QJsonValue(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QVariant &e : v.toList())
            a.append(versJsonSur(e));
        return a;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            o.insert(it.key(), versJsonSur(it.value()));
        return o;
    }
    case QMetaType::QJsonValue:
        return v.toJsonValue();
    case QMetaType::QJsonObject:
        return v.toJsonObject();
    case QMetaType::QJsonArray:
        return v.toJsonArray();
    default:
        break;
    }
    return v.toString();
}

} // namespace

ResilientTimings &resilientTimings()
{
    static ResilientTimings timings;
    return timings;
}

// ---------------------------------------------------------------------------
// Resilient streams

void setSurRefusServeur(SurRefusServeur hook) { hookSlot() = std::move(hook); }
const SurRefusServeur &surRefusServeur() { return hookSlot(); }

bool estRefus(const QString &errorText)
{
    const QString t = errorText.toLower();
    return t.contains(QLatin1String("permission-denied")) || t.contains(QLatin1String("permission_denied"));
}

bool estQuotaDepasse(const QString &errorText)
{
    const QString t = errorText.toLower();
    return t.contains(QLatin1String("resource-exhausted")) || t.contains(QLatin1String("resource_exhausted"))
           || t.contains(QLatin1String("quota exceeded"));
}

bool estSansRemede(const BackendError &error)
{
    if (error.is(backend::code::DataLoss) || error.is(backend::authcode::IdTokenRevoked)
        || error.is(backend::authcode::UserDisabled))
        return true;
    const QString t = error.message.toLower();
    return t.contains(QLatin1String("malformed")) || t.contains(QLatin1String("file is not a database"));
}

qint64 delaiResouscriptionMs(int echecs, bool quota)
{
    if (quota)
        return 120000 + qint64(1500) * echecs;
    const int exposant = std::min(std::max(echecs, 1), 5) - 1;
    return qint64(1000) << exposant;
}

namespace detail {

void journaliserEchec(int echecs, const BackendError &error)
{
    const QString text = error.toString();
    if (echecs == 1 && estRefus(text))
        log::line(kTagFlux, QStringLiteral("refus initial (session en cours de restauration) — jeton neuf demandé, "
                                           "nouvelle tentative"));
    else
        log::failure(kTagFlux, QStringLiteral("échec %1").arg(echecs), text);
}

void journaliserAbandon(const BackendError &error)
{
    log::failure(kTagFlux, QStringLiteral("erreur sans remède, plus de nouvelle tentative"), error.toString());
}

int attenteMinuteur(qint64 delayMs)
{
    const ResilientTimings &t = resilientTimings();
    if (t.resubscriptionWait)
        return std::max(0, t.resubscriptionWait(delayMs));
    return int(std::min<qint64>(delayMs, std::numeric_limits<int>::max()));
}

bool appelerSurRefus(std::function<void()> ensuite)
{
    const SurRefusServeur hook = hookSlot();
    if (!hook)
        return false;
    appelerHook(hook, std::move(ensuite));
    return true;
}

void plusTard(int ms, std::function<void()> fn) { QTimer::singleShot(std::max(ms, 0), std::move(fn)); }

void oublierRafraichissements() { relusA().clear(); }

} // namespace detail

ResilientStream<QuerySnapshot> safeSnapshots(const Query &query)
{
    return resilientStream<QuerySnapshot>(
        [query](ResilientStream<QuerySnapshot>::Listener onNext, StreamErrorCallback onError) {
            return query.onSnapshot(std::move(onNext), std::move(onError));
        });
}

ResilientStream<DocumentSnapshot> safeSnapshots(const DocumentRef &document, bool includeMetadataChanges)
{
    return resilientStream<DocumentSnapshot>(
        [document, includeMetadataChanges](ResilientStream<DocumentSnapshot>::Listener onNext,
                                           StreamErrorCallback onError) {
            return document.onSnapshot(std::move(onNext), std::move(onError), includeMetadataChanges);
        });
}

// ---------------------------------------------------------------------------
// One-shot reads

QCoro::Task<QuerySnapshot> safeGet(Query query)
{
    if (!enLigne()) {
        std::optional<QuerySnapshot> cache;
        try {
            QuerySnapshot lu = co_await query.get(Source::Cache);
            cache = std::move(lu);
        } catch (const std::exception &) {
        }
        if (cache) {
            QuerySnapshot copie = std::move(*cache);
            co_return copie;
        }
    }
    QCoro::Task<QuerySnapshot> lecture = query.get(Source::Default);
    std::optional<QuerySnapshot> lu = co_await lectureBornee<QuerySnapshot>(std::move(lecture));
    if (lu) {
        QuerySnapshot copie = std::move(*lu);
        co_return copie;
    }
    co_return co_await query.get(Source::Cache);
}

QCoro::Task<DocumentSnapshot> safeGetDoc(DocumentRef document)
{
    if (!enLigne()) {
        std::optional<DocumentSnapshot> cache;
        try {
            DocumentSnapshot lu = co_await document.get(Source::Cache);
            cache = std::move(lu);
        } catch (const std::exception &) {
        }
        if (cache) {
            DocumentSnapshot copie = std::move(*cache);
            co_return copie;
        }
    }
    QCoro::Task<DocumentSnapshot> lecture = document.get(Source::Default);
    std::optional<DocumentSnapshot> lu = co_await lectureBornee<DocumentSnapshot>(std::move(lecture));
    if (lu) {
        DocumentSnapshot copie = std::move(*lu);
        co_return copie;
    }
    co_return co_await document.get(Source::Cache);
}

QCoro::Task<QuerySnapshot> cacheDabord(Query query, QString cle)
{
    std::optional<QuerySnapshot> cache;
    try {
        QuerySnapshot lu = co_await query.get(Source::Cache);
        cache = std::move(lu);
    } catch (const std::exception &) {
    }
    if (!cache || cache->empty())
        co_return co_await safeGet(query);
    if (!aRafraichir(cle)) {
        QuerySnapshot copie = std::move(*cache);
        co_return copie;
    }
    QCoro::Task<QuerySnapshot> serveur = query.get(Source::Server);
    co_return co_await serveurDansLaGrace<QuerySnapshot>(std::move(serveur), std::move(*cache), cle);
}

QCoro::Task<DocumentSnapshot> cacheDabordDoc(DocumentRef document)
{
    std::optional<DocumentSnapshot> cache;
    try {
        DocumentSnapshot lu = co_await document.get(Source::Cache);
        cache = std::move(lu);
    } catch (const std::exception &) {
    }
    if (!cache || !cache->exists())
        co_return co_await safeGetDoc(document);
    const QString cle = document.path();
    if (!aRafraichir(cle)) {
        DocumentSnapshot copie = std::move(*cache);
        co_return copie;
    }
    QCoro::Task<DocumentSnapshot> serveur = document.get(Source::Server);
    co_return co_await serveurDansLaGrace<DocumentSnapshot>(std::move(serveur), std::move(*cache), cle);
}

QCoro::Task<qint64> safeCount(Query query)
{
    QCoro::Task<qint64> compte = query.count();
    std::optional<qint64> n = co_await async::withTimeout(std::move(compte), resilientTimings().serverReadLimitMs);
    if (!n)
        throw BackendException(backend::firestoreError(
            backend::code::DeadlineExceeded,
            QStringLiteral("Le serveur n'a pas donné le compte en %1 ms.").arg(resilientTimings().serverReadLimitMs)));
    co_return *n;
}

QCoro::Task<std::optional<qint64>> compterAuServeur(Query query)
{
    std::optional<qint64> n;
    try {
        const qint64 compte = co_await safeCount(query);
        n = compte;
    } catch (const std::exception &) {
    }
    co_return n;
}

QCoro::Task<LectureComplete> lireToutParPages(Query query, int page, int plafond)
{
    LectureComplete lecture;
    std::optional<DocumentSnapshot> curseur;
    while (true) {
        qint64 taille = page;
        if (plafond >= 1)
            taille = std::min<qint64>(page, plafond - lecture.documents.size());
        if (taille < 1) {
            lecture.tronquee = true;
            co_return lecture;
        }
        Query pageQuery = query.limit(taille);
        if (curseur)
            pageQuery = pageQuery.startAfterDocument(*curseur);
        const QuerySnapshot lu = co_await safeGet(pageQuery);
        lecture.documents.append(lu.docs());
        if (lu.size() < taille) {
            lecture.tronquee = false;
            co_return lecture;
        }
        curseur = lu.docs().last();
        if (plafond >= 1 && lecture.documents.size() >= plafond)
            break;
    }
    Query sonde = query.startAfterDocument(*curseur).limit(1);
    const QuerySnapshot reste = co_await safeGet(sonde);
    lecture.tronquee = !reste.empty();
    co_return lecture;
}

// ---------------------------------------------------------------------------
// Bounded local write

QCoro::Task<void> ecritureLocale(QCoro::Task<void> ecriture, QString quoi)
{
    QCoro::Task<IssueEcriture> suivie = ecritureSuivie(std::move(ecriture), quoi);
    if (!enLigne()) {
        async::fireAndForget(laisserFinir(std::move(suivie)), kTagEcriture);
        co_return;
    }
    const int limite = resilientTimings().writeLimitMs;
    std::optional<IssueEcriture> fin = co_await async::withTimeout(std::move(suivie), limite);
    if (!fin) {
        const QString texte = QStringLiteral("pas d'accord du serveur en %1 s — acquise localement, elle remontera")
                                  .arg(QString::number(limite / 1000.0));
        log::line(kTagEcriture, quoi.isEmpty() ? texte : quoi + QStringLiteral(" : ") + texte);
        co_return;
    }
    if (fin->echec)
        std::rethrow_exception(fin->echec);
}

// ---------------------------------------------------------------------------

QString jsonEncodeSafe(const QVariantMap &map)
{
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(it.key(), versJsonSur(it.value()));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString jsonEncodeSafe(const backend::Map &map)
{
    QJsonObject o;
    for (const auto &[k, v] : map)
        o.insert(k, valeurVersJson(v));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace kovra
