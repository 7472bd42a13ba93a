// The device's copies of the counter documents.
#include "db/chip_counter_dao.h"
#include "store_fixture.h"

using namespace kovra::db;
using namespace kovra::db::testing;

namespace {

class ChipCounterDaoTest : public StoreTest
{
protected:
    ChipCounterDao &dao() { return store->chipCounterDao(); }

    static ChipCountersCompanion copy(const QString &tenant, const QString &doc, const QString &json,
                                      std::optional<qint64> at)
    {
        auto c = ChipCountersCompanion::insert(tenant, doc);
        c.countersJson = json;
        if (at)
            c.updatedAt = *at;
        return c;
    }
};

TEST_F(ChipCounterDaoTest, UpsertInsertsThenUpdatesTheSameDocumentOfTheSameWorkspace)
{
    EXPECT_FALSE(await(dao().get("t1", "_all")).has_value());
    await(dao().upsert(copy("t1", "_all", R"({"total":3})", 100)));
    await(dao().upsert(copy("t2", "_all", R"({"total":9})", 100)));
    await(dao().upsert(copy("t1", "_all", R"({"total":4})", 200)));

    const auto row = await(dao().get("t1", "_all"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->countersJson, QStringLiteral(R"({"total":4})"));
    EXPECT_EQ(row->updatedAt, std::optional<qint64>(200));
    EXPECT_EQ(await(dao().get("t2", "_all"))->countersJson, QStringLiteral(R"({"total":9})"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM chip_counters").toInt(), 2);
}

TEST_F(ChipCounterDaoTest, AnUpdateWithoutTheOtherColumnsPutsTheirDefaultsBack)
{
    await(dao().upsert(copy("t1", "u1", R"({"mine":2})", 100)));
    await(dao().upsert(ChipCountersCompanion::insert("t1", "u1")));
    const auto row = await(dao().get("t1", "u1"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->countersJson, QStringLiteral("{}"));
    EXPECT_FALSE(row->updatedAt.has_value());
}

TEST_F(ChipCounterDaoTest, ARecordWithoutItsKeyWritesNothing)
{
    ChipCountersCompanion noDoc;
    noDoc.tenantId = QStringLiteral("t1");
    noDoc.countersJson = QStringLiteral("{}");
    try {
        await(dao().upsert(noDoc));
        FAIL() << "the record was accepted";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("validation"));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM chip_counters").toInt(), 0);
}

} // namespace
