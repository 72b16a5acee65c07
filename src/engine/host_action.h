#pragma once

#include <optional>
#include <QList>
#include <QString>

namespace larkspan {

// The meeting host controls. The raw value is the action's identity everywhere outside the
// process (URL verb, endpoint, quick-item ids, log and result ids); the order is the order of
// every list built from them.
enum class HostAction {
    waitingRoomOn,
    waitingRoomOff,
    waitingRoomToggle,
    lockOn,
    lockOff,
    shareAudio,
    stopShare,
    shareHostOnly,
    shareEveryone,
    polls,
    livestream,
    admitAll,
    admitPeople,
    messageWaitingRoom,
    clearSpotlight,
};

namespace hostAction {

// Exact, case-sensitive.
std::optional<HostAction> fromRawValue(const QString& raw);
QString rawValue(HostAction action);
QString displayName(HostAction action);
// Only the direct Zoom connection can run these, never a meeting engine.
bool needsZoomLink(HostAction action);
// Changes who is in the meeting: the local endpoint refuses these.
bool hostOnly(HostAction action);

const QList<HostAction>& allCases();
// allCases() without those that need the direct Zoom connection: the first eleven.
const QList<HostAction>& offered();

} // namespace hostAction
} // namespace larkspan
