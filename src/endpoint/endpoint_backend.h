#pragma once

#include "engine/asset.h"
#include "engine/host_action.h"

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace larkspan {

// What the local endpoint's routes need of the rest of the application. The endpoint calls
// these on its own threads, several at once; an implementation hops to the main queue where the
// state lives: synchronously for reads, asynchronously for operations, so a reply never waits
// for a send or a host control to finish. Their outcomes reach the caller through the result
// records. The two switches and the list of saved messages are the exception: the endpoint's
// reading thread asks for them, so they answer without waiting for another thread.
class EndpointBackend {
public:
    virtual ~EndpointBackend() = default;

    // Settings, read afresh for every request.
    virtual bool agentAccess() = 0;
    virtual bool agentsMustStage() = 0;

    struct Preset {
        QString id;
        QString label;
        QString text;
    };
    // Every saved message in stored order, those without text included.
    virtual QList<Preset> presets() = 0;
    // The list "/presets" answers with, when the backend keeps it ready between changes: it is
    // asked for far more often than it changes. Otherwise the route builds it from presets().
    virtual std::optional<QByteArray> presetsListJSON() { return std::nullopt; }
    virtual std::optional<Preset> preset(const QString& id) = 0;

    // Operations, started on the main queue after the call returns.
    virtual void sendPreset(const QString& id) = 0; // not a dry run, not forced
    virtual void sendFreeText(const QString& text) = 0;
    virtual void run(HostAction action) = 0;

    // The producer's staging area. kind is "draft" or "blocker".
    virtual void stage(const QString& text, const QString& note, const QString& skill, const QString& kind)
        = 0;
    // A producer connection test arrived (note "connection-test"): nothing is staged.
    virtual void connectionTestReceived(const QString& text) = 0;

    struct MeetingStatus {
        bool live = false;
        QString platform;
        QString detail;
    };
    // Reads the meeting applications; may take a while, and may overlap an engine operation.
    virtual MeetingStatus meetingStatus() = 0;

    struct Question {
        QString sender;
        QString text;
        QDateTime at;
        bool answered = false;
    };
    // The audience questions spotted so far, in stored order, answered ones included.
    virtual QList<Question> questions() = 0;

    // The whole vault as stored, blank items included.
    virtual QList<Asset> vaultItems() = 0;
    struct VaultMerge {
        int added = 0;
        int updated = 0;
        int skipped = 0;
        int total = 0; // non-blank items of the merged list
        int leftOutFull = 0; // of the skipped, the new items left out only because the vault was full
        // Why the merged vault is not in presets.json (a failed write); none when it is, or when
        // nothing needed writing.
        std::optional<QString> saveProblem;
    };
    // Merges incoming items into the vault and commits the result when anything was added or
    // refreshed, in one step on the main queue so nothing changes in between.
    virtual VaultMerge mergeVault(const QList<Asset>& incoming, bool update) = 0;
};

} // namespace larkspan
