#pragma once

#include <QString>

namespace larkspan {

// The one outcome of every send and host control. Codes: 0 success; 1 bad input or no such
// message; 2 meeting application not running; 3 no live meeting or call; 4 a needed window or
// control not found, or not possible on that path; 5 chat addressed to one person; 6 chat box,
// Send button or placement failed; 7 not confirmed; 8 held back as a duplicate; 9 empty message
// or nothing changed; 10 Accessibility permission missing.
struct EngineResult {
    bool ok = false;
    int code = 0;
    QString message;

    static EngineResult success(const QString& message) { return { true, 0, message }; }
    static EngineResult failure(int code, const QString& message) { return { false, code, message }; }

    friend bool operator==(const EngineResult&, const EngineResult&) = default;
};

} // namespace larkspan
