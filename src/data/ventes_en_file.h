#pragma once
// The sales still waiting in the device's outbox, as operation records, and
// their merge with the server's list: least form of the activity views'
// helpers, used by the operations repository when it lists one seller's
// sales. A queued sale reads as an operation whose id is "file:<local id>"
// and whose creation time is the time it was queued.
#include "models/operation.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kovra {

namespace db {
class AppDatabase;
}

// The seller whose queued sales are read; each field fills a queued sale
// that lacks it.
struct VendeurLocal
{
    QString uid;
    QString nom;
    QString ville;
};

// The operations created in [debut, fin), in their order.
QList<FieldOperation> dansLaPeriode(const QList<FieldOperation> &operations, const QDateTime &debut,
                                    const QDateTime &fin);
// All server operations, then each queued one whose "iu" is empty or not
// among the server operations'.
QList<FieldOperation> fusionnerAvecLaFile(const QList<FieldOperation> &serveur, const QList<FieldOperation> &file);
// The workspace's sales queued now ("register_operation", pending or in
// flight), oldest first; an empty list when the read fails.
QCoro::Task<QList<FieldOperation>> ventesEnFileMaintenant(db::AppDatabase &db, QString tenantId, VendeurLocal vendeur);
// The same on the application's local store.
QCoro::Task<QList<FieldOperation>> ventesEnFileMaintenant(QString tenantId, VendeurLocal vendeur);

} // namespace kovra
