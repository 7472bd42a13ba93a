#pragma once
// The only code that reads and writes the outbox (operations waiting for the
// hosted backend) and its stock lines (outbox_stock). Every operation but
// the index rebuild works inside one workspace and names its row by
// workspace and local identifier.
//
// Invariant kept by every change of status or payload: a row that is not
// "failed" has exactly the stock lines that lignesStockDeLaCharge derives
// from it; a failed row has none; a row that leaves takes its lines along.
// (resetForRetry alone leaves the lines as they are: it serves the chat
// kinds, which have none.)
//
// Database errors are not caught: they reach the caller. Watches emit on
// registration and again after every write to `outbox` made through the
// same store.
#include "db/database.h"
#include "db/tables.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>

namespace kovra::db {

// The pieces of a workspace by state: waiting ("pending" or "in_flight")
// and refused ("failed").
struct StatutsPieces
{
    int attente = 0;
    int refusees = 0;

    friend bool operator==(const StatutsPieces &, const StatutsPieces &) = default;
};

class OutboxDao
{
public:
    static constexpr int kBatchSize = 50;
    static constexpr int kSettlementsLimit = 500;
    static constexpr int kPiecesAfterLimit = 2000;
    static constexpr int kPiecesEnAttenteLimit = 100;
    static constexpr int kBloqueesLimit = 20;
    static constexpr int kRefuseesLimit = 50;
    // From this many attempts a waiting piece is shown as stuck.
    static constexpr int kBloqueeAttempts = 3;

    // `now` gives the device clock in milliseconds since 1970 (the system
    // clock when empty).
    explicit OutboxDao(Database &db, std::function<qint64()> now = {});

    // In one transaction: inserts the row (status "pending", attempts 0 and
    // no last error, whatever the record holds), then its stock lines. A
    // row with the same key fails the whole and reaches the caller.
    QCoro::Task<void> enqueue(OutboxCompanion row);
    // The same, inside a transaction of the caller's (on the store's worker),
    // which must declare the tables `outbox` and `outbox_stock`.
    static void enqueueIn(Connection &c, OutboxCompanion row);

    // The rows "pending" or "failed" in the order they were queued, at most
    // 50. The order of queuing, not the device clock: a clock set back
    // between two changes must not send them the other way round.
    QCoro::Task<QList<OutboxRow>> nextBatch(QString tenantId);

    // The rows "pending" only, in the order they were queued, at most 50:
    // what the drain may send. Refused rows wait for a person and must not
    // take the places of the rows behind them.
    QCoro::Task<QList<OutboxRow>> nextPending(QString tenantId);

    // Claims the row ("in_flight", updated now) only while it is "pending"
    // or "failed"; false when it was not (withdrawn, sent, claimed). A row
    // claimed out of "failed" gets its stock lines back.
    QCoro::Task<bool> markInFlight(QString tenantId, QString localId);

    // Sets status, attempts and last error, updated now; a row that becomes
    // "failed" loses its stock lines.
    QCoro::Task<void> recordFailure(QString tenantId, QString localId, int attempts,
                                    std::optional<QString> lastError, QString status);

    // The row and its stock lines.
    QCoro::Task<void> deleteOne(QString tenantId, QString localId);

    // The drain's choice, fed on the store's worker with the "pending" rows
    // of the workspace in the order they were queued, a page at a time, in
    // their light form: what choosing a row and forming a batch of sales look
    // at (the payload only for sales, payments, settlements and stock moves;
    // no media path, no last error). It must only look at what it is given.
    class Choix
    {
    public:
        virtual ~Choix() = default;
        // The next page; true once enough is read to choose.
        virtual bool lire(const QList<OutboxRow> &page) = 0;
        // The rows to claim, in order: none, one, or the sales of a batch.
        virtual QStringList aReclamer() const = 0;
        // How many rows each read of a page takes while the choice holds no
        // row to send (by default the whole page at once).
        virtual int tete() const { return kPageDrain; }
        // Once it holds a row to send: the kinds of the rows that could still
        // change its answer further in the page (the rest of the page is then
        // read for those kinds only, empty: not at all, and the step ends
        // with it). nullopt (the default): every row of the page counts.
        virtual std::optional<QStringList> suiteUtile() const { return std::nullopt; }
    };
    static constexpr int kPageDrain = kBatchSize;

    // One step of the drain as a single transaction on the worker: deletes
    // the rows the drain may now forget (sent, and kept by the server) with
    // their stock lines, feeds `choix` the pending rows until it has read
    // enough (or all of them: none hides behind a full page of rows that
    // wait), then claims the rows it names, as markInFlight would, and
    // answers them read whole after their claim, so that what is sent is
    // what was claimed. One round trip and one commit per sent row; the
    // commit does not wait for the disk (see Database::relaxedTransaction).
    struct EtapeDrain
    {
        QList<OutboxRow> reclamees; // claimed, in the order `choix` named them
        int lues = 0;               // rows read for the choice
    };
    QCoro::Task<EtapeDrain> etapeDrain(QString tenantId, QStringList aOublier, std::shared_ptr<Choix> choix);

    // markInFlight that also answers the row as it stands once claimed;
    // nothing when the claim fails.
    QCoro::Task<std::optional<OutboxRow>> reclamerLigne(QString tenantId, QString localId);

    // Every "in_flight" row of the workspace back to "pending", updated now
    // (attempts and last error kept). Answers the rows changed.
    QCoro::Task<int> resetInFlight(QString tenantId);

    // The "failed" rows of the restartable money kinds (unordered).
    QCoro::Task<QList<OutboxRow>> argentEchoue(QString tenantId);

    // Back to "pending" with attempts 0, updated now, last error kept; the
    // stock lines rebuilt.
    QCoro::Task<void> relancerUne(QString tenantId, QString localId);

    // Back to "pending" with attempts 0 and no last error, updated now;
    // the stock lines are not touched.
    QCoro::Task<void> resetForRetry(QString tenantId, QString localId);

    // Deletes the "failed" rows of the conversation changes (the chat kinds
    // but "send_text", whose failure its message shows): given up, shown
    // nowhere, nobody can send them again. Answers the rows deleted.
    QCoro::Task<int> purgerChangementsAbandonnes(QString tenantId);

    // The one row, or nothing once it is gone.
    Subscription watchUne(QString tenantId, QString localId, std::function<void(std::optional<OutboxRow>)> onRow,
                          ErrorHandler onError = {});

    // The first row of the conversation queued for that optimistic message.
    QCoro::Task<std::optional<OutboxRow>> findByOptimisticMessage(QString tenantId, QString conversationId,
                                                                  QString messageId);

    // The attendance punches "pending", "failed" or "in_flight", oldest
    // first.
    Subscription watchPointages(QString tenantId, std::function<void(QList<OutboxRow>)> onRows,
                                ErrorHandler onError = {});

    // The "settle_debt" rows of any status, oldest first, at most 500.
    QCoro::Task<QList<OutboxRow>> argentBorne(QString tenantId);
    // The "register_operation" rows still to send ("pending" or
    // "in_flight"), oldest first.
    QCoro::Task<QList<OutboxRow>> ventesEnFile(QString tenantId);

    // Kind -> rows "pending" or "in_flight" of the piece kinds; a kind
    // without rows is absent.
    Subscription watchParGenre(QString tenantId, std::function<void(QMap<QString, int>)> onCounts,
                               ErrorHandler onError = {});

    // The watches below see only the piece kinds. Ties of their order go to
    // the row stored last.

    // The pieces "pending" or "in_flight", newest first, at most 100.
    Subscription watchPiecesEnAttente(QString tenantId, std::function<void(QList<OutboxRow>)> onRows,
                                      ErrorHandler onError = {});

    // The waiting pieces tried at least 3 times (the drain still retries
    // them), most attempts first, at most 20.
    Subscription watchBloquees(QString tenantId, std::function<void(QList<OutboxRow>)> onRows,
                               ErrorHandler onError = {});

    // The pieces "failed", last updated first, at most 50.
    Subscription watchRefusees(QString tenantId, std::function<void(QList<OutboxRow>)> onRows,
                               ErrorHandler onError = {});

    // How many pieces wait and how many were refused.
    Subscription watchStatuts(QString tenantId, std::function<void(StatutsPieces)> onCounts,
                              ErrorHandler onError = {});

    // The sales, payments and stock moves "pending" or "in_flight" queued at
    // or after `createdAt`, oldest first, at most 2000.
    QCoro::Task<QList<OutboxRow>> piecesApres(QString tenantId, qint64 createdAt);

    // Deletes the row with its stock lines only while it is "pending" or
    // "failed"; false, and nothing changed, otherwise.
    QCoro::Task<bool> retirerSiPasPartie(QString tenantId, QString localId);

    // Sets the amount cashed on a queued sale: "paid" and a single payment
    // of `montant` in the payload's currency ("USD" when absent), "due" too
    // for a sale (an invoice keeps its own); then the row goes back to
    // "pending" with attempts 0 and no last error, and its stock lines are
    // rebuilt; all in one transaction. Nothing when the row is gone. A
    // payload that is not a JSON object fails with code "corrupt", and a
    // sale being sent (the server may be writing the amount it had) with
    // code "in-flight"; neither changes anything.
    QCoro::Task<void> corrigerMontantEncaisse(QString tenantId, QString localId, double montant);

    // Rebuilds every stock line of every workspace from the outbox; answers
    // the outbox rows read.
    QCoro::Task<int> reconstruireIndexStock();

private:
    qint64 now() const;

    Database &db_;
    std::function<qint64()> now_;
};

// The payload of a queued sale with the cashed amount corrected (see
// OutboxDao::corrigerMontantEncaisse); nothing when `payloadJson` is not a
// JSON object.
std::optional<QString> payloadAvecMontantEncaisse(const QString &payloadJson, double montant);

} // namespace kovra::db
