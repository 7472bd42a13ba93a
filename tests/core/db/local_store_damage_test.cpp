// A local store found damaged at opening is set aside under a dated name and
// a new one created; the work it held that the server has not yet had (the
// outbox and its stock lines) is carried over as far as it can be read, and
// the user is told once, in French, what was kept and what could not be.
#include "store_fixture.h"

#include "db/outbox_dao.h"
#include "support/damaged_files.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::db::testing {
namespace {

using kovra::test::pagesOf;
using kovra::test::scribble;

class LocalStoreDamage : public StoreTest
{
protected:
    // Conversations enough to spread over many pages, and `pieces` queued
    // operations, each with two stock lines.
    void fill(int pieces)
    {
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                            "INSERT INTO conversations(tenant_id, id, contact_name, phone, last_message_time) "
                            "SELECT 't1', 'c' || i, printf('Client %d %s', i, hex(randomblob(60))), '+2250700' || i, i "
                            "FROM n"));
        for (int i = 1; i <= pieces; ++i) {
            const QString id = QStringLiteral("piece-%1").arg(i);
            await(store->outboxDao().enqueue(OutboxCompanion::insert(
                id, QStringLiteral("t1"), QStringLiteral("vente"),
                QStringLiteral("{\"montant\":%1,\"note\":\"%2\"}").arg(i * 100).arg(QString(150, QLatin1Char('x'))), i,
                i)));
            for (const char *product : {"p1", "p2"})
                exec(QStringLiteral("INSERT INTO outbox_stock(local_id, tenant_id, product_id, type, delta, created_at) "
                                    "VALUES(?, 't1', ?, 'vente', -1, ?)"),
                     {id, QString::fromLatin1(product), i});
        }
        await(store->close());
        store.reset();
    }

    void reopen(QStringList *notices)
    {
        store = std::make_unique<AppDatabase>(path());
        store->db().setDamageNotice([notices](const QString &text) { notices->append(text); });
    }

    QStringList asideFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("kovra.endommage-*.sqlite")}, QDir::Files);
    }
};

TEST_F(LocalStoreDamage, QueuedWorkIsCarriedIntoTheNewStoreAndTheUserToldWhatWasLost)
{
    struct Case
    {
        const char *name;
        const char *object; // whose leaf page gets garbage
        int pageIndex;
        bool piecesLost;
    };
    const Case cases[] = {
        {"cache des conversations", "conversations", 3, false},
        {"file d'envoi", "outbox", 2, true},
    };
    constexpr int kPieces = 150;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (store) {
            await(store->close());
            store.reset();
        }
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        store = std::make_unique<AppDatabase>(path());
        fill(kPieces);
        const QList<int> pages = pagesOf(path(), QLatin1String(c.object));
        ASSERT_GT(pages.size(), c.pageIndex);
        ASSERT_TRUE(scribble(path(), pages.at(c.pageIndex)));
        const QByteArray damaged = [&] {
            QFile f(path());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        QStringList notices;
        reopen(&notices);
        const int pieces = scalar(QStringLiteral("SELECT count(*) FROM outbox")).toInt();
        ASSERT_TRUE(kovra::test::waitUntil([&] { return !notices.isEmpty(); }));
        kovra::test::pumpEvents(20);
        ASSERT_EQ(notices.size(), 1); // told once
        const QString &notice = notices.first();

        // The damaged file is kept, byte for byte, under a dated name.
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(dir.filePath(aside.first())))) << notice.toStdString();

        // The new store is whole and at the current version; the cache starts empty.
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), AppDatabase::schemaVersion);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM conversations")).toInt(), 0);

        if (!c.piecesLost) {
            EXPECT_EQ(pieces, kPieces);
            EXPECT_TRUE(notice.contains(QStringLiteral("Les %1 opérations en attente d'envoi ont toutes été récupérées")
                                            .arg(kPieces)))
                << notice.toStdString();
        } else {
            EXPECT_LT(pieces, kPieces);
            EXPECT_GT(pieces, kPieces / 2);
            EXPECT_TRUE(notice.contains(QStringLiteral("%1 opérations en attente d'envoi n'ont pas pu être récupérées")
                                            .arg(kPieces - pieces)))
                << notice.toStdString();
        }
        // Every piece carried over is whole, with its stock lines, and can be sent.
        const auto rows = select(QStringLiteral("SELECT local_id, payload_json, status, created_at FROM outbox"));
        for (const QVariantMap &row : rows) {
            const int i = row.value(QStringLiteral("local_id")).toString().section(u'-', 1).toInt();
            EXPECT_EQ(row.value(QStringLiteral("payload_json")).toString(),
                      QStringLiteral("{\"montant\":%1,\"note\":\"%2\"}").arg(i * 100).arg(QString(150, QLatin1Char('x'))));
            EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
            EXPECT_EQ(row.value(QStringLiteral("created_at")).toInt(), i);
        }
        // The stock lines of the pieces kept, and none of a piece lost (it would count as stock still queued).
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM outbox_stock")).toInt(), 2 * pieces);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM outbox_stock s WHERE NOT EXISTS (SELECT 1 FROM outbox o "
                                        "WHERE o.local_id = s.local_id)"))
                      .toInt(),
                  0);
        const auto next = await(store->outboxDao().nextPending(QStringLiteral("t1")));
        EXPECT_FALSE(next.isEmpty());
    }
}

TEST_F(LocalStoreDamage, AFileThatIsNotADatabaseIsSetAsideAndTheStoreCreatedAgain)
{
    await(store->close());
    store.reset();
    QFile garbage(path());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    QStringList notices;
    reopen(&notices);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM outbox")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), AppDatabase::schemaVersion);
    ASSERT_EQ(asideFiles().size(), 1);
    ASSERT_TRUE(kovra::test::waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_TRUE(notices.first().contains(QStringLiteral("Des opérations en attente d'envoi n'ont pas pu être lues")))
        << notices.first().toStdString();
}

TEST_F(LocalStoreDamage, ASoundStoreOpensAsBeforeAndNothingIsSetAside)
{
    QStringList notices;
    fill(5);
    reopen(&notices);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM outbox")).toInt(), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM conversations")).toInt(), 600);
    kovra::test::pumpEvents(20);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(asideFiles().isEmpty());
}

} // namespace
} // namespace kovra::db::testing
