#include "platform/secrets/secret_store.h"
#include "utils/async.h"
#include "utils/log.h"

#include "support/test_support.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

using kovra::MemorySecretStore;
using kovra::SecretStore;
using kovra::SecretStoreError;
using kovra::test::await;

// QCoro::waitFor never returns when the task throws; the error travels back
// as a value instead.
template <typename T>
struct Outcome
{
    std::optional<T> value;
    std::optional<QString> error; // SecretStoreError message
};

template <typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task)
{
    try {
        co_return Outcome<T>{co_await std::move(task), std::nullopt};
    } catch (const SecretStoreError &e) {
        co_return Outcome<T>{std::nullopt, e.message()};
    }
}

QCoro::Task<bool> done(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

class SecretStoreTest : public ::testing::Test
{
protected:
    void TearDown() override { SecretStore::setInstance(nullptr); }
};

TEST_F(SecretStoreTest, MemoryStoreReadsWritesAndRemoves)
{
    MemorySecretStore store;
    EXPECT_EQ(await(store.read(QStringLiteral("jeton"))), std::nullopt);
    await(store.write(QStringLiteral("jeton"), QStringLiteral("premier")));
    await(store.write(QStringLiteral("jeton"), QStringLiteral("second")));
    await(store.write(QStringLiteral("appareil"), QString()));
    EXPECT_EQ(await(store.read(QStringLiteral("jeton"))), std::optional<QString>(QStringLiteral("second")));
    EXPECT_EQ(await(store.read(QStringLiteral("appareil"))), std::optional<QString>(QString()));
    EXPECT_EQ(store.size(), 2);
    await(store.remove(QStringLiteral("jeton")));
    await(store.remove(QStringLiteral("jamais écrit")));
    EXPECT_EQ(await(store.read(QStringLiteral("jeton"))), std::nullopt);
    EXPECT_EQ(store.size(), 1);
}

TEST_F(SecretStoreTest, WrittenValuesAreMaskedInLogs)
{
    MemorySecretStore store;
    await(store.write(QStringLiteral("refresh"), QStringLiteral("rT-9f8e7d6c5b")));
    QStringList lines;
    const int token = kovra::log::addSink([&](const QString &l) { lines << l; });
    kovra::log::line(QStringLiteral("AUTH"), QStringLiteral("jeton rT-9f8e7d6c5b"));
    kovra::log::removeSink(token);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].contains(QStringLiteral("rT-9f8e7d6c5b")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" ***")));
}

TEST_F(SecretStoreTest, MemoryStoreCanPlayAnUnreachableStore)
{
    MemorySecretStore store;
    await(store.write(QStringLiteral("k"), QStringLiteral("valeur")));
    store.setFailure(QStringLiteral("Stockage protégé indisponible : test"));
    EXPECT_EQ(await(outcomeOf(store.read(QStringLiteral("k")))).error,
              std::optional<QString>(QStringLiteral("Stockage protégé indisponible : test")));
    EXPECT_TRUE(await(outcomeOf(done(store.write(QStringLiteral("k"), QStringLiteral("autre"))))).error);
    EXPECT_TRUE(await(outcomeOf(done(store.remove(QStringLiteral("k"))))).error);
    store.setFailure(QString());
    EXPECT_EQ(await(store.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("valeur")));
}

TEST_F(SecretStoreTest, InstanceCanBeSwitchedAndReset)
{
    auto memory = std::make_unique<MemorySecretStore>();
    MemorySecretStore *raw = memory.get();
    SecretStore::setInstance(std::move(memory));
    EXPECT_EQ(&SecretStore::instance(), raw);
    await(SecretStore::instance().write(QStringLiteral("k"), QStringLiteral("v1234")));
    EXPECT_EQ(raw->size(), 1);

    SecretStore::setInstance(std::make_unique<MemorySecretStore>());
    EXPECT_EQ(await(SecretStore::instance().read(QStringLiteral("k"))), std::nullopt);

    SecretStore::setInstance(nullptr);
    EXPECT_NE(dynamic_cast<kovra::KeychainSecretStore *>(&SecretStore::instance()), nullptr);
}

// No secret service runs on CI: the keychain store must then fail fast with
// the French message; where one runs, it must round-trip a value.
TEST_F(SecretStoreTest, KeychainStoreWorksOrSaysTheProtectedStorageIsUnavailable)
{
    kovra::KeychainSecretStore store;
    const QString key = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString value = QStringLiteral("valeur-secrète-") + QUuid::createUuid().toString();

    const auto wrote = await(kovra::async::withTimeout(outcomeOf(done(store.write(key, value))), 10000));
    ASSERT_TRUE(wrote.has_value()) << "the keychain did not answer within 10 s";
    if (wrote->error) {
        EXPECT_TRUE(wrote->error->startsWith(QStringLiteral("Stockage protégé indisponible : ")))
            << wrote->error->toStdString();
        EXPECT_GT(wrote->error->size(), QStringLiteral("Stockage protégé indisponible : ").size());
        // Reading may fail the same way or find nothing; the value went nowhere.
        const auto read = await(kovra::async::withTimeout(outcomeOf(store.read(key)), 10000));
        ASSERT_TRUE(read.has_value());
        EXPECT_FALSE(read->value && read->value->has_value());
        return;
    }
    const auto read = await(kovra::async::withTimeout(outcomeOf(store.read(key)), 10000));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->value, std::optional<std::optional<QString>>(value));
    const auto removed = await(kovra::async::withTimeout(outcomeOf(done(store.remove(key))), 10000));
    ASSERT_TRUE(removed.has_value());
    EXPECT_FALSE(removed->error);
    const auto gone = await(kovra::async::withTimeout(outcomeOf(store.read(key)), 10000));
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->value, std::optional<std::optional<QString>>(std::optional<QString>()));
}

} // namespace
