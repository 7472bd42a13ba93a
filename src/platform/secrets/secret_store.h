#pragma once
// The protected store for secrets (device secrets, refresh tokens): the
// system keychain in the application, an in-memory map in tests. A secret
// never goes to a plain file; when no protected storage is reachable, the
// operation fails with SecretStoreError instead.
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kovra {

class SecretStoreError : public std::runtime_error
{
public:
    // absent: the system offers no protected store at all (as opposed to
    // one that refused or failed this time).
    explicit SecretStoreError(const QString &message, bool absent = false);
    QString message() const { return QString::fromUtf8(what()); }
    bool storeAbsent() const { return absent_; }

private:
    bool absent_ = false;
};

class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // nullopt when nothing is stored under this key.
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<void> write(const QString &key, const QString &value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(const QString &key) = 0;

    // The process-wide store: the keychain one unless another was installed.
    // Replace it only while none of its operations is running.
    static SecretStore &instance();
    // nullptr goes back to the keychain store.
    static void setInstance(std::unique_ptr<SecretStore> store);
};

// The system keychain (Secret Service / KWallet on Linux) under the service
// name "Kovra Voravoda".
class KeychainSecretStore : public SecretStore
{
public:
    static constexpr auto ServiceName = "Kovra Voravoda";

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;
};

class MemorySecretStore : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;

    // Makes every later operation throw SecretStoreError with this message
    // (empty: back to normal), to test how callers face an unreachable store.
    void setFailure(const QString &message, bool absent = false)
    {
        failure_ = message;
        failureAbsent_ = absent;
    }
    int size() const { return int(values_.size()); }

private:
    void throwIfFailing() const;

    QHash<QString, QString> values_;
    QString failure_;
    bool failureAbsent_ = false;
};

} // namespace kovra
