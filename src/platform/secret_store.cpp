/*
 * Holds the process-wide secret store and the in-memory one. secretStore() creates the system's
 * store on first use unless installSecretStore() has put another in place; one mutex guards that
 * slot. MemorySecretStore guards its items and counters with a mutex of its own.
 */
#include "platform/secret_store.h"

namespace larkspan::platform {

namespace {

std::mutex installedMutex;
std::shared_ptr<SecretStore> installed;

QString key(const QString& service, const QString& account)
{
    // The NUL keeps the pairs apart: "ab" with "c" and "a" with "bc" would otherwise share one
    // key.
    return service + QChar(0) + account;
}

} // namespace

SecretStore& secretStore()
{
    std::lock_guard lock(installedMutex);
    // Tested under the lock, so two threads asking first cannot each create a store.
    if (!installed)
        installed = makeSystemSecretStore();
    return *installed;
}

void installSecretStore(std::shared_ptr<SecretStore> store)
{
    std::lock_guard lock(installedMutex);
    // After a null, the next secretStore() call finds the slot empty and makes the system's store
    // again.
    installed = std::move(store);
}

bool MemorySecretStore::write(const QString& service, const QString& account, const QByteArray& value)
{
    std::lock_guard lock(mutex_);
    // Counted before the failure test, so refused writes show up in writeCount() too.
    ++writes_;
    if (failWrites_)
        return false;
    items_.insert(key(service, account), value);
    return true;
}

std::optional<QByteArray> MemorySecretStore::read(const QString& service, const QString& account)
{
    std::lock_guard lock(mutex_);
    // A lookup that finds nothing counts as well.
    ++reads_;
    const auto it = items_.constFind(key(service, account));
    if (it == items_.constEnd())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::remove(const QString& service, const QString& account)
{
    std::lock_guard lock(mutex_);
    items_.remove(key(service, account));
}

std::optional<bool> MemorySecretStore::contains(const QString& service, const QString& account)
{
    std::lock_guard lock(mutex_);
    // Asks the hash directly; the inherited version goes through read() and would raise the read
    // count.
    return items_.contains(key(service, account));
}

void MemorySecretStore::setFailWrites(bool fail)
{
    std::lock_guard lock(mutex_);
    failWrites_ = fail;
}

int MemorySecretStore::itemCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
}

int MemorySecretStore::writeCount() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

int MemorySecretStore::readCount() const
{
    std::lock_guard lock(mutex_);
    return reads_;
}

} // namespace larkspan::platform
