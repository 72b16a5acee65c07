#pragma once

#include "engine/app_settings.h"

#include <functional>
#include <optional>
#include <QString>

namespace larkspan::agentPresence {

// Whether Claude Code, which the "claude" and "kimi" agents run, was on this computer's login
// shell search path when someone last looked: none until then. Any thread may read it; the
// looks hand their answers to the main thread, which writes it.
std::optional<bool> claudeFound();
void setClaudeFound(std::optional<bool> found);

// True for the agent kinds whose command runs Claude Code.
bool kindRunsClaude(const QString& agentKind);

// The agent these settings name runs Claude Code, and the last look did not find it: a live ask
// or a connection test could not start it, whatever reached the endpoint before.
bool agentMissing(const AppSettings& settings);

// Looks once, on a background thread, and records the answer on the main thread. `look` runs
// the detection command and answers whether it succeeded; empty: through the login shell.
void refresh(std::function<bool()> look = {});

} // namespace larkspan::agentPresence
