#pragma once

#include "engine/asset.h"
#include "engine/skill_config.h"
#include "producer/agent_providers.h"

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace larkspan::producerSetup {

// The agent's working folder, "Larkspan Producer" in the home folder. Not created here.
QString folderPath();

// Creates the working folder, empty, when it is missing. Every agent command starts by entering
// it, so an agent run (the connection test included) on a fresh install would otherwise fail
// before the host ever had the chance to write the folder.
void ensureFolder();

// larkspan-mcp, the tool server the agent starts: the program beside the running executable.
QString mcpServerPath();

// The shell command that registers the tool server with the agent under the name "larkspan".
// The path is one single-quoted shell word, so no character of an install path (spaces, "$",
// backquotes, quotes, backslashes) is ever read as shell syntax.
QString mcpRegisterCommand(const QString& serverPath = mcpServerPath());

// `value` as one single-quoted shell word ('\'' for each embedded quote).
QString shellQuoted(const QString& value);

struct GenerateResult {
    // Empty when every step succeeded; otherwise the file system's description of the step that
    // failed. Files written before it stay as written.
    QString error;
    // The relative names of the files written in this run, in order.
    QStringList written;
    // The titles of enabled skills left out because none of their phrases is non-blank.
    QStringList skippedNoTriggers;

    bool ok() const { return error.isEmpty(); }
};

// Writes the folder: the skill files of every enabled skill with a phrase, the host's notes per
// skill (created once), CLAUDE.md, library.md, current-workshop.md (created once) and
// README.md. Stops at the first step that fails. Creates the folder when it is missing.
GenerateResult generate(const QList<SkillConfig>& configs, const QString& hostName,
    const QString& meetingType, const QList<Asset>& assets);

// Rewrites library.md after a vault change, only when the folder exists; never creates it. A
// write that fails answers the sentence the host reads (the system's reason and what to do);
// the vault itself is in presets.json either way.
std::optional<QString> writeLibrary(const QList<Asset>& assets);

// The file texts, for callers that show them.
QString briefingText(const QString& host, const QString& meetingType, const QStringList& skillLines);
QString teachText(const QString& title);
QString workshopText(const QString& meetingType);
QString readmeText();

// The agent presets, offered here as well for the AI Producer tab.
using agentProviders::allowedTools;
using agentProviders::commandTemplate;
using agentProviders::missingTools;
using agentProviders::proposeTools;
using agentProviders::providers;
using agentProviders::researchTools;

} // namespace larkspan::producerSetup
