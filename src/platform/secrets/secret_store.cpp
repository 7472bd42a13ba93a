#include "platform/secrets/secret_store.h"

#include "utils/log.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace kovra {
namespace {

std::unique_ptr<SecretStore> &installed()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}

template <typename Job>
std::unique_ptr<Job> makeJob(const QString &key)
{
    auto job = std::make_unique<Job>(QString::fromLatin1(KeychainSecretStore::ServiceName));
    // The job is owned here: an auto-deleted job could be gone before the
    // queued resume reaches it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Some backends report a failure from inside start(); the flag catches that
// case, the awaited signal the usual later one.
QCoro::Task<void> run(QKeychain::Job &job)
{
    bool finished = false;
    const auto connection =
        QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished)
        co_await qCoro(&job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
}

[[noreturn]] void fail(const QKeychain::Job &job)
{
    const bool absent = job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented;
    throw SecretStoreError(QStringLiteral("Stockage protégé indisponible : ") + job.errorString(), absent);
}

} // namespace

SecretStoreError::SecretStoreError(const QString &message, bool absent)
    : std::runtime_error(message.toStdString()), absent_(absent)
{
}

SecretStore &SecretStore::instance()
{
    auto &store = installed();
    if (!store)
        store = std::make_unique<KeychainSecretStore>();
    return *store;
}

void SecretStore::setInstance(std::unique_ptr<SecretStore> store)
{
    installed() = std::move(store);
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(const QString &key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    const QString value = job->textData();
    log::maskSecret(value);
    co_return value;
}

QCoro::Task<void> KeychainSecretStore::write(const QString &key, const QString &value)
{
    log::maskSecret(value);
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<void> KeychainSecretStore::remove(const QString &key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}

void MemorySecretStore::throwIfFailing() const
{
    if (!failure_.isEmpty())
        throw SecretStoreError(failure_, failureAbsent_);
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(const QString &key)
{
    throwIfFailing();
    const auto it = values_.constFind(key);
    if (it == values_.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecretStore::write(const QString &key, const QString &value)
{
    log::maskSecret(value);
    throwIfFailing();
    values_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecretStore::remove(const QString &key)
{
    throwIfFailing();
    values_.remove(key);
    co_return;
}

} // namespace kovra
