#pragma once
// Empties the outbox of one workspace: queued rows leave in the order they
// were queued through the remote chat repository; a sent row is deleted, a
// failed one is booked with an exponential back-off, a refused one waits for
// a person. Rows of one conversation keep their order, each money piece goes
// on its own, sales wait for earlier stock moves of their products, payments
// and settlements for the queued sales they depend on, and three or more
// due sales travel in one call.
//
// Time: the order is the order of queuing and the back-off counts on a
// monotonic clock, so that setting the device clock back or forth changes
// neither. A row whose back-off started before this drain existed (another
// session, a restart) waits what is left of it by the device clock, at most
// its whole delay.
//
// A sent row is forgotten only once the server holds its write on disk: the
// embedded server answers before its log is flushed (see
// Firestore::durabilityMark), and a power cut must not take back a write
// whose row is gone. Until then the row stays "in_flight", which holds no
// lane; the pass waits for the flush before it ends.
//
// One pass at a time, on the event loop; the drain lives in a shared_ptr and
// a pass keeps it alive until it returns, so disposing of it (or dropping
// the last outside reference) during a pass is safe.
#include "db/tables.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace kovra {

class FirestoreChatRepository;
namespace db {
class AppDatabase;
}

// The fixed settings; tests shorten the time limits.
struct OutboxDrainSettings
{
    int maxExponent = 8;          // attempts brought into 1..8
    qint64 baseDelayMs = 2000;
    qint64 maxDelayMs = 300000;
    int moneyTimeoutMs = 90000;   // one money piece
    int otherTimeoutMs = 8000;    // any other kind
    int hookTimeoutMs = 20000;    // the before-pass hook
    int lotTimeoutMs = 540000;    // a batch of sales
    int minWakeMs = 50;           // the wake-up timer never fires sooner
    // A text through the network relay waits for the relay's own limit and
    // this much more: given up sooner, it would be written again by the
    // next try while the first one may still land.
    int relayMarginMs = 2000;
    int durableTimeoutMs = 20000; // the server's flush of the sent rows
};

class OutboxDrain : public std::enable_shared_from_this<OutboxDrain>
{
public:
    using BeforePass = std::function<QCoro::Task<void>()>;

    using Settings = OutboxDrainSettings;

    // `now` gives the device clock in ms since 1970, `monotonic` a clock in
    // ms that never goes back (the system's when empty). Idle until poked.
    static std::shared_ptr<OutboxDrain> create(db::AppDatabase &db, QString tenantId,
                                               std::shared_ptr<FirestoreChatRepository> remote, BeforePass beforePass,
                                               Settings settings = {}, std::function<qint64()> now = {},
                                               std::function<qint64()> monotonic = {});
    ~OutboxDrain();

    // Starts a pass without waiting for it, unless disposed. A poke during
    // a pass brings one more pass once it ends: the pass may have read the
    // outbox before the poker's row was written.
    void poke();
    // One pass; returns when nothing more can be sent now.
    QCoro::Task<void> drain();
    // Final: cancels the wake-up timer; a pass under way stops at its next cycle.
    void dispose();
    // Final too: the local store is about to close. A pass under way touches
    // it no more once its send returns; the rows it claimed stay in the
    // outbox and the next session sends them again (every send is idempotent).
    void lacherLaBase();
    bool baseLachee() const { return baseLachee_; }

    bool running() const { return running_; }
    bool disposed() const { return disposed_; }
    // The wake-up timer (diagnostics, tests): armed, and its delay in ms.
    bool wakeUpArmed() const;
    int wakeUpDelayMs() const;
    const QString &tenantId() const { return tenantId_; }

    // The sales (their localId) that must wait for stock moves queued before
    // them and still being tried (pending, fewer than 5 attempts).
    static QSet<QString> ventesRetenuesParLeStock(const QList<db::OutboxRow> &rows);
    // The payments and settlements (their localId) that must wait for a sale
    // queued before them: a payment of a queued invoice ("operationId" is
    // "file:" and the sale's localId), a settlement of a customer with a
    // queued sale. Sent first, the server would refuse them for good.
    static QSet<QString> piecesRetenuesParLeursVentes(const QList<db::OutboxRow> &rows);
    // "argent:<localId>" for a money kind, else the conversation ("" without).
    static QString lane(const db::OutboxRow &row);
    // min(base * 2^(k-1), ceiling), k = attempts brought into 1..8; 0 when
    // never tried.
    static qint64 delaiDeReprise(qint64 attempts, const Settings &settings = {});
    // 0 when never tried, else updatedAt + delaiDeReprise: the due time by
    // the device clock, which the drain trusts only for a back-off it did
    // not start itself.
    static qint64 dueTime(const db::OutboxRow &row, const Settings &settings = {});
    // The time a send of this row is given: a money piece's, or a text's
    // through the network relay (which has a limit of its own, `relaisMs`),
    // or any other row's.
    static int delaiEnvoi(const db::OutboxRow &row, bool relaisActif, int relaisMs, const Settings &settings);
    static bool estRefusDefinitif(const QString &errorText);
    static bool estRefusReparable(const QString &errorText);

    // Where the back-off of a row ends on the monotonic clock, once known.
    struct Echeance
    {
        qint64 attempts = 0;
        qint64 at = 0;
    };

private:
    // A row sent and answered, kept until the server holds it on disk.
    struct Envoyee
    {
        QString localId;
        QString kind;
        QString conversation;
        qint64 attempts = 0;
        quint64 marque = 0;
    };

    OutboxDrain(db::AppDatabase &db, QString tenantId, std::shared_ptr<FirestoreChatRepository> remote,
                BeforePass beforePass, Settings settings, std::function<qint64()> now,
                std::function<qint64()> monotonic);

    qint64 now() const;
    qint64 monotonic() const;
    // The body of a pass, between the running mark and its release.
    QCoro::Task<void> passe();
    QCoro::Task<void> avantPassage();
    QCoro::Task<void> reprendreArgent();
    // The sales of a batch, claimed and read whole; true when the call was
    // answered with verdicts.
    QCoro::Task<bool> envoyerUnLot(QList<db::OutboxRow> claimed);
    // Sends and books one claimed row; true when it was sent, and the
    // caller keeps it until the server holds it on disk.
    QCoro::Task<bool> executer(db::OutboxRow row);
    // Sends one row by its kind (no coroutine body: it hands back the
    // repository's own task).
    QCoro::Task<void> dispatch(const db::OutboxRow &row);
    // The optimistic message of a given-up row shows as not sent.
    QCoro::Task<int> rendreEchecVisible(const db::OutboxRow &row);
    QCoro::Task<void> reserver(const db::OutboxRow &row, int attempts, QString error, bool failed);
    void programmerReprise(qint64 delayMs);

    // Durability of what the server confirmed (the installed backend's).
    void garderJusquAuDisque(const db::OutboxRow &row);
    QStringList oubliables();
    QCoro::Task<void> attendreLeDisque();

    db::AppDatabase &db_;
    QString tenantId_;
    std::shared_ptr<FirestoreChatRepository> remote_;
    BeforePass beforePass_;
    Settings settings_;
    std::function<qint64()> now_;
    std::function<qint64()> monotonic_;
    std::unique_ptr<QTimer> wakeUp_;
    // The send under way raced against its time limit, on one timer kept for
    // the drain's life.
    struct Course;
    std::shared_ptr<Course> enCours_;
    std::unique_ptr<QTimer> limite_;
    void armerLimite(std::shared_ptr<Course> course, int ms);
    void desarmerLimite();
    bool running_ = false;
    bool disposed_ = false;
    bool baseLachee_ = false;
    // Sales that the current pass sends one by one: their batch failed or
    // came back without their verdict.
    QSet<QString> horsLot_;
    // A poke came while a pass ran (see poke()).
    bool pokedDuringPass_ = false;
    QHash<QString, Echeance> echeances_;
    // In the order they were sent, which is the order of their marks.
    QList<Envoyee> nonDurables_;
};

} // namespace kovra
