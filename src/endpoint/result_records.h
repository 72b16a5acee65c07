#pragma once

#include "platform/clock.h"

#include <optional>
#include <QDateTime>
#include <QString>

namespace larkspan {

// The outcome last written under one result id, as GET "/result?id=" serves it.
struct ResultRecord {
    QDateTime at;
    bool ok = false;
    QString message;

    friend bool operator==(const ResultRecord&, const ResultRecord&) = default;
};

// The in-memory result records of the local endpoint: one per result id ever written, never
// persisted, never removed. Safe from any thread (the main thread, the engine queue, the
// endpoint's queue): every read and write happens under one lock.
class LocalAPI {
public:
    // Stores a record with the current time under the id, replacing any earlier one.
    static void record(const QString& id, bool ok, const QString& message);
    static std::optional<ResultRecord> result(const QString& id);

    // The clock whose wall time stamps the records (the real one unless a test sets another).
    static void setClock(Clock& clock);
    static void resetForTests();
};

} // namespace larkspan
