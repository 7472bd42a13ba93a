#pragma once
// The live mirrors of the hosted database into the local store while a user
// is signed in. Each engine holds one resilient listener (safeSnapshots)
// and writes what arrives with insert-or-replace: the server always wins,
// local unsent changes and their localDirty mark included.
//
// start() always stops the current listener first (so it restarts); stop()
// cancels it and a stopped engine writes nothing more. None of them waits
// for data. Snapshot handlers are not serialised: each is started without
// waiting for the previous one, and their writes reach the store in the
// order they are issued.
#include "utils/subscription.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kovra {

namespace db {
class AppDatabase;
}

// The 300 most recent conversations of the workspace, into `conversations`
// and `conversation_visibility`.
class ConversationSyncEngine
{
public:
    static constexpr int kLimit = 300;
    // A snapshot with more document changes than this calls no change callback.
    static constexpr int kMaxChangesForCallback = 10;

    // Called with a conversation and the milliseconds of its last message.
    using ChangeCallback = std::function<void(QString conversationId, qint64 lastMessageTimeMs)>;

    ConversationSyncEngine(db::AppDatabase &db, QString tenantId, ChangeCallback onChange);
    ~ConversationSyncEngine();
    void start();
    void stop();
    bool listening() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The counter documents "_all", "_pool" and the user's, into `chip_counters`.
// A document that does not exist leaves its local copy as it was. A uid
// equal to "_all" or "_pool" is followed once; an empty one adds nothing.
class CountersSyncEngine
{
public:
    CountersSyncEngine(db::AppDatabase &db, QString tenantId);
    ~CountersSyncEngine();
    void start(const QString &uid);
    void stop();
    // The counter documents listened to, in order (tests).
    QStringList followedDocuments() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The newest `limit` messages of one opened conversation, into `messages`.
class MessageSyncEngine
{
public:
    static constexpr int kDefaultLimit = 80;

    MessageSyncEngine(db::AppDatabase &db, QString tenantId, QString conversationId);
    ~MessageSyncEngine();
    void start(int limit = kDefaultLimit);
    void stop();
    bool listening() const;
    int limit() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The document of one opened conversation, into its `conversations` row.
class ConversationDocSyncEngine
{
public:
    ConversationDocSyncEngine(db::AppDatabase &db, QString tenantId, QString conversationId);
    ~ConversationDocSyncEngine();
    void start();
    void stop();
    bool listening() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace kovra
