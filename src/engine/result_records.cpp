#include "engine/result_records.h"

#include <chrono>

namespace larkspan {

double ResultRecords::systemEpochSeconds()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(micros) / 1e6;
}

ResultRecords::ResultRecords(EpochClock clock)
    : clock_(std::move(clock))
{
}

ResultRecords& ResultRecords::shared()
{
    static ResultRecords records;
    return records;
}

void ResultRecords::record(const QString& id, bool ok, const QString& message)
{
    std::lock_guard lock(mutex_);
    // Stamped under the lock, so of two writes the later one also carries the later time.
    records_.insert(id, { clock_(), ok, message });
}

std::optional<ResultRecord> ResultRecords::result(const QString& id) const
{
    std::lock_guard lock(mutex_);
    const auto it = records_.constFind(id);
    if (it == records_.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace larkspan
