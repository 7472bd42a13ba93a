#include "utils/log.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Capture
{
    QStringList lines;
    int token;
    Capture() { token = kovra::log::addSink([this](const QString &l) { lines << l; }); }
    ~Capture() { kovra::log::removeSink(token); }
};

TEST(Log, LinesCarryTheirTagAndFailuresTheErrorText)
{
    Capture c;
    kovra::log::line(QStringLiteral("SYNC"), QStringLiteral("démarrage"));
    kovra::log::failure(QStringLiteral("DÉMARRAGE"), QStringLiteral("Firebase ne répond pas"),
                        QStringLiteral("délai dépassé"));
    kovra::log::plain(QStringLiteral("CRM conversion : refusé"));
    ASSERT_EQ(c.lines.size(), 3);
    EXPECT_EQ(c.lines[0], QStringLiteral("[SYNC] démarrage"));
    EXPECT_EQ(c.lines[1], QStringLiteral("[DÉMARRAGE] Firebase ne répond pas : délai dépassé"));
    EXPECT_EQ(c.lines[2], QStringLiteral("CRM conversion : refusé"));
}

TEST(Log, RegisteredSecretsNeverReachASinkOrTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.log"));
    kovra::log::setLogFile(path);
    kovra::log::maskSecret(QStringLiteral("S3cret-Passw0rd"));
    Capture c;
    kovra::log::failure(QStringLiteral("AUTH"), QStringLiteral("échec pour S3cret-Passw0rd"),
                        QStringLiteral("jeton=S3cret-Passw0rd"));
    kovra::log::setLogFile(QString());
    ASSERT_EQ(c.lines.size(), 1);
    EXPECT_FALSE(c.lines[0].contains(QStringLiteral("S3cret")));
    EXPECT_EQ(c.lines[0], QStringLiteral("[AUTH] échec pour *** : jeton=***"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_TRUE(content.contains("[AUTH]"));
    EXPECT_FALSE(content.contains("S3cret"));
}

} // namespace

#include "support/test_support.h"
#include <stdexcept>
#include <QCoroTimer>

namespace {
QCoro::Task<int> failingTask()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("échec voulu");
}

TEST(TestSupport, AwaitRethrowsTheTaskFailure)
{
    EXPECT_THROW(kovra::test::await(failingTask()), std::runtime_error);
}
} // namespace
