#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace larkspan {

// One agent preset the AI Producer tab offers.
struct AgentProvider {
    QString id; // stored as the agentKind setting
    QString name;
    QString detail;
};

namespace agentProviders {

// "claude", "kimi", "custom", in that order.
const QList<AgentProvider>& providers();

// The tool server's tools an agent run by the built-in commands may call: it can propose, read
// status, questions and messages, but never post, run host controls or touch the vault.
const QStringList& proposeTools();
// The agent's own research tools.
const QStringList& researchTools();
// proposeTools then researchTools, joined with "," and no spaces.
QString allowedTools();

// Moonshot's Anthropic-compatible endpoint, used by the "kimi" command.
inline const QString kimiBaseUrl = QStringLiteral("https://api.moonshot.ai/anthropic");

// The built-in shell command for "claude" or "kimi" (exact match); empty for any other kind.
QString commandTemplate(const QString& kind);

// The allowed tools the command does not mention, in list order; empty for a command without
// "--allowedTools", which is not checked.
QStringList missingTools(const QString& command);

} // namespace agentProviders
} // namespace larkspan
