// The status probe, hotkeys, vault commits and the quit reply.

#include "runner/action_runner.h"

#include "engine/event_log.h"
#include "engine/platform_preference.h"
#include "engine/platform_router.h"
#include "engine/preset_store.h"
#include "engine/shortcut_keys.h"
#include "zoomlink/zoom_link.h"

namespace larkspan {

QString ActionRunner::panelComboText() const
{
    const AppSettings& s = store_->settings();
    return comboDisplay(s.panelHotkeyKey, s.panelHotkeyMods);
}

QString ActionRunner::barComboText() const
{
    const AppSettings& s = store_->settings();
    return comboDisplay(s.barHotkeyKey, s.barHotkeyMods);
}

// Takes the reading on the queue and publishes it on the main thread. The preference is read
// before queueing, so the job doesn't go to the store for it.
void ActionRunner::refreshPlatformStatus()
{
    const PlatformPreference preference = platformPreference::fromSetting(store_->settings().platform);
    // Dropped, not deferred: the probe in flight answers soon enough.
    if (refreshInFlight_)
        return;
    // Set before the job is queued, so a second call made while it waits is already dropped.
    refreshInFlight_ = true;
    queue_->async([this, preference] {
        const bool trusted = !platformRouter::permissionProblem().has_value();
        const auto reading
            = platformRouter::meetingStatus(preference, [this] { return zoomLink_->meetingIsLive(); });
        const QString status = reading.sentence();
        const bool live = reading.live;
        // Posted ahead of the line that clears the flag, so the results are handed over before
        // another probe is let in.
        onMain([this, status, live, trusted] { applyProbe(status, live, trusted); });
        onMain([this] { refreshInFlight_ = false; });
    });
}

// Stores each value before its signal and emits only on a change, so repeated identical probes
// stay silent. The status signal goes out before meetingLive_ is updated, so a direct listener
// there still reads the earlier value.
void ActionRunner::applyProbe(const QString& status, bool live, bool trusted)
{
    if (platformStatus_ != status) {
        platformStatus_ = status;
        Q_EMIT platformStatusChanged();
    }
    if (meetingLive_ != live) {
        meetingLive_ = live;
        Q_EMIT meetingLiveChanged();
        // Runs on the change from not live to live only: readings of false, true, true, false
        // start the producer once.
        if (live)
            producer_->meetingStarted(*this);
    }
    if (axTrusted_ != trusted) {
        axTrusted_ = trusted;
        Q_EMIT axTrustedChanged();
    }
}

// Builds the whole request anew from the current settings, since a rebuild replaces the earlier
// registrations. Items that aren't live are left out and so hold no combination.
void ActionRunner::rebuildHotkeys()
{
    const AppSettings settings = store_->settings();
    QList<QuickItem> items;
    for (const QuickItem& item : store_->effectiveQuickItems()) {
        if (store_->isLive(item))
            items << item;
    }

    HotkeyRequest request;
    request.panelToggleEnabled = settings.globalHotkeyEnabled;
    request.panelKey = settings.panelHotkeyKey;
    request.panelMods = settings.panelHotkeyMods;
    request.panelToggle = [this] { interface_->toggleQuickPanel(*this); };
    request.barKey = settings.barHotkeyKey;
    request.barMods = settings.barHotkeyMods;
    request.commandBar = [this] { interface_->toggleCommandBar(*this); };
    request.items = items;
    request.fire = [this](const QuickItem& item) { fire(item); };

    // May run after this method has returned, so it captures only this and replaces the conflicts
    // stored below with the desktop's later answer.
    request.settled = [this](const QStringList& refused, bool unavailable) {
        hotkeyConflicts_ = refused;
        hotkeysUnavailable_ = unavailable;
        Q_EMIT hotkeyConflictsChanged();
    };

    const QStringList conflicts = interface_->rebuildHotkeys(request);
    // The immediate answer covers refused combinations only; hotkeysUnavailable_ is left to the
    // settled callback.
    hotkeyConflicts_ = conflicts;
    Q_EMIT hotkeyConflictsChanged();
}

// Saves at once, so the answer can carry the store's reason when the vault could not be saved.
std::optional<QString> ActionRunner::commitVault(const QList<Asset>& assets)
{
    storeVault(assets);
    store_->save();
    return store_->whyUnsaved();
}

// For edits that come in quick succession: the save is left to the store's delayed one, and no
// outcome is returned.
void ActionRunner::commitVaultEdit(const QList<Asset>& assets)
{
    storeVault(assets);
    store_->saveSoon();
}

// Updates the settings in memory and schedules the library file; saving the settings is left to
// the two callers.
void ActionRunner::storeVault(const QList<Asset>& assets)
{
    AppSettings settings = store_->settings();
    settings.producerAssets = assets;
    store_->setSettings(settings);
    // A burst of commits writes the library once, after the last one, with its list.
    if (libraryWrite_)
        libraryWrite_->cancel();
    // Each commit restarts the wait: commits at 0, 0.3 and 0.5 s lead to one write at about 1.1 s,
    // holding the third list.
    libraryWrite_ = mainAfter(0.6, [this, assets] {
        // Told as any save that fails is; the next vault change writes it again.
        if (const std::optional<QString> problem = producer_->writeLibrary(assets)) {
            eventLog::log(QStringLiteral("producer"), QStringLiteral("FAIL"), 0, *problem);
            interface_->showFailure(*problem);
        }
    });
}

// Two paths race to the same reply: one queued behind the work already waiting, the other a 5 s
// cap for when that work takes too long.
void ActionRunner::drainThenReply()
{
    queue_->async([this] { onMain([this] { replyToTerminate(); }); });
    mainAfter(5.0, [this] { onMain([this] { replyToTerminate(); }); });
}

void ActionRunner::replyToTerminate()
{
    // The slower path ends here. Both arrive through onMain, so a plain flag is enough to keep the
    // reply single.
    if (terminateReplied_)
        return;
    terminateReplied_ = true;
    // The link is shut down before the reply, because the reply lets the application go on to
    // quit.
    zoomLink_->shutdown();
    interface_->replyToTerminate(true);
}

} // namespace larkspan
