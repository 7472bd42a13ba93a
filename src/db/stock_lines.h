#pragma once
// The stock lines of queued operations (table outbox_stock): the rule that
// derives them from an outbox row, and the rebuild of the whole table from
// the outbox, which the schema upgrade to version 8 runs. The outbox access
// object uses both when it queues, retries or re-indexes a row.
#include "db/connection.h"
#include "db/tables.h"

#include <functional>

namespace kovra::db {

// The lines of one outbox row: for a delivered sale ("register_operation"),
// one "vente" line per stocked product with minus the summed quantity; for a
// stock move ("register_stock_moves") not awaiting validation, one line per
// product of the move's type and branch (entree +, sortie -, inventaire the
// count; other types and zero deltas give nothing, except an inventory of
// 0). Products in order of first appearance. Empty for any other kind and
// for a payload that is not a JSON object.
QList<OutboxStockCompanion> lignesStockDeLaCharge(qint64 createdAt, const QString &kind, const QString &localId,
                                                  const QString &payloadJson, const QString &tenantId);

// Worker side, in one transaction (a savepoint inside the caller's): deletes
// every stock line, then reads the outbox rows that are not "failed", oldest
// first, 2000 at a time, and inserts each page's lines in one go (replacing
// lines with the same key); stops after an empty or short page. Returns the
// number of outbox rows read. `onPage`, when given, is told each page's size.
int reconstruireIndexStock(Connection &c, const std::function<void(int)> &onPage = {});

} // namespace kovra::db
