#pragma once

#include "endpoint/endpoint_backend.h"
#include "endpoint/preset_list_snapshot.h"
#include "endpoint/settings_snapshot.h"

#include <memory>

namespace larkspan {

class ActionRunner;
class ProducerTestRun;
class QuestionRadar;
class StagingCenter;
class ZoomLink;

// The endpoint's view of the running application: the runner's store and operations, the
// producer's staging area and connection test, the question radar and the direct Zoom
// connection. The agent switches and the saved messages' list come from snapshots the main
// thread keeps current; every other read is one synchronous hop to the main queue, every
// operation one asynchronous hop, so a reply never waits for a meeting.
class ApplicationBackend : public EndpointBackend {
public:
    struct Parts {
        ActionRunner* runner = nullptr; // null: the application's own, as for every part
        StagingCenter* staging = nullptr;
        ProducerTestRun* connectionTest = nullptr;
        QuestionRadar* radar = nullptr;
        ZoomLink* zoomLink = nullptr;
    };
    // Main thread: the shared parts are made here when they are not given.
    ApplicationBackend();
    explicit ApplicationBackend(Parts parts);

    bool agentAccess() override;
    bool agentsMustStage() override;
    QList<Preset> presets() override;
    std::optional<QByteArray> presetsListJSON() override;
    std::optional<Preset> preset(const QString& id) override;
    void sendPreset(const QString& id) override;
    void sendFreeText(const QString& text) override;
    void run(HostAction action) override;
    void stage(const QString& text, const QString& note, const QString& skill, const QString& kind) override;
    void connectionTestReceived(const QString& text) override;
    MeetingStatus meetingStatus() override;
    QList<Question> questions() override;
    QList<Asset> vaultItems() override;
    VaultMerge mergeVault(const QList<Asset>& incoming, bool update) override;

private:
    Parts parts_;
    std::unique_ptr<SettingsSnapshot> settings_;
    std::unique_ptr<PresetListSnapshot> presets_;
};

} // namespace larkspan
