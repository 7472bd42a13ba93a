// A damaged file is told apart from a sound, an empty and a missing one;
// set aside, it keeps its log; what it still holds of a table is read back
// row by row around the damaged pages, and what is lost is counted.
#include "platform/sqlite/file_health.h"

#include "support/damaged_files.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kovra::test {
namespace {

using sqlite::FileHealth;

bool run(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

class FileHealthTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A file with a table `work` of `rows` rows (an index on its key) beside
    // a larger table `cache`, both over many pages.
    QString makeFile(const QString &name, int rows, bool wal = true)
    {
        const QString path = dir.filePath(name);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        if (wal) {
            EXPECT_TRUE(run(db, "PRAGMA journal_mode=WAL"));
        }
        EXPECT_TRUE(run(db, "CREATE TABLE work(key TEXT NOT NULL UNIQUE, body TEXT NOT NULL, n INTEGER)"));
        EXPECT_TRUE(run(db, "CREATE TABLE cache(id INTEGER PRIMARY KEY, body BLOB)"));
        EXPECT_TRUE(run(db, "BEGIN"));
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO work(key, body, n) VALUES(?1, ?2, ?3)", -1, &st, nullptr);
        for (int i = 1; i <= rows; ++i) {
            const QByteArray key = QByteArray("piece-") + QByteArray::number(i);
            const QByteArray body = QByteArray(120, 'a' + char(i % 26));
            sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, body.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, i);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        EXPECT_TRUE(run(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                            "INSERT INTO cache(id, body) SELECT i, randomblob(900) FROM n"));
        EXPECT_TRUE(run(db, "COMMIT"));
        sqlite3_close_v2(db);
        return path;
    }

    static int rowsOnPage(const QString &path, int page)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT ncell FROM dbstat WHERE pageno = ?1", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, page);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        return n;
    }

    QTemporaryDir dir;
};

TEST_F(FileHealthTest, TellsDamagedFilesFromSoundEmptyAndMissingOnes)
{
    struct Case
    {
        const char *name;
        std::function<QString()> make;
        FileHealth::State expected;
    };
    const Case cases[] = {
        {"absent", [&] { return dir.filePath(QStringLiteral("none.sqlite")); }, FileHealth::State::Absent},
        {"vide",
         [&] {
             const QString p = dir.filePath(QStringLiteral("empty.sqlite"));
             emptyFile(p);
             return p;
         },
         FileHealth::State::Empty},
        {"saine", [&] { return makeFile(QStringLiteral("sound.sqlite"), 300); }, FileHealth::State::Sound},
        {"page d'une table écrasée",
         [&] {
             const QString p = makeFile(QStringLiteral("table.sqlite"), 300);
             scribble(p, pagesOf(p, QStringLiteral("cache")).at(3));
             return p;
         },
         FileHealth::State::Damaged},
        {"page d'un index écrasée",
         [&] {
             const QString p = makeFile(QStringLiteral("index.sqlite"), 600);
             scribble(p, pagesOf(p, QStringLiteral("sqlite_autoindex_work_1")).at(1));
             return p;
         },
         FileHealth::State::Damaged},
        {"en-tête écrasé",
         [&] {
             const QString p = makeFile(QStringLiteral("header.sqlite"), 10, false);
             scribble(p, 1);
             return p;
         },
         FileHealth::State::Damaged},
    };
    for (const Case &c : cases) {
        const QString path = c.make();
        const QByteArray before = QFileInfo::exists(path) ? [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();
        const FileHealth health = sqlite::checkFile(path);
        EXPECT_EQ(health.state, c.expected) << c.name << " : " << health.detail.toStdString();
        if (c.expected == FileHealth::State::Damaged) {
            EXPECT_FALSE(health.detail.isEmpty()) << c.name;
        }
        // Looking changes nothing.
        if (QFileInfo::exists(path)) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before) << c.name;
        } else {
            EXPECT_TRUE(before.isEmpty()) << c.name;
        }
    }
}

TEST_F(FileHealthTest, AStampOfACleanCloseSparesTheReadingOnlyWhileNothingChanged)
{
    const QString stamp = QStringLiteral("-verifie");
    // Changed after its close: read, and found damaged.
    const QString changed = makeFile(QStringLiteral("changed.sqlite"), 300);
    sqlite::stampClosed(changed);
    ASSERT_TRUE(QFileInfo::exists(changed + stamp));
    ASSERT_TRUE(scribble(changed, pagesOf(changed, QStringLiteral("cache")).at(2)));
    EXPECT_TRUE(sqlite::checkFile(changed).damaged());
    EXPECT_FALSE(QFileInfo::exists(changed + stamp));

    // Unchanged: sound without reading, and the stamp is used up, so that
    // the next opening (after a crash, say) reads it whole.
    const QString kept = makeFile(QStringLiteral("kept.sqlite"), 300);
    sqlite::stampClosed(kept);
    EXPECT_EQ(sqlite::checkFile(kept).state, FileHealth::State::Sound);
    EXPECT_FALSE(QFileInfo::exists(kept + stamp));
    ASSERT_TRUE(scribble(kept, pagesOf(kept, QStringLiteral("cache")).at(2)));
    EXPECT_TRUE(sqlite::checkFile(kept).damaged());

    // No stamp for a file whose log still holds pages, nor for an empty one.
    const QString open = makeFile(QStringLiteral("open.sqlite"), 10);
    {
        QFile log(open + QStringLiteral("-wal"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(100, 'w'));
    }
    sqlite::stampClosed(open);
    EXPECT_FALSE(QFileInfo::exists(open + stamp));
    const QString empty = dir.filePath(QStringLiteral("empty.sqlite"));
    emptyFile(empty);
    sqlite::stampClosed(empty);
    EXPECT_FALSE(QFileInfo::exists(empty + stamp));
    EXPECT_EQ(sqlite::checkFile(empty).state, FileHealth::State::Empty);
}

TEST_F(FileHealthTest, SetAsideMovesTheFileWithItsLogUnderADatedName)
{
    const QString path = dir.filePath(QStringLiteral("kovra.sqlite"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(run(db, "PRAGMA journal_mode=WAL"));
    ASSERT_TRUE(run(db, "PRAGMA wal_autocheckpoint=0"));
    ASSERT_TRUE(run(db, "CREATE TABLE t(x)"));
    ASSERT_TRUE(run(db, "INSERT INTO t VALUES(42)"));
    // A copy of the file and its log, as a crash leaves them (the log not yet folded in).
    for (const QString &suffix : {QString(), QStringLiteral("-wal")})
        ASSERT_TRUE(QFile::copy(path + suffix, dir.filePath(QStringLiteral("crash.sqlite") + suffix)));
    sqlite3_close_v2(db);
    const QString crashed = dir.filePath(QStringLiteral("crash.sqlite"));
    ASSERT_GT(QFileInfo(crashed + QStringLiteral("-wal")).size(), 0);

    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(QFileInfo(sqlite::asideName(path, when)).fileName(), QStringLiteral("kovra.endommage-20260304-050607.sqlite"));
    const std::optional<QString> aside = sqlite::setAside(crashed, when);
    ASSERT_TRUE(aside);
    EXPECT_EQ(QFileInfo(*aside).fileName(), QStringLiteral("crash.endommage-20260304-050607.sqlite"));
    EXPECT_FALSE(QFileInfo::exists(crashed));
    EXPECT_FALSE(QFileInfo::exists(crashed + QStringLiteral("-wal")));
    // What the log held is still there in the copy set aside.
    const sqlite::SalvagedTable t = sqlite::salvageTable(*aside, QStringLiteral("t"));
    ASSERT_EQ(t.rows.size(), 1);
    EXPECT_EQ(t.rows.at(0).at(0).toInt(), 42);

    // A second one the same second does not overwrite the first.
    emptyFile(crashed);
    const std::optional<QString> second = sqlite::setAside(crashed, when);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *aside);
    EXPECT_TRUE(QFileInfo::exists(*aside));
}

TEST_F(FileHealthTest, SalvageReadsEveryRowOutsideTheDamagedPagesAndCountsTheRest)
{
    struct Case
    {
        const char *name;
        const char *object; // whose page is written over
        int pageIndex;
        bool rowsLost;
    };
    const Case cases[] = {
        {"une autre table", "cache", 2, false},
        {"l'index de la table", "sqlite_autoindex_work_1", 0, false},
        {"une page de la table", "work", 3, true},
        {"la dernière page de la table", "work", -1, true},
    };
    constexpr int kRows = 1500;
    int round = 0;
    for (const Case &c : cases) {
        const QString path = makeFile(QStringLiteral("s%1.sqlite").arg(++round), kRows);
        const QList<int> pages = pagesOf(path, QLatin1String(c.object));
        ASSERT_GT(pages.size(), 3) << c.name;
        const int page = c.pageIndex < 0 ? pages.last() : pages.at(c.pageIndex);
        const int onPage = c.rowsLost ? rowsOnPage(path, page) : 0;
        ASSERT_TRUE(scribble(path, page));
        ASSERT_TRUE(sqlite::checkFile(path).damaged()) << c.name;

        const sqlite::SalvagedTable t = sqlite::salvageTable(path, QStringLiteral("work"),
                                                             {QStringLiteral("key"), QStringLiteral("n"), QStringLiteral("body")});
        EXPECT_TRUE(t.tableFound) << c.name;
        EXPECT_EQ(t.columns, (QStringList{QStringLiteral("key"), QStringLiteral("body"), QStringLiteral("n")})) << c.name;
        EXPECT_EQ(t.lost, onPage) << c.name;
        EXPECT_EQ(t.rows.size(), kRows - onPage) << c.name;
        // Each row read back is whole and as written.
        int previous = 0;
        for (const QVariantList &row : t.rows) {
            const int n = row.at(2).toInt();
            EXPECT_GT(n, previous) << c.name;
            previous = n;
            EXPECT_EQ(row.at(0).toString(), QStringLiteral("piece-%1").arg(n)) << c.name;
            EXPECT_EQ(row.at(1).toString(), QString(120, QLatin1Char('a' + char(n % 26)))) << c.name;
        }
    }
}

TEST_F(FileHealthTest, SalvageOfATableWhoseIndexIsAlsoDamagedReadsOnAndSaysTheLossIsUnknown)
{
    const QString path = makeFile(QStringLiteral("both.sqlite"), 1500);
    const QList<int> table = pagesOf(path, QStringLiteral("work"));
    const int onPage = rowsOnPage(path, table.at(4));
    ASSERT_TRUE(scribble(path, table.at(4)));
    ASSERT_TRUE(scribble(path, pagesOf(path, QStringLiteral("sqlite_autoindex_work_1")).at(2)));

    const sqlite::SalvagedTable t = sqlite::salvageTable(path, QStringLiteral("work"));
    EXPECT_EQ(t.lost, -1);
    EXPECT_EQ(t.rows.size(), 1500 - onPage); // the scan goes on past the damaged page
}

TEST_F(FileHealthTest, SalvageOfAMissingTableFindsNothingToLose)
{
    const QString path = makeFile(QStringLiteral("other.sqlite"), 10);
    const sqlite::SalvagedTable t = sqlite::salvageTable(path, QStringLiteral("absent"));
    EXPECT_FALSE(t.tableFound);
    EXPECT_EQ(t.lost, 0);
    EXPECT_TRUE(t.rows.isEmpty());
}

} // namespace
} // namespace kovra::test
