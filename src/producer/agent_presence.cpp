/*
 * Keeps one process-wide answer in an atomic integer; a refresh looks on a background queue and
 * posts the result to the main queue, so readers get the old answer until that task has run.
 */
#include "producer/agent_presence.h"

#include "platform/dispatch.h"
#include "producer/agent_registration.h"
#include "producer/login_shell.h"

#include <atomic>

namespace larkspan::agentPresence {

namespace {

// -1 while nobody has looked, else 0 or 1.
std::atomic<int> found { -1 };

} // namespace

std::optional<bool> claudeFound()
{
    const int value = found.load();
    if (value < 0)
        return std::nullopt;
    return value == 1;
}

void setClaudeFound(std::optional<bool> value)
{
    found = value ? int(*value) : -1;
}

bool kindRunsClaude(const QString& agentKind)
{
    return agentKind == u"claude" || agentKind == u"kimi";
}

bool agentMissing(const AppSettings& settings)
{
    // An empty optional does not equal false, so nothing counts as missing before the first look.
    return kindRunsClaude(settings.agentKind) && claudeFound() == false;
}

void refresh(std::function<bool()> look)
{
    dispatch::global([look = std::move(look)] {
        const bool ok = look ? look() : loginShell(agentRegistration::detectCommand).ok;
        dispatch::main().async([ok] { setClaudeFound(ok); });
    });
}

} // namespace larkspan::agentPresence
