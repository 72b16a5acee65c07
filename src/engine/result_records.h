#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <QHash>
#include <QString>

namespace larkspan {

// The last outcome written under a result id.
struct ResultRecord {
    double at = 0; // seconds since 1970, with a fractional part
    bool ok = false;
    QString message;

    friend bool operator==(const ResultRecord&, const ResultRecord&) = default;
};

// The outcomes a caller of the local endpoint polls for ("/result?id="), one per result id,
// in memory only. Safe from any thread.
class ResultRecords {
public:
    // Seconds since 1970. A caller notes its own time before asking and waits for a newer
    // record, so the default keeps microseconds: a record written within the same millisecond
    // must not look older than the request that caused it.
    using EpochClock = std::function<double()>;
    static double systemEpochSeconds();

    explicit ResultRecords(EpochClock clock = &ResultRecords::systemEpochSeconds);

    // The store the application's operations write to.
    static ResultRecords& shared();

    // Stores a record stamped now under the id, replacing any earlier one.
    void record(const QString& id, bool ok, const QString& message);
    std::optional<ResultRecord> result(const QString& id) const;

private:
    EpochClock clock_;
    mutable std::mutex mutex_;
    QHash<QString, ResultRecord> records_;
};

} // namespace larkspan
