#include "meeting/zoom_engine.h"

#include "platform/events.h"

namespace larkspan {

namespace {

const QString checkBoxRole = QStringLiteral("AXCheckBox");
const QString menuItemRole = QStringLiteral("AXMenuItem");
const QString buttonRole = QStringLiteral("AXButton");

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// A checkbox's AXValue as a state: a number (or boolean) by its truth, a text "true" or "1" as
// on and any other text as off; anything else cannot be read.
std::optional<bool> checkboxState(const ax::Element& box)
{
    const auto reading = ax::copyAttributeValue(box, QStringLiteral("AXValue"));
    if (!reading.ok())
        return std::nullopt;
    if (const auto n = reading.value.number())
        return *n != 0;
    if (const auto b = reading.value.boolean())
        return *b;
    if (const auto s = reading.value.string())
        return *s == QLatin1String("true") || *s == QLatin1String("1");
    return std::nullopt;
}

QString firstOr(const QStringList& list, const QString& fallback)
{
    return list.isEmpty() ? fallback : list.first();
}

} // namespace

EngineResult ZoomEngine::perform(HostAction action)
{
    if (auto failed = connect())
        return *failed;
    const auto& tools = sel_.hostTools;
    switch (action) {
    case HostAction::waitingRoomOn:
        return setHostToolsCheckbox(tools.waitingRoomCheckbox, true, QStringLiteral("Waiting room"));
    case HostAction::waitingRoomOff:
        return setHostToolsCheckbox(tools.waitingRoomCheckbox, false, QStringLiteral("Waiting room"));
    case HostAction::waitingRoomToggle:
        return setHostToolsCheckbox(tools.waitingRoomCheckbox, std::nullopt, QStringLiteral("Waiting room"));
    case HostAction::lockOn:
        return setHostToolsCheckbox(tools.lockCheckbox, true, QStringLiteral("Lock meeting"));
    case HostAction::lockOff:
        return setHostToolsCheckbox(tools.lockCheckbox, false, QStringLiteral("Lock meeting"));
    case HostAction::shareAudio:
        return shareComputerAudio();
    case HostAction::stopShare:
        return stopShare();
    case HostAction::shareHostOnly:
        return setWhoCanShare(firstOr(tools.whoHostOnly, QStringLiteral("Host only")));
    case HostAction::shareEveryone:
        return setWhoCanShare(firstOr(tools.whoEveryone, QStringLiteral("All participants")));
    case HostAction::polls:
        return openPolls();
    case HostAction::livestream:
        return goLiveCustom();
    case HostAction::admitAll:
    case HostAction::admitPeople:
    case HostAction::messageWaitingRoom:
    case HostAction::clearSpotlight:
        break;
    }
    // Only the direct Zoom connection runs the others; no caller hands them to an engine.
    return EngineResult::failure(ResultCode::notFound,
        hostAction::displayName(action) + QStringLiteral(" needs the direct Zoom connection"));
}

// Zoom in front, and its meeting window the one brought forward: on this desktop, clicks and keys
// reach only a window raised on purpose, and the ones that follow are meant for that window (or a
// menu open over it).
void ZoomEngine::activateZoom()
{
    if (!zoom_)
        return;
    desktop().workspace().activate(zoom_->pid);
    if (const ax::Element window = meetingWindow())
        ax::performAction(window, QStringLiteral("AXRaise"));
}

void ZoomEngine::pressEscape()
{
    auto& events = desktop().events();
    events.postKey(platform::keys::escape, true, {});
    events.postKey(platform::keys::escape, false, {});
}

ax::Element ZoomEngine::hostToolsButton(const ax::Element& window)
{
    return firstElement(window, 1, sel_.depths.menuMax, [&](const QString& role, const QString& label) {
        return role == buttonRole && wordMatch::prefix(label, sel_.hostTools.buttonPrefixes);
    });
}

EngineResult ZoomEngine::setHostToolsCheckbox(
    const QStringList& labels, std::optional<bool> desired, const QString& name)
{
    const ax::Element window = meetingWindow();
    if (!window) {
        return EngineResult::failure(ResultCode::notFound,
            QStringLiteral("Meeting window not found (host controls need the main meeting window)"));
    }
    // Where the Host tools are a menu of checkable items (a Qt client), an item stands for the
    // box; its value reads the same way.
    auto findBox = [&] {
        return firstElement(window, 1, sel_.depths.menuMax, [&](const QString& role, const QString& label) {
            return (role == checkBoxRole || role == menuItemRole) && labels.contains(label);
        });
    };
    bool openedMenu = false;
    // Whatever the ending, the Host tools menu is left as the host had it.
    auto closeMenuIfOpened = [&] {
        if (openedMenu)
            press(hostToolsButton(window));
    };

    ax::Element box = findBox();
    if (!box) {
        const ax::Element button = hostToolsButton(window);
        if (!button)
            return EngineResult::failure(
                ResultCode::notFound, QStringLiteral("Host tools button not found (are you the host?)"));
        press(button);
        openedMenu = true;
        waitFor(2.5, [&] { return bool(findBox()); });
        box = findBox();
    }
    const auto current = box ? checkboxState(box) : std::nullopt;
    if (!current) {
        closeMenuIfOpened();
        return EngineResult::failure(
            ResultCode::notFound, name + QStringLiteral(" control not found (are you the host?)"));
    }

    const bool target = desired.value_or(!*current);
    if (*current == target) {
        closeMenuIfOpened();
        return EngineResult::success(name + QStringLiteral(" was already ") + onOff(target));
    }
    press(box);
    const bool changed = waitFor(2.5, [&] { return checkboxState(box) == target; });
    closeMenuIfOpened();
    if (!changed)
        return EngineResult::failure(
            ResultCode::nothingChanged, name + QStringLiteral(" state did not change"));
    return EngineResult::success(name + QStringLiteral(": ") + onOff(target));
}

} // namespace larkspan
