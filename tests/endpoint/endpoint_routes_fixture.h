/*
 * Lets a test set the application's state as public fields, send requests through the routes, and
 * then compare what reached the backend. Queries hand out the fields and leave no trace;
 * operations append a string to one shared list, so their order is kept and nothing is really sent
 * or run. A test that reuses the object for several cases has to clear that list in between.
 */
#pragma once

// A backend that answers from plain fields and writes down every operation the routes start,
// for the application routes' unit tests.

#include "endpoint/endpoint_backend.h"

#include <mutex>
#include <QStringList>

namespace larkspan::testing {

class RecordingBackend : public EndpointBackend {
public:
    bool access = true;
    bool mustStage = false;
    QList<Preset> savedMessages;
    MeetingStatus status;
    QList<Question> spotted;
    QList<Asset> vault;

    // "sendPreset <id>", "sendFreeText <text>", "run <raw>", "stage <text>|<note>|<skill>|<kind>",
    // "connectionTest <text>", "merge <n> <update>".
    QStringList calls;

    bool agentAccess() override { return access; }
    bool agentsMustStage() override { return mustStage; }
    QList<Preset> presets() override { return savedMessages; }
    std::optional<Preset> preset(const QString& id) override
    {
        // Ids are compared exactly and the first match wins; an unknown id gives nullopt.
        for (const Preset& p : savedMessages) {
            if (p.id == id)
                return p;
        }
        return std::nullopt;
    }
    void sendPreset(const QString& id) override { calls << "sendPreset " + id; }
    void sendFreeText(const QString& text) override { calls << "sendFreeText " + text; }
    void run(HostAction action) override { calls << "run " + hostAction::rawValue(action); }
    void stage(const QString& text, const QString& note, const QString& skill, const QString& kind) override
    {
        // Empty parts still leave their bars, so text "x" with only the kind "draft" is written as
        // "stage x|||draft".
        calls << "stage " + text + "|" + note + "|" + skill + "|" + kind;
    }
    void connectionTestReceived(const QString& text) override { calls << "connectionTest " + text; }
    MeetingStatus meetingStatus() override { return status; }
    QList<Question> questions() override { return spotted; }
    QList<Asset> vaultItems() override { return vault; }
    VaultMerge mergeVault(const QList<Asset>& incoming, bool update) override
    {
        // The flag is written as a word: two items without it become "merge 2 add".
        calls << QStringLiteral("merge %1 %2").arg(incoming.size()).arg(update ? "update" : "add");
        lastIncoming = incoming;
        return mergeAnswer;
    }
    QList<Asset> lastIncoming;
    // Reads as one added, none updated, none skipped and one in total, whatever was passed in.
    VaultMerge mergeAnswer { 1, 0, 0, 1 };
};

inline Asset asset(const QString& id, const QString& title, const QString& body, const QString& tags = {},
    const QString& note = {})
{
    return Asset { id, title, body, tags, note };
}

} // namespace larkspan::testing
