/*
 * Keeps one process-wide table from id to latest outcome, created on first use and guarded by a
 * mutex. Writing stamps the entry with the installed clock; reading hands back a copy, so callers
 * hold nothing that points into the table once the lock is released.
 */
#include "endpoint/result_records.h"

#include <atomic>
#include <mutex>
#include <QHash>

namespace larkspan {

namespace {

struct Records {
    std::mutex mutex;
    QHash<QString, ResultRecord> byId;
    // Atomic because setClock() stores it without taking the mutex. The pointer isn't owned: a
    // clock set here must outlive its use by record().
    std::atomic<Clock*> clock { &steadyClock() };
};

Records& records()
{
    static Records r;
    return r;
}

} // namespace

void LocalAPI::record(const QString& id, bool ok, const QString& message)
{
    Records& r = records();
    std::lock_guard lock(r.mutex);
    r.byId.insert(id, ResultRecord { r.clock.load()->wallNow(), ok, message });
}

std::optional<ResultRecord> LocalAPI::result(const QString& id)
{
    Records& r = records();
    std::lock_guard lock(r.mutex);
    const auto it = r.byId.constFind(id);
    if (it == r.byId.constEnd())
        return std::nullopt;
    return *it;
}

void LocalAPI::setClock(Clock& clock)
{
    records().clock.store(&clock);
}

void LocalAPI::resetForTests()
{
    Records& r = records();
    std::lock_guard lock(r.mutex);
    r.byId.clear();
    r.clock.store(&steadyClock());
}

} // namespace larkspan
