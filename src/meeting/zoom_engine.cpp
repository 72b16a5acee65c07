/*
 * Finds the running Zoom and recognises its windows and menu items by the words in the selector
 * pack. connect() has to come first: it sets the process and the application element that the
 * lookups below read. Those lookups query the accessibility tree afresh on each call and give an
 * empty element when nothing matches.
 */
#include "meeting/zoom_engine.h"

#include "engine/platform_router.h"
#include "platform/text.h"
#include "platform/window_list.h"

#include <cmath>

namespace larkspan {

namespace recipientGuard {

// Blocks only when a recipient row was seen and was not right; with no row seen it lets the
// message through, whatever recipientOK says.
bool blocks(bool sawRecipientRow, bool recipientOK)
{
    return sawRecipientRow && !recipientOK;
}

} // namespace recipientGuard

// The default clock comes from desktop_, so that member must be initialised first, which depends
// on the declaration order in the class and not on this list. A clock passed in is held as a plain
// pointer and must outlive the engine.
ZoomEngine::ZoomEngine(SelectorPack selectors, std::shared_ptr<platform::Desktop> desktop, Clock* clock)
    : sel_(std::move(selectors))
    , desktop_(desktop ? std::move(desktop) : platform::currentDesktop())
    , clock_(clock ? clock : &desktop_->clock())
{
}

// connect() gives a result only on failure, hence the negation. Asking also refreshes the stored
// process and element.
bool ZoomEngine::isAvailable()
{
    return !connect().has_value();
}

QList<HostAction> ZoomEngine::supportedActions() const
{
    return hostAction::offered();
}

bool ZoomEngine::waitFor(double seconds, const std::function<bool()>& test)
{
    return waitUntil(clock(), seconds, 0.12, test);
}

// No value means success. Failing for permission or a missing Zoom leaves the earlier process and
// element in place, while noMeeting comes after both were replaced.
std::optional<EngineResult> ZoomEngine::connect()
{
    auto accessibility = desktop().accessibility();
    if (!accessibility->isProcessTrusted())
        return EngineResult::failure(ResultCode::permissionMissing, platformRouter::permissionSentence());

    std::optional<platform::RunningApplication> found;
    for (const auto& app : desktop().workspace().runningApplications()) {
        if (app.bundleId == sel_.zoom.bundleId) {
            found = app;
            break;
        }
    }
    if (!found)
        return EngineResult::failure(ResultCode::notRunning, QStringLiteral("Zoom is not running"));

    zoom_ = found;
    appEl_ = accessibility->application(found->pid);
    // Every connect sets it again: a hung Zoom then costs one read 5 s, not the system's default.
    ax::setMessagingTimeout(accessibility->systemWide(), 5.0);
    ax::setMessagingTimeout(appEl_, 5.0);

    if (const auto bar = elementOf(appEl_, QStringLiteral("AXMenuBar"))) {
        for (const auto& item : childrenOf(bar)) {
            if (wordMatch::exact(titleOf(item), sel_.zoom.meetingMenuTitles))
                return std::nullopt;
        }
    }
    // Second chance when there is no menu bar or no title in it fits: a window title containing
    // one of the hints is enough.
    for (const auto& window : windows()) {
        if (wordMatch::contains(titleOf(window), sel_.zoom.meetingWindowHints))
            return std::nullopt;
    }
    return EngineResult::failure(ResultCode::noMeeting, QStringLiteral("No active Zoom meeting detected"));
}

std::vector<ax::Element> ZoomEngine::windows()
{
    return axArray(ax::copyAttributeValue(appEl_, QStringLiteral("AXWindows")).value);
}

ax::Element ZoomEngine::meetingWindow()
{
    for (const auto& window : windows()) {
        if (wordMatch::prefix(titleOf(window), sel_.zoom.meetingWindowPrefixes))
            return window;
    }
    return {};
}

ax::Element ZoomEngine::chatWindow()
{
    for (const auto& window : windows()) {
        if (wordMatch::contains(titleOf(window), sel_.zoom.chatWindowTitleContains))
            return window;
    }
    return {};
}

ax::Element ZoomEngine::meetingMenuItem(const QString& word)
{
    const auto bar = elementOf(appEl_, QStringLiteral("AXMenuBar"));
    if (!bar)
        return {};
    for (const auto& top : childrenOf(bar)) {
        if (!wordMatch::exact(titleOf(top), sel_.zoom.meetingMenuTitles))
            continue;
        // The tree goes from bar title to menu to item, hence two loops; submenus are not entered.
        // The word is compared with a lower-cased title, so it must be in lower case itself.
        for (const auto& menu : childrenOf(top)) {
            for (const auto& item : childrenOf(menu)) {
                if (text::lower(titleOf(item)).contains(word))
                    return item;
            }
        }
    }
    return {};
}

bool ZoomEngine::sharingNow()
{
    for (const QString& word : sel_.share.stopShareMenuItemContains) {
        if (meetingMenuItem(word))
            return true;
    }
    // Without a matching menu item, the title of a sharing bar among Zoom's windows still counts
    // as sharing.
    for (const auto& window : windows()) {
        const QString title = text::lower(titleOf(window));
        if (title.contains(QStringLiteral("share statusbar"))
            || title.contains(QStringLiteral("share toolbar")))
            return true;
    }
    return false;
}

// Pairs the accessibility window with an entry of the on-screen list by owner and geometry. An
// unreadable position or size, or no earlier connect(), gives false.
bool ZoomEngine::isOnScreen(const ax::Element& window)
{
    const auto position = pointOf(window);
    const auto size = sizeOf(window);
    if (!position || !size || !zoom_)
        return false;
    // A list that cannot be had is treated as empty, so the window counts as not on screen.
    const auto list = desktop().windowList().onScreenWindows().value_or(QList<platform::WindowInfo>());
    for (const auto& entry : list) {
        if (!entry.ownerPid || *entry.ownerPid != zoom_->pid)
            continue;
        const double x = entry.bounds.value(QStringLiteral("X"), -9999);
        const double y = entry.bounds.value(QStringLiteral("Y"), -9999);
        const double width = entry.bounds.value(QStringLiteral("Width"), -1);
        const double height = entry.bounds.value(QStringLiteral("Height"), -1);
        // All four values must agree to within less than 3: an x of 100 matches 102 but not 103.
        if (std::abs(x - position->x()) < 3 && std::abs(y - position->y()) < 3
            && std::abs(width - size->width()) < 3 && std::abs(height - size->height()) < 3)
            return true;
    }
    return false;
}

} // namespace larkspan
