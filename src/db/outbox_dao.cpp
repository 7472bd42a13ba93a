#include "db/outbox_dao.h"

#include "db/json_text.h"
#include "db/outbox_kinds.h"
#include "db/stock_lines.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>
#include <sqlite3.h>

namespace kovra::db {

namespace {

const QString kOutboxTable = QStringLiteral("outbox");
const QString kStockTable = QStringLiteral("outbox_stock");
const QStringList kOutbox{kOutboxTable};
const QStringList kBoth{kOutboxTable, kStockTable};

// "?, ?, ?" for a list of n bound values.
QByteArray placeholders(qsizetype n)
{
    QByteArray out;
    for (qsizetype i = 0; i < n; ++i)
        out += i == 0 ? "?" : ", ?";
    return out;
}

// Binds the kinds from parameter `first` on; answers the next parameter.
int bindKinds(Statement &s, int first, const QStringList &kinds)
{
    for (const QString &kind : kinds)
        s.bind(first++, kind);
    return first;
}

void deleteLines(Connection &c, const QString &tenantId, const QString &localId)
{
    c.execute("DELETE FROM outbox_stock WHERE tenant_id = ? AND local_id = ?", tenantId, localId);
}

std::optional<OutboxRow> readRow(Connection &c, const QString &tenantId, const QString &localId)
{
    auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND local_id = ?");
    s.bindAll(tenantId, localId);
    return readOne<OutboxRow>(s);
}

QList<OutboxStockCompanion> linesOf(const OutboxRow &row)
{
    return lignesStockDeLaCharge(row.createdAt, row.kind, row.localId, row.payloadJson, row.tenantId);
}

// The row's stock lines as its status asks: none for "failed", else those
// derived from the stored row (none when the row is gone).
void indexerSelonStatut(Connection &c, const QString &tenantId, const QString &localId, const QString &status)
{
    Transaction t(c);
    deleteLines(c, tenantId, localId);
    if (status != outbox::kFailed) {
        if (const auto row = readRow(c, tenantId, localId)) {
            const auto lines = linesOf(*row);
            if (!lines.isEmpty())
                insertAll(c, lines, true);
        }
    }
    t.commit();
}

QList<OutboxRow> rowsOf(Statement &s)
{
    return readRows<OutboxRow>(s);
}

// The piece rows of the workspace matching `filter` (bound from parameter
// `filterArgs` on), in `order`, at most `limit`.
QList<OutboxRow> piecesOf(Connection &c, const QString &tenantId, const QByteArray &filter,
                          const QVariantList &filterArgs, const QByteArray &order, int limit)
{
    const QStringList &kinds = outbox::pieceKinds();
    auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND kind IN (" + placeholders(kinds.size()) +
                       ") AND " + filter + " ORDER BY " + order + " LIMIT ?");
    s.bind(1, tenantId);
    int next = bindKinds(s, 2, kinds);
    for (const QVariant &arg : filterArgs)
        s.bind(next++, arg);
    s.bind(next, limit);
    return rowsOf(s);
}

} // namespace

std::optional<QString> payloadAvecMontantEncaisse(const QString &payloadJson, double montant)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payloadJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QJsonObject payload = doc.object();
    const QJsonValue devise = payload.value(QStringLiteral("devise"));
    const QString currency = devise.isUndefined() || devise.isNull() ? QStringLiteral("USD") : jsonValueText(devise);
    payload.insert(QStringLiteral("paid"), montant);
    QJsonObject payment;
    payment.insert(QStringLiteral("amount"), montant);
    payment.insert(QStringLiteral("devise"), currency);
    payload.insert(QStringLiteral("payments"), QJsonArray{payment});
    const QJsonValue kind = payload.value(QStringLiteral("kind"));
    const QString saleKind = kind.isUndefined() || kind.isNull() ? QStringLiteral("sale") : jsonValueText(kind);
    if (saleKind == QLatin1String("sale"))
        payload.insert(QStringLiteral("due"), montant);
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

OutboxDao::OutboxDao(Database &db, std::function<qint64()> now) : db_(db), now_(std::move(now)) {}

qint64 OutboxDao::now() const
{
    return now_ ? now_() : QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<void> OutboxDao::enqueue(OutboxCompanion row)
{
    return db_.transaction(kBoth, [row](Connection &c) { enqueueIn(c, row); });
}

void OutboxDao::enqueueIn(Connection &c, OutboxCompanion row)
{
    row.status = Field<QString>::absent();
    row.attempts = Field<qint64>::absent();
    row.lastError = Field<std::optional<QString>>::absent();
    insertOne(c, row, false);
    // Read back so that the lines come from the stored values, defaults
    // included, exactly as a later re-index would derive them.
    const auto stored = readRow(c, row.tenantId.value(), row.localId.value());
    if (!stored)
        return;
    const auto lines = linesOf(*stored);
    if (!lines.isEmpty())
        insertAll(c, lines, false);
}

QCoro::Task<QList<OutboxRow>> OutboxDao::nextBatch(QString tenantId)
{
    return db_.read([tenantId](Connection &c) {
        auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND status IN ('pending', 'failed') "
                           "ORDER BY rowid LIMIT ?");
        s.bindAll(tenantId, kBatchSize);
        return rowsOf(s);
    });
}

namespace {

QList<OutboxRow> lirePending(Connection &c, const QString &tenantId)
{
    auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND status = 'pending' ORDER BY rowid LIMIT ?");
    s.bindAll(tenantId, OutboxDao::kBatchSize);
    return rowsOf(s);
}

// The rows a drain step has read, by local identifier: their rowid and
// light form, from which a claimed row is completed.
using Lues = QHash<QString, std::pair<qint64, OutboxRow>>;

// The light form of a row of the statements below: rowid, local_id, kind,
// conversation_id, payload (money pieces only), attempts, created_at,
// updated_at, optimistic_message_id. Kinds repeat from row to row: one
// shared copy of each. `lues`, when given, keeps each row read.
QList<OutboxRow> lignesLegeres(Statement &s, const QString &tenantId, int attendues, qint64 *dernier, Lues *lues)
{
    QList<QString> kinds;
    const auto kindOf = [&kinds, &s]() {
        const QByteArrayView bytes(reinterpret_cast<const char *>(sqlite3_column_text(s.handle(), 2)),
                                   sqlite3_column_bytes(s.handle(), 2));
        for (const QString &k : std::as_const(kinds)) {
            if (k == QLatin1StringView(bytes)) // kinds are plain ASCII names
                return k;
        }
        kinds.append(QString::fromUtf8(bytes));
        return kinds.last();
    };
    const QString pending(outbox::kPending);
    QList<OutboxRow> rows;
    rows.reserve(attendues);
    while (s.step()) {
        if (dernier)
            *dernier = s.int64(0);
        OutboxRow row;
        row.localId = s.text(1);
        row.tenantId = tenantId;
        row.kind = kindOf();
        if (!s.isNull(3))
            row.conversationId = s.text(3);
        row.payloadJson = s.text(4);
        row.status = pending; // the only status read
        row.attempts = s.int64(5);
        row.createdAt = s.int64(6);
        row.updatedAt = s.int64(7);
        if (!s.isNull(8))
            row.optimisticMessageId = s.text(8);
        if (lues)
            lues->insert(row.localId, {s.int64(0), row});
        rows.append(std::move(row));
    }
    return rows;
}

// The columns of the light form; the payload only for the pieces the choice
// reads (the others' is left empty): the drain reads these at every sent
// row, so the texts' payloads stay in the store.
const QByteArray &colonnesLegeres()
{
    static const QByteArray columns = QByteArray("SELECT rowid, local_id, kind, conversation_id, CASE WHEN ") +
                                      schema::kOutboxChargesLues +
                                      " THEN payload_json ELSE '' END, attempts, created_at, updated_at, "
                                      "optimistic_message_id FROM outbox ";
    return columns;
}

// Up to `n` of the rows lirePending gives, from the row queued after `apres`
// (a rowid) on, in the light form: what choosing a row and forming a batch
// of sales look at, no media path, no last error. `dernier` gets the rowid
// of the last row read.
QList<OutboxRow> lirePageLegere(Connection &c, const QString &tenantId, qint64 apres, qint64 &dernier, int n,
                                Lues &lues)
{
    static const QByteArray sql =
        colonnesLegeres() + "WHERE tenant_id = ?1 AND status = 'pending' AND rowid > ?2 ORDER BY rowid LIMIT ?3";
    auto s = c.prepare(sql);
    s.bindAll(tenantId, apres, n);
    return lignesLegeres(s, tenantId, n, &dernier, &lues);
}

// Whether every kind of `kinds` is one of the pieces of idx_outbox_charges.
bool seulementDesCharges(const QStringList &kinds)
{
    static const QStringList charges{QString(outbox::kRegisterOperation), QString(outbox::kRegisterStockMoves),
                                     QString(outbox::kRegisterPayment), QString(outbox::kSettleDebt)};
    return std::all_of(kinds.cbegin(), kinds.cend(), [](const QString &k) { return charges.contains(k); });
}

// Among the next `n` pending rows after `apres`, those of `kinds`, in the
// same light form. The pieces the choice reads have an index of their own
// (idx_outbox_charges): one seek tells that none follows, the common case of
// a queue of texts; the bound of the `n` rows is looked for only when some
// do. Other kinds are passed over inside SQLite, the bound found on the
// index alone.
QList<OutboxRow> lireSuiteLegere(Connection &c, const QString &tenantId, qint64 apres, int n,
                                 const QStringList &kinds, Lues &lues)
{
    const bool charges = seulementDesCharges(kinds);
    if (charges) {
        static const QByteArray premiere =
            QByteArray("SELECT rowid FROM outbox WHERE tenant_id = ?1 AND status = 'pending' AND rowid > ?2 AND ") +
            schema::kOutboxChargesLues + " ORDER BY rowid LIMIT 1";
        auto s = c.prepare(premiere);
        s.bindAll(tenantId, apres);
        if (!s.step())
            return {};
    }
    qint64 jusqua = std::numeric_limits<qint64>::max();
    {
        auto borne = c.prepare("SELECT rowid FROM outbox WHERE tenant_id = ? AND status = 'pending' AND rowid > ? "
                               "ORDER BY rowid LIMIT 1 OFFSET ?");
        borne.bindAll(tenantId, apres, n - 1);
        if (borne.step())
            jusqua = borne.int64(0);
    }
    if (charges) {
        static const QByteArray sql = colonnesLegeres() +
                                      "WHERE tenant_id = ?1 AND status = 'pending' AND rowid > ?2 AND rowid <= ?3 "
                                      "AND " +
                                      schema::kOutboxChargesLues + " ORDER BY rowid";
        auto s = c.prepare(sql);
        s.bindAll(tenantId, apres, jusqua);
        QList<OutboxRow> rows = lignesLegeres(s, tenantId, 0, nullptr, &lues);
        rows.removeIf([&kinds](const OutboxRow &row) { return !kinds.contains(row.kind); });
        return rows;
    }
    auto s = c.prepare(colonnesLegeres() +
                       "WHERE tenant_id = ?1 AND status = 'pending' AND rowid > ?2 AND rowid <= ?3 AND kind IN (" +
                       placeholders(kinds.size()) + ") ORDER BY rowid");
    s.bindAll(tenantId, apres, jusqua);
    bindKinds(s, 4, kinds);
    return lignesLegeres(s, tenantId, 0, nullptr, &lues);
}

bool reclamer(Connection &c, const QString &tenantId, const QString &localId, qint64 at)
{
    QString before;
    {
        auto s = c.prepare("SELECT status FROM outbox WHERE tenant_id = ? AND local_id = ?");
        s.bindAll(tenantId, localId);
        if (!s.step())
            return false;
        before = s.text(0);
    }
    const int changed = c.execute("UPDATE outbox SET status = 'in_flight', updated_at = ? WHERE tenant_id = ? "
                                  "AND local_id = ? AND status IN ('pending', 'failed')",
                                  at, tenantId, localId);
    if (changed == 0)
        return false;
    if (before == outbox::kFailed)
        indexerSelonStatut(c, tenantId, localId, QString(outbox::kInFlight));
    return true;
}

// The claim of a pending row read earlier in the same transaction (its
// stock lines stay), by its rowid, and the row as it then stands: its light
// form and the columns that form leaves out. Nothing when it is no longer
// pending. Not UPDATE ... RETURNING: SQLite gathers the returned rows in a
// temporary table, which costs more than this read.
std::optional<OutboxRow> reclamerLue(Connection &c, qint64 rowid, OutboxRow row, qint64 at)
{
    if (c.execute("UPDATE outbox SET status = 'in_flight', updated_at = ? WHERE rowid = ? AND status = 'pending'", at,
                  rowid) == 0)
        return std::nullopt;
    auto s = c.prepare("SELECT payload_json, local_media_path, last_error FROM outbox WHERE rowid = ?");
    s.bindAll(rowid);
    if (!s.step())
        return std::nullopt;
    row.payloadJson = s.text(0);
    row.localMediaPath = s.isNull(1) ? std::nullopt : std::optional<QString>(s.text(1));
    row.lastError = s.isNull(2) ? std::nullopt : std::optional<QString>(s.text(2));
    row.status = QString(outbox::kInFlight);
    row.updatedAt = at;
    return row;
}

void supprimer(Connection &c, const QString &tenantId, const QString &localId)
{
    c.execute("DELETE FROM outbox WHERE tenant_id = ? AND local_id = ?", tenantId, localId);
    deleteLines(c, tenantId, localId);
}

} // namespace

QCoro::Task<QList<OutboxRow>> OutboxDao::nextPending(QString tenantId)
{
    return db_.read([tenantId](Connection &c) { return lirePending(c, tenantId); });
}

QCoro::Task<bool> OutboxDao::markInFlight(QString tenantId, QString localId)
{
    const qint64 at = now();
    return db_.transaction(kBoth, [tenantId, localId, at](Connection &c) { return reclamer(c, tenantId, localId, at); });
}

QCoro::Task<OutboxDao::EtapeDrain> OutboxDao::etapeDrain(QString tenantId, QStringList aOublier,
                                                         std::shared_ptr<Choix> choix)
{
    const qint64 at = now();
    // Losing this step to a power cut only sends the forgotten rows again,
    // under their idempotency keys, or leaves the claimed ones to be reset.
    return db_.relaxedTransaction(kBoth, [tenantId, aOublier, choix = std::move(choix), at](Connection &c) {
        for (const QString &localId : aOublier)
            supprimer(c, tenantId, localId);
        EtapeDrain etape;
        if (!choix)
            return etape;
        // Pages of kPageDrain pending rows, read choix->tete() rows at a time
        // while the choice holds no row; the rest of the page where it found
        // one, for the kinds that can still change it only.
        Lues lues;
        qint64 apres = std::numeric_limits<qint64>::min();
        bool assez = false;
        bool finDeLaFile = false;
        while (!assez && !finDeLaFile) {
            for (int dansLaPage = 0; dansLaPage < kPageDrain;) {
                const int voulues = std::min(std::max(1, choix->tete()), kPageDrain - dansLaPage);
                const QList<OutboxRow> page = lirePageLegere(c, tenantId, apres, apres, voulues, lues);
                etape.lues += int(page.size());
                dansLaPage += int(page.size());
                assez = choix->lire(page) || assez;
                if (page.size() < voulues) {
                    finDeLaFile = true;
                    break;
                }
                if (const std::optional<QStringList> sortes = choix->suiteUtile()) {
                    if (!sortes->isEmpty() && dansLaPage < kPageDrain) {
                        const QList<OutboxRow> suite =
                            lireSuiteLegere(c, tenantId, apres, kPageDrain - dansLaPage, *sortes, lues);
                        etape.lues += int(suite.size());
                        choix->lire(suite);
                    }
                    assez = true; // the step ends with this page
                    break;
                }
            }
        }
        for (const QString &localId : choix->aReclamer()) {
            const auto lue = lues.constFind(localId);
            if (lue != lues.constEnd()) {
                if (auto row = reclamerLue(c, lue->first, lue->second, at))
                    etape.reclamees.append(std::move(*row));
                continue;
            }
            // Named without being read in this step (a failed row...).
            if (!reclamer(c, tenantId, localId, at))
                continue;
            if (auto row = readRow(c, tenantId, localId))
                etape.reclamees.append(std::move(*row));
        }
        return etape;
    });
}

QCoro::Task<std::optional<OutboxRow>> OutboxDao::reclamerLigne(QString tenantId, QString localId)
{
    const qint64 at = now();
    return db_.transaction(kBoth, [tenantId, localId, at](Connection &c) -> std::optional<OutboxRow> {
        if (!reclamer(c, tenantId, localId, at))
            return std::nullopt;
        return readRow(c, tenantId, localId);
    });
}

QCoro::Task<void> OutboxDao::recordFailure(QString tenantId, QString localId, int attempts,
                                           std::optional<QString> lastError, QString status)
{
    const qint64 at = now();
    return db_.transaction(kBoth, [tenantId, localId, attempts, lastError, status, at](Connection &c) {
        c.execute("UPDATE outbox SET status = ?, attempts = ?, last_error = ?, updated_at = ? "
                  "WHERE tenant_id = ? AND local_id = ?",
                  status, attempts, lastError, at, tenantId, localId);
        if (status == outbox::kFailed)
            deleteLines(c, tenantId, localId);
    });
}

QCoro::Task<void> OutboxDao::deleteOne(QString tenantId, QString localId)
{
    return db_.transaction(kBoth, [tenantId, localId](Connection &c) { supprimer(c, tenantId, localId); });
}

QCoro::Task<int> OutboxDao::resetInFlight(QString tenantId)
{
    const qint64 at = now();
    return db_.write(kOutbox, [tenantId, at](Connection &c) {
        return c.execute("UPDATE outbox SET status = 'pending', updated_at = ? "
                         "WHERE tenant_id = ? AND status = 'in_flight'",
                         at, tenantId);
    });
}

QCoro::Task<QList<OutboxRow>> OutboxDao::argentEchoue(QString tenantId)
{
    return db_.read([tenantId](Connection &c) {
        const QStringList &kinds = outbox::restartableMoneyKinds();
        auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND status = 'failed' AND kind IN (" +
                           placeholders(kinds.size()) + ")");
        s.bind(1, tenantId);
        bindKinds(s, 2, kinds);
        return rowsOf(s);
    });
}

QCoro::Task<void> OutboxDao::relancerUne(QString tenantId, QString localId)
{
    const qint64 at = now();
    return db_.transaction(kBoth, [tenantId, localId, at](Connection &c) {
        c.execute("UPDATE outbox SET status = 'pending', attempts = 0, updated_at = ? "
                  "WHERE tenant_id = ? AND local_id = ?",
                  at, tenantId, localId);
        indexerSelonStatut(c, tenantId, localId, QString(outbox::kPending));
    });
}

QCoro::Task<void> OutboxDao::resetForRetry(QString tenantId, QString localId)
{
    const qint64 at = now();
    return db_.write(kOutbox, [tenantId, localId, at](Connection &c) {
        c.execute("UPDATE outbox SET status = 'pending', attempts = 0, last_error = NULL, updated_at = ? "
                  "WHERE tenant_id = ? AND local_id = ?",
                  at, tenantId, localId);
    });
}

QCoro::Task<int> OutboxDao::purgerChangementsAbandonnes(QString tenantId)
{
    return db_.write(kOutbox, [tenantId](Connection &c) {
        QStringList kinds = outbox::chatKinds();
        kinds.removeAll(QString(outbox::kSendText));
        auto s = c.prepare("DELETE FROM outbox WHERE tenant_id = ? AND status = 'failed' AND kind IN (" +
                           placeholders(kinds.size()) + ")");
        s.bind(1, tenantId);
        bindKinds(s, 2, kinds);
        s.step();
        return c.changes();
    });
}

Subscription OutboxDao::watchUne(QString tenantId, QString localId,
                                 std::function<void(std::optional<OutboxRow>)> onRow, ErrorHandler onError)
{
    return db_.watch<std::optional<OutboxRow>>(
        kOutbox, [tenantId, localId](Connection &c) { return readRow(c, tenantId, localId); }, std::move(onRow),
        std::move(onError));
}

QCoro::Task<std::optional<OutboxRow>> OutboxDao::findByOptimisticMessage(QString tenantId, QString conversationId,
                                                                         QString messageId)
{
    return db_.read([tenantId, conversationId, messageId](Connection &c) {
        auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND conversation_id = ? "
                           "AND optimistic_message_id = ? ORDER BY created_at ASC, rowid ASC LIMIT 1");
        s.bindAll(tenantId, conversationId, messageId);
        return readOne<OutboxRow>(s);
    });
}

Subscription OutboxDao::watchPointages(QString tenantId, std::function<void(QList<OutboxRow>)> onRows,
                                       ErrorHandler onError)
{
    return db_.watch<QList<OutboxRow>>(
        kOutbox,
        [tenantId](Connection &c) {
            const QStringList &kinds = outbox::punchKinds();
            auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND kind IN (" +
                               placeholders(kinds.size()) +
                               ") AND status IN ('pending', 'failed', 'in_flight') ORDER BY created_at ASC, rowid ASC");
            s.bind(1, tenantId);
            bindKinds(s, 2, kinds);
            return rowsOf(s);
        },
        std::move(onRows), std::move(onError));
}

QCoro::Task<QList<OutboxRow>> OutboxDao::argentBorne(QString tenantId)
{
    return db_.read([tenantId](Connection &c) {
        auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND kind = ? "
                           "ORDER BY created_at ASC, rowid ASC LIMIT ?");
        s.bindAll(tenantId, QString(outbox::kSettleDebt), kSettlementsLimit);
        return rowsOf(s);
    });
}

QCoro::Task<QList<OutboxRow>> OutboxDao::ventesEnFile(QString tenantId)
{
    return db_.read([tenantId](Connection &c) {
        auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND kind = ? "
                           "AND status IN ('pending', 'in_flight') ORDER BY created_at ASC, rowid ASC");
        s.bindAll(tenantId, QString(outbox::kRegisterOperation));
        return rowsOf(s);
    });
}

Subscription OutboxDao::watchParGenre(QString tenantId, std::function<void(QMap<QString, int>)> onCounts,
                                      ErrorHandler onError)
{
    return db_.watch<QMap<QString, int>>(
        kOutbox,
        [tenantId](Connection &c) {
            const QStringList &kinds = outbox::pieceKinds();
            auto s = c.prepare("SELECT kind, COUNT(*) FROM outbox WHERE tenant_id = ? AND status IN ('pending', "
                               "'in_flight') AND kind IN (" +
                               placeholders(kinds.size()) + ") GROUP BY kind");
            s.bind(1, tenantId);
            bindKinds(s, 2, kinds);
            QMap<QString, int> counts;
            while (s.step())
                counts.insert(s.text(0), int(s.int64(1)));
            return counts;
        },
        std::move(onCounts), std::move(onError));
}

Subscription OutboxDao::watchPiecesEnAttente(QString tenantId, std::function<void(QList<OutboxRow>)> onRows,
                                             ErrorHandler onError)
{
    return db_.watch<QList<OutboxRow>>(
        kOutbox,
        [tenantId](Connection &c) {
            return piecesOf(c, tenantId, "status IN ('pending', 'in_flight')", {}, "created_at DESC, rowid DESC",
                            kPiecesEnAttenteLimit);
        },
        std::move(onRows), std::move(onError));
}

Subscription OutboxDao::watchBloquees(QString tenantId, std::function<void(QList<OutboxRow>)> onRows,
                                      ErrorHandler onError)
{
    return db_.watch<QList<OutboxRow>>(
        kOutbox,
        [tenantId](Connection &c) {
            return piecesOf(c, tenantId, "status IN ('pending', 'in_flight') AND attempts >= ?",
                            {kBloqueeAttempts}, "attempts DESC, rowid DESC", kBloqueesLimit);
        },
        std::move(onRows), std::move(onError));
}

Subscription OutboxDao::watchRefusees(QString tenantId, std::function<void(QList<OutboxRow>)> onRows,
                                      ErrorHandler onError)
{
    return db_.watch<QList<OutboxRow>>(
        kOutbox,
        [tenantId](Connection &c) {
            return piecesOf(c, tenantId, "status = 'failed'", {}, "updated_at DESC, rowid DESC", kRefuseesLimit);
        },
        std::move(onRows), std::move(onError));
}

Subscription OutboxDao::watchStatuts(QString tenantId, std::function<void(StatutsPieces)> onCounts,
                                     ErrorHandler onError)
{
    return db_.watch<StatutsPieces>(
        kOutbox,
        [tenantId](Connection &c) {
            const QStringList &kinds = outbox::pieceKinds();
            auto s = c.prepare("SELECT status, COUNT(local_id) FROM outbox WHERE tenant_id = ? AND kind IN (" +
                               placeholders(kinds.size()) + ") GROUP BY status");
            s.bind(1, tenantId);
            bindKinds(s, 2, kinds);
            StatutsPieces counts;
            while (s.step()) {
                const QString status = s.text(0);
                const int n = int(s.int64(1));
                if (status == outbox::kFailed)
                    counts.refusees += n;
                else if (status == outbox::kPending || status == outbox::kInFlight)
                    counts.attente += n;
            }
            return counts;
        },
        std::move(onCounts), std::move(onError));
}

QCoro::Task<QList<OutboxRow>> OutboxDao::piecesApres(QString tenantId, qint64 createdAt)
{
    return db_.read([tenantId, createdAt](Connection &c) {
        const QStringList &kinds = outbox::stockPieceKinds();
        auto s = c.prepare("SELECT * FROM outbox WHERE tenant_id = ? AND status IN ('pending', 'in_flight') "
                           "AND kind IN (" +
                           placeholders(kinds.size()) +
                           ") AND created_at >= ? ORDER BY created_at ASC, rowid ASC LIMIT ?");
        s.bind(1, tenantId);
        const int next = bindKinds(s, 2, kinds);
        s.bind(next, createdAt).bind(next + 1, kPiecesAfterLimit);
        return rowsOf(s);
    });
}

QCoro::Task<bool> OutboxDao::retirerSiPasPartie(QString tenantId, QString localId)
{
    return db_.transaction(kBoth, [tenantId, localId](Connection &c) {
        const int deleted = c.execute("DELETE FROM outbox WHERE tenant_id = ? AND local_id = ? "
                                      "AND status IN ('pending', 'failed')",
                                      tenantId, localId);
        if (deleted == 0)
            return false;
        deleteLines(c, tenantId, localId);
        return true;
    });
}

QCoro::Task<void> OutboxDao::corrigerMontantEncaisse(QString tenantId, QString localId, double montant)
{
    const qint64 at = now();
    return db_.transaction(kBoth, [tenantId, localId, montant, at](Connection &c) {
        const auto row = readRow(c, tenantId, localId);
        if (!row)
            return;
        if (row->status == outbox::kInFlight) {
            throw DatabaseException(QStringLiteral("in-flight"),
                                    QStringLiteral("Cette vente est en cours d'envoi au serveur : le montant encaissé "
                                                   "ne peut pas être corrigé maintenant. Réessayez dans un instant."));
        }
        const auto payload = payloadAvecMontantEncaisse(row->payloadJson, montant);
        if (!payload) {
            throw DatabaseException(QStringLiteral("corrupt"),
                                    QStringLiteral("Charge illisible de l'opération en file ") + localId);
        }
        c.execute("UPDATE outbox SET payload_json = ?, status = 'pending', attempts = 0, last_error = NULL, "
                  "updated_at = ? WHERE tenant_id = ? AND local_id = ?",
                  *payload, at, tenantId, localId);
        indexerSelonStatut(c, tenantId, localId, QString(outbox::kPending));
    });
}

QCoro::Task<int> OutboxDao::reconstruireIndexStock()
{
    return db_.transaction(QStringList{kStockTable}, [](Connection &c) { return db::reconstruireIndexStock(c); });
}

} // namespace kovra::db
