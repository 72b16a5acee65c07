/*
 * Translates the host actions to and from their raw names, gives their display names and sorts
 * them by what they need. One table holds a row for each enum value, and a compile-time check ties
 * row position to enum value, so looking up an action is plain indexing while looking up a raw
 * name is a scan. The two lists are built from that table on first use, offered() by filtering
 * allCases() through needsZoomLink().
 */
#include "engine/host_action.h"

#include <array>

namespace larkspan::hostAction {

namespace {

// clearSpotlight is the last action: a new one goes after it and takes its place here.
constexpr size_t actionCount = static_cast<size_t>(HostAction::clearSpotlight) + 1;

struct Row {
    HostAction action;
    const char* raw;
    const char* displayName;
};

// clang-format off
constexpr std::array<Row, actionCount> rows { {
    { HostAction::waitingRoomOn, "waiting-room-on", "Waiting room: on" },
    { HostAction::waitingRoomOff, "waiting-room-off", "Waiting room: off" },
    { HostAction::waitingRoomToggle, "waiting-room-toggle", "Waiting room: toggle" },
    { HostAction::lockOn, "lock-on", "Lock meeting" },
    { HostAction::lockOff, "lock-off", "Unlock meeting" },
    { HostAction::shareAudio, "share-audio", "Share computer audio" },
    { HostAction::stopShare, "stop-share", "Stop share" },
    { HostAction::shareHostOnly, "share-host-only", "Sharing: host only" },
    { HostAction::shareEveryone, "share-everyone", "Sharing: everyone" },
    { HostAction::polls, "polls", "Open polls/quizzes" },
    { HostAction::livestream, "livestream", "Go live (custom service)" },
    { HostAction::admitAll, "admit-all", "Waiting room: admit everyone" },
    { HostAction::admitPeople, "admit-people", "Waiting room: admit people, hold notetakers" },
    { HostAction::messageWaitingRoom, "message-waiting-room", "Waiting room: send them a message" },
    { HostAction::clearSpotlight, "clear-spotlight", "Remove spotlight" },
} };
// clang-format on

// The table is indexed by the action: every action has its row, in the enum's order.
constexpr bool inEnumOrder()
{
    // A row left out is value-initialised, with action 0 and null pointers. With only fourteen
    // rows written, i = 14 would compare 0 with 14 and fail the build.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<size_t>(rows[i].action) != i || !rows[i].raw || !rows[i].displayName)
            return false;
    }
    return true;
}
static_assert(inEnumOrder(), "every host action has its row, in the order of the enum");

const Row& row(HostAction action)
{
    // There is no range check, so the action must be one of the enumerators; the assertion above
    // makes its number the right index.
    return rows[static_cast<size_t>(action)];
}

} // namespace

std::optional<HostAction> fromRawValue(const QString& raw)
{
    for (const Row& r : rows) {
        if (raw == QLatin1String(r.raw))
            return r.action;
    }
    return std::nullopt;
}

QString rawValue(HostAction action)
{
    return QString::fromLatin1(row(action).raw);
}

QString displayName(HostAction action)
{
    return QString::fromUtf8(row(action).displayName);
}

bool needsZoomLink(HostAction action)
{
    // A newly added action falls to the default and so appears in offered() until it is named
    // here.
    switch (action) {
    case HostAction::admitAll:
    case HostAction::admitPeople:
    case HostAction::messageWaitingRoom:
    case HostAction::clearSpotlight:
        return true;
    default:
        return false;
    }
}

// Narrower than needsZoomLink(): clearSpotlight needs the link but admits or messages nobody, so
// it is not in this set.
bool hostOnly(HostAction action)
{
    return action == HostAction::admitAll || action == HostAction::admitPeople
        || action == HostAction::messageWaitingRoom;
}

const QList<HostAction>& allCases()
{
    static const QList<HostAction> all = [] {
        QList<HostAction> list;
        for (const Row& r : rows)
            list.append(r.action);
        return list;
    }();
    return all;
}

const QList<HostAction>& offered()
{
    // Order is inherited from allCases(): fifteen rows less the four that need the link.
    static const QList<HostAction> list = [] {
        QList<HostAction> result;
        for (HostAction a : allCases()) {
            if (!needsZoomLink(a))
                result.append(a);
        }
        return result;
    }();
    return list;
}

} // namespace larkspan::hostAction
