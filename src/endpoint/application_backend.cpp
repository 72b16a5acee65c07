/*
 * Answers the endpoint's calls from the application's live objects and does the crossing between
 * threads. Reads of the store, the radar and the vault wait for the main queue through onMain,
 * while sends and host controls are queued there and return at once. Staging and connection tests
 * are handed to their objects directly on the calling thread. The agent switches and the list of
 * messages come from two snapshots built over the runner's store.
 */
#include "endpoint/application_backend.h"

#include "engine/platform_router.h"
#include "engine/preset_store.h"
#include "meeting/question_radar.h"
#include "platform/dispatch.h"
#include "producer/producer_test_run.h"
#include "producer/staging_center.h"
#include "runner/action_runner.h"
#include "vault/vault_logic.h"
#include "zoomlink/zoom_link.h"

namespace larkspan {

namespace {

// Runs read on the main queue and blocks the caller until it is done, which is why the block may
// capture locals by reference. T has to be named by the caller and be default-constructible, since
// the value exists before read fills it.
template <typename T, typename Read> T onMain(Read read)
{
    T value {};
    dispatch::main().sync([&] { value = read(); });
    return value;
}

} // namespace

ApplicationBackend::ApplicationBackend()
    : ApplicationBackend(Parts {})
{
}

// Fills each part left null with the shared one, so a caller may replace just some of them. The
// parts are plain pointers that this class doesn't delete, so they must outlive it.
ApplicationBackend::ApplicationBackend(Parts parts)
    : parts_(parts)
{
    if (!parts_.runner)
        parts_.runner = &ActionRunner::shared();
    if (!parts_.staging)
        parts_.staging = &StagingCenter::shared();
    if (!parts_.connectionTest)
        parts_.connectionTest = &ProducerTestRun::shared();
    if (!parts_.radar)
        parts_.radar = &QuestionRadar::shared();
    if (!parts_.zoomLink)
        parts_.zoomLink = &ZoomLink::shared();
    // Has to follow the defaults above: both snapshots take the store of the runner, which may
    // have been null until then.
    settings_ = std::make_unique<SettingsSnapshot>(parts_.runner->store());
    presets_ = std::make_unique<PresetListSnapshot>(parts_.runner->store());
}

bool ApplicationBackend::agentAccess()
{
    return settings_->agentAccess();
}

bool ApplicationBackend::agentsMustStage()
{
    return settings_->agentsMustStage();
}

std::optional<QByteArray> ApplicationBackend::presetsListJSON()
{
    return presets_->listJSON();
}

QList<EndpointBackend::Preset> ApplicationBackend::presets()
{
    return presets_->presets();
}

std::optional<EndpointBackend::Preset> ApplicationBackend::preset(const QString& id)
{
    // The stored message is copied into the endpoint's own Preset inside the hop, so the caller
    // holds nothing that belongs to the store.
    return onMain<std::optional<Preset>>([this, &id]() -> std::optional<Preset> {
        const auto found = parts_.runner->store().preset(id);
        if (!found)
            return std::nullopt;
        return Preset { found->id, found->label, found->text };
    });
}

void ApplicationBackend::sendPreset(const QString& id)
{
    ActionRunner* runner = parts_.runner;
    // The block captures the runner pointer and a copy of the id, not this or the reference,
    // because it runs after the caller's string may be gone. The other queued operations do the
    // same.
    dispatch::main().async([runner, id] { runner->sendPreset(id, false, false); });
}

void ApplicationBackend::sendFreeText(const QString& text)
{
    ActionRunner* runner = parts_.runner;
    dispatch::main().async([runner, text] { runner->sendFreeText(text); });
}

void ApplicationBackend::run(HostAction action)
{
    ActionRunner* runner = parts_.runner;
    dispatch::main().async([runner, action] { runner->run(action); });
}

void ApplicationBackend::stage(
    const QString& text, const QString& note, const QString& skill, const QString& kind)
{
    parts_.staging->stage(text, note, skill, stagedKind::fromRawValue(kind).value_or(StagedKind::draft));
}

void ApplicationBackend::connectionTestReceived(const QString& text)
{
    parts_.connectionTest->received(text);
}

EndpointBackend::MeetingStatus ApplicationBackend::meetingStatus()
{
    // Only the setting is fetched on the main queue; the reading itself, which may be slow, then
    // runs on the caller's thread.
    const QString setting = onMain<QString>([this] { return parts_.runner->store().settings().platform; });
    const PlatformPreference preference = platformPreference::fromSetting(setting);
    // Read here, off the engine queue: a status may overlap a send.
    const auto reading
        = platformRouter::meetingStatus(preference, [this] { return parts_.zoomLink->meetingIsLive(); });
    return { reading.live, reading.platform, reading.detail };
}

QList<EndpointBackend::Question> ApplicationBackend::questions()
{
    // The list is copied within the hop, so the radar's own list is not walked from an endpoint
    // thread.
    return onMain<QList<Question>>([this] {
        QList<Question> out;
        for (const auto& question : parts_.radar->questions())
            out.append({ question.sender, question.text, question.at, question.answered });
        return out;
    });
}

QList<Asset> ApplicationBackend::vaultItems()
{
    return onMain<QList<Asset>>([this] { return parts_.runner->store().settings().producerAssets; });
}

EndpointBackend::VaultMerge ApplicationBackend::mergeVault(const QList<Asset>& incoming, bool update)
{
    // Merge and commit in one hop, so nothing changes the vault in between.
    return onMain<VaultMerge>([&] {
        const auto merged
            = vaultLogic::merge(parts_.runner->store().settings().producerAssets, incoming, update);
        VaultMerge out { merged.added, merged.updated, merged.skipped, 0, merged.leftOutFull, {} };
        // When every incoming item was skipped nothing is committed, and saveProblem stays none.
        if (merged.added > 0 || merged.updated > 0)
            out.saveProblem = parts_.runner->commitVault(merged.assets);
        // Counted over the whole merged list, whether or not it was committed: five items of which
        // two are blank give a total of 3.
        for (const Asset& asset : merged.assets)
            out.total += asset.isBlank() ? 0 : 1;
        return out;
    });
}

} // namespace larkspan
