#pragma once

#include <functional>
#include <QString>

namespace larkspan {

class StagingCenter;

// What the staging center's three callbacks need from the rest of the application, as plain
// functions, so the producer does not depend on the settings store or the interface. Each one
// is called on the main thread.
struct StagingCenterHooks {
    // Posts an approved draft through the normal send path (result id "agent").
    std::function<void(const QString& text)> sendFreeText;

    // Settings reads.
    std::function<QString()> agentConnState;
    std::function<bool()> producerRehearsed;
    std::function<bool()> surfaceOnArrival;
    // e.g. "Ctrl+Alt+S"; empty where the desktop gives the panel no key of ours.
    std::function<QString()> quickPanelShortcutLabel;
    // The Quick Panel is on screen, so it already shows the newest reply.
    std::function<bool()> quickPanelVisible;

    // Sets agentConnState "connected", empties agentConnDetail, saves, and sets the connection
    // test's state "connected" with the detail it is given.
    std::function<void(const QString& detail)> markConnected;
    // Sets producerRehearsed and saves.
    std::function<void()> markRehearsed;

    // Brings the Quick Panel up without taking the keyboard from the meeting.
    std::function<void()> surfaceQuickPanel;
    std::function<void(const QString& message)> showInfoBanner;
};

// Sets `onApprove`, `onArrival` and `onNeedsAttention` of the center from the hooks. A hook
// left empty is skipped.
void installStagingCallbacks(StagingCenter& center, StagingCenterHooks hooks);

} // namespace larkspan
