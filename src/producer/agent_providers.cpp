#include "producer/agent_providers.h"

namespace larkspan::agentProviders {

namespace {

// Both commands change into the producer folder and feed the ask on standard input; the
// single-quoted '%s' keeps an ask with % signs or backslashes intact.
const QString feedAsk
    = QStringLiteral("cd \"$HOME/Larkspan Producer\" && printf '%s' \"$LARKSPAN_INSTRUCTION\" | ");

QString claudeRun()
{
    return QStringLiteral("claude -p --allowedTools \"") + allowedTools() + u'"';
}

} // namespace

const QList<AgentProvider>& providers()
{
    static const QList<AgentProvider> list {
        { "claude", "Claude Code", "Recommended — what Larkspan is tested against" },
        { "kimi", "Kimi K2 (Moonshot)", "Uses Claude Code with your Moonshot key" },
        { "custom", "Something else", "Any command that can call Larkspan's tools" },
    };
    return list;
}

const QStringList& proposeTools()
{
    static const QStringList tools { "mcp__larkspan__stage_message", "mcp__larkspan__report_blocker",
        "mcp__larkspan__meeting_status", "mcp__larkspan__get_questions", "mcp__larkspan__list_messages" };
    return tools;
}

const QStringList& researchTools()
{
    static const QStringList tools { "WebSearch", "WebFetch", "Read", "Glob", "Grep" };
    return tools;
}

QString allowedTools()
{
    return (proposeTools() + researchTools()).join(u',');
}

QString commandTemplate(const QString& kind)
{
    if (kind == QLatin1String("claude"))
        return feedAsk + claudeRun();
    if (kind == QLatin1String("kimi")) {
        // The two assignments stand right before the agent, so the shell hands them to it.
        return feedAsk + QStringLiteral("ANTHROPIC_BASE_URL=") + kimiBaseUrl
            + QStringLiteral(" ANTHROPIC_AUTH_TOKEN=\"$LARKSPAN_PROVIDER_KEY\" ") + claudeRun();
    }
    return {};
}

QStringList missingTools(const QString& command)
{
    if (!command.contains(QLatin1String("--allowedTools")))
        return {};
    QStringList missing;
    for (const QString& tool : proposeTools() + researchTools()) {
        if (!command.contains(tool))
            missing.append(tool);
    }
    return missing;
}

} // namespace larkspan::agentProviders
