#pragma once
// The only code that reads and writes the local conversations, their
// visibility tokens and the full-text search table. Every operation works
// inside one workspace and filters on it. Watches emit on registration and
// again after every write to `conversations` made through the same store.
#include "db/database.h"
#include "db/tables.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <optional>

namespace kovra::db {

// Conversation id -> its visibility tokens, in the caller's order.
using VisibilityMap = QList<QPair<QString, QStringList>>;

// The filters of the inbox chips; each given one must match by equality,
// and `unreadOnly` keeps the conversations with unread messages.
// Each member has its own initialiser, so that a designated initialiser may
// name only the criteria it sets.
struct ConversationFilter
{
    std::optional<QString> assignedTo = std::nullopt;
    std::optional<QString> city = std::nullopt;
    std::optional<QString> stage = std::nullopt;
    std::optional<QString> status = std::nullopt;
    bool unreadOnly = false;
};

using RowsHandler = std::function<void(QList<ConversationRow>)>;

class ConversationDao
{
public:
    explicit ConversationDao(Database &db) : db_(db) {}

    // In one batch: inserts every record, replacing the row with the same
    // key whole (absent fields take their defaults, so localDirty returns to
    // false); then, for each entry of the map, replaces the conversation's
    // tokens. Afterwards the records' search rows are rewritten. Nothing
    // happens when both are empty.
    QCoro::Task<void> upsertBatch(QString tenantId, QList<ConversationsCompanion> rows,
                                  VisibilityMap visibilityByConvId = {});

    // Writes the present fields of `changes` and marks the row locally
    // changed; inserts nothing. Answers the rows changed (0 or 1).
    QCoro::Task<int> applyLocal(QString tenantId, QString conversationId, ConversationsCompanion changes);
    // The same on every listed conversation, in one transaction (one change
    // for the lists that watch the table); answers the rows changed.
    QCoro::Task<int> applyLocalMany(QString tenantId, QStringList conversationIds, ConversationsCompanion changes);
    // The same, inside a transaction of the caller's that declares
    // `conversations`.
    // upsertBatch's records (no tokens) and the row of one conversation,
    // inside a transaction of the caller's that declares `conversations`.
    static void upsertIn(Connection &c, const QString &tenantId, const QList<ConversationsCompanion> &rows);
    static std::optional<ConversationRow> findIn(Connection &c, const QString &tenantId, const QString &conversationId);
    static int applyLocalIn(Connection &c, const QString &tenantId, const QString &conversationId,
                            ConversationsCompanion changes);

    // Writes the present fields of `changes` on the row, and nothing else.
    QCoro::Task<int> updateOne(QString tenantId, QString conversationId, ConversationsCompanion changes);

    Subscription watchOne(QString tenantId, QString conversationId,
                          std::function<void(std::optional<ConversationRow>)> onRow, ErrorHandler onError = {});

    // The workspace's conversations that are not blocked, newest first.
    Subscription watchList(int limit, QString tenantId, RowsHandler onRows, ErrorHandler onError = {});
    Subscription watchFiltered(int limit, QString tenantId, ConversationFilter filter, RowsHandler onRows,
                               ErrorHandler onError = {});
    QCoro::Task<int> countFiltered(QString tenantId, ConversationFilter filter = {});

    // Every conversation of the workspace, blocked ones included.
    QCoro::Task<int> count(QString tenantId);

    // At most 50 non-blocked conversations whose last message is strictly
    // earlier than `before`, newest first.
    QCoro::Task<QList<ConversationRow>> fetchOlder(QDateTime before, QString tenantId);

    // Conversations by lower-cased name (blocked ones included), after
    // `afterNameLower` when given and not empty.
    QCoro::Task<QList<ConversationRow>> listContactsPage(int limit, QString tenantId,
                                                         std::optional<QString> afterNameLower = std::nullopt);

    // Full-text search: the conversations (blocked ones included) whose
    // name, company, phones, e-mail or client number begin with every typed
    // word, accents ignored, newest first.
    QCoro::Task<QList<ConversationRow>> searchFts(QString tenantId, QString text, int limit);

    QCoro::Task<bool> existe(QString tenantId, QString conversationId);

    // Writes the record with the token "*" when no row of that id exists;
    // leaves an existing row untouched.
    QCoro::Task<void> retenirSiAbsente(QString tenantId, ConversationsCompanion row);

    // Adds the token to each conversation (insert or replace); nothing for
    // an empty token.
    QCoro::Task<void> grantVisibility(QString tenantId, QStringList conversationIds, QString token);

    // Deletes the conversation and its tokens, then its search rows. Its
    // messages stay.
    QCoro::Task<void> deleteOne(QString tenantId, QString conversationId);

    // After a complete pass over the server's conversations begun at
    // `beforeMs`: removes the local ones the server did not return (last
    // message between 0 and beforeMs, no "*" token), unless they are more
    // than half of the workspace's. Answers how many were removed.
    QCoro::Task<int> retirerAbsentes(QString tenantId, QSet<QString> presentIds, qint64 beforeMs);

    // Conversations with an active follow-up due at or before `atMs`,
    // soonest first.
    Subscription watchFollowUpsDue(QString tenantId, qint64 atMs, RowsHandler onRows, ErrorHandler onError = {});
    // At most 200 blocked conversations, newest first.
    Subscription watchBlocked(QString tenantId, RowsHandler onRows, ErrorHandler onError = {});

private:
    Database &db_;
};

// The full-text match expression of typed text: lower-cased, cut on every
// run of characters other than letters, digits, "@" and "."; each fragment
// that holds a letter or a digit becomes a quoted prefix term ("word"*);
// terms joined by one blank (all must match). Empty when nothing is left.
QString ftsMatchOf(const QString &text);

// The five business values of a conversation's business JSON as the search
// table stores them: entreprise, telWhatsapp, telAppel, email, idmClient
// (each '' when absent; all '' when the text is not a JSON object).
struct BusinessTexts
{
    QString entreprise;
    QString telWhatsapp;
    QString telAppel;
    QString email;
    QString idmClient;
};
BusinessTexts businessTextsOf(const QString &voravodaJson);

} // namespace kovra::db
