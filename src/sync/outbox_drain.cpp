#include "sync/outbox_drain.h"

#include "data/callable_client.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/message_dao.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "models/client_details.h"
#include "models/number_fields.h"
#include "services/texte_erreur.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <exception>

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

// What one cycle sends when no batch goes: the first due row of a lane not
// yet served, or else the earliest due time among the rows that wait.
struct Choix
{
    std::optional<OutboxRow> row;
    std::optional<qint64> earliest;
};

Choix choisir(const QList<OutboxRow> &rows, qint64 now, const OutboxDrainSettings &settings)
{
    Choix choix;
    const QSet<QString> held = OutboxDrain::ventesRetenuesParLeStock(rows);
    QSet<QString> served;
    for (const OutboxRow &row : rows) {
        if (!isPending(row) || held.contains(row.localId))
            continue;
        const QString lane = OutboxDrain::lane(row);
        if (served.contains(lane))
            continue;
        const qint64 due = OutboxDrain::dueTime(row, settings);
        if (now >= due) {
            choix.row = row;
            return choix;
        }
        served.insert(lane);
        choix.earliest = choix.earliest ? std::min(*choix.earliest, due) : due;
    }
    return choix;
}

// The due sales that may travel together, in order.
QList<OutboxRow> candidatsLot(const QList<OutboxRow> &rows, qint64 now, const OutboxDrainSettings &settings,
                              const QSet<QString> &horsLot)
{
    QList<OutboxRow> out;
    const QSet<QString> held = OutboxDrain::ventesRetenuesParLeStock(rows);
    for (const OutboxRow &row : rows) {
        if (row.kind != ob::kRegisterOperation || !isPending(row) || held.contains(row.localId) ||
            horsLot.contains(row.localId) || now < OutboxDrain::dueTime(row, settings))
            continue;
        out.append(row);
        if (out.size() == kLotMax)
            break;
    }
    return out;
}

// Every payload decoded as a map, or nothing when one is not.
std::optional<QList<QVariantMap>> chargesDe(const QList<OutboxRow> &rows)
{
    QList<QVariantMap> out;
    for (const OutboxRow &row : rows) {
        auto payload = decodeMap(row.payloadJson);
        if (!payload)
            return std::nullopt;
        out.append(std::move(*payload));
    }
    return out;
}

// Whether this cycle's due sales travel as one batch.
bool lotPossible(const QList<OutboxRow> &rows, qint64 now, const OutboxDrainSettings &settings,
                 const QSet<QString> &horsLot)
{
    const QList<OutboxRow> candidats = candidatsLot(rows, now, settings, horsLot);
    return candidats.size() >= kLotMin && chargesDe(candidats).has_value();
}

// The row the store claims while it reads: the one this cycle sends alone.
// A batch claims its own sales. Runs on the store's worker, on copies.
db::OutboxDao::ChoixAReclamer aReclamer(qint64 now, const OutboxDrainSettings &settings,
                                        const QSet<QString> &horsLot)
{
    return [now, settings, horsLot](const QList<OutboxRow> &rows) -> std::optional<QString> {
        if (lotPossible(rows, now, settings, horsLot))
            return std::nullopt;
        const Choix choix = choisir(rows, now, settings);
        if (!choix.row)
            return std::nullopt;
        return choix.row->localId;
    };
}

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

QString statusText(bool failed)
{
    return failed ? QString(ob::kFailed) : QString(ob::kPending);
}

QString ligneRetiree(const OutboxRow &row)
{
    return row.kind + QLatin1Char(' ') + row.localId + QStringLiteral(" retirée avant envoi");
}

QString ligneEnvoyee(const OutboxRow &row)
{
    return row.kind + QLatin1Char(' ') + conversationOf(row) + QStringLiteral(" ok (tentative ") +
           QString::number(row.attempts + 1) + QLatin1Char(')');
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

const QString kIllisible = QStringLiteral("Réponse du serveur illisible pour ce lot.");
const QString kSansVerdict = QStringLiteral("Aucun verdict du serveur pour cette vente.");

} // namespace

// ---------------------------------------------------------------------------

std::shared_ptr<OutboxDrain> OutboxDrain::create(db::AppDatabase &db, QString tenantId,
                                                 std::shared_ptr<FirestoreChatRepository> remote,
                                                 BeforePass beforePass, Settings settings, std::function<qint64()> now)
{
    return std::shared_ptr<OutboxDrain>(new OutboxDrain(db, std::move(tenantId), std::move(remote),
                                                        std::move(beforePass), settings, std::move(now)));
}

OutboxDrain::OutboxDrain(db::AppDatabase &db, QString tenantId, std::shared_ptr<FirestoreChatRepository> remote,
                         BeforePass beforePass, Settings settings, std::function<qint64()> now)
    : db_(db), tenantId_(std::move(tenantId)), remote_(std::move(remote)), beforePass_(std::move(beforePass)),
      settings_(settings), now_(std::move(now))
{
}

OutboxDrain::~OutboxDrain() = default;

qint64 OutboxDrain::now() const
{
    return now_ ? now_() : QDateTime::currentMSecsSinceEpoch();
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
    QSet<QString> products;
    QSet<QString> held;
    for (const OutboxRow &row : rows) {
        if (row.kind == ob::kRegisterStockMoves && isPending(row) && row.attempts < kStockHoldAttempts) {
            products.unite(productsOf(row.payloadJson));
        } else if (row.kind == ob::kRegisterOperation && !products.isEmpty()) {
            if (productsOf(row.payloadJson).intersects(products))
                held.insert(row.localId);
        }
    }
    return held;
}

QString OutboxDrain::lane(const OutboxRow &row)
{
    if (ob::isMoneyKind(row.kind))
        return QStringLiteral("argent:") + row.localId;
    return conversationOf(row);
}

qint64 OutboxDrain::dueTime(const OutboxRow &row, const Settings &settings)
{
    if (row.attempts <= 0)
        return 0;
    const qint64 k = std::clamp<qint64>(row.attempts, 1, settings.maxExponent);
    const qint64 delay = std::min(settings.baseDelayMs * (qint64(1) << (k - 1)), settings.maxDelayMs);
    return row.updatedAt + delay;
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

    // A sent row is deleted by the next step, in the same transaction as
    // the read and the claim that follow it.
    std::optional<OutboxRow> envoyee;
    while (!disposed_) {
        const qint64 at = now();
        std::optional<QString> aSupprimer;
        if (envoyee)
            aSupprimer = envoyee->localId;
        auto lecture = dao.etapeDrain(tenantId_, aSupprimer, aReclamer(at, settings_, horsLot_));
        const db::OutboxDao::EtapeDrain etape = co_await std::move(lecture);
        if (envoyee) {
            log::line(kTag, ligneEnvoyee(*envoyee));
            envoyee.reset();
        }
        if (disposed_)
            co_return;

        // The step chose and claimed the row to send alone, and read it whole
        // (the rows read for the choice are light). Without one, a batch of
        // sales may take the cycle, else the choice is made here.
        std::optional<OutboxRow> aEnvoyer = etape.ligneReclamee;
        const bool reclamee = aEnvoyer.has_value();
        if (!reclamee) {
            auto lot = envoyerUnLot(etape.rows, at);
            if (co_await std::move(lot))
                continue;
            const Choix choix = choisir(etape.rows, at, settings_);
            if (!choix.row) {
                if (choix.earliest)
                    programmerReprise(*choix.earliest - at);
                co_return;
            }
            aEnvoyer = choix.row;
        }
        auto envoi = executer(*aEnvoyer, reclamee);
        if (!co_await std::move(envoi))
            continue;
        if (disposed_) {
            // Stopped during the send: the row still leaves the outbox.
            auto removal = dao.deleteOne(tenantId_, aEnvoyer->localId);
            co_await std::move(removal);
            log::line(kTag, ligneEnvoyee(*aEnvoyer));
            co_return;
        }
        envoyee = aEnvoyer;
    }
}

QCoro::Task<bool> OutboxDrain::envoyerUnLot(QList<OutboxRow> rows, qint64 now)
{
    const QList<OutboxRow> candidats = candidatsLot(rows, now, settings_, horsLot_);
    if (candidats.size() < kLotMin)
        co_return false;
    const std::optional<QList<QVariantMap>> charges = chargesDe(candidats);
    if (!charges)
        co_return false;

    db::OutboxDao &dao = db_.outboxDao();
    QList<OutboxRow> claimed;
    QList<QVariantMap> payloads;
    for (qsizetype i = 0; i < candidats.size(); ++i) {
        auto claim = dao.markInFlight(tenantId_, candidats.at(i).localId);
        if (co_await std::move(claim)) {
            claimed.append(candidats.at(i));
            payloads.append(charges->at(i));
        }
    }
    if (claimed.isEmpty())
        co_return true;
    const qsizetype n = claimed.size();

    std::optional<std::optional<QList<VerdictLot>>> answer;
    std::optional<QString> callError;
    try {
        auto call = remote_->registerOperationsLotRaw(payloads);
        auto limited = async::withTimeout(std::move(call), settings_.lotTimeoutMs);
        answer = co_await std::move(limited);
        if (!answer)
            callError = timeoutText();
    } catch (...) {
        callError = texteErreur(std::current_exception());
    }

    // A batch that fails as a whole costs its sales no try; for the rest of
    // this pass they go one by one.
    if (callError || !answer->has_value()) {
        const QString error = callError ? *callError : kIllisible;
        if (callError)
            log::failure(kTag, ligneLotEnEchec(n), error);
        for (const OutboxRow &row : claimed) {
            horsLot_.insert(row.localId);
            auto booking = dao.recordFailure(tenantId_, row.localId, int(row.attempts), error, statusText(false));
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
            auto booking = dao.recordFailure(tenantId_, row.localId, int(row.attempts), kSansVerdict,
                                             statusText(false));
            co_await std::move(booking);
        } else if (verdict->ok) {
            auto removal = dao.deleteOne(tenantId_, row.localId);
            co_await std::move(removal);
            ++written;
        } else {
            auto booking = dao.recordFailure(tenantId_, row.localId, int(row.attempts) + 1, verdict->erreur,
                                             statusText(estRefusDefinitif(verdict->erreur)));
            co_await std::move(booking);
        }
    }
    log::line(kTag, ligneLot(n, written));
    co_return true;
}

QCoro::Task<bool> OutboxDrain::executer(OutboxRow row, bool dejaReclamee)
{
    db::OutboxDao &dao = db_.outboxDao();
    if (!dejaReclamee) {
        auto claim = dao.reclamerLigne(tenantId_, row.localId);
        std::optional<OutboxRow> claimed = co_await std::move(claim);
        if (!claimed) {
            log::line(kTag, ligneRetiree(row));
            co_return false;
        }
        row = std::move(*claimed);
    }

    const int limit = ob::isMoneyKind(row.kind) ? settings_.moneyTimeoutMs : settings_.otherTimeoutMs;
    std::optional<QString> error;
    try {
        auto send = dispatch(row);
        auto limited = async::withTimeout(std::move(send), limit);
        if (!co_await std::move(limited))
            error = timeoutText();
    } catch (...) {
        error = texteErreur(std::current_exception());
    }
    if (!error)
        co_return true;

    const int n = int(row.attempts) + 1;
    const bool abandon = abandonner(row.kind, n, *error);
    log::failure(kTag, ligneTentative(row, n, abandon), *error);
    auto booking = dao.recordFailure(tenantId_, row.localId, n, *error, statusText(abandon));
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
