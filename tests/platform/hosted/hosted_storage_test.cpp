#include "platform/backend/hosted/hosted_file_storage.h"
#include "platform/hosted/storage_test_server.h"
#include "support/test_support.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using backend::BackendError;
using backend::BackendException;
using backend::StorageMetadata;
using backend::UploadTask;
using backend::hosted::HostedFileStorage;

QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 7) & 0xff);
    return bytes;
}

QCoro::Task<QByteArray> fetch(QNetworkAccessManager &network, QUrl url)
{
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    co_await reply;
    reply->deleteLater();
    co_return reply->readAll();
}

template <typename T>
BackendError errorOf(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const BackendException &e) {
        return e.error();
    }
    ADD_FAILURE() << "the task succeeded";
    return {};
}

class HostedStorageTest : public ::testing::Test
{
protected:
    static constexpr qint64 kChunk = 64 * 1024;

    void SetUp() override
    {
        ASSERT_TRUE(server_.listening());
        storage_ = makeStorage(server_.baseUrl());
    }

    std::unique_ptr<HostedFileStorage> makeStorage(const QString &baseUrl)
    {
        HostedFileStorage::Options o;
        o.baseUrl = baseUrl;
        o.bucket = QString::fromLatin1(StorageTestServer::kBucket);
        o.chunkSize = kChunk;
        o.timings.firstRetryDelayMs = 5;
        o.timings.maxRetryDelayMs = 20;
        o.timings.requestTimeoutMs = 5000;
        o.tokens = [this]() -> QCoro::Task<std::optional<QString>> {
            // A named copy: the lambda's captures do not live across the suspension.
            const std::optional<QString> token = token_;
            co_return token;
        };
        return std::make_unique<HostedFileStorage>(o);
    }

    std::optional<QString> token_ = QString::fromLatin1(StorageTestServer::kToken);
    StorageTestServer server_;
    std::unique_ptr<HostedFileStorage> storage_;
};

TEST_F(HostedStorageTest, AnUploadGoesInChunksWithProgressAndReadsBackWhole)
{
    const QByteArray bytes = pattern(3 * kChunk + 1234);
    UploadTask *task = storage_->ref(QStringLiteral("tenants/t1/outbox/photo 1.jpg"))
                           .putData(bytes, QStringLiteral("image/jpeg"), {{QStringLiteral("auteur"), QStringLiteral("Aïcha")}});
    QList<qint64> progress;
    QObject::connect(task, &UploadTask::progress, task, [&](qint64 sent, qint64 total) {
        EXPECT_EQ(total, bytes.size());
        progress.append(sent);
    });
    const StorageMetadata meta = await(task->result());
    EXPECT_EQ(task->state(), UploadTask::State::Success);
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(progress.last(), bytes.size());
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    EXPECT_EQ(server_.commands, (QStringList{QStringLiteral("start"), QStringLiteral("upload"), QStringLiteral("upload"),
                                             QStringLiteral("upload"), QStringLiteral("upload, finalize")}));

    EXPECT_EQ(meta.fullPath, QStringLiteral("tenants/t1/outbox/photo 1.jpg"));
    EXPECT_EQ(meta.name, QStringLiteral("photo 1.jpg"));
    EXPECT_EQ(meta.bucket, QString::fromLatin1(StorageTestServer::kBucket));
    EXPECT_EQ(meta.size, bytes.size());
    EXPECT_EQ(meta.contentType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(meta.customMetadata.value(QStringLiteral("auteur")), QStringLiteral("Aïcha"));
    EXPECT_EQ(meta.md5Hash, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64()));
    EXPECT_TRUE(meta.created.isValid());

    const auto ref = storage_->ref(meta.fullPath);
    EXPECT_EQ(server_.objects.value(meta.fullPath).bytes, bytes);
    EXPECT_EQ(await(ref.getMetadata()).md5Hash, meta.md5Hash);
    EXPECT_EQ(await(ref.getData()), bytes);

    // The download address serves the bytes to anyone holding it, and leads back to the object.
    const QString url = await(ref.getDownloadUrl());
    QNetworkAccessManager network;
    EXPECT_EQ(await(fetch(network, QUrl(url))), bytes);
    const auto back = storage_->refFromUrl(url);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->fullPath(), meta.fullPath);
}

TEST_F(HostedStorageTest, ALocalFileIsUploadedWithAGuessedType)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("devis.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = pattern(kChunk + 10);
    file.write(bytes);
    file.close();
    const StorageMetadata meta = await(storage_->ref(QStringLiteral("docs/devis.pdf")).putFile(path)->result());
    EXPECT_EQ(meta.contentType, QStringLiteral("application/pdf"));
    EXPECT_EQ(server_.objects.value(QStringLiteral("docs/devis.pdf")).bytes, bytes);

    const qsizetype before = server_.commands.size();
    UploadTask *missing = storage_->ref(QStringLiteral("docs/absent.pdf")).putFile(dir.filePath(QStringLiteral("absent.pdf")));
    EXPECT_EQ(errorOf(missing->result()).code, QStringLiteral("invalid-argument"));
    EXPECT_EQ(server_.commands.size(), before); // refused before anything is sent
}

TEST_F(HostedStorageTest, PauseLetsTheChunkInFlightEndAndResumeAsksTheServiceFirst)
{
    const QByteArray bytes = pattern(4 * kChunk);
    server_.holdUploads = true;
    UploadTask *task = storage_->ref(QStringLiteral("a/b.bin")).putData(bytes);
    ASSERT_TRUE(waitUntil([&] { return server_.heldCount() == 1; }));
    EXPECT_TRUE(task->pause());
    EXPECT_FALSE(task->pause());
    EXPECT_EQ(task->state(), UploadTask::State::Paused);
    server_.holdUploads = false;
    server_.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return task->bytesTransferred() == kChunk; }));
    const int whilePaused = int(server_.commands.size());

    EXPECT_TRUE(task->resume());
    const StorageMetadata meta = await(task->result());
    EXPECT_EQ(meta.size, bytes.size());
    EXPECT_EQ(server_.objects.value(QStringLiteral("a/b.bin")).bytes, bytes);
    // Nothing went out during the pause; the first request after it asked how much the service held.
    EXPECT_EQ(server_.commands.mid(whilePaused).first(), QStringLiteral("query"));
    EXPECT_EQ(server_.commands.mid(0, whilePaused), (QStringList{QStringLiteral("start"), QStringLiteral("upload")}));
}

TEST_F(HostedStorageTest, CancelEndsTheSessionOnTheServiceAndLeavesNoObject)
{
    server_.holdUploads = true;
    UploadTask *task = storage_->ref(QStringLiteral("a/annule.bin")).putData(pattern(3 * kChunk));
    ASSERT_TRUE(waitUntil([&] { return server_.heldCount() == 1; }));
    EXPECT_TRUE(task->cancel());
    EXPECT_FALSE(task->cancel());
    server_.holdUploads = false;
    server_.releaseHeld();
    const BackendError error = errorOf(task->result());
    EXPECT_EQ(error.code, QStringLiteral("canceled"));
    EXPECT_EQ(error.message, QStringLiteral("Envoi annulé."));
    EXPECT_EQ(task->state(), UploadTask::State::Canceled);
    EXPECT_EQ(server_.canceledSessions, 1);
    EXPECT_TRUE(server_.objects.isEmpty());
}

TEST_F(HostedStorageTest, ALostAnswerIsFollowedByAQueryAndNoByteIsSentTwice)
{
    const struct
    {
        const char *what;
        qint64 size;
    } cases[] = {{"un morceau du milieu", 3 * kChunk}, {"le dernier morceau", kChunk / 2}};
    for (const auto &c : cases) {
        server_.commands.clear();
        server_.loseNextChunkAnswer = true;
        const QByteArray bytes = pattern(c.size);
        const QString path = QStringLiteral("perdu/%1.bin").arg(c.size);
        const StorageMetadata meta = await(storage_->ref(path).putData(bytes)->result());
        EXPECT_EQ(meta.size, bytes.size()) << c.what;
        EXPECT_EQ(server_.objects.value(path).bytes, bytes) << c.what;
        EXPECT_EQ(server_.commands.at(2), QStringLiteral("query")) << c.what;
    }
}

TEST_F(HostedStorageTest, PassingFailuresAreRetriedUntilTheRetryTimeRunsOut)
{
    server_.failNext = 3;
    const StorageMetadata meta = await(storage_->ref(QStringLiteral("r/ok.bin")).putData(pattern(kChunk * 2))->result());
    EXPECT_EQ(meta.size, kChunk * 2);

    server_.failNext = 1000000;
    storage_->setMaxUploadRetryTime(200);
    const BackendError error = errorOf(storage_->ref(QStringLiteral("r/ko.bin")).putData(pattern(10))->result());
    EXPECT_EQ(error.code, QStringLiteral("retry-limit-exceeded"));
    EXPECT_EQ(error.message, QStringLiteral("Envoi abandonné : pas de connexion depuis plus de 0.2 s."));
}

TEST_F(HostedStorageTest, RefusalsHaveTheStorageCodesAndFrenchMessages)
{
    await(storage_->ref(QStringLiteral("x/present.txt")).putData("bonjour")->result());
    const auto present = storage_->ref(QStringLiteral("x/present.txt"));
    const auto absent = storage_->ref(QStringLiteral("x/absent.txt"));

    EXPECT_EQ(errorOf(absent.getMetadata()).message, QStringLiteral("Le fichier « x/absent.txt » n'existe pas."));
    EXPECT_EQ(errorOf(absent.getMetadata()).code, QStringLiteral("object-not-found"));
    EXPECT_EQ(errorOf(absent.deleteObject()).code, QStringLiteral("object-not-found"));
    EXPECT_EQ(errorOf(present.getData(3)).code, QStringLiteral("download-size-exceeded"));
    EXPECT_EQ(errorOf(storage_->ref(QStringLiteral("interdit/x")).getMetadata()).code, QStringLiteral("unauthorized"));
    EXPECT_EQ(errorOf(storage_->ref(QStringLiteral("interdit/x")).putData("x")->result()).code,
              QStringLiteral("unauthorized"));

    token_.reset();
    const BackendError anonymous = errorOf(present.getMetadata());
    EXPECT_EQ(anonymous.code, QStringLiteral("unauthenticated"));
    EXPECT_EQ(anonymous.message, QStringLiteral("Connexion requise pour accéder aux fichiers."));
    token_ = QString::fromLatin1(StorageTestServer::kToken);

    await(present.deleteObject());
    EXPECT_FALSE(server_.objects.contains(QStringLiteral("x/present.txt")));
    EXPECT_EQ(errorOf(present.getData()).code, QStringLiteral("object-not-found"));

    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    auto unreachable = makeStorage(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const BackendError down = errorOf(unreachable->ref(QStringLiteral("x/y")).getMetadata());
    EXPECT_EQ(down.code, QStringLiteral("retry-limit-exceeded"));
    EXPECT_EQ(down.message, QStringLiteral("Le serveur de fichiers est injoignable : pas de connexion."));
}

} // namespace
} // namespace kovra::test
