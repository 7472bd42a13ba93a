#include "db/conversation_dao.h"

#include "db/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace kovra::db {

namespace {

const QString kConversationsTable = QStringLiteral("conversations");
const QString kVisibilityTable = QStringLiteral("conversation_visibility");
const QStringList kConversations{kConversationsTable};
const QStringList kVisibility{kVisibilityTable};
const QStringList kBoth{kConversationsTable, kVisibilityTable};
const QString kEveryone = QStringLiteral("*");

VisibilityMap everyoneMay(const QString &conversationId)
{
    return {{conversationId, {kEveryone}}};
}

QByteArray filteredSql(const ConversationFilter &f, bool count)
{
    QByteArray sql = count ? "SELECT COUNT(*) FROM conversations" : "SELECT * FROM conversations";
    sql += " WHERE tenant_id = ? AND blocked = 0";
    if (f.stage)
        sql += " AND stage = ?";
    if (f.assignedTo)
        sql += " AND assigned_to = ?";
    if (f.status)
        sql += " AND status = ?";
    if (f.city)
        sql += " AND city = ?";
    if (f.unreadOnly)
        sql += " AND has_unread = 1";
    if (!count)
        sql += " ORDER BY last_message_time DESC LIMIT ?";
    return sql;
}

int bindFilter(Statement &s, const QString &tenantId, const ConversationFilter &f)
{
    int p = 1;
    s.bind(p++, tenantId);
    for (const auto *value : {&f.stage, &f.assignedTo, &f.status, &f.city}) {
        if (*value)
            s.bind(p++, **value);
    }
    return p;
}

QList<ConversationRow> rowsOf(Connection &c, const char *sql, const QString &tenantId, auto... args)
{
    auto s = c.prepare(sql);
    s.bindAll(tenantId, args...);
    return readRows<ConversationRow>(s);
}

int updateIn(Connection &c, const QString &tenantId, const QString &conversationId,
             const ConversationsCompanion &changes, quint64 mask)
{
    auto s = c.prepare(updateSql(ConversationRow::table(), mask, {"tenant_id", "id"}));
    const int next = bindPresent(s, changes);
    s.bind(next, tenantId).bind(next + 1, conversationId);
    return s.run();
}

} // namespace

BusinessTexts businessTextsOf(const QString &voravodaJson)
{
    BusinessTexts out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(voravodaJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    const QJsonObject o = doc.object();
    out.entreprise = jsonValueText(o.value(QStringLiteral("entreprise")));
    out.telWhatsapp = jsonValueText(o.value(QStringLiteral("telWhatsapp")));
    out.telAppel = jsonValueText(o.value(QStringLiteral("telAppel")));
    out.email = jsonValueText(o.value(QStringLiteral("email")));
    out.idmClient = jsonValueText(o.value(QStringLiteral("idmClient")));
    return out;
}

QString ftsMatchOf(const QString &text)
{
    const QString lower = text.toLower();
    QStringList terms;
    QString word;
    bool meaningful = false;
    auto flush = [&] {
        if (!word.isEmpty() && meaningful) {
            word.remove(QLatin1Char('"'));
            terms << QLatin1Char('"') + word + QStringLiteral("\"*");
        }
        word.clear();
        meaningful = false;
    };
    for (const char32_t cp : lower.toUcs4()) {
        const bool letterOrDigit = QChar::isLetter(cp) || QChar::isDigit(cp);
        if (letterOrDigit || cp == U'@' || cp == U'.') {
            word += QString::fromUcs4(&cp, 1);
            meaningful = meaningful || letterOrDigit;
        } else {
            flush();
        }
    }
    flush();
    return terms.join(QLatin1Char(' '));
}

namespace {

// The search table has no key of its own and cannot find a conversation's
// row by its (unindexed) ids without reading every row. So each search row
// is kept at the rowid of its conversation's row: writes replace and delete
// search rows by rowid, and a search meets the conversations by rowid. The
// conversation upsert keeps a row's rowid (ON CONFLICT ... DO UPDATE), and
// the store rebuilds the search table once when a file does not carry the
// mark of this rule (AppDatabase, before open).

std::optional<qint64> rowidOf(Connection &c, const QString &tenantId, const QString &conversationId)
{
    auto s = c.prepare("SELECT rowid FROM conversations WHERE tenant_id = ? AND id = ?");
    s.bindAll(tenantId, conversationId);
    if (!s.step())
        return std::nullopt;
    return s.int64(0);
}

// The search rows of the records written, in one transaction, each at its
// conversation's rowid; a conversation written twice keeps the values of
// its last record.
void writeSearchRows(Connection &c, const QString &tenantId, const QList<ConversationsCompanion> &rows,
                     const std::vector<qint64> &rowids)
{
    QHash<qint64, qsizetype> last;
    for (qsizetype i = 0; i < rows.size(); ++i)
        last.insert(rowids[size_t(i)], i);
    Transaction t(c);
    auto insert = c.prepare("INSERT OR REPLACE INTO conversations_fts(rowid, tenant_id, conversation_id, contact_name, "
                            "voravoda_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qint64 rowid = rowids[size_t(i)];
        if (last.value(rowid) != i)
            continue;
        const auto &row = rows.at(i);
        const BusinessTexts b =
            businessTextsOf(row.voravodaJson.present() ? row.voravodaJson.value() : QStringLiteral("{}"));
        insert.bindAll(rowid, tenantId, row.id.value(), row.contactName.value(), b.entreprise, row.phone.value(),
                       b.telWhatsapp, b.telAppel, b.email, b.idmClient);
        insert.run();
    }
    t.commit();
}

// The batch, committed; then the search rows. A failure of the second step
// leaves the batch written and reaches the caller.
void upsertRows(Connection &c, const QString &tenantId, const QList<ConversationsCompanion> &rows,
                const VisibilityMap &visibility)
{
    const TableInfo &table = ConversationRow::table();
    std::vector<qint64> rowids;
    rowids.reserve(size_t(rows.size()));
    {
        QStringList problems;
        for (const auto &row : rows)
            problems += validateMask(table, presentMask(row), true);
        throwIfInvalid(table, problems);
        Transaction t(c);
        for (const auto &row : rows) {
            auto s = c.prepare(upsertSql(table, presentMask(row)));
            bindPresent(s, row);
            if (!s.step())
                throw DatabaseException(QStringLiteral("error"), QStringLiteral("upsert sans ligne rendue"));
            rowids.push_back(s.int64(0));
        }
        // A stage the agent chose stays shown until the outbox has sent it:
        // the server's copy written above does not hold it yet.
        if (!rows.isEmpty())
            c.prepare("UPDATE conversations SET stage = json_extract(o.payload_json, '$.stage'), "
                      "lost_reason = json_extract(o.payload_json, '$.lostReason'), "
                      "stage_note = json_extract(o.payload_json, '$.note'), local_dirty = 1 "
                      "FROM (SELECT conversation_id, payload_json FROM outbox WHERE rowid IN "
                      "(SELECT max(rowid) FROM outbox WHERE tenant_id = ?1 AND kind = 'set_stage' "
                      "GROUP BY conversation_id)) AS o "
                      "WHERE conversations.tenant_id = ?1 AND conversations.id = o.conversation_id")
                .bindAll(tenantId)
                .run();
        for (const auto &[conversationId, tokens] : visibility) {
            c.execute("DELETE FROM conversation_visibility WHERE tenant_id = ? AND conversation_id = ?", tenantId,
                      conversationId);
            for (const QString &token : tokens) {
                c.execute("INSERT OR REPLACE INTO conversation_visibility (tenant_id, conversation_id, token) "
                          "VALUES (?, ?, ?)",
                          tenantId, conversationId, token);
            }
        }
        t.commit();
    }
    if (!rows.isEmpty())
        writeSearchRows(c, tenantId, rows, rowids);
}

// Deletes conversations with their tokens in one batch, then their search
// rows.
void deleteConversations(Connection &c, const QString &tenantId, const QStringList &conversationIds)
{
    std::vector<qint64> rowids;
    QStringList unknown;
    {
        Transaction t(c);
        for (const QString &id : conversationIds) {
            if (const auto rowid = rowidOf(c, tenantId, id))
                rowids.push_back(*rowid);
            else
                unknown << id;
            c.execute("DELETE FROM conversations WHERE tenant_id = ? AND id = ?", tenantId, id);
            c.execute("DELETE FROM conversation_visibility WHERE tenant_id = ? AND conversation_id = ?", tenantId, id);
        }
        t.commit();
    }
    for (const qint64 rowid : rowids)
        c.execute("DELETE FROM conversations_fts WHERE rowid = ?", rowid);
    // A conversation without a row may still have a stray search row.
    for (const QString &id : unknown)
        c.execute("DELETE FROM conversations_fts WHERE tenant_id = ? AND conversation_id = ?", tenantId, id);
}

// Up to this many matches, each is looked up by rowid; beyond, the inbox
// index is walked newest first until enough matches are met.
constexpr size_t kDirectLookups = 1500;

std::vector<qint64> newestMatches(Connection &c, const QString &tenantId, const std::vector<qint64> &matches,
                                  int limit)
{
    std::vector<qint64> chosen;
    if (matches.size() <= kDirectLookups) {
        std::vector<std::pair<qint64, qint64>> timed; // (time, rowid)
        auto s = c.prepare("SELECT last_message_time FROM conversations WHERE rowid = ? AND tenant_id = ?");
        for (const qint64 rowid : matches) {
            s.bindAll(rowid, tenantId);
            if (s.step())
                timed.emplace_back(s.int64(0), rowid);
            s.reset();
        }
        const size_t n = std::min(timed.size(), size_t(std::max(limit, 0)));
        std::partial_sort(timed.begin(), timed.begin() + qsizetype(n), timed.end(),
                          [](const auto &a, const auto &b) { return a.first > b.first; });
        for (size_t i = 0; i < n; ++i)
            chosen.push_back(timed[i].second);
        return chosen;
    }
    const QSet<qint64> wanted(matches.begin(), matches.end());
    auto s = c.prepare("SELECT rowid FROM conversations WHERE tenant_id = ? ORDER BY last_message_time DESC");
    s.bindAll(tenantId);
    while (int(chosen.size()) < limit && s.step()) {
        const qint64 rowid = s.int64(0);
        if (wanted.contains(rowid))
            chosen.push_back(rowid);
    }
    return chosen;
}

// The exact search of the algorithm, without the rowid rule: every match's
// ids are read from the search table.
QList<ConversationRow> searchByIds(Connection &c, const QString &tenantId, const QString &match, int limit)
{
    auto s = c.prepare("SELECT c.* FROM (SELECT DISTINCT conversation_id AS cid FROM conversations_fts "
                       "WHERE conversations_fts MATCH ?1 AND tenant_id = ?2) AS m "
                       "CROSS JOIN conversations AS c ON c.tenant_id = ?2 AND c.id = m.cid "
                       "ORDER BY c.last_message_time DESC LIMIT ?3");
    s.bindAll(match, tenantId, limit);
    return readRows<ConversationRow>(s);
}

QList<ConversationRow> search(Connection &c, const QString &tenantId, const QString &match, int limit)
{
    std::vector<qint64> matches;
    {
        auto s = c.prepare("SELECT rowid FROM conversations_fts WHERE conversations_fts MATCH ?");
        s.bindAll(match);
        while (s.step())
            matches.push_back(s.int64(0));
    }
    if (matches.empty() || limit <= 0)
        return {};
    QList<ConversationRow> rows;
    auto read = c.prepare("SELECT * FROM conversations WHERE rowid = ?");
    auto check = c.prepare("SELECT tenant_id, conversation_id FROM conversations_fts WHERE rowid = ?");
    for (const qint64 rowid : newestMatches(c, tenantId, matches, limit)) {
        read.bindAll(rowid);
        auto row = readOne<ConversationRow>(read);
        read.reset();
        check.bindAll(rowid);
        const bool same = row && check.step() && check.text(0) == row->tenantId && check.text(1) == row->id;
        check.reset();
        if (!same) {
            // Written by another program without the rowid rule: answer the
            // exact way, and rebuild the search table at the next opening.
            c.exec("PRAGMA application_id = 0");
            return searchByIds(c, tenantId, match, limit);
        }
        rows << *row;
    }
    return rows;
}

bool exists(Connection &c, const QString &tenantId, const QString &conversationId)
{
    auto s = c.prepare("SELECT 1 FROM conversations WHERE tenant_id = ? AND id = ? LIMIT 1");
    s.bindAll(tenantId, conversationId);
    return s.step();
}

int countAll(Connection &c, const QString &tenantId)
{
    auto s = c.prepare("SELECT COUNT(*) FROM conversations WHERE tenant_id = ?");
    s.bindAll(tenantId);
    return s.step() ? int(s.int64(0)) : 0;
}

QStringList pruneCandidates(Connection &c, const QString &tenantId, const QSet<QString> &presentIds, qint64 beforeMs)
{
    QSet<QString> everyone;
    {
        auto s = c.prepare("SELECT conversation_id FROM conversation_visibility WHERE tenant_id = ? AND token = '*'");
        s.bindAll(tenantId);
        while (s.step())
            everyone.insert(s.text(0));
    }
    QStringList candidates;
    auto s = c.prepare("SELECT id FROM conversations WHERE tenant_id = ? AND last_message_time > 0 "
                       "AND last_message_time < ?");
    s.bindAll(tenantId, beforeMs);
    while (s.step()) {
        const QString id = s.text(0);
        if (!presentIds.contains(id) && !everyone.contains(id))
            candidates << id;
    }
    return candidates;
}

} // namespace

QCoro::Task<void> ConversationDao::upsertBatch(QString tenantId, QList<ConversationsCompanion> rows,
                                               VisibilityMap visibilityByConvId)
{
    if (rows.isEmpty() && visibilityByConvId.isEmpty())
        return detail::ready();
    QStringList written;
    if (!rows.isEmpty())
        written << kConversationsTable;
    if (!visibilityByConvId.isEmpty())
        written << kVisibilityTable;
    return db_.write(std::move(written), [tenantId, rows, visibilityByConvId](Connection &c) {
        upsertRows(c, tenantId, rows, visibilityByConvId);
    });
}

QCoro::Task<int> ConversationDao::updateOne(QString tenantId, QString conversationId, ConversationsCompanion changes)
{
    const quint64 mask = presentMask(changes);
    if (mask == 0)
        return detail::ready(0);
    return db_.write(kConversations, [tenantId, conversationId, changes, mask](Connection &c) {
        return updateIn(c, tenantId, conversationId, changes, mask);
    });
}

QCoro::Task<int> ConversationDao::applyLocal(QString tenantId, QString conversationId, ConversationsCompanion changes)
{
    changes.localDirty = true;
    return updateOne(std::move(tenantId), std::move(conversationId), std::move(changes));
}

QCoro::Task<int> ConversationDao::applyLocalMany(QString tenantId, QStringList conversationIds,
                                                 ConversationsCompanion changes)
{
    changes.localDirty = true;
    const quint64 mask = presentMask(changes);
    if (conversationIds.isEmpty())
        return detail::ready(0);
    return db_.transaction(kConversations, [tenantId, conversationIds, changes, mask](Connection &c) {
        int n = 0;
        for (const QString &id : conversationIds)
            n += updateIn(c, tenantId, id, changes, mask);
        return n;
    });
}

void ConversationDao::upsertIn(Connection &c, const QString &tenantId, const QList<ConversationsCompanion> &rows)
{
    if (!rows.isEmpty())
        upsertRows(c, tenantId, rows, {});
}

std::optional<ConversationRow> ConversationDao::findIn(Connection &c, const QString &tenantId,
                                                       const QString &conversationId)
{
    auto s = c.prepare("SELECT * FROM conversations WHERE tenant_id = ? AND id = ?");
    s.bindAll(tenantId, conversationId);
    return readOne<ConversationRow>(s);
}

int ConversationDao::applyLocalIn(Connection &c, const QString &tenantId, const QString &conversationId,
                                  ConversationsCompanion changes)
{
    changes.localDirty = true;
    return updateIn(c, tenantId, conversationId, changes, presentMask(changes));
}

Subscription ConversationDao::watchOne(QString tenantId, QString conversationId,
                                       std::function<void(std::optional<ConversationRow>)> onRow, ErrorHandler onError)
{
    return db_.watch<std::optional<ConversationRow>>(
        kConversations,
        [tenantId, conversationId](Connection &c) {
            auto s = c.prepare("SELECT * FROM conversations WHERE tenant_id = ? AND id = ?");
            s.bindAll(tenantId, conversationId);
            return readOne<ConversationRow>(s);
        },
        std::move(onRow), std::move(onError));
}

Subscription ConversationDao::watchList(int limit, QString tenantId, RowsHandler onRows, ErrorHandler onError)
{
    return watchFiltered(limit, std::move(tenantId), {}, std::move(onRows), std::move(onError));
}

Subscription ConversationDao::watchFiltered(int limit, QString tenantId, ConversationFilter filter, RowsHandler onRows,
                                            ErrorHandler onError)
{
    const QByteArray sql = filteredSql(filter, false);
    return db_.watch<QList<ConversationRow>>(
        kConversations,
        [sql, limit, tenantId, filter](Connection &c) {
            auto s = c.prepare(sql);
            const int next = bindFilter(s, tenantId, filter);
            s.bind(next, limit);
            return readRows<ConversationRow>(s);
        },
        std::move(onRows), std::move(onError));
}

QCoro::Task<int> ConversationDao::countFiltered(QString tenantId, ConversationFilter filter)
{
    return db_.read([tenantId, filter](Connection &c) {
        auto s = c.prepare(filteredSql(filter, true));
        bindFilter(s, tenantId, filter);
        return s.step() ? int(s.int64(0)) : 0;
    });
}

QCoro::Task<int> ConversationDao::count(QString tenantId)
{
    return db_.read([tenantId](Connection &c) { return countAll(c, tenantId); });
}

QCoro::Task<QList<ConversationRow>> ConversationDao::fetchOlder(QDateTime before, QString tenantId)
{
    const qint64 beforeMs = before.toMSecsSinceEpoch();
    return db_.read([tenantId, beforeMs](Connection &c) {
        return rowsOf(c,
                      "SELECT * FROM conversations WHERE tenant_id = ? AND last_message_time < ? AND blocked = 0 "
                      "ORDER BY last_message_time DESC LIMIT 50",
                      tenantId, beforeMs);
    });
}

QCoro::Task<QList<ConversationRow>> ConversationDao::listContactsPage(int limit, QString tenantId,
                                                                      std::optional<QString> afterNameLower)
{
    return db_.read([limit, tenantId, afterNameLower](Connection &c) {
        if (afterNameLower && !afterNameLower->isEmpty()) {
            return rowsOf(c,
                          "SELECT * FROM conversations WHERE tenant_id = ? AND contact_name_lower > ? "
                          "ORDER BY contact_name_lower ASC LIMIT ?",
                          tenantId, *afterNameLower, limit);
        }
        return rowsOf(c, "SELECT * FROM conversations WHERE tenant_id = ? ORDER BY contact_name_lower ASC LIMIT ?",
                      tenantId, limit);
    });
}

QCoro::Task<QList<ConversationRow>> ConversationDao::searchFts(QString tenantId, QString text, int limit)
{
    const QString match = ftsMatchOf(text);
    if (match.isEmpty())
        return detail::ready(QList<ConversationRow>{});
    return db_.read([tenantId, match, limit](Connection &c) { return search(c, tenantId, match, limit); });
}

QCoro::Task<bool> ConversationDao::existe(QString tenantId, QString conversationId)
{
    return db_.read([tenantId, conversationId](Connection &c) { return exists(c, tenantId, conversationId); });
}

QCoro::Task<void> ConversationDao::retenirSiAbsente(QString tenantId, ConversationsCompanion row)
{
    // The read and the write run in one job, so nothing slips between them.
    return db_.write(kBoth, [tenantId, row](Connection &c) {
        const QString id = row.id.value();
        if (exists(c, tenantId, id))
            return;
        upsertRows(c, tenantId, {row}, everyoneMay(id));
    });
}

QCoro::Task<void> ConversationDao::grantVisibility(QString tenantId, QStringList conversationIds, QString token)
{
    if (token.isEmpty() || conversationIds.isEmpty())
        return detail::ready();
    return db_.transaction(kVisibility, [tenantId, conversationIds, token](Connection &c) {
        for (const QString &id : conversationIds) {
            c.execute("INSERT OR REPLACE INTO conversation_visibility (tenant_id, conversation_id, token) "
                      "VALUES (?, ?, ?)",
                      tenantId, id, token);
        }
    });
}

QCoro::Task<void> ConversationDao::deleteOne(QString tenantId, QString conversationId)
{
    return db_.write(kBoth, [tenantId, conversationId](Connection &c) {
        deleteConversations(c, tenantId, {conversationId});
    });
}

QCoro::Task<int> ConversationDao::retirerAbsentes(QString tenantId, QSet<QString> presentIds, qint64 beforeMs)
{
    return db_.write(kBoth, [tenantId, presentIds, beforeMs](Connection &c) {
        const QStringList candidates = pruneCandidates(c, tenantId, presentIds, beforeMs);
        if (candidates.isEmpty() || 2 * candidates.size() > countAll(c, tenantId))
            return 0;
        deleteConversations(c, tenantId, candidates);
        return int(candidates.size());
    });
}

Subscription ConversationDao::watchFollowUpsDue(QString tenantId, qint64 atMs, RowsHandler onRows, ErrorHandler onError)
{
    return db_.watch<QList<ConversationRow>>(
        kConversations,
        [tenantId, atMs](Connection &c) {
            return rowsOf(c,
                          "SELECT * FROM conversations WHERE tenant_id = ? AND follow_up_active = 1 "
                          "AND follow_up_due_at <= ? ORDER BY follow_up_due_at ASC",
                          tenantId, atMs);
        },
        std::move(onRows), std::move(onError));
}

Subscription ConversationDao::watchBlocked(QString tenantId, RowsHandler onRows, ErrorHandler onError)
{
    return db_.watch<QList<ConversationRow>>(
        kConversations,
        [tenantId](Connection &c) {
            return rowsOf(c,
                          "SELECT * FROM conversations WHERE tenant_id = ? AND blocked = 1 "
                          "ORDER BY last_message_time DESC LIMIT 200",
                          tenantId);
        },
        std::move(onRows), std::move(onError));
}

} // namespace kovra::db
