#include "platform/backend/embedded/embedded_file_storage.h"
#include "platform/backend/embedded/http_server.h"
#include "platform/backend/network_link.h"
#include "platform/backend/embedded/storage/storage_server.h"

#include "platform/http/http_test_client.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using namespace kovra::backend;
using kovra::test::await;
using kovra::test::netRequest;
using kovra::test::pumpEvents;
using kovra::test::waitUntil;

const QString kBucket = QStringLiteral("kovra-test.appspot.com");

Result<CallContext> fakeVerify(const QString &token)
{
    if (token == QLatin1String("jeton-t1"))
        return CallContext{"alice", {{"tenantId", "t1"}}, true, {}};
    if (token == QLatin1String("jeton-t2"))
        return CallContext{"bob", {{"tenantId", "t2"}}, true, {}};
    return BackendError{ErrorDomain::Auth, "invalid-id-token", "jeton refusé"};
}

QByteArray pattern(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + i / 7) & 0xff);
    return b;
}

template <typename T>
std::optional<BackendError> failureOf(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const BackendException &e) {
        return e.error();
    }
    return std::nullopt;
}

// Every file under a folder, relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

class FileStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/fichiers";
        ASSERT_TRUE(http.listen(0).ok());
        startServer();
        nam = kovra::test::directManager();
    }

    void startServer()
    {
        storage.reset();
        server.reset();
        server = std::make_unique<EmbeddedStorageServer>(folder, kBucket, fakeVerify, http);
        const Status opened = await(server->open());
        ASSERT_TRUE(opened.ok()) << opened.error().toString().toStdString();
        storage = std::make_unique<EmbeddedFileStorage>(server.get(), &link,
                                                        [this]() -> QCoro::Task<std::optional<QString>> {
                                                            // A copy: co_return moves from an lvalue.
                                                            std::optional<QString> current = token;
                                                            co_return current;
                                                        });
    }

    StorageMetadata put(const QString &path, const QByteArray &bytes, const QString &type = "text/plain",
                        const QMap<QString, QString> &custom = {})
    {
        UploadTask *task = storage->ref(path).putData(bytes, type, custom);
        return await(task->result());
    }

    int openUploads() { return await(server->openUploadCount()); }
    QStringList objectFiles() { return filesUnder(folder + "/objects"); }

    QTemporaryDir dir;
    QString folder;
    HttpServer http;
    NetworkLink link;
    std::optional<QString> token = QStringLiteral("jeton-t1");
    std::unique_ptr<EmbeddedStorageServer> server;
    std::unique_ptr<EmbeddedFileStorage> storage;
    std::unique_ptr<QNetworkAccessManager> nam;
};

// Follows the signals of one task for as long as it lives.
struct Recorder
{
    explicit Recorder(UploadTask *task)
    {
        QObject::connect(task, &UploadTask::progress, &context, [this](qint64 sent, qint64 total) {
            progress.append({sent, total});
        });
        QObject::connect(task, &UploadTask::stateChanged, &context,
                         [this](UploadTask::State s) { states.append(s); });
    }
    QObject context;
    QList<std::pair<qint64, qint64>> progress;
    QList<UploadTask::State> states;
};

// Runs the action once, from the first progress event past zero: the upload
// is then between two chunks, whatever the speed of the machine.
void atFirstProgress(UploadTask *task, std::function<void()> action)
{
    auto done = std::make_shared<bool>(false);
    QObject::connect(task, &UploadTask::progress, task, [done, action](qint64 sent, qint64) {
        if (sent > 0 && !*done) {
            *done = true;
            action();
        }
    });
}

TEST_F(FileStorageTest, UploadedBytesComeWithTheirMetadata)
{
    const QByteArray bytes = "Bonjour, été 2024 !";
    const StorageMetadata m =
        put("tenants/t1/docs/note.txt", bytes, "text/plain; charset=utf-8", {{"auteur", "Alice"}, {"n", "1"}});
    EXPECT_EQ(m.fullPath, "tenants/t1/docs/note.txt");
    EXPECT_EQ(m.name, "note.txt");
    EXPECT_EQ(m.bucket, kBucket);
    EXPECT_EQ(m.size, bytes.size());
    EXPECT_EQ(m.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(m.md5Hash, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64()));
    EXPECT_EQ(m.customMetadata, (QMap<QString, QString>{{"auteur", "Alice"}, {"n", "1"}}));
    ASSERT_EQ(m.downloadTokens.size(), 1);
    EXPECT_EQ(m.downloadTokens.first().size(), 36);
    EXPECT_LE(qAbs(m.created.secsTo(QDateTime::currentDateTimeUtc())), 5);
    EXPECT_EQ(m.created, m.updated);

    const StorageMetadata read = await(storage->ref("tenants/t1/docs/note.txt").getMetadata());
    EXPECT_EQ(read.fullPath, m.fullPath);
    EXPECT_EQ(read.size, m.size);
    EXPECT_EQ(read.md5Hash, m.md5Hash);
    EXPECT_EQ(read.customMetadata, m.customMetadata);
    EXPECT_EQ(read.downloadTokens, m.downloadTokens);
    EXPECT_EQ(read.created, m.created);
    EXPECT_EQ(await(storage->ref("tenants/t1/docs/note.txt").getData()), bytes);
}

TEST_F(FileStorageTest, LargeUploadReportsChunkedProgressUpToTheTotal)
{
    const QByteArray bytes = pattern(1024 * 1024 + 123);
    UploadTask *task = storage->ref("tenants/t1/big.bin").putData(bytes);
    Recorder rec(task);
    const StorageMetadata m = await(task->result());

    ASSERT_GE(rec.progress.size(), 5); // 0, then one event per 256 KiB chunk
    EXPECT_EQ(rec.progress.first(), std::make_pair(qint64(0), qint64(bytes.size())));
    EXPECT_EQ(rec.progress.last(), std::make_pair(qint64(bytes.size()), qint64(bytes.size())));
    for (qsizetype i = 1; i < rec.progress.size(); ++i) {
        EXPECT_GT(rec.progress[i].first, rec.progress[i - 1].first);
        EXPECT_LE(rec.progress[i].first - rec.progress[i - 1].first, EmbeddedFileStorage::kChunkSize);
    }
    EXPECT_EQ(rec.states, QList<UploadTask::State>{UploadTask::State::Success});
    EXPECT_EQ(task->state(), UploadTask::State::Success);
    EXPECT_EQ(m.contentType, "application/octet-stream");
    // Every awaiter gets the whole outcome, not only the first one.
    EXPECT_EQ(await(task->result()).md5Hash, m.md5Hash);
    EXPECT_EQ(await(task->result()).size, bytes.size());
    EXPECT_EQ(await(storage->ref("tenants/t1/big.bin").getData()), bytes);
}

TEST_F(FileStorageTest, LocalFileIsUploadedWithAGuessedContentType)
{
    const QString local = dir.path() + "/photo.png";
    const QByteArray bytes = pattern(300 * 1024);
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    UploadTask *task = storage->ref("tenants/t1/outbox/photo.png").putFile(local);
    Recorder rec(task);
    const StorageMetadata m = await(task->result());
    EXPECT_EQ(m.size, bytes.size());
    EXPECT_EQ(m.contentType, "image/png");
    EXPECT_EQ(rec.progress.last().first, bytes.size());
    EXPECT_EQ(await(storage->ref("tenants/t1/outbox/photo.png").getData()), bytes);

    UploadTask *missing = storage->ref("tenants/t1/outbox/absent.png").putFile(dir.path() + "/absent.png");
    const auto error = failureOf(missing->result());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, storage_code::InvalidArgument);
    EXPECT_EQ(missing->state(), UploadTask::State::Error);
}

TEST_F(FileStorageTest, PausedUploadSendsNothingUntilResumed)
{
    const QByteArray bytes = pattern(2 * 1024 * 1024);
    UploadTask *task = storage->ref("tenants/t1/video.mp4").putData(bytes, "video/mp4");
    Recorder rec(task);
    atFirstProgress(task, [task] {
        EXPECT_TRUE(task->pause());
        EXPECT_FALSE(task->pause());
    });
    ASSERT_TRUE(waitUntil([&] { return task->state() == UploadTask::State::Paused; }));
    const qint64 frozen = task->bytesTransferred();
    pumpEvents(200);
    EXPECT_EQ(task->bytesTransferred(), frozen);
    EXPECT_LT(frozen, bytes.size());
    EXPECT_FALSE(task->isFinished());

    ASSERT_TRUE(task->resume());
    EXPECT_FALSE(task->resume());
    const StorageMetadata m = await(task->result());
    EXPECT_EQ(m.size, bytes.size());
    EXPECT_EQ(rec.states, (QList<UploadTask::State>{UploadTask::State::Paused, UploadTask::State::Running,
                                                     UploadTask::State::Success}));
    EXPECT_EQ(await(storage->ref("tenants/t1/video.mp4").getData(bytes.size())), bytes);
}

TEST_F(FileStorageTest, CancelledUploadLeavesNoObject)
{
    enum class When { ChunkUnderWay, Paused, WaitingForLink };
    struct Case
    {
        const char *name;
        When when;
    };
    const Case cases[] = {{"chunk under way", When::ChunkUnderWay},
                          {"paused", When::Paused},
                          {"waiting for the link", When::WaitingForLink}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("tenants/t1/annule-%1.bin").arg(c.name);
        UploadTask *task = storage->ref(path).putData(pattern(4 * 1024 * 1024));
        Recorder rec(task);
        bool cancelled = false;
        atFirstProgress(task, [&] {
            if (c.when == When::Paused)
                task->pause();
            if (c.when == When::WaitingForLink)
                link.setState(NetworkLink::State::Offline);
            // From the event loop, while the next chunk is on its way (or held back).
            QTimer::singleShot(0, task, [&] {
                cancelled = task->cancel();
                EXPECT_FALSE(task->cancel());
            });
        });
        ASSERT_TRUE(waitUntil([&] { return cancelled; }));
        const auto error = failureOf(task->result());
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain, ErrorDomain::Storage);
        EXPECT_EQ(error->code, storage_code::Canceled);
        EXPECT_EQ(task->state(), UploadTask::State::Canceled);
        EXPECT_EQ(rec.states.last(), UploadTask::State::Canceled);
        EXPECT_FALSE(task->resume());
        link.setState(NetworkLink::State::Online);

        const auto missing = failureOf(storage->ref(path).getMetadata());
        ASSERT_TRUE(missing.has_value());
        EXPECT_EQ(missing->code, storage_code::ObjectNotFound);
        EXPECT_EQ(openUploads(), 0);
        EXPECT_TRUE(filesUnder(folder + "/uploads").isEmpty());
        EXPECT_TRUE(objectFiles().isEmpty());
    }
}

TEST_F(FileStorageTest, DeletingARunningTaskCancelsItsUpload)
{
    UploadTask *task = storage->ref("tenants/t1/x.bin").putData(pattern(1024 * 1024));
    auto result = task->result();
    atFirstProgress(task, [&] { link.setState(NetworkLink::State::Offline); });
    ASSERT_TRUE(waitUntil([&] { return link.state() == NetworkLink::State::Offline; }));
    delete task;
    link.setState(NetworkLink::State::Online);
    const auto error = failureOf(std::move(result));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, storage_code::Canceled);
    ASSERT_TRUE(waitUntil([&] { return openUploads() == 0; }));
    EXPECT_TRUE(objectFiles().isEmpty());
}

TEST_F(FileStorageTest, DownloadAddressServesTheBytesToAPlainGet)
{
    const QByteArray bytes = pattern(70000);
    put("tenants/t1/outbox/é dossier/reçu #1.pdf", bytes, "application/pdf");
    const QString address = await(storage->ref("tenants/t1/outbox/é dossier/reçu #1.pdf").getDownloadUrl());
    EXPECT_TRUE(address.startsWith(http.baseUrl() + "/v0/b/" + kBucket + "/o/tenants%2Ft1%2Foutbox%2F")) << address.toStdString();

    const auto ok = netRequest(*nam, "GET", QUrl(address));
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, bytes);
    EXPECT_EQ(ok.headers.value("content-type"), "application/pdf");

    QUrl wrong(address);
    QUrlQuery q(wrong);
    const QString goodToken = q.queryItemValue("token");
    q.removeAllQueryItems("token");
    wrong.setQuery(q);
    EXPECT_EQ(netRequest(*nam, "GET", wrong).status, 403) << "no token";
    q.addQueryItem("token", goodToken.left(35) + (goodToken.endsWith('0') ? "1" : "0"));
    wrong.setQuery(q);
    EXPECT_EQ(netRequest(*nam, "GET", wrong).status, 403) << "wrong token";

    const QString base = http.baseUrl() + "/v0/b/" + kBucket + "/o/";
    EXPECT_EQ(netRequest(*nam, "GET", QUrl(base + "tenants%2Ft1%2Fabsent.pdf?alt=media&token=" + goodToken)).status, 404);
    EXPECT_EQ(netRequest(*nam, "GET", QUrl(http.baseUrl() + "/v0/b/autre-seau/o/x?alt=media&token=" + goodToken)).status,
              404);
    EXPECT_EQ(netRequest(*nam, "POST", QUrl(address)).status, 405);

    await(storage->ref("tenants/t1/outbox/é dossier/reçu #1.pdf").deleteObject());
    EXPECT_EQ(netRequest(*nam, "GET", QUrl(address)).status, 404);
}

TEST_F(FileStorageTest, RefFromUrlFindsTheObjectBehindADownloadAddress)
{
    put("tenants/t1/a b/c.txt", "c");
    const QString address = await(storage->ref("tenants/t1/a b/c.txt").getDownloadUrl());
    const Result<StorageRef> ref = storage->refFromUrl(address);
    ASSERT_TRUE(ref.ok());
    EXPECT_EQ(ref->fullPath(), "tenants/t1/a b/c.txt");
    EXPECT_EQ(ref->name(), "c.txt");
    EXPECT_EQ(await(ref->getData()), "c");

    const Result<StorageRef> gs = storage->refFromUrl("gs://" + kBucket + "/tenants/t1/a b/c.txt");
    ASSERT_TRUE(gs.ok());
    EXPECT_EQ(gs->fullPath(), "tenants/t1/a b/c.txt");

    for (const QString &bad : {QString("https://exemple.com/image.png"), QString("gs://autre/x"),
                              QString("http://127.0.0.1:1/v0/b/autre/o/x?alt=media"), QString("pas une adresse"),
                              QString("")}) {
        SCOPED_TRACE(bad.toStdString());
        const Result<StorageRef> r = storage->refFromUrl(bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, storage_code::InvalidUrl);
    }
}

TEST_F(FileStorageTest, DeleteRemovesObjectAndBytes)
{
    put("tenants/t1/a.txt", "a");
    put("tenants/t1/b.txt", "b");
    ASSERT_EQ(objectFiles().size(), 2);
    await(storage->ref("tenants/t1/a.txt").deleteObject());
    EXPECT_EQ(objectFiles().size(), 1);
    const auto again = failureOf(storage->ref("tenants/t1/a.txt").deleteObject());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->code, storage_code::ObjectNotFound);
    const auto meta = failureOf(storage->ref("tenants/t1/a.txt").getMetadata());
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(meta->code, storage_code::ObjectNotFound);
    const auto data = failureOf(storage->ref("tenants/t1/a.txt").getData());
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->code, storage_code::ObjectNotFound);
    EXPECT_EQ(await(storage->ref("tenants/t1/b.txt").getData()), "b");
}

TEST_F(FileStorageTest, OverwriteReplacesContentAndDropsTheOldBytes)
{
    put("tenants/t1/doc.txt", "version un");
    const StorageMetadata second = put("tenants/t1/doc.txt", "version deux, plus longue");
    EXPECT_EQ(second.size, 25);
    EXPECT_EQ(await(storage->ref("tenants/t1/doc.txt").getData()), "version deux, plus longue");
    EXPECT_EQ(objectFiles().size(), 1);
}

TEST_F(FileStorageTest, GetDataRefusesObjectsBeyondItsMaximum)
{
    put("tenants/t1/gros.bin", pattern(1000));
    const auto error = failureOf(storage->ref("tenants/t1/gros.bin").getData(999));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, storage_code::DownloadSizeExceeded);
    EXPECT_EQ(await(storage->ref("tenants/t1/gros.bin").getData(1000)).size(), 1000);
}

TEST_F(FileStorageTest, PathsCannotLeaveTheStorageFolder)
{
    struct Case
    {
        QString path;
        QString stored; // empty: refused with invalid-argument
    };
    const Case cases[] = {
        {"../evasion.txt", {}},
        {"tenants/t1/../../evasion.txt", {}},
        {"tenants/t1/./x.txt", {}},
        {"..", {}},
        {"tenants/t1/a\nb", {}},
        {QString("tenants/t1/a") + QChar(0) + "b", {}},
        {"/", {}},
        {"", {}},
        {QString(1100, 'a'), {}},
        {"/tmp/evasion.txt", "tmp/evasion.txt"},
        {"//tenants//t1//x.txt/", "tenants/t1/x.txt"},
        {"tenants/t1/..x/...", "tenants/t1/..x/..."},
        {"tenants/t1/c:\\windows\\evasion.txt", "tenants/t1/c:\\windows\\evasion.txt"},
    };
    const QStringList before = filesUnder(dir.path());
    int stored = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.left(60).toStdString());
        UploadTask *task = storage->ref(c.path).putData("contenu");
        if (c.stored.isEmpty()) {
            const auto error = failureOf(task->result());
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->code, storage_code::InvalidArgument);
        } else {
            const StorageMetadata m = await(task->result());
            EXPECT_EQ(m.fullPath, c.stored);
            EXPECT_EQ(await(storage->ref(c.stored).getData()), "contenu");
            ++stored;
        }
    }
    // Everything new lives in the folder's own layout, under random names.
    QStringList after = filesUnder(dir.path());
    for (const QString &f : before)
        after.removeOne(f);
    for (const QString &f : after) {
        EXPECT_TRUE(f.startsWith("fichiers/objects/") || f.startsWith("fichiers/storage.sqlite")) << f.toStdString();
        EXPECT_FALSE(f.contains("evasion"));
    }
    EXPECT_EQ(objectFiles().size(), stored);
    EXPECT_FALSE(QFile::exists(dir.path() + "/evasion.txt"));

    // Encoded traversal in a download address finds nothing either.
    const QString base = http.baseUrl() + "/v0/b/" + kBucket + "/o/";
    for (const char *raw : {"..%2F..%2Fstorage.sqlite", "%2E%2E%2Fstorage.sqlite", "..%2Fobjects", "%2Fetc%2Fpasswd"}) {
        SCOPED_TRACE(raw);
        const auto r = netRequest(*nam, "GET", QUrl::fromEncoded((base + raw + "?alt=media&token=x").toUtf8()));
        EXPECT_EQ(r.status, 404);
    }
}

TEST_F(FileStorageTest, CallersOnlyReachTheirOwnTenant)
{
    put("tenants/t1/prive.txt", "secret de t1");
    token = QStringLiteral("jeton-t2");

    UploadTask *task = storage->ref("tenants/t1/intrus.txt").putData("x");
    const auto upload = failureOf(task->result());
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(upload->code, storage_code::Unauthorized);
    EXPECT_EQ(task->state(), UploadTask::State::Error);

    struct Op
    {
        const char *name;
        std::function<std::optional<BackendError>()> run;
    };
    const StorageRef other = storage->ref("tenants/t1/prive.txt");
    const Op ops[] = {
        {"delete", [&] { return failureOf(other.deleteObject()); }},
        {"metadata", [&] { return failureOf(other.getMetadata()); }},
        {"data", [&] { return failureOf(other.getData()); }},
        {"address", [&] { return failureOf(other.getDownloadUrl()); }},
    };
    for (const Op &op : ops) {
        SCOPED_TRACE(op.name);
        const auto error = op.run();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, storage_code::Unauthorized);
    }
    EXPECT_EQ(put("tenants/t2/mien.txt", "à moi").size, 6);
    EXPECT_EQ(put("partage/commun.txt", "commun").size, 6);

    token.reset();
    const auto anonymous = failureOf(storage->ref("tenants/t1/anonyme.txt").putData("x")->result());
    ASSERT_TRUE(anonymous.has_value());
    EXPECT_EQ(anonymous->code, storage_code::Unauthenticated);
    token = QStringLiteral("jeton-falsifie");
    const auto forged = failureOf(storage->ref("partage/commun.txt").deleteObject());
    ASSERT_TRUE(forged.has_value());
    EXPECT_EQ(forged->code, storage_code::Unauthenticated);

    token = QStringLiteral("jeton-t1");
    EXPECT_EQ(await(other.getData()), "secret de t1");
    EXPECT_EQ(openUploads(), 0);
}

TEST_F(FileStorageTest, UploadWaitsForTheLinkAndGoesOnWhenItReturns)
{
    link.setState(NetworkLink::State::Offline);
    UploadTask *before = storage->ref("tenants/t1/hors-ligne.bin").putData(pattern(600 * 1024));
    pumpEvents(150);
    EXPECT_EQ(before->bytesTransferred(), 0);
    EXPECT_EQ(before->state(), UploadTask::State::Running);
    link.setState(NetworkLink::State::Online);
    EXPECT_EQ(await(before->result()).size, 600 * 1024);

    // Down in the middle of an upload, back before the limit.
    storage->setMaxUploadRetryTime(5000);
    UploadTask *middle = storage->ref("tenants/t1/coupure.bin").putData(pattern(2 * 1024 * 1024));
    atFirstProgress(middle, [&] { link.setState(NetworkLink::State::Offline); });
    ASSERT_TRUE(waitUntil([&] { return link.state() == NetworkLink::State::Offline; }));
    const qint64 stalled = middle->bytesTransferred();
    pumpEvents(150);
    EXPECT_EQ(middle->bytesTransferred(), stalled);
    EXPECT_LT(stalled, 2 * 1024 * 1024);
    link.setState(NetworkLink::State::Online);
    EXPECT_EQ(await(middle->result()).size, 2 * 1024 * 1024);
    EXPECT_EQ(await(storage->ref("tenants/t1/coupure.bin").getData(3 * 1024 * 1024)), pattern(2 * 1024 * 1024));
}

TEST_F(FileStorageTest, UploadGivesUpWhenTheLinkStaysDownTooLong)
{
    storage->setMaxUploadRetryTime(200);
    EXPECT_EQ(storage->maxUploadRetryTime(), 200);
    UploadTask *task = storage->ref("tenants/t1/perdu.bin").putData(pattern(1024 * 1024));
    QElapsedTimer clock;
    atFirstProgress(task, [&] {
        link.setState(NetworkLink::State::Offline);
        clock.start();
    });
    const auto error = failureOf(task->result());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, storage_code::RetryLimitExceeded);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_EQ(task->state(), UploadTask::State::Error);

    link.setState(NetworkLink::State::Online);
    const auto missing = failureOf(storage->ref("tenants/t1/perdu.bin").getMetadata());
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->code, storage_code::ObjectNotFound);
    EXPECT_EQ(openUploads(), 0);
    EXPECT_TRUE(objectFiles().isEmpty());
}

TEST_F(FileStorageTest, OneShotCallsFailAtOnceWhileOffline)
{
    put("tenants/t1/a.txt", "a");
    link.setState(NetworkLink::State::Offline);
    const auto error = failureOf(storage->ref("tenants/t1/a.txt").getDownloadUrl());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, storage_code::RetryLimitExceeded);
    link.setState(NetworkLink::State::Frozen); // plain HTTPS still answers
    EXPECT_EQ(await(storage->ref("tenants/t1/a.txt").getData()), "a");
}

TEST_F(FileStorageTest, ObjectsOutliveTheServer)
{
    const StorageMetadata m = put("tenants/t1/durable.txt", "toujours là", "text/plain", {{"k", "v"}});
    const QString address = await(storage->ref("tenants/t1/durable.txt").getDownloadUrl());
    startServer();
    const StorageMetadata again = await(storage->ref("tenants/t1/durable.txt").getMetadata());
    EXPECT_EQ(again.md5Hash, m.md5Hash);
    EXPECT_EQ(again.customMetadata, m.customMetadata);
    EXPECT_EQ(again.downloadTokens, m.downloadTokens);
    EXPECT_EQ(again.created, m.created);
    const auto r = netRequest(*nam, "GET", QUrl(address));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, QByteArray("toujours là"));
}

TEST_F(FileStorageTest, UnfinishedUploadsAndStrayFilesAreClearedOnOpen)
{
    put("tenants/t1/garde.txt", "garde");
    UploadTask *task = storage->ref("tenants/t1/inacheve.bin").putData(pattern(1024 * 1024));
    atFirstProgress(task, [task] { task->pause(); });
    ASSERT_TRUE(waitUntil([&] { return task->state() == UploadTask::State::Paused; }));
    ASSERT_FALSE(filesUnder(folder + "/uploads").isEmpty());
    for (const QString &name : {QString("/objects/0123456789abcdef0123456789abcdef"),
                                QString("/uploads/0123456789abcdef.part")}) {
        QFile stray(folder + name);
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        stray.write("orphelin");
    }
    startServer(); // as after a crash: the storage (and its task) and the server go away
    EXPECT_TRUE(filesUnder(folder + "/uploads").isEmpty());
    EXPECT_EQ(objectFiles().size(), 1);
    EXPECT_EQ(await(storage->ref("tenants/t1/garde.txt").getData()), "garde");
}

TEST_F(FileStorageTest, RefsNameTheirPlace)
{
    const StorageRef root = storage->ref();
    EXPECT_EQ(root.fullPath(), "");
    const StorageRef photo = root.child("tenants").child("t1/photos").child("a.jpg");
    EXPECT_EQ(photo.fullPath(), "tenants/t1/photos/a.jpg");
    EXPECT_EQ(photo.name(), "a.jpg");
    EXPECT_EQ(photo.bucket(), kBucket);
    EXPECT_EQ(photo.parent().fullPath(), "tenants/t1/photos");
    EXPECT_FALSE(root.parent().isValid());
    const auto error = failureOf(root.getMetadata());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, storage_code::InvalidArgument);
}

} // namespace
