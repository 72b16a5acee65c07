// Host controls, free text and vault items: the same queue, delivery and finish as a saved
// message, each with its own guard, ids and wording.

#include "runner/action_runner.h"

#include "engine/duplicate_guard.h"
#include "engine/event_log.h"
#include "engine/platform_preference.h"
#include "engine/platform_router.h"
#include "engine/preset_store.h"
#include "engine/result_records.h"
#include "platform/text.h"
#include "vault/vault_logic.h"
#include "zoomlink/zoom_link.h"

namespace larkspan {

namespace {

const QString debounceReason = QStringLiteral("debounced repeated trigger");

} // namespace

void ActionRunner::fire(const QuickItem& item)
{
    switch (item.kind()) {
    case QuickItem::Kind::preset:
        sendPreset(item.targetId());
        return;
    case QuickItem::Kind::hostAction:
        // A target id that names no host action gives none, and the press ends here without a log
        // entry or banner.
        if (const std::optional<HostAction> action = hostAction::fromRawValue(item.targetId()))
            run(*action);
        return;
    }
}

void ActionRunner::run(HostAction action)
{
    // The operation carries this copy, so a settings change made while it waits in the queue
    // applies to the next one.
    const AppSettings settings = store_->settings();
    const QString raw = hostAction::rawValue(action);
    // Host controls are only debounced: never confirmed, blocked or recorded as successes.
    if (!guard_->debounceOnly(QStringLiteral("do:") + raw, settings)) {
        // A skipped press bypasses finish: it leaves a log line and a result record, but no
        // banner, notification or change of last status.
        eventLog::log(QStringLiteral("do:") + raw, QStringLiteral("SKIP"), 0, debounceReason);
        restampForStreamDeck(raw);
        return;
    }

    // Must come before the work is queued; otherwise finish could post its removal ahead of this
    // insertion and leave the id marked.
    markInFlight(raw);
    queue_->async([this, action, raw, settings] {
        QString logId = QStringLiteral("do:") + raw;
        EngineResult result;
        // These actions go straight to the Zoom link, whatever platform the settings prefer.
        if (hostAction::needsZoomLink(action)) {
            result = zoomLink_->perform(action);
            logId += QStringLiteral("@zoom-link");
        } else {
            const auto resolution
                = platformRouter::resolve(platformPreference::fromSetting(settings.platform));
            // Both refusals below leave the log id without an "@" part, because no platform was
            // asked to act. Once one performs the action its id is added, even if the action
            // fails.
            if (!resolution.platform) {
                result = EngineResult::failure(ResultCode::noMeeting, resolution.reason);
            } else if (!resolution.platform->supportedActions().contains(action)) {
                result = EngineResult::failure(ResultCode::notFound,
                    hostAction::displayName(action) + QStringLiteral(" isn't supported on ")
                        + resolution.platform->displayName());
            } else {
                result = resolution.platform->perform(action);
                logId += u'@' + resolution.platform->id();
            }
        }
        finish(logId, raw, result, FinishOptions::labelled(hostAction::displayName(action)));
    });
}

void ActionRunner::sendFreeText(const QString& rawText)
{
    // Every free text shares this one id for its in-flight mark and result record.
    const QString agent = QStringLiteral("agent");
    const QString trimmed = text::trimWhitespace(rawText);
    if (trimmed.isEmpty()) {
        // Finishes on the calling thread without queueing or marking anything. The default options
        // carry no label, so a notification is titled "That didn't go through".
        finish(agent, agent,
            EngineResult::failure(ResultCode::badInput, QStringLiteral("Refusing to send an empty message")),
            {});
        return;
    }
    const AppSettings settings = store_->settings();
    markInFlight(agent);
    // No guard at all: every approved draft is posted, even the same text twice.
    queue_->async([this, agent, trimmed, settings] {
        const Delivery delivery = deliver(trimmed, settings, false);
        // Without a route the log id stays "agent"; a route r makes it "agent@r".
        const QString logId = delivery.route ? agent + u'@' + *delivery.route : agent;
        finish(logId, agent, delivery.result, FinishOptions::labelled(QStringLiteral("Agent message")));
    });
}

void ActionRunner::sendVault(const Asset& asset)
{
    const QString vault = QStringLiteral("vault");
    // The guard, the in-flight set and the records know the item by its own id, so two items with
    // equal text do not count as repeats of each other. The log uses the shared "vault" id.
    const QString plain = QStringLiteral("vault:") + asset.id;
    // A title of only spaces and tabs falls back to the general label; any other title is used
    // untrimmed.
    const QString label
        = text::trimSpacesTabs(asset.title).isEmpty() ? QStringLiteral("Vault item") : asset.title;
    const QString chatText = vaultLogic::chatText(asset);

    // A vault item's banner shows over the Quick Panel too: the host picked it there.
    if (chatText.isEmpty()) {
        // Refused before the guard is asked, so an empty item never takes part in duplicate
        // decisions.
        finish(vault, plain,
            EngineResult::failure(
                ResultCode::badInput, QStringLiteral("That vault item has nothing to post — nothing sent")),
            { std::nullopt, false, true, {} });
        return;
    }

    const AppSettings settings = store_->settings();
    switch (guard_->decide(plain, settings, false)) {
    case SendDecision::debounce:
        // Only the log and a warning banner tell of this press; the item's record and the
        // published state keep the earlier outcome.
        eventLog::log(vault, QStringLiteral("SKIP"), 0, debounceReason);
        onMain([this] {
            interface_->showWarning(
                QStringLiteral("Pressed twice in quick succession — the second press was ignored"));
        });
        return;
    case SendDecision::confirm:
        // Nothing is queued. Being a warning with alwaysBanner, it shows a warning banner even
        // over the Quick Panel, and its notification is silent. Choosing the item again asks the
        // guard afresh.
        finish(vault, plain,
            EngineResult::failure(ResultCode::duplicate,
                QStringLiteral("That was just sent — choose it again to send it anyway")),
            { std::nullopt, true, true, QStringLiteral("Just sent — choose it again to confirm") });
        return;
    case SendDecision::block:
        // Unlike the confirm case this is an ordinary failure, so it shows the failure banner and
        // its notification sounds.
        finish(vault, plain,
            EngineResult::failure(ResultCode::duplicate,
                QStringLiteral("That was just sent — skipped so it doesn't post twice")),
            { std::nullopt, false, true, {} });
        return;
    case SendDecision::send:
        break;
    }

    markInFlight(plain);
    queue_->async([this, vault, plain, label, chatText, settings] {
        const Delivery delivery = deliver(chatText, settings, false);
        // Recorded only once delivery has succeeded, so a failed send is not remembered as sent.
        if (delivery.result.ok)
            guard_->recordSuccess(plain);
        const QString logId = delivery.route ? vault + u'@' + *delivery.route : vault;
        finish(logId, plain, delivery.result, { label, false, true, {} });
    });
}

} // namespace larkspan
