#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QHash>
#include <QString>

namespace larkspan::platform {

// The system's store of secrets (the Secret Service on Linux): one item per service and
// account. Every call is synchronous and may be made from any thread but the main one: the
// store may wait for a person to answer its own dialog (a wallet to create or unlock), and the
// main thread must go on serving the hotkeys, the panel and a quit meanwhile.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Writes the item, replacing any item of the same service and account in one step, so a
    // failed write leaves the previous value in place. False when nothing was written.
    virtual bool write(const QString& service, const QString& account, const QByteArray& value) = 0;
    // The item's bytes; none when it is missing or the store cannot be reached.
    virtual std::optional<QByteArray> read(const QString& service, const QString& account) = 0;
    // Removes the item; a missing item or an unreachable store is not reported.
    virtual void remove(const QString& service, const QString& account) = 0;
    // Whether the item exists, asked without opening or unlocking the store where the store
    // can answer that (no password dialog for a look); none when it cannot. Reading the item
    // answers it here.
    virtual std::optional<bool> contains(const QString& service, const QString& account)
    {
        return read(service, account).has_value();
    }
};

// The store the application uses: the Secret Service unless a test installed another.
SecretStore& secretStore();
// Replaces the process's store (tests install a MemorySecretStore); null restores the system's.
void installSecretStore(std::shared_ptr<SecretStore> store);

// The system's own store (defined by the platform's implementation).
std::shared_ptr<SecretStore> makeSystemSecretStore();

// Secrets kept in memory only: the test double.
class MemorySecretStore : public SecretStore {
public:
    bool write(const QString& service, const QString& account, const QByteArray& value) override;
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    void remove(const QString& service, const QString& account) override;
    std::optional<bool> contains(const QString& service, const QString& account) override;

    // While set, every write fails and changes nothing (a locked or vanished keyring).
    void setFailWrites(bool fail);
    int itemCount() const;
    int writeCount() const;
    // How often an item's value was read (asking whether it exists reads nothing).
    int readCount() const;

private:
    mutable std::mutex mutex_;
    QHash<QString, QByteArray> items_;
    bool failWrites_ = false;
    int writes_ = 0;
    int reads_ = 0;
};

} // namespace larkspan::platform
