#pragma once
// Empties the outbox of one workspace: queued rows leave in their order of
// creation through the remote chat repository; a sent row is deleted, a
// failed one is booked with an exponential back-off, a refused one waits for
// a person. Rows of one conversation keep their order, each money piece goes
// on its own, sales wait for earlier stock moves of their products, and
// three or more due sales travel in one call.
//
// One pass at a time, on the event loop; the drain lives in a shared_ptr and
// a pass keeps it alive until it returns, so disposing of it (or dropping
// the last outside reference) during a pass is safe.
#include "db/tables.h"

#include <QCoroTask>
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
};

class OutboxDrain : public std::enable_shared_from_this<OutboxDrain>
{
public:
    using BeforePass = std::function<QCoro::Task<void>()>;

    using Settings = OutboxDrainSettings;

    // `now` gives the device clock in ms since 1970 (the system clock when
    // empty). Idle until poked.
    static std::shared_ptr<OutboxDrain> create(db::AppDatabase &db, QString tenantId,
                                               std::shared_ptr<FirestoreChatRepository> remote, BeforePass beforePass,
                                               Settings settings = {}, std::function<qint64()> now = {});
    ~OutboxDrain();

    // Starts a pass without waiting for it, unless disposed. A poke during
    // a pass brings one more pass once it ends: the pass may have read the
    // outbox before the poker's row was written.
    void poke();
    // One pass; returns when nothing more can be sent now.
    QCoro::Task<void> drain();
    // Final: cancels the wake-up timer; a pass under way stops at its next cycle.
    void dispose();

    bool running() const { return running_; }
    bool disposed() const { return disposed_; }
    // The wake-up timer (diagnostics, tests): armed, and its delay in ms.
    bool wakeUpArmed() const;
    int wakeUpDelayMs() const;
    const QString &tenantId() const { return tenantId_; }

    // The sales (their localId) that must wait for stock moves queued before
    // them and still being tried (pending, fewer than 5 attempts).
    static QSet<QString> ventesRetenuesParLeStock(const QList<db::OutboxRow> &rows);
    // "argent:<localId>" for a money kind, else the conversation ("" without).
    static QString lane(const db::OutboxRow &row);
    // 0 when never tried, else updatedAt + min(base * 2^(k-1), ceiling),
    // k = attempts brought into 1..8.
    static qint64 dueTime(const db::OutboxRow &row, const Settings &settings = {});
    static bool estRefusDefinitif(const QString &errorText);
    static bool estRefusReparable(const QString &errorText);

private:
    OutboxDrain(db::AppDatabase &db, QString tenantId, std::shared_ptr<FirestoreChatRepository> remote,
                BeforePass beforePass, Settings settings, std::function<qint64()> now);

    qint64 now() const;
    // The body of a pass, between the running mark and its release.
    QCoro::Task<void> passe();
    QCoro::Task<void> avantPassage();
    QCoro::Task<void> reprendreArgent();
    // Three or more due sales in one call; true when it handled the cycle.
    QCoro::Task<bool> envoyerUnLot(QList<db::OutboxRow> rows, qint64 now);
    // Claims (unless the cycle's read already did), sends and books one
    // row; true when it was sent, and the caller deletes it.
    QCoro::Task<bool> executer(db::OutboxRow row, bool dejaReclamee);
    // Sends one row by its kind (no coroutine body: it hands back the
    // repository's own task).
    QCoro::Task<void> dispatch(const db::OutboxRow &row);
    // The optimistic message of a given-up row shows as not sent.
    QCoro::Task<int> rendreEchecVisible(const db::OutboxRow &row);
    void programmerReprise(qint64 delayMs);

    db::AppDatabase &db_;
    QString tenantId_;
    std::shared_ptr<FirestoreChatRepository> remote_;
    BeforePass beforePass_;
    Settings settings_;
    std::function<qint64()> now_;
    std::unique_ptr<QTimer> wakeUp_;
    bool running_ = false;
    bool disposed_ = false;
    // Sales that the current pass sends one by one: their batch failed or
    // came back without their verdict.
    QSet<QString> horsLot_;
    // A poke came while a pass ran (see poke()).
    bool pokedDuringPass_ = false;
};

} // namespace kovra
