#pragma once
// The reports the staff file about a contact for the workspace's
// administrator (tenants/<tenantId>/reports). A report is written on the
// device first and goes up with the link: offline, it stands in the
// device's queue of pending writes and the call returns at once.
#include <QCoroTask>
#include <QString>

namespace kovra {

namespace backend {
class Firestore;
}

class ReportRepository
{
public:
    // `firestore` null: the application's database (BackendServices).
    explicit ReportRepository(QString tenantId, backend::Firestore *firestore = nullptr);

    // A new document {conversationId, contactName, motif, note (trimmed),
    // reporterUid, reporterName, status "open", createdAt (server time)}.
    QCoro::Task<void> signaler(QString contactName, QString conversationId, QString motif, QString note,
                               QString reporterName, QString reporterUid) const;

private:
    QString tenantId_;
    backend::Firestore *firestore_ = nullptr;
};

} // namespace kovra
