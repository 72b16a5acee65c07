// Posting a saved message, and the delivery step every chat post shares.

#include "runner/action_runner.h"

#include "engine/direct_send.h"
#include "engine/duplicate_guard.h"
#include "engine/event_log.h"
#include "engine/platform_preference.h"
#include "engine/platform_router.h"
#include "engine/preset_store.h"
#include "zoomlink/zoom_link.h"

namespace larkspan {

namespace {

// Written to the event log in place of a result when a repeated press is dropped.
const QString debounceReason = QStringLiteral("debounced repeated trigger");

QString quoted(const QString& label)
{
    return QStringLiteral("\"") + label + QStringLiteral("\"");
}

} // namespace

// Picks the route and sends once, returning the result with the route's id. It neither consults
// nor updates the duplicate guard, so a caller that needs one does both around it.
ActionRunner::Delivery ActionRunner::deliver(
    const QString& text, const AppSettings& settings, bool dryRun) const
{
    const PlatformPreference preference = platformPreference::fromSetting(settings.platform);
    // The direct connection is tried first, unless the setting asks for Meet or the recipient
    // isn't allowed on it.
    if (preference != PlatformPreference::meet && directSend::allowed(settings.recipient)) {
        // An empty answer falls through to the platform route. A failure is still an answer and is
        // returned as it is, so the text isn't tried a second time elsewhere.
        if (auto result = zoomLink_->send(text, dryRun))
            return { *result, QStringLiteral("zoom-link") };
    }
    const platformRouter::Resolution resolution = platformRouter::resolve(preference);
    // Without a platform there is no route to name, and the empty route keeps the log id free of a
    // suffix.
    if (!resolution.platform)
        return { EngineResult::failure(ResultCode::noMeeting, resolution.reason), std::nullopt };
    return { resolution.platform->send(text, settings.recipient, dryRun), resolution.platform->id() };
}

// Checks the id, then the guard, and only then queues the delivery. Each early return leaves
// before markInFlight, so nothing stays marked for a send that never started.
void ActionRunner::sendPreset(const QString& id, bool dryRun, bool force)
{
    const std::optional<Preset> preset = store_->preset(id);
    if (!preset) {
        finish(id, id,
            EngineResult::failure(
                ResultCode::badInput, QStringLiteral("Unknown message \"") + id + QStringLiteral("\"")),
            {});
        return;
    }
    // One copy serves both the guard's decision and the queued job, so a settings change made
    // while the job waits doesn't alter this send.
    const AppSettings settings = store_->settings();

    // A dry run is never held back and does not count as a press.
    if (!dryRun) {
        switch (guard_->decide(id, settings, force)) {
        case SendDecision::debounce:
            // A debounced press is logged and the key restamped, but finish isn't called, so it
            // isn't reported as a failure the way the two cases below are.
            eventLog::log(id, QStringLiteral("SKIP"), 0, debounceReason);
            restampForStreamDeck(id);
            return;
        case SendDecision::confirm:
            finish(id, id,
                EngineResult::failure(ResultCode::duplicate,
                    quoted(preset->label) + QStringLiteral(" was just sent — press again to send it anyway")),
                { preset->label, true, false, QStringLiteral("Press again to confirm") });
            return;
        case SendDecision::block:
            finish(id, id,
                EngineResult::failure(ResultCode::duplicate,
                    quoted(preset->label)
                        + QStringLiteral(" was just sent — skipped so it doesn't post twice")),
                {});
            return;
        case SendDecision::send:
            break;
        }
    }

    markInFlight(id);
    // The preset is copied out of the local optional, which is gone by the time the job runs.
    queue_->async([this, preset = *preset, settings, dryRun] {
        const Delivery delivery = deliver(preset.text, settings, dryRun);
        // Recorded only after a real delivery succeeded, so neither a failed send nor a dry run
        // counts as one.
        if (delivery.result.ok && !dryRun)
            guard_->recordSuccess(preset.id);
        // A preset "hello" sent directly is logged as "hello@zoom-link", and as plain "hello" when
        // no route was found. The in-flight key is the bare id either way.
        const QString logId = delivery.route ? preset.id + u'@' + *delivery.route : preset.id;
        finish(logId, preset.id, delivery.result, FinishOptions::labelled(preset.label));
    });
}

} // namespace larkspan
