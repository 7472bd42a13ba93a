#include "sync/outbox_drain.h"

#include "data/callable_client.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/message_dao.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "models/client_details.h"
#include "models/number_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/texte_erreur.h"
#include "sync/relais_reseau.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <coroutine>
#include <exception>
#include <limits>

namespace kovra {

namespace ob = db::outbox;
using db::OutboxRow;

namespace {

const QString kTag = QStringLiteral("OUTBOX");

// Fewer due sales than this go one by one; a batch carries at most kLotMax.
constexpr qsizetype kLotMin = 3;
constexpr qsizetype kLotMax = 50;
// A stock move that failed this many times no longer holds sales back.
constexpr qint64 kStockHoldAttempts = 5;
// A kind that may be given up is given up at this failed try.
constexpr int kGiveUpAttempts = 8;

// A send that cannot even start (no conversation, unknown kind...). Its
// text is recorded as the row's last error.
class EnvoiImpossible : public std::exception
{
public:
    explicit EnvoiImpossible(const QString &text) : text_(text.toUtf8()) {}
    const char *what() const noexcept override { return text_.constData(); }

private:
    QByteArray text_;
};

QCoro::Task<void> echec(QString text)
{
    throw EnvoiImpossible(text);
    co_return;
}


// Worded so that the refusal tests never take it for a refusal: the server
// may well have the piece, and a later try settles it.
QString timeoutText()
{
    return QStringLiteral("délai dépassé (deadline-exceeded)");
}

std::optional<QVariantMap> decodeMap(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

// A JSON null decodes as a QVariant holding nullptr.
bool isAbsent(const QVariant &v)
{
    return !v.isValid() || v.isNull() || v.typeId() == QMetaType::Nullptr;
}

QString textOf(const QVariant &v)
{
    return isAbsent(v) ? QString() : v.toString();
}

std::optional<QString> optText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return v.toString();
}

bool isTrue(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

std::optional<bool> optBool(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

// The message's own time on the device; the queue time stands in for a
// payload that lacks it rather than losing the message.
QDateTime clientAtOf(const QVariantMap &payload, qint64 createdAt)
{
    const QVariant v = payload.value(QStringLiteral("clientAt"));
    const qint64 ms = fields::isNumber(v) ? qint64(v.toDouble()) : createdAt;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// The non-empty "productId" of the map entries of the payload's "lines".
QSet<QString> productsOf(const QString &payloadJson)
{
    QSet<QString> out;
    const auto payload = decodeMap(payloadJson);
    if (!payload)
        return out;
    const QVariant lines = payload->value(QStringLiteral("lines"));
    if (lines.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant &line : lines.toList()) {
        if (line.typeId() != QMetaType::QVariantMap)
            continue;
        const QString product = textOf(line.toMap().value(QStringLiteral("productId")));
        if (!product.isEmpty())
            out.insert(product);
    }
    return out;
}

QString conversationOf(const OutboxRow &row)
{
    return row.conversationId.value_or(QString());
}

bool isPending(const OutboxRow &row)
{
    return row.status == ob::kPending;
}

// What holds rows back behind the rows queued before them, read in order:
// sales behind stock moves of their products still being tried, payments
// behind their queued sale, settlements behind a queued sale of their
// customer.
class Retenues
{
public:
    // Whether the row waits; it then serves no lane.
    bool retenir(const OutboxRow &row)
    {
        if (!isPending(row))
            return false;
        if (row.kind == ob::kRegisterStockMoves) {
            if (row.attempts < kStockHoldAttempts)
                produits_.unite(productsOf(row.payloadJson));
            return false;
        }
        if (row.kind == ob::kRegisterOperation) {
            const bool parLeStock = !produits_.isEmpty() && productsOf(row.payloadJson).intersects(produits_);
            if (parLeStock)
                parLeStock_.insert(row.localId);
            ventes_.insert(row.localId);
            if (const auto payload = decodeMap(row.payloadJson)) {
                const QString client = textOf(payload->value(QStringLiteral("conversationId")));
                if (!client.isEmpty())
                    clients_.insert(client);
            }
            return parLeStock;
        }
        if (row.kind == ob::kRegisterPayment && !ventes_.isEmpty()) {
            const auto payload = decodeMap(row.payloadJson);
            const QString operation = payload ? textOf(payload->value(QStringLiteral("operationId"))) : QString();
            if (operation.startsWith(kEnFile) && ventes_.contains(operation.mid(kEnFile.size()))) {
                parLeurVente_.insert(row.localId);
                return true;
            }
        } else if (row.kind == ob::kSettleDebt && !clients_.isEmpty()) {
            const auto payload = decodeMap(row.payloadJson);
            if (payload && clients_.contains(textOf(payload->value(QStringLiteral("conversationId"))))) {
                parLeurVente_.insert(row.localId);
                return true;
            }
        }
        return false;
    }

    const QSet<QString> &parLeStock() const { return parLeStock_; }
    const QSet<QString> &parLeurVente() const { return parLeurVente_; }

private:
    // How a queued sale is named while it waits ("file:" + its localId).
    inline static const QString kEnFile = QStringLiteral("file:");

    QSet<QString> produits_;
    QSet<QString> ventes_;
    QSet<QString> clients_;
    QSet<QString> parLeStock_;
    QSet<QString> parLeurVente_;
};

constexpr qint64 kToujoursDue = std::numeric_limits<qint64>::min();

// The choice of one cycle, made on the store's worker as the pending rows
// are read in their order: the sales of a batch when three or more are due,
// else the first due row of a lane not yet held by a row that waits, else
// nothing and the earliest end of a back-off. Reads on until it has a row
// to send, so that no row waits behind a window of rows in back-off.
class ChoixCycle final : public db::OutboxDao::Choix
{
public:
    using Echeances = QHash<QString, OutboxDrain::Echeance>;

    ChoixCycle(qint64 monotonic, qint64 wallClock, const OutboxDrainSettings &settings, QSet<QString> horsLot,
               Echeances echeances)
        : mono_(monotonic), wall_(wallClock), settings_(settings), horsLot_(std::move(horsLot)),
          echeances_(std::move(echeances))
    {
    }

    bool lire(const QList<OutboxRow> &page) override
    {
        lues_ += page.size();
        for (const OutboxRow &row : page)
            examiner(row);
        return seul_.has_value() || lot_.size() >= kLotMax;
    }

    QStringList aReclamer() const override
    {
        if (estLot())
            return lot_;
        if (seul_)
            return QStringList{*seul_};
        return {};
    }

    // Texts and conversation changes come one at a time: the first row
    // usually is the row to send (each row read costs a seek into the
    // table), else a few more rows usually give it.
    int tete() const override { return lues_ == 0 ? 1 : kTete; }
    // Once a row is chosen, only the money pieces further in the page can
    // change the choice (sales join a batch, stock moves hold sales back).
    std::optional<QStringList> suiteUtile() const override
    {
        if (!seul_)
            return std::nullopt;
        if (lot_.size() >= kLotMax)
            return QStringList();
        return QStringList{QString(ob::kRegisterOperation), QString(ob::kRegisterStockMoves),
                           QString(ob::kRegisterPayment), QString(ob::kSettleDebt)};
    }

    bool estLot() const { return lot_.size() >= kLotMin && lotLisible_; }
    std::optional<qint64> prochaine() const { return prochaine_; }
    // The back-offs this choice was the first to place on the monotonic clock.
    const Echeances &vues() const { return vues_; }

private:
    static constexpr int kTete = 8;

    void examiner(const OutboxRow &row)
    {
        if (retenues_.retenir(row))
            return;
        const QString lane = OutboxDrain::lane(row);
        if (servies_.contains(lane))
            return;
        const qint64 due = echeance(row);
        if (mono_ < due) {
            servies_.insert(lane);
            prochaine_ = prochaine_ ? std::min(*prochaine_, due) : due;
            return;
        }
        if (!seul_)
            seul_ = row.localId;
        if (row.kind == ob::kRegisterOperation && !horsLot_.contains(row.localId) && lot_.size() < kLotMax) {
            lot_.append(row.localId);
            lotLisible_ = lotLisible_ && decodeMap(row.payloadJson).has_value();
        }
    }

    qint64 echeance(const OutboxRow &row)
    {
        if (row.attempts <= 0)
            return kToujoursDue;
        const auto known = echeances_.constFind(row.localId);
        if (known != echeances_.constEnd() && known->attempts == row.attempts)
            return known->at;
        // Started before this drain: what is left by the device clock, never
        // more than the whole delay (the clock may have been set back).
        const qint64 delai = OutboxDrain::delaiDeReprise(row.attempts, settings_);
        const qint64 reste = std::clamp<qint64>(row.updatedAt + delai - wall_, 0, delai);
        const OutboxDrain::Echeance e{row.attempts, mono_ + reste};
        vues_.insert(row.localId, e);
        return e.at;
    }

    const qint64 mono_;
    const qint64 wall_;
    const OutboxDrainSettings settings_;
    const QSet<QString> horsLot_;
    const Echeances echeances_;
    Retenues retenues_;
    QSet<QString> servies_;
    std::optional<QString> seul_;
    QStringList lot_;
    bool lotLisible_ = true;
    qsizetype lues_ = 0;
    std::optional<qint64> prochaine_;
    Echeances vues_;
};

QHash<QString, VerdictLot> parIu(const QList<VerdictLot> &verdicts)
{
    QHash<QString, VerdictLot> out;
    for (const VerdictLot &v : verdicts)
        out.insert(v.iu, v); // a later verdict for the same sale wins
    return out;
}

QString iuOf(const QVariantMap &payload)
{
    return textOf(payload.value(QStringLiteral("iu")));
}

// Whether a failed try of this kind, at its n-th try, is final.
bool abandonner(const QString &kind, int n, const QString &error)
{
    const bool produitInconnu = kind == ob::kRegisterStockMoves &&
                                error.toLower().contains(QStringLiteral("produit introuvable"));
    if (OutboxDrain::estRefusDefinitif(error) && !produitInconnu)
        return true;
    if (n < kGiveUpAttempts)
        return false;
    // Money is never given up over a technical failure: the piece already
    // counts on the device and must reach the server.
    return !(ob::isMoneyKind(kind) && !OutboxDrain::estRefusReparable(error));
}

// A piece refused as already there, under its own key (made on this device
// when it was queued): the server holds it from an earlier try whose answer
// was lost. Booked as refused, it would invite a person to enter it again.
bool dejaSurLeServeur(const OutboxRow &row, const QString &error)
{
    if (!error.toLower().contains(QStringLiteral("already-exists")))
        return false;
    const QString key = ob::identifierKey(row.kind);
    if (key.isEmpty())
        return false;
    const auto payload = decodeMap(row.payloadJson);
    return payload && !textOf(payload->value(key)).isEmpty();
}

// A change of a conversation (the chat kinds but a text, whose message shows
// its failure): once given up, nobody can see it nor send it again.
bool estChangementDeConversation(const QString &kind)
{
    return ob::isChatKind(kind) && kind != ob::kSendText;
}

QString statusText(bool failed)
{
    return failed ? QString(ob::kFailed) : QString(ob::kPending);
}

QString ligneEnvoyee(const QString &kind, const QString &conversation, qint64 attempts)
{
    return kind + QLatin1Char(' ') + conversation + QStringLiteral(" ok (tentative ") + QString::number(attempts + 1) +
           QLatin1Char(')');
}

QString ligneDejaLa(const OutboxRow &row)
{
    return row.kind + QLatin1Char(' ') + row.localId + QStringLiteral(" déjà enregistrée sur le serveur");
}

QString ligneTentative(const OutboxRow &row, int n, bool abandon)
{
    return row.kind + QLatin1Char(' ') + conversationOf(row) + QStringLiteral(" tentative ") + QString::number(n) +
           (abandon ? QStringLiteral(" — ABANDON") : QString());
}

QString ligneLotEnEchec(qsizetype n)
{
    return QStringLiteral("lot de ") + QString::number(n) + QStringLiteral(" en échec");
}

QString ligneLot(qsizetype n, qsizetype written)
{
    return QStringLiteral("lot de ") + QString::number(n) + QStringLiteral(" : ") + QString::number(written) +
           QStringLiteral(" écrite(s), ") + QString::number(n - written) + QStringLiteral(" à reprendre");
}

QString ligneReprises(int count)
{
    return QString::number(count) + QStringLiteral(" opération(s) d'argent reprise(s)");
}

QString lignePurge(int count)
{
    return QString::number(count) + QStringLiteral(" modification(s) de conversation abandonnée(s) retirée(s)");
}

QString ligneDisque(qsizetype count)
{
    return QStringLiteral("écritures confirmées pas encore sur le disque du serveur : ") + QString::number(count) +
           QStringLiteral(" ligne(s) gardée(s) pour un nouvel envoi");
}

qint64 systemMonotonic()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

backend::Firestore *documents()
{
    return backend::BackendServices::current().firestore;
}

// Runs a send to its end, even once nobody waits for it any more.
template <typename Course>
QCoro::Task<void> mener(QCoro::Task<void> envoi, std::shared_ptr<Course> course)
{
    try {
        co_await std::move(envoi);
    } catch (...) {
        course->erreur = std::current_exception();
    }
    course->finie = true;
    if (course->tropTard) {
        if (course->erreur)
            log::failure(kTag, QStringLiteral("envoi terminé après le délai"), texteErreur(course->erreur));
        co_return;
    }
    course->reprendre();
}

// Named, trivially destructible (GCC 12 destroys awaiter temporaries twice).
template <typename Course>
struct AttenteCourse
{
    Course *course;
    bool await_ready() const noexcept { return course->finie || course->tropTard; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { course->attente = handle; }
    void await_resume() const noexcept {}
};

const QString kIllisible = QStringLiteral("Réponse du serveur illisible pour ce lot.");
const QString kSansVerdict = QStringLiteral("Aucun verdict du serveur pour cette vente.");

} // namespace

// One send and its time limit. The drain resumes where the send ends (the
// event loop, or whatever delivered the answer), or from the timer: no timer
// made and no turn of the event loop per send.
struct OutboxDrain::Course
{
    bool finie = false;
    bool tropTard = false;
    std::exception_ptr erreur;
    std::coroutine_handle<> attente;

    void reprendre()
    {
        if (auto handle = std::exchange(attente, {}))
            handle.resume();
    }
};

void OutboxDrain::armerLimite(std::shared_ptr<Course> course, int ms)
{
    if (!limite_) {
        limite_ = std::make_unique<QTimer>();
        limite_->setSingleShot(true);
        QObject::connect(limite_.get(), &QTimer::timeout, limite_.get(), [this] {
            const std::shared_ptr<Course> course = std::exchange(enCours_, nullptr);
            if (!course || course->finie)
                return;
            course->tropTard = true;
            course->reprendre();
        });
    }
    enCours_ = std::move(course);
    limite_->start(std::max(ms, 0));
}

void OutboxDrain::desarmerLimite()
{
    enCours_.reset();
    if (limite_)
        limite_->stop();
}

// ---------------------------------------------------------------------------

std::shared_ptr<OutboxDrain> OutboxDrain::create(db::AppDatabase &db, QString tenantId,
                                                 std::shared_ptr<FirestoreChatRepository> remote,
                                                 BeforePass beforePass, Settings settings, std::function<qint64()> now,
                                                 std::function<qint64()> monotonic)
{
    return std::shared_ptr<OutboxDrain>(new OutboxDrain(db, std::move(tenantId), std::move(remote),
                                                        std::move(beforePass), settings, std::move(now),
                                                        std::move(monotonic)));
}

OutboxDrain::OutboxDrain(db::AppDatabase &db, QString tenantId, std::shared_ptr<FirestoreChatRepository> remote,
                         BeforePass beforePass, Settings settings, std::function<qint64()> now,
                         std::function<qint64()> monotonic)
    : db_(db), tenantId_(std::move(tenantId)), remote_(std::move(remote)), beforePass_(std::move(beforePass)),
      settings_(settings), now_(std::move(now)), monotonic_(std::move(monotonic))
{
}

OutboxDrain::~OutboxDrain() = default;

qint64 OutboxDrain::now() const
{
    return now_ ? now_() : QDateTime::currentMSecsSinceEpoch();
}

qint64 OutboxDrain::monotonic() const
{
    return monotonic_ ? monotonic_() : systemMonotonic();
}

bool OutboxDrain::wakeUpArmed() const
{
    return wakeUp_ && wakeUp_->isActive();
}

int OutboxDrain::wakeUpDelayMs() const
{
    return wakeUp_ ? wakeUp_->interval() : 0;
}

QSet<QString> OutboxDrain::ventesRetenuesParLeStock(const QList<OutboxRow> &rows)
{
    Retenues retenues;
    for (const OutboxRow &row : rows)
        retenues.retenir(row);
    return retenues.parLeStock();
}

QSet<QString> OutboxDrain::piecesRetenuesParLeursVentes(const QList<OutboxRow> &rows)
{
    Retenues retenues;
    for (const OutboxRow &row : rows)
        retenues.retenir(row);
    return retenues.parLeurVente();
}

QString OutboxDrain::lane(const OutboxRow &row)
{
    if (ob::isMoneyKind(row.kind))
        return QStringLiteral("argent:") + row.localId;
    return conversationOf(row);
}

qint64 OutboxDrain::delaiDeReprise(qint64 attempts, const Settings &settings)
{
    if (attempts <= 0)
        return 0;
    const qint64 k = std::clamp<qint64>(attempts, 1, settings.maxExponent);
    return std::min(settings.baseDelayMs * (qint64(1) << (k - 1)), settings.maxDelayMs);
}

qint64 OutboxDrain::dueTime(const OutboxRow &row, const Settings &settings)
{
    if (row.attempts <= 0)
        return 0;
    return row.updatedAt + delaiDeReprise(row.attempts, settings);
}

bool OutboxDrain::estRefusDefinitif(const QString &errorText)
{
    const QString e = errorText.toLower();
    return e.contains(QStringLiteral("invalid-argument")) || e.contains(QStringLiteral("failed-precondition")) ||
           e.contains(QStringLiteral("not-found")) || e.contains(QStringLiteral("already-exists"));
}

bool OutboxDrain::estRefusReparable(const QString &errorText)
{
    const QString e = errorText.toLower();
    return e.contains(QStringLiteral("permission-denied")) || e.contains(QStringLiteral("unauthenticated"));
}

void OutboxDrain::poke()
{
    if (disposed_)
        return;
    if (running_) {
        pokedDuringPass_ = true;
        return;
    }
    async::fireAndForget(drain(), kTag);
}

void OutboxDrain::lacherLaBase()
{
    baseLachee_ = true;
    dispose();
}

void OutboxDrain::dispose()
{
    disposed_ = true;
    if (wakeUp_) {
        wakeUp_->stop();
        wakeUp_.reset();
    }
}

QCoro::Task<void> OutboxDrain::drain()
{
    if (running_ || disposed_)
        co_return;
    running_ = true;
    pokedDuringPass_ = false;
    horsLot_.clear();
    // Whoever owns the drain may let it go while a send is under way.
    const std::shared_ptr<OutboxDrain> self = shared_from_this();
    std::exception_ptr unexpected;
    try {
        auto pass = passe();
        co_await std::move(pass);
    } catch (...) {
        unexpected = std::current_exception();
    }
    running_ = false;
    horsLot_.clear();
    const bool again = pokedDuringPass_ && !disposed_;
    pokedDuringPass_ = false;
    if (unexpected)
        std::rethrow_exception(unexpected);
    if (again)
        poke();
}

QCoro::Task<void> OutboxDrain::avantPassage()
{
    if (!beforePass_)
        co_return;
    try {
        auto hook = beforePass_();
        auto limited = async::withTimeout(std::move(hook), settings_.hookTimeoutMs);
        const bool inTime = co_await std::move(limited);
        Q_UNUSED(inTime);
    } catch (...) {
        // The hook only gives the device's own writes a head start; the
        // pass goes on without it.
    }
}

QCoro::Task<void> OutboxDrain::reprendreArgent()
{
    db::OutboxDao &dao = db_.outboxDao();
    auto lecture = dao.argentEchoue(tenantId_);
    const QList<OutboxRow> echoues = co_await std::move(lecture);
    int reprises = 0;
    for (const OutboxRow &row : echoues) {
        // Stopped meanwhile: the store may already be gone.
        if (disposed_)
            co_return;
        const QString error = row.lastError.value_or(QString());
        if (estRefusDefinitif(error) || estRefusReparable(error))
            continue;
        auto relance = dao.relancerUne(tenantId_, row.localId);
        co_await std::move(relance);
        ++reprises;
    }
    if (reprises > 0)
        log::line(kTag, ligneReprises(reprises));
}

QCoro::Task<void> OutboxDrain::passe()
{
    auto hook = avantPassage();
    co_await std::move(hook);
    // A drain stopped while it waited must not touch the store again: the
    // store may have been closed and released with the session.
    if (disposed_)
        co_return;

    db::OutboxDao &dao = db_.outboxDao();
    auto reset = dao.resetInFlight(tenantId_);
    const int reclaimed = co_await std::move(reset);
    Q_UNUSED(reclaimed);
    if (disposed_)
        co_return;

    auto restart = reprendreArgent();
    co_await std::move(restart);
    if (disposed_)
        co_return;
    // Rows a pass left unconfirmed on disk went back to "pending" above.
    nonDurables_.clear();
    auto purge = dao.purgerChangementsAbandonnes(tenantId_);
    if (const int purged = co_await std::move(purge); purged > 0)
        log::line(kTag, lignePurge(purged));

    while (!disposed_) {
        // Sent rows the server now holds on disk are deleted by this step,
        // in the same transaction as the read and the claim that follow.
        const QStringList aOublier = oubliables();
        auto choix = std::make_shared<ChoixCycle>(monotonic(), now(), settings_, horsLot_, echeances_);
        auto lecture = dao.etapeDrain(tenantId_, aOublier, choix);
        const db::OutboxDao::EtapeDrain etape = co_await std::move(lecture);
        for (auto it = choix->vues().constBegin(); it != choix->vues().constEnd(); ++it)
            echeances_.insert(it.key(), it.value());
        if (disposed_)
            co_return;

        if (etape.reclamees.isEmpty()) {
            if (!nonDurables_.isEmpty()) {
                auto disque = attendreLeDisque();
                co_await std::move(disque);
                continue;
            }
            if (const std::optional<qint64> prochaine = choix->prochaine())
                programmerReprise(*prochaine - monotonic());
            co_return;
        }
        if (choix->estLot()) {
            auto lot = envoyerUnLot(etape.reclamees);
            co_await std::move(lot);
            continue;
        }
        const OutboxRow &row = etape.reclamees.first();
        auto envoi = executer(row);
        if (!co_await std::move(envoi))
            continue;
        garderJusquAuDisque(row);
        if (baseLachee_)
            co_return;
        if (disposed_) {
            // Stopped during the send: the row still leaves the outbox once
            // the server holds it on disk; else the next session sends it
            // again.
            for (const QString &localId : oubliables()) {
                auto removal = dao.deleteOne(tenantId_, localId);
                co_await std::move(removal);
            }
            co_return;
        }
    }
}

void OutboxDrain::garderJusquAuDisque(const OutboxRow &row)
{
    backend::Firestore *docs = documents();
    nonDurables_.append(Envoyee{row.localId, row.kind, conversationOf(row), row.attempts,
                                docs ? docs->durabilityMark() : 0});
}

QStringList OutboxDrain::oubliables()
{
    backend::Firestore *docs = documents();
    QStringList out;
    // Marks grow with the sends: the first one still waiting holds the rest.
    while (!nonDurables_.isEmpty() && (!docs || docs->isDurable(nonDurables_.first().marque))) {
        const Envoyee e = nonDurables_.takeFirst();
        out.append(e.localId);
        echeances_.remove(e.localId);
        log::line(kTag, ligneEnvoyee(e.kind, e.conversation, e.attempts));
    }
    return out;
}

QCoro::Task<void> OutboxDrain::attendreLeDisque()
{
    backend::Firestore *docs = documents();
    bool surLeDisque = !docs;
    if (docs) {
        try {
            auto attente = async::withTimeout(docs->waitUntilDurable(nonDurables_.last().marque),
                                              settings_.durableTimeoutMs);
            const std::optional<bool> reponse = co_await std::move(attente);
            surLeDisque = reponse.value_or(false);
        } catch (...) {
            surLeDisque = false;
        }
    }
    if (disposed_ || surLeDisque)
        co_return;
    // Their rows stay "in_flight": the next pass sends them again, which
    // their keys (and a text's id) make harmless.
    log::line(kTag, ligneDisque(nonDurables_.size()));
    for (const Envoyee &e : std::as_const(nonDurables_))
        echeances_.remove(e.localId);
    nonDurables_.clear();
}

QCoro::Task<void> OutboxDrain::reserver(const OutboxRow &row, int attempts, QString error, bool failed)
{
    if (attempts > 0)
        echeances_.insert(row.localId, Echeance{attempts, monotonic() + delaiDeReprise(attempts, settings_)});
    else
        echeances_.remove(row.localId);
    return db_.outboxDao().recordFailure(tenantId_, row.localId, attempts, error, statusText(failed));
}

QCoro::Task<bool> OutboxDrain::envoyerUnLot(QList<OutboxRow> claimed)
{
    const qsizetype n = claimed.size();
    QList<QVariantMap> payloads;
    for (const OutboxRow &row : claimed) {
        if (auto payload = decodeMap(row.payloadJson))
            payloads.append(std::move(*payload));
    }
    std::optional<std::optional<QList<VerdictLot>>> answer;
    std::optional<QString> callError;
    if (payloads.size() < n) {
        callError = QStringLiteral("charge illisible : ") + QString(ob::kRegisterOperation);
    } else {
        try {
            auto call = remote_->registerOperationsLotRaw(payloads);
            auto limited = async::withTimeout(std::move(call), settings_.lotTimeoutMs);
            answer = co_await std::move(limited);
            if (!answer)
                callError = timeoutText();
        } catch (...) {
            callError = texteErreur(std::current_exception());
        }
    }
    if (baseLachee_)
        co_return false;

    // A batch that fails as a whole costs its sales no try; for the rest of
    // this pass they go one by one.
    if (callError || !answer->has_value()) {
        const QString error = callError ? *callError : kIllisible;
        if (callError)
            log::failure(kTag, ligneLotEnEchec(n), error);
        for (const OutboxRow &row : claimed) {
            horsLot_.insert(row.localId);
            auto booking = reserver(row, int(row.attempts), error, false);
            co_await std::move(booking);
        }
        co_return false;
    }

    const QHash<QString, VerdictLot> verdicts = parIu(**answer);
    qsizetype written = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const OutboxRow &row = claimed.at(i);
        const auto verdict = verdicts.constFind(iuOf(payloads.at(i)));
        if (verdict == verdicts.constEnd()) {
            // Sent again alone: batching it again would ask the same
            // question the server left unanswered.
            horsLot_.insert(row.localId);
            auto booking = reserver(row, int(row.attempts), kSansVerdict, false);
            co_await std::move(booking);
        } else if (verdict->ok || dejaSurLeServeur(row, verdict->erreur)) {
            if (!verdict->ok)
                log::line(kTag, ligneDejaLa(row));
            garderJusquAuDisque(row);
            ++written;
        } else {
            auto booking = reserver(row, int(row.attempts) + 1, verdict->erreur,
                                    estRefusDefinitif(verdict->erreur));
            co_await std::move(booking);
        }
    }
    log::line(kTag, ligneLot(n, written));
    co_return true;
}

int OutboxDrain::delaiEnvoi(const OutboxRow &row, bool relaisActif, int relaisMs, const Settings &settings)
{
    if (ob::isMoneyKind(row.kind))
        return settings.moneyTimeoutMs;
    if (row.kind == ob::kSendText && relaisActif)
        return std::max(settings.otherTimeoutMs, relaisMs + settings.relayMarginMs);
    return settings.otherTimeoutMs;
}

QCoro::Task<bool> OutboxDrain::executer(OutboxRow row)
{
    std::optional<QString> error;
    try {
        const RelaisReseau &relais = RelaisReseau::instance();
        auto course = std::make_shared<Course>();
        armerLimite(course, delaiEnvoi(row, relais.actif(), relais.timings().envoiDelaiMs, settings_));
        mener(dispatch(row), course);
        AttenteCourse<Course> attente{course.get()};
        co_await attente;
        desarmerLimite();
        if (course->tropTard)
            error = timeoutText();
        else if (course->erreur)
            std::rethrow_exception(course->erreur);
    } catch (...) {
        error = texteErreur(std::current_exception());
    }
    if (baseLachee_)
        co_return false;
    if (!error)
        co_return true;
    if (dejaSurLeServeur(row, *error)) {
        log::line(kTag, ligneDejaLa(row));
        co_return true;
    }

    const int n = int(row.attempts) + 1;
    const bool abandon = abandonner(row.kind, n, *error);
    log::failure(kTag, ligneTentative(row, n, abandon), *error);
    if (abandon && estChangementDeConversation(row.kind)) {
        echeances_.remove(row.localId);
        auto removal = db_.outboxDao().deleteOne(tenantId_, row.localId);
        co_await std::move(removal);
        co_return false;
    }
    auto booking = reserver(row, n, *error, abandon);
    co_await std::move(booking);
    if (abandon && !row.optimisticMessageId.value_or(QString()).isEmpty() && !conversationOf(row).isEmpty()) {
        auto visible = rendreEchecVisible(row);
        co_await std::move(visible);
    }
    co_return false;
}

QCoro::Task<int> OutboxDrain::rendreEchecVisible(const OutboxRow &row)
{
    return db_.messageDao().setLocalStatus(tenantId_, conversationOf(row), row.optimisticMessageId.value_or(QString()),
                                           QString(ob::kFailed));
}

QCoro::Task<void> OutboxDrain::dispatch(const OutboxRow &row)
{
    const std::optional<QVariantMap> decoded = decodeMap(row.payloadJson);
    if (!decoded)
        return echec(QStringLiteral("charge illisible : ") + row.kind);
    const QVariantMap &p = *decoded;
    const QString &kind = row.kind;
    FirestoreChatRepository &remote = *remote_;

    if (kind == ob::kRegisterOperation)
        return remote.registerOperationRaw(p);
    if (kind == ob::kRegisterPayment)
        return remote.registerPaymentRaw(p);
    if (kind == ob::kSettleDebt)
        return remote.settleDebtRaw(p);
    if (kind == ob::kPointerPresence)
        return remote.pointerPresenceRaw(p);
    if (kind == ob::kPresenceManuelle)
        return remote.presenceManuelleRaw(p);
    if (kind == ob::kRegisterStockMoves)
        return remote.registerStockMovesRaw(p);
    if (kind == ob::kImportContacts)
        return remote.importContactsRaw(p);
    if (kind == ob::kTicketCreer) {
        QVariantMap data = p;
        data.insert(QStringLiteral("differe"), true);
        return remote.ticketRaw(ob::serverFunction(kind), data);
    }
    if (kind == ob::kTicketAction || kind == ob::kSuggestionAgent || kind == ob::kPreparerAppareil)
        return remote.ticketRaw(ob::serverFunction(kind), p);
    if (kind == ob::kEnvoyerEmail) {
        QVariantMap data = p;
        const QString function = textOf(data.take(QString(ob::kEmailFunctionKey)));
        return remote.ticketRaw(ob::serverFunction(kind, function), data);
    }

    const QString conversation = conversationOf(row);
    if (conversation.isEmpty())
        return echec(QStringLiteral("opération sans conversation : ") + kind);

    if (kind == ob::kSendText) {
        const QString messageId = row.optimisticMessageId.value_or(QString());
        if (messageId.isEmpty())
            return echec(QStringLiteral("message à envoyer sans identifiant : ") + kind);
        return remote.sendTextAs(conversation, textOf(p.value(QStringLiteral("text"))),
                                 clientAtOf(p, row.createdAt), messageId, optBool(p, QStringLiteral("replyToFromMe")),
                                 optText(p, QStringLiteral("replyToText")), optText(p, QStringLiteral("replyToWamid")));
    }
    if (kind == ob::kMarkRead)
        return remote.markRead(conversation);
    if (kind == ob::kMarkUnread)
        return remote.markUnread(conversation);
    if (kind == ob::kRenameContact)
        return remote.renameContact(conversation, textOf(p.value(QStringLiteral("name"))));
    if (kind == ob::kUpdateVoravoda)
        return remote.updateVoravoda(conversation, ClientDetails::fromMap(p.value(QStringLiteral("voravoda")).toMap()));
    if (kind == ob::kUpdateCity)
        return remote.updateCity(conversation, optText(p, QStringLiteral("city")));
    if (kind == ob::kSetWorker)
        return remote.setWorker(conversation, isTrue(p.value(QStringLiteral("worker"))));
    if (kind == ob::kSetStage)
        return remote.setStage(conversation, optText(p, QStringLiteral("stage")),
                               optText(p, QStringLiteral("lostReason")), optText(p, QStringLiteral("note")));
    if (kind == ob::kSetBlocked)
        return remote.setBlocked(conversation, isTrue(p.value(QStringLiteral("blocked"))));

    return echec(QStringLiteral("opération inconnue : ") + kind);
}

void OutboxDrain::programmerReprise(qint64 delayMs)
{
    if (disposed_)
        return;
    if (!wakeUp_) {
        wakeUp_ = std::make_unique<QTimer>();
        wakeUp_->setSingleShot(true);
        QObject::connect(wakeUp_.get(), &QTimer::timeout, wakeUp_.get(), [this] { poke(); });
    }
    wakeUp_->stop();
    wakeUp_->start(int(std::clamp<qint64>(delayMs, settings_.minWakeMs, INT_MAX)));
}

} // namespace kovra
