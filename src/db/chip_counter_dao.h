#pragma once
// The device's copies of the workspace's counter documents ("_all", "_pool"
// and one per user), written by the counters synchronisation. The inbox
// chips read the live documents, not these copies.
#include "db/database.h"
#include "db/tables.h"

#include <QCoroTask>
#include <optional>

namespace kovra::db {

class ChipCounterDao
{
public:
    explicit ChipCounterDao(Database &db) : db_(db) {}

    // Inserts the row; when the workspace already has a row for that
    // document, writes its other columns instead (absent ones take their
    // defaults). A record without workspace or document writes nothing and
    // fails with "validation".
    QCoro::Task<void> upsert(ChipCountersCompanion row);

    // The copy of one counter document, none when it was never written.
    QCoro::Task<std::optional<ChipCounterRow>> get(QString tenantId, QString docId);

private:
    Database &db_;
};

} // namespace kovra::db
