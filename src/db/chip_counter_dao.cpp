#include "db/chip_counter_dao.h"

namespace kovra::db {

namespace {
const QStringList kChipCounters{QStringLiteral("chip_counters")};
}

QCoro::Task<void> ChipCounterDao::upsert(ChipCountersCompanion row)
{
    return db_.write(kChipCounters, [row](Connection &c) {
        const TableInfo &table = ChipCounterRow::table();
        const quint64 mask = presentMask(row);
        throwIfInvalid(table, validateMask(table, mask, true));
        auto s = c.prepare(upsertSql(table, mask));
        bindPresent(s, row);
        s.run();
    });
}

QCoro::Task<std::optional<ChipCounterRow>> ChipCounterDao::get(QString tenantId, QString docId)
{
    return db_.read([tenantId, docId](Connection &c) {
        auto s = c.prepare("SELECT * FROM chip_counters WHERE tenant_id = ? AND doc_id = ?");
        s.bindAll(tenantId, docId);
        return readOne<ChipCounterRow>(s);
    });
}

} // namespace kovra::db
