#pragma once
// The workspace's quick replies (tenants/<t>/quickReplies): read live in
// shortcut order through the resilient query stream (the composer's cache),
// saved, deleted with their stored media, and the test of a free shortcut
// (the quick-replies settings). Templates may carry slash shortcuts too, so
// a shortcut a template uses is taken.
//
// Writes stand on the device at once and go up with the link (offline, or
// when the server is slow past the local-write limit); a refusal that comes
// within the limit reaches the caller.
#include "data/resilient_stream.h"
#include "models/quick_reply.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

namespace backend {
class Firestore;
}

class QuickReplyRepository
{
public:
    // `firestore` null: the application's database (BackendServices).
    explicit QuickReplyRepository(QString tenantId, backend::Firestore *firestore = nullptr)
        : tenantId_(std::move(tenantId)), firestore_(firestore)
    {
    }

    QString collectionPath() const { return QStringLiteral("tenants/%1/quickReplies").arg(tenantId_); }
    // Every snapshot gives the whole list.
    Subscription watch(std::function<void(QList<QuickReply>)> onValue, StreamErrorCallback onError = {}) const;

    // The content's stored form with the shortcut (trimmed, lower case),
    // `expand`, the trimmed sector label and `demoPublique` only when given.
    // Without an identifier a new document with its creation time; with one
    // a merge, so that the fields not written keep their stored values.
    // Completes with the identifier written.
    QCoro::Task<QString> save(AutoMessageContent content, std::optional<bool> demoPublique, QString demoSecteur,
                              bool expand, std::optional<QString> id, QString shortcut) const;
    // Deletes the document, then its stored media (never a file of the
    // media library; a failure there is ignored).
    QCoro::Task<void> remove(QString id) const;
    // Used by another quick reply than `editingId`, or by a template; an
    // empty shortcut is never taken. Read failures reach the caller.
    QCoro::Task<bool> shortcutTaken(QString shortcut, std::optional<QString> editingId = std::nullopt) const;

private:
    backend::Firestore *db() const;

    QString tenantId_;
    backend::Firestore *firestore_ = nullptr;
};

} // namespace kovra
