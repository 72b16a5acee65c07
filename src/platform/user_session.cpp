/*
 * Holds the process-wide session and warning sink as function-local statics, created on first use
 * and guarded by one mutex.
 */
#include "platform/user_session.h"

#include <mutex>

namespace larkspan::platform {

namespace {

std::mutex& sessionMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UserSession>& installed()
{
    static std::shared_ptr<UserSession> session;
    return session;
}

SessionWarningSink& sink()
{
    static SessionWarningSink sink;
    return sink;
}

} // namespace

std::shared_ptr<UserSession> currentUserSession()
{
    // Held while the default session is made, so two first callers get the same one. Installing
    // null makes the next call build it anew.
    std::lock_guard lock(sessionMutex());
    if (!installed())
        installed() = makeDesktopUserSession();
    return installed();
}

// The reference is not kept alive by the caller and may dangle after installUserSession().
UserSession& userSession()
{
    return *currentUserSession();
}

void installUserSession(std::shared_ptr<UserSession> session)
{
    std::lock_guard lock(sessionMutex());
    installed() = std::move(session);
}

void setSessionWarningSink(SessionWarningSink newSink)
{
    std::lock_guard lock(sessionMutex());
    sink() = std::move(newSink);
}

void warnFromSession(const QString& reason)
{
    // Copied so the sink runs unlocked and may itself call these functions.
    SessionWarningSink current;
    {
        std::lock_guard lock(sessionMutex());
        current = sink();
    }
    if (current)
        current(reason);
}

} // namespace larkspan::platform
