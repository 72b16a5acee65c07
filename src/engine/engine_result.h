#pragma once

#include <QString>

namespace larkspan {

// What an outcome's code means. The numbers are part of the outside interface (exit statuses,
// result records, the activity log), so they never change.
enum class ResultCode {
    success = 0,
    // bad input or no such message
    badInput = 1,
    // the meeting application is not running
    notRunning = 2,
    // no live meeting or call (every reason the router gives)
    noMeeting = 3,
    // a needed window or control not found, or not possible on that path
    notFound = 4,
    // the chat is addressed to one person
    wrongRecipient = 5,
    // the chat box, the Send button or the placing of the text failed
    sendFailed = 6,
    // the send or the share was not confirmed afterwards
    notConfirmed = 7,
    // held back as a duplicate
    duplicate = 8,
    // an empty message, or nothing to change, or no change seen
    nothingChanged = 9,
    // the Accessibility permission is missing (an engine called directly)
    permissionMissing = 10,
};

constexpr int toInt(ResultCode code)
{
    return static_cast<int>(code);
}

// The one outcome of every send and host control: a success with code 0, or a failure with one
// of the codes above.
struct EngineResult {
    bool ok = false;
    int code = 0;
    QString message;

    static EngineResult success(const QString& message) { return { true, 0, message }; }
    static EngineResult failure(ResultCode code, const QString& message)
    {
        return { false, toInt(code), message };
    }

    friend bool operator==(const EngineResult&, const EngineResult&) = default;
};

} // namespace larkspan
