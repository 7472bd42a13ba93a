// A device cache found damaged at opening is set aside under a dated name;
// the writes it still queued are read back from it, kept under the same
// client identity (the server knows its batches by it), shown in the local
// view and sent once the link allows; what could not be read back is told.
#include "firestore_fixture.h"

#include "platform/sqlite/file_health.h"
#include "support/damaged_files.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::test {
namespace {

class FirestoreDamagedCache : public FirestoreFixture
{
protected:
    QStringList asideFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("a.cache.endommage-*")}, QDir::Files);
    }

    // A device that has read many documents, then queued `pending` writes offline.
    Device &deviceWithQueue(int pending)
    {
        QList<WriteOp> docs;
        for (int i = 0; i < 400; ++i)
            docs.append(setOp(QStringLiteral("tenants/t1/items/i%1").arg(i),
                              Map{{"texte", QString(300, QLatin1Char('a' + char(i % 26)))}}));
        seed(docs);
        Device &a = device(QStringLiteral("a"));
        auto read = finish(a.db->collection(QStringLiteral("tenants/t1/items")).get());
        EXPECT_TRUE(read.value && read.value->size() == 400);
        a.link.setState(NetworkLink::State::Offline);
        for (int i = 0; i < pending; ++i)
            a.db->doc(QStringLiteral("tenants/t1/notes/n%1").arg(i)).set(Map{{"n", i}, {"corps", QString(600, QLatin1Char('x'))}});
        pumpEvents(20);
        EXPECT_EQ(a.client->pendingWriteCount(), pending);
        return a;
    }
};

TEST_F(FirestoreDamagedCache, QueuedWritesSurviveDamageElsewhereInTheCache)
{
    Device &a = deviceWithQueue(5);
    const QString clientId = a.client->clientId();
    crash(a);
    const QList<int> pages = pagesOf(a.cacheFile, QStringLiteral("remote_documents"));
    ASSERT_GT(pages.size(), 4);
    ASSERT_TRUE(scribble(a.cacheFile, pages.at(2)));
    ASSERT_TRUE(sqlite::checkFile(a.cacheFile).damaged());

    open(a);
    EXPECT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(a.client->clientId(), clientId);
    EXPECT_EQ(a.client->pendingWriteCount(), 5);
    EXPECT_TRUE(a.client->openingNotice().isEmpty()) << a.client->openingNotice().toStdString();
    EXPECT_EQ(sqlite::checkFile(a.cacheFile).state, sqlite::FileHealth::State::Sound);
    // The queued writes are in the local view again.
    auto cached = finish(a.db->doc(QStringLiteral("tenants/t1/notes/n3")).get(Source::Cache));
    ASSERT_TRUE(cached.value) << cached.errorCode().toStdString();
    EXPECT_EQ(cached.value->get("n").toInt(), 3);
    EXPECT_TRUE(cached.value->metadata().hasPendingWrites);

    // Sent once back online, each once.
    a.link.setState(NetworkLink::State::Online);
    ASSERT_TRUE(waitUntil([&] { return a.client->pendingWriteCount() == 0; }));
    for (int i = 0; i < 5; ++i) {
        auto doc = serverDoc(QStringLiteral("tenants/t1/notes/n%1").arg(i));
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->fields.at("n").toInt(), i);
    }
}

TEST_F(FirestoreDamagedCache, WritesThatCannotBeReadBackAreToldToTheUser)
{
    Device &a = deviceWithQueue(40);
    crash(a);
    const QList<int> pages = pagesOf(a.cacheFile, QStringLiteral("client_pending"));
    ASSERT_GT(pages.size(), 3);
    ASSERT_TRUE(scribble(a.cacheFile, pages.at(1)));

    open(a);
    EXPECT_EQ(asideFiles().size(), 1);
    EXPECT_LT(a.client->pendingWriteCount(), 40);
    EXPECT_GT(a.client->pendingWriteCount(), 20);
    const QString notice = a.client->openingNotice();
    EXPECT_TRUE(notice.contains(QStringLiteral("Le cache local des documents était endommagé"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(dir.filePath(asideFiles().value(0))))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("vérifiez vos dernières saisies"))) << notice.toStdString();
}

} // namespace
} // namespace kovra::test
