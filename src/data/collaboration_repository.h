#pragma once
// The staff side of a customer conversation: who handles it, its work
// status, whether the AI agent keeps quiet on it, the staff's internal
// notes, the same changes over many conversations at once, and the team
// lists the member pickers offer.
//
// A change to a conversation's own fields is first echoed into the local
// conversation row (marked as changed on this device) so that the lists,
// which read the local store, show it at once; then it is merge-written to
// tenants/<tenantId>/conversations/<id>. A failed echo is ignored; a failed
// server write reaches the caller and the echo stays.
//
// The repository holds nothing but its workspace and its database: a caller
// builds one, uses it and drops it. Operations copy what they need, so a
// repository may go away while one of its tasks is still running.
#include "data/resilient_stream.h"
#include "platform/backend/firestore.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kovra {

// One note of the staff on a conversation, as read back.
struct InternalNote
{
    QString id;
    QString text;       // "" when missing
    QString authorUid;  // "" when missing
    QString authorName; // "Agent" when missing
    // Local time; the device's current time while the server has not set it.
    QDateTime createdAt;

    bool operator==(const InternalNote &) const = default;
};

// A member of the workspace as the simple pickers list it.
struct TeamMember
{
    QString name;
    QString uid;

    bool operator==(const TeamMember &) const = default;
};

// A member with the civility the agent pickers show before the name.
struct TeamAgent
{
    QString civility; // trimmed, lower case; "" when none
    QString displayName;
    QString label; // "M. ", "Mme " or nothing, then the display name
    QString uid;

    bool operator==(const TeamAgent &) const = default;
};

class CollaborationRepository
{
public:
    // Writes of a bulk change per database batch; batches are committed one
    // after the other.
    static constexpr int kLot = 400;

    // `firestore` null: the application's database (BackendServices).
    explicit CollaborationRepository(QString tenantId, backend::Firestore *firestore = nullptr);

    const QString &tenantId() const { return tenantId_; }

    // The status is stored as given ("open", "pending", "resolved").
    QCoro::Task<void> setStatus(QString conversationId, QString status);

    // Both absent unassigns: null is written for both fields. With a
    // non-empty uid the conversation becomes visible to that member on this
    // device, and once the server has the change the member is told
    // ("notifyAssignment", not awaited, its failure without effect).
    QCoro::Task<void> assign(QString conversationId, std::optional<QString> uid = std::nullopt,
                             std::optional<QString> name = std::nullopt);

    // Muted: "aiMuted" true; otherwise the field is removed (never false).
    QCoro::Task<void> setAiMuted(QString conversationId, bool muted);

    // The text is trimmed, not checked: callers refuse an empty note. Nothing
    // is written locally. Completes with the new note's reference once the
    // server has it.
    QCoro::Task<backend::DocumentRef> addNote(QString conversationId, QString authorName, QString authorUid,
                                              QString text);

    // The notes, newest first, again after every change; resubscribes by
    // itself after errors (only repeated errors reach onError).
    Subscription watchNotes(QString conversationId, std::function<void(QList<InternalNote>)> onNotes,
                            StreamErrorCallback onError = {}) const;

    QCoro::Task<void> deleteNote(QString conversationId, QString noteId);

    // Bulk changes: the echo for every id, then batches of at most kLot
    // writes in list order. A failed commit ends the change with its error:
    // the batches before it stay written, the later ones are not sent.
    QCoro::Task<void> bulkStatus(QStringList conversationIds, QString status);
    // An absent or empty stage takes the conversations out of the pipeline
    // (stage, time, reason and note removed). Otherwise the server sets the
    // time; an empty reason and a blank note are removed.
    QCoro::Task<void> bulkStage(QStringList conversationIds, std::optional<QString> stage = std::nullopt,
                                std::optional<QString> lostReason = std::nullopt,
                                std::optional<QString> note = std::nullopt);
    // As assign, without telling anyone.
    QCoro::Task<void> bulkAssign(QStringList conversationIds, std::optional<QString> uid = std::nullopt,
                                 std::optional<QString> name = std::nullopt);

    // Every user record of the workspace, whatever its role, sorted by name
    // (lower-cased, code unit order). Read from the cache when offline,
    // else from the server within 8 s with the cache behind it.
    QCoro::Task<QList<TeamMember>> teamMembers();
    // The same records with their civility, sorted by label.
    QCoro::Task<QList<TeamAgent>> teamAgents();

private:
    QString tenantId_;
    backend::Firestore *firestore_ = nullptr;
};

} // namespace kovra
